// The recharge page's payment routes: an order placed on the server, handed
// to every payment plug-in present with the map its service reads, the
// close-after-payment alert holding the order key, the check of the finished
// order, results the plug-ins report, and the page leaving the plug-ins when
// it goes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/base/CCString.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCUserDefault.h"
#include "game/foundation/device/DeviceHelper.h"
#include "game/foundation/plugins/PluginManager.h"
#include "game/foundation/plugins/ProtocolDynamic.h"
#include "game/foundation/plugins/ProtocolIAP.h"
#include "game/foundation/plugins/desktop/DesktopAnalytics.h"
#include "game/foundation/store/IapModule.h"
#include "game/foundation/store/desktop/DesktopStore.h"
#include "game/shop/shop_test.h"
#include "game/shop/store/CMStoreLottery.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGVList.h"
#include "tools/devserver/HandlerKit.h"

using namespace engine;
using engine::plugin::PayResultListener;
using engine::plugin::PluginFactory;
using engine::plugin::PluginManager;
using engine::plugin::PluginProtocol;
using engine::plugin::ProtocolDynamic;
using engine::plugin::ProtocolIAP;
using engine::plugin::StringMap;
using JsonBox::JsonValue;

namespace {

// This name appears twice on purpose: SetUp writes it into router.lua as ProtocolType, and the
// plug-in table registers a factory under it. The channel route is found through the configured
// type, so the two must stay the same text.
constexpr const char* kChannelPlugin = "RecordingChannelPay";

// What a payment plug-in was asked: the maps it was handed and whether it was
// put in debug mode.
struct PaymentLog {
    // One entry for each payment call, in call order and stored as a copy. Tests check the size as
    // well as the content, so a route that paid twice would show up here.
    std::vector<StringMap> orders;
    bool debug = false;
};

// Two recorders are needed because payment plug-ins come in two unrelated interfaces: this one is
// asked through purchase() with a map it could change, the other through payForProduct() with a
// const map. Both write the same PaymentLog, so logOf() can hide the difference from the tests.
class RecordingDynamicPay : public ProtocolDynamic {
public:
    const char* getRegisteredName() override { return "recording dynamic pay"; }
    void purchase(StringMap& order) override { log.orders.push_back(order); }
    void setDebugMode(bool on) override { log.debug = on; }
    PaymentLog log;
};

class RecordingIapPay : public ProtocolIAP {
public:
    const char* getRegisteredName() override { return "recording iap pay"; }
    const char* getVersionText() override { return "1"; }
    void payForProduct(const StringMap& order) override { log.orders.push_back(order); }
    void setDebugMode(bool on) override { log.debug = on; }
    PaymentLog log;
};

// The plug-ins a test installs; the others' factories make nothing, so the
// registry answers null for them as for a name it never heard.
std::set<std::string>& installed()
{
    // The factories below are lambdas without captures and cannot reach a fixture's members, so
    // the set lives in a function static they can all call. It outlasts each test, which is why
    // TearDown clears it.
    static std::set<std::string> names;
    return names;
}

template <class Plugin> PluginProtocol* makeIfInstalled(const char* name)
{
    // The set is read when the factory runs, not when it is registered. That lets SetUp register
    // the whole table first and each test choose its plug-ins afterwards.
    return installed().count(name) ? new Plugin() : nullptr;
}

struct PaymentPlugin {
    const char* name;
    PluginFactory factory;
};
// One table drives both registering in SetUp and unloading in TearDown, so a route added here gets
// both. A factory takes no argument, so each entry repeats its name inside the lambda; the two
// spellings must match or the plug-in is looked for under the wrong name and stays absent.
const PaymentPlugin kPaymentPlugins[] = {
    {"DynamicWdjPay", [] { return makeIfInstalled<RecordingDynamicPay>("DynamicWdjPay"); }},
    {"IAPGrlpay", [] { return makeIfInstalled<RecordingIapPay>("IAPGrlpay"); }},
    {"IAPAlipay", [] { return makeIfInstalled<RecordingIapPay>("IAPAlipay"); }},
    {kChannelPlugin, [] { return makeIfInstalled<RecordingDynamicPay>(kChannelPlugin); }},
    {"IAPChinaMobile", [] { return makeIfInstalled<RecordingIapPay>("IAPChinaMobile"); }},
    {"IAPGooglePlay", [] { return makeIfInstalled<RecordingIapPay>("IAPGooglePlay"); }},
    {"DynamicQihooPay", [] { return makeIfInstalled<RecordingDynamicPay>("DynamicQihooPay"); }},
    {"DynamicDJGame", [] { return makeIfInstalled<RecordingDynamicPay>("DynamicDJGame"); }},
};

// Returns the log inside the live plug-in, so the pointer lasts no longer than the plug-in stays
// loaded. A name that is not installed gives a null plugin, both casts of null give null, and the
// result is nullptr.
const PaymentLog* logOf(const std::string& name)
{
    PluginProtocol* plugin = PluginManager::sharedPluginManager()->getPlugin(name.c_str());
    if (RecordingDynamicPay* dynamic = dynamic_cast<RecordingDynamicPay*>(plugin))
        return &dynamic->log;
    if (RecordingIapPay* iap = dynamic_cast<RecordingIapPay*>(plugin))
        return &iap->log;
    return nullptr;
}

// Casts to the two interfaces, not to the recorders, because the listener is kept by the protocol
// classes themselves. A null result can mean no plug-in or no listener, so tests first show the
// plug-in is there or that the page was its listener.
PayResultListener* listenerOf(const std::string& name)
{
    PluginProtocol* plugin = PluginManager::sharedPluginManager()->getPlugin(name.c_str());
    if (ProtocolDynamic* dynamic = dynamic_cast<ProtocolDynamic*>(plugin))
        return dynamic->getPayResultListener();
    if (ProtocolIAP* iap = dynamic_cast<ProtocolIAP*>(plugin))
        return iap->getPayResultListener();
    return nullptr;
}

// The order the scripted server places: its transaction id and the
// channel's order data.
JsonValue placedOrder(devserver::GatewayContext& context)
{
    // The transaction id and the order id differ deliberately: some routes put T77 on their alert
    // and others O77, and equal values could not tell the two apart. The submit time and cpparam
    // are there to be found again in the maps of the routes that pass them on.
    JsonValue reply = devserver::Changes(context).reply();
    reply["transaction_id"] = "T77";
    reply["order_data"]["order_id"] = "O77";
    reply["order_data"]["submit_time"] = "1700000000";
    reply["order_data"]["cpparam"] = "cp77";
    return reply;
}

// Fixture that gives each test a clean set of singletons, the plug-in table and a channel
// configuration. The usual order is startAsNobu(), an optional scripted handler, installed(),
// openPage() and then buy(), since buy() works through the store that openPage() saved.
class StorePaymentTest : public shoptest::ShopTest {
protected:
    void SetUp() override
    {
        ShopTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so it must be asked for
        // here; otherwise the lines below would go on with a half-built ground.
        if (HasFatalFailure())
            return;
        // These objects are shared by the whole process. Purging them first keeps saved settings,
        // store state and recorded analytics calls of an earlier test out of this one.
        CCUserDefault::purgeSharedUserDefault();
        IapModuleImpl::purgeSharedIapModuleImpl();
        DesktopStore::reset();
        DesktopAnalytics::clear();
        for (const PaymentPlugin& plugin : kPaymentPlugins)
            PluginManager::sharedPluginManager()->registerPlugin(plugin.name, plugin.factory);
        // The three values come back in the expectations: ProtocolType picks the channel plug-in,
        // ChannelType 7 is the second parameter of shop.place_order, and td-7 closes the recorded
        // charge request.
        ASSERT_TRUE(fixtures::writeFile(dir.file("router.lua"),
            std::string("ProtocolType = \"") + kChannelPlugin +
                "\"\nChannelType = \"7\"\nTalkingDataChannelID = \"td-7\"\n"));
    }
    void TearDown() override
    {
        // Unloads the whole table, installed or not, so no recorder with its log and listener
        // lives on into the next test under the same name.
        for (const PaymentPlugin& plugin : kPaymentPlugins)
            PluginManager::sharedPluginManager()->unloadPlugin(plugin.name);
        installed().clear();
        IapModuleImpl::purgeSharedIapModuleImpl();
        DesktopStore::reset();
        ShopTest::TearDown();
        CCUserDefault::purgeSharedUserDefault();
    }

