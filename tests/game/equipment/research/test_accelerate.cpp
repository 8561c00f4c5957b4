// The speed-up panel: counts over stacks, shop prices in their row's
// currency (the store's rule, on the server's clock), the building key's
// city entry, the two countdowns, and the use and buy paths against the
// development server.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "engine/base/CCArray.h"
#include "engine/base/CCClock.h"
#include "engine/render/CCTextureCache.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCBMFontConfiguration.h"
#include "engine/text/CCLabelBMFont.h"
#include "engine/text/CCLabelTTF.h"
#include "game/equipment/equipment_panel_test.h"
#include "game/equipment/research/MAccelerate.h"
#include "game/foundation/data/TableLookups.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/EquipmentLink.h"
#include "game/ui/panels/PanelLoading.h"
#include "support/goods_sale_cases.h"
#include "support/recording_links.h"
#include "support/time_zone.h"
#include "tools/devserver/HandlerKit.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

class AccelerateTest : public equipmenttest::EquipmentPanelTest {
protected:
    void SetUp() override
    {
        EquipmentPanelTest::SetUp();
        if (HasFatalFailure())
            return;
        writeGamePanels("equipment", {"menu_accelerate"});
        DatModule* data = DatModule::sharedDatModule();
        loadGameTables({{"shoppage1", &data->_shopPage1}});
        registerPanelLoader(extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), "MAccelerate");
        CCClock::set(static_cast<long>(std::time(nullptr)), 500000);
        hud = equipmenttest::RecordingHud::create();
        building = CCLayer::create();
        hud->addChild(building, 1, MAccelerate::kBuildingPanelTag);
        run(hud);
    }

    // A player whose `entry` upgrade ends `remaining` seconds from now, with
    // the given items and gold. Now is the game's clock, which the panel
    // counts down against: set in SetUp, it stands still while the server
    // starts and the seed goes in, however long a busy machine takes.
    static std::string playerWith(const std::string& items, int remaining,
        const std::string& entry = "barrack", int gold = 1000, int templeLevel = 10)
    {
        ccTimeValue clock;
        CCClock::now(&clock);
        const long now = clock.tv_sec;
        return R"({"user": {"gold": )" + std::to_string(gold) + R"(, "coin": 100},
            "item": )" +
            items + R"(,
            "city": {")" +
            entry + R"(": {"lv": 3, "estimated": )" + std::to_string(now + remaining) + R"(},
                     "temple": {"lv": )" +
            std::to_string(templeLevel) + R"(, "estimated": 0}}})";
    }

    // The panel as a building panel opens it: loaded, its key handed over
    // through the link, added to the HUD.
    MAccelerate* open(const std::string& seed, const std::string& key = "barrack")
    {
        // A later seed replaces the items and the city of an earlier one.
        if (server().isRunning())
            seedPlayer(R"({"item": null, "city": null})");
        seedPlayer(seed);
        if (!server().isRunning())
            startServer();
        // The device's clock ahead of the server's by as much, as the login found it.
        DatModule::sharedDatModule()->_serverLoginData["time_diff"] = JsonValue(deviceAhead);
        MAccelerate* panel = loadPanel<MAccelerate>("menu_accelerate.ccbi", building);
        EXPECT_NE(panel, nullptr) << allLines();
        if (!panel)
            return nullptr;
        centerPanel(panel);
        EXPECT_TRUE(EquipmentLinks::get().setAccelerateBuildingKey(panel, key));
        hud->addChild(panel, 1001, 1001);
        frames(1);
        return panel;
    }
    std::string shown(const char* name) { return text(member(name)); }
    bool visible(const char* name) { return member(name)->isVisible(); }

    equipmenttest::RecordingHud* hud = nullptr;
    CCLayer* building = nullptr;
    long long deviceAhead = 0;
};

