#pragma once

#include "engine/layout/CCLayerLoader.h"
#include "game/city/buildings/BuildingPanel.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
namespace extension {
class CCControlSlider;
}  // namespace extension
}  // namespace engine

// The barrack: troopers bought for coins (the number chosen on a slider,
// bounded by the coins and by the room under the headquarters' population
// ceiling), the barrack's free troopers when they are due, the barrack's
// garrison, and the building panels' upgrade section. It is not modal: it
// enters and leaves the scene as a plain layer.
class CMBarrack : public BuildingPanel {
public:
    PANEL_BINDINGS_DECLARE(CMBarrack)

    CMBarrack();
    static CMBarrack* create();

    void onSceneEnter() override;
    void onSceneExit() override;
    bool init() override;

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    // Every figure of the panel, from the player's data and the tables.
    void refreshInfo();
    void showPlayerData() override { refreshInfo(); }

    void onSliderChanged(engine::CCObject* sender, unsigned int controlEvent);
    void onButtonStation(engine::CCObject* sender);
    void onButtonBuyArmy(engine::CCObject* sender);
    void onButtonFreeArmy(engine::CCObject* sender);
    void onButtonToggleBuyArmyInterface(engine::CCObject* sender);
    void onCollectReply(NetModule* module, JsonBox::JsonValue& reply);

    engine::extension::CCControlSlider* getBuySlider() const { return buySlider; }
    engine::CCNode* getNodeBuyArmy() const { return m_pNodeBuyArmy; }
    engine::CCLabelTTF* getLabelPopulation() const { return m_pLabelPopulation; }
    engine::CCLabelTTF* getLabelCooldown() const { return m_pLabelCooldown; }
    engine::CCLabelTTF* getLabelCooldownTitle() const { return m_pLabelCooldownTitle; }
    engine::CCLabelTTF* getLabelFreeArmyQuantity() const { return m_pLabelFreeArmyQuantity; }
    engine::CCLabelTTF* getLabelBuyTroopersQuantity() const { return m_pLabelBuyTroopersQuantity; }
    engine::CCLabelTTF* getLabelBuyTroopersCost() const { return m_pLabelBuyTroopersCost; }
    engine::CCMenuItemImage* getMenuItemStationSamuri() const { return m_pMenuItemStationSamuri; }

    // The slider's tag among the placeholder's siblings.
    static const int kSliderTag = 102;

private:
    void updateOwnCountdown() override;
    // The price of one trooper at the barrack's level.
    int trooperPrice() const;
    // The headquarters' population ceiling.
    int populationCeiling() const;
    bool atCeiling() const;
    void sendCollect(bool free, int count);

    engine::CCLabelTTF* m_pLabelPopulation = nullptr;
    engine::CCLabelTTF* m_pLabelCooldown = nullptr;
    engine::CCLabelTTF* m_pLabelFreeArmyQuantity = nullptr;
    engine::CCLabelTTF* m_pLabelBuyTroopersQuantity = nullptr;
    engine::CCLabelTTF* m_pLabelBuyTroopersCost = nullptr;
    engine::CCNode* m_pSladerAvater = nullptr;
    engine::CCMenuItemImage* m_pMenuItemFreeArmy = nullptr;
    engine::CCMenuItemImage* m_pMenuItemBuyArmy = nullptr;
    engine::CCMenuItemImage* m_pMenuItemStation = nullptr;
    engine::CCMenuItemImage* m_pMenuItemStationSamuri = nullptr;
    engine::CCNode* m_pNodeBuyArmy = nullptr;
    engine::CCLabelTTF* m_pLabelCooldownTitle = nullptr;
    engine::extension::CCControlSlider* buySlider = nullptr;  // owned by the placeholder's parent
};

PANEL_LOADER(CMBarrack, engine::extension::CCLayerLoader);