    // Logs in as a player whose figures the channel maps carry.
    void startAsNobu()
    {
        // Each figure can be traced in a map: uid 10001 becomes roleId, Nobu becomes roleName and
        // headquarters level 12 becomes roleLevel. The 10 gold is the starting point from which
        // the later tests measure a credit.
        seedPlayer(
            R"({"user": {"uid": "10001", "username": "Nobu", "gold": 10}, "city": {"hq": {"lv": 12}}})");
        ASSERT_NO_FATAL_FAILURE(startServer());
        DatModule* data = DatModule::sharedDatModule();
        // Server 2 and login uid u-9 are joined with the transaction id into 2_u-9_T77 for one
        // route, while the channel map carries the server id, its name and the router url as
        // zoneId, zoneName and loginServer. The saved username is the account of the Google Play
        // map.
        data->_currentServer["server_id"] = 2;
        data->_currentServer["server_name"] = "s2-Owari";
        data->_routerConfig["url"] = "http://gate.example/route";
        data->_loginData["data"]["player_data"]["uid"] = "u-9";
        CCUserDefault::sharedUserDefault()->setStringForKey("username", "nobu@example");
    }

    // Opens the store on tab 2 and keeps it in the store member, which heldAlert() and buy() read.
    // Returns null when the store did not open or the tab holds another page, so callers assert on
    // the result.
    CMStoreLottery* openPage()
    {
        store = openStore(2);
        return store ? dynamic_cast<CMStoreLottery*>(store->_tabContents->getChildByTag(2)) : nullptr;
    }
    static void select(CMStoreLottery* page, int n)
    {
        CCArray* rows = page->m_pItemList->getContainer()->getChildren();
        // Packages lie four to a row: the quotient picks the row and the remainder is the card's
        // tag inside it. For n = 4 that is row 1, tag 0, the fifth package. Nothing is checked, so
        // n must name a card that exists.
        CCNode* card =
            static_cast<CCNode*>(rows->objectAtIndex(static_cast<unsigned int>(n / 4)))->getChildByTag(n % 4);
        static_cast<CCMenuItem*>(card->getChildByTag(4)->getChildByTag(5))->activate();
    }
    // Buys the selected package through the store's purchase button and lets
    // the server answer.
    void buy()
    {
        // Needs a store from openPage(). The request is sent by the press, but the plug-ins are
        // asked only once the reply has been delivered, so the logs are worth reading after this
        // returns.
        store->onButtonPurchase();
        deliverReplies();
    }
    // Tag 128 is shared by the loading overlay and the alerts that replace it. The cast tells them
    // apart: null means that loading is still shown or that nothing is there.
    NUIAlert* heldAlert() const { return dynamic_cast<NUIAlert*>(store->getChildByTag(128)); }
    static std::string keyOf(CCNode* node)
    {
        CCString* key = node ? dynamic_cast<CCString*>(node->getUserObject()) : nullptr;
        return key ? key->getCString() : "<none>";
    }
    static std::string textOf(CCLabelTTF* label)
    {
        return label && label->getString() ? label->getString() : "<none>";
    }
    static std::vector<std::string> analytics(const std::string& operation)
    {
        // Filters the recorded calls by operation, so a test can compare whole described lines
        // without being disturbed by other analytics the page sends.
        std::vector<std::string> lines;
        for (const DesktopAnalytics::Call& call : DesktopAnalytics::calls())
            if (call.operation == operation)
                lines.push_back(call.describe());
        return lines;
    }

