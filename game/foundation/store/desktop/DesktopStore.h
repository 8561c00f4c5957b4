#pragma once

#include <deque>
#include <string>
#include <vector>

// One store transaction as the payment observer sees it.
struct StoreTransaction {
    enum State { Purchasing = 0, Purchased = 1, Failed = 2, Restored = 3 };
    int state = Purchasing;
    std::string productId;
    int quantity = 1;
    std::string receipt;  // raw receipt bytes (purchased and restored)
    int errorCode = 0;  // failed: 2 means the player cancelled
    std::string errorDescription;
    const StoreTransaction* original = nullptr;  // restored: the transaction restored
};

class StorePaymentObserver;

// What the purchase library tells its product delegate and transaction delegate.
struct StoreProduct {
    std::string productId;
    std::string title;
    std::string currencyCode;
    std::string currencySymbol;
    std::string priceText;  // the price as the store writes it
    std::string localeDescription;
};

class StoreProductDelegate {
public:
    virtual ~StoreProductDelegate() { }
    virtual void productsReceived(const std::vector<StoreProduct>& products) = 0;
};

class StoreTransactionDelegate {
public:
    virtual ~StoreTransactionDelegate() { }
    virtual void transactionCompleted(const std::string& productId, const std::string& receipt) = 0;
    virtual void transactionFailed() = 0;
    virtual void transactionRestored() = 0;
    virtual void receiptVerificationSucceeded() = 0;
    virtual void receiptVerificationFailed() = 0;
};

// The desktop stand-in for the store and the purchase library over it. It
// records the payments it is asked for; each ends as a test scripts it
// (completed with a receipt, failed, cancelled, restored) and without a
// script completes with a made-up receipt. Answers wait in a queue until
// deliverPending() runs them on the calling (main) thread, never from
// inside the request, as the real store answers later on the main loop.
class DesktopStore {
public:
    struct Outcome {
        int state = StoreTransaction::Purchased;
        std::string receipt;
        int errorCode = 0;
        std::string errorDescription;
    };

    // Adds the payment observer to the payment queue (one per process).
    static void addTransactionObserver();
    static StorePaymentObserver* observer();
    static void setProductDelegate(StoreProductDelegate* delegate);
    static void setTransactionDelegate(StoreTransactionDelegate* delegate);
    static StoreTransactionDelegate* transactionDelegate();

    static void addPayment(const std::string& productId, int quantity);
    static void finishTransaction(const StoreTransaction& transaction);
    static void requestProductData(const std::vector<std::string>& productIds);

    // Called by the observer for each transaction it handled.
    static void announceCompleted(const StoreTransaction& transaction);
    static void announceFailed(const StoreTransaction& transaction);
    static void announceRestored(const StoreTransaction& transaction);

    static void scriptOutcome(const Outcome& outcome);
    // A transaction that the store brings up on its own (left over from an
    // earlier run, or restored).
    static void queueTransaction(const StoreTransaction& transaction);
    static void scriptProducts(const std::vector<StoreProduct>& products);
    static int deliverPending();

    // What was asked: "pay <id> x<quantity>", "finish <id>", "products <id>,<id>".
    static const std::vector<std::string>& requests();
    static void reset();
};
