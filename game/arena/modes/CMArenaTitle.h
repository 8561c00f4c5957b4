/*
 * Declares the layer that offers the arena's three modes and the handlers its buttons call. Its
 * node pointers start null and are filled by name from the layout, so code using them has to allow
 * for null. The timelines are the exception, being handed over by whoever loads the layout.
 */
#pragma once

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCLabelTTF;
class CCLabelBMFont;
namespace extension {
class CCBAnimationManager;
}  // namespace extension
}  // namespace engine

// The arena's mode chooser, under the main panel: friend match, league or
// challenge. A mode's button opens its panel on the hub and removes the
// chooser; the challenge waits for its start time.
class CMArenaTitle : public engine::CCLayer,
                     public PanelBinding,
                     public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(CMArenaTitle)
    static constexpr int kAlertTag = 126;
    static CMArenaTitle* create();
    ~CMArenaTitle() override;

    bool init() override;
    void onSceneExit() override;
    bool touchBegan(engine::CCTouch*, engine::CCEvent*) override { return true; }
    void touchMoved(engine::CCTouch*, engine::CCEvent*) override { }
    void touchEnded(engine::CCTouch*, engine::CCEvent*) override { }
    void touchCancelled(engine::CCTouch*, engine::CCEvent*) override { }
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    // Call it after loading the layout; null gives the held timelines up, as happens on leaving
    // the scene.
    void setAnimationManager(engine::extension::CCBAnimationManager* manager);
    engine::extension::CCBAnimationManager* getAnimationManager() const { return mAnimationManager; }

    // The handlers ignore the sender, so they can also be called directly without a button.
    void onButtonMatch(engine::CCObject* sender = nullptr);
    void onButtonLeague(engine::CCObject* sender = nullptr);
    void onButtonChallenge(engine::CCObject* sender = nullptr);

    engine::CCNode* m_pNodeBottom = nullptr;
    engine::CCNode* m_pNodeTop = nullptr;
    engine::CCNode* m_pNodeNav = nullptr;
    engine::CCLabelBMFont* m_pLabelTitle = nullptr;
    engine::CCLabelTTF* m_pLabelIntroLeague = nullptr;
    engine::CCLabelTTF* m_pLabelIntroMatch = nullptr;
    engine::CCLabelTTF* m_pLabelIntroChallenge = nullptr;

private:
    // Shared end of the three handlers. It removes the layer, so nothing may use the object after
    // it.
    void openMode(int tag);
    engine::extension::CCBAnimationManager* mAnimationManager = nullptr;
};

PANEL_LOADER(CMArenaTitle, engine::extension::CCLayerLoader);
