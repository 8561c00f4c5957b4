/*
 * Connects game code to the store through a single adapter node. A buy or product request goes to
 * the store and leaves its receiver and handler in the adapter; the store later answers through
 * the delegate methods, which translate the result and call that handler. IapModule is a thin
 * front that looks up the adapter at each call.
 */
#include "game/foundation/store/IapModule.h"

#include "engine/base/CCCommon.h"
#include "game/foundation/store/IapRecordStore.h"

#include <cstdlib>
#include <mutex>

namespace {

IapModuleImpl* iapAdapter = nullptr;
// Guards creation and purging of the adapter. It is not recursive, so init() and the destructor,
// which can run while it is held, must not call sharedIapModuleImpl().
std::mutex adapterLock;

}  // namespace

IapModuleImpl* IapModuleImpl::sharedIapModuleImpl()
{
    std::lock_guard<std::mutex> guard(adapterLock);
    if (!iapAdapter) {
        iapAdapter = new IapModuleImpl();
        iapAdapter->init();
    }
    return iapAdapter;
}

void IapModuleImpl::purgeSharedIapModuleImpl()
{
    std::lock_guard<std::mutex> guard(adapterLock);
    if (iapAdapter) {
        // Drops the reference that new gave. If something else still retains the adapter, the
        // destructor and its delegate clean-up wait for that last release.
        iapAdapter->release();
        iapAdapter = nullptr;
    }
}

// The transaction delegate is cleared just when it is still this adapter, so one registered by
// someone else stays in place.
IapModuleImpl::~IapModuleImpl()
{
    // The store may still answer: it must not find this adapter.
    if (DesktopStore::transactionDelegate() == this)
        DesktopStore::setTransactionDelegate(nullptr);
    DesktopStore::setProductDelegate(nullptr);
}

bool IapModuleImpl::init()
{
    DesktopStore::addTransactionObserver();
    DesktopStore::setProductDelegate(this);
    DesktopStore::setTransactionDelegate(this);
    return true;
}

void IapModuleImpl::IAPBuy(
    const std::string& productId, int quantity, engine::CCNode* receiver, engine::CCCallFuncNDHandler handler)
{
    DesktopStore::addPayment(productId, quantity);
    // There is one receiver and handler pair for purchases, so a later buy replaces the earlier
    // one and hears the answers from then on.
    _purchaseReceiver = receiver;
    _purchaseHandler = handler;
}

void IapModuleImpl::IAPRequestProductData(
    const std::vector<std::string>& productIds, engine::CCNode* receiver, engine::CCCallFuncNDHandler handler)
{
    DesktopStore::requestProductData(productIds);
    _productReceiver = receiver;
    _productHandler = handler;
}

void IapModuleImpl::productsReceived(const std::vector<StoreProduct>& products)
{
    std::vector<IapProduct> list;
    for (const StoreProduct& product : products) {
        engine::CCConsoleLog("product:%s", product.productId.c_str());
        engine::CCConsoleLog("price:%s", product.priceText.c_str());
        engine::CCConsoleLog("price:%s", product.localeDescription.c_str());
        IapProduct record;
        record.productId = product.productId;
        record.title = product.title;
        record.currencyCode = product.currencyCode;
        record.currencySymbol = product.currencySymbol;
        // strtof reads the leading number: "4.99" gives 4.99, while text that does not start with
        // a number gives 0.
        record.price = std::strtof(product.priceText.c_str(), nullptr);
        list.push_back(record);
    }
    // Products that arrive before a request has set a receiver are logged and then dropped.
    if (_productReceiver && _productHandler)
        (_productReceiver->*_productHandler)(this, &list);
}

void IapModuleImpl::transactionCompleted(const std::string& productId, const std::string& receipt)
{
    const std::string text = iapReceiptText(receipt);
    // The record is written even when no receiver is set, so a purchase that completes unheard can
    // still be redeemed from the record store.
    storeIapRecord(text, productId);
    // The text is a local string: the handler must copy it to keep it and must not write through
    // the pointer, despite the cast.
    if (_purchaseReceiver && _purchaseHandler)
        (_purchaseReceiver->*_purchaseHandler)(this, const_cast<char*>(text.c_str()));
}

// Nothing is recorded here; the null data is what tells the handler a failure from a receipt.
void IapModuleImpl::transactionFailed()
{
    if (_purchaseReceiver && _purchaseHandler)
        (_purchaseReceiver->*_purchaseHandler)(this, nullptr);
}

IapModule* IapModule::sharedIapModule()
{
    static IapModule module;
    return &module;
}

IapModuleImpl* IapModule::getImpl()
{
    return IapModuleImpl::sharedIapModuleImpl();
}

void IapModule::buyProduct(
    const std::string& productId, engine::CCNode* receiver, engine::CCCallFuncNDHandler handler)
{
    // After a purge this lookup builds and registers a fresh adapter.
    IapModuleImpl::sharedIapModuleImpl()->IAPBuy(productId, 1, receiver, handler);
}
