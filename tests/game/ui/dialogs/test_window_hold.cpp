// One press, one action: while the loading overlay shows or a result is
// shown, the window is held. Presses, drags and wheel turns through the
// window's own event pump do nothing then (nothing is kept for later), the
// back key presses nothing, and once the hold ends everything answers again.
#include <gtest/gtest.h>

#include "engine/input/CCTouchDispatcher.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCLayer.h"
#include "game/ui/dialogs/BackKey.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/WindowHold.h"
#include "support/map_building.h"
#include "support/panel_kit.h"
#include "support/window_input.h"

using namespace engine;

namespace {

// A panel with a close button the back key presses, and a wheel it counts.
class HeldPanel : public CCLayer, public PanelBinding {
public:
    PANEL_BINDINGS_DECLARE(HeldPanel)

    static HeldPanel* make()
    {
        auto* panel = new HeldPanel();
        panel->init();
        panel->autorelease();
        return panel;
    }
    void onButtonClose(CCObject*) { ++closes; }
    void onSceneEnter() override
    {
        CCLayer::onSceneEnter();
        CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedHandler(this, 10, false);
    }
    void onSceneExit() override
    {
        CCDirector::sharedDirector()->getTouchDispatcher()->removeHandler(this);
        CCLayer::onSceneExit();
    }
    bool wheelTurned(const CCPoint&, float, float) override
    {
        ++wheels;
        return true;
    }

    vmtest::TapCounter buys;
    int closes = 0;
    int wheels = 0;
};

PANEL_BINDINGS(HeldPanel, PanelBinding, PANEL_MENU(HeldPanel, "onButtonClose", onButtonClose))

class WindowHoldTest : public vmtest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        if (HasFatalFailure())
            return;
        writePanel("loading.ccbi", description("content/layouts/ui/loading.json"));
        panel = HeldPanel::make();
        CCMenu* buy = vmtest::buttonAt(CCRect(100, 100, 200, 80), &panel->buys);
        panel->addChild(buy);
        CCMenuItem* close =
            vmtest::itemAt(CCRect(800, 500, 80, 80), panel, CC_MENU_HANDLER(HeldPanel::onButtonClose));
        CCMenu* closeMenu = CCMenu::createWithItem(close);
        closeMenu->setPosition(CCPoint(0, 0));
        panel->addChild(closeMenu);
        run(panel);
    }

    // Every way a player acts: a click on the buy button, a wheel turn, the
    // back key. Answers whether any of them acted.
    bool somethingActs()
    {
        const int taps = panel->buys.count, wheels = panel->wheels, closes = panel->closes;
        vmtest::mouseClick(CCPoint(200, 140));
        vmtest::mouseWheel(CCPoint(480, 320), 1);
        pressBackKey(CCDirector::sharedDirector()->getRunningScene());
        frames(1);
        return panel->buys.count != taps || panel->wheels != wheels || panel->closes != closes;
    }

    HeldPanel* panel = nullptr;
};

TEST_F(WindowHoldTest, TheLoadingOverlayHoldsTheWindowWhileItShows)
{
    ASSERT_TRUE(somethingActs()) << "nothing holds the window yet";
    ASSERT_NE(showLoadingOverlay(panel, panel, 1), nullptr) << allLines();
    EXPECT_TRUE(windowHeld());
    EXPECT_FALSE(somethingActs()) << "a press while a reply is awaited";
    // A press that began while the window was held ends unheard, even
    // when the hold ends before it is released.
    vmtest::mousePress(CCPoint(200, 140));
    removeLoadingOverlay(panel);
    vmtest::mouseRelease(CCPoint(200, 140));
    EXPECT_EQ(panel->buys.count, 1) << "only the click before the hold";
    EXPECT_FALSE(windowHeld());
    EXPECT_TRUE(somethingActs()) << "the overlay gone, the panel answers";
}

TEST_F(WindowHoldTest, AResultShownAfterThePressHoldsItUntilItIsShown)
{
    const struct {
        const char* what;
        double seconds;
        bool held;
    } moments[] = {{"0.3 s after", 0.3, true}, {"1.0 s after", 0.7, true}, {"1.5 s after", 0.5, true},
        {"past the result", 0.6, false}};
    CCNode* effect = CCNode::create();
    panel->addChild(effect);
    holdWindowWhile(effect);
    holdWindowWhile(effect);  // held twice, it holds once
    holdWindowFor(panel, 1.0f);
    for (const auto& m : moments) {
        SCOPED_TRACE(m.what);
        stepSeconds(m.seconds);
        if (!m.held)
            effect->removeFromParentAndCleanup(true);
        EXPECT_EQ(windowHeld(), m.held);
        EXPECT_EQ(somethingActs(), !m.held);
    }
}

TEST_F(WindowHoldTest, AScreenThatGoesTakesItsHoldWithIt)
{
    ASSERT_NE(showLoadingOverlay(panel, panel, 1), nullptr) << allLines();
    EXPECT_TRUE(windowHeld());
    HeldPanel* next = HeldPanel::make();
    run(next);
    EXPECT_FALSE(windowHeld()) << "the overlay left with its screen";
    panel = next;
    next->addChild(vmtest::buttonAt(CCRect(100, 100, 200, 80), &next->buys));
    EXPECT_TRUE(somethingActs());
}

}  // namespace
