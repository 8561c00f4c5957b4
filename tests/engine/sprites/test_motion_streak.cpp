// Motion streaks: capacity and spacing from the construction values, points
// laid, faded and dropped as the head moves or rests, recolouring, and the
// ribbon read back from the frame buffer behind a moving head.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/render/CCRenderContext.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureCache.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/sprites/CCMotionStreak.h"
#include "support/gl_context.h"
#include "support/scene_fixture.h"
#include "tools/fixtures/Files.h"
#include "tools/fixtures/Images.h"

using namespace engine;

namespace {

constexpr float kStep = 1.0f / 60.0f;

class MotionStreakTest : public vmtest::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        if (HasFatalFailure())
            return;
        imagePath = dir.file("white.png");
        ASSERT_TRUE(fixtures::writePng(imagePath, fixtures::Image::solid(8, 8, {255, 255, 255, 255})));
        texture = CCTextureCache::sharedTextureCache()->addImage(imagePath.c_str());
        ASSERT_NE(nullptr, texture);
    }
    // A streak outside the scene, so only the test's own update calls move it.
    CCMotionStreak* detached(float fade, float minSeg, float stroke, const ccColor3B& colour = ccWHITE)
    {
        CCMotionStreak* streak = CCMotionStreak::create(fade, minSeg, stroke, colour, texture);
        EXPECT_NE(nullptr, streak);
        return streak;
    }
    // Red channel at a point of the window.
    int redAt(float x, float y)
    {
        const float scale =
            static_cast<float>(vmtest::readFramebuffer().width) / director->getWinSize().width;
        return vmtest::readPixels(static_cast<int>(x * scale), static_cast<int>(y * scale), 1, 1).at(0, 0)[0];
    }

    fixtures::TempDir dir;
    std::string imagePath;
    CCTexture2D* texture = nullptr;
};

}  // namespace

TEST_F(MotionStreakTest, CapacityAndSpacingFollowTheConstructionValues)
{
    const struct {
        float fade, minSeg, stroke;
        float minSegSquared;
        unsigned int maxPoints;
    } cases[] = {
        {0.5f, -1, 10, 4, 32},
        {1.0f, 3, 10, 9, 62},
        {2.0f, 0, 4, 0, 122},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fade);
        CCMotionStreak* streak = detached(c.fade, c.minSeg, c.stroke, ccRED);
        ASSERT_NE(nullptr, streak);
        EXPECT_FLOAT_EQ(c.minSegSquared, streak->getMinSegmentSquared());
        EXPECT_EQ(c.maxPoints, streak->getMaxPoints());
        EXPECT_TRUE(streak->isFastMode());
        EXPECT_FALSE(streak->isStartingPositionInitialized());
        EXPECT_EQ(texture, streak->getTexture());
        EXPECT_EQ(255, streak->getColor().r);
        EXPECT_EQ(0, streak->getColor().g);
        EXPECT_EQ(0, streak->getOpacity());
        EXPECT_FALSE(streak->isOpacityModifyRGB());
        streak->cleanup();
    }
    EXPECT_EQ(nullptr, CCMotionStreak::create(0, -1, 10, ccWHITE, texture));
}

TEST_F(MotionStreakTest, TheHeadMovesNotTheNode)
{
    CCMotionStreak* streak = detached(0.5f, -1, 10);
    streak->update(kStep);
    EXPECT_EQ(0u, streak->getPointCount());  // nothing before the first position
    streak->setPosition(CCPoint(40, 50));
    EXPECT_TRUE(streak->getPosition().equals(CCPoint(0, 0)));
    EXPECT_TRUE(streak->getHeadPosition().equals(CCPoint(40, 50)));
    EXPECT_TRUE(streak->isStartingPositionInitialized());
    streak->update(kStep);
    ASSERT_EQ(1u, streak->getPointCount());
    EXPECT_TRUE(streak->getPoints()[0].equals(CCPoint(40, 50)));
    streak->cleanup();
}

TEST_F(MotionStreakTest, ARestingHeadKeepsOnePointUntilItFades)
{
    CCMotionStreak* streak = detached(0.5f, -1, 10);
    streak->setPosition(CCPoint(10, 10));
    streak->update(kStep);
    for (int frame = 1; frame < 29; ++frame) {
        streak->update(kStep);
        ASSERT_EQ(1u, streak->getPointCount()) << "frame " << frame;
    }
    // State 1 falls by 1/30 a frame: alpha follows it.
    EXPECT_NEAR(1.0f - 28.0f / 30.0f, streak->getPointStates()[0], 1e-4);
    EXPECT_EQ(static_cast<int>(streak->getPointStates()[0] * 255), streak->getColors()[0].a);
    for (int frame = 29; frame < 32; ++frame)
        streak->update(kStep);
    // The faded point went after half a second; the head, still there, was
    // laid again at once.
    EXPECT_EQ(1u, streak->getPointCount());
    EXPECT_GT(streak->getPointStates()[0], 0.9f);
    streak->cleanup();
}

