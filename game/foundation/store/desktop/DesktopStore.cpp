/*
 * Plays the store within the process: a request is noted as a line of text, and its answer is put
 * in a queue instead of being given at once. A payment becomes a transaction for the observer,
 * whose announcements join the same queue and reach the transaction delegate from there.
 * deliverPending() drains that queue, including what is added while it runs. Everything but the
 * observer lives in one state object, which reset() replaces.
 */
#include "game/foundation/store/desktop/DesktopStore.h"

#include "game/foundation/plugins/desktop/DesktopMainLoop.h"
#include <chrono>

#include "game/foundation/store/StorePaymentObserver.h"

#include <functional>
#include <memory>

namespace {

// Declared ahead because deliverToObserver() uses it before its definition.
template <typename F> void queueStoreAnswer(F&& answer);

struct StoreState {
    StoreProductDelegate* productDelegate = nullptr;
    StoreTransactionDelegate* transactionDelegate = nullptr;
    std::vector<std::string> requests;
    // Outcomes for coming payments, used up from the front, one for each payment.
    std::deque<DesktopStore::Outcome> script;
    std::vector<StoreProduct> products;
    // Answers not delivered yet, oldest first. They own copies of what they need, since the
    // caller's data may be gone when they run.
    std::deque<std::function<void()>> pending;
};

StoreState& storeState()
{
    static StoreState s;
    return s;
}

// Hands out a reference to the pointer itself, so addTransactionObserver() can set it through the
// call.
StorePaymentObserver*& sharedObserver()
{
    static StorePaymentObserver* observer = nullptr;
    return observer;
}

void deliverToObserver(const StoreTransaction& transaction)
{
    auto copy = std::make_shared<StoreTransaction>(transaction);
    queueStoreAnswer([copy]() {
        // The observer is looked up at delivery, not when queued, so one added in between still
        // receives the transaction.
        if (StorePaymentObserver* observer = sharedObserver())
            observer->updatedTransactions({*copy});
    });
}

template <typename F> void queueStoreAnswer(F&& answer)
{
    storeState().pending.push_back(std::forward<F>(answer));
    DesktopMainLoop::wake(&DesktopStore::deliverPending);
}

}  // namespace

void DesktopStore::addTransactionObserver()
{
    // A second call keeps the observer that is there, along with the transactions it has
    // collected.
    if (!sharedObserver())
        sharedObserver() = new StorePaymentObserver();
}

StorePaymentObserver* DesktopStore::observer()
{
    return sharedObserver();
}

void DesktopStore::setProductDelegate(StoreProductDelegate* delegate)
{
    storeState().productDelegate = delegate;
}

void DesktopStore::setTransactionDelegate(StoreTransactionDelegate* delegate)
{
    storeState().transactionDelegate = delegate;
}

StoreTransactionDelegate* DesktopStore::transactionDelegate()
{
    return storeState().transactionDelegate;
}

void DesktopStore::addPayment(const std::string& productId, int quantity)
{
    storeState().requests.push_back("pay " + productId + " x" + std::to_string(quantity));
    Outcome outcome;
    // Each purchase has a receipt of its own, across runs too, so the server
    // tells a new purchase from a receipt sent again.
    static unsigned long long serial = 0;
    // Microseconds of the wall clock keep receipts of different runs apart, and the serial
    // separates two payments made within the same microsecond.
    const long long stamp = static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch())
                                                       .count());
    outcome.receipt = "{\"product-id\":\"" + productId + "\",\"store\":\"desktop\",\"transaction-id\":\"" +
        std::to_string(stamp) + "-" + std::to_string(++serial) + "\"}";
    if (!storeState().script.empty()) {
        // A scripted outcome replaces the default as a whole, receipt included: one scripted
        // without a receipt delivers an empty one.
        outcome = storeState().script.front();
        storeState().script.pop_front();
    }
    StoreTransaction transaction;
    transaction.state = outcome.state;
    transaction.productId = productId;
    transaction.quantity = quantity;
    transaction.receipt = outcome.receipt;
    transaction.errorCode = outcome.errorCode;
    transaction.errorDescription = outcome.errorDescription;
    deliverToObserver(transaction);
}

void DesktopStore::finishTransaction(const StoreTransaction& transaction)
{
    // Finishing only leaves a line in the log. A transaction left unfinished does not come back by
    // itself here; queueTransaction() plays that part.
    storeState().requests.push_back("finish " + transaction.productId);
}

void DesktopStore::requestProductData(const std::vector<std::string>& productIds)
{
    std::string line = "products ";
    for (size_t i = 0; i < productIds.size(); ++i)
        line += (i ? "," : "") + productIds[i];
    storeState().requests.push_back(line);
    std::vector<StoreProduct> answer;
    // The answer follows the order of the scripted products, not of the ids asked for, and an id
    // without a scripted product is simply absent from it.
    for (const StoreProduct& product : storeState().products)
        for (const std::string& id : productIds)
            if (product.productId == id)
                answer.push_back(product);
    queueStoreAnswer([answer]() {
        // Both the test and the call happen at delivery, so a delegate cleared in the meantime is
        // not called.
        if (storeState().productDelegate)
            storeState().productDelegate->productsReceived(answer);
    });
}

// The library hands the observer's news to its transaction delegate later,
// on the main loop, and only while a delegate is there to hear it.
void DesktopStore::announceCompleted(const StoreTransaction& transaction)
{
    const std::string productId = transaction.productId;
    const std::string receipt = transaction.receipt;
    queueStoreAnswer([productId, receipt]() {
        if (storeState().transactionDelegate)
            storeState().transactionDelegate->transactionCompleted(productId, receipt);
    });
}

void DesktopStore::announceFailed(const StoreTransaction&)
{
    queueStoreAnswer([]() {
        if (storeState().transactionDelegate)
            storeState().transactionDelegate->transactionFailed();
    });
}

void DesktopStore::announceRestored(const StoreTransaction&)
{
    queueStoreAnswer([]() {
        if (storeState().transactionDelegate)
            storeState().transactionDelegate->transactionRestored();
    });
}

void DesktopStore::scriptOutcome(const Outcome& outcome)
{
    storeState().script.push_back(outcome);
}

void DesktopStore::queueTransaction(const StoreTransaction& transaction)
{
    deliverToObserver(transaction);
}

void DesktopStore::scriptProducts(const std::vector<StoreProduct>& products)
{
    storeState().products = products;
}

int DesktopStore::deliverPending()
{
    int delivered = 0;
    // An answer may queue further answers (observer -> library -> adapter).
    while (!storeState().pending.empty()) {
        // The answer is taken out of the queue before it runs, because running it may append to
        // the queue or reset it.
        auto answer = std::move(storeState().pending.front());
        storeState().pending.pop_front();
        answer();
        ++delivered;
    }
    // The count includes answers queued during the run. A completed payment with an observer and
    // no other work gives 2: the transaction, then its announcement.
    return delivered;
}

const std::vector<std::string>& DesktopStore::requests()
{
    return storeState().requests;
}

void DesktopStore::reset()
{
    // The delegates are carried over to the fresh state, so listeners stay connected, while the
    // log, script, products and undelivered answers are dropped. The observer is held elsewhere
    // and keeps its lists.
    StoreProductDelegate* product = storeState().productDelegate;
    StoreTransactionDelegate* transaction = storeState().transactionDelegate;
    storeState() = StoreState();
    storeState().productDelegate = product;
    storeState().transactionDelegate = transaction;
}
