/*
 * Builds uncompressed SWF movies for tests, byte by byte. BitWriter packs values most significant
 * bit first into a byte array; every byte-sized write first pads the pending bits to a byte
 * boundary, and multi-byte integers come out little-endian. SwfShape gathers fill styles, line
 * styles and drawing records separately and, with bounds grown from every point drawn, puts them
 * together only in body(). SwfWriter wraps each body in a tag header and appends it to its tag
 * stream. finish() then puts the stage rectangle, frame rate and frame count in front of the tags,
 * and the signature, version and total length in front of that.
 */
#include "SwfWriter.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace qmtest {

// This writes the low `bits` bits of v, highest first. For example, ub(3, 5) appends 1, 0, 1. Each
// time eight bits gather, the byte is flushed to out_; fewer remain in acc_ until a later write or
// align().
void BitWriter::ub(int bits, std::uint32_t v)
{
    for (int i = bits - 1; i >= 0; --i) {
        acc_ = (acc_ << 1) | ((v >> i) & 1u);
        if (++used_ == 8) {
            out_.append(static_cast<char>(acc_ & 0xFF));
            acc_ = 0;
            used_ = 0;
        }
    }
}

// Pending bits are padded with zeros to a full byte. With three bits pending, five zero bits
// follow. With none pending, nothing is written.
void BitWriter::align()
{
    if (used_ > 0)
        ub(8 - used_, 0);
}

// Aligning first means no byte-sized value ever straddles a byte boundary.
void BitWriter::u8(int v)
{
    align();
    out_.append(static_cast<char>(v & 0xFF));
}

// The low byte comes first: u16(0x1234) writes 0x34 and then 0x12.
void BitWriter::u16(int v)
{
    u8(v);
    u8(v >> 8);
}

void BitWriter::u32(std::uint32_t v)
{
    u16(static_cast<int>(v & 0xFFFF));
    u16(static_cast<int>(v >> 16));
}

void BitWriter::bytes(const QByteArray& b)
{
    align();
    out_.append(b);
}

// This returns the smallest two's-complement width that holds v, at least 1 and at most 32. For
// example, 0 needs 1 bit, 3 and -4 need 3 bits, and 4 needs 4 bits.
int BitWriter::sbits(std::int32_t v)
{
    int n = 1;
    while (n < 32 && (v < -(1 << (n - 1)) || v >= (1 << (n - 1))))
        ++n;
    return n;
}

// This returns the number of bits up to the highest set bit, with 0 for zero. For example, 1 needs
// 1, 2 and 3 need 2, and 5 needs 3.
int BitWriter::ubits(std::uint32_t v)
{
    int n = 0;
    while (n < 32 && (v >> n) != 0)
        ++n;
    return n;
}

// Taking the data pads the pending bits, so the writer changes. For that reason body() works on
// copies of the style writers.
QByteArray BitWriter::data()
{
    align();
    return out_;
}

namespace {

// This converts to 16.16 fixed point with rounding, so 1.5 becomes 98304 and 1.0 becomes 65536.
std::int32_t fixed16(double v) { return static_cast<std::int32_t>(std::lround(v * 65536.0)); }

// All four values share one width, the largest any of them needs, stored in 5 bits. A stage of 0
// to 11000 twips needs 15 bits per value. The rectangle always ends on a byte boundary.
void writeRect(BitWriter& w, std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1)
{
    const int n = std::max({BitWriter::sbits(x0), BitWriter::sbits(x1), BitWriter::sbits(y0), BitWriter::sbits(y1)});
    w.ub(5, n);
    w.sb(n, x0);
    w.sb(n, x1);
    w.sb(n, y0);
    w.sb(n, y1);
    w.align();
}

} // namespace