TEST_F(AccelerateTest, CountsPricesAndTheFirstOwnedItemAreShown)
{
    struct {
        const char* items;
        int selected;
        const char* caption;
        const char* counts[3];  // "" where the price shows instead
    } cases[] = {
        // Two stacks of the five-hour item add up.
        {R"({"b": {"iid": "301002", "num": 2}, "a": {"iid": "301002", "num": 3}})", 1, "item_hint_070",
            {"", "5", ""}},
        {R"({"a": {"iid": "301003", "num": 1}})", 2, "item_hint_070", {"", "", "1"}},
        {R"({"a": {"iid": "7001", "num": 4}})", 0, "item_hint_071", {"", "", ""}},
    };
    for (const auto& c : cases) {
        MAccelerate* panel = open(playerWith(c.items, 3600));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->selectedIndex(), c.selected) << c.items;
        EXPECT_EQ(shown("m_pLabelBigButton"), getLocalizedString(c.caption)) << c.items;
        const char* prices[] = {"20", "45", "90"};  // the shop's gold column
        for (int i = 0; i < 3; ++i) {
            const std::string n = std::to_string(i + 1);
            const bool owned = c.counts[i][0] != '\0';
            EXPECT_EQ(visible(("m_pLabelNum" + n).c_str()), owned) << c.items << " " << n;
            EXPECT_EQ(visible(("m_pLabelCoin" + n).c_str()), !owned) << c.items << " " << n;
            EXPECT_EQ(visible(("m_pSpriteCoin" + n).c_str()), !owned) << c.items << " " << n;
            EXPECT_EQ(shown(("m_pLabelCoin" + n).c_str()), owned ? "0" : prices[i]) << c.items << " " << n;
            if (owned)
                EXPECT_EQ(text(member(("m_pLabelNum" + n).c_str())), c.counts[i]);
        }
        panel->removeFromParentAndCleanup(true);
    }
}

