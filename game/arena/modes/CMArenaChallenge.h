/*
 * Declares the challenge panel as a set of overrides that ArenaRivalPanel calls for its list, its
 * cards and its battle request, together with the energy, cool-down and purchase parts this mode
 * adds. The public pointers are the nodes named in the panel bindings; they start as null, and the
 * code checks for null before calling methods on them.
 */
#pragma once

#include "engine/layout/CCLayerLoader.h"
#include "game/arena/modes/ArenaRivalPanel.h"
#include "game/foundation/data/GameRules.h"
#include "game/ui/panels/PanelLoader.h"

// The challenge: rivals the server picks, one battle per credit and none
// while the cool-down runs; a win brings reputation. The player's own row
// stands under the list, beside the credits and their purchase.
class CMArenaChallenge : public ArenaRivalPanel {
public:
    PANEL_BINDINGS_DECLARE(CMArenaChallenge)
    static constexpr int kCreditAlertTag = 126;
    static constexpr float kOwnNameWidth = 140.0f;
    static constexpr int kReputationRewardId = 900006;
    // Used for the text of the purchase question; the buy request itself sends no price.
    static constexpr int kCreditPrice = kArenaCreditGold;

    static CMArenaChallenge* create();
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;
    void onSceneExit() override;

    void refreshPlayerRow();
    void requestChallengeList();
    void refreshEnergy();
    // The delta is ignored, since the time left is worked out from cd_time on each call. Its
    // default lets finishRivalList call this directly, outside the timer.
    void updateCoolDown(float delta = 0);

    void onButtonPurchaseExtraEnergy(engine::CCObject* sender);
    void onConfirmBuyCredit(engine::CCObject* sender);
    void onChallengeListResponse(NetModule* net, JsonBox::JsonValue& reply);
    void onChallengeBattleResponse(NetModule* net, JsonBox::JsonValue& reply);
    void onBuyCreditResponse(NetModule* net, JsonBox::JsonValue& reply);

    engine::CCLabelTTF* m_pLabelEnergyCounter = nullptr;
    engine::CCMenuItemImage* m_pButtonPurchaseEnergy = nullptr;
    engine::CCLabelTTF* m_pLabelCoolDownTime = nullptr;
    engine::CCSprite* m_pBgRivalList = nullptr;
    HGVList* m_pRivalList = nullptr;
    engine::CCSprite* m_pBgPlayerTag = nullptr;
    engine::CCNode* m_pNodePlayer = nullptr;
    engine::CCSprite* m_pSpriteBg = nullptr;

protected:
    HGVList* rivalList() const override { return m_pRivalList; }
    void fitRivalList(float room) override;
    void loadRivals() override;
    void showNoRivals() override;
    void finishRivalList() override;
    void showRivalFigures(engine::CCNode* row, const JsonBox::JsonValue& rival) override;
    void fillRivalCard(engine::CCNode* card, JsonBox::JsonValue& rival) override;
    const char* battleRequest() const override { return "arena.challenge_battle"; }
    NetReplyHandler battleReplyHandler() const override;
    int battleRewardId() const override { return kReputationRewardId; }
    int battleRewardCount(const JsonBox::JsonValue& base) const override;
    int battleType() const override { return 4; }

private:
    // Takes the decision as made: the callers check energy and cool-down first.
    void setStartOpen(bool open);
    bool coolingDown() const;

    // Size the fire returns to when the start opens. It is set in nodeDidLoad before the fire is
    // scaled to zero, and is 1 when the panel has no fire.
    float m_fFireScale = 1.0f;
};

PANEL_LOADER(CMArenaChallenge, engine::extension::CCLayerLoader);

// The purchase question: "arena_revolt_buy" with the gold a credit costs.
std::string creditPurchaseText(int gold);
