// The director's statistics display: frame rate, seconds per frame and the
// draw calls of the frame, in system-font labels at the bottom-left corner,
// in the display node the director is handed.
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/text/CCLabelAtlas.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/text/CCStatsDisplay.h"
#include "support/scene_fixture.h"
#include "tools/fixtures/Files.h"
#include "tools/fixtures/Fonts.h"

using namespace engine;

namespace {

class DirectorStatsTest : public vmtest::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        if (HasFatalFailure())
            return;
        CCFileUtilsDesktop::setResourceRoot(dir.path());
        ASSERT_TRUE(fixtures::writePng(dir.file("chars.png"), fixtures::charMapImage(4, 4, 8, 8)));
        director->setStatsDisplay(CCStatsDisplay::create());
    }
    void TearDown() override
    {
        SceneTest::TearDown();
        CCFileUtilsDesktop::setResourceRoot("");
    }

    static std::string text(CCNode* label)
    {
        CCLabelTTF* ttf = dynamic_cast<CCLabelTTF*>(label);
        return ttf ? ttf->getString() : "(no label)";
    }

    fixtures::TempDir dir;
};

TEST_F(DirectorStatsTest, LabelsShowFrameRateDrawCallsAndSecondsPerFrame)
{
    CCNode* fps = director->getFPSLabel();
    CCNode* spf = director->getSPFLabel();
    CCNode* draws = director->getDrawsLabel();
    ASSERT_NE(nullptr, fps);
    ASSERT_NE(nullptr, spf);
    ASSERT_NE(nullptr, draws);
    EXPECT_EQ("00.0", text(fps));
    EXPECT_EQ("0.000", text(spf));
    EXPECT_EQ("000", text(draws));

    // Stacked 20 points apart from the visible origin, by their bottom-left corners.
    const CCPoint origin = director->getVisibleOrigin();
    CCNode* labels[] = {fps, spf, draws};
    for (int i = 0; i < 3; ++i) {
        const CCSize size = labels[i]->getContentSize();
        EXPECT_GT(size.width, 0);
        EXPECT_FLOAT_EQ(origin.x + size.width / 2, labels[i]->getPosition().x);
        EXPECT_FLOAT_EQ(origin.y + 20.0f * i + size.height / 2, labels[i]->getPosition().y);
    }

    // A scene of two character-map labels: two draw calls a frame.
    CCScene* scene = CCScene::create();
    for (int i = 0; i < 2; ++i) {
        CCLabelAtlas* label = CCLabelAtlas::create("012", "chars.png", 8, 8, '0');
        ASSERT_NE(nullptr, label);
        label->setPosition(CCPoint(100, 100 + 20.0f * i));
        scene->addChild(label);
    }
    director->runWithScene(scene);
    director->setDisplayStats(true);
    // Frames of 1/60 s; the labels refresh once more than 0.1 s has gathered.
    for (int i = 0; i < 8; ++i)
        frame();
    EXPECT_EQ("60.0", text(fps));
    EXPECT_EQ("   2", text(draws));
    const std::string seconds = text(spf);
    ASSERT_EQ(5u, seconds.size()) << seconds;
    EXPECT_EQ('.', seconds[1]);
}

TEST_F(DirectorStatsTest, HiddenStatisticsStillResetTheDrawCount)
{
    director->runWithScene(CCScene::create());
    director->setDisplayStats(false);
    ccDrawCallCount = 7;
    frame();
    EXPECT_EQ(0u, ccDrawCallCount);
    EXPECT_EQ("00.0", text(director->getFPSLabel()));
}

}  // namespace
