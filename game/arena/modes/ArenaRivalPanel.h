#pragma once

#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/json/JsonBox.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PlayerDataView.h"

class CMArenaMain;
class HGVList;
class ReplyStep;

namespace engine {
class CCLabelTTF;
class CCMenuItemImage;
class CCParticleSystemQuad;
class CCSprite;
}  // namespace engine

// What the league, the friend match and the challenge are alike in: a list of
// rivals under the hub's bars, filled one row a tick with the first selected,
// the formation strip, the start button that fights the selected rival after
// the wounded formation's warning, the rival's card, and the battle's reply
// that takes the player to the battle. Each mode says where its rivals come
// from, what its rows and its card show and what a won battle brings.
class ArenaRivalPanel : public engine::CCLayer,
                        public PanelBinding,
                        public engine::extension::CCNodeLoaderListener,
                        public PlayerDataView {
public:
    PANEL_BINDINGS_DECLARE(ArenaRivalPanel)
    static constexpr int kCardTag = 20000;
    static constexpr int kAlertTag = 1;
    static constexpr float kNameWidth = 160.0f;
    static constexpr float kRowSeconds = 0.1f;

    bool init() override;
    // Places the bars, the formation, the start button (closed) and the list.
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;
    // Fits the list between the hub's bars, starts the formation strip's
    // refresh and asks for the rivals.
    void onSceneEnter() override;
    bool touchBegan(engine::CCTouch*, engine::CCEvent*) override { return true; }
    void touchMoved(engine::CCTouch*, engine::CCEvent*) override { }
    void touchEnded(engine::CCTouch*, engine::CCEvent*) override { }
    void touchCancelled(engine::CCTouch*, engine::CCEvent*) override { }

    void refreshFormation(float delta = 0);
    // The player's data read again: the formation strip, and the rivals
    // loaded again as on entering (the league's from the data, the other
    // modes' asked for anew).
    void showPlayerData() override;
    // One step of the list: the empty state, or all rows at once, then one
    // filled a tick (the first selected), then the mode's finish.
    void buildRivalList(float delta = 0);
    void fillRivalRow(int index);
    virtual void highlightRival(int index);
    void unhighlightRival(int index);

    void onButtonStartBattle(engine::CCObject* sender);
    void onConfirmStartBattle(engine::CCObject* sender);
    void onRivalSelected(engine::CCObject* sender);
    void onRivalInfo(engine::CCObject* sender);

    int selectedRival() const { return m_nSelectedRival; }
    const JsonBox::JsonArray& rivals() const { return m_jsonRivals; }

    engine::CCNode* m_pNodeBottom = nullptr;
    engine::CCNode* m_pNodeTop = nullptr;
    engine::CCNode* m_pNodeStartButton = nullptr;
    engine::CCMenuItemImage* m_pMenuItemStartBattle = nullptr;
    engine::CCLabelTTF* m_pLabelStartBattle = nullptr;
    engine::CCNode* _nodeTagTableTips = nullptr;
    engine::CCLabelTTF* _labelTagTableTips = nullptr;
    engine::CCNode* m_pNodeFormation = nullptr;
    engine::CCParticleSystemQuad* m_pParticleFire = nullptr;
    engine::CCSprite* m_pSpriteVs = nullptr;

protected:
    // The mode's list of rivals (its layout names it).
    virtual HGVList* rivalList() const = 0;
    // Sizes the list into `room`, the window's height between the hub's bars.
    virtual void fitRivalList(float room) = 0;
    // Fills m_jsonRivals and builds the list, at once or on a reply.
    virtual void loadRivals() = 0;
    // The list without rivals, after the tip and the closed start button.
    virtual void showNoRivals() = 0;
    // Every row filled.
    virtual void finishRivalList() = 0;
    // The mode's figures on a filled row: the league's score and win rate
    // unless the mode says otherwise.
    virtual void showRivalFigures(engine::CCNode* row, const JsonBox::JsonValue& rival);
    virtual const char* rowFont() const { return "Helvetica"; }
    // The tip shown while the list is empty.
    virtual const char* noRivalsTip() const { return "item_hint_006"; }
    // What the card of `rival` shows beyond the rival's own figures.
    virtual void fillRivalCard(engine::CCNode* card, JsonBox::JsonValue& rival) = 0;
    virtual bool centredWarning() const { return true; }
    virtual const char* battleRequest() const = 0;
    virtual NetReplyHandler battleReplyHandler() const = 0;
    // What a won battle brings, as the battle data's "rewards": the item
    // shown and how many of it, read before the reply's arena data is merged.
    virtual int battleRewardId() const = 0;
    virtual int battleRewardCount(const JsonBox::JsonValue& base) const = 0;
    // The battle type the battle scene reads.
    virtual int battleType() const = 0;
    // The mode's record of the rivals asked for (`asked`, their uids) once
    // the battle's result is known.
    virtual void keepFoughtRivals(const JsonBox::JsonValue&, const JsonBox::JsonValue&, bool) { }

    // The battle's reply: the failure shown, or the battle data kept and the
    // battle entered.
    void takeBattleReply(JsonBox::JsonValue& reply);
    // Sends the request `name` without values, covering the panel while it waits.
    void sendPanelRequest(const char* name, NetReplyHandler onReply);
    // Builds the list anew from m_jsonRivals.
    void rebuildRivalList();
    CMArenaMain* mainPanel() const;
    engine::CCNode* rowAt(int index) const;
    // The tip over the list with the text of `key`.
    void showTip(const char* key);
    void setStartEnabled(bool on);

    JsonBox::JsonArray m_jsonRivals;
    int m_nSelectedRival = -1;
    int m_nBuildIndex = -1;

private:
    void selectRowOf(engine::CCObject* sender);
    void sendBattle();
};
