#pragma once

#include <string>

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"
#include "game/ui/panels/ScreenRef.h"

namespace engine {
class CCLabelTTF;
}  // namespace engine
class NetModule;
class ReplyStep;

// The forced tutorial ("tutorial.ccbi"): a full-screen overlay with a
// speaking character on one screen edge and a pulsing pointer on the one
// control the player must press next. Each numbered step shows a text, hands
// over to a panel in its tutorial mode, or sends the game request the step
// teaches together with the saved progress. The overlay acts on the parent
// it is added to (normally the city HUD), or on the panel named its host.
class CMTutorial : public engine::CCLayer,
                   public PanelBinding,
                   public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(CMTutorial)

    static CMTutorial* create();

    void onSceneEnter() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    // Shows step `n`; from kEndStep on, ends the tutorial.
    void runStep(int n);
    // The panel the overlay guides through, while it is on the screen.
    void setHostPanel(engine::CCNode* panel) { hostPanel = panel; }
    engine::CCNode* getHostPanel() const { return hostPanel.get(); }
    int getStep() const { return step; }
    // Hides every pointer group the steps show or hide, and the continue
    // button.
    void hideAllPointers();

    void onDoNothing(engine::CCObject* sender);
    void onButtonNext(engine::CCObject* sender);
    void onButtonOpenFormation(engine::CCObject* sender);
    void onButtonForceLevel(engine::CCObject* sender);
    void onButtonForceCity(engine::CCObject* sender);
    void onButtonOpenUpgrade(engine::CCObject* sender);
    void onButtonHouseCollect(engine::CCObject* sender);
    void onButtonBarrackCollect(engine::CCObject* sender);
    void onButtonForceSamurai(engine::CCObject* sender);
    void onButtonForceSamuri(engine::CCObject* sender);
    void onButtonForceMerge(engine::CCObject* sender);
    void onButtonForceItem(engine::CCObject* sender);
    void onButtonForceStoreFive(engine::CCObject* sender);
    void onButtonForceAchievement(engine::CCObject* sender);
    void onButtonForceReward(engine::CCObject* sender);

    void onSaveProgressReply(NetModule* module, JsonBox::JsonValue& reply);
    void onFinishReply(NetModule* module, JsonBox::JsonValue& reply);
    void onHqUpgradeReply(NetModule* module, JsonBox::JsonValue& reply);
    void onHouseCollectReply(NetModule* module, JsonBox::JsonValue& reply);
    void onBarrackCollectReply(NetModule* module, JsonBox::JsonValue& reply);

    static constexpr int kSteps = 25;
    static constexpr int kEndStep = 25;
    // Saved progress once the tutorial is over.
    static constexpr int kFinishedProgress = 11;
    static constexpr int kAlertTag = 1;
    static constexpr int kAlertZOrder = 1;
    static constexpr int kLoadingZOrder = 1;
    // Panels the steps open on the overlay's parent.
    static constexpr int kPanelTag = 1000;
    static constexpr int kPanelZOrder = 1000;
    static constexpr int kShadowTag = 1001;
    static constexpr int kShadowZOrder = 1001;
    static constexpr int kStoreTag = 1;
    static constexpr int kStoreZOrder = 1;
    static constexpr int kFormationZOrder = 1;
    // The pulse of a pointer: out by this many points, then back faster.
    static constexpr float kPulseDistance = 10.0f;
    static constexpr float kPulseOutSeconds = 0.5f;
    static constexpr float kPulseBackSeconds = 0.25f;
    static constexpr float kPopInScale = 0.05f;
    static constexpr float kPopInSeconds = 0.05f;

private:
    enum class Corner { BottomRight, TopLeft };

    // Makes the dialogue of that side speak, popping it in when it was not
    // showing; a null key leaves its text as it was.
    void showDialogue(bool right, const char* textKey);
    void showPointer(engine::CCNode* group, Corner corner);
    void finish();
    // Loads `file` with the overlay as owner and centres it; null when it
    // does not load.
    engine::CCNode* loadPanel(const char* file, const char* className);
    // Hands over to a panel in its tutorial mode: `setUp` sets its flag.
    void openTutorialPanel(const char* file, const char* className, bool (*setUp)(engine::CCNode*));
    void sendStepRequest(const char* request, const char* parameter,
        void (CMTutorial::*handler)(NetModule*, JsonBox::JsonValue&), int progress);
    // The alert of a refused step request, on the overlay.
    void showFailure(const ReplyStep& answer);
    // The end of a city step's reply, whatever its outcome: the overlay's
    // loading layer goes, the news is taken and the next step runs.
    void nextStepAfter(const ReplyStep& answer);
    // A collection's message on the HUD, whose figures then refresh.
    void announceCollection(const std::string& text);
    void removeSelf();

    engine::CCNode* m_pNodeDialogueLeft = nullptr;
    engine::CCLabelTTF* m_pLabelTextLeft = nullptr;
    engine::CCNode* m_pNodeDialogueRight = nullptr;
    engine::CCLabelTTF* m_pLabelTextRight = nullptr;
    engine::CCNode* m_pNodeNext = nullptr;
    engine::CCNode* m_pNodeForceFormation = nullptr;
    engine::CCNode* m_pNodeForceLevel = nullptr;
    engine::CCNode* m_pNodeForceSamurai = nullptr;
    engine::CCNode* m_pNodeForceCity = nullptr;
    engine::CCNode* m_pNodeForceStoreFive = nullptr;
    engine::CCNode* m_pNodeForceMerge = nullptr;
    engine::CCNode* m_pNodeForceHQ = nullptr;
    engine::CCNode* m_pNodeForceUpgrade = nullptr;
    engine::CCNode* m_pNodeForceHouse = nullptr;
    engine::CCNode* m_pNodeForceHouseCollect = nullptr;
    engine::CCNode* m_pNodeForceBarrack = nullptr;
    engine::CCNode* m_pNodeForceBarrackCollect = nullptr;
    engine::CCNode* m_pNodeForceItem = nullptr;
    engine::CCNode* m_pNodeForceAchievement = nullptr;
    engine::CCNode* m_pNodeForceReward = nullptr;
    engine::CCNode* m_pNodeForceStore = nullptr;
    engine::CCNode* m_pNodeForceSamuri = nullptr;

    int step = 0;
    ScreenRef<engine::CCNode> hostPanel;
};

PANEL_LOADER(CMTutorial, engine::extension::CCLayerLoader);
