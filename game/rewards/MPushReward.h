#pragma once

#include <string>

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCLabelTTF;
class CCMenuItemImage;
class CCSprite;
}  // namespace engine
class NetModule;

// The limited tab of the reward form: the time-limited reward window the
// server describes in "notification". Once a second it shows one of four
// states (before the window, open, claimed, after it) with the reward of
// the window it counts down to, and claims the open window's reward.
class MPushReward : public engine::CCLayer,
                    public PanelBinding,
                    public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(MPushReward)
    static MPushReward* create();

    enum class State { kBefore, kOpen, kClaimed, kAfter };

    static constexpr int kAlertTag = 1;

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;
    void onSceneEnter() override;
    void onSceneExit() override;

    // Shows the window's state as it stands on the server's clock.
    void refreshState(float dt = 0);
    void onButtonGet(engine::CCObject* sender);
    void onButtonCloseView(engine::CCObject* sender);
    void onGetNotificationRewardResponse(NetModule* net, JsonBox::JsonValue& reply);

    State getState() const { return m_state; }
    const std::string& getCurrentNotificationId() const { return m_currentId; }

private:
    engine::CCLabelTTF* m_pLabelInfo = nullptr;
    engine::CCLabelTTF* m_pLabelRemain = nullptr;
    engine::CCLabelTTF* m_pLabelNext = nullptr;
    engine::CCLabelTTF* m_pLabelTime = nullptr;
    engine::CCSprite* m_pSpriteIcon = nullptr;
    engine::CCLabelTTF* m_pLabelName = nullptr;
    // The count and the button's captions take either kind of label: the
    // game ships no bitmap fonts, so its layout draws them with system fonts.
    engine::CCNode* m_pLabelCount = nullptr;
    engine::CCMenuItemImage* m_pMenuItemGet = nullptr;
    engine::CCNode* m_pLabelGet = nullptr;
    engine::CCNode* m_pLabelGot = nullptr;

    std::string m_currentId;
    State m_state = State::kAfter;
};

PANEL_LOADER(MPushReward, engine::extension::CCLayerLoader);
