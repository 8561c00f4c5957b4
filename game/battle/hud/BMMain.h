#pragma once

#include <string>
#include <vector>

#include "engine/base/CCHandlers.h"
#include "engine/layout/CCBAnimationManager.h"
#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/battle/replay/BattleEvents.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"
#include "game/ui/panels/ScreenRef.h"

namespace engine {
class CCLabelTTF;
class CCMenuItemImage;
class CCSprite;
}  // namespace engine

class BattleCore;
class HGHList;
class NetModule;

// The control layer of the battle HUD ("hud_b.ccbi"): the queue of the
// coming rounds' portraits, normal and double speed, the skip to the end
// for one skip item (free for a history replay), the announcement of a
// friend's samurai and the chain of stage dialogue lines.
class BMMain : public engine::CCLayer,
               public PanelBinding,
               public engine::extension::CCNodeLoaderListener,
               public engine::extension::CCBAnimationManagerDelegate,
               public BattleEvents {
public:
    PANEL_BINDINGS_DECLARE(BMMain)
    static constexpr int kAlertTag = 1;

    static BMMain* create();
    ~BMMain() override;

    void onSceneEnter() override;
    // Lets go of the animation manager.
    void onSceneExit() override;
    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void sequenceDidComplete(const char* sequenceName) override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    // The core that holds the HUD that holds the panel, while it is on the
    // screen: a skip's reply that comes after the battle left finds none.
    virtual BattleCore* getBattleCore();
    virtual void setBattleCore(BattleCore* core);

    // Kept (retained) until the panel leaves the scene; the panel hears the
    // ends of its timelines.
    void setAnimationManager(engine::extension::CCBAnimationManager* manager);
    // One portrait per round ("" for none), then the friend's announcement
    // and the "startAdd" timeline.
    void setRoundPortraits(const std::vector<std::string>& names) override;
    // At the end of every round: the queue moves by the finished round's portrait.
    void scrollRoundPortraits() override;
    void setDoubleSpeed();
    void updateSkipButton(bool enabled);
    void showDialogue(const std::string& dialogueId);
    // A copy of the dialogue entry, or null.
    JsonBox::JsonValue findDialogue(const std::string& dialogueId);

    void onButtonSkip(engine::CCObject* sender);
    void onButtonSpeed(engine::CCObject* sender);
    void onButtonNextDialogue(engine::CCObject* sender);
    void onUseItemResponse(NetModule* module, JsonBox::JsonValue& reply);

    engine::extension::CCBAnimationManager* mAnimationManager = nullptr;
    HGHList* _samuriQueue = nullptr;
    engine::CCSprite* _buttonForwardMask = nullptr;
    engine::CCMenuItemImage* m_pMenuItemSkip = nullptr;
    engine::CCLabelTTF* m_pLabelSkip = nullptr;
    engine::CCLabelTTF* m_pLabelItemCount = nullptr;
    engine::CCMenuItemImage* m_pMenuItemNextDialogue = nullptr;
    std::string _currentDialogueId;
    int _dialogueCount = 0;

private:
    // The battle kind of the record ("data"."type").
    int battleType();
    void setSkipState(bool enabled, const std::string& count, bool available);
    void playEndAdd();

    ScreenRef<BattleCore> _core;
};

PANEL_LOADER(BMMain, engine::extension::CCLayerLoader);
