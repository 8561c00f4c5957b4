#pragma once

#include "engine/layout/CCLayerLoader.h"
#include "game/arena/modes/ArenaRivalPanel.h"
#include "game/ui/panels/PanelLoader.h"

// The friend match: the player's friends not fought today, asked of the
// server on entering, the formation and the start button that fights the
// selected friend.
class CMArenaMatch : public ArenaRivalPanel {
public:
    PANEL_BINDINGS_DECLARE(CMArenaMatch)
    static constexpr int kKizunaRewardId = 900003;

    static CMArenaMatch* create();
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void requestFriendList();
    // A friend fought today cannot be fought again: the start button follows the selection.
    void highlightRival(int index) override;

    void onFriendListResponse(NetModule* net, JsonBox::JsonValue& reply);
    void onFriendBattleResponse(NetModule* net, JsonBox::JsonValue& reply);

    engine::CCLabelTTF* m_pLabelCost = nullptr;
    engine::CCLabelTTF* m_pLabelCostValue = nullptr;
    HGVList* m_pOpponentList = nullptr;
    engine::CCSprite* m_pBgOpponentList = nullptr;

protected:
    HGVList* rivalList() const override { return m_pOpponentList; }
    void fitRivalList(float room) override;
    void loadRivals() override { requestFriendList(); }
    const char* noRivalsTip() const override;
    void showNoRivals() override;
    void finishRivalList() override;
    void fillRivalCard(engine::CCNode* card, JsonBox::JsonValue& rival) override;
    const char* battleRequest() const override { return "arena.friend_battle"; }
    NetReplyHandler battleReplyHandler() const override;
    int battleRewardId() const override { return kKizunaRewardId; }
    int battleRewardCount(const JsonBox::JsonValue& base) const override;
    int battleType() const override { return 2; }
    void keepFoughtRivals(const JsonBox::JsonValue& base, const JsonBox::JsonValue& asked, bool won) override;

private:
    bool m_bFriendsReceived = false;
};

PANEL_LOADER(CMArenaMatch, engine::extension::CCLayerLoader);
