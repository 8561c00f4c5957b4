#pragma once

#include <map>
#include <string>

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "game/foundation/data/GameRules.h"
#include "game/foundation/json/JsonBox.h"
#include "game/shop/shared/CardReveal.h"
#include "game/ui/panels/NUIForm.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"
#include "game/ui/panels/PlayerDataView.h"

namespace engine {
class CCPoint;
class CCLabelTTF;
class CCMenuItemImage;
class CCSprite;
}  // namespace engine
class HGVList;
class NetModule;

// The backpack: every item the player holds in a grid of four cells a row,
// under three tabs (all, equipment and horses, other items). The all-items
// tab shows the empty unlocked slots too and one locked slot to buy. A tap
// selects a cell and describes its item; the selected stack can be sold.
// Rows are built only as they scroll into view.
class CMBag : public NUIForm,
              public PanelBinding,
              public engine::extension::CCNodeLoaderListener,
              public PlayerDataView {
public:
    PANEL_BINDINGS_DECLARE(CMBag)
    static constexpr int kMostSlots = kMostBagSlots;
    static constexpr int kCellsPerRow = 4;
    static constexpr int kKeyLength = 24;
    static constexpr int kAlertTag = 1;
    static constexpr int kConfirmTag = 2;

    static CMBag* create();
    // The slots of the player's bag as the panel shows them: the record's
    // read by the one rule of storedBagSlots, none for a damaged bag.
    static int capacity();
    // The player's data was read again whole: the list shows the bag as the
    // server keeps it.
    void showPlayerData() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;
    void onSceneEnter() override;
    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;

    void onButtonCloseForm(engine::CCObject* sender = nullptr);
    void onButtonDiscard(engine::CCObject* sender = nullptr);
    void onButtonDisplayAll(engine::CCObject* sender = nullptr);
    void onButtonDisplayItem(engine::CCObject* sender = nullptr);
    void onButtonDisplayWeapon(engine::CCObject* sender = nullptr);
    void onButtonItemSelected(engine::CCObject* sender);
    void onConfirmDiscard(engine::CCObject* sender = nullptr);
    void onConfirmUnlock(engine::CCObject* sender = nullptr);
    void onDeleteResponse(NetModule* module, JsonBox::JsonValue& reply);
    void onUnlockResponse(NetModule* module, JsonBox::JsonValue& reply);
    // Use and forge of the selected item: what they do depends on its kind.
    void onButtonUse(engine::CCObject* sender = nullptr);
    void onButtonProduce(engine::CCObject* sender = nullptr);
    void onUseItemResponse(NetModule* module, JsonBox::JsonValue& reply);

    // The reveal of a samurai a used card brought: the card's texts from the
    // first samurai of `samuri` (kept as the last card's, getCardInfo), then
    // the effect that shows that card, whatever reply comes meanwhile; the
    // window is held until the effect has gone (WindowHold.h). A `note`
    // (the use's words) shows once the reveal is over, over the bag.
    void fillCardInfo(const JsonBox::JsonValue& samuri);
    void playCardEffect(const std::string& name, const engine::CCPoint& position,
        const JsonBox::JsonValue& card, const std::string& note = std::string());
    void showSamuriCard(const JsonBox::JsonValue& card);
    void onCardEffectDone(engine::CCNode* node);
    const JsonBox::JsonValue& getCardInfo() const { return m_cardInfo; }
    static constexpr int kCardTag = 50000;
    // A refusal's alert stands on the bag's parent under kRefusalTag, at
    // that z order; null while none shows.
    static constexpr int kRefusalTag = 1001;
    engine::CCNode* refusalShown() { return getParent() ? getParent()->getChildByTag(kRefusalTag) : nullptr; }
    // The revealed samurai's card over the bag, null while none shows.
    engine::CCNode* revealedCard() { return getChildByTag(kCardTag); }

    // Rebuilds the grid from its top, the first item selected, and the
    // count of slots under it.
    void refreshItemList();
    void buildItemRow(engine::CCNode* row);
    void showItemDetail(const std::string& key);
    engine::CCNode* getSelectedCell();
    // The key of the selected cell's item; "" for none or an empty cell.
    std::string getSelectedKey();

    // The price of selling one of the entry's items, and of the next slot.
    static long long unitPrice(const JsonBox::JsonValue& entry);
    struct UnlockPrice {
        int amount;
        bool inGold;
    };
    static UnlockPrice unlockPrice(int capacity);
    // The confirmations' texts, in the message box's markup.
    static std::string saleConfirmation(const JsonBox::JsonValue& entry);
    static std::string unlockConfirmation(int capacity);
    // The base properties' two columns and the evolution's bonus of an
    // equipment entry.
    struct EquipmentLines {
        std::string names;
        std::string values;
        std::string bonusName;
        std::string bonusValue;
    };
    static EquipmentLines equipmentLines(const JsonBox::JsonValue& entry);

    int getDisplayMode() const { return m_nDisplayMode; }

    HGVList* m_pItemList = nullptr;
    engine::CCSprite* m_pSpriteDisplayAll = nullptr;
    engine::CCSprite* m_pSpriteDisplayItem = nullptr;
    engine::CCSprite* m_pSpriteDisplayWeapon = nullptr;
    engine::CCLabelTTF* m_pLabelBasePropName = nullptr;
    engine::CCLabelTTF* m_pLabelBasePropValue = nullptr;
    engine::CCLabelTTF* m_pLabelBaseAddPropName = nullptr;
    engine::CCLabelTTF* m_pLabelBaseAddPropValue = nullptr;
    engine::CCLabelTTF* m_pLabelAdvancedProp = nullptr;
    engine::CCLabelTTF* m_pLabelDesc = nullptr;
    engine::CCMenuItemImage* m_pMenuItemImageDiscard = nullptr;
    engine::CCMenuItemImage* m_pMenuItemImageUse = nullptr;
    engine::CCMenuItemImage* m_pMenuItemImageProduce = nullptr;
    engine::CCNode* m_pNodePropEquip = nullptr;
    engine::CCLabelTTF* m_pLabelPropItem = nullptr;
    // The stacks held against the slots unlocked, under the grid.
    engine::CCLabelTTF* m_pLabelSlots = nullptr;

private:
    void switchTab(int mode);
    void showConfirmation(const std::string& text, engine::CCMenuHandler handler);
    // Rebuilds the grid where the player had scrolled it.
    void refreshKeepingScroll();
    void refreshHud();

    // Loads `file` over the bag's parent, hands it over and closes the bag.
    engine::CCNode* replaceWith(const char* className, const char* file, const char* mode);
    void showHudMessage(const char* key);
    void onShowCard(engine::CCNode* effect);
    void removeCard(engine::CCNode* node);

    int m_nDisplayMode = 0;
    RevealEffects m_effects;
    JsonBox::JsonValue m_cardInfo;
    // The card each reveal playing shows, by its effect's tag, and the
    // words shown once it is over.
    std::map<int, JsonBox::JsonValue> m_reveals;
    std::map<int, std::string> m_revealNotes;
    void showUseNote(const std::string& text);
};

PANEL_LOADER(CMBag, engine::extension::CCLayerLoader);
