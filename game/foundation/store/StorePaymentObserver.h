#pragma once

#include "game/foundation/store/desktop/DesktopStore.h"

#include <vector>

// Watches the store's payment queue: finishes every transaction, tells the
// purchase library about it, shows the failure alert (unless the player
// cancelled) and reports purchases to the ad-tracking service.
class StorePaymentObserver {
public:
    StorePaymentObserver() = default;

    void updatedTransactions(const std::vector<StoreTransaction>& transactions);
    void completeTransaction(const StoreTransaction& transaction);
    void restoreTransaction(const StoreTransaction& transaction);
    void failedTransaction(const StoreTransaction& transaction);
    void recordTransaction(const StoreTransaction& transaction, int status);

    const std::vector<StoreTransaction>& completeTrans() const { return _completeTrans; }
    const std::vector<StoreTransaction>& failedTrans() const { return _failedTrans; }
    const std::vector<StoreTransaction>& restoreTrans() const { return _restoreTrans; }

private:
    void provideContent(const std::string&) { }
    void reportPayment(const StoreTransaction& transaction);

    std::vector<StoreTransaction> _completeTrans;
    std::vector<StoreTransaction> _failedTrans;
    std::vector<StoreTransaction> _restoreTrans;
};
