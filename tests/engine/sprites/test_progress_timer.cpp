// Progress timers: the radial fan and the bar boxes built for a percentage,
// their texture coordinates and colours, when the vertex list is dropped and
// rebuilt, and the shapes read back from the frame buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/sprites/CCProgressTimer.h"
#include "engine/sprites/CCSprite.h"
#include "support/gl_context.h"
#include "support/scene_fixture.h"
#include "tools/fixtures/Files.h"
#include "tools/fixtures/Images.h"

using namespace engine;

namespace {

using Points = std::vector<std::pair<float, float>>;

// Checks the vertex list a progress timer builds for a percentage, and what that list looks like
// once drawn. The fixture writes a white 64 x 64 PNG into a temporary folder, and makeTimer()
// wraps a sprite of it in a new timer, so a case inherits no vertex list from the one before. The
// geometry tests pass the list through unitPositions() to expectPoints() or count its vertices;
// the last test runs timers in scenes and reads pixels back. Changing the type or a bar's
// direction drops the list and a changed percentage builds it, so the percentage is set after
// them.
class ProgressTimerTest : public vmtest::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        // A fatal assertion inside the base SetUp() returns from that function alone, so its
        // failure has to be asked for here before the fixture is used further.
        if (HasFatalFailure())
            return;

        imagePath = dir.file("white.png");
        // Solid white makes the red channel 255 wherever the image is drawn, and the side of 64 is
        // the number unitPositions() divides by.
        ASSERT_TRUE(fixtures::writePng(imagePath, fixtures::Image::solid(64, 64, {255, 255, 255, 255})));
    }
    CCProgressTimer* makeTimer()
    {
        CCSprite* sprite = CCSprite::create(imagePath.c_str());
        // The ASSERT macros need a function that returns void, which this one is not, so a failed
        // load is recorded with EXPECT_NE.
        EXPECT_NE(sprite, nullptr);
        return CCProgressTimer::create(sprite);
    }
    // The vertex positions in unit coordinates of the 64-point sprite.
    static Points unitPositions(CCProgressTimer* timer)
    {
        Points out;
        // A vertex at (64, 32) becomes (1, .5). The order of the list is kept, and an empty list
        // gives an empty result.
        for (const ccV2F_C4B_T2F& v : timer->getVertexData())
            out.emplace_back(v.vertices.x / 64, v.vertices.y / 64);
        return out;
    }
    static void expectPoints(const Points& actual, const Points& expected)
    {
        // The sizes must agree before the loop, which indexes both lists by the length of the
        // first. A mismatch ends this helper but not the test that called it.
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i) {
            // The tolerance is in unit coordinates: 1e-4 is 0.0064 points on the 64-point sprite.
            EXPECT_NEAR(actual[i].first, expected[i].first, 1e-4) << "vertex " << i;
            EXPECT_NEAR(actual[i].second, expected[i].second, 1e-4) << "vertex " << i;
        }
    }

    fixtures::TempDir dir;
    std::string imagePath;
};

}  // namespace