// The counts are bitmap-font labels in the font the build drew: an owned
// item's count is written into its label and drawn, one glyph of the font
// per digit, side by side.
TEST_F(AccelerateTest, TheCountsAreBitmapFontLabelsThatDrawTheirNumber)
{
    MAccelerate* panel =
        open(playerWith(R"({"a": {"iid": "301001", "num": 12}, "b": {"iid": "301002", "num": 7}})", 3600));
    ASSERT_NE(panel, nullptr);
    const struct {
        const char* member;
        const char* count;
    } cases[] = {{"m_pLabelNum1", "12"}, {"m_pLabelNum2", "7"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        CCLabelBMFont* label = member<CCLabelBMFont>(c.member);
        ASSERT_NE(label, nullptr) << "not a bitmap-font label";
        ASSERT_NE(label->getConfiguration(), nullptr) << "no font: " << allLines();
        EXPECT_TRUE(label->isVisible());
        EXPECT_STREQ(label->getString(), c.count);
        std::vector<CCSprite*> glyphs;
        for (unsigned i = 0; i < label->getChildrenCount(); ++i) {
            CCSprite* glyph = dynamic_cast<CCSprite*>(label->getChildren()->objectAtIndex(i));
            if (glyph && glyph->isVisible())
                glyphs.push_back(glyph);
        }
        ASSERT_EQ(glyphs.size(), std::strlen(c.count));
        float right = -1.0f;
        for (size_t k = 0; k < glyphs.size(); ++k) {
            const CCBMFontCharDef* digit = label->getConfiguration()->getCharDef(c.count[k]);
            ASSERT_NE(digit, nullptr);
            EXPECT_TRUE(glyphs[k]->getTextureRect().equals(digit->rect));
            EXPECT_GT(glyphs[k]->getPositionX(), right);
            right = glyphs[k]->getPositionX();
        }
        EXPECT_GT(label->getContentSize().width, 0.0f);
    }
    EXPECT_FALSE(visible("m_pLabelNum3"));
}

// Each item shows the price of the row a purchase names (the first that
// sells it), as the store prices its goods (a sale while its window holds
// the server's clock, here a day behind the device's), beside its
// currency's picture; a player short of that currency is told so and
// nothing is sent, else the development server takes what was shown.
TEST_F(AccelerateTest, EachItemShowsItsRowsPriceInItsCurrencyAndIsBoughtAtIt)
{
    vmtest::TimeZone zone(vmtest::kGoodsSaleZone);
    const JsonValue shop = JsonValue::parseString(R"({"shop": {"base": [
        {"id": "1", "uuid": "301001", "count": "1", "cost_money": "0", "cost_kizuna": "30", "cost_gold": "50"},
        {"id": "2", "uuid": "301002", "count": "1", "cost_money": "50", "cost_kizuna": "0", "cost_gold": "0",
            "isonsale": "1", "discount": "40", "begin": "2023-11-15 07:00:00", "end": "2023-11-15 08:00:00"},
        {"id": "3", "uuid": "301003", "count": "1", "cost_money": "0", "cost_kizuna": "0", "cost_gold": "90"},
        {"id": "4", "uuid": "301003", "count": "1", "cost_money": "5", "cost_kizuna": "0", "cost_gold": "0"}]}})");
    DatModule::sharedDatModule()->_shopPage1 = shop;
    devserver::GameTables serverTables = devserver::GameTables::game();
    serverTables.edit("shoppage1") = shop;
    handleRequest("shop.buy_normal", vmtest::goodsSoldFrom(serverTables, vmtest::kGoodsSaleNow));
    deviceAhead = 86400;
    CCClock::set(static_cast<long>(vmtest::kGoodsSaleNow + deviceAhead), 0);

    const struct {
        GoodsCurrency currency;
        const char* member;
    } currencies[] = {
        {GoodsCurrency::Coin, "coin"}, {GoodsCurrency::Kizuna, "kizuna"}, {GoodsCurrency::Gold, "gold"}};
    const struct {
        const char* user;
        int item;
        const char* refusal;  // null: bought
        const char* member;  // what pays it
        int taken;
    } cases[] = {
        {R"({"coin": 39, "kizuna": 900, "gold": 900})", 1, "sys_error1100", "coin", 0},
        {R"({"coin": 40, "kizuna": 0, "gold": 0})", 1, nullptr, "coin", 40},
        {R"({"coin": 900, "kizuna": 29, "gold": 900})", 0, "sys_error1103", "kizuna", 0},
        {R"({"coin": 0, "kizuna": 30, "gold": 0})", 0, nullptr, "kizuna", 30},
        {R"({"coin": 900, "kizuna": 900, "gold": 89})", 2, "item_hint_030", "gold", 0},
        {R"({"coin": 0, "kizuna": 0, "gold": 90})", 2, nullptr, "gold", 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " buys item " + std::to_string(c.item + 1));
        JsonValue seed = JsonValue::parseString(playerWith(R"({})", 3600));
        seed["user"] = JsonValue::parseString(c.user);
        MAccelerate* panel = open(seed.toCompactString());
        ASSERT_NE(panel, nullptr);
        const char* const prices[] = {"30 kizuna", "40 coin", "90 gold"};
        for (int i = 0; i < 3; ++i) {
            std::string currency;
            for (const auto& known : currencies)
                if (panel->currencyIcon(i)->getTexture() ==
                    CCTextureCache::sharedTextureCache()->addImage(
                        MAccelerate::currencyPicture(known.currency)))
                    currency = known.member;
            EXPECT_EQ(text(panel->priceLabel(i)) + " " + currency, prices[i]) << "item " << i + 1;
        }

        (panel->*(c.item == 0       ? &MAccelerate::onButtonSelect1
                     : c.item == 1 ? &MAccelerate::onButtonSelect2
                                   : &MAccelerate::onButtonSelect3))(nullptr);
        hud->messages.clear();
        server().forgetRequests();
        panel->onButtonUse(nullptr);
        deliverReplies();
        if (c.refusal) {
            EXPECT_TRUE(gatewayRequests().empty());
            EXPECT_EQ(hud->messages, std::vector<std::string> {getLocalizedString(c.refusal)});
        } else {
            ASSERT_EQ(gatewayRequests().size(), 1u) << allLines();
            EXPECT_EQ(
                gatewayRequests()[0].params.toCompactString(), "[\"" + std::to_string(c.item + 1) + "\"]");
        }
        for (const auto& known : currencies)
            EXPECT_EQ(seed["user"][known.member].intOrZero() - playerData()["user"][known.member].intOrZero(),
                std::string(known.member) == c.member ? c.taken : 0)
                << known.member;
        panel->removeFromParentAndCleanup(true);
    }
}

