// The recharge page: cards of four with prices in yuan and badges, the
// selection, and a package bought from the store substitute, its pending
// record redeemed with the server (order, then receipt) and removed.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCUserDefault.h"
#include "game/foundation/plugins/desktop/DesktopAnalytics.h"
#include "game/foundation/store/IapModule.h"
#include "game/foundation/store/IapRecordStore.h"
#include "game/foundation/store/desktop/DesktopStore.h"
#include "game/shop/shop_test.h"
#include "game/shop/store/CMStoreLottery.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGVList.h"
#include "tools/devserver/GatewayHandlers.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// Buys recharge packages through the store substitute and follows them to the server's credit. A
// purchase runs in fixed steps: the hub's button files a request with DesktopStore, deliverPending
// hands back the outcome, one frame lets the game act on it, and deliverReplies completes the
// order and the receipt exchange. Until its exchange is answered, a receipt waits in a numbered
// slot of the pending records, which is why a later purchase, even a failed one, can still redeem
// it. The tests compare the requests sent, the gold, the analytics reports and the slots left.
class StoreLotteryTest : public shoptest::WithFreshStore<shoptest::ShopTest> {
protected:
    // Keeps the hub in the member as well, since purchases are pressed there and not on the page.
    // Gives null when the store does not open or tab 2 holds another kind of page.
    CMStoreLottery* openPage()
    {
        store = openStore(2);
        return store ? dynamic_cast<CMStoreLottery*>(store->_tabContents->getChildByTag(2)) : nullptr;
    }
    // Rows hold four cards tagged 0 to 3, so n = 5 is tag 1 in row 1. The row must exist, as
    // nothing checks n against the list.
    static CCNode* card(CMStoreLottery* page, int n)
    {
        CCArray* rows = page->m_pItemList->getContainer()->getChildren();
        return static_cast<CCNode*>(rows->objectAtIndex(static_cast<unsigned int>(n / 4)))
            ->getChildByTag(n % 4);
    }
    static std::string labelOf(CCNode* node)
    {
        CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(node);
        return label && label->getString() ? label->getString() : "<none>";
    }

    // The purchase reports the analytics recorder holds, by product id.
    static std::vector<std::string> purchaseReports()
    {
        std::vector<std::string> products;
        // Only calls whose sole argument is "purchase" count. A report without a pid throws from
        // at() and fails the test.
        for (const DesktopAnalytics::Call& call : DesktopAnalytics::calls())
            if (call.service == "app" && call.arguments == std::vector<std::string> {"purchase"})
                products.push_back(call.attributes.at("pid"));
        return products;
    }
    // Name and parameters are joined in one string, so a single comparison covers the requests,
    // their contents and their order.
    static std::vector<std::string> requestLines(const std::vector<vmtest::GatewayRequest>& requests)
    {
        std::vector<std::string> lines;
        for (const vmtest::GatewayRequest& request : requests)
            lines.push_back(request.name + " " + request.params.toCompactString());
        return lines;
    }
    // Must run before the purchase button is pressed, so that the outcome is waiting when the
    // store is asked.
    static void scriptFailedPurchase()
    {
        DesktopStore::Outcome failed;
        failed.state = StoreTransaction::Failed;
        DesktopStore::scriptOutcome(failed);
    }

    CMStore* store = nullptr;
};

TEST_F(StoreLotteryTest, CardsShowPricesInYuanBadgesAndOneSelection)
{
    CMStoreLottery* page = openPage();
    ASSERT_NE(page, nullptr) << allLines();
    EXPECT_EQ(page->getStoreNode(), store);
    // Two rows of four make eight places, more than there are packages; card 6 below is one of the
    // places left empty.
    ASSERT_EQ(page->m_pItemList->getContainer()->getChildrenCount(), 2u);
    EXPECT_EQ(labelOf(card(page, 0)->getChildByTag(3)), "6元");
    EXPECT_EQ(labelOf(card(page, 0)->getChildByTag(2)), "60元宝");
    EXPECT_TRUE(card(page, 0)->getChildByTag(8)->isVisible()) << "new";
    EXPECT_TRUE(card(page, 2)->getChildByTag(7)->isVisible()) << "hot";
    EXPECT_TRUE(card(page, 5)->getChildByTag(10)->isVisible()) << "20 % off";
    EXPECT_FALSE(card(page, 5)->getChildByTag(11)->isVisible());
    EXPECT_EQ(labelOf(card(page, 6)->getChildByTag(2)), "") << "no package fills it";
    EXPECT_EQ(page->getSelectedShopId(), "1");

    // The fifth card carries package "5", as ids start at 1 and cards at 0. Its menu item lies two
    // levels down, and activate() presses it without a touch.
    static_cast<CCMenuItem*>(card(page, 4)->getChildByTag(4)->getChildByTag(5))->activate();
    EXPECT_EQ(page->getSelectedShopId(), "5");
    EXPECT_FALSE(card(page, 0)->getChildByTag(1)->isVisible());
    EXPECT_EQ(labelOf(page->m_pLabelDesc), "一车元宝，含3280元宝。");
}

