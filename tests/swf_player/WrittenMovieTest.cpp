// Rendering rules checked on small movies written by the test itself: each movie holds only
// what the rule is about, so a picture either follows the rule or it does not.
#include "swf/player/Player.h"
#include "tests/support/SwfWriter.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <map>
#include <vector>

namespace {

using qmtest::SwfMatrix;
using qmtest::SwfShape;
using qmtest::SwfWriter;

constexpr std::int32_t px = 20; // twips per pixel

QImage draw(const SwfWriter& movie, QSize size, swf::Quality quality = swf::Quality::High)
{
    swf::Player p;
    if (!p.loadData(movie.finish()))
        return {};
    p.setQuality(quality);
    return p.renderFrame(size).convertToFormat(QImage::Format_ARGB32);
}

// How many pixels inside `r` have exactly `color`.
int countColor(const QImage& image, QRect r, QRgb color)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += (image.pixel(x, y) | 0xFF000000u) == (color | 0xFF000000u) ? 1 : 0;
    return n;
}

// One way of writing the outline of the rectangle (10,10)-(50,40) px: the pieces, each a
// run of corners, and the side of the fill.
struct LooseRect {
    const char* what;
    std::vector<std::vector<QPoint>> pieces; // in twips
    bool fillOnLeft;                         // fill 0 (else fill 1)
};

const QPoint tl(10 * px, 10 * px), tr(50 * px, 10 * px), br(50 * px, 40 * px), bl(10 * px, 40 * px);
// The right edge one twip off vertical, as a layout program wrote it.
const QPoint trOff(50 * px + 1, 10 * px);

std::vector<LooseRect> looseRects()
{
    return {
        {"closed, clockwise, fill 1", {{tl, tr, br, bl, tl}}, false},
        {"closed, counter-clockwise, fill 0", {{tl, bl, br, tr, tl}}, true},
        {"closed, clockwise, fill 0", {{tl, tr, br, bl, tl}}, true},
        {"top+left, right downwards, bottom rightwards; fill 0 (an exported photo frame)",
         {{trOff, tl, bl}, {trOff, br}, {bl, br}}, true},
        {"the same with fill 1", {{trOff, tl, bl}, {trOff, br}, {bl, br}}, false},
        {"two halves from the same corner", {{tl, bl, br}, {tl, tr, br}}, true},
        {"four loose sides in every direction", {{tr, tl}, {br, tr}, {bl, br}, {bl, tl}}, false},
        {"pieces out of order", {{bl, br}, {tl, bl}, {br, tr}, {tr, tl}}, true},
    };
}

SwfWriter rectMovie(const LooseRect& c, int shapeVersion)
{
    SwfShape s(shapeVersion);
    const int fill = s.solidFill(0xFF0000FFu);
    for (const auto& piece : c.pieces) {
        s.change(c.fillOnLeft ? fill : 0, c.fillOnLeft ? 0 : fill, 0).moveTo(piece.front().x(), piece.front().y());
        for (std::size_t i = 1; i < piece.size(); ++i)
            s.lineTo(piece[i].x(), piece[i].y());
    }
    SwfWriter w(60 * px, 50 * px);
    w.background(0xFFFFFF).shape(1, s).place(1, 1).showFrame();
    return w;
}

TEST(WrittenMovieTest, FillsCloseHoweverTheirEdgesAreOrderedAndDirected)
{
    for (const LooseRect& c : looseRects()) {
        for (int version : {1, 3}) {
            for (swf::Quality q : {swf::Quality::High, swf::Quality::Low}) {
                SCOPED_TRACE(std::string(c.what) + ", shape " + std::to_string(version) +
                             (q == swf::Quality::Low ? ", low" : ", high"));
                const QImage image = draw(rectMovie(c, version), QSize(60, 50), q);
                ASSERT_FALSE(image.isNull());
                // The whole inside is blue, the outside white.
                EXPECT_EQ(countColor(image, QRect(11, 11, 38, 28), 0x0000FF), 38 * 28);
                EXPECT_EQ(countColor(image, QRect(0, 0, 60, 9), 0xFFFFFF), 60 * 9);
                EXPECT_EQ(countColor(image, QRect(0, 42, 60, 8), 0xFFFFFF), 60 * 8);
                EXPECT_EQ(countColor(image, QRect(52, 0, 8, 50), 0xFFFFFF), 8 * 50);
            }
        }
    }
}

