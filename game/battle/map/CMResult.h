#pragma once

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCMenu;
namespace extension {
class CCBAnimationManager;
}
}  // namespace engine

// The popup the level map shows when the last attack opened a new level.
// Everything it shows is its layout's; it only keeps an early tap from
// closing it before the player has seen it, and shrinks away when closed.
class CMResult : public engine::CCLayer, public PanelBinding, public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(CMResult)
    static constexpr float kTapGuardSeconds = 1.2f;
    static constexpr float kShrinkSeconds = 0.05f;

    ~CMResult() override;
    static CMResult* create();

    void onSceneEnter() override;
    void onSceneExit() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    // Keeps `manager` (retained) in place of the one held.
    void setAnimationManager(engine::extension::CCBAnimationManager* manager);
    engine::extension::CCBAnimationManager* getAnimationManager() const { return mAnimationManager; }
    engine::CCMenu* getScreenMenu() const { return m_pScreenMenu; }

    void onButtonClose(engine::CCObject* sender);
    void enableMenu();

private:
    engine::CCMenu* m_pScreenMenu = nullptr;
    engine::extension::CCBAnimationManager* mAnimationManager = nullptr;
};

PANEL_LOADER(CMResult, engine::extension::CCLayerLoader);
