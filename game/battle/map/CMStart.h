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
class CCSprite;
class CCTouch;
class CCEvent;
}  // namespace engine
class NetModule;

// The panel an enemy position of the level map opens: attack it, sweep it,
// read about a reward, or close. The server fights the battle; the reply's
// record is stored for the battle scene to replay, after the position's
// dialogue when it has one.
class CMStart : public engine::CCLayer, public PanelBinding, public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(CMStart)
    static constexpr int kTouchPriority = -150;
    static constexpr int kAlertTag = 1;
    static constexpr int kStoreTag = 1001;
    static constexpr int kNeedsStoreError = 1105;
    static constexpr int kTutorialStepBeforeAttack = 3;
    static constexpr int kPaidAttackGold = 100;
    static CMStart* create();

    bool init() override;
    void onSceneEnter() override;
    void onSceneExit() override;
    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchMoved(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchEnded(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchCancelled(engine::CCTouch* touch, engine::CCEvent* event) override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void setLevel(const std::string& levelId, const std::string& enemyPosId);
    void setScript(const std::string& script);
    const std::string& getLevelId() const { return m_levelId; }
    const std::string& getEnemyPosId() const { return m_enemyPosId; }
    const std::string& getScript() const { return m_script; }
    engine::CCSprite* getDescriptionBoard() const { return m_pDescriptionBoard; }

    void onButtonCloseForm(engine::CCObject* sender = nullptr);
    void onButtonStart(engine::CCObject* sender = nullptr);
    void onButtonSweep(engine::CCObject* sender = nullptr);
    void onButtonItemDescription(engine::CCObject* sender);
    void onAttackConfirmed(engine::CCObject* sender = nullptr);
    void onAttackWithGold(engine::CCObject* sender = nullptr);
    void onOpenStore(engine::CCObject* sender = nullptr);
    void onAttackResponse(NetModule* module, JsonBox::JsonValue& reply);
    void onTutorialSaved(NetModule* module, JsonBox::JsonValue& reply);

    // The reward description of item `id`: its strongest stat, its skill
    // and its own text, each when it has one.
    static std::string itemDescription(const std::string& id);

private:
    void sendAttack(bool paid, bool saveTutorial);
    void showAlertView(const std::string& text, const char* okText, const char* cancelText,
        engine::CCMenuHandler okHandler, bool withZOrder);
    void showAlert(const std::string& text, const char* buttonText);

    std::string m_enemyPosId = "10001";
    std::string m_levelId = "1";
    std::string m_script;
    // An attack is under way: its overlay lies under this panel, so a
    // second tap of attack would send a second battle.
    bool m_attackPending = false;
    // Where the attack's overlay lies (the map), for the reply to take it
    // off even when this panel has left it meanwhile.
    ScreenRef<engine::CCNode> m_overlayHost;
    engine::CCNode* m_pParentNode = nullptr;
    engine::CCSprite* m_pDescriptionBoard = nullptr;  // a child of m_pParentNode
};

PANEL_LOADER(CMStart, engine::extension::CCLayerLoader);
