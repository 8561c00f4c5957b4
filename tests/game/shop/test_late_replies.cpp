// The store's pages against replies that come after they left the screen:
// the store closed, another tab shown, or the screen gone, before a
// purchase's reply (answered and refused) arrives; and the scroll picker,
// the reward bag and the lottery page's order the same way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/CCUserDefault.h"
#include "game/foundation/store/IapModule.h"
#include "game/foundation/store/desktop/DesktopStore.h"
#include "game/shop/bag/MBagScroll.h"
#include "game/shop/gifts/CMBagReward.h"
#include "game/shop/store/CMStore.h"
#include "game/shop/store/CMStoreArms.h"
#include "game/shop/store/CMStoreSamuri.h"
#include "game/ui/links/ShopLink.h"
#include "shop_test.h"

using namespace engine;

namespace {

class StoreLateReplyTest : public shoptest::ShopTest {
protected:
    // A fresh HUD screen with the store open on `tab`, the store's page on it.
    CCNode* openPage(int tab, void (*setUp)(CCNode*) = nullptr)
    {
        runFreshHud();
        store = openStore(tab, setUp);
        if (!store)
            return nullptr;
        // The arms page fills its cards one a tick, the first one selected.
        frames(20);
        return store->currentPage();
    }
    std::function<void(CCNode*)> closeStore()
    {
        return [this](CCNode*) { store->onButtonCloseView(); };
    }
    std::function<void(CCNode*)> showTab(int tab)
    {
        return [this, tab](CCNode*) {
            if (tab == 0)
                store->onButtonSamuri();
            else if (tab == 1)
                store->onButtonArms();
            else
                store->onButtonLottery();
        };
    }

    // A player who can afford every purchase, past the store's tutorial.
    void seedBuyer()
    {
        seedPlayer(R"({"user": {"coin": 900000, "gold": 900000, "kizuna": 900000},
            "city": {"samuri": {"samurai_max": 200}}, "tutorial": {"tutorial": 11}, "item": {}})");
        startServer();
    }
    std::function<CCNode*()> samurai()
    {
        return [this] { return openPage(0); };
    }
    std::function<CCNode*()> arms()
    {
        return [this] { return openPage(1); };
    }
    static std::function<void(CCNode*)> buyOne()
    {
        return [](CCNode* page) { dynamic_cast<CMStoreSamuri*>(page)->buyOne(); };
    }
    static std::function<void(CCNode*)> buyFive()
    {
        return [](CCNode* page) { dynamic_cast<CMStoreSamuri*>(page)->buyFive(); };
    }
    static std::function<void(CCNode*)> buyArms()
    {
        return [](CCNode* page) { dynamic_cast<CMStoreArms*>(page)->buySelected(); };
    }
    static constexpr const char* kSamuraiPurchase = "shop.buy_samurai_shop";

    CMStore* store = nullptr;
};

// The pickers the samurai detail and the bag open over the HUD, and the
// lottery page's store purchase, against the same late replies.
class PickerLateReplyTest : public shoptest::WithFreshStore<StoreLateReplyTest> {
protected:
    // A fresh HUD screen with `file` on it.
    template <class T> CCNode* openPicker(const char* file, const std::function<void(T*)>& setUp = nullptr)
    {
        runFreshHud();
        return openOnHud<T>(file, setUp);
    }
};

// The purchases are swept in three tests, each its own account and server, so
// that the sweep's cases spread over the folder's processes.
TEST_F(StoreLateReplyTest, OneSamuraiPurchaseRepliesAfterThePageLeftTouchNothingFreed)
{
    seedBuyer();
    sweepLateReplies({
        {"one samurai, the store closed", kSamuraiPurchase, samurai(), buyOne(), closeStore()},
        {"one samurai, the arms tab shown", kSamuraiPurchase, samurai(), buyOne(), showTab(1)},
        {"one samurai, the screen gone", kSamuraiPurchase, samurai(), buyOne(), leaveScene()},
    });
}