TEST(WrittenMovieTest, ClippedBitmapFillOfLooseEdgesInAFirstVersionShape)
{
    // food's photo frames: DefineShape (version 1), a clipped bitmap, fill 0 on loose edges.
    QImage photo(20, 15, QImage::Format_ARGB32);
    photo.fill(QColor(0, 160, 0));
    SwfShape s(1);
    SwfMatrix m;
    m.scaleX = m.scaleY = 20 * 2; // a bitmap pixel is 2 stage pixels
    m.tx = 10 * px;
    m.ty = 10 * px;
    const int fill = s.bitmapFill(0x41, 2, m);
    s.change(fill, 0, 0).moveTo(trOff.x(), trOff.y()).lineTo(tl.x(), tl.y()).lineTo(bl.x(), bl.y());
    s.change(fill, 0, 0).moveTo(trOff.x(), trOff.y()).lineTo(br.x(), br.y());
    s.change(fill, 0, 0).moveTo(bl.x(), bl.y()).lineTo(br.x(), br.y());
    SwfWriter w(60 * px, 50 * px, 6);
    w.background(0xFFFFFF).bitmap(2, photo).shape(3, s).place(1, 3).showFrame();
    for (swf::Quality q : {swf::Quality::High, swf::Quality::Low}) {
        const QImage image = draw(w, QSize(60, 50), q);
        EXPECT_EQ(countColor(image, QRect(11, 11, 38, 28), 0x00A000), 38 * 28);
        EXPECT_EQ(countColor(image, QRect(0, 0, 60, 9), 0xFFFFFF), 60 * 9);
    }
}

} // namespace

namespace {

// A linear gradient laid over 256 pixels puts table entry x under pixel column x.
QImage drawGradient256(const std::vector<qmtest::SwfGradientStop>& stops, swf::Quality q)
{
    SwfShape s(3);
    SwfMatrix m;
    m.scaleX = m.scaleY = 256.0 * px / 32768.0;
    m.tx = 128 * px;
    m.ty = 2 * px;
    const int fill = s.gradientFill(0x10, m, stops);
    s.change(0, fill, 0).rect(0, 0, 256 * px, 4 * px);
    SwfWriter w(256 * px, 4 * px);
    w.background(0xFFFFFF).shape(1, s).place(1, 1).showFrame();
    return draw(w, QSize(256, 4), q);
}

TEST(WrittenMovieTest, GradientColumnsShowTheTable)
{
    // Truncation, a backward stop and equal ratios, as drawn.
    const std::vector<qmtest::SwfGradientStop> stops{
        {0, 0xFF000000}, {128, 0xFFFF0000}, {128, 0xFF00FF00}, {200, 0xFF6464FF}, {150, 0xFFFFFFFF}, {255, 0xFF000000}};
    for (swf::Quality q : {swf::Quality::High, swf::Quality::Low}) {
        const QImage image = drawGradient256(stops, q);
        ASSERT_EQ(image.width(), 256);
        // 127: 255 * 127 / 128 = 253.0; 128 red; 129 the equal-ratio green; 150: from green at
        // 128 towards (100,100,255) at 200, 22/72 of the way: red 100 * 22 / 72 = 30.6,
        // green (255 * 50 + 100 * 22) / 72 = 207.6, blue 255 * 22 / 72 = 77.9; 201 the stop
        // that went back (white); 220: from white at 150 to black at 255, 70/105 of the way:
        // 255 * 35 / 105 = 85.
        const std::map<int, QRgb> expected{{0, 0x000000},   {127, 0xFD0000}, {128, 0xFF0000}, {129, 0x00FF00},
                                           {150, 0x1ECF4D}, {201, 0xFFFFFF}, {220, 0x555555}, {255, 0x000000}};
        for (const auto& [x, color] : expected)
            EXPECT_EQ(image.pixel(x, 2) & 0xFFFFFF, color) << "column " << x << " low " << (q == swf::Quality::Low);
    }
}

} // namespace

