// The back key in the city (Escape on the desktop): the panel on top closes
// through its own close button, one panel a press; a panel waiting for a
// reply, the tutorial's lead and an empty HUD keep everything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "city_hud_test.h"
#include "engine/input/CCKeypadDispatcher.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCLayer.h"
#include "game/city/hud/CMMain.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

using namespace engine;

namespace {

std::vector<std::string> backKeyClosed;

// A panel whose close button is bound as a layout binds it: a menu item
// with the panel's "onButtonCloseForm" handler.
class BackKeyPanel : public CCLayer, public PanelBinding {
public:
    PANEL_BINDINGS_DECLARE(BackKeyPanel)
    static BackKeyPanel* createNamed(const std::string& name)
    {
        BackKeyPanel* panel = createPanelWithLayerInit<BackKeyPanel>();
        panel->name = name;
        CCMenuItem* close = CCMenuItem::create(panel, CC_MENU_HANDLER(BackKeyPanel::onButtonCloseForm));
        CCMenu* menu = CCMenu::create();
        menu->addChild(close);
        panel->addChild(menu);
        return panel;
    }
    void onButtonCloseForm(CCObject*)
    {
        backKeyClosed.push_back(name);
        removeFromParentAndCleanup(true);
    }
    std::string name;
};

PANEL_BINDINGS(BackKeyPanel, PanelBinding, PANEL_MENU(BackKeyPanel, "onButtonCloseForm", onButtonCloseForm))

class CityBackKeyTest : public citytest::CityHudTest {
protected:
    void SetUp() override
    {
        CityHudTest::SetUp();
        backKeyClosed.clear();
    }
    static void pressBack()
    {
        CCDirector::sharedDirector()->getKeypadDispatcher()->dispatchKeypadMSG(kTypeBackClicked);
    }
};

TEST_F(CityBackKeyTest, ClosesThePanelOnTopOnePerPressThroughItsCloseButton)
{
    setPlayer("");
    CityHud* hud = enterCity();
    ASSERT_NE(hud, nullptr);
    hud->addChild(BackKeyPanel::createNamed("under"), 1000, 1000);
    hud->addChild(BackKeyPanel::createNamed("over"), 1001, 1001);
    settle();

    pressBack();
    EXPECT_EQ(backKeyClosed, (std::vector<std::string> {"over"}));
    EXPECT_EQ(hud->getChildByTag(1001), nullptr);
    ASSERT_NE(hud->getChildByTag(1000), nullptr);

    pressBack();
    EXPECT_EQ(backKeyClosed, (std::vector<std::string> {"over", "under"}));
    // Nothing left to close: the main form stays.
    pressBack();
    EXPECT_EQ(backKeyClosed.size(), 2u);
    EXPECT_NE(dynamic_cast<CMMain*>(hud->getChildByTag(CityHud::kMainFormTag)), nullptr);
}

TEST_F(CityBackKeyTest, APanelWaitingForAReplyAndTheTutorialsLeadKeepEverything)
{
    setPlayer("");
    CityHud* hud = enterCity();
    ASSERT_NE(hud, nullptr);
    BackKeyPanel* waiting = BackKeyPanel::createNamed("waiting");
    hud->addChild(waiting, 1000, 1000);
    ASSERT_NE(showLoadingOverlay(waiting, waiting, 1), nullptr) << allLines();
    settle();
    pressBack();
    EXPECT_TRUE(backKeyClosed.empty());
    EXPECT_EQ(hud->getChildByTag(1000), waiting);

    waiting->removeChildByTag(LoadingLayer::kLoadingOverlayTag, true);
    CCLayer* tutorial = CCLayer::create();
    hud->addChild(tutorial, CityHud::kTutorialZOrder, CityHud::kTutorialTag);
    pressBack();
    EXPECT_TRUE(backKeyClosed.empty()) << "the tutorial leads";

    tutorial->removeFromParentAndCleanup(true);
    pressBack();
    EXPECT_EQ(backKeyClosed, (std::vector<std::string> {"waiting"}));
}

}  // namespace