TEST_F(StoreLotteryTest, AStorePurchaseIsRedeemedWithTheServerAndItsRecordRemoved)
{
    seedPlayer(R"({"user": {"gold": 10}})");
    startServer();
    CMStoreLottery* page = openPage();
    ASSERT_NE(page, nullptr);
    store->onButtonPurchase();
    EXPECT_EQ(DesktopStore::requests(), (std::vector<std::string> {"pay com.vastmerel.gold60 x1"}));
    // The overlay stays up from the press until the exchange is answered, as its absence further
    // down shows.
    EXPECT_NE(store->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
    DesktopStore::deliverPending();
    frames(1);
    deliverReplies();
    const std::vector<vmtest::GatewayRequest> sent = gatewayRequests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].name, "shop.place_order");
    EXPECT_EQ(sent[0].params.toCompactString(), R"(["1"])");
    EXPECT_EQ(sent[1].name, "shop.buy_exchange");
    EXPECT_FALSE(sent[1].params[0]["receipt"].stringOrEmpty().empty());
    // The 10 gold seeded plus the package's 60.
    EXPECT_EQ(playerData()["user"]["gold"].intOrZero(), 70);
    std::string receipt;
    std::string product;
    // The return value is the slot found, or negative when no record is pending.
    EXPECT_LT(findPendingIapRecord(receipt, product), 0) << "the record is gone once exchanged";
    EXPECT_EQ(store->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
    EXPECT_EQ(hud->refreshes, 1);

    // The same package again: a receipt of its own, credited again.
    store->onButtonPurchase();
    DesktopStore::deliverPending();
    frames(1);
    deliverReplies();
    const std::vector<vmtest::GatewayRequest> again = gatewayRequests();
    // The requests add up over the test: two from the first purchase and two from this one, so the
    // new exchange is at index 3.
    ASSERT_EQ(again.size(), 4u);
    // A repeated receipt would count as a replay and bring no gold; a new one takes 70 to 130.
    EXPECT_NE(again[3].params[0]["receipt"].stringOrEmpty(), sent[1].params[0]["receipt"].stringOrEmpty());
    EXPECT_EQ(playerData()["user"]["gold"].intOrZero(), 130);
}

