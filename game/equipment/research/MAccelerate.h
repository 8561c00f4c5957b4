#pragma once

#include <string>

#include "engine/layout/CCNodeLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCNode.h"
#include "game/foundation/data/GoodsPrices.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCLabelTTF;
class CCSprite;
}  // namespace engine
class NetModule;

// Shortens a running building upgrade with the three speed-up items (two
// hours, five hours, finish). Each item shows how many the player holds, or
// its shop price and currency when none; the big button uses the selected
// one, or buys it at that price.
// The server moves the building's finishing time; the panel only merges the
// reply, lets the building panel under it redraw its countdowns and closes
// once the upgrade is done.
class MAccelerate : public engine::CCNode,
                    public PanelBinding,
                    public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(MAccelerate)
    static MAccelerate* create();

    // The tag the building panel under this one carries on the same parent.
    static constexpr int kBuildingPanelTag = 100001;
    // The building panel under the speed-up on `parent`, null when none.
    static engine::CCNode* buildingPanelOn(engine::CCNode* parent);
    static const char* const kItemIds[3];

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    // The building whose upgrade is shortened: the module of its requests
    // ("barrack", "templechurch", "samuraibase", ...), kept as given.
    void setBuildingKey(const std::string& key);
    const std::string& getBuildingKey() const { return m_strBuildingKey; }

    void updateCountdown(float elapsed = 0);
    void refreshItems();
    void selectItem(int index, bool owned);
    // 0, 1 or 2: the item whose marker shows.
    int selectedIndex() const;

    void onDoNothing(engine::CCObject* sender);
    void onButtonSelect1(engine::CCObject* sender);
    void onButtonSelect2(engine::CCObject* sender);
    void onButtonSelect3(engine::CCObject* sender);
    void onButtonUse(engine::CCObject* sender);
    void onButtonCloseForm(engine::CCObject* sender);
    void onUseItemResponse(NetModule* net, JsonBox::JsonValue& reply);
    void onBuyItemResponse(NetModule* net, JsonBox::JsonValue& reply);

    // How many of `iid` the player holds, over every stack.
    static int ownedCount(const std::string& iid);
    // The shop row a purchase of `iid` names: the first that sells it; null
    // when none does.
    static const JsonBox::JsonValue* shopRowOf(const std::string& iid);
    // What that row takes now, as the store's goods are priced
    // (GoodsPrices.h, on the server's clock); no currency when no row sells
    // `iid`.
    static GoodsPrice shopPrice(const std::string& iid);
    // The picture shown beside a price in `currency` (gold's for none).
    static const char* currencyPicture(GoodsCurrency currency);
    // The text a player short of `currency` is told.
    static const char* shortOfKey(GoodsCurrency currency);
    // Item `index`'s price label and the currency picture beside it.
    engine::CCNode* priceLabel(int index) const;
    engine::CCSprite* currencyIcon(int index) const;
    // The city entry a building key reads its finishing time from.
    static std::string cityEntryOf(const std::string& key);

private:
    void refreshAfterUse();
    long long secondsSinceFinish() const;

    std::string m_strBuildingKey;
    bool m_bRequestPending = false;
    engine::CCSprite* m_pSelectedIcon1 = nullptr;
    engine::CCSprite* m_pSelectedIcon2 = nullptr;
    engine::CCSprite* m_pSelectedIcon3 = nullptr;
    // The counts are drawn with whatever label kind the layout gives them.
    engine::CCNode* m_pLabelNum1 = nullptr;
    engine::CCNode* m_pLabelNum2 = nullptr;
    engine::CCNode* m_pLabelNum3 = nullptr;
    engine::CCSprite* m_pSpriteCoin1 = nullptr;
    engine::CCSprite* m_pSpriteCoin2 = nullptr;
    engine::CCSprite* m_pSpriteCoin3 = nullptr;
    engine::CCLabelTTF* m_pLabelCoin1 = nullptr;
    engine::CCLabelTTF* m_pLabelCoin2 = nullptr;
    engine::CCLabelTTF* m_pLabelCoin3 = nullptr;
    engine::CCLabelTTF* m_pLabelCDCurr = nullptr;
    engine::CCLabelTTF* m_pLabelCDAfterUsingItem = nullptr;
    engine::CCLabelTTF* m_pLabelBigButton = nullptr;
};

PANEL_LOADER(MAccelerate, engine::extension::CCNodeLoader);
