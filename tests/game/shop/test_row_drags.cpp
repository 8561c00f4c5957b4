// The shop's lists hear a drag that starts on a row's button: the bag's
// slots, the temporary backpack's entries, the scroll picker's, the
// market's offers and the store's cards scroll under it, and the button
// is not pressed.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/shop/bag/CMBag.h"
#include "game/shop/bag/MBagScroll.h"
#include "game/shop/gifts/CMBagReward.h"
#include "game/shop/market/CMMarket.h"
#include "game/shop/shop_test.h"
#include "game/shop/store/CMStoreArms.h"
#include "game/shop/store/CMStoreLottery.h"
#include "game/ui/lists/HGVList.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// `count` stacks of the item, under keys of their own, in `where`.
std::string stacks(const char* where, const char* iid, int count)
{
    // Suffixes start at 10, so each key keeps one length for up to 90 stacks: 30 stacks get keys
    // ending in 10 to 39.
    JsonValue seed;
    seed["user"]["bag"] = 60;
    for (int i = 0; i < count; ++i) {
        const std::string key = "5e0c1d2b3a4f5e6d7c8b9a" + std::to_string(10 + i);
        seed[where][key]["iid"] = iid;
        // Quantities run from 1 to count, so no stack is seeded with zero.
        seed[where][key]["num"] = i + 1;
        seed[where][key]["lv"] = 1;
    }
    return seed.toCompactString();
}

// Each test opens a panel and hands its list to expectRowButtonDragsList, which does the dragging
// and checking. The fixture adds only the seeding step that must come before a panel opens.
class ShopRowDragTest : public shoptest::WithFreshStore<shoptest::ShopTest> {
protected:
    // Replaces the player's data and starts the server only if it is not yet running, so several
    // lists in one test can each bring a seed of their own.
    void serve(const std::string& seed)
    {
        seedPlayer(seed);
        if (!server().isRunning())
            startServer();
    }
};

TEST_F(ShopRowDragTest, ADragThatStartsOnARowsButtonScrollsTheList)
{
    // Each entry opens its panel and returns the panel's list, or nullptr when the panel did not
    // open. The lambdas run one at a time from the loop below, so a seed is in place only when its
    // own panel opens.
    const struct {
        const char* what;
        std::function<HGDragList*()> open;
    } lists[] = {
        {"the bag's slots",
            [&]() -> HGDragList* {
                serve(stacks("item", "302001", 30));
                CMBag* bag = openOnHud<CMBag>("menu_bag.ccbi");
                frames(1);
                return bag ? bag->m_pItemList : nullptr;
            }},
        {"the temporary backpack's entries",
            [&]() -> HGDragList* {
                serve(stacks("tmp_backpack", "7001", 30));
                CMBagReward* gifts = openOnHud<CMBagReward>("menu_bag_reward.ccbi");
                frames(1);
                return gifts ? gifts->m_pItemList : nullptr;
            }},
        {"the scroll picker's scrolls",
            [&]() -> HGDragList* {
                serve(stacks("item", "61002", 30));
                // The picker is given its samurai through the callback passed to openOnHud; the
                // other panels here need no such step.
                MBagScroll* picker = openOnHud<MBagScroll>("menu_bag_scroll.ccbi",
                    [](MBagScroll* panel) { ShopLinks::get().setBagScrollSamurai(panel, "samurai-7"); });
                return picker ? picker->m_pItemList : nullptr;
            }},
        {"the market's offers",
            [&]() -> HGDragList* {
                // Two offers are enough here, where the stacked lists get thirty entries. The 120
                // of 800001 is above both costs, 20 and 30.
                serve(R"({"city": {"market": {"base": {"general": {"goods": [
                    {"id": 101, "exchange": {"7001": "5"}, "cost": {"800001": "20"}},
                    {"id": 102, "exchange": {"7002": "1"}, "cost": {"800001": "30"}}],
                    "user": {"800001": 120}}}}}})");
                CMMarketInfo* exchange = openOnHud<CMMarketInfo>("menu_market_item.ccbi");
                frames(2);
                return exchange ? exchange->m_pItemList : nullptr;
            }},
        {"the lottery's cards",
            [&]() -> HGDragList* {
                // Seeds nothing of its own. The page sits in _tabContents under the same number
                // that openStore takes, 2 here and 1 for the arms store.
                CMStore* store = openStore(2);
                auto* page =
                    store ? dynamic_cast<CMStoreLottery*>(store->_tabContents->getChildByTag(2)) : nullptr;
                return page ? page->m_pItemList : nullptr;
            }},
        {"the arms store's cards",
            [&]() -> HGDragList* {
                CMStore* store = openStore(1);
                auto* page =
                    store ? dynamic_cast<CMStoreArms*>(store->_tabContents->getChildByTag(1)) : nullptr;
                frames(30);
                return page ? page->m_pItemList : nullptr;
            }},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.what);
        // A fresh HUD for each list, set up before open(), keeps the previous panel out of the way
        // of the touches.
        runFreshHud();
        HGDragList* opened = list.open();
        // A list that fails to open ends the whole test, so the entries after it do not run; the
        // trace names the one that failed.
        ASSERT_NE(opened, nullptr) << allLines();
        // The drag is purely vertical, 100 points along y.
        expectRowButtonDragsList(opened, CCPoint(0, 100));
    }
}

}  // namespace
