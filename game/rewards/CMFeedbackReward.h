#pragma once

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCMenuItemImage;
}  // namespace engine

// The city's tabbed reward form: update rewards (0), sign-in rewards (1)
// and the limited push reward (2). It only switches tabs and closes; each tab
// is a panel of its own, the child of `_tabContents` tagged with its type.
class CMFeedbackReward : public engine::CCLayer,
                         public PanelBinding,
                         public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(CMFeedbackReward)
    static CMFeedbackReward* create();

    static constexpr int kTypeUpdate = 0;
    static constexpr int kTypeSignIn = 1;
    static constexpr int kTypeLimited = 2;

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;
    void onSceneEnter() override;
    void onSceneExit() override;

    // The tab shown on entering; set before the form enters the scene.
    virtual int getType() const { return m_type; }
    virtual void setType(int type) { m_type = type; }

    virtual void onButtonCloseView(engine::CCObject* sender);
    virtual void onSwitchTypeUpdate(engine::CCObject* sender);
    virtual void onSwitchTypeSignIn(engine::CCObject* sender);
    virtual void onSwitchTypeLimited(engine::CCObject* sender);

    engine::CCNode* getTabContents() const { return _tabContents; }
    // The panel of the tab shown; null when none is.
    engine::CCNode* currentTab();

private:
    // Reloads tab `type`'s panel and marks its button.
    void showTab(int type);

    int m_type = 0;
    engine::CCMenuItemImage* m_pMenuUpdate = nullptr;
    engine::CCMenuItemImage* m_pMenSignIn = nullptr;
    engine::CCMenuItemImage* m_pMenuLimited = nullptr;
    engine::CCNode* _tabContents = nullptr;
};

PANEL_LOADER(CMFeedbackReward, engine::extension::CCLayerLoader);
