#pragma once

#include <string>

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/json/JsonBox.h"
#include "game/shop/StorePage.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCLabelTTF;
}
class HGVList;
class NetModule;

// The store's recharge page: every package of the recharge table as a card
// of four with its name, price in yuan and badges, one card selected. The
// store's purchase button buys the selected package as a store purchase;
// each completed purchase waits as a pending record until the server has
// exchanged its receipt for the package's gold.
class CMStoreLottery : public engine::CCLayer,
                       public PanelBinding,
                       public engine::extension::CCNodeLoaderListener,
                       public StorePage {
public:
    PANEL_BINDINGS_DECLARE(CMStoreLottery)
    static constexpr int kOverlayTag = 128;
    static constexpr int kAlertTag = 1;

    static CMStoreLottery* create();
    bool init() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;
    void onSceneEnter() override;

    void setStore(CMStore* store) override;
    void purchase(engine::CCObject* sender) override { buySelectedItem(sender); }
    engine::CCNode* getStoreNode() const { return m_pStoreNode; }
    void setStoreNode(engine::CCNode* node) { m_pStoreNode = node; }

    void loadItems();
    void onCardSelected(engine::CCObject* sender);
    std::string getSelectedShopId();
    void showItemDescription(const std::string& itemId);

    void buySelectedItem(engine::CCObject* sender);
    void onStorePurchaseFinished(engine::CCNode* sender = nullptr, void* data = nullptr);
    void redeemPendingPurchase();
    void onPendingOrderPlaced(NetModule* sender, JsonBox::JsonValue& reply);
    void onExchangeBought(NetModule* sender, JsonBox::JsonValue& reply);

    engine::CCLabelTTF* m_pLabelBasePropName = nullptr;
    HGVList* m_pItemList = nullptr;
    engine::CCLabelTTF* m_pLabelAdvancedProp = nullptr;
    engine::CCLabelTTF* m_pLabelDesc = nullptr;
    engine::CCLabelTTF* m_pLabelBasePropValue = nullptr;

private:
    void showErrorAlert(const class ReplyStep& step);
    void removeOverlay();

    engine::CCNode* m_pStoreNode = nullptr;  // not retained: the store holds the page
};

PANEL_LOADER(CMStoreLottery, engine::extension::CCLayerLoader);