namespace {

// A black square of 20 px at (20,20) with `filter`, on a 60 px white stage, drawn at `zoom`.
QImage drawFiltered(const qmtest::SwfFilter& filter, int zoom)
{
    SwfShape s(3);
    const int fill = s.solidFill(0xFF000000u);
    s.change(0, fill, 0).rect(0, 0, 20 * px, 20 * px);
    SwfWriter w(60 * px, 60 * px);
    SwfMatrix m;
    m.tx = m.ty = 20 * px;
    w.background(0xFFFFFF).shape(1, s).place(1, 1, m, {filter}).showFrame();
    return draw(w, QSize(60 * zoom, 60 * zoom));
}

// Columns along the middle row that are neither white nor black: the width of a fade.
int fadeWidth(const QImage& image, int fromX, int toX)
{
    const int y = image.height() / 2;
    int n = 0;
    for (int x = fromX; x < toX; ++x) {
        const int v = qRed(image.pixel(x, y));
        n += (v > 2 && v < 253) ? 1 : 0;
    }
    return n;
}

TEST(WrittenMovieTest, BlursScaleWithTheZoomOfTheStage)
{
    // A blur of 10 fades over about 10 device pixels at 1:1 and about 20 at twice the size,
    // centred on the square's edge at both scales.
    const QImage one = drawFiltered(qmtest::SwfFilter::blur(10, 10, 1), 1);
    const QImage two = drawFiltered(qmtest::SwfFilter::blur(10, 10, 1), 2);
    const int fadeOne = fadeWidth(one, 0, 30), fadeTwo = fadeWidth(two, 0, 60);
    EXPECT_NEAR(fadeOne, 10, 1);
    EXPECT_NEAR(fadeTwo, 20, 1);
    // Centred: the edge pixel pair straddling x = 20 (x = 40 at 2x) sits at half grey.
    EXPECT_NEAR(qRed(one.pixel(19, 30)) + qRed(one.pixel(20, 30)), 255, 30);
    EXPECT_NEAR(qRed(two.pixel(39, 60)) + qRed(two.pixel(40, 60)), 255, 16);
    // Symmetric on both sides of the square.
    for (int d = 0; d < 12; ++d) {
        EXPECT_EQ(qRed(two.pixel(40 - 1 - d, 60)), qRed(two.pixel(80 + d, 60))) << d;
        EXPECT_EQ(qRed(two.pixel(60, 40 - 1 - d)), qRed(two.pixel(60, 80 + d))) << d;
    }
}

TEST(WrittenMovieTest, DropShadowAtThreeTimesTheSizeIsNotCutOff)
{
    // Shadow 8 px to the right and blurred by 4: at 3x, 24 px to the right with a soft edge
    // ending near 3 * (20 + 20 + 8 + 2) = 150 device pixels.
    const QImage image = drawFiltered(qmtest::SwfFilter::dropShadow(0xFF0000FFu, 4, 4, 0, 8, 1, 1), 3);
    const int y = 90;
    EXPECT_EQ(image.pixel(130, y) & 0xFFFFFF, 0x0000FFu); // full shadow beyond the square
    int lastBlue = 0;
    for (int x = 120; x < 180; ++x)
        if (qRed(image.pixel(x, y)) < 250)
            lastBlue = x;
    EXPECT_NEAR(lastBlue, 150, 4);
    // The fade is a ramp, not a cut: several steps between blue and white.
    EXPECT_GE(fadeWidth(image, 135, 160), 8);
}

} // namespace

namespace {

TEST(WrittenMovieTest, AlphaAndEraseChildrenOfALayerTouchOnlyTheirOwnPixels)
{
    // A "layer" sprite: a red square (10,10)-(50,50) and a half-transparent black square
    // (20,20)-(30,30) drawn with "alpha" (blend 11) or "erase" (blend 12).
    for (int mode : {11, 12}) {
        SCOPED_TRACE(mode == 11 ? "alpha" : "erase");
        SwfShape red(3);
        red.change(0, red.solidFill(0xFFFF0000u), 0).rect(10 * px, 10 * px, 50 * px, 50 * px);
        SwfShape mask(3);
        mask.change(0, mask.solidFill(0x80000000u), 0).rect(20 * px, 20 * px, 30 * px, 30 * px);
        SwfWriter inner(0, 0);
        inner.place(1, 1).place(2, 2, {}, {}, mode).showFrame();
        SwfWriter w(60 * px, 60 * px);
        w.background(0xFFFFFF).shape(1, red).shape(2, mask).sprite(3, inner).place(1, 3, {}, {}, 2).showFrame();
        const QImage image = draw(w, QSize(60, 60));
        // Inside the small square the layer keeps (alpha) or loses (erase) about half.
        const QRgb in = image.pixel(25, 25);
        EXPECT_EQ(qRed(in), 255);
        EXPECT_NEAR(qGreen(in), 127, 2);
        // Around it the red layer is untouched, right up to the square's edge.
        for (const QPoint p : {QPoint(19, 25), QPoint(30, 25), QPoint(25, 18), QPoint(25, 31), QPoint(12, 12)})
            EXPECT_EQ(image.pixel(p) & 0xFFFFFF, 0xFF0000u) << p.x() << "," << p.y();
        EXPECT_EQ(image.pixel(5, 5) & 0xFFFFFF, 0xFFFFFFu);
    }
}

} // namespace

namespace {

// Rows of `image` at column x whose red channel is below 128: the drawn width of a
// horizontal line.
int lineThickness(const QImage& image, int x)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        n += qRed(image.pixel(x, y)) < 128 ? 1 : 0;
    return n;
}

