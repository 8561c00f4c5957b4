/*
 * Declares a layout-built panel that sends a sweep request to the server and then shows the reply
 * step by step. The target is held as two ids that are set after creation, because create() takes
 * no arguments; both have to be in place before a request can name the position. A mode string is
 * passed along through the checks, the confirmation views and the request, so the chosen number of
 * sweeps is not kept as a member. The rewards, the shown count and the received flag are the state
 * the reveal works on.
 */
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
class HGVList;
class NetModule;

// Sweeps one enemy position of a level five or ten times in one request:
// population, energy, gold and bag space are warnings the player may
// accept, the server decides. The results are revealed one a second.
// Leaving the panel reopens the level map of the same level.
class CMSweepAttack : public engine::CCLayer,
                      public PanelBinding,
                      public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(CMSweepAttack)
    static constexpr int kViewZOrder = 1001;
    static constexpr int kTagPopulation = 1;
    static constexpr int kTagEnergy = 2;
    static constexpr int kTagConfirm = 3;
    static constexpr float kRevealInterval = 1.0f;
    static CMSweepAttack* create();

    void onSceneExit() override;
    bool init() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    virtual std::string getLevelId() const { return m_levelId; }
    virtual void setLevelId(const std::string& id) { m_levelId = id; }
    virtual std::string getEnemyPosId() const { return m_enemyPosId; }
    virtual void setEnemyPosId(const std::string& id) { m_enemyPosId = id; }
    // Returned by value: changing the result leaves the panel's own rewards as they were, and each
    // call copies the whole JSON tree.
    virtual JsonBox::JsonValue getSweepRewards() const { return m_sweepRewards; }
    virtual void setSweepRewards(const JsonBox::JsonValue& rewards) { m_sweepRewards = rewards; }

    // Energy and gold a sweep of `mode` ("1" five sweeps, else ten) needs.
    static int energyNeeded(const std::string& mode);
    static int goldNeeded(const std::string& mode);

    // The null default lets the button handlers be called directly from code, so an implementation
    // must not rely on a sender.
    void onButtonCloseForm(engine::CCObject* sender = nullptr);
    void onButtonSweepByfive(engine::CCObject* sender = nullptr);
    void onButtonSweepByTen(engine::CCObject* sender = nullptr);
    void onButtonGetReward(engine::CCObject* sender = nullptr);
    void onSweepConfirmed(engine::CCObject* view);
    void onAlertConfirmed(engine::CCObject* view);
    void onBagFullConfirmed(engine::CCObject* view);
    void onClosingAlertConfirmed(engine::CCObject* alert);
    void checkAndSweep(const std::string& mode);
    void requestTeamSweep(const std::string& mode);
    void onTeamSweepResponse(NetModule* module, JsonBox::JsonValue& reply);
    void showNextResult(float delta);

    int getShownCount() const { return m_nShownCount; }
    bool hasReceivedRewards() const { return m_bRewardsReceived; }

private:
    // The confirm handlers take one object and no mode, so the mode is handed over here together
    // with the handler.
    void showView(int tag, const std::string& text, const std::string& mode, engine::CCMenuHandler okHandler);
    void bagStep(const std::string& mode);
    void setButtonsEnabled(bool enabled);
    int requiredPopulation() const;

    std::string m_levelId;
    std::string m_enemyPosId;
    JsonBox::JsonValue m_sweepRewards;
    // These pointers start out null, so code that can run before the layout has assigned them must
    // check them.
    HGVList* m_pNodeInfoList = nullptr;
    engine::CCMenuItemImage* m_pButtonSweepByfive = nullptr;
    engine::CCMenuItemImage* m_pButtonSweepByTen = nullptr;
    engine::CCMenuItemImage* m_pButtonGetReward = nullptr;
    engine::CCMenuItemImage* m_pButtonClose = nullptr;
    engine::CCLabelTTF* m_pLabelText = nullptr;
    int m_nShownCount = 0;
    // Kept apart from the count, since a count of 0 cannot tell whether rewards have arrived.
    bool m_bRewardsReceived = false;
};

PANEL_LOADER(CMSweepAttack, engine::extension::CCLayerLoader);
