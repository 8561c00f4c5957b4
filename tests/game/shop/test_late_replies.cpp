// The store's pages against replies that come after they left the screen:
// the store closed, another tab shown, or the screen gone, before a
// purchase's reply (answered and refused) arrives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/shop/CMStore.h"
#include "game/shop/CMStoreArms.h"
#include "game/shop/CMStoreSamuri.h"
#include "shop_test.h"

using namespace engine;

namespace {

class StoreLateReplyTest : public shoptest::ShopTest {
protected:
    // A fresh HUD screen with the store open on `tab`, the store's page on it.
    CCNode* openPage(int tab)
    {
        hud = shoptest::CountingHud::create();
        between = CCLayer::create();
        hud->addChild(between);
        run(hud);
        store = openStore(tab);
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

TEST_F(StoreLateReplyTest, GoodsPurchaseRepliesAfterThePageLeftTouchNothingFreed)
{
    seedBuyer();
    sweepLateReplies({
        {"goods, the store closed", "shop.buy_normal", arms(), buyArms(), closeStore()},
        {"goods, the samurai tab shown", "shop.buy_normal", arms(), buyArms(), showTab(0)},
        {"goods, the screen gone", "shop.buy_normal", arms(), buyArms(), leaveScene()},
    });
}

}  // namespace
