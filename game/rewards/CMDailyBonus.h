#pragma once

#include "engine/layout/CCNodeLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCNode.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCMenu;
class CCMenuItemImage;
}  // namespace engine

// The five-day login series: one reward per day from the day reward table,
// the days already reached marked as received, today marked, the days to
// come disabled. It only shows; its close button asks the city HUD, its
// parent, for the next entry dialog.
class CMDailyBonus : public engine::CCNode,
                     public PanelBinding,
                     public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(CMDailyBonus)
    static CMDailyBonus* create();

    static constexpr int kDays = 5;

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void onDoNothing(engine::CCObject* sender);
    void onButtonCloseForm(engine::CCObject* sender);

private:
    engine::CCMenu* m_pMenu = nullptr;
    engine::CCNode* m_pNodeSelected = nullptr;
    engine::CCNode* m_pNodeToday = nullptr;
    engine::CCNode* m_pNodeLabel = nullptr;
    engine::CCNode* m_pNodeNum = nullptr;
    engine::CCMenuItemImage* m_pMenuItemConfirm = nullptr;
};

PANEL_LOADER(CMDailyBonus, engine::extension::CCNodeLoader);
