#pragma once

#include "game/ui/links/FeatureLink.h"

namespace engine {
class CCNode;
}

// What the shop offers the other features: set-up of its panels before they
// enter the scene.
class ShopLink : public FeatureLink {
public:
    // Makes a loaded store ("menu_store.ccbi") run its part of the tutorial
    // when it enters. False when `store` is no store.
    virtual bool setStoreTutorialMode(engine::CCNode* store, bool on)
    {
        (void)store;
        (void)on;
        return notAvailable("shop", "setStoreTutorialMode");
    }
    // The tab a loaded store shows when it enters: 0 samurai, 1 arms and
    // items, 2 lottery. False when `store` is no store.
    virtual bool setStoreTab(engine::CCNode* store, int tab)
    {
        (void)store;
        (void)tab;
        return notAvailable("shop", "setStoreTab");
    }
};

using ShopLinks = LinkSlot<ShopLink>;
