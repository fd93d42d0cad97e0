#pragma once
// A small writer of uncompressed SWF movies for tests: header, background, shapes with fill
// and line styles and edges, bitmaps, placements (with filters and blend modes) and frames.
// Coordinates are given in twips so that a test can say exactly where an edge lies.
#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

namespace qmtest {

class BitWriter {
public:
    void ub(int bits, std::uint32_t v);
    void sb(int bits, std::int32_t v) { ub(bits, static_cast<std::uint32_t>(v)); }
    void align();
    void u8(int v);
    void u16(int v);
    void u32(std::uint32_t v);
    void bytes(const QByteArray& b);
    // Bits a signed value needs, at least 1.
    static int sbits(std::int32_t v);
    static int ubits(std::uint32_t v);
    QByteArray data();

private:
    QByteArray out_;
    std::uint32_t acc_ = 0;
    int used_ = 0;
};

struct SwfMatrix {
    double scaleX = 1, scaleY = 1, skew0 = 0, skew1 = 0; // skew0 = b (rotateSkew0), skew1 = c
    std::int32_t tx = 0, ty = 0;                         // twips
    void write(BitWriter& w) const;
};

struct SwfGradientStop {
    int ratio;
    std::uint32_t argb;
};

// Shape records of a DefineShape1..4 tag. Styles are added first (indices from 1), then
// edges; `change` starts a new style selection, like the format's style change record.
class SwfShape {
public:
    explicit SwfShape(int version = 3) : version_(version) {}

    int solidFill(std::uint32_t argb);
    // type 0x10 linear, 0x12 radial; the matrix maps the gradient square (±16384 twips).
    int gradientFill(int type, const SwfMatrix& m, const std::vector<SwfGradientStop>& stops, int spread = 0,
                     int interpolation = 0);
    // type 0x40 repeating, 0x41 clipped, 0x42/0x43 the same unsmoothed.
    int bitmapFill(int type, int bitmapId, const SwfMatrix& m);
    // flags (shape 4 only): bit 0 no horizontal scale, bit 1 no vertical scale.
    int line(int widthTwips, std::uint32_t argb, int flags = 0);

    // -1 leaves a style as it was; moveTo when hasMove.
    SwfShape& change(int fill0, int fill1, int line = -1);
    SwfShape& moveTo(std::int32_t x, std::int32_t y);
    SwfShape& lineTo(std::int32_t x, std::int32_t y);
    SwfShape& curveTo(std::int32_t cx, std::int32_t cy, std::int32_t x, std::int32_t y);
    // A closed rectangle with fill1 on the inside (clockwise on screen).
    SwfShape& rect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);

    // The whole tag body (id, bounds, styles, records).
    QByteArray body(int id) const;
    int tagCode() const;

private:
    struct Record {
        enum Kind { Change, Move, Line, Curve } kind;
        std::int32_t a = 0, b = 0, c = 0, d = 0; // Change: fill0, fill1, line
    };
    void writeColor(BitWriter& w, std::uint32_t argb) const;

    int version_;
    BitWriter fills_, lines_;
    int fillCount_ = 0, lineCount_ = 0;
    std::vector<Record> records_;
    std::int32_t penX_ = 0, penY_ = 0;
    std::int32_t minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
    bool haveBounds_ = false;
    int lineWidthMax_ = 0;
    void extend(std::int32_t x, std::int32_t y);
};

struct SwfFilter {
    QByteArray bytes; // filter id and its data
    // Blur: radii in pixels, passes = quality.
    static SwfFilter blur(double x, double y, int passes);
    static SwfFilter dropShadow(std::uint32_t argb, double blurX, double blurY, double angleRad, double distance,
                                double strength, int passes, bool inner = false, bool knockout = false);
    static SwfFilter bevel(std::uint32_t shadow, std::uint32_t highlight, double blurX, double blurY, double angleRad,
                           double distance, double strength, int passes, bool inner, bool knockout, bool onTop);
};

class SwfWriter {
public:
    // Stage size in twips; version of the format.
    SwfWriter(std::int32_t widthTwips, std::int32_t heightTwips, int version = 8, double fps = 24);

    SwfWriter& tag(int code, const QByteArray& body);
    SwfWriter& background(std::uint32_t rgb);
    SwfWriter& shape(int id, const SwfShape& s);
    // DefineBitsLossless2 of a premultiplied or straight ARGB picture.
    SwfWriter& bitmap(int id, const QImage& image);
    // PlaceObject2, or PlaceObject3 with filters or a blend mode (1 normal, 2 layer, ...).
    SwfWriter& place(int depth, int id, const SwfMatrix& m = {}, const std::vector<SwfFilter>& filters = {},
                     int blendMode = 0);
    SwfWriter& showFrame();
    // DefineSprite holding the frames written into `inner` (its header is not used).
    SwfWriter& sprite(int id, const SwfWriter& inner);

    QByteArray finish() const;
    // Writes the movie to `path`; false on error.
    bool save(const QString& path) const;

private:
    std::int32_t width_, height_;
    int version_;
    double fps_;
    QByteArray tags_;
    int frames_ = 0;
};

} // namespace qmtest
