// Show-all placement of the stage in viewports of any shape.
#include "swf/player/StageFit.h"

#include <gtest/gtest.h>

using swf::Rect;
using swf::Twips;
using swf::player::fitStage;

namespace {

Rect stage(int w, int h, int x0 = 0, int y0 = 0)
{
    // Pixel values become twips at 20 per pixel, in the order xMin, xMax, yMin, yMax.
    return Rect{Twips{x0 * 20}, Twips{(x0 + w) * 20}, Twips{y0 * 20}, Twips{(y0 + h) * 20}};
}

} // namespace

TEST(StageFitTest, ShowAllCentresAndLetterboxes)
{
    struct Case {
        const char* what;
        Rect frame;
        QRect viewport;
        QRectF expected;
        double scale;
    };
    // Example from the smaller viewport: scale is min(200/400, 200/300) = 0.5, so the stage is
    // 200x150, centred with (200 − 150) / 2 = 25 px above. A leftover of 101 − 100 = 1 px puts the
    // stage at x = 1.
    const Case cases[] = {
        {"same size", stage(550, 400), QRect(0, 0, 550, 400), QRectF(0, 0, 550, 400), 1.0},
        {"twice the size", stage(100, 50), QRect(0, 0, 200, 100), QRectF(0, 0, 200, 100), 2.0},
        {"wider viewport: bars left and right", stage(100, 100), QRect(0, 0, 300, 100), QRectF(100, 0, 100, 100), 1.0},
        {"taller viewport: bars above and below", stage(100, 50), QRect(0, 0, 100, 150), QRectF(0, 50, 100, 50), 1.0},
        {"smaller viewport", stage(400, 300), QRect(0, 0, 200, 200), QRectF(0, 25, 200, 150), 0.5},
        {"viewport away from the origin", stage(100, 100), QRect(10, 20, 100, 100), QRectF(10, 20, 100, 100), 1.0},
        {"odd leftover rounds to whole pixels", stage(100, 100), QRect(0, 0, 101, 100), QRectF(1, 0, 100, 100), 1.0},
    };
    for (const Case& c : cases) {
        const auto fit = fitStage(c.frame, c.viewport);
        ASSERT_TRUE(fit.valid()) << c.what;
        EXPECT_DOUBLE_EQ(fit.scale, c.scale) << c.what;
        EXPECT_EQ(fit.stageRect, c.expected) << c.what;
        // The stage's corners land on the corners of its rectangle.
        const QPointF topLeft = fit.stageToDevice.map(QPointF(c.frame.xMin.value, c.frame.yMin.value));
        const QPointF bottomRight = fit.stageToDevice.map(QPointF(c.frame.xMax.value, c.frame.yMax.value));
        EXPECT_NEAR(topLeft.x(), c.expected.left(), 1e-9) << c.what;
        EXPECT_NEAR(topLeft.y(), c.expected.top(), 1e-9) << c.what;
        EXPECT_NEAR(bottomRight.x(), c.expected.right(), 1e-9) << c.what;
        EXPECT_NEAR(bottomRight.y(), c.expected.bottom(), 1e-9) << c.what;
    }
}

TEST(StageFitTest, StageWithAnOffsetOriginMapsItsCornerToTheViewportCorner)
{
    const auto fit = fitStage(stage(100, 100, -50, -30), QRect(0, 0, 100, 100));
    // The stage starts at −50, −30 px, which is −1000, −600 twips, and that corner maps to the
    // viewport origin.
    EXPECT_EQ(fit.stageToDevice.map(QPointF(-1000, -600)), QPointF(0, 0));
}

TEST(StageFitTest, EmptyStageOrViewportIsInvalid)
{
    // A zero-width stage gives no valid fit.
    EXPECT_FALSE(fitStage(stage(0, 100), QRect(0, 0, 10, 10)).valid());
    EXPECT_FALSE(fitStage(stage(100, 100), QRect(0, 0, 0, 10)).valid());
    // xMin above xMax counts as empty too.
    Rect inverted{Twips{100}, Twips{0}, Twips{0}, Twips{100}};
    EXPECT_FALSE(fitStage(inverted, QRect(0, 0, 10, 10)).valid());
}

TEST(StageFitTest, FractionalStageIsDrawnAtOneToOneAndCropped)
{
    // 101.3 x 25.3 px: a 101 x 25 stage, so a viewport of that size shows it unscaled from
    // the origin; at twice the size it is twice as large.
    swf::Rect frame{swf::Twips{0}, swf::Twips{2026}, swf::Twips{0}, swf::Twips{506}};
    const swf::player::StageFit one = swf::player::fitStage(frame, QRect(0, 0, 101, 25));
    EXPECT_DOUBLE_EQ(one.scale, 1.0);
    EXPECT_EQ(one.stageRect, QRectF(0, 0, 101, 25));
    // 2000, 500 twips are 100, 25 px at scale 1.
    EXPECT_EQ(one.stageToDevice.map(QPointF(2000, 500)), QPointF(100, 25));
    const swf::player::StageFit two = swf::player::fitStage(frame, QRect(0, 0, 202, 50));
    // Doubling the viewport to 202x50 doubles the scale.
    EXPECT_DOUBLE_EQ(two.scale, 2.0);
}