// Older records go first, one at a time, a free slot between them skipped;
// a failed purchase still redeems them.
TEST_F(StoreLotteryTest, PendingSlotsAreRedeemedInTurnAfterAFailedPurchase)
{
    seedPlayer(R"({"user": {"gold": 10}})");
    startServer();
    // The recorder is shared by the whole process, so reports from earlier tests have to go first.
    DesktopAnalytics::clear();
    ASSERT_EQ(storeIapRecord("UjE=", "com.vastmerel.gold60"), 0);
    ASSERT_EQ(storeIapRecord("UjI=", "com.vastmerel.gold60"), 1);
    ASSERT_EQ(storeIapRecord("UjM=", "com.vastmerel.gold300"), 2);
    // Leaves slots 0 and 2 taken with a gap between them; a search that stopped at the first free
    // slot would miss the last record.
    removeIapRecord(1);
    CMStoreLottery* page = openPage();
    ASSERT_NE(page, nullptr) << allLines();
    // A failed purchase adds no record of its own, so what is redeemed below comes from the two
    // old slots alone.
    scriptFailedPurchase();
    store->onButtonPurchase();
    DesktopStore::deliverPending();
    frames(1);
    deliverReplies();

    // Each record gets its own order just before its exchange, and the second order waits for the
    // first exchange. The package ids come from the records' products, not from the package just
    // tried.
    EXPECT_EQ(requestLines(gatewayRequests()),
        (std::vector<std::string> {R"(shop.place_order ["1"])",
            R"(shop.buy_exchange [{"receipt":"UjE=","transaction_id":"T1"}])", R"(shop.place_order ["2"])",
            R"(shop.buy_exchange [{"receipt":"UjM=","transaction_id":"T2"}])"}));
    // 10 seeded, plus 60 and 300 from the two records; the removed one adds nothing.
    EXPECT_EQ(playerData()["user"]["gold"].intOrZero(), 370);
    EXPECT_EQ(
        purchaseReports(), (std::vector<std::string> {"com.vastmerel.gold60", "com.vastmerel.gold300"}));
    EXPECT_EQ(hud->refreshes, 2);
    std::string receipt;
    std::string product;
    EXPECT_LT(findPendingIapRecord(receipt, product), 0);
    EXPECT_EQ(store->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
}

// The server took the receipt but its answer was lost with the process: the
// record is still pending at the next start, and its second exchange is
// answered as the credit it was, so the gold comes once, no refusal shows
// and the record goes.
TEST_F(StoreLotteryTest, AnExchangeWhoseAnswerWasLostIsCreditedOnce)
{
    seedPlayer(R"({"user": {"gold": 10}})");
    startServer();
    DesktopAnalytics::clear();
    // The server takes the first exchange, but the game hears only that
    // the transfer failed; the gold the server's record holds is noted.
    devserver::GatewayHandlerTable shop;
    devserver::registerShopHandlers(shop);
    // Copied out of the local table, so that the replacement can call the real handler after the
    // table is gone.
    const devserver::GatewayHandler exchange = *shop.find("shop.buy_exchange");
    // Shared and atomic because the server keeps the handler and may run it on another thread,
    // while the test reads the value here.
    auto serverGold = std::make_shared<std::atomic<long long>>(0);
    auto loseAnswer = std::make_shared<std::atomic<bool>>(true);
    handleRequest(
        "shop.buy_exchange", [exchange, serverGold, loseAnswer](devserver::GatewayContext& context) {
            // The real handler runs first, so the credit is made whatever is answered. Reading the
            // player as const keeps the lookup from writing to the server's record.
            const JsonValue reply = exchange(context);
            serverGold->store(static_cast<const JsonValue&>(context.player)["user"]["gold"].intOrZero());
            // exchange(false) gives back the old value: true on the first call, which sends the
            // failure, and false afterwards, which lets the real reply through.
            return loseAnswer->exchange(false) ? JsonValue::parseString(R"({"result": 0, "err": -1})")
                                               : reply;
        });
    ASSERT_NE(openPage(), nullptr) << allLines();
    store->onButtonPurchase();
    DesktopStore::deliverPending();
    frames(1);
    deliverReplies();
    std::string receipt;
    std::string product;
    ASSERT_EQ(findPendingIapRecord(receipt, product), 0);
    // The server already holds 70, but the game has heard of no credit, so it must keep the record
    // and report nothing.
    EXPECT_TRUE(purchaseReports().empty());
    EXPECT_EQ(serverGold->load(), 70);

    // The next start: the records as the disk holds them.
    store->removeFromParentAndCleanup(true);
    // Dropping the shared instances makes the next lookup read what was saved, not what memory
    // still holds.
    CCUserDefault::purgeSharedUserDefault();
    IapModuleImpl::purgeSharedIapModuleImpl();
    DesktopStore::reset();
    std::string pending;
    ASSERT_EQ(findPendingIapRecord(pending, product), 0);
    EXPECT_EQ(pending, receipt);

    // Leaves only the requests of the second start, so the two counted below are the old record's
    // order and exchange.
    server().forgetRequests();
    ASSERT_NE(openPage(), nullptr) << allLines();
    scriptFailedPurchase();
    store->onButtonPurchase();
    DesktopStore::deliverPending();
    frames(1);
    deliverReplies();
    const std::vector<vmtest::GatewayRequest> sent = gatewayRequests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].params[0]["receipt"].stringOrEmpty(), receipt);
    EXPECT_EQ(dynamic_cast<NUIAlert*>(store->getChildByTag(1)), nullptr) << "no refusal for a credit";
    EXPECT_LT(findPendingIapRecord(pending, product), 0) << "a replay's record goes";
    // One report over both starts: none when the answer was lost, one when the replay was
    // answered.
    EXPECT_EQ(purchaseReports(), std::vector<std::string> {"com.vastmerel.gold60"});
    EXPECT_EQ(serverGold->load(), 70) << "credited once";
}

}  // namespace
