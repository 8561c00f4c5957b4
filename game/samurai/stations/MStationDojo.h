#pragma once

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
class HGVList;
class NetModule;

// Trains samurai in the dojo: its slots (up to nine, unlocked one by one),
// each with its samurai's level, name, experience earned so far and time
// left, beside the samurai that may train. A samurai dragged onto a slot is
// posted at once; dragged back to the list or onto the unload slot, it
// leaves at once.
class MStationDojo : public engine::CCLayer,
                     public PanelBinding,
                     public engine::extension::CCNodeLoaderListener,
                     public PlayerDataView {
public:
    PANEL_BINDINGS_DECLARE(MStationDojo)
    static MStationDojo* create();

    void onSceneEnter() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void buildDojoSlots();
    void syncDojoSlots();
    void refreshDojoSlotTexts();
    void refresh(float = 0);
    // The slots built again (an unlock adds one) and filled from the
    // player's data, the list where it was.
    void showPlayerData() override;

    // Whether `ancestor` is found walking up from `node` (`node` itself
    // does not count).
    static bool isDescendantOf(engine::CCNode* ancestor, engine::CCNode* node);

    bool acceptIntoDojoSlot(
        HGDroppableMenuItemImage* source, engine::CCNode* node, HGDroppableMenuItemImage* target);
    bool acceptIntoList(
        HGDroppableMenuItemImage* source, engine::CCNode* node, HGDroppableMenuItemImage* target);

    void onButtonStation(engine::CCObject* sender);
    void onButtonCloseForm(engine::CCObject* sender);
    void onButtonUnlock(engine::CCObject* sender);
    void onDoNothing(engine::CCObject* sender);
    // The unload slot tapped: says that a slot's samurai is dragged here to
    // leave, or that nobody trains.
    void onButtonUnload(engine::CCObject* sender);
    void onGarrisonReply(NetModule* net, JsonBox::JsonValue& reply);
    void onFinishGarrisonReply(NetModule* net, JsonBox::JsonValue& reply);
    void onUnlockReply(NetModule* net, JsonBox::JsonValue& reply);

    HGVList* getDojoList() const { return m_pListDojo; }
    HGVList* getSamuraiList() const { return m_pListSamuri; }
    HGDroppableMenuItemImage* getUnload() const { return m_pDroppableUnload; }
    // The droppable of slot `slot` (from 0); null past the open slots.
    HGDroppableMenuItemImage* slotDroppable(int slot) const;
    // The entry of slot `slot`, or the unlock entry at "garrison_num".
    engine::CCNode* slotEntry(int slot) const;

    // The price the unlock entry shows with `open` slots open; "" for none.
    static std::string unlockPrice(int open);

    // A stay of `stay` seconds (T) that began `elapsed` seconds ago, in a
    // dojo whose full stay earns `experience` (E): the whole seconds left
    // and the experience earned so far, E × ((T − R) / T). A stay of 0 s or
    // less has run out.
    struct Stay {
        int remaining = 0;
        int earned = 0;
    };
    static Stay stayOf(float stay, long long elapsed, int experience);

private:
    void addLoading();
    void onReply(JsonBox::JsonValue& reply);

    HGVList* m_pListSamuri = nullptr;
    HGVList* m_pListDojo = nullptr;
    HGDroppableMenuItemImage* m_pDroppableUnload = nullptr;
    engine::CCSprite* m_pSpriteDown = nullptr;
    engine::CCLabelTTF* m_pLabelStationTime1 = nullptr;
    engine::CCLabelTTF* m_pLabelUpgrade = nullptr;
};

PANEL_LOADER(MStationDojo, engine::extension::CCLayerLoader);
