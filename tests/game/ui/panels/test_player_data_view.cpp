// The player's data read again reaches every view on the running screen:
// parents before their children, children in drawing order, a view taken
// off the screen by an earlier one's showing skipped and one it added not
// asked; nothing before the listener is set up, once however often it is.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/base/CCNotificationCenter.h"
#include "engine/scene/CCLayer.h"
#include "engine/scene/CCScene.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/panels/PlayerDataView.h"
#include "support/scene_fixture.h"

using namespace engine;

namespace {

std::string shown;

class View : public CCLayer, public PlayerDataView {
public:
    static View* create(const std::string& name)
    {
        View* view = new View();
        view->init();
        view->autorelease();
        view->m_name = name;
        return view;
    }
    void showPlayerData() override
    {
        shown += m_name + " ";
        if (onShow)
            onShow();
    }
    std::function<void()> onShow;

private:
    std::string m_name;
};

class PlayerDataViewTest : public vmtest::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        if (HasFatalFailure())
            return;
        shown.clear();
        scene = CCScene::create();
        director->runWithScene(scene);
        frame();
    }
    static void postReread()
    {
        CCNotificationCenter::sharedNotificationCenter()->postNotification(NetModule::kPlayerDataReplaced);
    }
    CCScene* scene = nullptr;
};

TEST_F(PlayerDataViewTest, EveryViewOnTheScreenShowsTheDataAgainParentsFirst)
{
    View* hud = View::create("hud");
    View* panel = View::create("panel");
    View* card = View::create("card");
    View* under = View::create("under");
    CCLayer* plain = CCLayer::create();
    View* inPlain = View::create("inPlain");
    scene->addChild(hud);
    hud->addChild(panel, 2);
    hud->addChild(under, -1);
    panel->addChild(card);
    scene->addChild(plain);
    plain->addChild(inPlain);
    frame();

    postReread();
    EXPECT_EQ(shown, "") << "no listener yet";
    listenForPlayerDataReread();
    listenForPlayerDataReread();
    postReread();
    EXPECT_EQ(shown, "hud under panel card inPlain ");

    // A view whose showing closes another and opens a third: the closed one
    // is skipped, the new one not asked.
    shown.clear();
    panel->onShow = [hud, card] {
        card->removeFromParentAndCleanup(true);
        hud->addChild(View::create("opened"), 3);
    };
    postReread();
    EXPECT_EQ(shown, "hud under panel inPlain ");
    panel->onShow = nullptr;
    shown.clear();
    showPlayerDataAgain(hud);
    EXPECT_EQ(shown, "hud under panel opened ");
}

}  // namespace
