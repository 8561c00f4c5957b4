#pragma once

namespace engine {
class CCObject;
}
class CMStore;

// What the store hub asks of the page of a tab; the pages know the hub, the
// hub knows only this.
class StorePage {
public:
    virtual ~StorePage() = default;
    // The hub the page belongs to, set right after the page is read.
    virtual void setStore(CMStore* store) = 0;
    // Once the hub has set itself: the page builds what it lists.
    virtual void onStoreSet() { }
    // The hub's purchase button, pressed while the page's tab shows.
    virtual void purchase(engine::CCObject* sender) = 0;
    // The hub's purchase-five button; only the samurai page buys five.
    virtual void purchaseFive() { }
};
