/*
 * Takes each change the store reports for a transaction through the same path: remember it in the
 * list for its outcome, announce it to the purchase library, and finish it with the store. A
 * purchase is also written to the record store before it may be finished, and then reported as a
 * payment with the price from the shop table. The announcements are queued, so the library hears
 * of them after this code has returned.
 */
#include "game/foundation/store/StorePaymentObserver.h"

#include "engine/base/CCCommon.h"
#include "engine/platform/CCUserDefault.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/plugins/GameEventTracker.h"
#include "game/foundation/store/IapRecordStore.h"
#include "game/foundation/store/PriceText.h"

void StorePaymentObserver::updatedTransactions(const std::vector<StoreTransaction>& transactions)
{
    for (const StoreTransaction& transaction : transactions) {
        switch (transaction.state) {
        case StoreTransaction::Purchased:
            completeTransaction(transaction);
            break;
        case StoreTransaction::Failed:
            failedTransaction(transaction);
            break;
        case StoreTransaction::Restored:
            restoreTransaction(transaction);
            break;
        default:
            break;
        }
        // Only fresh purchases count as payments; a restored one was paid for earlier. Reporting
        // comes last, when the purchase has already been recorded.
        if (transaction.state == StoreTransaction::Purchased)
            reportPayment(transaction);
    }
}

void StorePaymentObserver::reportPayment(const StoreTransaction& transaction)
{
    engine::CCUserDefault* defaults = engine::CCUserDefault::sharedUserDefault();
    const std::string username = defaults ? defaults->getStringForKey("username", "") : "";
    const JsonBox::JsonValue& shop = DatModule::sharedDatModule()->_shopPage2;
    for (const JsonBox::JsonValue& row : shop["shop"]["base"].arrayOrEmpty()) {
        // The shop row is found by its "cost_gold", which holds the store's product id.
        if (row.holdsNull() || row["cost_gold"].stringOrEmpty() != transaction.productId)
            continue;
        // The price is display text, so "¥6.00" becomes 6.0 and then the whole number 6.
        const int price = static_cast<int>(parseFirstNumber(row["_price"].stringOrEmpty()));
        trackCpaPay(username.c_str(), transaction.receipt.c_str(), price, "CNY");
    }
}

void StorePaymentObserver::completeTransaction(const StoreTransaction& transaction)
{
    // A finished transaction is gone from the store: the paid purchase must
    // be on the disk first, or a process ended in between loses it. One that
    // cannot be kept stays unfinished, and the store brings it up again.
    const bool kept = storeIapRecord(iapReceiptText(transaction.receipt), transaction.productId) >= 0;
    recordTransaction(transaction, 0);
    provideContent(transaction.productId);
    DesktopStore::announceCompleted(transaction);
    if (kept)
        DesktopStore::finishTransaction(transaction);
}

void StorePaymentObserver::restoreTransaction(const StoreTransaction& transaction)
{
    recordTransaction(transaction, 1);
    // A restore arrives as a new transaction, and the product id comes from the one it restores.
    // Without an original, its own id serves.
    provideContent(transaction.original ? transaction.original->productId : transaction.productId);
    DesktopStore::announceRestored(transaction);
    DesktopStore::finishTransaction(transaction);
}

void StorePaymentObserver::failedTransaction(const StoreTransaction& transaction)
{
    recordTransaction(transaction, 2);
    DesktopStore::announceFailed(transaction);
    if (transaction.errorCode != 2)  // 2: the player cancelled
        engine::CCMessageBox(transaction.errorDescription.c_str(), "iap");
    // Failed and cancelled transactions are finished too, after the alert has used their error
    // text.
    DesktopStore::finishTransaction(transaction);
}

// Status 0 files the transaction as completed, 1 as restored and 2 as failed; another value is not
// kept.
void StorePaymentObserver::recordTransaction(const StoreTransaction& transaction, int status)
{
    StoreTransaction kept = transaction;
    kept.original = nullptr;  // the list outlives the transaction it came with
    if (status == 0)
        _completeTrans.push_back(kept);
    else if (status == 1)
        _restoreTrans.push_back(kept);
    else if (status == 2)
        _failedTrans.push_back(kept);
}
