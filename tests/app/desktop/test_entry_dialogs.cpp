// The roads' answer to a message box over a panel: the box keeps every
// touch from what lies beneath it, the panel's close included, so a road
// taps the box's button first (roadkit::alertAnswer) and then the close, as
// a player does. The city's entry dialogs show it: a refused daily flip
// leaves its alert over the flip cards, whose close the road tapped until
// it gave up after five taps.
#include <gtest/gtest.h>

#include <string>

#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roads/shared/ScreenDriver.h"
#include "app/desktop/visits/VisitSteps.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"
#include "tests/game/city/hud/city_hud_test.h"

using namespace engine;

namespace {

// An entry dialog with nothing but its close, a menu item in the middle of
// the screen.
class CloseOnlyDialog : public CCLayer {
public:
    static CloseOnlyDialog* create()
    {
        auto* dialog = new CloseOnlyDialog();
        dialog->init();
        dialog->autorelease();
        dialog->close = CCMenuItem::create(dialog, CC_MENU_HANDLER(CloseOnlyDialog::onClose));
        dialog->close->setContentSize(CCSize(200, 80));
        CCMenu* menu = CCMenu::create();
        menu->addChild(dialog->close);
        dialog->addChild(menu);
        return dialog;
    }
    void onClose(CCObject*) { removeFromParentAndCleanup(true); }
    CCMenuItem* close = nullptr;
};

// A panel whose close is bound as a layout binds it.
class BoundClosePanel : public CCLayer, public PanelBinding {
public:
    PANEL_BINDINGS_DECLARE(BoundClosePanel)
    static BoundClosePanel* create()
    {
        BoundClosePanel* panel = createPanelWithLayerInit<BoundClosePanel>();
        CCMenuItem* close = CCMenuItem::create(panel, CC_MENU_HANDLER(BoundClosePanel::onButtonCloseForm));
        close->setContentSize(CCSize(200, 80));
        CCMenu* menu = CCMenu::create();
        menu->addChild(close);
        panel->addChild(menu);
        return panel;
    }
    void onButtonCloseForm(CCObject*) { removeFromParentAndCleanup(true); }
};

PANEL_BINDINGS(
    BoundClosePanel, PanelBinding, PANEL_MENU(BoundClosePanel, "onButtonCloseForm", onButtonCloseForm))

// The start-up road's part that closes the entry dialogs, alone.
class EntryDialogRoad : public ScreenDriver {
public:
    void playCity(CCScene*) override { }
    bool closeDialog(CCScene* running) { return closeEntryDialog(running); }
};

class EntryDialogsTest : public citytest::CityHudTest {
protected:
    // The settings file in this test's writable folder, not an earlier one's.
    void SetUp() override
    {
        CityHudTest::SetUp();
        CCUserDefault::purgeSharedUserDefault();
    }
    void TearDown() override
    {
        CityHudTest::TearDown();
        CCUserDefault::purgeSharedUserDefault();
    }
    static CCScene* running() { return CCDirector::sharedDirector()->getRunningScene(); }
};

TEST_F(EntryDialogsTest, AMessageBoxIsAnsweredBeforeAnythingBeneathIt)
{
    setPlayer("");
    CityHud* hud = enterCity();
    ASSERT_NE(hud, nullptr);
    CloseOnlyDialog* dialog = CloseOnlyDialog::create();
    hud->addChild(dialog, 10, CityHud::kDialogTag);
    settle();
    CCNode* box = dialog;
    EXPECT_EQ(roadkit::alertAnswer(running(), &box), nullptr) << "no box shows";
    EXPECT_EQ(box, nullptr);

    NUIAlert* alert = NUIAlert::createWithText(dialog, "refused", "OK");
    ASSERT_NE(alert, nullptr) << allLines();
    dialog->addChild(alert, 1, 1);
    settle();
    EXPECT_EQ(roadkit::alertAnswer(running(), &box), alert->getMenuItemButtonOK());
    EXPECT_EQ(box, alert);
    alert->setVisible(false);
    EXPECT_EQ(roadkit::alertAnswer(running(), &box), nullptr) << "a hidden box is none";
    alert->removeFromParentAndCleanup(true);

    // A question's view, its buttons in a menu as its layout has them.
    NUIAlertView* view = NUIAlertView::create();
    ASSERT_NE(view, nullptr);
    CCMenuItem* ok = CCMenuItem::create();
    CCMenu* menu = CCMenu::create();
    menu->addChild(ok);
    menu->addChild(CCMenuItem::create());
    view->addChild(menu);
    hud->addChild(view, 20);
    settle();
    EXPECT_EQ(roadkit::alertAnswer(running(), &box), ok);
    EXPECT_EQ(box, view);
}

// The refusal's box over the dialog, or on the HUD above it: the road
// answers it, then closes the dialog, well within its five taps.
TEST_F(EntryDialogsTest, TheRoadAnswersTheBoxOverAnEntryDialogThenClosesTheDialog)
{
    for (const bool onTheHud : {false, true}) {
        SCOPED_TRACE(onTheHud ? "the box on the HUD" : "the box in the dialog");
        setPlayer("");
        CityHud* hud = enterCity();
        ASSERT_NE(hud, nullptr);
        CloseOnlyDialog* dialog = CloseOnlyDialog::create();
        hud->addChild(dialog, 10, CityHud::kDialogTag);
        NUIAlert* alert = NUIAlert::createWithText(dialog, "今天的翻牌次数已用完。", "OK");
        ASSERT_NE(alert, nullptr) << allLines();
        alert->retain();
        if (onTheHud)
            hud->addChild(alert, 20);
        else
            dialog->addChild(alert, 1, 1);
        settle();

        EntryDialogRoad road;
        bool answeredFirst = false;
        for (int step = 0; step < 8 && hud->entryDialog() && !road.failed(); ++step) {
            stepSeconds(1.0);
            EXPECT_TRUE(road.closeDialog(running()));
            settle();
            if (!alert->getParent() && hud->entryDialog())
                answeredFirst = true;
        }
        EXPECT_FALSE(road.failed()) << road.failure();
        EXPECT_TRUE(answeredFirst) << "the box went before the dialog";
        EXPECT_EQ(alert->getParent(), nullptr);
        EXPECT_EQ(hud->entryDialog(), nullptr) << "the dialog is closed";
        EXPECT_FALSE(road.closeDialog(running())) << "no dialog is left";
        alert->release();
    }
}

// A visit's close step answers the box over its panel first, and closes
// the panel at its next turn.
TEST_F(EntryDialogsTest, AVisitsCloseStepAnswersTheBoxOverThePanelFirst)
{
    setPlayer("");
    CityHud* hud = enterCity();
    ASSERT_NE(hud, nullptr);
    BoundClosePanel* panel = BoundClosePanel::create();
    hud->addChild(panel, 10, 1000);
    NUIAlert* alert = NUIAlert::createWithText(panel, "refused", "OK");
    ASSERT_NE(alert, nullptr) << allLines();
    panel->addChild(alert, 1, 1);
    settle();

    EXPECT_EQ(visits::tapClose(panel).kind, Visit::Result::kWait);
    settle();
    EXPECT_EQ(panel->getChildByTag(1), nullptr) << "the box was answered";
    ASSERT_EQ(hud->getChildByTag(1000), panel);
    EXPECT_EQ(visits::tapClose(panel).kind, Visit::Result::kNext);
    settle();
    EXPECT_EQ(hud->getChildByTag(1000), nullptr) << "the panel closed";
}

}  // namespace
