// The prices the store's pages show, read as a player reads them (the
// figure of a label, the currency of a picture), held by the ledger against
// what the development server took: a server that charges goods on sale
// their listed price is caught; the mended one, which takes the price shown,
// is not.
#include "app/desktop/visits/StorePrices.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/menus/CCMenuItem.h"
#include "game/shop/store/CMStoreArms.h"
#include "game/shop/store/CMStoreSamuri.h"
#include "tests/game/shop/shop_test.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

class StorePricesTest : public shoptest::ShopTest {
protected:
    template <class Page> Page* openPage(int tab)
    {
        store = openStore(tab);
        frames(20);  // the arms page fills a card a tick
        return store ? dynamic_cast<Page*>(store->_tabContents->getChildByTag(tab)) : nullptr;
    }
    JsonValue record()
    {
        JsonValue kept;
        EXPECT_TRUE(server().server().playerSnapshot(vmtest::GameServer::kPlayerUid, kept));
        return kept;
    }

    CMStore* store = nullptr;
};

TEST_F(StorePricesTest, TheLedgerCatchesAServerThatChargesTheListedPriceOfGoodsOnSale)
{
    seedPlayer(R"({"user": {"coin": 9000, "kizuna": 400, "gold": 200}})");
    startServer();
    const struct {
        const char* server;
        bool chargesListed;
        const char* difference;  // "" when the ledger finds none
    } servers[] = {
        {"the mended server", false, ""},
        {"a server that charges the listed price", true,
            "goods on sale: the store's goods 7 showed the price 40 gold, the server took 50 gold "
            "(gold 160 -> 110)"},
    };
    for (const auto& s : servers) {
        SCOPED_TRACE(s.server);
        server().server().setChargeListedPrices(s.chargesListed);
        CMStoreArms* page = openPage<CMStoreArms>(1);
        ASSERT_NE(page, nullptr);
        // Each currency as its picture shows it; row 7's sale price over
        // its listed one struck through.
        EXPECT_EQ(priceText(visits::armsPriceShown(page, "1")), "8000 coin");
        EXPECT_EQ(priceText(visits::armsPriceShown(page, "2")), "300 kizuna");
        EXPECT_EQ(priceText(visits::armsPriceShown(page, "3")), "20 gold");
        EXPECT_FALSE(visits::armsSaleShown(page, "3"));
        EXPECT_TRUE(visits::armsSaleShown(page, "7"));
        const ShownPrice shown = visits::armsPriceShown(page, "7");
        EXPECT_EQ(priceText(shown), "40 gold");

        const JsonValue before = record();
        static_cast<CCMenuItem*>(page->goodsSlot("7")->getChildByTag(4)->getChildByTag(5))->activate();
        store->onButtonPurchase();
        deliverReplies();
        Ledger ledger;
        ledger.setPrinting(false);
        ledger.notePurchase(
            "goods on sale", purchaseDifference("the store's goods 7", shown, before, record()));
        EXPECT_EQ(ledger.purchaseComparisons(), 1);
        const std::vector<std::string> expected =
            *s.difference ? std::vector<std::string> {s.difference} : std::vector<std::string> {};
        EXPECT_EQ(ledger.faults(), expected);
        store->removeFromParentAndCleanup(true);
    }
}

// A samurai card's price: its vouchers first, one a draw (the kinds its
// slot takes), then its figure in its currency for each draw left; a
// purchase a voucher pays takes the voucher and nothing else.
TEST_F(StorePricesTest, ASamuraiCardsPriceIsItsVouchersFirstThenItsCurrency)
{
    seedPlayer(R"({"user": {"coin": 50000}, "city": {"samuri": {"samurai_max": 60}},
        "item": {"a": {"iid": "400101", "num": 2}}})");
    startServer();
    CMStoreSamuri* page = openPage<CMStoreSamuri>(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(priceText(visits::samuraiPriceShown(page, 0, 1)), "1 item:400101");
    EXPECT_EQ(priceText(visits::samuraiPriceShown(page, 0, 5)), "2 item:400101 + 30000 coin");
    EXPECT_EQ(priceText(visits::samuraiPriceShown(page, 1, 1)), "200 kizuna");
    EXPECT_EQ(priceText(visits::samuraiPriceShown(page, 2, 1)), "1 item:400103,400101");

    const ShownPrice shown = visits::samuraiPriceShown(page, 0, 1);
    const JsonValue before = record();
    page->buyOne();
    deliverReplies();
    EXPECT_EQ(purchaseDifference("slot 1", shown, before, record()), "");
}

}  // namespace