    // A plain pointer that keeps nothing alive. Each openPage() replaces it, and after the store
    // is removed it must not be used until then.
    CMStore* store = nullptr;
};

// Each route alone: the map its plug-in is handed for the 328-yuan package,
// whether it is put in debug mode and listened to, and the alert left on the
// store with the route's button and order key.
TEST_F(StorePaymentTest, EachRouteHandsItsPluginItsMapAndLeavesItsAlert)
{
    ASSERT_NO_FATAL_FAILURE(startAsNobu());
    handleRequest("shop.place_order", placedOrder);
    const std::string name = itemColumn("903280", "name_sc");
    const std::string accept = text("globe_accpect");
    const std::string appName = DeviceHelper::sharedDeviceHelper()->getAppName();
    // Derived from the order and the selected package: order id, package name, 328 yuan, the
    // currency, 3280 gold and the configured channel id. Only the routes marked as tracked below
    // are expected to report it.
    const std::string chargeRequest = "game onChargeRequest [O77] [" + name + "] [328] [CNY] [3280] [td-7]";
    // One row for each route. Prices differ in unit: some maps carry 328 in yuan, others 32800,
    // which is 328 times 100. The consume code 005 is package id 5 padded to three digits. The key
    // column says which of the two ids the alert must hold for the later check.
    const struct {
        const char* plugin;
        StringMap map;
        bool debug;
        bool listens;
        std::string button;
        const char* key;
        bool tracked;
    } routes[] = {
        {"DynamicWdjPay",
            {{"productDesc", "10"}, {"productPrice", "32800"}, {"WdjPayOutOrderNo", "O77"},
                {"productName", name}},
            true, false, "关闭", "T77", false},
        {"IAPGrlpay",
            {{"GlrPayConversionRatio", "10"}, {"GlrPayPromptMessage", "购买3280元宝"},
                {"GlrPayPrivateData", "2_u-9_T77"}, {"GlrPayPaymoney", "32800"}},
            false, false, "关闭", "T77", false},
        {"IAPAlipay",
            {{"productDesc", "10"}, {"productName", "购买3280元宝"}, {"alipayOutTradeNo", "O77"},
                {"productPrice", "328"}},
            false, true, "关闭", "O77", true},
        {kChannelPlugin,
            {{"order_id", "O77"}, {"submit_time", "1700000000"}, {"productCPParam", "cp77"},
                {"loginServer", "http://gate.example/route"}, {"productPrice", "328"}, {"productId", "5"},
                {"productName", name}, {"productDesc", "10"}, {"productConsumeCode", "005"}, {"waresid", "5"},
                {"exchangrate", "18"}, {"roleId", "10001"}, {"roleName", "Nobu"}, {"roleLevel", "12"},
                {"zoneId", "2"}, {"zoneName", "s2-Owari"}},
            true, true, accept, "O77", true},
        {"IAPChinaMobile",
            {{"productDesc", "10"}, {"productConsumeCode", "005"}, {"productCPParam", "cp77"},
                {"productPrice", "32800"}, {"productName", name}},
            true, false, "关闭", "T77", false},
        {"IAPGooglePlay",
            {{"productDesc", "10"}, {"productSku", "premium"}, {"account", "nobu@example"},
                {"productPrice", "32800"}, {"productName", name}},
            true, true, "关闭", "T77", true},
        {"DynamicQihooPay",
            {{"productPrice", "32800"}, {"productId", "5"}, {"productName", name}, {"order_id", "O77"},
                {"appName", appName}, {"appUserName", "Nobu"}, {"appUserId", "10001"}},
            true, true, "关闭", "O77", false},
        {"DynamicDJGame", {{"productPrice", "328"}, {"orderId", "O77"}}, false, true, accept, "O77", false},
    };
    for (const auto& route : routes) {
        SCOPED_TRACE(route.plugin);
        // Assigning replaces the whole set, so the plug-in of the round before is no longer
        // offered and the page finds exactly one route.
        installed() = {route.plugin};
        DesktopAnalytics::clear();
        server().forgetRequests();
        CMStoreLottery* page = openPage();
        ASSERT_NE(page, nullptr) << allLines();
        // Index 4 is the package with id 5, and it is not the first card, so the request below
        // also proves that the selection was used: its parameters are package 5 and channel type
        // 7.
        select(page, 4);
        buy();

        const std::vector<vmtest::GatewayRequest> sent = gatewayRequests();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].name, "shop.place_order");
        EXPECT_EQ(sent[0].params.toCompactString(), R"(["5","7"])");
        const PaymentLog* log = logOf(route.plugin);
        ASSERT_NE(log, nullptr);
        ASSERT_EQ(log->orders.size(), 1u);
        // Compares the complete map, so an extra key fails as surely as an absent or wrong one.
        EXPECT_EQ(log->orders[0], route.map);
        EXPECT_EQ(log->debug, route.debug);
        // For a route that does not listen the expected value is null, which proves that the page
        // left that plug-in alone and did not merely fail to react to it.
        EXPECT_EQ(listenerOf(route.plugin), route.listens ? page : nullptr);
        EXPECT_EQ(analytics("onChargeRequest"),
            route.tracked ? std::vector<std::string> {chargeRequest} : std::vector<std::string> {});

