// The new-level popup: taps ignored for its first 1.2 s, then closing
// shrinks it away and removes it; its timelines are let go when it leaves.
#include <gtest/gtest.h>

#include "engine/layout/CCBAnimationManager.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "game/battle/level_panel_test.h"
#include "game/battle/map/CMResult.h"

using namespace engine;
using namespace leveltest;

namespace {

// Loads the popup from its ccbi file and drives it with stepped time and taps. openPopup puts it
// under a running layer with tag 2, which the timing test later uses to see whether it is still
// attached, and closeButton finds the item to tap. The second test loads the popup on its own and
// asks it directly for its menu state and handlers, so it needs no running scene.
class LevelResultTest : public LevelPanelTest {
protected:
    CMResult* openPopup()
    {
        extension::CCBAnimationManager* manager = nullptr;
        CMResult* popup = loadPanel<CMResult>("level_result.ccbi", nullptr, &manager);
        if (!popup)
            return nullptr;
        popup->setAnimationManager(manager);
        parent = CCLayer::create();
        parent->addChild(popup, 2, 2);
        run(parent);
        return popup;
    }
    CCNode* closeButton(CMResult* popup) { return vmtest::findFirst<CCMenuItem>(popup->getScreenMenu()); }
    CCLayer* parent = nullptr;
};

TEST_F(LevelResultTest, EarlyTapsAreIgnoredThenTheCloseShrinksItAway)
{
    CMResult* popup = openPopup();
    ASSERT_NE(popup, nullptr) << allLines();
    ASSERT_NE(popup->getScreenMenu(), nullptr);
    EXPECT_NE(popup->getAnimationManager(), nullptr);
    ASSERT_NE(closeButton(popup), nullptr);

    // The first tap comes about 1.0 s in and the second after at least 1.3 s, one on each side of
    // the 1.2 s limit.
    stepSeconds(1.0);
    tap(closeButton(popup));
    frames(10);
    EXPECT_EQ(parent->getChildByTag(2), popup);
    EXPECT_FLOAT_EQ(popup->getScale(), 1.0f);

    stepSeconds(0.3);
    popup->retain();  // kept to be asked after its removal
    forgetSounds();
    tap(closeButton(popup));
    EXPECT_TRUE(soundAsked("sfx_click"));
    frames(2);
    EXPECT_LT(popup->getScale(), 1.0f);
    EXPECT_EQ(popup->getParent(), parent);  // shrinking for 0.05 s first
    stepSeconds(0.1);
    EXPECT_EQ(parent->getChildByTag(2), nullptr);
    EXPECT_EQ(popup->getParent(), nullptr);
    EXPECT_EQ(popup->getAnimationManager(), nullptr);  // let go when it left
    // Balances the retain above, so the popup must not be touched from here on.
    popup->release();
}

TEST_F(LevelResultTest, TheMenuStartsDisabledAndOnlyItsOwnHandlerResolves)
{
    CMResult* popup = loadPanel<CMResult>("level_result.ccbi");
    ASSERT_NE(popup, nullptr) << allLines();
    ASSERT_NE(popup->getScreenMenu(), nullptr);
    EXPECT_FALSE(popup->getScreenMenu()->isEnabled());
    EXPECT_NE(popup->resolveMenuItemSelector(popup, "onButtonClose"), nullptr);
    EXPECT_EQ(popup->resolveMenuItemSelector(popup, "onButtonOther"), nullptr);
    // openPopup was not called in this test, so parent is still null and stands for a target other
    // than the popup.
    EXPECT_EQ(popup->resolveMenuItemSelector(parent, "onButtonClose"), nullptr);
}

}  // namespace
