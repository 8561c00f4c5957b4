// The recharge page's orders: a package bought through the payment
// plug-ins (each route handed the order its service reads) or the store,
// the order checked once the player says it is paid, and its reports.
#include "game/shop/store/CMStoreLottery.h"

#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCString.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/DeviceHelper.h"
#include "game/foundation/net/NetModule.h"
#include "game/foundation/plugins/GameEventTracker.h"
#include "game/foundation/plugins/PluginManager.h"
#include "game/foundation/plugins/ProtocolDynamic.h"
#include "game/foundation/plugins/ProtocolIAP.h"
#include "game/foundation/store/IapModule.h"
#include "game/foundation/store/PriceText.h"
#include "game/shop/shared/CardReveal.h"
#include "game/shop/shared/ItemCells.h"
#include "game/shop/store/CMStore.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"
#include "game/ui/text/LabelText.h"

using namespace engine;
using namespace engine::extension;
using engine::plugin::PluginManager;
using engine::plugin::ProtocolDynamic;
using engine::plugin::ProtocolIAP;
using engine::plugin::StringMap;
using JsonBox::JsonValue;

namespace {

// The price tiers the channel route names by ware id and exchange amount.
struct PriceTier {
    const char* rmb;
    const char* waresId;
    const char* exchange;
};
// Prices are matched as text, yet exchangeRateOf turns rmb and exchange into numbers. Both must
// therefore be plain whole numbers, and rmb must not be "0", since it is the divisor.
constexpr PriceTier kPriceTiers[] = {{"6", "1", "100"}, {"30", "2", "525"}, {"50", "3", "875"},
    {"128", "4", "2200"}, {"328", "5", "5750"}, {"648", "6", "12000"}};

// The tier of a price in yuan, by its exact text; null for a price no tier
// lists.
const PriceTier* priceTierOf(const std::string& rmb)
{
    // The price "30" finds the second tier, while "30.0" finds none although the amount is the
    // same.
    for (const PriceTier& tier : kPriceTiers)
        if (rmb == tier.rmb)
            return &tier;
    return nullptr;
}

// The tier's exchange amount per yuan, rounded; "" without a tier.
std::string exchangeRateOf(const PriceTier* tier)
{
    if (!tier)
        return std::string();
    // Adding 0.5 before the cut to an integer rounds to the nearest whole number: 100 for 6 yuan
    // is 16.67 and gives "17", 525 for 30 yuan is 17.5 and gives "18".
    const float rate =
        static_cast<float>(std::atoi(tier->exchange)) / static_cast<float>(std::atoi(tier->rmb));
    return std::to_string(static_cast<int>(rate + 0.5f));
}

// A reply's or record's value as text: text as it is, an integer in decimal.
std::string textOf(const JsonValue& value)
{
    // Ids may arrive as a number or as text, and the plug-in maps take text only: 1024 becomes
    // "1024", and a value that is neither becomes empty.
    return value.holdsInt() ? std::to_string(value.intOrZero()) : value.stringOrEmpty();
}

// Null when no plug-in of that name is present and also when it speaks the other protocol, so one
// test of the pointer covers both cases.
template <class Protocol> Protocol* paymentPlugin(const std::string& name)
{
    return dynamic_cast<Protocol*>(PluginManager::sharedPluginManager()->getPlugin(name.c_str()));
}

// What the payment routes read for one placed order.
struct PlacedOrder {
    std::string packageId;
    // These three are references, not copies, so the table rows and the reply must outlive the
    // order. The order is a local of onOrderPlaced, which keeps it within their lifetime.
    const JsonValue& package;
    const JsonValue& item;
    const JsonValue& response;
    std::string suffix;

