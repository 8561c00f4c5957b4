#pragma once

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

class HGHList;
class HGVList;
class NetModule;

// One board's rankings: a tab per ranking across the top (the selected one
// disabled) and the ranked players below, built as they scroll in, the list
// opened where the player's own row shows; touching a player opens the
// player card.
class CMLeaderboardSub : public engine::CCLayer,
                         public PanelBinding,
                         public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(CMLeaderboardSub)
    static CMLeaderboardSub* create();
    bool init() override;

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;
    // With touch on (the layout's choice) the panel takes every touch that
    // reaches it, so nothing beneath reacts.
    void registerTouchHandler() override;
    bool touchBegan(engine::CCTouch*, engine::CCEvent*) override { return true; }
    void touchMoved(engine::CCTouch*, engine::CCEvent*) override { }
    void touchEnded(engine::CCTouch*, engine::CCEvent*) override { }
    void touchCancelled(engine::CCTouch*, engine::CCEvent*) override { }

    void setBoardIndex(int board);
    void requestRanking(int tab);
    void onRankingResponse(NetModule* module, JsonBox::JsonValue& reply);
    void rebuildRankingList();
    void buildRankingRow(engine::CCNode* placeholder);
    void onRankingRowClicked(engine::CCObject* sender);

    void onButtonCloseView(engine::CCObject* sender);
    void onTabButton(engine::CCObject* sender);

    int tabIndex() const { return m_nTabIndex; }
    const JsonBox::JsonArray& rankList() const { return m_rankList; }
    HGHList* tabs() const { return m_pTab; }
    HGVList* list() const { return m_pList; }
    // The menu item of tab `index`; null when there is none.
    engine::CCNode* tabItem(int index) const;
    // The button of ranking row `index` that opens its player's card; null
    // while the row is not built.
    engine::CCNode* rowItem(int index) const;

    static constexpr int kOverlayTag = 127;
    // The alert of a ranking that could not be had.
    static constexpr int kAlertTag = 128;
    static constexpr int kCardTag = 20000;

private:
    engine::CCNode* m_pNodeMenu = nullptr;
    HGHList* m_pTab = nullptr;
    HGVList* m_pList = nullptr;
    int m_nBoardIndex = 0;
    int m_nTabIndex = 0;
    JsonBox::JsonArray m_tabKeys;
    JsonBox::JsonArray m_rankList;
};

PANEL_LOADER(CMLeaderboardSub, engine::extension::CCLayerLoader);
