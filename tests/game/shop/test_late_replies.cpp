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

    CMStore* store = nullptr;
};

TEST_F(StoreLateReplyTest, PurchaseRepliesAfterThePageLeftTouchNothingFreed)
{
    seedPlayer(R"({"user": {"coin": 900000, "gold": 900000, "kizuna": 900000},
        "city": {"samuri": {"samurai_max": 200}}, "tutorial": {"tutorial": 11}, "item": {}})");
    startServer();
    const auto samurai = [this] { return openPage(0); };
    const auto arms = [this] { return openPage(1); };
    const auto buyOne = [](CCNode* page) { dynamic_cast<CMStoreSamuri*>(page)->buyOne(); };
    const auto buyFive = [](CCNode* page) { dynamic_cast<CMStoreSamuri*>(page)->buyFive(); };
    const auto buyArms = [](CCNode* page) { dynamic_cast<CMStoreArms*>(page)->buySelected(); };
    const char* samuraiPurchase = "shop.buy_samurai_shop";
    sweepLateReplies({
        {"one samurai, the store closed", samuraiPurchase, samurai, buyOne, closeStore()},
        {"one samurai, the arms tab shown", samuraiPurchase, samurai, buyOne, showTab(1)},
        {"one samurai, the screen gone", samuraiPurchase, samurai, buyOne, leaveScene()},
        {"five samurai, the store closed", samuraiPurchase, samurai, buyFive, closeStore()},
        {"five samurai, the lottery tab shown", samuraiPurchase, samurai, buyFive, showTab(2)},
        {"goods, the store closed", "shop.buy_normal", arms, buyArms, closeStore()},
        {"goods, the samurai tab shown", "shop.buy_normal", arms, buyArms, showTab(0)},
        {"goods, the screen gone", "shop.buy_normal", arms, buyArms, leaveScene()},
    });
}

}  // namespace
