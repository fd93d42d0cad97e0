#include "swf/render/Brushes.h"

#include "swf/render/Renderer.h"

#include <QLinearGradient>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace swf::render {
namespace {

// Half the side of the square every gradient is defined on, in twips.
constexpr double gradientHalf = 16384.0;

double toLinear(double c)
{
    c /= 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

GradientTable gradientTable(const Gradient& g, const ColorXf& cx)
{
    GradientTable table{};
    const std::size_t n = g.records.size();
    if (n == 0)
        return table;
    const bool linear = g.interpolation == InterpolationMode::Linear;
    // One mixed channel, truncated: the mixture of two whole channel values never rounds up.
    auto mix = [linear](int a, int b, int num, int den) -> int {
        if (den <= 0)
            return b;
        if (!linear)
            return (a * (den - num) + b * num) / den;
        const double t = static_cast<double>(num) / den;
        const double v = toLinear(a) + (toLinear(b) - toLinear(a)) * t;
        const double c = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
        return std::clamp(static_cast<int>(c * 255.0 + 1e-9), 0, 255);
    };
    auto mixColor = [&](QRgb a, QRgb b, int num, int den) -> QRgb {
        const int alpha = den <= 0 ? qAlpha(b) : (qAlpha(a) * (den - num) + qAlpha(b) * num) / den;
        return qRgba(mix(qRed(a), qRed(b), num, den), mix(qGreen(a), qGreen(b), num, den),
                     mix(qBlue(a), qBlue(b), num, den), alpha);
    };

    // The table is written front to back: `next` is the first entry not yet written. A stop
    // takes the entries up to its ratio (the ramp from the stop before it), or, when its ratio
    // lies at or behind entries already written, the one next entry. The ramp after a stop is
    // measured from the ratio the stop states, wherever its entry landed.
    int next = 0;
    int prevRatio = 0;
    QRgb prevColor = cx.color(g.records[0].color).rgba();
    for (std::size_t k = 0; k < n && next < 256; ++k) {
        const int ratio = g.records[k].ratio;
        const QRgb color = cx.color(g.records[k].color).rgba();
        if (k == 0) {
            for (; next <= ratio; ++next)
                table[next] = color;
        } else if (ratio < next) {
            table[next++] = color;
        } else {
            for (; next < ratio; ++next)
                table[next] = mixColor(prevColor, color, next - prevRatio, ratio - prevRatio);
            table[next++] = color;
        }
        prevRatio = ratio;
        prevColor = color;
    }
    for (; next < 256; ++next)
        table[next] = prevColor;
    return table;
}

QGradientStops gradientStops(const Gradient& g, const ColorXf& cx)
{
    QGradientStops stops;
    if (g.records.empty())
        return stops;
    // Entry i of the table covers positions i/256 to (i+1)/256 of the gradient; runs of equal
    // entries become one band.
    const GradientTable table = gradientTable(g, cx);
    stops.reserve(512);
    int i = 0;
    while (i < 256) {
        int j = i;
        while (j + 1 < 256 && table[j + 1] == table[i])
            ++j;
        const QColor c = QColor::fromRgba(table[i]);
        // Neighbouring entries are one step of colour apart; where they differ, each keeps
        // its own band and Qt's interpolation between bands spans a negligible width.
        stops.append({i / 256.0, c});
        stops.append({std::nextafter((j + 1) / 256.0, 0.0), c});
        i = j + 1;
    }
    return stops;
}

FillBrush makeBrush(const FillStyle& fill, const ColorXf& cx, BitmapProvider* bitmaps)
{
    FillBrush out;
    if (fill.type == FillType::Solid) {
        out.brush = QBrush(cx.color(fill.color));
        out.valid = true;
        return out;
    }
    if (isGradientFill(fill.type)) {
        const Gradient& g = fill.gradient;
        if (g.records.empty())
            return out;
        QGradientStops stops = gradientStops(g, cx);
        QGradient grad;
        if (fill.type == FillType::LinearGradient) {
            grad = QLinearGradient(-gradientHalf, 0.0, gradientHalf, 0.0);
        } else {
            double focal = 0.0;
            if (fill.type == FillType::FocalRadialGradient)
                focal = std::clamp(g.focalPoint.toDouble(), -0.98, 0.98) * gradientHalf;
            grad = QRadialGradient(QPointF(0, 0), gradientHalf, QPointF(focal, 0));
        }
        switch (g.spread) {
        case SpreadMode::Reflect: grad.setSpread(QGradient::ReflectSpread); break;
        case SpreadMode::Repeat: grad.setSpread(QGradient::RepeatSpread); break;
        default: grad.setSpread(QGradient::PadSpread); break;
        }
        if (stops.size() == 1)
            stops.append({1.0, stops.front().second});
        if (stops.front().first > 0.0)
            stops.prepend({0.0, stops.front().second});
        if (stops.back().first < 1.0)
            stops.append({1.0, stops.back().second});
        grad.setStops(stops);
        grad.setInterpolationMode(QGradient::ComponentInterpolation);
        out.brush = QBrush(grad);
        out.brush.setTransform(toQTransform(g.matrix));
        out.valid = true;
        return out;
    }
    if (isBitmapFill(fill.type)) {
        const bool clipped = fill.type == FillType::ClippedBitmap || fill.type == FillType::NonSmoothedClippedBitmap;
        const QImage* image = nullptr;
        if (bitmaps)
            image = clipped ? bitmaps->clampedBitmap(fill.bitmapId) : bitmaps->bitmap(fill.bitmapId);
        if (!image || image->isNull())
            return out;
        out.bitmap = true;
        out.smooth = fill.type == FillType::RepeatingBitmap || fill.type == FillType::ClippedBitmap;
        out.brush = QBrush(cx.isIdentity() ? *image : transformImage(*image, cx));
        QTransform m = toQTransform(fill.bitmapMatrix);
        if (clipped)
            m = QTransform::fromTranslate(-1, -1) * m;
        out.brush.setTransform(m);
        out.valid = true;
        return out;
    }
    return out;
}

QImage padImage(const QImage& image, int pad)
{
    const QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out(src.width() + 2 * pad, src.height() + 2 * pad, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull() || src.isNull())
        return {};
    const int w = src.width(), h = src.height();
    for (int y = 0; y < out.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(std::clamp(y - pad, 0, h - 1)));
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] = in[std::clamp(x - pad, 0, w - 1)];
    }
    return out;
}

QImage transformImage(const QImage& image, const ColorXf& cx)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = out.width(), h = out.height();
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb p = line[x];
            const int a = qAlpha(p);
            int r = 0, g = 0, b = 0;
            if (a > 0) { // unpremultiply, transform, premultiply
                r = qRed(p) * 255 / a;
                g = qGreen(p) * 255 / a;
                b = qBlue(p) * 255 / a;
            }
            const int na = cx.channel(3, a);
            const int nr = cx.channel(0, r), ng = cx.channel(1, g), nb = cx.channel(2, b);
            line[x] = qRgba(nr * na / 255, ng * na / 255, nb * na / 255, na);
        }
    }
    return out;
}

} // namespace swf::render