TEST_F(StoreLateReplyTest, FiveSamuraiPurchaseRepliesAfterThePageLeftTouchNothingFreed)
{
    seedBuyer();
    sweepLateReplies({
        {"five samurai, the store closed", kSamuraiPurchase, samurai(), buyFive(), closeStore()},
        {"five samurai, the lottery tab shown", kSamuraiPurchase, samurai(), buyFive(), showTab(2)},
    });
}

// The store's tutorial saves its step in the purchase's batch.
TEST_F(StoreLateReplyTest, TutorialPurchaseRepliesAfterThePageLeftTouchNothingFreed)
{
    const char* const record = R"({"user": {"coin": 900000}, "city": {"samuri": {"samurai_max": 200}},
        "tutorial": {"tutorial": 0}, "item": {}})";
    seedPlayer(record);
    startServer();
    const auto guided = [this, record] {
        seedPlayer(record);
        return openPage(0, [](CCNode* s) { ShopLinks::get().setStoreTutorialPart(s, StoreTutorial::Open); });
    };
    sweepLateReplies({
        {"the tutorial's samurai, the store closed", "tutorial.save_progress", guided, buyOne(),
            closeStore()},
        {"the tutorial's samurai, the screen gone", "tutorial.save_progress", guided, buyOne(), leaveScene()},
    });
}

TEST_F(StoreLateReplyTest, GoodsPurchaseRepliesAfterThePageLeftTouchNothingFreed)
{
    seedBuyer();
    sweepLateReplies({
        {"goods, the store closed", "shop.buy_normal", arms(), buyArms(), closeStore()},
        {"goods, the samurai tab shown", "shop.buy_normal", arms(), buyArms(), showTab(0)},
        {"goods, the screen gone", "shop.buy_normal", arms(), buyArms(), leaveScene()},
    });
}

TEST_F(PickerLateReplyTest, RepliesAfterThePickerLeftTouchNothingFreed)
{
    const char* const record = R"({"user": {"gold": 10}, "item": {"s1": {"iid": "61002", "num": 2, "lv": 1}},
        "tmp_backpack": {"t1": {"iid": "302001", "lv": 1, "num": 1}}})";
    seedPlayer(record);
    startServer();
    const auto scrolls = [this, record] {
        seedPlayer(record);
        return openPicker<MBagScroll>("menu_bag_scroll.ccbi",
            [](MBagScroll* picker) { ShopLinks::get().setBagScrollSamurai(picker, "samurai-7"); });
    };
    // The rewards' first entry is chosen a frame after they show.
    const auto rewards = [this, record] {
        seedPlayer(record);
        CCNode* panel = openPicker<CMBagReward>("menu_bag_reward.ccbi");
        frames(1);
        return panel;
    };
    const auto useScroll = [](CCNode* picker) { static_cast<MBagScroll*>(picker)->onButtonTake(); };
    const auto takeRewards = [](CCNode* panel) { static_cast<CMBagReward*>(panel)->onButtonTake(); };
    const auto closeScrolls = [](CCNode* picker) { static_cast<MBagScroll*>(picker)->onButtonCloseForm(); };
    const auto closeRewards = [](CCNode* panel) { static_cast<CMBagReward*>(panel)->onButtonCloseForm(); };
    // The lottery page's package bought from the store, whose completed
    // purchase the page then redeems as an order.
    const auto lottery = [this] { return openPage(2); };
    const auto bought = [this](CCNode*) {
        store->onButtonPurchase();
        DesktopStore::deliverPending();
        frames(1);
    };
    sweepLateReplies({
        {"a scroll used, the picker closed", "backpack.use_item", scrolls, useScroll, closeScrolls},
        {"a scroll used, the screen gone", "backpack.use_item", scrolls, useScroll, leaveScene()},
        {"rewards taken, the panel closed", "tmpbackpack.get", rewards, takeRewards, closeRewards},
        {"rewards taken, the screen gone", "tmpbackpack.get", rewards, takeRewards, leaveScene()},
        {"a package's order, the store closed", "shop.place_order", lottery, bought, closeStore()},
        {"a package's order, the screen gone", "shop.place_order", lottery, bought, leaveScene()},
    });
}

}  // namespace
