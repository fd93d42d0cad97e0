#include "swf/player/StageFit.h"

#include <algorithm>
#include <cmath>

namespace swf::player {

StageFit fitStage(const Rect& frame, const QRect& viewport)
{
    StageFit fit;
    // The stage is a whole number of pixels (rounded as stage sizes are reported): a
    // 101.3 x 25.3 px frame is a 101 x 25 stage, drawn at 1:1 in a viewport of that size,
    // its fractional part cropped rather than squeezed in.
    if (frame.width().value <= 0 || frame.height().value <= 0 || viewport.width() <= 0 || viewport.height() <= 0)
        return fit;
    const double stageW = std::max(1.0, std::floor(frame.width().toPixels() + 0.5));
    const double stageH = std::max(1.0, std::floor(frame.height().toPixels() + 0.5));
    fit.scale = std::min(viewport.width() / stageW, viewport.height() / stageH);
    const double w = stageW * fit.scale;
    const double h = stageH * fit.scale;
    // Whole-pixel offsets keep edges of an unscaled stage on pixel boundaries.
    const double x = viewport.x() + std::round((viewport.width() - w) / 2.0);
    const double y = viewport.y() + std::round((viewport.height() - h) / 2.0);
    fit.stageRect = QRectF(x, y, w, h);
    const double s = fit.scale / 20.0;
    fit.stageToDevice = QTransform::fromTranslate(-frame.xMin.value, -frame.yMin.value) * QTransform::fromScale(s, s)
        * QTransform::fromTranslate(x, y);
    return fit;
}

} // namespace swf::player