void SwfMatrix::write(BitWriter& w) const
{
    // Scale is written only when it differs from 1, and skew only when it is non-zero. Each part
    // carries its own 5-bit width.
    const bool hasScale = scaleX != 1 || scaleY != 1;
    w.ub(1, hasScale);
    if (hasScale) {
        const std::int32_t a = fixed16(scaleX), d = fixed16(scaleY);
        const int n = std::max(BitWriter::sbits(a), BitWriter::sbits(d));
        w.ub(5, n);
        w.sb(n, a);
        w.sb(n, d);
    }
    const bool hasRotate = skew0 != 0 || skew1 != 0;
    w.ub(1, hasRotate);
    if (hasRotate) {
        const std::int32_t b = fixed16(skew0), c = fixed16(skew1);
        const int n = std::max(BitWriter::sbits(b), BitWriter::sbits(c));
        w.ub(5, n);
        w.sb(n, b);
        w.sb(n, c);
    }
    // The translate part is always there, but when both offsets are zero its width is 0, so only
    // the 5 zero bits of the width are written.
    const int n = (tx == 0 && ty == 0) ? 0 : std::max(BitWriter::sbits(tx), BitWriter::sbits(ty));
    w.ub(5, n);
    if (n > 0) {
        w.sb(n, tx);
        w.sb(n, ty);
    }
    w.align();
}

// The colour bytes go out red, green, blue. Alpha follows only for shape version 3 and above. u8
// masks to 8 bits, so each shift selects one channel.
void SwfShape::writeColor(BitWriter& w, std::uint32_t argb) const
{
    w.u8(static_cast<int>(argb >> 16));
    w.u8(static_cast<int>(argb >> 8));
    w.u8(static_cast<int>(argb));
    if (version_ >= 3)
        w.u8(static_cast<int>(argb >> 24));
}

// Each fill method returns the new style's 1-based index, which is what change() expects. The
// count also sets the bit width of the indexes in body().
int SwfShape::solidFill(std::uint32_t argb)
{
    fills_.u8(0x00);
    writeColor(fills_, argb);
    return ++fillCount_;
}

int SwfShape::gradientFill(int type, const SwfMatrix& m, const std::vector<SwfGradientStop>& stops, int spread,
                           int interpolation)
{
    fills_.u8(type);
    m.write(fills_);
    fills_.ub(2, spread);
    fills_.ub(2, interpolation);
    // The stop count takes 4 bits, after the 2-bit spread and interpolation modes. Each stop then
    // writes its ratio byte and its colour.
    fills_.ub(4, static_cast<std::uint32_t>(stops.size()));
    for (const SwfGradientStop& s : stops) {
        fills_.u8(s.ratio);
        writeColor(fills_, s.argb);
    }
    return ++fillCount_;
}

int SwfShape::bitmapFill(int type, int bitmapId, const SwfMatrix& m)
{
    fills_.u8(type);
    fills_.u16(bitmapId);
    m.write(fills_);
    return ++fillCount_;
}

// The widest line seen is kept, because body() pads the shape bounds by half of it. Version 4 adds
// a block of style bits, where bits 0 and 1 of flags go into the two fields after the fill flag.
int SwfShape::line(int widthTwips, std::uint32_t argb, int flags)
{
    lines_.u16(widthTwips);
    lineWidthMax_ = std::max(lineWidthMax_, widthTwips);
    if (version_ >= 4) {
        lines_.ub(2, 0); // round start cap
        lines_.ub(2, 0); // round join
        lines_.ub(1, 0); // no fill
        lines_.ub(1, flags & 1);
        lines_.ub(1, (flags >> 1) & 1);
        lines_.ub(1, 0); // pixel hinting
        lines_.ub(5, 0);
        lines_.ub(1, 0); // no close
        lines_.ub(2, 0); // round end cap
    }
    writeColor(lines_, argb);
    return ++lineCount_;
}

// The first point sets all four bounds, and later points only widen them.
void SwfShape::extend(std::int32_t x, std::int32_t y)
{
    if (!haveBounds_) {
        minX_ = maxX_ = x;
        minY_ = maxY_ = y;
        haveBounds_ = true;
        return;
    }
    minX_ = std::min(minX_, x);
    maxX_ = std::max(maxX_, x);
    minY_ = std::min(minY_, y);
    maxY_ = std::max(maxY_, y);
}

// The fields hold fill0, fill1 and the line. A negative index leaves that style unchanged, since
// body() sets the flag and writes the index only when it is 0 or more.
SwfShape& SwfShape::change(int fill0, int fill1, int line)
{
    records_.push_back({Record::Change, fill0, fill1, line, 0});
    return *this;
}

SwfShape& SwfShape::moveTo(std::int32_t x, std::int32_t y)
{
    records_.push_back({Record::Move, x, y, 0, 0});
    penX_ = x;
    penY_ = y;
    extend(x, y);
    return *this;
}

