// The store hub: its tabs and their pages, the arrow, the purchase buttons'
// states, the tutorial parts its openers set through the shop's link and
// the overlay each leaves, and what closing it tells the city.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/CCKeypadDispatcher.h"
#include "engine/scene/CCDirector.h"
#include "engine/ui/CCControlButton.h"
#include "game/shop/shop_test.h"
#include "game/shop/store/CMStoreArms.h"
#include "game/shop/store/CMStoreSamuri.h"
#include "game/ui/links/CityLink.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// Opens the store hub on a chosen tab, calls its tab, purchase and close handlers directly, and
// reads the result from the node tree and from the calls the link recorders hold. The page shown
// is a child of _tabContents tagged with its tab's index, so casting that child checks both the
// tab and the page's type. A set-up function given to openStore passes the tutorial part or mode
// through ShopLinks; the overlay lands on the store, or on its parent while the tutorial runs. The
// store sits at tag 1 of that parent, so an empty tag 1 means it has closed.
class StoreHubTest : public shoptest::ShopTest {
protected:
    // Null counts as not shown, so a true expectation also proves that the layout bound the node.
    // Only the node's own flag is read, not its ancestors'.
    static bool shown(CCNode* node) { return node && node->isVisible(); }
    static bool enabled(extension::CCControlButton* button) { return button && button->isEnabledState(); }
};

TEST_F(StoreHubTest, EveryTabPressLoadsAFreshPageAndSetsTheButtonsAndHighlight)
{
    CMStore* store = openStore(0);
    ASSERT_NE(store, nullptr);
    CMStoreSamuri* samurai = dynamic_cast<CMStoreSamuri*>(store->_tabContents->getChildByTag(0));
    ASSERT_NE(samurai, nullptr);
    EXPECT_EQ(samurai->getStore(), store);
    EXPECT_FLOAT_EQ(samurai->getPositionX(), -58.0f);
    EXPECT_EQ(samurai->getSelectedSlot(), 0);
    EXPECT_TRUE(shown(store->_sprTab1));
    EXPECT_TRUE(shown(store->m_pButtonPurchaseFive) && enabled(store->m_pButtonPurchaseFive));
    EXPECT_FALSE(shown(store->m_pButtonSacrifice));
    EXPECT_FALSE(shown(store->m_pNodeTutorial0));
    // The guide must be a direct child of the store, because z order is compared among siblings
    // only.
    EXPECT_EQ(store->m_pNodeTutorial0->getParent(), store);
    EXPECT_EQ(store->m_pNodeTutorial0->getZOrder(), CMStore::kGuideTag);

    store->onButtonArms();
    ASSERT_NE(dynamic_cast<CMStoreArms*>(store->_tabContents->getChildByTag(1)), nullptr);
    // One child means the samurai page went when the arms page came; pages left behind would be
    // drawn over each other.
    EXPECT_EQ(store->_tabContents->getChildrenCount(), 1u);
    EXPECT_FALSE(shown(store->_sprTab1));
    EXPECT_TRUE(shown(store->_sprTab2));
    // With the "or" inside a false expectation, the button has to be both hidden and disabled;
    // hiding alone would fail.
    EXPECT_FALSE(shown(store->m_pButtonPurchaseFive) || enabled(store->m_pButtonPurchaseFive));
    EXPECT_FALSE(shown(store->m_pButtonSacrifice) || enabled(store->m_pButtonSacrifice));

    store->onButtonSamuri();
    CMStoreSamuri* again = dynamic_cast<CMStoreSamuri*>(store->_tabContents->getChildByTag(0));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getSelectedSlot(), 0);
    // The arms tab hid and disabled this button, so the way back has to undo both.
    EXPECT_TRUE(shown(store->m_pButtonPurchaseFive) && enabled(store->m_pButtonPurchaseFive));
    EXPECT_FALSE(shown(store->m_pButtonSacrifice));

    store->onButtonLottery();
    EXPECT_NE(store->_tabContents->getChildByTag(2), nullptr);
    EXPECT_TRUE(shown(store->_sprTab3));
    EXPECT_FALSE(shown(store->m_pButtonPurchaseFive));
}

// Each pair of cases stands on either side of a limit. The arms page puts four goods on a card, so
// 12 goods fill three cards and the 13th starts a fourth, which brings the arrow; on the samurai
// tab the fourth row does.
TEST_F(StoreHubTest, TheArrowShowsForLongTables)
{
    DatModule* data = DatModule::sharedDatModule();
    struct {
        int tab;
        std::size_t rows;
        bool arrow;
    } cases[] = {{0, 3, false}, {0, 4, true}, {1, 12, false}, {1, 13, true}};
    CMStore* store = openStore(0);
    ASSERT_NE(store, nullptr);
    // Taken before the loop, because the tab 1 cases put their own rows in this same table and
    // need a real goods row to repeat.
    const JsonValue goods = data->_shopPage1["shop"]["base"];
    for (const auto& c : cases) {
        JsonValue rows(JsonBox::JsonArray {});
        for (std::size_t i = 0; i < c.rows; ++i)
            rows[i] = c.tab == 0 ? JsonValue("1") : goods[std::size_t(0)];
        if (c.tab == 0)
            data->_slotsBase["samuri"] = rows;
        else
            data->_shopPage1["shop"]["base"] = rows;
        // One store serves all four cases, so a press has to read the table again and set the
        // arrow anew, even when its tab is already the one shown.
        c.tab == 0 ? store->onButtonSamuri() : store->onButtonArms();
        EXPECT_EQ(store->m_pArrow->isVisible(), c.arrow) << "tab " << c.tab << ", " << c.rows << " rows";
    }
}