    std::string column(const char* name) const { return package[name].stringOrEmpty(); }
    // Prices count in whole yuan, and an empty column is 0. An rmb of "30" gives "30" from
    // priceYuan and "3000" from priceFen; which unit a map needs depends on its route.
    int yuan() const { return std::atoi(column("rmb").c_str()); }
    std::string priceYuan() const { return std::to_string(yuan()); }
    std::string priceFen() const { return std::to_string(yuan() * 100); }
    std::string itemName() const { return item["name" + suffix].stringOrEmpty(); }
    // A reply carries two identifiers, this one and orderId. The routes differ in which of them
    // they leave on the alert for the later check.
    std::string transactionId() const { return textOf(response["transaction_id"]); }
    std::string orderId() const { return textOf(response["order_data"]["order_id"]); }
};

const JsonValue& playerUser()
{
    return playerData()["user"];
}

const JsonValue& currentServer()
{
    return static_cast<const JsonValue&>(DatModule::sharedDatModule()->_currentServer);
}

std::string currentServerId()
{
    // A server entry without a server_id gives "0".
    return std::to_string(currentServer()["server_id"].intOrZero());
}

}  // namespace

// A package goes to the server as an order when any payment plug-in is
// present; without one it is bought from the store, whose completed purchase
// is kept as a pending record before it is redeemed.
void CMStoreLottery::buySelectedItem(CCObject*)
{
    const std::string id = getSelectedShopId();
    const std::string channelType = getChannelType();
    // The channel's plug-in name comes from the configuration, so it is looked up through
    // getProtocolType and not by a fixed name.
    const bool channel = paymentPlugin<ProtocolDynamic>(getProtocolType()) != nullptr;
    // These are the same eight routes that onOrderPlaced serves, and the two lists have to stay in
    // step. A route missing here would get no order when its plug-in is the only one present,
    // because the purchase would go to the store.
    const bool anyPlugin = paymentPlugin<ProtocolIAP>("IAPGrlpay") ||
        paymentPlugin<ProtocolIAP>("IAPAlipay") || paymentPlugin<ProtocolIAP>("IAPChinaMobile") ||
        paymentPlugin<ProtocolDynamic>("DynamicWdjPay") || paymentPlugin<ProtocolIAP>("IAPGooglePlay") ||
        paymentPlugin<ProtocolDynamic>("DynamicQihooPay") || channel ||
        paymentPlugin<ProtocolDynamic>("DynamicDJGame");
    if (anyPlugin) {
        if (NetModule* net = NetModule::create(this, 0)) {
            // The order of the arguments matters: onOrderPlaced reads the package id back from
            // entry 1 of the request. The nullptr ends the list.
            net->addRequest(this, NET_REPLY_HANDLER(CMStoreLottery::onOrderPlaced), "shop.place_order",
                id.c_str(), channelType.c_str(), nullptr);
            net->send();
        }
        if (CCNode* store = getStoreNode())
            showLoadingOverlay(store, this, 1, false);
        return;
    }
    // With no card selected, or an id the table does not list, nothing is bought and no overlay
    // goes up.
    const JsonValue* package = id.empty() ? nullptr : getRowById(packageRows(), id);
    if (!package)
        return;
    // The store is given the text of the row's cost_gold column as the product to buy. Its
    // callback starts the redemption of the pending records.
    IapModule::sharedIapModule()->buyProduct((*package)["cost_gold"].stringOrEmpty(), this,
        CC_CALLFUNCND_HANDLER(CMStoreLottery::onStorePurchaseFinished));
    if (CCNode* store = getStoreNode())
        showLoadingOverlay(store, this, 1, false);
}