        NUIAlert* alert = heldAlert();
        ASSERT_NE(alert, nullptr) << "the loading overlay gave way to the alert";
        EXPECT_EQ(alert->getZOrder(), 128);
        EXPECT_EQ(textOf(alert->getLabelText()), "支付完成后请关闭本窗口");
        EXPECT_EQ(textOf(alert->getLabelButtonOKText()), route.button);
        EXPECT_EQ(keyOf(alert), route.key);
        // One overlay in total: the alert took the place of the loading layer and does not lie on
        // top of it.
        EXPECT_EQ(overlays(store).size(), 1u);
        if (route.plugin == std::string(kChannelPlugin))
            EXPECT_TRUE(alert->getPosition().equals(CCPoint(0, 0)));

        // The store goes while its plug-in is still loaded, so the page can take itself off as
        // listener before the plug-in is dropped. The next round starts with neither.
        store->removeFromParentAndCleanup(true);
        PluginManager::sharedPluginManager()->unloadPlugin(route.plugin);
    }
}

// The channel's ware id and rate come from the price tiers; a price no tier
// lists sends both empty.
TEST_F(StorePaymentTest, TheChannelNamesTheWareAndRateOfThePriceTier)
{
    ASSERT_NO_FATAL_FAILURE(startAsNobu());
    handleRequest("shop.place_order", placedOrder);
    installed() = {kChannelPlugin};
    CMStoreLottery* page = openPage();
    ASSERT_NE(page, nullptr) << allLines();
    // A reference into the shop data, so the loop can change the price of the first package in
    // place; no card is selected in this test, and the purchases are of that one. The size_t
    // spells out that 0 is an index and not a null key.
    JsonValue& first = DatModule::sharedDatModule()->_shopPage2["shop"]["base"][size_t(0)];
    // The tier is matched on the text of the price, not on its number: 6.0 is sent as price 6 yet
    // finds no tier. Text that does not start with a number, such as x6, and empty text are sent
    // as price 0.
    const struct {
        const char* rmb;
        const char* waresId;
        const char* rate;
        const char* price;
    } tiers[] = {{"6", "1", "17", "6"}, {"30", "2", "18", "30"}, {"50", "3", "18", "50"},
        {"128", "4", "17", "128"}, {"328", "5", "18", "328"}, {"648", "6", "19", "648"}, {"98", "", "", "98"},
        {"6.0", "", "", "6"}, {"", "", "", "0"}, {"x6", "", "", "0"}};
    const PaymentLog* log = logOf(kChannelPlugin);
    ASSERT_NE(log, nullptr);
    for (const auto& tier : tiers) {
        SCOPED_TRACE(std::string("rmb \"") + tier.rmb + "\"");
        first["rmb"] = tier.rmb;
        // The same plug-in serves all rounds and its log keeps growing, so each round counts from
        // the size it found and reads the last entry.
        const size_t before = log->orders.size();
        buy();
        ASSERT_EQ(log->orders.size(), before + 1);
        const StringMap& map = log->orders.back();
        // at() throws for an absent key, so a price without a tier must still send both keys, with
        // empty values.
        EXPECT_EQ(map.at("waresid"), tier.waresId);
        EXPECT_EQ(map.at("exchangrate"), tier.rate);
        EXPECT_EQ(map.at("productPrice"), tier.price);
    }
}

