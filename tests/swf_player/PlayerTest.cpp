// The facade: loading, the frame counter of the control, the clock, background colours,
// show-all pictures, and the corpus movies played through.
#include "swf/player/Player.h"
#include "tests/support/TestSupport.h"
#include "tests/swf_format/FixtureWriter.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <set>

using fixture::BitWriter;
using fixture::Bytes;

namespace {

// A 100x100 px red square, drawn at (100, 100) px of a 550x400 stage.
Bytes redSquare(std::uint16_t id)
{
    BitWriter w;
    // Bounds run 0 to 2000 twips on each axis, which is 100 px at 20 twips per pixel.
    w.u16(id).rect(0, 2000, 0, 2000);
    // There is one fill style, of type 0 (solid) and colour red.
    w.u8(1).u8(0x00).rgb(255, 0, 0); // one solid fill
    w.u8(0);                         // no lines
    // Style indices in the shape records use 1 bit for fills and 0 bits for lines.
    w.ub(1, 4).ub(0, 4);             // fill and line index bits
    // Move to (0,0) with fill style 1, four edges, end.
    w.ub(0, 1).ub(0, 1).ub(0, 1).ub(1, 1).ub(0, 1).ub(1, 1).ub(2, 5).sb(0, 2).sb(0, 2).ub(1, 1);
    const int deltas[4][2] = {{2000, 0}, {0, 2000}, {-2000, 0}, {0, -2000}};
    for (const auto& d : deltas)
        w.ub(1, 1).ub(1, 1).ub(11, 4).ub(1, 1).sb(d[0], 13).sb(d[1], 13);
    // Six zero bits form the end-of-shape record.
    w.ub(0, 6);
    // align pads the last byte before the bits become the tag 2 body.
    return fixture::tag(2, w.align().data());
}

Bytes placeAt(std::uint16_t depth, std::uint16_t id, int x, int y)
{
    BitWriter w;
    // Flags 0x06 carry a character id and a matrix. translate is in twips, so 2000 puts the square
    // at 100 px.
    w.u8(0x06).u16(depth).u16(id).translate(x, y);
    return fixture::tag(26, w.data());
}

Bytes showFrame() { return fixture::tag(1, {}); }

// Three frames; the third says stop. Background green.
Bytes threeFrameMovie()
{
    // The tag with {0x07, 0x00} comes just before the third ShowFrame, so the stop belongs to the
    // last frame. The 3 passed to fws is the frame count.
    return fixture::fws(6,
                        fixture::concat({fixture::tag(9, {0, 255, 0}), redSquare(1), placeAt(1, 1, 2000, 2000),
                                         showFrame(), showFrame(), fixture::tag(12, {0x07, 0x00}), showFrame(),
                                         fixture::tag(0, {})}),
                        3);
}

QByteArray qbytes(const Bytes& b)
{
    // The conversion makes Qt's size type match the byte count.
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

QRgb pixel(const QImage& image, int x, int y)
{
    // Masking drops the alpha byte, so checks compare RGB only.
    return image.pixel(x, y) & 0xFFFFFFu;
}

} // namespace

TEST(PlayerTest, EmptyPlayerAndFilesThatAreNotMovies)
{
    swf::Player p;
    EXPECT_FALSE(p.isLoaded());
    EXPECT_EQ(p.readyState(), 0);
    EXPECT_EQ(p.totalFrames(), 0);
    EXPECT_FALSE(p.loadData("hello, not a movie"));
    EXPECT_FALSE(p.load(QStringLiteral("/nonexistent/c:\\sym.swf")));
    EXPECT_EQ(p.readyState(), 0);
    // advance returns the number of frames moved, which is none when nothing is loaded.
    EXPECT_EQ(p.advance(1000), 0);
    // With nothing loaded, gotoFrame is only expected to return, and the render still has to give
    // an image of the requested size.
    p.gotoFrame(3);
    const QImage image = p.renderFrame(QSize(20, 10));
    ASSERT_EQ(image.size(), QSize(20, 10));
    // An empty player paints the default white.
    EXPECT_EQ(pixel(image, 5, 5), 0xFFFFFFu) << "nothing loaded: the background only";
}

TEST(PlayerTest, FrameCounterPlaysToTheStopOnTheLastFrame)
{
    swf::Player p;
    ASSERT_TRUE(p.loadData(qbytes(threeFrameMovie())));
    // State 4 is what a fully loaded movie reports.
    EXPECT_EQ(p.readyState(), 4);
    EXPECT_EQ(p.totalFrames(), 3);
    EXPECT_EQ(p.currentFrame(), 0);
    EXPECT_TRUE(p.isPlaying());
    EXPECT_DOUBLE_EQ(p.frameRate(), 24.5);
    EXPECT_EQ(p.stageSize(), QSize(550, 400));
    // A frame at 24.5 fps lasts 1000 / 24.5 ≈ 40.8 ms, so 41 ms is just over one frame.
    EXPECT_EQ(p.advance(41), 1) << "one frame at 24.5 fps";
    EXPECT_EQ(p.currentFrame(), 1);
    // The second frame step reaches index 2, the last frame, whose script stops playback.
    p.advance(41);
    EXPECT_EQ(p.currentFrame(), 2);
    EXPECT_FALSE(p.isPlaying());
    // Once stopped, any amount of time leaves the frame where it is.
    p.advance(500);
    EXPECT_EQ(p.currentFrame(), 2);

    p.gotoFrame(0);
    EXPECT_EQ(p.currentFrame(), 0);
    EXPECT_FALSE(p.isPlaying()) << "goto does not start the movie";
    // Frame numbers are 0-based and clamped: -4 gives 0 and 99 gives the last index, 2.
    p.gotoFrame(-4);
    EXPECT_EQ(p.currentFrame(), 0);
    p.gotoFrame(99);
    EXPECT_EQ(p.currentFrame(), 2);
    p.play();
    EXPECT_TRUE(p.isPlaying());
    p.stop();
    EXPECT_FALSE(p.isPlaying());
}

TEST(PlayerTest, PictureChangesOnlyWhenTheStageWouldDrawOtherwise)
{
    swf::Player p;
    EXPECT_FALSE(p.pictureChanged()) << "empty";
    // One frame: a still.
    ASSERT_TRUE(p.loadData(qbytes(fixture::fws(6, fixture::concat({fixture::tag(9, {0, 255, 0}), redSquare(1),
                                                                     placeAt(1, 1, 2000, 2000), showFrame(),
                                                                     fixture::tag(0, {})}), 1))));
    // A loaded movie that was never rendered counts as changed.
    EXPECT_TRUE(p.pictureChanged()) << "never drawn";
    // Rendering clears the changed flag.
    p.renderFrame(QSize(110, 80));
    EXPECT_FALSE(p.pictureChanged());
    // The one-frame movie gets a full second of clock in ten steps.
    for (int i = 0; i < 10; ++i)
        p.advance(100);
    EXPECT_FALSE(p.pictureChanged()) << "a still stays still however long its clock runs";
    p.mouseMove(QPointF(30, 30));
    EXPECT_FALSE(p.pictureChanged()) << "no button: the mouse changes nothing";

    // Frames that move the square: each new frame is a new picture, and one drawn is none.
    const Bytes move = [] {
        BitWriter w;
        // Flags 0x05 (move, matrix) without a character move whatever sits at depth 1 to 200, 100
        // px.
        w.u8(0x05).u16(1).translate(4000, 2000); // PlaceObject2: move depth 1
        return fixture::tag(26, w.data());
    }();
    // Loading again replaces the first movie with this two-frame one.
    ASSERT_TRUE(p.loadData(qbytes(fixture::fws(6, fixture::concat({redSquare(1), placeAt(1, 1, 2000, 2000), showFrame(),
                                                                     move, showFrame(), fixture::tag(0, {})}), 2))));
    p.renderFrame(QSize(110, 80));
    EXPECT_FALSE(p.pictureChanged());
    ASSERT_EQ(p.advance(41), 1);
    EXPECT_TRUE(p.pictureChanged()) << "the square moved";
    p.renderFrame(QSize(110, 80));
    EXPECT_FALSE(p.pictureChanged());
    // Going back to frame 0 places the square at its first position again, which is a new picture.
    p.gotoFrame(0);
    EXPECT_TRUE(p.pictureChanged()) << "going back moves it again";
    // After unload there is nothing left to draw.
    p.unload();
    EXPECT_FALSE(p.pictureChanged());
}

TEST(PlayerTest, ClockCatchesUpALittleAndDropsLongStalls)
{
    swf::Player p;
    ASSERT_TRUE(p.loadData(qbytes(fixture::fws(6, fixture::concat({showFrame(), showFrame(), fixture::tag(0, {})}), 2))));
    // 20 ms is under the 40.8 ms frame, so no frame is played.
    EXPECT_EQ(p.advance(20), 0);
    // 20 + 21 = 41 ms has passed in total, so the leftover from the first call counts.
    EXPECT_EQ(p.advance(21), 1) << "time adds up across calls";
    // Sixty seconds would be about 1470 frames, but catch-up is capped at 8.
    EXPECT_LE(p.advance(60000), 8);
    // If the stall had been kept, this 41 ms would release many frames.
    EXPECT_LE(p.advance(41), 2) << "the stall was dropped, not kept for later";
    // A negative time step moves nothing.
    EXPECT_EQ(p.advance(-5), 0);
}

TEST(PlayerTest, BackgroundColourAndShowAllLetterboxing)
{
    swf::Player p;
    ASSERT_TRUE(p.loadData(qbytes(threeFrameMovie())));
    // The colour is stored as BGR, and 0x00FF00 reads the same either way.
    EXPECT_EQ(p.backgroundColor(), 0x00FF00u) << "the movie's green, as BGR";
    QImage image = p.renderFrame(QSize(550, 400));
    // At one-to-one the square covers 100 to 200 px, so (150, 150) is red and (50, 50) is the
    // background.
    EXPECT_EQ(pixel(image, 150, 150), 0xFF0000u);
    EXPECT_EQ(pixel(image, 50, 50), 0x00FF00u);

    // 0xFF0000 in BGR is blue, which pixel() reads back as RGB 0x0000FF.
    p.setBackgroundColor(0xFF0000); // BGR: blue
    EXPECT_EQ(p.backgroundColor(), 0xFF0000u);
    // Twice as wide: the stage sits in the middle, scaled to the height.
    image = p.renderFrame(QSize(1100, 400));
    EXPECT_EQ(pixel(image, 10, 200), 0x0000FFu) << "letterbox in the background colour";
    EXPECT_EQ(pixel(image, 1090, 200), 0x0000FFu);
    EXPECT_EQ(pixel(image, 275 + 150, 150), 0xFF0000u);
    // Half size: everything scales.
    image = p.renderFrame(QSize(275, 200));
    EXPECT_EQ(pixel(image, 75, 75), 0xFF0000u);
    EXPECT_EQ(pixel(image, 40, 40), 0x0000FFu);
    // A viewport with zero width yields a null image.
    EXPECT_TRUE(p.renderFrame(QSize(0, 10)).isNull());
}

TEST(PlayerTest, DamagedMovieShowsWhatCouldBeRead)
{
    Bytes bytes = threeFrameMovie();
    bytes.resize(bytes.size() - 12); // cuts into the last frames
    swf::Player p;
    QStringList log;
    // The sink collects any trace text; this test checks only that loading, drawing and playing go
    // on.
    p.setTraceSink([&](const QString& s) { log << s; });
    ASSERT_TRUE(p.loadData(qbytes(bytes)));
    const QImage image = p.renderFrame(QSize(550, 400));
    // The square from the intact first frame still shows.
    EXPECT_EQ(pixel(image, 150, 150), 0xFF0000u);
    for (int i = 0; i < 10; ++i)
        p.advanceFrame();
}

TEST(PlayerTest, SpriteThatPlacesItselfIsCutAndTheRestShows)
{
    BitWriter sprite;
    // These are sprite id 5 and a frame count of 1. Its frame places character 5, the sprite
    // itself, at depth 1.
    sprite.u16(5).u16(1);
    const Bytes inner = fixture::concat({placeAt(1, 5, 100, 100), showFrame(), fixture::tag(0, {})});
    sprite.bytes(inner);
    // Tag 39 holds the sprite. The root places the sprite at depth 1 and the red square at depth
    // 2.
    const Bytes movie = fixture::fws(
        6, fixture::concat({redSquare(1), fixture::tag(39, sprite.data()), placeAt(1, 5, 0, 0),
                            placeAt(2, 1, 2000, 2000), showFrame(), fixture::tag(0, {})}));
    swf::Player p;
    ASSERT_TRUE(p.loadData(qbytes(movie)));
    for (int i = 0; i < 3; ++i)
        p.advanceFrame();
    const QImage image = p.renderFrame(QSize(550, 400));
    // The square at depth 2 still draws once the self-placement is cut.
    EXPECT_EQ(pixel(image, 150, 150), 0xFF0000u);
}

TEST(PlayerTest, CorpusMoviesPlayBackAndForth)
{
    const QDir real(qmtest::corpusDir() + QStringLiteral("/real"));
    // Files are sorted by name, so runs visit the corpus in a fixed order.
    const QStringList files = real.entryList({QStringLiteral("*.swf")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty()) << "no corpus at " << real.path().toStdString();
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        swf::Player p;
        ASSERT_TRUE(p.load(real.filePath(name)));
        EXPECT_EQ(p.readyState(), 4);
        const int total = p.totalFrames();
        ASSERT_GE(total, 1);
        for (int i = 0; i < 12; ++i)
            p.advanceFrame();
        // The frame stays in range whether a movie loops or stops within twelve steps.
        EXPECT_LT(p.currentFrame(), total);
        p.gotoFrame(total - 1);
        EXPECT_EQ(p.currentFrame(), total - 1);
        p.gotoFrame(total / 2);
        EXPECT_EQ(p.currentFrame(), total / 2);
        // A small viewport keeps rendering every corpus movie quick.
        const QImage image = p.renderFrame(QSize(64, 48));
        EXPECT_EQ(image.size(), QSize(64, 48));
    }
}

TEST(PlayerTest, MultiFrameCorpusMovieLoops)
{
    // An image sequence without scripts: nothing in it stops the timeline, so it plays to
    // its last frame and starts again from the first.
    swf::Player p;
    ASSERT_TRUE(p.load(qmtest::corpusDir() + QStringLiteral("/real/shumway__acid-large.swf")));
    const int total = p.totalFrames();
    ASSERT_EQ(total, 587);
    ASSERT_TRUE(p.isPlaying());
    // From frame 0, total − 1 steps reach the last index.
    for (int i = 1; i < total; ++i)
        p.advanceFrame();
    EXPECT_EQ(p.currentFrame(), total - 1);
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i) {
        p.advanceFrame();
        seen.push_back(p.currentFrame());
    }
    EXPECT_TRUE(p.isPlaying());
    // Three more steps wrap around to 0, 1 and 2.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
}

