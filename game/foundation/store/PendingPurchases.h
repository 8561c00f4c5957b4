#pragma once

#include "engine/base/CCObject.h"
#include "game/foundation/json/JsonBox.h"

class NetModule;

// Where a redemption of pending purchases shows itself: the loading overlay
// while it runs, the alert of a refused reply and the player's figures once
// the server credited a purchase.
class PendingPurchaseHost {
public:
    virtual ~PendingPurchaseHost() { }
    // A request goes out: the overlay shows, unless one already does.
    virtual void showPurchaseOverlay() = 0;
    // The redemption stopped: nothing is left, or a reply refused.
    virtual void removePurchaseOverlay() = 0;
    // A refused reply, as the network module handed it ({"request", "response"}).
    virtual void showPurchaseRefusal(const JsonBox::JsonValue& reply) = 0;
    // The server credited a purchase; its "base_data" is merged already.
    virtual void onPurchaseCredited() = 0;
    // No pending record is left to redeem (called before the overlay goes).
    virtual void onNoPendingPurchase() { }
};

// Redeems the completed store purchases that wait in the record store, one
// at a time: an order for the recharge package selling the record's product
// ("shop.place_order", the last package of the product names it), then the
// receipt exchanged under the order's transaction id ("shop.buy_exchange").
// A record is removed, and the purchase reported, only once the server has
// answered the exchange: a receipt the server took stays pending when the
// answer never came, and the server tells the replay by the receipt. A
// refused exchange keeps the record when the server asks for it again
// ("repeat" 1) or the transfer failed ("err" -1), and ends the chain; a
// credited one moves on to the next record.
//
// The record's slot travels with the requests as the network module's user
// object. The network module keeps the chain and its owner alive while a
// request is under way.
class PendingPurchaseChain : public engine::CCObject {
public:
    // `host` is not retained; `owner` (the host's node) is kept alive with
    // the chain while a request is under way.
    static PendingPurchaseChain* create(PendingPurchaseHost* host, engine::CCObject* owner);

    // Redeems the first pending record; without one, ends the chain.
    void redeemNext();

    void onPendingOrderPlaced(NetModule* sender, JsonBox::JsonValue& reply);
    void onExchangeBought(NetModule* sender, JsonBox::JsonValue& reply);

    // The recharge package selling `productId`: the last row with that
    // "cost_gold", "" when none does.
    static std::string packageOfProduct(const std::string& productId);

private:
    PendingPurchaseChain(PendingPurchaseHost* host, engine::CCObject* owner)
        : m_host(host), m_owner(owner) { }
    void reportPurchase(const std::string& productId);

    PendingPurchaseHost* m_host;
    engine::CCObject* m_owner;
};