TEST_F(MotionStreakTest, PointsAreLaidOnlyWhenTheHeadMovedFarEnough)
{
    CCMotionStreak* streak = detached(0.5f, 2, 10);
    for (int frame = 0; frame < 9; ++frame) {
        streak->setPosition(CCPoint(static_cast<float>(frame), 0));
        streak->update(kStep);
    }
    // Heads at x = 0, 2, 4, 6 and 8: every second frame.
    ASSERT_EQ(5u, streak->getPointCount());
    for (unsigned int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(2.0f * i, streak->getPoints()[i].x);
        // Texture rows run along the ribbon.
        EXPECT_FLOAT_EQ(i / 5.0f, streak->getTexCoords()[i * 2].v);
        EXPECT_FLOAT_EQ(0, streak->getTexCoords()[i * 2].u);
        EXPECT_FLOAT_EQ(1, streak->getTexCoords()[i * 2 + 1].u);
    }
    // Each point has one vertex on either side, half the stroke away.
    EXPECT_FLOAT_EQ(4, streak->getVertices()[4].x);
    EXPECT_FLOAT_EQ(5, std::abs(streak->getVertices()[4].y));
    EXPECT_FLOAT_EQ(-streak->getVertices()[4].y, streak->getVertices()[5].y);

    // The capacity bounds the points however fast the head runs.
    for (int frame = 0; frame < 100; ++frame) {
        streak->setPosition(CCPoint(100.0f + 10 * frame, 0));
        streak->update(kStep / 100);
    }
    EXPECT_EQ(streak->getMaxPoints(), streak->getPointCount());
    streak->reset();
    EXPECT_EQ(0u, streak->getPointCount());
    streak->cleanup();
}

TEST_F(MotionStreakTest, TintRecoloursLaidPointsAndKeepsTheirAlpha)
{
    CCMotionStreak* streak = detached(0.5f, -1, 10);
    for (int frame = 0; frame < 4; ++frame) {
        streak->setPosition(CCPoint(10.0f * frame, 0));
        streak->update(kStep);
    }
    ASSERT_EQ(4u, streak->getPointCount());
    const GLubyte oldest = streak->getColors()[0].a;
    EXPECT_LT(oldest, 255);
    streak->tintWithColor(ccRED);
    for (unsigned int i = 0; i < 8; ++i) {
        EXPECT_EQ(255, streak->getColors()[i].r);
        EXPECT_EQ(0, streak->getColors()[i].g);
        EXPECT_EQ(0, streak->getColors()[i].b);
    }
    EXPECT_EQ(oldest, streak->getColors()[0].a);
    EXPECT_EQ(255, streak->getColors()[7].a);
    // New points take the new colour.
    streak->setPosition(CCPoint(60, 0));
    streak->update(kStep);
    EXPECT_EQ(0, streak->getColors()[9].g);
    streak->cleanup();
}

TEST_F(MotionStreakTest, TheRibbonTrailsAMovingHeadAndFades)
{
    const CCSize win = director->getWinSize();
    const float y = win.height / 2;
    CCScene* scene = CCScene::create();
    CCMotionStreak* streak = CCMotionStreak::create(0.5f, -1, 20, ccRED, texture);
    scene->addChild(streak);
    director->runWithScene(scene);
    // 5 points a frame from x = 100 for 60 frames: the head ends at 395 and
    // the trail covers the last half second, about 150 points.
    for (int frame = 0; frame < 60; ++frame) {
        streak->setPosition(CCPoint(100.0f + 5 * frame, y));
        ASSERT_TRUE(driver->stepFrame());
    }
    const int nearHead = redAt(385, y);
    const int middle = redAt(320, y);
    const int nearTail = redAt(260, y);
    EXPECT_GT(nearHead, middle) << vmtest::saveFailureImage(vmtest::readFramebuffer(), "motion_streak");
    EXPECT_GT(middle, nearTail);
    EXPECT_GT(nearTail, 0);
    EXPECT_GT(nearHead, 200);
    EXPECT_EQ(0, redAt(200, y));  // faded away
    EXPECT_EQ(0, redAt(420, y));  // ahead of the head
    EXPECT_EQ(0, redAt(320, y + 20));  // beyond the stroke
    EXPECT_GT(redAt(320, y + 6), 0);  // inside it
}

TEST_F(MotionStreakTest, WithoutATextureOrTwoPointsNothingIsDrawn)
{
    CCMotionStreak* bare = CCMotionStreak::create(0.5f, -1, 10, ccWHITE, static_cast<CCTexture2D*>(nullptr));
    ASSERT_NE(nullptr, bare);
    CCMotionStreak* single = detached(0.5f, -1, 10);
    for (int frame = 0; frame < 3; ++frame) {
        bare->setPosition(CCPoint(10.0f * frame, 0));
        bare->update(kStep);
    }
    single->setPosition(CCPoint(5, 5));
    single->update(kStep);
    EXPECT_EQ(3u, bare->getPointCount());
    ccDrawCallCount = 0;
    bare->draw();
    single->draw();
    EXPECT_EQ(0u, ccDrawCallCount);
    // The texture can be given later, and is kept.
    bare->setTexture(texture);
    EXPECT_EQ(texture, bare->getTexture());
    bare->draw();
    EXPECT_EQ(1u, ccDrawCallCount);
    bare->cleanup();
    single->cleanup();
}