TEST(PlayerTest, PageExportedByALayoutProgramShowsItsPhotos)
{
    // food: each photo is a rectangle of loose edges in mixed directions with a clipped
    // bitmap fill on one side. Inside each, the picture shows (many colours, mostly not the
    // white page).
    swf::Player p;
    ASSERT_TRUE(p.load(qmtest::corpusDir() + QStringLiteral("/real/shumway__food.swf")));
    // Rendering at stage size gives one-to-one pixels, and the conversion makes pixel() values
    // comparable across formats.
    const QImage image = p.renderFrame(p.stageSize()).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), QSize(792, 1296));
    // The photo rectangles are given in stage pixels.
    const QRect photos[] = {QRect(QPoint(30, 757), QPoint(104, 848)), QRect(QPoint(513, 372), QPoint(760, 510)),
                            QRect(QPoint(43, 1165), QPoint(174, 1276)), QRect(QPoint(392, 1014), QPoint(650, 1161)),
                            QRect(QPoint(19, 222), QPoint(190, 362))};
    for (const QRect& r : photos) {
        SCOPED_TRACE(testing::Message() << r.x() << "," << r.y());
        // Insetting 4 px per side keeps edge pixels of the frame out of the count.
        const QRect inner = r.adjusted(4, 4, -4, -4);
        std::set<QRgb> colours;
        int white = 0;
        for (int y = inner.top(); y <= inner.bottom(); ++y)
            for (int x = inner.left(); x <= inner.right(); ++x) {
                const QRgb c = image.pixel(x, y);
                colours.insert(c);
                white += (c & 0xFFFFFF) == 0xFFFFFF ? 1 : 0;
            }
        // More than 100 distinct colours and under half white mark a drawn picture, not the blank
        // page.
        EXPECT_GT(colours.size(), 100u);
        EXPECT_LT(white, inner.width() * inner.height() / 2);
    }
}