// Lines are stored relative to the pen. With the pen at (100, 0), lineTo(100, 50) stores (0, 50).
SwfShape& SwfShape::lineTo(std::int32_t x, std::int32_t y)
{
    records_.push_back({Record::Line, x - penX_, y - penY_, 0, 0});
    penX_ = x;
    penY_ = y;
    extend(x, y);
    return *this;
}

// The control point is stored relative to the pen and the anchor relative to the control point.
// Both points widen the bounds.
SwfShape& SwfShape::curveTo(std::int32_t cx, std::int32_t cy, std::int32_t x, std::int32_t y)
{
    records_.push_back({Record::Curve, cx - penX_, cy - penY_, x - cx, y - cy});
    penX_ = x;
    penY_ = y;
    extend(cx, cy);
    extend(x, y);
    return *this;
}

// The outline goes through five points and ends back at the start, so it is closed and the pen is
// left at (x0, y0).
SwfShape& SwfShape::rect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
{
    return moveTo(x0, y0).lineTo(x1, y0).lineTo(x1, y1).lineTo(x0, y1).lineTo(x0, y0);
}

// Each of versions 1 to 3 has its own tag code, and all higher versions share one.
int SwfShape::tagCode() const
{
    switch (version_) {
    case 1: return 2;
    case 2: return 22;
    case 3: return 32;
    default: return 83;
    }
}

// The body is laid out as the id, then the bounds padded by half the widest line (a 40-twip line
// pads by 20), then, for version 4, the unpadded edge bounds and flags. After that come the fill
// and line style arrays, the two index widths, the records and the end marker.
QByteArray SwfShape::body(int id) const
{
    BitWriter w;
    w.u16(id);
    const std::int32_t pad = lineWidthMax_ / 2;
    writeRect(w, minX_ - pad, maxX_ + pad, minY_ - pad, maxY_ + pad);
    if (version_ >= 4) {
        writeRect(w, minX_, maxX_, minY_, maxY_);
        w.ub(5, 0);
        w.ub(1, 0); // even-odd
        w.ub(1, 0);
        w.ub(1, lineCount_ > 0);
    }
    BitWriter fills = fills_, lines = lines_;
    // The style counts are written as single bytes.
    w.u8(fillCount_);
    w.bytes(fills.data());
    w.u8(lineCount_);
    w.bytes(lines.data());
    // These widths apply to every style index in the records. With two fills, the fill indexes
    // take 2 bits; with no lines, the line index takes 0 bits.
    const int fillBits = BitWriter::ubits(static_cast<std::uint32_t>(fillCount_));
    const int lineBits = BitWriter::ubits(static_cast<std::uint32_t>(lineCount_));
    w.ub(4, fillBits);
    w.ub(4, lineBits);
    for (std::size_t i = 0; i < records_.size(); ++i) {
        const Record& r = records_[i];
        if (r.kind == Record::Change || r.kind == Record::Move) {
            // A change followed by a move is written as one record.
            const Record* change = r.kind == Record::Change ? &r : nullptr;
            const Record* move = r.kind == Record::Move ? &r : nullptr;
            // A Change is merged only with a Move that follows it directly. A Move standing alone
            // still gets its own record with only the move flag set.
            if (change && i + 1 < records_.size() && records_[i + 1].kind == Record::Move)
                move = &records_[++i];
            w.ub(1, 0);
            w.ub(1, 0); // new styles
            // The flags go in the order line, fill1, fill0, move. The values that follow the move
            // go in the opposite order, fill0, fill1, line.
            w.ub(1, change && change->c >= 0);
            w.ub(1, change && change->b >= 0);
            w.ub(1, change && change->a >= 0);
            w.ub(1, move != nullptr);
            if (move) {
                // Move coordinates are absolute and not relative to the pen, which is why moveTo
                // stores them unchanged.
                const int n = std::max(BitWriter::sbits(move->a), BitWriter::sbits(move->b));
                w.ub(5, n);
                w.sb(n, move->a);
                w.sb(n, move->b);
            }
            if (change && change->a >= 0)
                w.ub(fillBits, change->a);
            if (change && change->b >= 0)
                w.ub(fillBits, change->b);
            if (change && change->c >= 0)
                w.ub(lineBits, change->c);
        } else if (r.kind == Record::Line) {
            // The width field holds n minus 2 in 4 bits, so n is at least 2. The first two flag
            // bits mark a straight edge.
            const int n = std::max({BitWriter::sbits(r.a), BitWriter::sbits(r.b), 2});
            w.ub(1, 1);
            w.ub(1, 1);
            w.ub(4, n - 2);
            w.ub(1, 1); // general line
            w.sb(n, r.a);
            w.sb(n, r.b);
        } else {
            const int n = std::max({BitWriter::sbits(r.a), BitWriter::sbits(r.b), BitWriter::sbits(r.c),
                                    BitWriter::sbits(r.d), 2});
            // An edge bit followed by a zero straight bit marks a curve. It carries four deltas of
            // one shared width.
            w.ub(1, 1);
            w.ub(1, 0);
            w.ub(4, n - 2);
            w.sb(n, r.a);
            w.sb(n, r.b);
            w.sb(n, r.c);
            w.sb(n, r.d);
        }
    }
    // A non-edge record with all five flag bits clear ends the shape.
    w.ub(6, 0); // end of shape
    return w.data();
}