TEST_F(StoreHubTest, EachTutorialPartLeavesItsOverlay)
{
    struct {
        const char* name;
        // A plain function pointer, so the lambdas below cannot capture anything.
        void (*setUp)(CCNode*);
        int tab;
        std::vector<std::string> hints;
    } cases[] = {
        {"buy one", [](CCNode* s) { ShopLinks::get().setStoreTutorialPart(s, StoreTutorial::Open); }, 0,
            {text("ui_store_hint_buy")}},
        {"arms on tab 0", [](CCNode* s) { ShopLinks::get().setStoreTutorialPart(s, StoreTutorial::Item); }, 0,
            {text("ui_store_hint_arms")}},
        // The entry's own step runs after the tab's, so the tab's overlay goes.
        {"arms on tab 1", [](CCNode* s) { ShopLinks::get().setStoreTutorialPart(s, StoreTutorial::Item); }, 1,
            {text("ui_store_hint_arms")}},
        {"buy five", [](CCNode* s) { ShopLinks::get().setStoreTutorialPart(s, StoreTutorial::Five); }, 0,
            {text("ui_store_hint_five")}},
    };
    for (const auto& c : cases) {
        CMStore* store = openStore(c.tab, c.setUp);
        ASSERT_NE(store, nullptr) << c.name;
        // The whole list is compared, so a second overlay left on the store fails as surely as a
        // wrong text.
        EXPECT_EQ(overlays(store), c.hints) << c.name;
        EXPECT_FALSE(store->m_pNodeTutorial0->isVisible()) << c.name;
        store->removeFromParentAndCleanup(true);
    }

    CMStore* store =
        openStore(0, [](CCNode* s) { ShopLinks::get().setStoreTutorialPart(s, StoreTutorial::Item); });
    ASSERT_NE(store, nullptr);
    // Pressed after the entry has finished, the tab's step is the last to run, so its item hint
    // replaces the arms hint and stays.
    store->onButtonArms();
    EXPECT_EQ(overlays(store), (std::vector<std::string> {text("ui_store_hint_item")}));
}

TEST_F(StoreHubTest, TheRunningTutorialHostsTheOverlayOnTheParentAndTheArrowNudges)
{
    CMStore* store = openStore(0, [](CCNode* s) { ShopLinks::get().setStoreTutorialMode(s, true); });
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->m_pNodeTutorial0->isVisible());
    EXPECT_TRUE(overlays(store).empty());
    // While the tutorial runs, the overlay belongs to the store's parent, and the store is only
    // named to it as the host panel.
    CCNode* overlay = between->getChildByTag(CMStore::kTutorialTag);
    EXPECT_EQ(vmtest::classOf(overlay), "CMTutorial");
    EXPECT_EQ(overlay->getZOrder(), CMStore::kTutorialTag);
    ASSERT_EQ(links.flow.count("runTutorialStep"), 1u);
    EXPECT_EQ(links.flow.callsOf("runTutorialStep")[0].value(), "3");
    EXPECT_EQ(links.flow.callsOf("setTutorialHostPanel")[0].node(1), store);

    // The overlay's step 4 asks for the arrow; its hand moves right and back.
    CCNode* hand = store->m_pNodeTutorial0->getChildByTag(0);
    // Read before the arrow is asked for, since both later positions are measured from it.
    const float x = hand->getPositionX();
    ShopLinks::get().showStoreTutorialArrow(store);
    // The hand takes 0.5 s to move 10 to the right and 0.25 s to return, so it is home at 0.75 s;
    // the tolerance of 1 absorbs the frame steps.
    stepSeconds(0.5);
    EXPECT_NEAR(hand->getPositionX(), x + 10, 1.0f);
    stepSeconds(0.25);
    EXPECT_NEAR(hand->getPositionX(), x, 1.0f);

    // The detail closing asks for the shadow, which replaces tag 128.
    ShopLinks::get().showStoreTutorialShadow(store);
    EXPECT_EQ(overlays(store), (std::vector<std::string> {text("ui_store_hint_info")}));
}

