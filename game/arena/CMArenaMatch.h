/*
 * Holds the friend match layer's bound nodes, its filtered list of friends and the progress of
 * building their rows. The loader fills the public pointers, which start as null and are tested
 * before being dereferenced. Control enters through the public callbacks for loading, timers,
 * buttons and replies, and these share the private selection and build index.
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

// The friend match: the player's friends not fought today, asked of the
// server on entering, the formation and the start button that fights the
// selected friend.
class CMArenaMatch : public engine::CCLayer,
                     public PanelBinding,
                     public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(CMArenaMatch)
    static constexpr int kCardTag = 20000;
    static constexpr int kAlertTag = 1;
    static constexpr float kNameWidth = 160.0f;
    // Delay between two steps of buildRivalList, so five friends are filled in after about half a
    // second.
    static constexpr float kRowSeconds = 0.1f;
    // Item id of the reward entry added after a win; the count beside it is the player's kizuna
    // value.
    static constexpr int kKizunaRewardId = 900003;

    static CMArenaMatch* create();
    bool init() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;
    void onSceneEnter() override;
    // Claims the touch, and the empty handlers that follow ignore the rest of it.
    bool touchBegan(engine::CCTouch*, engine::CCEvent*) override { return true; }
    void touchMoved(engine::CCTouch*, engine::CCEvent*) override { }
    void touchEnded(engine::CCTouch*, engine::CCEvent*) override { }
    void touchCancelled(engine::CCTouch*, engine::CCEvent*) override { }

    void refreshFormation(float delta = 0);
    // Called from onSceneEnter, after the layout work. The list is built from its reply, not by
    // this call.
    void requestFriendList();
    // Called directly to begin a build and then by the timer, which is why the delta has a
    // default.
    void buildRivalList(float delta = 0);
    void fillRivalRow(int index);
    // Also switches the start button and the versus sprite, according to whether the friend has
    // been fought.
    void highlightRival(int index);
    void unhighlightRival(int index);

    void onButtonStartBattle(engine::CCObject* sender);
    void onConfirmStartBattle(engine::CCObject* sender);
    void onRivalSelected(engine::CCObject* sender);
    void onRivalInfo(engine::CCObject* sender);
    void onFriendListResponse(NetModule* net, JsonBox::JsonValue& reply);
    void onFriendBattleResponse(NetModule* net, JsonBox::JsonValue& reply);

    int selectedRival() const { return m_nSelectedRival; }
    // A view of the panel's own array, holding only friends that were unfought when the reply
    // arrived.
    const JsonBox::JsonArray& rivals() const { return m_jsonRivals; }

    engine::CCNode* m_pNodeBottom = nullptr;
    engine::CCNode* m_pNodeTop = nullptr;
    engine::CCNode* m_pNodeStartButton = nullptr;
    engine::CCLabelTTF* m_pLabelCost = nullptr;
    engine::CCLabelTTF* m_pLabelCostValue = nullptr;
    HGVList* m_pOpponentList = nullptr;
    engine::CCSprite* m_pBgOpponentList = nullptr;
    engine::CCNode* _nodeTagTableTips = nullptr;
    engine::CCLabelTTF* _labelTagTableTips = nullptr;
    engine::CCNode* m_pNodeFormation = nullptr;
    engine::CCMenuItemImage* m_pMenuItemStartBattle = nullptr;
    engine::CCLabelTTF* m_pLabelStartBattle = nullptr;
    engine::CCParticleSystemQuad* m_pParticleFire = nullptr;
    engine::CCSprite* m_pSpriteVs = nullptr;

private:
    CMArenaMain* mainPanel() const;
    engine::CCNode* rowAt(int index) const;
    void selectRowOf(engine::CCObject* sender);
    void sendBattle();
    void setStartEnabled(bool on);

    // Row i shows element i. This is a filtered copy, so positions here can differ from those in
    // the stored friends_rivals, and friends are matched there by uid instead.
    JsonBox::JsonArray m_jsonRivals;
    // Index into m_jsonRivals, with -1 for no selection; row 0 is chosen once it has been filled.
    int m_nSelectedRival = -1;
    // -1 before the rows are added, then the next row to fill, up to the number of friends.
    int m_nBuildIndex = -1;
    // Set once a successful reply has contained at least one friend, fought or not. It tells an
    // empty list caused by filtering from one where no friends came.
    bool m_bFriendsReceived = false;
};

PANEL_LOADER(CMArenaMatch, engine::extension::CCLayerLoader);