namespace {

// Unlike writeColor, this always writes alpha, and always last.
void writeRgba(BitWriter& w, std::uint32_t argb)
{
    w.u8(static_cast<int>(argb >> 16));
    w.u8(static_cast<int>(argb >> 8));
    w.u8(static_cast<int>(argb));
    w.u8(static_cast<int>(argb >> 24));
}

void writeFixed(BitWriter& w, double v) { w.u32(static_cast<std::uint32_t>(fixed16(v))); }
// This is 8.8 fixed point in 16 bits, so 1.0 is written as 256 and 2.5 as 640.
void writeFixed8(BitWriter& w, double v) { w.u16(static_cast<int>(std::lround(v * 256))); }

} // namespace

// The first byte tells which filter follows. Passes take 5 bits and three zero bits complete the
// byte.
SwfFilter SwfFilter::blur(double x, double y, int passes)
{
    BitWriter w;
    w.u8(1);
    writeFixed(w, x);
    writeFixed(w, y);
    w.ub(5, passes);
    w.ub(3, 0);
    return {w.data()};
}

// Blur, angle and distance are 16.16 values and strength is 8.8. Passes share the last byte with
// the three flag bits.
SwfFilter SwfFilter::dropShadow(std::uint32_t argb, double blurX, double blurY, double angleRad, double distance,
                                double strength, int passes, bool inner, bool knockout)
{
    BitWriter w;
    w.u8(0);
    writeRgba(w, argb);
    writeFixed(w, blurX);
    writeFixed(w, blurY);
    writeFixed(w, angleRad);
    writeFixed(w, distance);
    writeFixed8(w, strength);
    w.ub(1, inner);
    w.ub(1, knockout);
    w.ub(1, 1); // composite source
    w.ub(5, passes);
    return {w.data()};
}

// This writes both colours with alpha last. Passes take 4 bits here, because onTop takes the
// fourth flag bit.
SwfFilter SwfFilter::bevel(std::uint32_t shadow, std::uint32_t highlight, double blurX, double blurY, double angleRad,
                           double distance, double strength, int passes, bool inner, bool knockout, bool onTop)
{
    BitWriter w;
    w.u8(3);
    writeRgba(w, shadow);
    writeRgba(w, highlight);
    writeFixed(w, blurX);
    writeFixed(w, blurY);
    writeFixed(w, angleRad);
    writeFixed(w, distance);
    writeFixed8(w, strength);
    w.ub(1, inner);
    w.ub(1, knockout);
    w.ub(1, 1);
    w.ub(1, onTop);
    w.ub(4, passes);
    return {w.data()};
}

SwfWriter::SwfWriter(std::int32_t widthTwips, std::int32_t heightTwips, int version, double fps)
    : width_(widthTwips), height_(heightTwips), version_(version), fps_(fps)
{
    // For version 8 and above the first tag has a 2-byte header and a 4-byte body. sprite() relies
    // on exactly these 6 bytes when it strips this tag from an inner writer.
    if (version_ >= 8) {
        BitWriter w;
        w.u32(0); // no network access, no AS3, no metadata
        tag(69, w.data());
    }
}