// Every route whose plug-in answers is handed the order, each with the map
// its service reads; the alert of the last one stays on the store.
void CMStoreLottery::onOrderPlaced(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    const JsonValue& response = step.response();
    // Only a result of 1 lets the order through to the plug-ins. A refusal is shown as an alert,
    // the waiting overlay comes down and no route is called.
    if (response["result"].intOrZero() != 1) {
        showErrorAlert(step);
        removeOverlay();
        step.takeNews();
        return;
    }
    step.mergeBaseData();

    // The package is taken from the request this reply answers and not from the highlighted card,
    // so the selection at this moment has no influence on what is charged.
    const std::string packageId = textOf(step.request()[1]);
    const JsonValue* row = getRowById(packageRows(), packageId);
    // A package the table does not list becomes the shared null value, so the order's references
    // always have something to refer to and its column reads give empty text.
    const JsonValue& package = row ? *row : sharedNullValue();
    const JsonValue& item = itemTableRow(package["uuid"].stringOrEmpty());
    const PlacedOrder order {
        packageId, package, item, response, DatModule::sharedDatModule()->getLanguageSuffix()};
    const std::string close = "关闭";
    const std::string accept = getLocalizedString("globe_accpect");
    const std::string nameKey = "name" + order.suffix;

    // The sequence of the blocks decides which key is left for checkFinishedOrder. With IAPAlipay
    // and IAPGooglePlay both present, both are handed the order, but the later Google Play alert
    // replaces the Alipay one, and the server is asked about the transaction id.
    if (ProtocolDynamic* wdj = paymentPlugin<ProtocolDynamic>("DynamicWdjPay")) {
        StringMap map;
        map["productDesc"] = order.column("ConversionRatio");
        map["productPrice"] = order.priceFen();
        map["WdjPayOutOrderNo"] = order.orderId();
        map["productName"] = order.itemName();
        wdj->setDebugMode(true);
        wdj->purchase(map);
        // No result listener is set on this route, so the page learns the outcome only when the
        // player closes the alert and the server is asked.
        showOrderAlert(kCloseAfterPaymentText, close, false, order.transactionId());
    }
    if (ProtocolIAP* grl = paymentPlugin<ProtocolIAP>("IAPGrlpay")) {
        StringMap map;
        map["GlrPayConversionRatio"] = order.column("ConversionRatio");
        map["GlrPayPromptMessage"] = order.column("PromptMessage");
        // Three parts joined by underscores: server id 12, login uid 345 and transaction id 678
        // give "12_345_678".
        map["GlrPayPrivateData"] = currentServerId() + "_" + DatModule::sharedDatModule()->getLoginUid() +
            "_" + order.transactionId();
        map["GlrPayPaymoney"] = order.priceFen();
        grl->payForProduct(map);
        showOrderAlert(kCloseAfterPaymentText, close, false, order.transactionId());
    }
    if (ProtocolIAP* alipay = paymentPlugin<ProtocolIAP>("IAPAlipay")) {
        StringMap map;
        map["productDesc"] = order.column("ConversionRatio");
        // The product name here is the package's PromptMessage column; the other maps with a
        // productName use the item's name in the current language.
        map["productName"] = order.column("PromptMessage");
        map["alipayOutTradeNo"] = order.orderId();
        map["productPrice"] = order.priceYuan();
        alipay->payForProduct(map);
        // From here the plug-in holds a pointer to this page until onSceneExit clears it. A
        // further route that registers the page must be listed in kListeningPlugins too, unless it
        // is the configured channel.
        alipay->setPayResultListener(this);
        trackChargeRequest(order.orderId(), item, nameKey, order.column("rmb"));
        showOrderAlert(kCloseAfterPaymentText, close, false, order.orderId());
    }
    if (ProtocolDynamic* channel = paymentPlugin<ProtocolDynamic>(getProtocolType())) {
        // A price no tier lists names no ware and no rate.
        const PriceTier* tier = priceTierOf(order.column("rmb"));
        StringMap map;
        map.emplace("order_id", order.orderId());
        map.emplace("submit_time", textOf(response["order_data"]["submit_time"]));
        map["productCPParam"] = textOf(response["order_data"]["cpparam"]);
        map["loginServer"] =
            static_cast<const JsonValue&>(DatModule::sharedDatModule()->_routerConfig)["url"].stringOrEmpty();
        map["productPrice"] = order.priceYuan();
        map["productId"] = packageId;
        map["productName"] = order.itemName();
        map["productDesc"] = order.column("ConversionRatio");
        map["productConsumeCode"] = order.column("ConsumeCode");
        map["waresid"] = tier ? tier->waresId : "";
        // For a 128 yuan package the tier gives waresid "4" and, from 2200 / 128 = 17.19, the rate
        // "17".
        map["exchangrate"] = exchangeRateOf(tier);
        map["roleId"] = textOf(playerUser()["uid"]);
        map["roleName"] = textOf(playerUser()["username"]);
        map["roleLevel"] = std::to_string(playerData()["city"]["hq"]["lv"].intOrZero());
        map["zoneId"] = currentServerId();
        map["zoneName"] = currentServer()["server_name"].stringOrEmpty();
        trackChargeRequest(order.orderId(), item, nameKey, order.column("rmb"));
        channel->setDebugMode(true);
        channel->purchase(map);
        channel->setPayResultListener(this);
        // The only alert that is moved to the origin; the others keep the position they are
        // created with.
        showOrderAlert(kCloseAfterPaymentText, accept, true, order.orderId());
    }
    if (ProtocolIAP* mobile = paymentPlugin<ProtocolIAP>("IAPChinaMobile")) {
        StringMap map;
        map["productDesc"] = order.column("ConversionRatio");
        map["productConsumeCode"] = order.column("ConsumeCode");
        map["productCPParam"] = textOf(response["order_data"]["cpparam"]);
        map["productPrice"] = order.priceFen();
        map["productName"] = order.itemName();
        mobile->setDebugMode(true);
        mobile->payForProduct(map);
        // Like the first two routes, this one registers no listener and relies on the check behind
        // the alert.
        showOrderAlert(kCloseAfterPaymentText, close, false, order.transactionId());
    }
    if (ProtocolIAP* google = paymentPlugin<ProtocolIAP>("IAPGooglePlay")) {
        StringMap map;
        map["productDesc"] = order.column("ConversionRatio");
        // The fallback applies only when the row has no sku member at all; a member that is there
        // but empty is passed on as empty text.
        map["productSku"] = package.hasMember("sku") ? package["sku"].stringOrEmpty() : "premium";
        // The account is the name saved in the user defaults, empty when none is saved, whereas
        // the channel and Qihoo maps take the name from the player data.
        map["account"] = CCUserDefault::sharedUserDefault()->getStringForKey("username", "");
        map["productPrice"] = order.priceFen();
        map["productName"] = order.itemName();
        trackChargeRequest(order.orderId(), item, nameKey, order.column("rmb"));
        google->setDebugMode(true);
        google->payForProduct(map);
        google->setPayResultListener(this);
        showOrderAlert(kCloseAfterPaymentText, close, false, order.transactionId());
    }
    if (ProtocolDynamic* qihoo = paymentPlugin<ProtocolDynamic>("DynamicQihooPay")) {
        StringMap map;
        // This map wants the price in fen and the DJGame map below wants yuan: a 30 yuan package
        // is "3000" here and "30" there.
        map["productPrice"] = order.priceFen();
        map["productId"] = packageId;
        map["productName"] = order.itemName();
        map["order_id"] = order.orderId();
        map["appName"] = DeviceHelper::sharedDeviceHelper()->getAppName();
        map["appUserName"] = textOf(playerUser()["username"]);
        map["appUserId"] = textOf(playerUser()["uid"]);
        qihoo->setDebugMode(true);
        qihoo->purchase(map);
        qihoo->setPayResultListener(this);
        showOrderAlert(kCloseAfterPaymentText, close, false, order.orderId());
    }
    if (ProtocolDynamic* dj = paymentPlugin<ProtocolDynamic>("DynamicDJGame")) {
        StringMap map;
        map["productPrice"] = order.priceYuan();
        map["orderId"] = order.orderId();
        dj->purchase(map);
        dj->setPayResultListener(this);
        showOrderAlert(kCloseAfterPaymentText, accept, false, order.orderId());
    }
    // The refusal branch takes the news as well, so it is taken once per reply whichever way the
    // order went, after the rest of the reply has been used.
    step.takeNews();
}

