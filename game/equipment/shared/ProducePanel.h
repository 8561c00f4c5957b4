#pragma once

#include <functional>
#include <set>
#include <string>

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"
#include "game/ui/panels/PlayerDataView.h"

namespace engine {
class CCLabelTTF;
class CCSprite;
}  // namespace engine
class HGDroppableMenuItemImage;
class HGMenu;
class HGVList;
class NetModule;
class NUIEffectsView;

// The design the item forge and the horse feeding share: every owned item of
// one kind in a list of three cells a row, one of them dragged into the slot,
// what one more level gives, and the request that tries for it. The building
// behind it has a cumulative cool-down; past a threshold the forge is
// blocked and the panel offers to clear it for gold.
class ProducePanel : public engine::CCLayer,
                     public PanelBinding,
                     public engine::extension::CCNodeLoaderListener,
                     public PlayerDataView {
public:
    PANEL_BINDINGS_DECLARE(ProducePanel)

    void onSceneEnter() override;
    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchMoved(engine::CCTouch*, engine::CCEvent*) override { }
    void touchEnded(engine::CCTouch*, engine::CCEvent*) override { }
    void touchCancelled(engine::CCTouch*, engine::CCEvent*) override { }
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    // Puts the player's item `uuid` into the slot; the figures follow on the
    // next frame.
    void setItem(const std::string& uuid);
    // The uuid of the item in the slot; "" when it is empty.
    std::string slotUuid() const;

    void refreshInfo(float elapsed = 0);
    void refreshCooldown(float elapsed = 0);
    // The forge buttons enabled while they can act: with an item in the
    // slot, and the produce button also while the cool-down blocks.
    void refreshButtons();
    // The slot's item, its costs and the cool-down as the player's data
    // holds them.
    void showPlayerData() override;
    bool onItemDropped(
        HGDroppableMenuItemImage* source, engine::CCNode* node, HGDroppableMenuItemImage* target);
    bool refuseDrop(HGDroppableMenuItemImage* source, engine::CCNode* node, HGDroppableMenuItemImage* target);
    void onListItemTapped(engine::CCObject* sender);

    void onButtonCloseForm(engine::CCObject* sender);
    void onButtonProduce(engine::CCObject* sender);
    void onButtonProduceGold(engine::CCObject* sender);
    void requestClearForgeTime(engine::CCObject* sender);
    void onForgeResponse(NetModule* net, JsonBox::JsonValue& reply);
    void onClearForgeTimeResponse(NetModule* net, JsonBox::JsonValue& reply);

    // Whether the cool-down blocks forging, and the gold the clear offer
    // names for `remaining` seconds: 5 for each started 300 s, plus 5.
    bool isBlocked() const;
    static int clearPrice(int remaining);
    // The rate of success in per cent for a rarity (not clamped).
    static int successRate(int rarity);
    // The price of one forge at `level`.
    static int forgeCost(int level, const JsonBox::JsonValue& row);
    // trunc(base + growth × steps) in single precision, plus the bonus.
    static int grownValue(int base, float growth, int steps, int bonus);

    HGVList* getItemList() const { return m_pItemList; }
    HGDroppableMenuItemImage* getSlot() const { return m_pDroppable; }
    // The droppable of an item cell (this panel's and the evolution panel's
    // lists share the cell), and the shown one among `list`'s rows whose
    // dragged icon carries item `uuid` (its row read if it was not yet);
    // null when none does.
    static HGDroppableMenuItemImage* cellDroppable(engine::CCNode* cell);
    static HGDroppableMenuItemImage* droppableHolding(HGVList* list, const std::string& uuid);
    // The same among the rows read so far, reading none.
    static HGDroppableMenuItemImage* builtDroppable(HGVList* list, const std::string& uuid);
    HGDroppableMenuItemImage* itemDroppable(const std::string& uuid) const
    {
        return droppableHolding(m_pItemList, uuid);
    }

    // What this panel's and the evolution panel's lists of items share:
    //
    // The items worn in the "arm" members `firstArm` to `lastArm` of any
    // of the player's samurai.
    static std::set<std::string> wornItems(int firstArm, int lastArm);
    // The list readied once read: nothing dragged out of it, no knob, clipped.
    static void readyItemList(HGVList* list);
    // The cells of the items listed, three to a row of
    // "menu_produce_item.ccbi" read for the panel. The first row is read at
    // once; the others stand in the list as placeholders of its size and are
    // read, and their cells filled, when they first show (or when
    // droppableHolding looks for an item of theirs), so that a long bag
    // costs no more to list than the rows in view.
    class ItemCells {
    public:
        // Fills a cell of a row just read.
        using Fill = std::function<void(engine::CCNode* cell)>;
        // Readies the sheet and the loaders the cells need.
        ItemCells(HGVList* list, engine::CCNode* owner);
        // The cell of item `uuid`, filled by `fill` once its row is read
        // (a row the layout lacks a cell for, or that cannot be read, shows
        // nothing of it); false when the first row cannot be read.
        bool add(const std::string& uuid, Fill fill);

    private:
        HGVList* m_list;
        engine::CCNode* m_owner;
        engine::CCNode* m_row = nullptr;
        engine::CCSize m_rowSize;
        int m_count = 0;
    };
    // Item `uuid`'s icon on a cell's button, as what it shows and what a
    // drag takes from it, and the button shown.
    static void showItemOnCell(HGDroppableMenuItemImage* button, const std::string& uuid);
    // A level gained: "fx_lvup_eqi" played on `effects` where `at` stands
    // (when both are there), and `flash` faded in and out after 0.5 s; the
    // window is held until both have played.
    static void playLevelUp(NUIEffectsView* effects, engine::CCNode* at, engine::CCNode* flash);

protected:
    // What the two panels differ in.
    struct Design {
        const char* cityEntry;  // the building whose cool-down applies
        int blockAt;  // cumulative seconds from which a running cool-down blocks
        const char* itemType;  // the item-table "type" listed
        int firstArm, lastArm;  // the samurai's "arm" members that equip such an item
        bool blacksmithIntroduction;
        const char* emptyNote;  // the string-table key the list shows while it lists nothing
    };
    virtual const Design& design() const = 0;
    // The slot's figures of the item; `row` is its item-table row.
    virtual void showFigures(const JsonBox::JsonValue& item, const JsonBox::JsonValue& row) = 0;
    // The produce button's caption while blocked and otherwise.
    virtual std::string upgradeCaption(bool blocked) const = 0;
    // Adds the building's forge request ([uuid, mode]) or its clear request
    // to `net`, answered by onForgeResponse and onClearForgeTimeResponse.
    virtual void addForgeRequest(NetModule* net, const std::string& uuid, const char* mode) = 0;
    virtual void addClearRequest(NetModule* net) = 0;

    void fillItemList();
    void forge(const char* mode);
    void addLoadingOverlay();
    long long cooldownSeconds() const;

    NUIEffectsView* m_pEffectsView = nullptr;
    engine::CCLabelTTF* m_pLabelBasePropName = nullptr;
    engine::CCLabelTTF* m_pLabelItemLevelCurr = nullptr;
    engine::CCLabelTTF* m_pLabelItemLevelNext = nullptr;
    engine::CCLabelTTF* m_pLabelBasePropCurr = nullptr;
    engine::CCLabelTTF* m_pLabelBasePropNext = nullptr;
    engine::CCLabelTTF* m_pLabelSuccessRate = nullptr;
    engine::CCLabelTTF* m_pLabelProduceCost = nullptr;
    engine::CCLabelTTF* m_pLabelProduceCooldown = nullptr;
    engine::CCLabelTTF* m_pLabelUpgrade = nullptr;
    HGMenu* m_pMenu = nullptr;
    HGVList* m_pItemList = nullptr;
    engine::CCLayer* m_pLayerEffect = nullptr;
    engine::CCSprite* m_pSpriteEffect = nullptr;
    HGDroppableMenuItemImage* m_pDroppable = nullptr;
};