// Two routes at once: both are paid and the later route's alert stays. A
// reported failure replaces it after the next scheduler pass; a success only
// reports the charge of the order the alert holds, and a result with no
// order key on the store shows nothing.
TEST_F(StorePaymentTest, ResultsReportedByAPluginShowOnTheNextPass)
{
    ASSERT_NO_FATAL_FAILURE(startAsNobu());
    handleRequest("shop.place_order", placedOrder);
    // The first of these routes would leave T77 on its alert and does not listen; the second
    // leaves O77 and does. The key and the listener therefore both show which route came last.
    installed() = {"DynamicWdjPay", "DynamicDJGame"};
    CMStoreLottery* page = openPage();
    ASSERT_NE(page, nullptr) << allLines();
    buy();
    EXPECT_EQ(logOf("DynamicWdjPay")->orders.size(), 1u);
    EXPECT_EQ(logOf("DynamicDJGame")->orders.size(), 1u);
    ASSERT_EQ(overlays(store).size(), 1u);
    EXPECT_EQ(keyOf(heldAlert()), "O77") << "the later route's alert";
    PayResultListener* listener = listenerOf("DynamicDJGame");
    ASSERT_EQ(listener, page);

    // Result 0 is the success and the other values used here are failures. The call only records
    // the result; the page acts on it in a later scheduler pass, which the frames(2) calls
    // provide.
    listener->onPaymentResult(0, "");
    EXPECT_TRUE(analytics("onChargeSuccess").empty()) << "nothing before the next pass";
    frames(2);
    EXPECT_EQ(analytics("onChargeSuccess"), std::vector<std::string> {"game onChargeSuccess [O77]"});
    EXPECT_EQ(keyOf(heldAlert()), "O77") << "a success leaves the alert";

    listener->onPaymentResult(4, "余额不足");
    EXPECT_EQ(keyOf(heldAlert()), "O77");
    frames(2);
    NUIAlert* failure = heldAlert();
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(textOf(failure->getLabelText()), "余额不足");
    EXPECT_EQ(textOf(failure->getLabelButtonOKText()), text("globe_accpect"));
    // Without a key the new alert cannot start an order check, and it also closes the door on
    // later results, as the next steps show.
    EXPECT_EQ(keyOf(failure), "<none>");
    EXPECT_EQ(failure->getZOrder(), 128);
    EXPECT_EQ(overlays(store).size(), 1u);

    // The failure alert holds no order: later results change nothing.
    listener->onPaymentResult(0, "");
    listener->onPaymentResult(5, "again");
    frames(2);
    // The same pointer as before proves that the alert was not replaced by a new one with the text
    // of the second failure.
    EXPECT_EQ(heldAlert(), failure);
    EXPECT_EQ(analytics("onChargeSuccess").size(), 1u);
    // The other way to have no order: nothing at all under tag 128. A late failure must not bring
    // an alert back after the player has closed it.
    store->removeChildByTag(128, true);
    listener->onPaymentResult(5, "gone");
    frames(2);
    EXPECT_EQ(store->getChildByTag(128), nullptr);
}

