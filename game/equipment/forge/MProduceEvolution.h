#pragma once

#include <string>

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCLabelBMFont;
class CCLabelTTF;
class CCSprite;
}  // namespace engine
class HGDroppableMenuItemImage;
class HGMenu;
class HGVList;
class NetModule;
class NUIEffectsView;

// Evolution of an item: the item to evolve is dragged into the first slot,
// a second one of its kind and evolution level (or an evolution material)
// into the second; the panel previews values, price and success rate, and
// the server decides. Opened over a horse list it works on horses, anywhere
// else on forged equipment.
class MProduceEvolution : public engine::CCLayer,
                          public PanelBinding,
                          public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(MProduceEvolution)
    static MProduceEvolution* create();

    void onSceneEnter() override;
    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchMoved(engine::CCTouch*, engine::CCEvent*) override { }
    void touchEnded(engine::CCTouch*, engine::CCEvent*) override { }
    void touchCancelled(engine::CCTouch*, engine::CCEvent*) override { }
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void fillItemList();
    void refreshPreview(float elapsed = 0);
    bool onSlotAccept(
        HGDroppableMenuItemImage* source, engine::CCNode* node, HGDroppableMenuItemImage* target);
    bool onListCellAccept(
        HGDroppableMenuItemImage* source, engine::CCNode* node, HGDroppableMenuItemImage* target);

    void onButtonCloseForm(engine::CCObject* sender);
    void onButtonEvolution(engine::CCObject* sender);
    void onButtonEvolutionGold(engine::CCObject* sender);
    void onEvolutionReply(NetModule* net, JsonBox::JsonValue& reply);

    // 0 equipment, 1 horses.
    int getMode() const { return m_nMode; }
    // The uuid of the item a slot (1 or 2) holds; "" when it is empty.
    std::string slotUuid(int slot) const;
    HGDroppableMenuItemImage* slot(int which) const { return which == 1 ? m_pDroppable1 : m_pDroppable2; }
    HGVList* getItemList() const { return m_pItemList; }
    // The shown list cell's droppable whose dragged icon carries item `uuid`.
    HGDroppableMenuItemImage* itemDroppable(const std::string& uuid) const;

private:
    void evolve(const char* payment);
    // Shows the refusal's text over the panel.
    void refuse(const std::string& key);

    int m_nMode = 0;
    NUIEffectsView* m_pEffectsView = nullptr;
    HGDroppableMenuItemImage* m_pDroppable1 = nullptr;
    HGDroppableMenuItemImage* m_pDroppable2 = nullptr;
    HGMenu* m_pMenu1 = nullptr;
    HGMenu* m_pMenu2 = nullptr;
    HGVList* m_pItemList = nullptr;
    engine::CCLabelTTF* m_pLabelBasePropName = nullptr;
    engine::CCLabelTTF* m_pLabelBasePropCurr = nullptr;
    engine::CCLabelTTF* m_pLabelBasePropNext = nullptr;
    engine::CCLabelTTF* m_pLabelBasePropName1 = nullptr;
    engine::CCLabelTTF* m_pLabelBasePropCurr1 = nullptr;
    engine::CCLabelTTF* m_pLabelBasePropNext1 = nullptr;
    engine::CCLabelTTF* m_pLabelProduceCost = nullptr;
    engine::CCLabelTTF* m_pLabelEvolutionGold = nullptr;
    engine::CCLabelTTF* m_pLabelSuccessRate = nullptr;
    engine::CCLabelBMFont* m_pLabelArmTitle = nullptr;
    engine::CCLabelBMFont* m_pLabelHorseTitle = nullptr;
    engine::CCLayer* m_pLayerEffect = nullptr;
    engine::CCSprite* m_pSpriteEffect = nullptr;
    engine::CCLabelTTF* m_pLabelUpgrade = nullptr;
};

PANEL_LOADER(MProduceEvolution, engine::extension::CCLayerLoader);
