// The look's taps on a panel over another: a tap on the panel over a button
// of what lies beneath must act on nothing there. A board over its picker
// let its rows pass a press on to the picker's buttons and opened a second
// board behind a card; the look taps such points and says so.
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
        lower = CCLayer::create();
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

    CCLayer* lower = nullptr;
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

}  // namespace
