// Drawing primitives: the shared colour and point size, and the shapes read
// back from the frame buffer (lines, outlines, filled shapes, circles,
// curves, points, open and closed polylines) with their draw-call counts.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/base/CCPointArray.h"
#include "engine/render/CCDrawingPrimitives.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "support/gl_context.h"
#include "support/scene_fixture.h"

using namespace engine;

namespace {

// A node whose draw is given by the test.
class Canvas : public CCNode {
public:
    // The canvas goes to the autorelease pool before it is returned, so the caller gets a borrowed
    // pointer and must not release it.
    static Canvas* make(std::function<void()> paint)
    {
        Canvas* canvas = new Canvas();
        canvas->paint = std::move(paint);
        canvas->autorelease();
        return canvas;
    }
    void draw() override
    {
        // ccDrawCallCount is a running total shared by everything that draws, so the difference
        // isolates what paint issued. It is stored afresh on every draw and therefore describes
        // the latest frame.
        const unsigned long before = ccDrawCallCount;
        paint();
        drawCalls = ccDrawCallCount - before;
    }
    std::function<void()> paint;
    unsigned long drawCalls = 0;
};

class DrawingPrimitivesTest : public vmtest::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // tested here before director is used.
        if (HasFatalFailure())
            return;
        // Each test reads the pixels of the one frame it steps.
        director->setRasterizesFrames(true);
        // Colour and point size are shared state that outlasts a test. Resetting them here gives
        // the tests a known start whatever ran before; the first test checks this very white.
        ccDrawColor4F(1, 1, 1, 1);
        ccPointSize(1);
    }
    // Runs fn inside a real frame: the canvas becomes the only child of a new scene, one frame is
    // stepped, and the pixels are copied out for colourNear. The function stays stored in the
    // canvas, so anything it captures by reference must live as long as frames may be drawn. The
    // step is checked with EXPECT because a fatal assertion cannot be used in a function that
    // returns a value.
    Canvas* paint(std::function<void()> fn)
    {
        Canvas* canvas = Canvas::make(std::move(fn));
        CCScene* scene = CCScene::create();
        scene->addChild(canvas);
        director->runWithScene(scene);
        EXPECT_TRUE(driver->stepFrame());
        frameBuffer = vmtest::readFramebuffer();
        // Pixels per point, taken from the width and applied to y as well.
        scale = static_cast<float>(frameBuffer.width) / director->getWinSize().width;
        return canvas;
    }
    // The colour of the 3 x 3 pixels around a point (in points): "r", "g",
    // "b", "w" (white), "k" (black) when they all agree on a lit one or are
    // all black; "?" otherwise.
    std::string colourNear(float x, float y)
    {
        // The cast drops the fraction: at scale 1, y = 100.5 becomes row 100, whose centre lies at
        // 100.5. That is why thin lines in these tests use half coordinates.
        const int px = static_cast<int>(x * scale);
        const int py = static_cast<int>(y * scale);
        std::string found = "k";
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const uint8_t* p = frameBuffer.at(px + dx, py + dy);
                // A channel counts as lit above 200, and a pixel as black when its three channels
                // add up to less than 30. Anything between, such as a blended edge, becomes "?".
                const bool r = p[0] > 200, g = p[1] > 200, b = p[2] > 200;
                const std::string c = r && g && b ? "w"
                    : r && !g && !b               ? "r"
                    : g && !r && !b               ? "g"
                    : b && !r && !g               ? "b"
                    : (p[0] + p[1] + p[2] < 30)   ? "k"
                                                  : "?";
                // Black pixels are passed over, so a line one pixel wide is found even though most
                // of the block is empty. "k" therefore means that all nine pixels are black.
                if (c == "k")
                    continue;
                // Two different lit colours in one block give no clear answer. An unclear pixel
                // also ends as "?", whether it comes first or later.
                if (found != "k" && found != c)
                    return "?";
                found = c;
            }
        }
        return found;
    }

    vmtest::Pixels frameBuffer;
    float scale = 1;
};

}  // namespace

