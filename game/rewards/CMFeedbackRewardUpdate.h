#pragma once

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"
#include "game/ui/panels/ScreenRef.h"

class HGVList;
class NetModule;

// The update tab of the reward form: one row per headquarters level reward
// with its items and a claim button, enabled once the headquarters has
// reached the level and the reward is not claimed ("upgrade"[level id] 1).
// A claim merges the reply, rebuilds the rows and tells the city HUD.
class CMFeedbackRewardUpdate : public engine::CCLayer,
                               public PanelBinding,
                               public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(CMFeedbackRewardUpdate)
    static CMFeedbackRewardUpdate* create();

    static constexpr int kAlertTag = 1001;
    static constexpr int kLoadingZOrder = 128;

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;
    void onSceneEnter() override;

    // The form the tab belongs to while the tab lies on it or it is on the
    // screen (null once it is gone): the loading overlay goes on it.
    virtual engine::CCNode* getParentForm() const { return m_parentForm.get(this); }
    virtual void setParentForm(engine::CCNode* form) { m_parentForm = form; }

    // (Re)builds the rows from the table and the player's data.
    void buildRewardList();
    void onButtonGetUpgradeAward(engine::CCObject* sender);
    void onButtonItemInfo(engine::CCObject* sender);
    void onGetUpgradeAwardResponse(NetModule* net, JsonBox::JsonValue& reply);

    HGVList* getItemList() const { return m_pItemList; }

private:
    ScreenRef<engine::CCNode> m_parentForm;
    HGVList* m_pItemList = nullptr;
};

PANEL_LOADER(CMFeedbackRewardUpdate, engine::extension::CCLayerLoader);
