#pragma once

#include <string>

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCLabelTTF;
class CCMenuItemImage;
}  // namespace engine
class HGHList;
class HGUILayer;
class HGVList;
class NetModule;
class NUIEffectsView;

// Sweeps one level the player has already won, without its battles: checks
// population, energy, free sweeps, gold and bag space (each a warning the
// player may accept), asks the server for one sweep and reveals its rewards
// one a second. The reply's changes to the player's data are held back
// until the player leaves the result, then merged once. The level comes as
// the panel's user object (a CCString with the level id).
class CMLevelSweep : public engine::CCLayer,
                     public PanelBinding,
                     public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(CMLevelSweep)
    static constexpr int kSweepGold = 20;
    static constexpr int kWarningZOrder = 1001;
    static constexpr int kWarningPopulation = 1;
    static constexpr int kWarningEnergy = 2;
    static constexpr int kWarningFreeSweeps = 3;
    static constexpr int kWarningGoldOrBag = 4;
    static constexpr float kRevealInterval = 1.0f;

    CMLevelSweep();
    static CMLevelSweep* create();

    void onSceneEnter() override;
    void onSceneExit() override;
    bool init() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    JsonBox::JsonValue getSweepRewards() const { return m_sweepRewards; }
    void setSweepRewards(const JsonBox::JsonValue& rewards) { m_sweepRewards = rewards; }
    JsonBox::JsonValue getPendingBaseData() const { return m_pendingBaseData; }
    void setPendingBaseData(const JsonBox::JsonValue& data) { m_pendingBaseData = data; }

    void updateBattleProgress(int shown);
    void updateSweepCount();
    int getBattleCount() const;
    bool hasEnoughPopulation() const;
    int getRequiredPopulation() const;
    bool hasEnoughEnergy() const;
    int getRequiredEnergy() const;
    bool isWithinFreeSweeps() const;
    bool hasSweepGold() const;

    void onButtonCloseForm(engine::CCObject* sender = nullptr);
    void onButtonSweepAgain(engine::CCObject* sender = nullptr);
    void onButtonGetReward(engine::CCObject* sender = nullptr);
    void onButtonRewardItem(engine::CCObject* item);
    void onAlertConfirmed(engine::CCObject* alert);
    void onBagFullConfirmed(engine::CCObject* alert);
    void requestSweep();
    void onSweepResponse(NetModule* module, JsonBox::JsonValue& reply);
    void showNextResult(float delta);

    std::string getLevelId() const;
    int getShownResults() const { return m_nShownResults; }
    HGHList* getItemList() const { return m_pItemList; }
    HGVList* getResultInfoList() const { return m_pResultInfoList; }
    HGUILayer* getLayerLevelNum() const { return m_pLayerLevelNum; }
    NUIEffectsView* getEffectsView() const { return m_pEffectsView; }

private:
    // The level's data file, read afresh each time a figure is needed.
    JsonBox::JsonValue levelData() const;
    void mergePendingBaseData();
    // The checks from the one after `confirmedTag` on; a failing one shows
    // its warning and ends the pass.
    void runChecks(int confirmedTag);
    void checkBag();
    void showWarning(int tag, const std::string& text, engine::CCMenuHandler okHandler);
    void setButtonsEnabled(bool enabled);
    void playSweepEffect(const char* animation, bool loop);

    JsonBox::JsonValue m_sweepRewards;
    JsonBox::JsonValue m_pendingBaseData;
    HGHList* m_pItemList = nullptr;
    HGVList* m_pResultInfoList = nullptr;
    engine::CCLabelTTF* m_pLevelNameLabel = nullptr;
    engine::CCLabelTTF* m_pLabelLevelNum = nullptr;
    engine::CCLabelTTF* m_pLabelOverplus = nullptr;
    engine::CCMenuItemImage* m_pButtonSweepAgain = nullptr;
    engine::CCMenuItemImage* m_pButtonGetReward = nullptr;
    engine::CCMenuItemImage* m_pButtonClose = nullptr;
    HGUILayer* m_pLayerLevelNum = nullptr;
    engine::CCNode* m_pNodeCharge = nullptr;
    int m_nShownResults = 0;
    NUIEffectsView* m_pEffectsView = nullptr;  // a child of the panel
};

PANEL_LOADER(CMLevelSweep, engine::extension::CCLayerLoader);
