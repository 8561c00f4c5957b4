/*
 * Declares the league panel: the inherited ArenaRivalPanel supplies the common course of list and
 * battle, and the overrides here name the request, the reward and the list to use. Unlike a panel
 * that fetches its rivals on loading, it has a refresh button with its own request and reply
 * handler.
 */
#pragma once

#include "engine/layout/CCLayerLoader.h"
#include "game/arena/modes/ArenaRivalPanel.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine::extension {
// Declared by name alone, since this header holds just a pointer to it; the full class is included
// where its methods are called.
class CCControlButton;
}  // namespace engine::extension

// The daily league: the rivals the server dealt for the day, the player's
// formation, the start button that fights the selected rival and the refresh
// that deals a new set for gold.
class CMArenaLeague : public ArenaRivalPanel {
public:
    PANEL_BINDINGS_DECLARE(CMArenaLeague)
    static constexpr int kScoreRewardId = 900000;

    static CMArenaLeague* create();
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void onButtonRefresh(engine::CCObject* sender, unsigned int controlEvent);
    void onTodayBattleResponse(NetModule* net, JsonBox::JsonValue& reply);
    // Rebuilds the list after a failure as well as a success, from what the player data holds by
    // then.
    void onRefreshEnemyListResponse(NetModule* net, JsonBox::JsonValue& reply);

    engine::CCLabelTTF* m_pLabelCost = nullptr;
    engine::CCLabelTTF* m_pLabelCostValue = nullptr;
    engine::CCLabelTTF* m_pLabelRefresh = nullptr;
    engine::CCLabelTTF* m_pLabelRefreshGoldCost = nullptr;
    HGVList* m_pOpponentList = nullptr;
    engine::CCSprite* m_pBgOpponentList = nullptr;
    engine::extension::CCControlButton* m_pButtonRefresh = nullptr;

protected:
    HGVList* rivalList() const override { return m_pOpponentList; }
    void fitRivalList(float room) override;
    // Takes the rivals from the player data and draws them at once, without waiting for a reply.
    void loadRivals() override;
    void showNoRivals() override;
    void finishRivalList() override;
    const char* rowFont() const override { return "Helvetica-Bold"; }
    void fillRivalCard(engine::CCNode* card, JsonBox::JsonValue& rival) override;
    bool centredWarning() const override { return false; }
    const char* battleRequest() const override { return "arena.today_battle"; }
    NetReplyHandler battleReplyHandler() const override;
    int battleRewardId() const override { return kScoreRewardId; }
    // The base argument goes unused: the figure is the score bonus in the player data.
    int battleRewardCount(const JsonBox::JsonValue& base) const override;
    int battleType() const override { return 1; }
    // Removes beaten rivals and adds those the reply brings, in the player data.
    void keepFoughtRivals(const JsonBox::JsonValue& base, const JsonBox::JsonValue& asked, bool won) override;

private:
    // Puts up an accept alert with the panel itself as both of the first two arguments and
    // kAlertTag for both tags.
    void showAlertText(const std::string& text);
};

PANEL_LOADER(CMArenaLeague, engine::extension::CCLayerLoader);