// The alert's button asks the server once whether the order is finished;
// the server credits the package's gold, the nearest HUD shows it and the
// overlay goes. Without an order key on the store nothing is asked.
TEST_F(StorePaymentTest, TheAlertsButtonChecksTheOrderAndTheNearestHudShowsTheGold)
{
    ASSERT_NO_FATAL_FAILURE(startAsNobu());
    installed() = {kChannelPlugin};
    CMStoreLottery* page = openPage();
    ASSERT_NE(page, nullptr) << allLines();
    // No handler is scripted here, so the development server places a real order of its own. Its
    // id is unknown beforehand, which is why it is read back from the map the plug-in received.
    buy();
    NUIAlert* alert = heldAlert();
    ASSERT_NE(alert, nullptr) << allLines();
    const std::string orderId = logOf(kChannelPlugin)->orders.at(0).at("order_id");
    EXPECT_EQ(keyOf(alert), orderId);
    EXPECT_EQ(playerData()["user"]["gold"].intOrZero(), 10) << "nothing credited before the check";

    server().forgetRequests();
    alert->onButtonOk(alert->getMenuItemButtonOK());
    EXPECT_NE(dynamic_cast<LoadingLayer*>(store->getChildByTag(128)), nullptr)
        << "the alert gave way to loading";
    deliverReplies();
    const std::vector<vmtest::GatewayRequest> sent = gatewayRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "shop.check_finished_order");
    EXPECT_EQ(sent[0].params.toCompactString(), "[\"" + orderId + "\"]");
    // The first package credits 60 gold on top of the seeded 10. The amount arrives with the
    // check's reply, not with the order, as the earlier expectation of 10 shows.
    EXPECT_EQ(playerData()["user"]["gold"].intOrZero(), 70);
    EXPECT_EQ(hud->refreshes, 1) << "the HUD a layer further up than the page's fifth parent";
    EXPECT_EQ(store->getChildByTag(128), nullptr);

    // No alert, then a loading overlay: no order key, no request.
    server().forgetRequests();
    // The check takes its order from the key on whatever stands under tag 128. Here that is first
    // nothing and then a loading layer without a key; both must end without a request and without
    // a change to the gold.
    page->checkFinishedOrder(nullptr);
    showLoadingOverlay(store, page, 1, false);
    page->checkFinishedOrder(nullptr);
    deliverReplies();
    EXPECT_TRUE(gatewayRequests().empty());
    EXPECT_EQ(playerData()["user"]["gold"].intOrZero(), 70);
}

