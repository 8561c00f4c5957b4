#pragma once

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

class HGHList;

// The leaderboards' entry: one button per board of the leaderboard table in
// a strip that scrolls only when more than three boards do not fit.
class CMLeaderboard : public engine::CCLayer,
                      public PanelBinding,
                      public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(CMLeaderboard)
    static CMLeaderboard* create();

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;
    // With touch on (the layout's choice) the panel takes every touch that
    // reaches it, so nothing beneath reacts.
    void registerTouchHandler() override;
    bool touchBegan(engine::CCTouch*, engine::CCEvent*) override { return true; }
    void touchMoved(engine::CCTouch*, engine::CCEvent*) override { }
    void touchEnded(engine::CCTouch*, engine::CCEvent*) override { }
    void touchCancelled(engine::CCTouch*, engine::CCEvent*) override { }

    void onButtonCloseView(engine::CCObject* sender);
    void onButtonEnterLeaderboard(engine::CCObject* sender);

    HGHList* list() const { return m_pList; }
    // The card of board `index` on the strip, its button inside; null when
    // there is no such board.
    engine::CCNode* boardCard(int index) const;
    // The width of each of the strip's two margins for `boards` boards.
    static float marginWidth(int boards);

private:
    engine::CCNode* m_pNodeMenu = nullptr;
    HGHList* m_pList = nullptr;
};

PANEL_LOADER(CMLeaderboard, engine::extension::CCLayerLoader);
