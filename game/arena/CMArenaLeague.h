/*
 * Keeps the state of a layer whose nodes come from a layout: public pointers for the bound nodes,
 * private fields for the rivals, the selection and the build position. The pointers start as null
 * and the methods test them before dereferencing, so a node absent from the layout is tolerated.
 * The public methods are largely entry points for the loader, the timers, the buttons and the
 * network replies, and the private helpers serve them.
 */
#pragma once

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

// Forward declarations are enough, because the header uses these types only through pointers.
class NetModule;
class CMArenaMain;
class HGVList;

namespace engine {
class CCLabelTTF;
class CCMenuItemImage;
class CCParticleSystemQuad;
class CCSprite;
namespace extension {
class CCControlButton;
}  // namespace extension
}  // namespace engine

// The daily league: the rivals the server dealt for the day, the player's
// formation, the start button that fights the selected rival and the refresh
// that deals a new set for gold.
class CMArenaLeague : public engine::CCLayer,
                      public PanelBinding,
                      public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(CMArenaLeague)
    static constexpr int kCardTag = 20000;
    // Given to alerts on this panel, including the one battleReplyFailed may show.
    static constexpr int kAlertTag = 1;
    static constexpr float kNameWidth = 160.0f;
    // Timer interval of buildRivalList, so ten rivals take about a second to fill in.
    static constexpr float kRowSeconds = 0.1f;
    // Item id written as "iid" in the reward after a win; its amount comes from the player's
    // score_bonus.
    static constexpr int kScoreRewardId = 900000;

    static CMArenaLeague* create();
    bool init() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;
    void onSceneEnter() override;
    // Claims the touch, and the empty handlers below then drop what follows it.
    bool touchBegan(engine::CCTouch*, engine::CCEvent*) override { return true; }
    void touchMoved(engine::CCTouch*, engine::CCEvent*) override { }
    void touchEnded(engine::CCTouch*, engine::CCEvent*) override { }
    void touchCancelled(engine::CCTouch*, engine::CCEvent*) override { }

    // The default argument lets the same method serve as a timer callback and as a direct call.
    void refreshFormation(float delta = 0);
    void buildRivalList(float delta = 0);
    void fillRivalRow(int index);
    void highlightRival(int index);
    void unhighlightRival(int index);

    void onButtonStartBattle(engine::CCObject* sender);
    void onConfirmStartBattle(engine::CCObject* sender);
    void onButtonRefresh(engine::CCObject* sender, unsigned int controlEvent);
    void onRivalSelected(engine::CCObject* sender);
    void onRivalInfo(engine::CCObject* sender);
    void onTodayBattleResponse(NetModule* net, JsonBox::JsonValue& reply);
    void onRefreshEnemyListResponse(NetModule* net, JsonBox::JsonValue& reply);

    int selectedRival() const { return m_nSelectedRival; }
    // Returns a reference to the panel's own array, whose contents change when a refresh reply
    // arrives.
    const JsonBox::JsonArray& rivals() const { return m_jsonRivals; }

    engine::CCNode* m_pNodeBottom = nullptr;
    engine::CCNode* m_pNodeTop = nullptr;
    engine::CCNode* m_pNodeStartButton = nullptr;
    engine::CCLabelTTF* m_pLabelCost = nullptr;
    engine::CCLabelTTF* m_pLabelCostValue = nullptr;
    engine::CCLabelTTF* m_pLabelRefresh = nullptr;
    engine::CCLabelTTF* m_pLabelRefreshGoldCost = nullptr;
    HGVList* m_pOpponentList = nullptr;
    engine::CCSprite* m_pBgOpponentList = nullptr;
    engine::extension::CCControlButton* m_pButtonRefresh = nullptr;
    engine::CCMenuItemImage* m_pMenuItemStartBattle = nullptr;
    engine::CCLabelTTF* m_pLabelStartBattle = nullptr;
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
    void setStartEnabled(bool on);
    void showAlertText(const std::string& text);

    // Copy of the stored today_rivals, in row order: row i shows element i. It is replaced on
    // entering and after a refresh reply.
    JsonBox::JsonArray m_jsonRivals;
    // Row of the chosen rival, or -1 before the first row has been filled.
    int m_nSelectedRival = -1;
    // Next row to fill. -1 means the rows are still to be added, and a value equal to the rival
    // count means that filling is done.
    int m_nBuildIndex = -1;
};

PANEL_LOADER(CMArenaLeague, engine::extension::CCLayerLoader);