TEST_F(AccelerateTest, TheCountdownsFollowTheSelectionAndTheKeysEntry)
{
    // 3 h 10 min left on the barrack.
    MAccelerate* panel = open(playerWith(R"({})", 3 * 3600 + 600));
    ASSERT_NE(panel, nullptr);
    struct {
        void (MAccelerate::*select)(CCObject*);
        const char* after;
    } cases[] = {{&MAccelerate::onButtonSelect1, "01:09:59"}, {&MAccelerate::onButtonSelect2, "00:00:00"},
        {&MAccelerate::onButtonSelect3, "00:00:00"}};
    for (const auto& c : cases) {
        (panel->*c.select)(nullptr);
        // The labels follow on the next one-second tick.
        stepSeconds(1.0);
        EXPECT_EQ(shown("m_pLabelCDCurr").substr(0, 5), "03:09");
        EXPECT_EQ(shown("m_pLabelCDAfterUsingItem").substr(0, 5), std::string(c.after).substr(0, 5));
    }
    panel->removeFromParentAndCleanup(true);

    // The temple and the church share one key: the church's timer when the
    // temple's level reads -1. A key the city lacks reads as finished.
    struct {
        const char* entry;
        int templeLevel;
        const char* key;
        const char* remaining;
    } keys[] = {{"church", -1, "templechurch", "02:00"}, {"samuri", 10, "samuraibase", "02:00"},
        {"church", 10, "templechurch", "00:00"}, {"barrack", 10, "stable", "00:00"}};
    for (const auto& k : keys) {
        MAccelerate* keyed = open(playerWith("null", 7200, k.entry, 1000, k.templeLevel), k.key);
        ASSERT_NE(keyed, nullptr);
        EXPECT_EQ(keyed->getBuildingKey(), k.key);
        const std::string shownTime = text(member("m_pLabelCDCurr", keyed));
        if (std::string(k.remaining) == "00:00")
            EXPECT_EQ(shownTime, "00:00:00") << k.key << " " << k.entry;
        else
            // About two hours: the seconds the test took to get here may count.
            EXPECT_TRUE(shownTime.substr(0, 4) == "02:0" || shownTime.substr(0, 4) == "01:5")
                << k.key << " " << shownTime;
        // Reading a building the city lacks, or a player without items,
        // adds nothing to the player's data.
        EXPECT_FALSE(playerData()["city"].hasMember("stable"));
        EXPECT_FALSE(playerData().hasMember("item")) << k.key;
        keyed->removeFromParentAndCleanup(true);
    }
}