TEST(WrittenMovieTest, LineScalingFlags)
{
    // A horizontal line 4 px wide, placed scaled 2x across and 4x down (then 4x across and
    // 2x down): a normal line follows the transformed stroke (8 px thick in the first case),
    // "no horizontal scale" the vertical scale, "no vertical scale" the horizontal one, both
    // flags none at all.
    struct Case {
        int flags;
        double sx, sy;
        int thickness;
    } cases[] = {
        {0, 2, 4, 16}, {1, 2, 4, 16}, {2, 2, 4, 8}, {3, 2, 4, 4},
        {0, 4, 2, 8},  {1, 4, 2, 8},  {2, 4, 2, 16}, {3, 4, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " scale " << c.sx << "x" << c.sy);
        SwfShape s(4);
        s.change(0, 0, s.line(4 * px, 0xFF000000u, c.flags)).moveTo(0, 5 * px).lineTo(10 * px, 5 * px);
        SwfMatrix m;
        m.scaleX = c.sx;
        m.scaleY = c.sy;
        m.tx = 10 * px;
        SwfWriter w(80 * px, 60 * px);
        w.background(0xFFFFFF).shape(1, s).place(1, 1, m).showFrame();
        for (swf::Quality q : {swf::Quality::High, swf::Quality::Low}) {
            const QImage image = draw(w, QSize(80, 60), q);
            EXPECT_NEAR(lineThickness(image, 10 + int(5 * c.sx)), c.thickness, 1) << "low " << (q == swf::Quality::Low);
        }
    }
}

} // namespace

namespace {

TEST(WrittenMovieTest, QualityLowGivesACentreOnAnEdgeToTheFillRightOfOrBelowIt)
{
    // A square whose edges run through pixel centres: (10.5, 10.5)-(20.5, 20.5) px at 1:1,
    // and the same stage at twice the size ((5.25, 5.25)-(10.25, 10.25) stage px). Centres on
    // the left and top edges are filled, those on the right and bottom edges are not.
    for (int zoom : {1, 2}) {
        SCOPED_TRACE(zoom);
        const std::int32_t lo = 210 / zoom, hi = 410 / zoom;
        SwfShape s(3);
        s.change(0, s.solidFill(0xFF000000u), 0).rect(lo, lo, hi, hi);
        SwfWriter w(30 * px / zoom, 30 * px / zoom);
        w.background(0xFFFFFF).shape(1, s).place(1, 1).showFrame();
        const QImage image = draw(w, QSize(30, 30), swf::Quality::Low);
        EXPECT_EQ(countColor(image, QRect(10, 10, 10, 10), 0x000000), 100);
        EXPECT_EQ(countColor(image, QRect(0, 0, 30, 10), 0xFFFFFF), 300);
        EXPECT_EQ(countColor(image, QRect(0, 20, 30, 10), 0xFFFFFF), 300);
        EXPECT_EQ(countColor(image, QRect(0, 10, 10, 10), 0xFFFFFF), 100);
        EXPECT_EQ(countColor(image, QRect(20, 10, 10, 10), 0xFFFFFF), 100);
    }
}

} // namespace

namespace {

// Pixels inside `r` that are not white.
int inkIn(const QImage& image, QRect r)
{
    return r.width() * r.height() - countColor(image, r, 0xFFFFFF);
}

TEST(WrittenMovieTest, BevelsInnerOnTheObjectFullWithKnockoutOnBothSides)
{
    auto bevel = [](bool inner, bool knockout, bool onTop) {
        return qmtest::SwfFilter::bevel(0xFFFF0000u, 0xFF0000FFu, 4, 4, 0.785398, 4, 1, 1, inner, knockout, onTop);
    };
    // Inner: the light and shadow lie on the square only, nothing outside it.
    const QImage inner = drawFiltered(bevel(true, false, false), 1);
    EXPECT_EQ(inkIn(inner, QRect(0, 0, 60, 19)), 0);
    EXPECT_EQ(inkIn(inner, QRect(0, 41, 60, 19)), 0);
    EXPECT_GT(countColor(inner, QRect(20, 20, 20, 20), 0x000000), 20); // the object in the middle
    // Full with knockout: the square itself is gone (its middle white), the bevel shows both
    // just inside and just outside its edges.
    const QImage full = drawFiltered(bevel(false, true, true), 1);
    EXPECT_EQ(full.pixel(30, 30) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(countColor(full, QRect(20, 20, 20, 20), 0x000000), 0);
    EXPECT_GT(inkIn(full, QRect(20, 20, 4, 20)), 10); // inside the left edge
    EXPECT_GT(inkIn(full, QRect(15, 20, 5, 20)), 10); // outside it
}

} // namespace