// The fan starts at the pivot and at 12 o'clock, takes in the corners the sweep has passed and
// ends where its ray meets the edge. For 40 % the sweep is 144 degrees clockwise: the ray runs
// along (.5878, -.8090) and meets the bottom edge at x = .5 + .5 * .5878 / .8090 = .86327. A full
// turn passes all four corners and ends at 12 o'clock again, which makes seven vertices.
TEST_F(ProgressTimerTest, RadialFanFollowsThePercentage)
{
    struct Case {
        const char* name;
        float percentage;
        bool reverse;
        Points expected;  // pivot, 12 o'clock, corners passed, hit point
    } cases[] = {
        {"25 % clockwise", 25, false, {{.5f, .5f}, {.5f, 1}, {1, 1}, {1, .5f}}},
        {"25 % anticlockwise", 25, true, {{.5f, .5f}, {.5f, 1}, {0, 1}, {0, .5f}}},
        // 216 degrees anticlockwise from 12 o'clock reaches the bottom edge.
        {"40 % clockwise", 40, false, {{.5f, .5f}, {.5f, 1}, {1, 1}, {1, 0}, {0.86327f, 0}}},
        {"full", 100, false, {{.5f, .5f}, {.5f, 1}, {1, 1}, {1, 0}, {0, 0}, {0, 1}, {.5f, 1}}},
        {"empty", 0, false, {{.5f, .5f}, {.5f, 1}, {.5f, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCProgressTimer* timer = makeTimer();
        timer->setReverseDirection(c.reverse);
        // A new timer already stands at 0 %, and setting an equal value builds nothing. Going
        // through 50 makes the last call a change in every case, the empty one included.
        timer->setPercentage(50);  // a change, so that 0 % builds too
        timer->setPercentage(c.percentage);
        expectPoints(unitPositions(timer), c.expected);
    }
}

TEST_F(ProgressTimerTest, BarBoxGrowsFromTheMidpoint)
{
    struct Case {
        const char* name;
        CCPoint rate, midpoint;
        float percentage;
        float minX, minY, maxX, maxY;
    } cases[] = {
        {"from the left", CCPoint(1, 0), CCPoint(0, .5f), 40, 0, 0, .4f, 1},
        {"from the right, pushed inside", CCPoint(1, 0), CCPoint(1, .5f), 40, .6f, 0, 1, 1},
        {"from the bottom", CCPoint(0, 1), CCPoint(.5f, 0), 30, 0, 0, 1, .3f},
        {"from the centre", CCPoint(1, 1), CCPoint(.5f, .5f), 50, .25f, .25f, .75f, .75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCProgressTimer* timer = makeTimer();
        // The type comes before the percentage because a change of type throws the vertex list
        // away.
        timer->setType(kCCProgressTimerTypeBar);
        timer->setBarChangeRate(c.rate);
        timer->setMidpoint(c.midpoint);
        timer->setPercentage(c.percentage);
        // The corners come in zigzag order: top left, bottom left, top right, bottom right.
        expectPoints(
            unitPositions(timer), {{c.minX, c.maxY}, {c.minX, c.minY}, {c.maxX, c.maxY}, {c.maxX, c.minY}});
    }

    // Reversed, the box is cut out of the whole image: two strips.
    CCProgressTimer* timer = makeTimer();
    timer->setType(kCCProgressTimerTypeBar);
    timer->setReverseDirection(true);
    // No midpoint is set, so the default (.5, .5) applies: a box .4 wide spans .3 to .7, leaving
    // strips from 0 to .3 and from .7 to 1, with four vertices to a strip.
    timer->setBarChangeRate(CCPoint(1, 0));
    timer->setPercentage(40);
    expectPoints(
        unitPositions(timer), {{0, 1}, {0, 0}, {.3f, 1}, {.3f, 0}, {.7f, 1}, {.7f, 0}, {1, 1}, {1, 0}});

    // Texture coordinates follow the image: v runs down from the top row.
    const std::vector<ccV2F_C4B_T2F>& v = timer->getVertexData();
    // Vertices 2 and 3 are the top and bottom of the left strip's inner edge, at unit points (.3,
    // 1) and (.3, 0), so u is .3 for the edge and v goes from 0 to 1.
    EXPECT_NEAR(v[2].texCoords.u, 0.3f, 1e-5);
    EXPECT_NEAR(v[2].texCoords.v, 0.0f, 1e-5);
    EXPECT_NEAR(v[3].texCoords.v, 1.0f, 1e-5);
}

TEST_F(ProgressTimerTest, VertexListIsDroppedAndRebuiltOnChanges)
{
    CCProgressTimer* timer = makeTimer();
    EXPECT_TRUE(timer->getContentSize().equals(CCSize(64, 64)));
    EXPECT_TRUE(timer->getMidpoint().equals(CCPoint(.5f, .5f)));
    timer->setPercentage(0);
    EXPECT_TRUE(timer->getVertexData().empty()) << "a new timer at 0 % has nothing to draw";

    // Percentages are clamped to 0 to 100. 150 becomes 100 and gives the seven vertices of a full
    // turn; -5 becomes 0, which is now a change and so builds the three vertices of an empty fan.
    timer->setPercentage(150);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 100);
    EXPECT_EQ(timer->getVertexData().size(), 7u);
    timer->setPercentage(-5);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 0);
    EXPECT_EQ(timer->getVertexData().size(), 3u);

    timer->setType(kCCProgressTimerTypeBar);
    EXPECT_TRUE(timer->getVertexData().empty());
    timer->setPercentage(30);
    EXPECT_EQ(timer->getVertexData().size(), 4u);

    // Switching the bar's direction needs a list of the other size.
    for (bool reverse : {true, false, true}) {
        timer->setReverseDirection(reverse);
        EXPECT_TRUE(timer->getVertexData().empty());
        // Adding 10 makes the value differ on each pass (40, 50, 60), which is what gets the
        // dropped list built again.
        timer->setPercentage(timer->getPercentage() + 10);
        EXPECT_EQ(timer->getVertexData().size(), reverse ? 8u : 4u);
    }

    CCSprite* other = CCSprite::create();
    // A sprite without a texture still takes its size from the rect, and the timer takes its
    // content size from the new sprite.
    other->setTextureRect(CCRect(0, 0, 10, 20));
    timer->setSprite(other);
    EXPECT_TRUE(timer->getVertexData().empty());
    EXPECT_TRUE(timer->getContentSize().equals(CCSize(10, 20)));

    // The midpoint is clamped on each axis separately: 2 comes down to 1 and -1 goes up to 0.
    timer->setMidpoint(CCPoint(2, -1));
    EXPECT_TRUE(timer->getMidpoint().equals(CCPoint(1, 0)));
}

TEST_F(ProgressTimerTest, ColourAndOpacityAreTheSpritesAndReachTheVertices)
{
    CCProgressTimer* timer = makeTimer();
    timer->setPercentage(60);
    // Colour and opacity are set after the list has been built, so the change has to reach
    // vertices that already exist.
    timer->setColor(ccc3(10, 200, 30));
    timer->setOpacity(128);
    EXPECT_EQ(timer->getSprite()->getColor().g, 200);
    EXPECT_EQ(timer->getOpacity(), 128);
    // The expected colour is read from the sprite's quad because green there can be scaled by the
    // opacity and need not be the 200 that was set.
    const ccColor4B expected = timer->getSprite()->getQuad().tl.colors;
    for (const ccV2F_C4B_T2F& v : timer->getVertexData()) {
        EXPECT_EQ(v.colors.g, expected.g);
        EXPECT_EQ(v.colors.a, expected.a);
    }
    EXPECT_EQ(expected.a, 128);
}

TEST_F(ProgressTimerTest, ShapesReadBackFromTheFrameBuffer)
{
    // A 256-point square in the middle of the window: the white image scaled 4x.
    struct Case {
        const char* name;
        int type;
        bool reverse;
        CCPoint rate, midpoint;
        float percentage;
        // Unit points of the image and whether each is drawn white.
        std::vector<std::pair<CCPoint, bool>> probes;
    } cases[] = {
        {"radial quarter", kCCProgressTimerTypeRadial, false, CCPoint(1, 1), CCPoint(.5f, .5f), 25,
            {{CCPoint(.75f, .75f), true}, {CCPoint(.25f, .75f), false}, {CCPoint(.75f, .25f), false},
                {CCPoint(.25f, .25f), false}}},
        {"radial three quarters anticlockwise", kCCProgressTimerTypeRadial, true, CCPoint(1, 1),
            CCPoint(.5f, .5f), 75,
            {{CCPoint(.25f, .75f), true}, {CCPoint(.25f, .25f), true}, {CCPoint(.75f, .25f), true},
                {CCPoint(.75f, .75f), false}}},
        {"bar from the left", kCCProgressTimerTypeBar, false, CCPoint(1, 0), CCPoint(0, .5f), 40,
            {{CCPoint(.2f, .5f), true}, {CCPoint(.6f, .5f), false}}},
        {"reversed bar", kCCProgressTimerTypeBar, true, CCPoint(1, 0), CCPoint(.5f, .5f), 40,
            {{CCPoint(.1f, .5f), true}, {CCPoint(.5f, .5f), false}, {CCPoint(.9f, .5f), true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCProgressTimer* timer = makeTimer();
        timer->setType(c.type);
        timer->setReverseDirection(c.reverse);
        timer->setBarChangeRate(c.rate);
        timer->setMidpoint(c.midpoint);
        // The percentage comes last, so the list is built for the type, direction, rate and
        // midpoint of this case.
        timer->setPercentage(c.percentage);
        const CCSize win = director->getWinSize();
        // The 64-point image becomes 256 points wide, the factor used for the probe positions
        // below.
        timer->setScale(4);
        timer->setPosition(CCPoint(win.width / 2, win.height / 2));
        CCScene* scene = CCScene::create();
        scene->addChild(timer);
        // With no scene running yet, the director has to be started with one; in later passes the
        // running scene is replaced.
        if (director->getRunningScene())
            director->replaceScene(scene);
        else
            director->runWithScene(scene);
        ASSERT_TRUE(driver->stepFrame());

        // Probes are worked out in points but read in pixels, so this is the number of pixels per
        // point. It is taken from the width and used for both axes.
        const float scale = static_cast<float>(vmtest::readFramebuffer().width) / win.width;
        for (const auto& probe : c.probes) {
            // A probe at x = .75 lies .25 * 256 = 64 points right of the window's centre. The y
            // axis runs upwards in the same way, so no row is flipped.
            const float x = win.width / 2 + (probe.first.x - 0.5f) * 256;
            const float y = win.height / 2 + (probe.first.y - 0.5f) * 256;
            vmtest::Pixels p =
                vmtest::readPixels(static_cast<int>(x * scale), static_cast<int>(y * scale), 1, 1);
            // One channel is enough to tell the white image (255) from the background (0).
            EXPECT_EQ(p.at(0, 0)[0], probe.second ? 255 : 0)
                << "at " << probe.first.x << ", " << probe.first.y;
        }
        if (HasFailure()) {
            ADD_FAILURE() << "frame saved at "
                          << vmtest::saveFailureImage(vmtest::readFramebuffer(), "progress_timer");
            // Ending at the first failing case keeps the saved frame the one that belongs to the
            // failure.
            return;
        }
    }
}
