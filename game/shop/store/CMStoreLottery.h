#pragma once

#include <string>
#include <vector>

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/json/JsonBox.h"
#include "game/foundation/plugins/PluginListeners.h"
#include "game/foundation/store/PendingPurchases.h"
#include "game/shop/store/StorePage.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"
#include "game/ui/panels/ScreenRef.h"

namespace engine {
class CCLabelTTF;
class CCMenuItem;
}  // namespace engine
class HGVList;
class NetModule;

// The store's recharge page: every package of the recharge table as a card
// of four with its name, price in yuan and badges, one card selected. The
// store's purchase button buys the selected package: through a payment
// plug-in when one is present (an order on the server, handed to every
// payment route whose plug-in answers, then confirmed by the player through
// the close-after-payment alert), otherwise as a store purchase; each
// completed store purchase waits as a pending record until the server has
// exchanged its receipt for the package's gold.
class CMStoreLottery : public engine::CCLayer,
                       public PanelBinding,
                       public engine::extension::CCNodeLoaderListener,
                       public StorePage,
                       public engine::plugin::PayResultListener,
                       public PendingPurchaseHost {
public:
    PANEL_BINDINGS_DECLARE(CMStoreLottery)
    static constexpr int kOverlayTag = 128;
    static constexpr int kAlertTag = 1;

    static CMStoreLottery* create();
    ~CMStoreLottery() override;
    bool init() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;
    void onSceneEnter() override;
    // Leaves no payment plug-in holding the page as its listener.
    void onSceneExit() override;

    void setStore(CMStore* store) override;
    void purchase(engine::CCObject* sender) override { buySelectedItem(sender); }
    // The store while the page lies on it or it is on the screen; null once
    // it is gone.
    engine::CCNode* getStoreNode() const { return m_pStoreNode.get(this); }
    void setStoreNode(engine::CCNode* node) { m_pStoreNode = node; }

    void loadItems();
    void onCardSelected(engine::CCObject* sender);
    std::string getSelectedShopId();
    // The buttons of the built cards that carry a package, in card order.
    std::vector<engine::CCMenuItem*> packageButtons() const;
    void showItemDescription(const std::string& itemId);

    void buySelectedItem(engine::CCObject* sender);
    void onOrderPlaced(NetModule* sender, JsonBox::JsonValue& reply);
    void checkFinishedOrder(engine::CCObject* alert);
    void onFinishedOrderChecked(NetModule* sender, JsonBox::JsonValue& reply);
    void onPaymentResult(int code, const char* message) override;
    void showPaymentResult(float dt = 0);
    void trackChargeRequest(const std::string& orderId, const JsonBox::JsonValue& itemRow,
        const std::string& nameKey, const std::string& priceText);

    void onStorePurchaseFinished(engine::CCNode* sender = nullptr, void* data = nullptr);
    // Redeems the pending store purchases, the first pending slot first.
    void redeemPendingPurchase();

    // The redemption shows on the store: its overlay, refusals as alerts;
    // credited gold on the nearest HUD.
    void showPurchaseOverlay() override;
    void removePurchaseOverlay() override { removeOverlay(); }
    void showPurchaseRefusal(const JsonBox::JsonValue& reply) override;
    void onPurchaseCredited() override;

    engine::CCLabelTTF* m_pLabelBasePropName = nullptr;
    HGVList* m_pItemList = nullptr;
    engine::CCLabelTTF* m_pLabelAdvancedProp = nullptr;
    engine::CCLabelTTF* m_pLabelDesc = nullptr;
    engine::CCLabelTTF* m_pLabelBasePropValue = nullptr;
    bool m_bPaySucceeded = false;
    std::string m_strPayMessage;

    // The text of the close-after-payment alert.
    static constexpr const char* kCloseAfterPaymentText = "支付完成后请关闭本窗口";

private:
    // The recharge table's packages, which the page lists and its orders
    // (CMStoreLotteryOrders.cpp) name.
    static const JsonBox::JsonValue& packageRows();

    // The order key the store's tag-128 child holds: empty when there is
    // none, or it is a loading overlay.
    std::string heldOrderKey() const;
    void showOrderAlert(const std::string& message, const std::string& buttonText, bool atOrigin,
        const std::string& orderKey);

    void showErrorAlert(const class ReplyStep& step);
    void removeOverlay();

    ScreenRef<engine::CCNode> m_pStoreNode;  // the store holds the page
    PendingPurchaseChain* m_pPurchases = nullptr;  // retained
};

PANEL_LOADER(CMStoreLottery, engine::extension::CCLayerLoader);
