// What a handler reaches beyond its panel: found again among the asker's
// ancestors or on the running screen, null once it is gone, and never read
// after it was freed.
#include <gtest/gtest.h>

#include "engine/scene/CCLayer.h"
#include "engine/scene/CCScene.h"
#include "engine/transitions/CCTransition.h"
#include "game/ui/panels/ScreenRef.h"
#include "support/scene_fixture.h"

using namespace engine;

namespace {

class ScreenRefTest : public vmtest::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        if (HasFatalFailure())
            return;
        scene = CCScene::create();
        director->runWithScene(scene);
        frame();
    }
    CCScene* scene = nullptr;
};

TEST_F(ScreenRefTest, FoundOnTheScreenOrAboveTheAskerAndNullOnceGone)
{
    CCLayer* hub = CCLayer::create();
    CCLayer* page = CCLayer::create();
    CCLayer* sibling = CCLayer::create();
    hub->addChild(page);
    scene->addChild(hub);
    scene->addChild(sibling);
    frame();  // the scene holds them alone now
    ScreenRef<CCLayer> toHub(hub);
    ScreenRef<CCLayer> toSibling(sibling);
    EXPECT_EQ(toHub.get(), hub);
    EXPECT_EQ(toHub.get(page), hub);
    EXPECT_EQ(toSibling.get(page), sibling) << "not an ancestor, but on the screen";

    // Off the screen but still the page's parent: found through the page.
    page->retain();
    hub->retain();
    hub->removeFromParentAndCleanup(false);
    EXPECT_EQ(toHub.get(), nullptr);
    EXPECT_EQ(toHub.get(page), hub);
    // Freed: the page lost its parent, and the freed hub is never read
    // (the sanitizers would stop here).
    hub->release();
    EXPECT_EQ(page->getParent(), nullptr);
    EXPECT_EQ(toHub.get(page), nullptr);
    EXPECT_EQ(toHub.get(), nullptr);
    EXPECT_TRUE(toHub.isSet());
    page->release();

    sibling->removeFromParentAndCleanup(true);
    EXPECT_EQ(toSibling.get(), nullptr);
    EXPECT_EQ(ScreenRef<CCLayer>().get(), nullptr);
}

TEST_F(ScreenRefTest, ANewNodeAtAFreedOnesAddressIsNotTakenForIt)
{
    CCLayer* first = CCLayer::create();
    first->retain();
    frame();  // the test holds it alone now
    const ScreenRef<CCNode> ref(first);
    const unsigned int id = first->m_uID;
    first->release();
    // Whatever the allocator hands out next, the id tells them apart.
    CCLayer* next = CCLayer::create();
    scene->addChild(next);
    EXPECT_NE(next->m_uID, id);
    EXPECT_EQ(findOnScreen(next, id), nullptr);
    EXPECT_EQ(findOnScreen(next, next->m_uID), next);
    EXPECT_EQ(ref.get(), nullptr);
}

TEST_F(ScreenRefTest, BothScenesOfATransitionAreTheScreen)
{
    CCLayer* leaving = CCLayer::create();
    scene->addChild(leaving);
    CCScene* next = CCScene::create();
    CCLayer* coming = CCLayer::create();
    next->addChild(coming);
    director->replaceScene(CCTransitionFade::create(1.0f, next));
    frame();
    ASSERT_NE(dynamic_cast<CCTransitionScene*>(director->getRunningScene()), nullptr);
    EXPECT_EQ(ScreenRef<CCLayer>(leaving).get(), leaving);
    EXPECT_EQ(ScreenRef<CCLayer>(coming).get(), coming);
}

}  // namespace