void CMStoreLottery::showOrderAlert(
    const std::string& message, const std::string& buttonText, bool atOrigin, const std::string& orderKey)
{
    CCNode* store = getStoreNode();
    if (!store)
        return;
    NUIAlert* alert = NUIAlert::createWithText(this, message.c_str(), buttonText.c_str());
    if (!alert)
        return;
    if (atOrigin)
        alert->setPosition(CCPoint(0, 0));
    // Closing the alert is what triggers the check, so each order alert needs this callback as
    // well as the key set below.
    alert->setCallback(this, CC_MENU_HANDLER(CMStoreLottery::checkFinishedOrder));
    // The key travels on the alert itself, and no field of the page repeats it. Once the alert
    // leaves the store, the page no longer knows which order was open.
    alert->setUserObject(CCString::create(orderKey));
    // Whatever held the tag goes first, so that a lookup by tag finds this alert and not the
    // loading overlay or an earlier route's alert. It happens only after the new alert exists, so
    // a failed creation leaves the old holder in place.
    removeOverlay();
    store->addChild(alert, kOverlayTag, kOverlayTag);
}

std::string CMStoreLottery::heldOrderKey() const
{
    CCNode* store = getStoreNode();
    CCNode* held = store ? store->getChildByTag(kOverlayTag) : nullptr;
    // The type of the user object tells the two holders of the tag apart: an order alert carries a
    // string, and anything else fails the cast and yields an empty key.
    CCString* key = held ? dynamic_cast<CCString*>(held->getUserObject()) : nullptr;
    return key && key->getCString() ? key->getCString() : std::string();
}