TEST_F(AccelerateTest, AUseSendsTheFirstStackOnceAndKeepsThePanelWhileTimeIsLeft)
{
    MAccelerate* panel = open(playerWith(
        R"({"s2": {"iid": "301001", "num": 1}, "s1": {"iid": "301001", "num": 2}, "s3": {"iid": "301003", "num": 1}})",
        5 * 3600));
    ASSERT_NE(panel, nullptr);
    vmtest::Installed<vmtest::RecordingCityLink> city;
    server().forgetRequests();
    tap(member("m_pLabelBigButton")->getParent());
    panel->onButtonUse(nullptr);  // a second press while the first is under way
    ASSERT_NE(panel->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
    deliverReplies();
    const std::vector<vmtest::GatewayRequest> requests = gatewayRequests();
    ASSERT_EQ(requests.size(), 1u) << allLines();
    EXPECT_EQ(requests[0].name, "backpack.use_item");
    EXPECT_EQ(requests[0].params.toCompactString(), R"(["s1",{"building_name":"barrack"}])");
    // Two hours off, and one of the stack left: the panel stays.
    EXPECT_EQ(panel->getParent(), hud);
    EXPECT_EQ(panel->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
    EXPECT_EQ(playerData()["item"]["s1"]["num"].intOrZero(), 1);
    EXPECT_EQ(shown("m_pLabelNum1"), "2");
    ASSERT_EQ(city.count("refreshBuildingTimers"), 1u);
    EXPECT_EQ(city.callsOf("refreshBuildingTimers")[0].node(), building);
    // The countdown follows on its next tick.
    stepSeconds(1.0);
    EXPECT_EQ(shown("m_pLabelCDCurr").substr(0, 2), "02");

    // The finishing item ends the upgrade and the panel with it (the game's
    // clock a little ahead, as the server's runs on while frames are stepped).
    CCClock::set(static_cast<long>(std::time(nullptr)) + 5, 0);
    panel->onButtonSelect3(nullptr);
    server().forgetRequests();
    panel->onButtonUse(nullptr);
    deliverReplies();
    ASSERT_EQ(gatewayRequests().size(), 1u);
    EXPECT_EQ(gatewayRequests()[0].params.toCompactString(), R"(["s3",{"building_name":"barrack"}])");
    EXPECT_EQ(building->getParent(), hud);
    EXPECT_EQ(hud->getChildByTag(1001), nullptr);
    EXPECT_TRUE(playerData()["item"]["s3"].holdsNull());
}

TEST_F(AccelerateTest, BuyingTakesTheShopRowOrTellsTheHudGoldIsShort)
{
    MAccelerate* panel = open(playerWith(R"({})", 3600, "barrack", 10));
    ASSERT_NE(panel, nullptr);
    server().forgetRequests();
    panel->onButtonUse(nullptr);
    frames(2);
    EXPECT_TRUE(gatewayRequests().empty());
    ASSERT_EQ(hud->messages.size(), 1u);
    EXPECT_EQ(hud->messages[0], getLocalizedString("item_hint_030"));
    EXPECT_EQ(hud->refreshes, 1);
    panel->removeFromParentAndCleanup(true);

    hud->messages.clear();
    MAccelerate* buyer = open(playerWith(R"({})", 3600, "barrack", 100));
    ASSERT_NE(buyer, nullptr);
    buyer->onButtonSelect2(nullptr);
    server().forgetRequests();
    buyer->onButtonUse(nullptr);
    deliverReplies();
    ASSERT_EQ(gatewayRequests().size(), 1u) << allLines();
    EXPECT_EQ(gatewayRequests()[0].name, "shop.buy_normal");
    EXPECT_EQ(gatewayRequests()[0].params.toCompactString(), R"(["11"])");
    ASSERT_EQ(hud->messages.size(), 1u);
    EXPECT_EQ(hud->messages[0], "加速令·五时辰" + getLocalizedString("item_hint_100"));
    // The bought item now shows as a count and is selected.
    EXPECT_EQ(buyer->selectedIndex(), 1);
    EXPECT_EQ(text(member("m_pLabelNum2", buyer)), "1");
    EXPECT_EQ(text(member("m_pLabelBigButton", buyer)), getLocalizedString("item_hint_070"));
}

TEST_F(AccelerateTest, ARefusedUseShowsTheAlertAndFreesTheButton)
{
    MAccelerate* panel = open(playerWith(R"({"s1": {"iid": "301001", "num": 1}})", 3600));
    ASSERT_NE(panel, nullptr);
    handleRequest("backpack.use_item", [](devserver::GatewayContext&) { return devserver::failure(1108); });
    panel->onButtonUse(nullptr);
    deliverReplies();
    NUIAlert* alert = dynamic_cast<NUIAlert*>(panel->getChildByTag(128));
    ASSERT_NE(alert, nullptr) << allLines();
    EXPECT_EQ(alert->getZOrder(), 128);
    EXPECT_EQ(playerData()["item"]["s1"]["num"].intOrZero(), 1);
    server().forgetRequests();
    panel->removeChildByTag(128, true);
    panel->onButtonUse(nullptr);
    deliverReplies();
    EXPECT_EQ(gatewayRequests().size(), 1u);
}

TEST_F(AccelerateTest, AUsesReplyAfterThePanelOrItsBuildingLeftTouchesNothingFreed)
{
    vmtest::Installed<vmtest::RecordingCityLink> city;
    const auto opened = [this]() -> CCNode* {
        hud = equipmenttest::RecordingHud::create();
        building = CCLayer::create();
        hud->addChild(building, 1, MAccelerate::kBuildingPanelTag);
        run(hud);
        return open(playerWith(R"({"s1": {"iid": "301001", "num": 2}})", 5 * 3600));
    };
    const auto use = [this](CCNode*) { tap(member("m_pLabelBigButton")->getParent()); };
    // With none of the chosen item left, the button buys one instead.
    const auto toBuy = [this]() -> CCNode* {
        hud = equipmenttest::RecordingHud::create();
        building = CCLayer::create();
        hud->addChild(building, 1, MAccelerate::kBuildingPanelTag);
        run(hud);
        MAccelerate* buyer = open(playerWith(R"({})", 3600, "barrack", 100));
        if (buyer)
            buyer->onButtonSelect2(nullptr);
        return buyer;
    };
    const auto buy = [](CCNode* panel) { static_cast<MAccelerate*>(panel)->onButtonUse(nullptr); };
    sweepLateReplies({
        {"the panel closed", "backpack.use_item", opened, use,
            [](CCNode* panel) { static_cast<MAccelerate*>(panel)->onButtonCloseForm(nullptr); }},
        {"the panel and its building closed", "backpack.use_item", opened, use,
            [this](CCNode* panel) {
                static_cast<MAccelerate*>(panel)->onButtonCloseForm(nullptr);
                building->removeFromParentAndCleanup(true);
            }},
        {"the screen gone", "backpack.use_item", opened, use, leaveScene()},
        {"a purchase, the panel closed", "shop.buy_normal", toBuy, buy,
            [](CCNode* panel) { static_cast<MAccelerate*>(panel)->onButtonCloseForm(nullptr); }},
        {"a purchase, the screen gone", "shop.buy_normal", toBuy, buy, leaveScene()},
    });
}

}  // namespace