TEST_F(DrawingPrimitivesTest, SharedColourAndPointSize)
{
    ccColor4F c = ccDrawGetColor();
    EXPECT_EQ(c.r + c.g + c.b + c.a, 4.0f) << "white and opaque";
    // Bytes are divided by 255: 51 / 255 = 0.2 and 102 / 255 = 0.4.
    ccDrawColor4B(255, 0, 51, 102);
    c = ccDrawGetColor();
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.b, 0.2f);
    EXPECT_FLOAT_EQ(c.a, 0.4f);

    director->changeContentScale(2);
    // At content scale 2 a size of 3 points is kept as 3 x 2 = 6 pixels. The scale must be changed
    // first, as it is applied when the size is set.
    ccPointSize(3);
    EXPECT_FLOAT_EQ(ccDrawGetPointSize(), 6) << "points are sized in pixels";
    director->changeContentScale(1);
}

TEST_F(DrawingPrimitivesTest, ShapesDrawWhereTheyShould)
{
    Canvas* canvas = paint([] {
        // Its own colour; the shared colour (white) stays for the line.
        ccDrawSolidRect(CCPoint(10, 10), CCPoint(60, 40), ccc4f(1, 0, 0, 1));
        ccDrawLine(CCPoint(10, 100.5f), CCPoint(200, 100.5f));
        ccDrawColor4F(0, 0, 1, 1);
        ccDrawRect(CCPoint(300.5f, 10.5f), CCPoint(400.5f, 110.5f));
        ccDrawColor4F(0, 1, 0, 1);
        // Diamonds: 4 segments from angle 0; the second closes at its centre.
        ccDrawCircle(CCPoint(600, 300), 50, 0, 4, false);
        ccDrawCircle(CCPoint(800, 300), 50, 0, 4, true, 1, 1);
        // One segment: the straight line; many: the curve.
        ccDrawQuadBezier(CCPoint(100, 500.5f), CCPoint(200, 600), CCPoint(300, 500.5f), 1);
        // Halfway along, the curve is at x = (100 + 300 + 900 + 300) / 8 = 200 and y = (400 + 1350
        // + 1350 + 400) / 8 = 437.5, which is where the probe looks.
        ccDrawCubicBezier(CCPoint(100, 400), CCPoint(100, 450), CCPoint(300, 450), CCPoint(300, 400), 50);
        ccPointSize(7);
        // At one pixel per point, size 7 reaches 3.5 to each side, from 497 to 504. The probe at
        // 502.5 falls inside, the one at 508 outside.
        ccDrawPoint(CCPoint(500.5f, 100.5f));
        const CCPoint open[3] = {CCPoint(700, 50), CCPoint(800, 50), CCPoint(800, 150)};
        ccDrawPoly(open, 3, false);
        const CCPoint closed[3] = {CCPoint(850, 50), CCPoint(950, 50), CCPoint(950, 150)};
        ccDrawPoly(closed, 3, true);
        const CCPoint triangle[3] = {CCPoint(500, 500), CCPoint(600, 500), CCPoint(550, 600)};
        ccDrawSolidPoly(triangle, 3, ccc4f(0, 0, 1, 1));
    });
    EXPECT_EQ(canvas->drawCalls, 1u + 1 + 4 + 2 + 2 + 1 + 2 + 1);

    // Black probes sit where a wrong shape would leave colour. With many segments the quadratic
    // curve would pass (200, 550.25), so black at (200, 550) shows that one segment stays
    // straight. The polyline probes (750, 100) and (900, 100) are the midpoints of the closing
    // edges.
    struct Probe {
        const char* what;
        float x, y;
        const char* colour;
    } probes[] = {
        {"solid rect", 30, 25, "r"},
        {"line after solid rect", 100, 100.5f, "w"},
        {"rect left edge", 300.5f, 60, "b"},
        {"rect top edge", 350, 110.5f, "b"},
        {"rect inside", 350, 60, "k"},
        {"diamond edge", 625, 325, "g"},
        {"diamond lower edge", 575, 275, "g"},
        {"diamond centre", 600, 300, "k"},
        {"no line to the centre", 625, 300, "k"},
        {"line to the centre", 825, 300, "g"},
        {"quad bezier of one segment", 200, 500.5f, "g"},
        {"not a curve", 200, 550, "k"},
        {"cubic bezier top", 200, 437.5f, "g"},
        {"point", 502.5f, 102.5f, "g"},
        {"beside the point", 508, 100, "k"},
        {"open polyline has no closing edge", 750, 100, "k"},
        {"closed polyline closes", 900, 100, "g"},
        {"solid triangle", 550, 530, "b"},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(colourNear(p.x, p.y), p.colour) << p.what;
    if (HasFailure())
        ADD_FAILURE() << "frame saved at " << vmtest::saveFailureImage(frameBuffer, "drawing_primitives");
}

TEST_F(DrawingPrimitivesTest, DegenerateInputDrawsNothing)
{
    Canvas* canvas = paint([] {
        ccDrawPoints(nullptr, 3);
        ccDrawPoly(nullptr, 0, true);
        ccDrawCircle(CCPoint(100, 100), 50, 0, 0, true);
        ccDrawQuadBezier(CCPoint(0, 0), CCPoint(1, 1), CCPoint(2, 2), 0);
    });
    // No draw call at all is a stricter demand than a black frame, which could also come from
    // drawing off screen or in black.
    EXPECT_EQ(canvas->drawCalls, 0u);
    EXPECT_EQ(colourNear(100, 100), "k");
}

TEST_F(DrawingPrimitivesTest, SplinesRunThroughTheirControlPoints)
{
    CCPointArray* line = CCPointArray::create(2);
    line->addControlPoint(CCPoint(100, 200.5f));
    line->addControlPoint(CCPoint(400, 200.5f));
    CCPointArray* corner = CCPointArray::create(3);
    corner->addControlPoint(CCPoint(600, 100.5f));
    corner->addControlPoint(CCPoint(800.5f, 100.5f));
    corner->addControlPoint(CCPoint(800.5f, 300));
    // No point is added, so this is a spline without control points, whatever number create was
    // given.
    CCPointArray* empty = CCPointArray::create(4);
    Canvas* canvas = paint([&] {
        ccDrawColor4F(1, 0, 0, 1);
        ccDrawCatmullRom(line, 60);
        ccDrawColor4F(0, 1, 0, 1);
        ccDrawCardinalSpline(corner, 1, 90);
        ccDrawCatmullRom(empty, 10);
        ccDrawCardinalSpline(corner, 0.5f, 0);
        ccDrawCatmullRom(nullptr, 10);
    });
    // Five splines are requested but two are drawn: the empty array, the zero segment count and
    // the null array must each return without a draw call.
    EXPECT_EQ(canvas->drawCalls, 2u);
    // Two points: a curve from the first to the last.
    EXPECT_EQ(colourNear(102, 200.5f), "r");
    EXPECT_EQ(colourNear(250, 200.5f), "r");
    EXPECT_EQ(colourNear(398, 200.5f), "r");
    // Tension 1 runs straight from point to point.
    EXPECT_EQ(colourNear(700, 100.5f), "g");
    EXPECT_EQ(colourNear(800.5f, 200), "g");
    // This lies next to the middle of the direct line from the first to the last corner point, so
    // black shows that the curve went round by way of the second.
    EXPECT_EQ(colourNear(700, 200), "k");
    if (HasFailure())
        ADD_FAILURE() << "frame saved at " << vmtest::saveFailureImage(frameBuffer, "drawing_splines");
}
