/*
 * Redeems stored purchases one after another. For a pending record it places an order, then sends
 * the receipt with the transaction id from the reply; once the server accepts, the record is
 * removed and the next one starts. The slot number travels with each request as its user object,
 * so a reply finds its record again. The chain ends when nothing is pending or a request is
 * refused, and the host's overlay is taken down at each of these ends.
 */
#include "game/foundation/store/PendingPurchases.h"

#include <cstdlib>
#include <string>

#include "engine/base/CCString.h"
#include "engine/base/CCTime.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/foundation/net/NetModule.h"
#include "game/foundation/net/ReplyData.h"
#include "game/foundation/store/IapRecordStore.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// Returns -1 when the sender is null or carries no slot text, which the removal step checks for.
int slotOf(NetModule* sender)
{
    CCString* slot = sender ? dynamic_cast<CCString*>(sender->getUserObject()) : nullptr;
    return slot ? std::atoi(slot->getCString()) : -1;
}

}  // namespace

// The chain is autoreleased, so a caller that needs it beyond the current pool must retain it.
PendingPurchaseChain* PendingPurchaseChain::create(PendingPurchaseHost* host, CCObject* owner)
{
    PendingPurchaseChain* chain = new PendingPurchaseChain(host, owner);
    chain->autorelease();
    return chain;
}

// Matches the product id against the cost_gold text of the shop rows. The loop does not stop at a
// match, so the last matching row wins; without one the result is empty.
std::string PendingPurchaseChain::packageOfProduct(const std::string& productId)
{
    std::string packageId;
    const JsonValue& shop = static_cast<const JsonValue&>(DatModule::sharedDatModule()->_shopPage2);
    for (const JsonValue& row : shop["shop"]["base"].arrayOrEmpty())
        if (row["cost_gold"].stringOrEmpty() == productId)
            packageId = row["id"].stringOrEmpty();
    return packageId;
}

void PendingPurchaseChain::redeemNext()
{
    std::string receipt;
    std::string productId;
    const int slot = findPendingIapRecord(receipt, productId);
    if (slot < 0) {
        m_host->onNoPendingPurchase();
        m_host->removePurchaseOverlay();
        return;
    }
    const std::string packageId = packageOfProduct(productId);
    NetModule* net = NetModule::create(m_owner, 0);
    // The null ends the variable argument list and must stay last.
    net->addRequest(this, NET_REPLY_HANDLER(PendingPurchaseChain::onPendingOrderPlaced), "shop.place_order",
        packageId.c_str(), nullptr);
    net->setUserObject(CCString::create(std::to_string(slot)));
    net->send();
    m_host->showPurchaseOverlay();
}

void PendingPurchaseChain::onPendingOrderPlaced(NetModule* sender, JsonValue& reply)
{
    const ReplyData step(reply);
    if (step.succeeded()) {
        const int slot = slotOf(sender);
        std::string receipt;
        std::string productId;
        // The record is read again from its slot, so the receipt need not be carried through the
        // order request.
        loadIapRecord(slot, receipt, productId);
        step.mergeBaseData();
        const JsonValue& transaction = step.response()["transaction_id"];
        JsonValue parameters;
        parameters["receipt"] = receipt;
        // The server may send the id as a number or as text; 42 and "42" both go back as "42".
        parameters["transaction_id"] =
            transaction.holdsInt() ? std::to_string(transaction.intOrZero()) : transaction.stringOrEmpty();
        const JsonValue name("shop.buy_exchange");
        NetModule* net = NetModule::create(m_owner, 0);
        net->addRequestWithValues(
            this, NET_REPLY_HANDLER(PendingPurchaseChain::onExchangeBought), &name, &parameters, nullptr);
        net->setUserObject(CCString::create(std::to_string(slot)));
        net->send();
    } else {
        // A refused order leaves the record in its slot, so a later redeemNext() can try it again.
        m_host->showPurchaseRefusal(reply);
        m_host->removePurchaseOverlay();
    }
    step.takeNews();
}

void PendingPurchaseChain::onExchangeBought(NetModule* sender, JsonValue& reply)
{
    const ReplyData step(reply);
    const bool accepted = step.succeeded();
    bool drop = accepted;
    if (accepted) {
        step.mergeBaseData();
        m_host->onPurchaseCredited();
    } else {
        m_host->showPurchaseRefusal(reply);
        const JsonValue& response = step.response();
        // A refusal keeps the record when repeat is 1 or the error counts as an exchange failure.
        // With repeat 0 and another error, the record is dropped like an accepted one.
        drop = !(
            response["repeat"].intOrZero() == 1 || NetModule::isExchangeFailure(response["err"].intOrZero()));
    }
    const int slot = slotOf(sender);
    // The slot is cleared before redeemNext() runs below; otherwise the search would find the same
    // record and redeem it again.
    if (drop && slot >= 0)
        reportPurchase(removeIapRecord(slot));
    step.takeNews();
    if (accepted)
        redeemNext();
    else
        m_host->removePurchaseOverlay();
}

void PendingPurchaseChain::reportPurchase(const std::string& productId)
{
    DatModule* data = DatModule::sharedDatModule();
    const JsonValue& user = static_cast<const JsonValue&>(data->_userDataServer)["user"];
    ccTimeValue clock {};
    ccGetTimeOfDay(&clock, nullptr);
    // One clock reading feeds both the date and the time, so the two cannot fall on different
    // sides of midnight.
    const int now = static_cast<int>(clock.tv_sec);
    JsonValue report;
    // The uid may be held as a number or as text; the report carries text in both cases.
    report["uid"] =
        user["uid"].holdsInt() ? std::to_string(user["uid"].intOrZero()) : user["uid"].stringOrEmpty();
    report["svr"] = std::to_string(data->getCurrentServerId());
    report["pid"] = productId;
    report["date"] = formatDate(now);
    report["time"] = formatTimeOfDay(now);
    data->trackPurchase(report);
}
