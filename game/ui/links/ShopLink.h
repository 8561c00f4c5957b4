#pragma once

#include "game/ui/links/FeatureLink.h"

#include <string>

namespace engine {
class CCNode;
}

// The parts of the tutorial the store runs besides its own (tutorialMode),
// one flag each.
enum class StoreTutorial {
    Open,  // tutorialOpenMode
    Item,  // tutorialItemMode
    Five,  // tutorialFiveMode
};

// What the shop offers the other features: set-up of its panels before they
// enter the scene.
class ShopLink : public FeatureLink {
public:
    // Makes a loaded store run that part of the tutorial when it enters.
    // False when `store` is no store.
    virtual bool setStoreTutorialPart(engine::CCNode* store, StoreTutorial part)
    {
        (void)store;
        (void)part;
        return notAvailable("shop", "setStoreTutorialPart");
    }
    // Shows the store's pointer at the control the tutorial asks for, pulsing
    // for ever. False when `store` is no store.
    virtual bool showStoreTutorialArrow(engine::CCNode* store)
    {
        (void)store;
        return notAvailable("shop", "showStoreTutorialArrow");
    }
    // Makes a loaded bag-reward panel ("menu_bag_reward.ccbi") run its part
    // of the tutorial when it enters. False when `panel` is no such panel.
    virtual bool setBagRewardTutorialMode(engine::CCNode* panel, bool on)
    {
        (void)panel;
        (void)on;
        return notAvailable("shop", "setBagRewardTutorialMode");
    }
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
    // The draw a loaded store's samurai page shows chosen when it enters:
    // the row of the slot table whose id is `slotId` (the first row when
    // none is). False when `store` is no store.
    virtual bool setStoreDraw(engine::CCNode* store, int slotId)
    {
        (void)store;
        (void)slotId;
        return notAvailable("shop", "setStoreDraw");
    }
    // Brings the samurai of base id `samuraiId` into view in a loaded store.
    // False when `store` is no store.
    virtual bool focusItem(engine::CCNode* store, const std::string& samuraiId)
    {
        (void)store;
        (void)samuraiId;
        return notAvailable("shop", "focusItem");
    }
    // Tells the troop-scroll picker ("menu_bag_scroll.ccbi", just loaded)
    // which samurai the scroll is for. False when `panel` is no picker.
    virtual bool setBagScrollSamurai(engine::CCNode* panel, const std::string& samuraiKey)
    {
        (void)panel;
        (void)samuraiKey;
        return notAvailable("shop", "setBagScrollSamurai");
    }
    // The samurai card's close resumes the store's tutorial: its next page,
    // or its shadowed pointer. False when `store` is no store.
    virtual bool showStoreTutorial(engine::CCNode* store)
    {
        (void)store;
        return notAvailable("shop", "showStoreTutorial");
    }
    virtual bool showStoreTutorialShadow(engine::CCNode* store)
    {
        (void)store;
        return notAvailable("shop", "showStoreTutorialShadow");
    }
};

using ShopLinks = LinkSlot<ShopLink>;
