#pragma once

#include <ctime>
#include <string>

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/data/GoodsPrices.h"
#include "game/foundation/json/JsonBox.h"
#include "game/shop/store/StorePage.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"
#include "game/ui/panels/ScreenRef.h"

namespace engine {
class CCLabelTTF;
}
class CMStore;
class HGVList;
class NetModule;

// The arms and items page of the store: the goods of the shop table as
// cards of four, filled one card per tick. Event goods show while the
// store's event is open, hot goods inside their hot hours; a tap selects a
// slot and describes its item, and the hub's purchase button buys it.
class CMStoreArms : public engine::CCLayer,
                    public PanelBinding,
                    public engine::extension::CCNodeLoaderListener,
                    public StorePage {
public:
    PANEL_BINDINGS_DECLARE(CMStoreArms)
    static constexpr float kBuildInterval = 0.1f;
    // A goods slot's price: the listed price, the sale price over it while
    // the row is on sale, and the currency's picture, one of three.
    static constexpr int kListedPriceTag = 3;
    static constexpr int kCurrencyIconTag = 9;
    static constexpr int kSalePriceTag = 10;
    static constexpr const char* kCoinPicture = "ui__arena__icon_coin.png";
    static constexpr const char* kKizunaPicture = "ui__arena__icon_kizuna.png";
    static constexpr const char* kGoldPicture = "ui__arena__icon_gold.png";
    // The sale badges, one to five tenths off ("ui__store__20off" says "8折").
    static constexpr int kSaleBadges = 5;
    // The tenths off the sale badge of a price names; 0 for no sale badge.
    static int saleBadgeTenthsOff(const GoodsPrice& price);

    static CMStoreArms* create();
    bool init() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;
    void onSceneEnter() override;

    // The store while the page lies on it or it is on the screen; null once
    // it is gone.
    CMStore* getStore() const;
    void setStore(CMStore* store) override;
    void purchase(engine::CCObject*) override { buySelected(); }

    void buySelected();
    void onItemTapped(engine::CCObject* item);
    void showItemInfo(const std::string& itemId);
    void onBuyResponse(NetModule* module, JsonBox::JsonValue& reply);

    // Whether a hot-time row of the table is open at `now` (a time stamp
    // whose local wall clock shows the hour of UTC+8).
    static bool hotRowOpen(const JsonBox::JsonValue& hotRow, std::time_t now);
    // The server's clock as the local reading of UTC+8's wall clock.
    static std::time_t hotTimeNow();

    const JsonBox::JsonValue& getGoods() const { return m_goods; }
    int getBuiltCount() const { return m_nBuiltCount; }
    // The slot of the goods row `id` once its card is filled; null before.
    engine::CCNode* goodsSlot(const std::string& id) const;

    HGVList* m_pItemList = nullptr;
    engine::CCLabelTTF* m_pLabelBasePropName = nullptr;
    engine::CCLabelTTF* m_pLabelBasePropValue = nullptr;
    engine::CCLabelTTF* m_pLabelAdvancedProp = nullptr;
    engine::CCLabelTTF* m_pLabelDesc = nullptr;
    engine::CCNode* m_pNodePropEquip = nullptr;
    engine::CCLabelTTF* m_pLabelPropItem = nullptr;

private:
    void buildGoodsStep(float dt = 0);
    void chooseGoods();
    void fillGoods(int index);
    engine::CCNode* slotNode(int index) const;
    bool armsTutorial() const;

    int m_nBuiltCount = 0;
    ScreenRef<CMStore> m_pStore;  // the hub holds the page
    JsonBox::JsonValue m_goods;
};

PANEL_LOADER(CMStoreArms, engine::extension::CCLayerLoader);