// A body shorter than 63 bytes keeps its length in the low 6 bits of the header word. A body of 63
// or more gets the marker 0x3F there followed by a 32-bit length. An empty tag with code 1 becomes
// the bytes 0x40 0x00.
SwfWriter& SwfWriter::tag(int code, const QByteArray& body)
{
    BitWriter w;
    if (body.size() < 0x3F) {
        w.u16((code << 6) | static_cast<int>(body.size()));
    } else {
        w.u16((code << 6) | 0x3F);
        w.u32(static_cast<std::uint32_t>(body.size()));
    }
    w.bytes(body);
    tags_.append(w.data());
    return *this;
}

// Only red, green and blue are written; bits above 23 are ignored.
SwfWriter& SwfWriter::background(std::uint32_t rgb)
{
    BitWriter w;
    w.u8(static_cast<int>(rgb >> 16));
    w.u8(static_cast<int>(rgb >> 8));
    w.u8(static_cast<int>(rgb));
    return tag(9, w.data());
}

SwfWriter& SwfWriter::shape(int id, const SwfShape& s) { return tag(s.tagCode(), s.body(id)); }

// The image is converted to premultiplied ARGB, and each pixel is written as alpha, red, green,
// blue bytes, row by row, before compressing.
SwfWriter& SwfWriter::bitmap(int id, const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QByteArray pixels;
    pixels.reserve(argb.width() * argb.height() * 4);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            pixels.append(static_cast<char>(qAlpha(line[x])));
            pixels.append(static_cast<char>(qRed(line[x])));
            pixels.append(static_cast<char>(qGreen(line[x])));
            pixels.append(static_cast<char>(qBlue(line[x])));
        }
    }
    BitWriter w;
    w.u16(id);
    w.u8(5);
    w.u16(argb.width());
    w.u16(argb.height());
    w.bytes(qCompress(pixels).mid(4)); // qCompress puts the length in front of the zlib stream
    return tag(36, w.data());
}

SwfWriter& SwfWriter::place(int depth, int id, const SwfMatrix& m, const std::vector<SwfFilter>& filters, int blendMode)
{
    // Filters or a blend mode switch to the other placement tag, which has a second flags byte
    // marking which of the two follow.
    const bool three = !filters.empty() || blendMode != 0;
    BitWriter w;
    w.u8(0x06); // character, matrix
    if (three)
        w.u8((filters.empty() ? 0 : 0x01) | (blendMode ? 0x02 : 0));
    w.u16(depth);
    w.u16(id);
    m.write(w);
    if (!filters.empty()) {
        // The number of filters goes into a single byte, followed by each filter's bytes as built.
        w.u8(static_cast<int>(filters.size()));
        for (const SwfFilter& f : filters)
            w.bytes(f.bytes);
    }
    if (blendMode)
        w.u8(blendMode);
    return tag(three ? 70 : 26, w.data());
}

// The frame count feeds finish() and sprite(). Forgetting showFrame still gives a count of 1
// there.
SwfWriter& SwfWriter::showFrame()
{
    ++frames_;
    return tag(1, {});
}

// The inner writer's tags are copied as they stand and closed with an end tag. Inner frames count
// at least 1.
SwfWriter& SwfWriter::sprite(int id, const SwfWriter& inner)
{
    BitWriter w;
    w.u16(id);
    w.u16(std::max(inner.frames_, 1));
    QByteArray tags = inner.tags_;
    if (inner.version_ >= 8)
        tags = tags.mid(6); // the FileAttributes tag its constructor wrote
    w.bytes(tags);
    w.u16(0);
    return tag(39, w.data());
}

// The body is built first so its size is known. The header's length field counts the whole file: 3
// signature bytes, 1 version byte, 4 length bytes, plus the body. The frame rate is stored as 8.8,
// so 24 fps becomes 6144.
QByteArray SwfWriter::finish() const
{
    BitWriter body;
    writeRect(body, 0, width_, 0, height_);
    body.u16(static_cast<int>(std::lround(fps_ * 256)));
    body.u16(std::max(frames_, 1));
    body.bytes(tags_);
    body.u16(0); // End
    const QByteArray rest = body.data();
    BitWriter head;
    head.bytes("FWS");
    head.u8(version_);
    head.u32(static_cast<std::uint32_t>(8 + rest.size()));
    return head.data() + rest;
}

// This returns false when the file cannot be opened or when fewer bytes were written than finish()
// produced.
bool SwfWriter::save(const QString& path) const
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = finish();
    return f.write(bytes) == bytes.size();
}

} // namespace qmtest