TEST_F(StoreHubTest, PurchasingFiveInTheTutorialSwapsTheShadowAfterASecond)
{
    seedPlayer(R"({"user": {"coin": 100000}, "city": {"samuri": {"samurai_max": 60}}})");
    startServer();
    CMStore* store =
        openStore(0, [](CCNode* s) { ShopLinks::get().setStoreTutorialPart(s, StoreTutorial::Five); });
    ASSERT_NE(store, nullptr);
    store->onButtonPurchaseFive();
    // The opening's shadow went first; the loading overlay stays beside the new one.
    std::vector<std::string> hints = overlays(store);
    // No replies have been delivered yet, so the loading overlay is still up and comes first in
    // the list.
    ASSERT_EQ(hints.size(), 2u);
    EXPECT_EQ(hints[1], text("ui_store_hint_info"));
    CCArray* children = store->getChildren();
    CCNode* shadow = nullptr;
    // Two overlays are up, so the shadow is picked by its tag and text together rather than by the
    // tag alone.
    for (unsigned int i = 0; i < children->count(); ++i) {
        CCNode* child = static_cast<CCNode*>(children->objectAtIndex(i));
        if (child->getTag() == CMStore::kOverlayTag && firstText(child) == text("ui_store_hint_info"))
            shadow = child;
    }
    ASSERT_NE(shadow, nullptr);
    // The shadow is added at once but hidden; 1.05 s steps just past the second it waits.
    EXPECT_FALSE(shadow->isVisible());
    stepSeconds(1.05);
    EXPECT_TRUE(shadow->isVisible());
    const std::vector<vmtest::GatewayRequest> sent = gatewayRequests();
    // The progress save must be the last of six requests; the five before it are counted but not
    // named.
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[5].name, "tutorial.save_progress");
    EXPECT_EQ(sent[5].params[0].toCompactString(), R"({"tutorial":9})");
}

TEST_F(StoreHubTest, ClosingOnTheCityHudResumesItsTutorialAndTheSacrificeReopensNothingItself)
{
    for (bool onCity : {true, false}) {
        // The recorder outlives each store. Without this, the call made in the first round would
        // still be counted in the second, where none is expected.
        links.city.forget();
        links.city.answer("isCityHud", onCity);
        CMStore* store = openStore(0);
        ASSERT_NE(store, nullptr);
        store->onButtonCloseView();
        EXPECT_EQ(between->getChildByTag(1), nullptr);
        EXPECT_EQ(links.city.count("resumeTutorial"), onCity ? 1u : 0u);
        // The city link gets the store's parent, not the store, which is already gone from it.
        if (onCity)
            EXPECT_EQ(links.city.callsOf("resumeTutorial")[0].node(), between);
    }

    links.city.answer("isCityHud", false);
    CMStore* store = openStore(0);
    ASSERT_NE(store, nullptr);
    store->onButtonStoreSacrifice();
    // The sacrifice panel hangs on the parent because the store removes itself; as a child of the
    // store it would go too.
    CCNode* sacrifice = between->getChildByTag(CMStore::kSacrificeTag);
    EXPECT_EQ(vmtest::classOf(sacrifice), "MSacrifice");
    ASSERT_EQ(links.samurai.count("setSacrificeFromStore"), 1u);
    EXPECT_EQ(links.samurai.callsOf("setSacrificeFromStore")[0].value(), "true");
    EXPECT_EQ(between->getChildByTag(1), nullptr);
}

// The page of the tab shown is drawn over the hub and has no close button
// of its own: Escape closes the store through the hub's, on every tab, as
// it closes every other panel.
TEST_F(StoreHubTest, EscapeClosesTheStoreOnEveryTab)
{
    for (int tab : {0, 1, 2}) {
        SCOPED_TRACE(tab);
        links.city.forget();
        links.city.answer("isCityHud", true);
        CMStore* store = openStore(tab);
        ASSERT_NE(store, nullptr);
        ASSERT_NE(store->currentPage(), nullptr);
        // The key goes through the director's dispatcher instead of straight to the hub's handler,
        // so the case also covers how the key reaches the hub with a page on top.
        CCDirector::sharedDirector()->getKeypadDispatcher()->dispatchKeypadMSG(kTypeBackClicked);
        EXPECT_EQ(between->getChildByTag(1), nullptr);
        // Exactly one call: a key answered twice would resume the tutorial twice.
        EXPECT_EQ(links.city.count("resumeTutorial"), 1u) << "closed as its close button closes it";
    }
}

TEST_F(StoreHubTest, TheLinkAnswersOnlyForAStore)
{
    CCNode* other = CCNode::create();
    EXPECT_FALSE(ShopLinks::get().setStoreTab(other, 1));
    EXPECT_FALSE(ShopLinks::get().setStoreTutorialPart(other, StoreTutorial::Open));
    EXPECT_FALSE(ShopLinks::get().showStoreTutorial(other));
    CMStore* store = openStore(0);
    ASSERT_NE(store, nullptr);
    // The answer tells whether the node is a store, not whether anything changed: the shadow call
    // below also answers true, yet adds no overlay.
    EXPECT_TRUE(ShopLinks::get().focusItem(store, "2"));
    // Without the running tutorial the shadow is not shown.
    EXPECT_TRUE(ShopLinks::get().showStoreTutorialShadow(store));
    EXPECT_TRUE(overlays(store).empty());
}

}  // namespace
