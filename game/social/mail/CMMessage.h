#pragma once

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCLabelTTF;
}  // namespace engine
class HGVList;
class NetModule;

// The player's messages, marked read on the server when the panel opens and
// built one row per frame; a battle report offers its replay.
class CMMessage : public engine::CCLayer,
                  public PanelBinding,
                  public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(CMMessage)
    void registerTouchHandler() override;
    bool touchBegan(engine::CCTouch*, engine::CCEvent*) override { return true; }
    static CMMessage* create();

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;
    void onSceneEnter() override;
    void onSceneExit() override;

    void requestMarkAsRead(float elapsed = 0.0f);
    void onMarkAsReadResponse(NetModule* module, JsonBox::JsonValue& reply);
    void addNextMessageRow(float elapsed = 0.0f);
    void fillMessageRow(engine::CCNode* row, const JsonBox::JsonValue& message);
    void onReplayClicked(engine::CCObject* sender);
    void onBattleHistoryResponse(NetModule* module, JsonBox::JsonValue& reply);
    void onButtonCloseView(engine::CCObject* sender);

    HGVList* list() const { return _messageList; }
    int rowCount() const { return m_nRowCount; }
    int replayLinks() const { return m_nReplayLinks; }
    // Whether a message may carry a replay link: a battle type with a replay.
    static bool isReplayable(const JsonBox::JsonValue& message);

    static constexpr int kMostReplayLinks = 10;
    static constexpr const char* kReplayMark = "[▶回放]";

private:
    engine::CCNode* _labelTitle = nullptr;
    HGVList* _messageList = nullptr;
    engine::CCLabelTTF* _messageTips = nullptr;
    int m_nRowCount = 0;
    int m_nReplayLinks = 0;
};

PANEL_LOADER(CMMessage, engine::extension::CCLayerLoader);
