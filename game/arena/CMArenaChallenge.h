/*
 * Declares the challenge panel, which moves between three asynchronous jobs: fetching rivals,
 * buying a credit and requesting a battle, each a request method paired with a response handler.
 * The rival array, the selected index and the build index form its own state, and the two indices
 * mean something just in relation to that array. Credits, cool-down and rank are not members,
 * because they are read from the shared player data.
 */
#pragma once

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

class NetModule;
class CMArenaMain;
class HGVList;

namespace engine {
class CCLabelTTF;
class CCMenuItemImage;
class CCParticleSystemQuad;
class CCSprite;
}  // namespace engine

// The challenge: rivals the server picks, one battle per credit and none
// while the cool-down runs; a win brings reputation. The player's own row
// stands under the list, beside the credits and their purchase.
class CMArenaChallenge : public engine::CCLayer,
                         public PanelBinding,
                         public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(CMArenaChallenge)
    static constexpr int kCardTag = 20000;
    static constexpr int kAlertTag = 1;
    // Marks the alert of a failed purchase, kept apart from the battle's kAlertTag.
    static constexpr int kCreditAlertTag = 126;
    static constexpr float kNameWidth = 160.0f;
    static constexpr float kOwnNameWidth = 140.0f;
    // Pause between two rows while the list is being filled.
    static constexpr float kRowSeconds = 0.1f;
    static constexpr int kReputationRewardId = 900006;
    // Used for the text of the purchase question; the purchase request itself does not send it.
    static constexpr int kCreditPrice = 10;

    static CMArenaChallenge* create();
    bool init() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;
    void onSceneEnter() override;
    void onSceneExit() override;
    // Claims the touch, and the empty handlers below then do nothing with it, so a touch this
    // layer receives is not passed on to those behind it.
    bool touchBegan(engine::CCTouch*, engine::CCEvent*) override { return true; }
    void touchMoved(engine::CCTouch*, engine::CCEvent*) override { }
    void touchEnded(engine::CCTouch*, engine::CCEvent*) override { }
    void touchCancelled(engine::CCTouch*, engine::CCEvent*) override { }

    // The default argument lets this serve both as a timer callback and as a plain call, as with
    // buildRivalList and updateCoolDown.
    void refreshFormation(float delta = 0);
    void refreshPlayerRow();
    void requestChallengeList();
    // Does one step per call, so a single call does not finish the list; its timer does the rest.
    void buildRivalList(float delta = 0);
    void fillRivalRow(int index);
    void highlightRival(int index);
    void unhighlightRival(int index);
    void refreshEnergy();
    void updateCoolDown(float delta = 0);

    void onButtonPurchaseExtraEnergy(engine::CCObject* sender);
    void onConfirmBuyCredit(engine::CCObject* sender);
    void onButtonStartBattle(engine::CCObject* sender);
    void onConfirmStartBattle(engine::CCObject* sender);
    void onRivalSelected(engine::CCObject* sender);
    void onRivalInfo(engine::CCObject* sender);
    void onChallengeListResponse(NetModule* net, JsonBox::JsonValue& reply);
    void onChallengeBattleResponse(NetModule* net, JsonBox::JsonValue& reply);
    void onBuyCreditResponse(NetModule* net, JsonBox::JsonValue& reply);

    // May be -1, so check it against rivals() before indexing.
    int selectedRival() const { return m_nSelectedRival; }
    const JsonBox::JsonArray& rivals() const { return m_jsonRivals; }

    // These members are filled from the layout through the bindings and are null until then. The
    // panel does not create them itself.
    engine::CCNode* m_pNodeBottom = nullptr;
    engine::CCNode* m_pNodeTop = nullptr;
    engine::CCNode* m_pNodeStartButton = nullptr;
    engine::CCLabelTTF* m_pLabelEnergyCounter = nullptr;
    engine::CCMenuItemImage* m_pButtonPurchaseEnergy = nullptr;
    engine::CCLabelTTF* m_pLabelCoolDownTime = nullptr;
    engine::CCSprite* m_pBgRivalList = nullptr;
    HGVList* m_pRivalList = nullptr;
    engine::CCSprite* m_pBgPlayerTag = nullptr;
    engine::CCNode* m_pNodePlayer = nullptr;
    engine::CCMenuItemImage* m_pMenuItemStartBattle = nullptr;
    engine::CCLabelTTF* m_pLabelStartBattle = nullptr;
    engine::CCSprite* m_pSpriteBg = nullptr;
    engine::CCNode* _nodeTagTableTips = nullptr;
    engine::CCLabelTTF* _labelTagTableTips = nullptr;
    engine::CCNode* m_pNodeFormation = nullptr;
    engine::CCParticleSystemQuad* m_pParticleFire = nullptr;
    engine::CCSprite* m_pSpriteVs = nullptr;

private:
    CMArenaMain* mainPanel() const;
    engine::CCNode* rowAt(int index) const;
    void selectRowOf(engine::CCObject* sender);
    void sendBattle();
    void showTip(const char* key);
    void setStartOpen(bool open);
    bool coolingDown() const;

    // Replaced as a whole by a successful list reply, which makes references to its entries
    // invalid.
    JsonBox::JsonArray m_jsonRivals;
    // Stays -1 until the first row is filled, then holds an index into m_jsonRivals.
    int m_nSelectedRival = -1;
    // The next row to fill; -1 means that the rows have still to be added.
    int m_nBuildIndex = -1;
    // The fire's scale as laid out, divided by the content scale and saved before the fire is
    // scaled to 0. It is the one record of the value to restore.
    float m_fFireScale = 1.0f;
};

PANEL_LOADER(CMArenaChallenge, engine::extension::CCLayerLoader);

// The purchase question: "arena_revolt_buy" with the gold a credit costs.
std::string creditPurchaseText(int gold);