// The player says the payment is done: the server is asked once whether the
// order is finished. Without an order key on the store there is nothing to
// ask about.
void CMStoreLottery::checkFinishedOrder(CCObject*)
{
    // Copied out while the alert is still on the store, since the loading overlay put up below
    // uses the same tag.
    const std::string key = heldOrderKey();
    if (key.empty())
        return;
    if (NetModule* net = NetModule::create(this, 0)) {
        net->addRequest(this, NET_REPLY_HANDLER(CMStoreLottery::onFinishedOrderChecked),
            "shop.check_finished_order", key.c_str(), nullptr);
        net->send();
    }
    if (CCNode* store = getStoreNode())
        showLoadingOverlay(store, this, 1, false);
}

void CMStoreLottery::onFinishedOrderChecked(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    if (step.succeeded()) {
        // The merge comes before the refresh, so that the HUD is redrawn after the reply's data
        // has gone in.
        step.mergeBaseData();
        if (NUIHud* hud = nearestHud(this))
            hud->refreshUserInfo();
    } else {
        showErrorAlert(step);
    }
    // Runs on success and on failure alike. An error alert shown just before is unaffected,
    // because it has a tag of its own.
    removeOverlay();
    step.takeNews();
}

// Plug-ins may report from inside their own calls: the result waits for the
// next scheduler pass before it touches the scene.
void CMStoreLottery::onPaymentResult(int code, const char* message)
{
    // A code of 0 is success and any other a failure. The result is kept in fields because the
    // timer passes on only a time step; if a second report arrives before the timer fires, it
    // replaces the first.
    m_bPaySucceeded = code == 0;
    m_strPayMessage = message ? message : "";
    scheduleTimerOnce(CC_TIMER_HANDLER(CMStoreLottery::showPaymentResult), 0.0f);
}

// A result belongs to the order the store's alert holds; with no such
// alert left it is dropped.
void CMStoreLottery::showPaymentResult(float)
{
    const std::string key = heldOrderKey();
    if (key.empty())
        return;
    if (m_bPaySucceeded) {
        // Success is only reported to the tracker. The order alert stays up, because the player's
        // data is updated through the check that closing it starts.
        GameEventTracker::onChargeSuccess(key.c_str());
        return;
    }
    // This alert carries no order key. Once it has replaced the order alert, heldOrderKey returns
    // empty text, and further results are dropped until another order is placed.
    NUIAlert* alert =
        NUIAlert::createWithText(this, m_strPayMessage.c_str(), getLocalizedString("globe_accpect").c_str());
    if (!alert)
        return;
    alert->setPosition(CCPoint(0, 0));
    removeOverlay();
    if (CCNode* store = getStoreNode())
        store->addChild(alert, kOverlayTag, kOverlayTag);
}

void CMStoreLottery::trackChargeRequest(const std::string& orderId, const JsonValue& itemRow,
    const std::string& nameKey, const std::string& priceText)
{
    // The description is read in the current language because its first number is reported along
    // with the charge. If a text in some language opens with a different number, that number is
    // what gets reported.
    const std::string desc =
        itemRow["itemdesc" + DatModule::sharedDatModule()->getLanguageSuffix()].stringOrEmpty();
    // The price arrives as the package's rmb text, so "30" is reported as 30, and "CNY" matches
    // that column's unit of yuan, not fen.
    GameEventTracker::onChargeRequest(orderId.c_str(), itemRow[nameKey].stringOrEmpty().c_str(),
        parseFirstNumber(priceText), "CNY", parseFirstNumber(desc), getGameAnalyticsChannelId().c_str());
}
