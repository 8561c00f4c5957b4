/*
 * Makes the shop's panels reachable for other features: registerShopNavigation provides each
 * panel's loader under a name and installs one ShopLinkImpl. Callers hold a panel as a plain node
 * and pass it to the link, which casts it to the class it expects, sets a value or calls a method
 * on it, and reports whether the cast worked. A null node or one of another class gives false and
 * changes nothing. Registration has to run before a caller can reach this link.
 */
#include "game/shop/ShopNavigation.h"

#include "game/shop/bag/CMBag.h"
#include "game/shop/bag/MBagScroll.h"
#include "game/shop/gifts/CMBagReward.h"
#include "game/shop/gifts/CMFirstPurchase.h"
#include "game/shop/gifts/CMGiftPackage.h"
#include "game/shop/market/CMMarket.h"
#include "game/shop/store/CMStore.h"
#include "game/shop/store/CMStoreArms.h"
#include "game/shop/store/CMStoreLottery.h"
#include "game/shop/store/CMStoreSamuri.h"
#include "game/ui/links/ShopLink.h"
#include "game/ui/panels/PanelLoaders.h"

namespace {

// The shop operations the other features call; each panel that answers one
// overrides it here.
class ShopLinkImpl : public ShopLink {
public:
    // Stores the number only; this call does not itself switch the page of a store already on
    // screen.
    bool setStoreTab(engine::CCNode* store, int tab) override
    {
        CMStore* hub = dynamic_cast<CMStore*>(store);
        if (hub)
            hub->m_nCurrentTab = tab;
        return hub != nullptr;
    }
    bool setStoreTutorialMode(engine::CCNode* store, bool on) override
    {
        CMStore* hub = dynamic_cast<CMStore*>(store);
        if (hub)
            hub->m_bTutorialRunning = on;
        return hub != nullptr;
    }
    // Each part sets its own flag and clears none, so Open followed by Five sets both the buy-one
    // and the buy-five flag. A part added to the enumeration needs its own case here: without one
    // the call returns true and sets nothing.
    bool setStoreTutorialPart(engine::CCNode* store, StoreTutorial part) override
    {
        CMStore* hub = dynamic_cast<CMStore*>(store);
        if (!hub)
            return false;
        switch (part) {
        case StoreTutorial::Open:
            hub->m_bTutorialBuyOne = true;
            break;
        case StoreTutorial::Item:
            hub->m_bArmsTutorial = true;
            break;
        case StoreTutorial::Five:
            hub->m_bTutorialBuyFive = true;
            break;
        }
        return true;
    }
    bool showStoreTutorialArrow(engine::CCNode* store) override
    {
        CMStore* hub = dynamic_cast<CMStore*>(store);
        if (hub)
            hub->showTutorialArrow();
        return hub != nullptr;
    }
    // Notes the chosen slot in the store; no draw is started here.
    bool setStoreDraw(engine::CCNode* store, int slotId) override
    {
        CMStore* hub = dynamic_cast<CMStore*>(store);
        if (hub)
            hub->m_nChosenDraw = slotId;
        return hub != nullptr;
    }
    // True means only that the node is a store; whether the id was found there is not reported.
    bool focusItem(engine::CCNode* store, const std::string& samuraiId) override
    {
        CMStore* hub = dynamic_cast<CMStore*>(store);
        if (hub)
            hub->focusItem(samuraiId);
        return hub != nullptr;
    }
    bool showStoreTutorial(engine::CCNode* store) override
    {
        CMStore* hub = dynamic_cast<CMStore*>(store);
        if (hub)
            hub->showTutorial();
        return hub != nullptr;
    }
    bool setBagRewardTutorialMode(engine::CCNode* panel, bool on) override
    {
        CMBagReward* reward = dynamic_cast<CMBagReward*>(panel);
        if (reward)
            reward->setTutorial(on);
        return reward != nullptr;
    }
    bool setBagScrollSamurai(engine::CCNode* panel, const std::string& key) override
    {
        MBagScroll* picker = dynamic_cast<MBagScroll*>(panel);
        if (picker)
            picker->setSamuraiKey(key);
        return picker != nullptr;
    }
    bool showStoreTutorialShadow(engine::CCNode* store) override
    {
        CMStore* hub = dynamic_cast<CMStore*>(store);
        if (hub)
            hub->showTutorialShadow();
        return hub != nullptr;
    }
};

}  // namespace

void registerShopNavigation()
{
    // The names are lookup keys, so renaming one means renaming it wherever the panel is asked for
    // by that name.
    providePanelLoader<CMStoreLoader>("CMStore");
    providePanelLoader<CMStoreSamuriLoader>("CMStoreSamuri");
    providePanelLoader<CMStoreArmsLoader>("CMStoreArms");
    providePanelLoader<CMStoreLotteryLoader>("CMStoreLottery");
    providePanelLoader<CMBagLoader>("CMBag");
    providePanelLoader<CMBagRewardLoader>("CMBagReward");
    providePanelLoader<MBagScrollLoader>("MBagScroll");
    providePanelLoader<CMMarketLoader>("CMMarket");
    providePanelLoader<CMFirstPurchaseLoader>("CMFirstPurchase");
    providePanelLoader<CMMarketInfoLoader>("CMMarketInfo");
    // Static because ShopLinks is handed only the address: a plain local would be destroyed on
    // return and leave that pointer dangling.
    static ShopLinkImpl link;
    ShopLinks::install(&link);
    providePanelLoader<CMGiftPackageLoader>("CMGiftPackage");
}
