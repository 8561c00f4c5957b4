// The recharge page: cards of four with prices in yuan and badges, the
// selection, and a package bought from the store substitute, its pending
// record redeemed with the server (order, then receipt) and removed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCUserDefault.h"
#include "game/foundation/store/IapModule.h"
#include "game/foundation/store/IapRecordStore.h"
#include "game/foundation/store/desktop/DesktopStore.h"
#include "game/shop/CMStoreLottery.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/lists/HGVList.h"
#include "shop_test.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// The store's singletons outlive a test, so the fixture resets them on both sides of each one.
// Tests then open the page with openPage() and reach its cards by number.
class StoreLotteryTest : public shoptest::ShopTest {
protected:
    void SetUp() override
    {
        ShopTest::SetUp();
        // Saved defaults, the purchase module and the desktop store are cleared before the page
        // opens, so that no record or request from an earlier test is counted in this one.
        CCUserDefault::purgeSharedUserDefault();
        IapModuleImpl::purgeSharedIapModuleImpl();
        DesktopStore::reset();
    }
    void TearDown() override
    {
        // The module and the store go before the base class tears down; the shared defaults are
        // purged last, after the base class is done with them.
        IapModuleImpl::purgeSharedIapModuleImpl();
        DesktopStore::reset();
        ShopTest::TearDown();
        CCUserDefault::purgeSharedUserDefault();
    }
    CMStoreLottery* openPage()
    {
        // Keeps the store in the field as well, because the tests press its purchase button and
        // look for the overlay on it. Returns nullptr if the store or its page is missing.
        store = openStore(2);
        return store ? dynamic_cast<CMStoreLottery*>(store->_tabContents->getChildByTag(2)) : nullptr;
    }
    static CCNode* card(CMStoreLottery* page, int n)
    {
        // Cards lie four to a row: the row is taken by child order, the card within it by tag.
        // Card 5 is row 5 / 4 = 1, tag 5 % 4 = 1. There is no check that n is in range.
        CCArray* rows = page->m_pItemList->getContainer()->getChildren();
        return static_cast<CCNode*>(rows->objectAtIndex(static_cast<unsigned int>(n / 4)))
            ->getChildByTag(n % 4);
    }
    static std::string labelOf(CCNode* node)
    {
        CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(node);
        return label && label->getString() ? label->getString() : "<none>";
    }

    // Null until openPage() runs; this is a plain pointer and holds no reference.
    CMStore* store = nullptr;
};

TEST_F(StoreLotteryTest, CardsShowPricesInYuanBadgesAndOneSelection)
{
    CMStoreLottery* page = openPage();
    ASSERT_NE(page, nullptr) << allLines();
    EXPECT_EQ(page->getStoreNode(), store);
    // Two rows make eight places; card 6, checked below, is one that stays blank.
    ASSERT_EQ(page->m_pItemList->getContainer()->getChildrenCount(), 2u);
    EXPECT_EQ(labelOf(card(page, 0)->getChildByTag(3)), "6元");
    EXPECT_EQ(labelOf(card(page, 0)->getChildByTag(2)), "60元宝");
    EXPECT_TRUE(card(page, 0)->getChildByTag(8)->isVisible()) << "new";
    EXPECT_TRUE(card(page, 2)->getChildByTag(7)->isVisible()) << "hot";
    EXPECT_TRUE(card(page, 5)->getChildByTag(10)->isVisible()) << "20 % off";
    EXPECT_FALSE(card(page, 5)->getChildByTag(11)->isVisible());
    EXPECT_EQ(labelOf(card(page, 6)->getChildByTag(2)), "") << "no package fills it";
    EXPECT_EQ(page->getSelectedShopId(), "1");

    // Ids here run one ahead of card numbers: card 0 is "1" and card 4 is "5".
    static_cast<CCMenuItem*>(card(page, 4)->getChildByTag(4)->getChildByTag(5))->activate();
    EXPECT_EQ(page->getSelectedShopId(), "5");
    // The child with tag 1 marks the selected card, so it must go from card 0 when card 4 is
    // picked.
    EXPECT_FALSE(card(page, 0)->getChildByTag(1)->isVisible());
    EXPECT_EQ(labelOf(page->m_pLabelDesc), "一车元宝，含3280元宝。");
}

TEST_F(StoreLotteryTest, AStorePurchaseIsRedeemedWithTheServerAndItsRecordRemoved)
{
    // Starting at 10 gold makes the credits traceable: 10 + 60 = 70 after the first purchase, 70 +
    // 60 = 130 after the second.
    seedPlayer(R"({"user": {"gold": 10}})");
    startServer();
    CMStoreLottery* page = openPage();
    ASSERT_NE(page, nullptr);
    store->onButtonPurchase();
    // The payment is only recorded at this point. The loading overlay stays up until the purchase
    // is delivered and the server has answered.
    EXPECT_EQ(DesktopStore::requests(), (std::vector<std::string> {"pay com.vastmerel.gold60 x1"}));
    EXPECT_NE(store->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
    // Order matters: the payment is delivered first, a frame runs, and only then are the gateway's
    // replies delivered.
    DesktopStore::deliverPending();
    frames(1);
    deliverReplies();
    const std::vector<vmtest::GatewayRequest> sent = gatewayRequests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].name, "shop.place_order");
    EXPECT_EQ(sent[0].params.toCompactString(), R"(["1"])");
    EXPECT_EQ(sent[1].name, "shop.buy_exchange");
    EXPECT_FALSE(sent[1].params[0]["receipt"].stringOrEmpty().empty());
    EXPECT_EQ(playerData()["user"]["gold"].intOrZero(), 70);
    std::string receipt;
    std::string product;
    // A negative result means that no pending record was found.
    EXPECT_LT(findPendingIapRecord(receipt, product), 0) << "the record is gone once exchanged";
    EXPECT_EQ(store->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
    EXPECT_EQ(hud->refreshes, 1);

    // The same package again: a receipt of its own, credited again.
    store->onButtonPurchase();
    DesktopStore::deliverPending();
    frames(1);
    deliverReplies();
    // The request log was not cleared, so it holds both purchases: entries 0 and 1 from the first,
    // 2 and 3 from the second. Entry 3 is the second buy_exchange, compared with the first one's
    // receipt.
    const std::vector<vmtest::GatewayRequest> again = gatewayRequests();
    ASSERT_EQ(again.size(), 4u);
    EXPECT_NE(again[3].params[0]["receipt"].stringOrEmpty(), sent[1].params[0]["receipt"].stringOrEmpty());
    EXPECT_EQ(playerData()["user"]["gold"].intOrZero(), 130);
}

}  // namespace
