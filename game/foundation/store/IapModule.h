#pragma once

#include "engine/base/CCHandlers.h"
#include "engine/scene/CCNode.h"
#include "game/foundation/store/desktop/DesktopStore.h"

#include <string>
#include <vector>

// A product as the store describes it.
struct IapProduct {
    std::string productId;
    std::string title;
    std::string currencyCode;
    std::string currencySymbol;
    float price = 0;
};

// The store adapter: one per process. A completed purchase is written to the
// purchase record store first, then the purchase handler hears it with the
// Base64 receipt text as its data; a failed one calls the handler with null.
// Receivers are not retained.
class IapModuleImpl : public engine::CCNode, public StoreProductDelegate, public StoreTransactionDelegate {
public:
    static IapModuleImpl* sharedIapModuleImpl();
    // Lets go of the adapter; store answers that arrive afterwards are ignored
    // (the game never does this; tests do).
    static void purgeSharedIapModuleImpl();

    ~IapModuleImpl() override;
    bool init();

    void IAPBuy(const std::string& productId, int quantity, engine::CCNode* receiver,
        engine::CCCallFuncNDHandler handler);
    // The handler's data is a std::vector<IapProduct>*, valid during the call.
    void IAPRequestProductData(const std::vector<std::string>& productIds, engine::CCNode* receiver,
        engine::CCCallFuncNDHandler handler);

    void productsReceived(const std::vector<StoreProduct>& products) override;
    void transactionCompleted(const std::string& productId, const std::string& receipt) override;
    void transactionFailed() override;
    void transactionRestored() override { }
    void receiptVerificationSucceeded() override { }
    void receiptVerificationFailed() override { }

private:
    IapModuleImpl() = default;

    engine::CCNode* _productReceiver = nullptr;
    engine::CCCallFuncNDHandler _productHandler = nullptr;
    engine::CCNode* _purchaseReceiver = nullptr;
    engine::CCCallFuncNDHandler _purchaseHandler = nullptr;
};

// The front that game code calls to buy store products.
class IapModule {
public:
    static IapModule* sharedIapModule();
    IapModuleImpl* getImpl();
    // Buys one unit of the product; the handler hears the outcome.
    void buyProduct(
        const std::string& productId, engine::CCNode* receiver, engine::CCCallFuncNDHandler handler);
};
