// The progress bar the panels put in place of a layout's empty node: made
// over a copy of the layout's picture, filling from the left, replacing what
// the holder held, and showing an empty bar for a figure that is not finite.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/sprites/CCSprite.h"
#include "game/ui/panels/ProgressBar.h"
#include "support/scene_fixture.h"
#include "tools/fixtures/Files.h"
#include "tools/fixtures/Images.h"

using namespace engine;

namespace {

class ProgressBarTest : public vmtest::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        if (HasFatalFailure())
            return;
        const std::string path = dir.file("bar.png");
        ASSERT_TRUE(fixtures::writePng(path, fixtures::Image::solid(64, 8, {255, 255, 255, 255})));
        picture = CCSprite::create(path.c_str());
        ASSERT_NE(picture, nullptr);
        holder = CCNode::create();
        holder->addChild(CCNode::create(), 0, 7);
    }

    // The rightmost vertex of the bar, in points of its 64-point picture.
    static float rightEdge(ProgressBar* bar)
    {
        float right = 0;
        for (const ccV2F_C4B_T2F& v : bar->getVertexData())
            right = std::max(right, v.vertices.x);
        return right;
    }

    fixtures::TempDir dir;
    CCSprite* picture = nullptr;
    CCNode* holder = nullptr;
};

TEST_F(ProgressBarTest, ShowsAFiniteShareClampedAndAnyOtherValueEmpty)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float given;
        float shown;
    } cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {inf, 0},
        {-inf, 0},
        {-5, 0},
        {140, 100},
        {100, 100},
        {25, 25},
        {0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.given));
        EXPECT_EQ(ProgressBar::shownPercentage(c.given), c.shown);
        ProgressBar* bar = ProgressBar::putInto(picture, holder, c.given);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->getPercentage(), c.shown);
        EXPECT_NEAR(rightEdge(bar), 64 * c.shown / 100, 1e-3);
    }
    // A bar showing a share goes back to empty, not full, on a broken one.
    ProgressBar* bar = ProgressBar::putInto(picture, holder, 60);
    ASSERT_NE(bar, nullptr);
    bar->show(inf);
    EXPECT_EQ(bar->getPercentage(), 0);
    bar->show(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(bar->getPercentage(), 0);
}

TEST_F(ProgressBarTest, TakesTheHoldersPlaceFillingFromTheLeftWithACopyOfThePicture)
{
    ProgressBar* bar = ProgressBar::putInto(picture, holder, 50);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(holder->getChildrenCount(), 1u);
    EXPECT_EQ(holder->getChildByTag(7), nullptr) << "what the holder held is gone";
    EXPECT_EQ(bar->getParent(), holder);
    EXPECT_EQ(bar->getType(), kCCProgressTimerTypeBar);
    EXPECT_EQ(bar->getAnchorPoint().x, 0);
    EXPECT_EQ(bar->getAnchorPoint().y, 0);
    EXPECT_EQ(bar->getMidpoint().x, 0);
    EXPECT_EQ(bar->getBarChangeRate().x, 1);
    EXPECT_EQ(bar->getBarChangeRate().y, 0);
    ASSERT_NE(bar->getSprite(), nullptr);
    EXPECT_NE(bar->getSprite(), picture) << "the layout's picture stays where it was";
    EXPECT_EQ(bar->getSprite()->getTexture(), picture->getTexture());
    EXPECT_EQ(picture->getParent(), nullptr);
    EXPECT_NEAR(rightEdge(bar), 32, 1e-3);

    // A second bar replaces the first.
    ProgressBar* again = ProgressBar::putInto(picture, holder, 10);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(holder->getChildrenCount(), 1u);
    EXPECT_EQ(holder->getChildren()->objectAtIndex(0), again);
}

TEST_F(ProgressBarTest, WithoutAPictureOrAHolderNothingChanges)
{
    EXPECT_EQ(ProgressBar::putInto(CCNode::create(), holder, 50), nullptr) << "a source that is no sprite";
    EXPECT_EQ(ProgressBar::putInto(nullptr, holder, 50), nullptr);
    ASSERT_EQ(holder->getChildrenCount(), 1u);
    EXPECT_NE(holder->getChildByTag(7), nullptr);
    EXPECT_EQ(ProgressBar::putInto(picture, nullptr, 50), nullptr);
    EXPECT_EQ(ProgressBar::createOver(nullptr), nullptr);
}

}  // namespace
