// The look's taps on a panel over another: a tap on the panel over a button
// of what lies beneath must act on nothing there. A board over its picker
// let its rows pass a press on to the picker's buttons and opened a second
// board behind a card; the look taps such points and says so. A dialog
// holds the whole window, so a tap beside it must act on nothing either.
#include "app/desktop/roadkit/HeldBeneath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCLayer.h"
#include "engine/scene/CCScene.h"
#include "game/ui/lists/HGMenu.h"
#include "game/ui/panels/ModalGuard.h"
#include "game/ui/panels/PanelBinding.h"
#include "support/map_building.h"
#include "support/scene_fixture.h"

using namespace engine;

namespace {

// A button's handler that opens something, as the game's buttons do: each
// tap adds a node to `holder`.
class BeneathOpener : public CCObject {
public:
    void onTap(CCObject*)
    {
        ++taps;
        if (holder)
            holder->addChild(CCNode::create());
    }
    CCNode* holder = nullptr;
    int taps = 0;
};

CCMenuItem* beneathItemAt(const CCRect& box, BeneathOpener* target)
{
    return vmtest::itemAt(box, target, CC_MENU_HANDLER(BeneathOpener::onTap));
}

// Panels of their own class, as the game's are: the look takes the buttons
// beneath by the panel that holds them.
class BeneathPanel : public CCLayer, public PanelBinding {
public:
    static BeneathPanel* make()
    {
        auto* panel = new BeneathPanel();
        panel->init();
        panel->autorelease();
        return panel;
    }
};

class HeldBeneathTest : public vmtest::SceneTest {
protected:
    // The screen: a lower panel with a button, and over it an upper panel
    // whose frame covers the button.
    void SetUp() override
    {
        SceneTest::SetUp();
        if (HasFatalFailure())
            return;
        CCScene* scene = CCScene::create();
        lower = BeneathPanel::make();
        scene->addChild(lower);
        lowerOpener.holder = lower;
        CCMenu* menu = CCMenu::createWithItem(beneathItemAt(CCRect(300, 250, 200, 100), &lowerOpener));
        menu->setPosition(CCPoint(0, 0));
        lower->addChild(menu);
        CCDirector::sharedDirector()->runWithScene(scene);
        frames(2);
    }
    void TearDown() override
    {
        lowerOpener.holder = nullptr;
        upperOpener.holder = nullptr;
        SceneTest::TearDown();
    }
    // The upper panel, a frame of `size` at `at`, drawn over the lower.
    void addUpper(const CCSize& size = CCSize(600, 400), const CCPoint& at = CCPoint(180, 120))
    {
        upper = CCLayerColor::create(ccc4(200, 180, 140, 255), size.width, size.height);
        upper->setPosition(at);
        lower->getParent()->addChild(upper, 1);
    }
    // A button of the lower panel beside the upper one, in the bottom left
    // corner; its menu is returned.
    CCMenu* addLowerButtonBeside()
    {
        CCMenu* menu = CCMenu::createWithItem(beneathItemAt(CCRect(20, 20, 120, 60), &lowerOpener));
        menu->setPosition(CCPoint(0, 0));
        lower->addChild(menu);
        return menu;
    }
    // A row of the upper panel over the lower's button, in a menu that
    // shares the press with what lies under it, as a list's rows do.
    CCMenuItem* addRow()
    {
        upperOpener.holder = upper;
        CCMenuItem* row = beneathItemAt(CCRect(20, 100, 560, 200), &upperOpener);
        HGMenu* menu = HGMenu::create(row, nullptr);
        menu->setPosition(CCPoint(0, 0));
        upper->addChild(menu);
        return row;
    }