// A refused order pays nothing: the error alert shows, the overlay goes and
// the reply's data is not taken.
TEST_F(StorePaymentTest, ARefusedOrderShowsTheErrorAndPaysNothing)
{
    ASSERT_NO_FATAL_FAILURE(startAsNobu());
    handleRequest("shop.place_order", [](devserver::GatewayContext&) {
        // The refusal carries 999 gold as bait: if the page merged the data of a failed reply, the
        // last expectation would find 999 in place of 10. The code 1300 picks the text
        // sys_error1300.
        return JsonValue::parseString(R"({"result": 2, "data": 1300, "base_data": {"user": {"gold": 999}}})");
    });
    installed() = {"IAPAlipay"};
    ASSERT_NE(openPage(), nullptr) << allLines();
    buy();
    EXPECT_TRUE(logOf("IAPAlipay")->orders.empty());
    EXPECT_EQ(store->getChildByTag(128), nullptr);
    // The error alert has tag 1, apart from tag 128, where an alert with an order key would be
    // looked for.
    NUIAlert* alert = dynamic_cast<NUIAlert*>(store->getChildByTag(1));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(textOf(alert->getLabelText()), text("sys_error1300"));
    EXPECT_EQ(playerData()["user"]["gold"].intOrZero(), 10);
}

// The page that leaves the scene leaves no plug-in holding it as listener;
// a listener another screen set stays.
TEST_F(StorePaymentTest, ThePageStopsListeningWhenItLeaves)
{
    ASSERT_NO_FATAL_FAILURE(startAsNobu());
    handleRequest("shop.place_order", placedOrder);
    // These are the five routes that the table of the first test marks as listening, all present
    // at once, so leaving has to cover both plug-in interfaces.
    installed() = {"IAPAlipay", kChannelPlugin, "IAPGooglePlay", "DynamicQihooPay", "DynamicDJGame"};
    CMStoreLottery* page = openPage();
    ASSERT_NE(page, nullptr) << allLines();
    buy();
    for (const char* name :
        {"IAPAlipay", kChannelPlugin, "IAPGooglePlay", "DynamicQihooPay", "DynamicDJGame"})
        EXPECT_EQ(listenerOf(name), page) << name;

    struct OtherListener : PayResultListener {
        void onPaymentResult(int, const char*) override { }
    } other;
    // Stands in for another screen that took the plug-in over after the page. The page may clear a
    // listener only while it is still the one registered.
    dynamic_cast<ProtocolIAP*>(PluginManager::sharedPluginManager()->getPlugin("IAPAlipay"))
        ->setPayResultListener(&other);
    store->onButtonSamuri();
    frames(1);
    EXPECT_EQ(listenerOf("IAPAlipay"), &other);
    for (const char* name : {kChannelPlugin, "IAPGooglePlay", "DynamicQihooPay", "DynamicDJGame"})
        EXPECT_EQ(listenerOf(name), nullptr) << name;
    // The listener is a local of this test, so the plug-in must let go of it before the function
    // returns and the object is gone.
    dynamic_cast<ProtocolIAP*>(PluginManager::sharedPluginManager()->getPlugin("IAPAlipay"))
        ->setPayResultListener(nullptr);
}

// The check of a finished order, its reply coming after the store was closed,
// showed another tab or went with its screen.
TEST_F(StorePaymentTest, OrderCheckRepliesAfterTheStoreLeftTouchNothingFreed)
{
    ASSERT_NO_FATAL_FAILURE(startAsNobu());
    installed() = {kChannelPlugin};
    // A new screen with the page, its order placed and held by the alert.
    const auto ordered = [this]() -> CCNode* {
        runFreshHud();
        CMStoreLottery* page = openPage();
        if (!page)
            return nullptr;
        buy();
        return heldAlert() ? page : nullptr;
    };
    // Pressing the alert sends the check and leaves its reply outstanding. The three ways of
    // leaving below then happen before that reply arrives.
    const auto check = [this](CCNode*) {
        NUIAlert* alert = heldAlert();
        alert->onButtonOk(alert->getMenuItemButtonOK());
    };
    const auto close = [this](CCNode*) { store->onButtonCloseView(); };
    const auto samuraiTab = [this](CCNode*) { store->onButtonSamuri(); };
    sweepLateReplies({
        {"an order checked, the store closed", "shop.check_finished_order", ordered, check, close},
        {"an order checked, the samurai tab shown", "shop.check_finished_order", ordered, check, samuraiTab},
        {"an order checked, the screen gone", "shop.check_finished_order", ordered, check, leaveScene()},
    });
}

}  // namespace
