#pragma once

#include "engine/layout/CCLayerLoader.h"
#include "game/city/buildings/BuildingPanel.h"
#include "game/ui/panels/PanelLoader.h"

// The house: the coins one collection brings (raised by a garrisoned
// samurai), the time until the next collection, the collection itself with a
// coin flying to the main form's coin figure, the house's garrison and the
// building panels' upgrade section.
class CMHouse : public BuildingPanel {
public:
    PANEL_BINDINGS_DECLARE(CMHouse)

    CMHouse();
    static CMHouse* create();

    void onSceneEnter() override;

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    // Every figure of the panel, from the player's data and the tables.
    void refreshInfo();
    void showPlayerData() override { refreshInfo(); }

    void onButtonStation(engine::CCObject* sender);
    void onButtonImpose(engine::CCObject* sender);
    void onCollectReply(NetModule* module, JsonBox::JsonValue& reply);
    // The end of the coin's flight: hides it.
    void onCoinArrived(engine::CCNode* coin);

    engine::CCLabelTTF* getLabelCooldown() const { return m_pLabelCooldown; }
    engine::CCLabelTTF* getLabelCooldownTitle() const { return m_pLabelCooldownTitle; }
    engine::CCLabelTTF* getLabelGainCoin() const { return m_pLabelGainCoin; }
    engine::CCMenuItemImage* getMenuItemStationSamuri() const { return m_pMenuItemStationSamuri; }
    engine::CCMenuItemImage* getBtnFormation() const { return mBtnFormation; }

    // The flight of the collected coin to the main form's coin figure.
    static constexpr float kCoinFlightSeconds = 0.9f;

private:
    void updateOwnCountdown() override;
    // Starts the coin's flight from the collect button to the main form.
    void flyCoin();

    engine::CCLabelTTF* m_pLabelCooldown = nullptr;
    engine::CCLabelTTF* m_pLabelGainCoin = nullptr;
    engine::CCMenuItemImage* m_pMenuItemStationSamuri = nullptr;
    engine::CCLabelTTF* m_pLabelCooldownTitle = nullptr;
    engine::CCMenuItemImage* mBtnFormation = nullptr;
};

PANEL_LOADER(CMHouse, engine::extension::CCLayerLoader);