    BeneathPanel* lower = nullptr;
    CCLayerColor* upper = nullptr;
    BeneathOpener lowerOpener;
    BeneathOpener upperOpener;
};

TEST_F(HeldBeneathTest, ATapOnAPanelOverAButtonBeneathMustActOnNothingThere)
{
    const struct {
        const char* what;
        bool row;  // the upper panel has a row of its own over the button
        bool guarded;  // it holds what lies beneath
        bool reaches;  // the look says the tap reached beneath
    } cases[] = {
        {"a bare frame that holds nothing", false, false, true},
        {"a row over the button, nothing held", true, false, true},
        {"a bare frame that holds", false, true, false},
        {"a row over the button, held", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        addUpper();
        CCMenuItem* row = c.row ? addRow() : nullptr;
        if (c.guarded)
            ModalGuard::guard(upper);
        frames(1);
        lowerOpener.taps = 0;
        const std::vector<std::string> faults = roadkit::tapsReachingBeneath(upper);
        EXPECT_EQ(lowerOpener.taps, c.reaches ? 1 : 0);
        ASSERT_EQ(faults.size(), c.reaches ? 1u : 0u);
        if (c.reaches)
            EXPECT_NE(faults[0].find("reached the button beneath it"), std::string::npos) << faults[0];
        // The panel's own row was set aside for the tap, and is given back.
        EXPECT_EQ(upperOpener.taps, 0);
        if (row)
            EXPECT_TRUE(row->isEnabled());
        upper->removeFromParentAndCleanup(true);
    }
}

// A panel that covers no button beneath, and the screen itself, are not
// tapped.
TEST_F(HeldBeneathTest, APanelBesideTheButtonsIsNotTapped)
{
    addUpper(CCSize(100, 100), CCPoint(700, 500));
    frames(1);
    EXPECT_TRUE(roadkit::tapsReachingBeneath(upper).empty());
    EXPECT_TRUE(roadkit::tapsReachingBeneath(CCDirector::sharedDirector()->getRunningScene()).empty());
    EXPECT_EQ(lowerOpener.taps, 0);
}

// The look spends its taps on the panel the looked-at one was opened over
// before the screen's edge: a HUD of more buttons than the look taps, drawn
// first and first in the tree, leaves the lower panel's own button reached.
TEST_F(HeldBeneathTest, ThePanelDirectlyBeneathIsTappedBeforeTheHud)
{
    vmtest::TapCounter hudTaps;  // a HUD button's tap changes nothing the look sees
    BeneathPanel* hud = BeneathPanel::make();
    CCMenu* menu = CCMenu::create();
    menu->setPosition(CCPoint(0, 0));
    // Two rows of twelve under the upper panel, above and below the lower
    // panel's button.
    for (int i = 0; i < 24; ++i)
        menu->addChild(vmtest::itemAt(CCRect(190.0f + (i % 12) * 48.0f, i < 12 ? 130.0f : 430.0f, 40, 60),
            &hudTaps, CC_MENU_HANDLER(vmtest::TapCounter::onTap)));
    hud->addChild(menu);
    lower->getParent()->addChild(hud, -1);
    addUpper();
    frames(1);

    const std::vector<std::string> faults = roadkit::tapsReachingBeneath(upper);
    EXPECT_EQ(lowerOpener.taps, 1);
    EXPECT_EQ(hudTaps.count, 0);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("a tap on the panel at"), std::string::npos) << faults[0];
    EXPECT_NE(faults[0].find("BeneathPanel, (300"), std::string::npos) << faults[0];
}

// A dialog holds the whole window: the look taps beside it too, and a button
// beneath that hears a tap before the dialog's guard is told. A page's hub
// beside it is meant to act, so a page is not tapped beside.
TEST_F(HeldBeneathTest, ADialogIsTappedBesideItAndAPageIsNot)
{
    const struct {
        const char* what;
        bool page;  // the upper panel is added as the lower's page
        bool besideFirst;  // the button beside hears a tap ahead of every guard
        bool reaches;  // the look says a tap beside reached beneath
    } cases[] = {
        {"a dialog holding the whole window", false, false, false},
        {"a dialog with a button beside it ahead of its guard", false, true, true},
        {"a page beside its hub's button", true, true, false},
    };
    ModalGuard::guard(lower);
    CCMenu* beside = addLowerButtonBeside();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        addUpper();
        if (c.page)
            ModalGuard::guardPage(upper);
        else
            ModalGuard::guard(upper);
        frames(1);
        ASSERT_EQ(ModalGuard::guardOf(upper)->holdsWindow(), !c.page);
        beside->setHandlerPriority(c.besideFirst ? kModalGuardTouchPriority - 1 : kCCMenuHandlerPriority);
        lowerOpener.taps = 0;
        const std::vector<std::string> faults = roadkit::tapsReachingBeneath(upper);
        EXPECT_EQ(lowerOpener.taps, c.reaches ? 1 : 0);
        ASSERT_EQ(faults.size(), c.reaches ? 1u : 0u);
        if (c.reaches)
            EXPECT_NE(faults[0].find("a tap beside the dialog at (32, 26) reached the button beneath it"),
                std::string::npos)
                << faults[0];
        upper->removeFromParentAndCleanup(true);
        frames(1);
    }
}

}  // namespace
