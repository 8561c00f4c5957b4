// The prices the store's pages show, read as a player reads them (the
// figure of a label, the currency of a picture), held by the ledger against
// what the development server took: a server that charges goods on sale
// their listed price is caught; the mended one, which takes the price shown,
// is not.
#include "app/desktop/visits/StorePrices.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/base/CCClock.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "game/equipment/EquipmentNavigation.h"
#include "game/equipment/research/MAccelerate.h"
#include "game/shop/store/CMStoreArms.h"
#include "game/shop/store/CMStoreSamuri.h"
#include "game/ui/panels/PanelLoaders.h"
#include "support/goods_sale_cases.h"
#include "support/time_zone.h"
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

// The speed-up panel's price of an item the player holds none of, held
// against what its purchase took: the items on sale at four fifths of
// their gold, sold by the development server's own handler.
TEST_F(StorePricesTest, TheLedgerCatchesAServerThatChargesTheSpeedUpPanelsItemItsListedPrice)
{
    vmtest::TimeZone zone(vmtest::kGoodsSaleZone);
    ASSERT_NO_FATAL_FAILURE(writePictures("content/images/equipment.json"));
    writeGamePanels("equipment", {"menu_accelerate"});
    registerEquipmentNavigation();
    registerPanelLoader(extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), "MAccelerate");
    JsonValue shop;
    for (int i = 0; i < 3; ++i) {
        JsonValue row = JsonValue::parseString(R"({"count": "1", "cost_money": "0", "cost_kizuna": "0",
            "isonsale": "1", "begin": "2023-11-15 07:00:00", "end": "2023-11-15 08:00:00"})");
        row["id"] = std::to_string(10 + i);
        row["uuid"] = MAccelerate::kItemIds[i];
        row["cost_gold"] = std::to_string(50 * (i + 1));
        row["discount"] = std::to_string(40 * (i + 1));
        shop["shop"]["base"][static_cast<std::size_t>(i)] = row;
    }
    DatModule::sharedDatModule()->_shopPage1 = shop;
    devserver::GameTables serverTables = devserver::GameTables::game();
    serverTables.edit("shoppage1") = shop;
    handleRequest("shop.buy_normal", vmtest::goodsSoldFrom(serverTables, vmtest::kGoodsSaleNow));
    seedPlayer(R"({"user": {"gold": 500}, "item": {}})");
    startServer();
    // The device's clock an hour behind the server's, as the login found it.
    CCClock::set(static_cast<long>(vmtest::kGoodsSaleNow - 3600), 0);
    DatModule::sharedDatModule()->_serverLoginData["time_diff"] = JsonValue(-3600LL);
    const struct {
        const char* server;
        bool chargesListed;
        int item;
        const char* shown;
        const char* difference;  // "" when the ledger finds none
    } servers[] = {
        {"the mended server", false, 0, "40 gold", ""},
        {"a server that charges the listed price", true, 1, "80 gold",
            "speed-up: the speed-up panel's item 2 showed the price 80 gold, the server took 100 gold "
            "(gold 460 -> 360)"},
    };
    for (const auto& s : servers) {
        SCOPED_TRACE(s.server);
        server().server().setChargeListedPrices(s.chargesListed);
        auto* panel = dynamic_cast<MAccelerate*>(loadCCBPanel(
            "menu_accelerate.ccbi", hud, extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr));
        ASSERT_NE(panel, nullptr) << allLines();
        hud->addChild(panel, 1001, 1001);
        frames(1);
        const ShownPrice shown = visits::acceleratePriceShown(panel, s.item);
        EXPECT_EQ(priceText(shown), s.shown);
        if (s.item == 1)
            panel->onButtonSelect2(nullptr);
        const JsonValue before = record();
        panel->onButtonUse(nullptr);
        deliverReplies();
        Ledger ledger;
        ledger.setPrinting(false);
        ledger.notePurchase("speed-up",
            purchaseDifference(
                "the speed-up panel's item " + std::to_string(s.item + 1), shown, before, record()));
        const std::vector<std::string> expected =
            *s.difference ? std::vector<std::string> {s.difference} : std::vector<std::string> {};
        EXPECT_EQ(ledger.faults(), expected);
        panel->removeFromParentAndCleanup(true);
    }
    CCClock::useSystemTime();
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
