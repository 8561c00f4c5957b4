#pragma once

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"
#include "game/ui/text/HGNativeTextField.h"

namespace engine {
class CCLabelTTF;
}  // namespace engine
class HGVList;
class NetModule;

// The friend search over the friend list: today's arena rivals first, then
// the players whose names hold the typed text, each row sending a friend
// request or accepting one. Closing it reloads the friend list. None of its
// buttons plays a sound.
class MFriendResult : public engine::CCLayer,
                      public PanelBinding,
                      public engine::extension::CCNodeLoaderListener,
                      public HGNativeTextFieldDelegate {
public:
    PANEL_BINDINGS_DECLARE(MFriendResult)
    // With touch on (the layout's choice) the panel takes every touch that
    // reaches it, so nothing beneath reacts.
    void registerTouchHandler() override;
    bool touchBegan(engine::CCTouch*, engine::CCEvent*) override { return true; }
    static MFriendResult* create();

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void buildListStep(float elapsed = 0.0f);
    void fillRow(int index);
    void updateRowStatus(int index, int state);

    void onButtonConfirm(engine::CCObject* sender);
    void onButtonCloseView(engine::CCObject* sender);
    void onButtonUserAdd(engine::CCObject* sender);
    void onButtonUserAccept(engine::CCObject* sender);

    void onSearchResponse(NetModule* module, JsonBox::JsonValue& reply);
    void onSendResponse(NetModule* module, JsonBox::JsonValue& reply);
    void onAcceptResponse(NetModule* module, JsonBox::JsonValue& reply);

    HGNativeTextField* textField() const { return _textField; }
    HGVList* list() const { return m_pUserList; }
    const JsonBox::JsonArray& players() const { return _players; }
    bool showingRivals() const { return _showingRivals; }

    static constexpr int kAlertTag = 20000;

private:
    // The pressed row's index (its tag); -1 for no row.
    int rowIndexOf(engine::CCObject* sender);
    void sendAboutRow(const char* request, const JsonBox::JsonValue& id,
        void (MFriendResult::*handler)(NetModule*, JsonBox::JsonValue&));
    void showAlert(const std::string& text);
    // A copy of today's rivals with `change` applied, written back.
    JsonBox::JsonArray rivals() const;
    void storeRivals(const JsonBox::JsonArray& rivals);

    int _buildIndex = -1;
    HGVList* m_pUserList = nullptr;
    engine::CCLabelTTF* m_pLabelRefresh = nullptr;
    engine::CCLabelTTF* _labelTips = nullptr;
    engine::CCLabelTTF* _labelName = nullptr;
    engine::CCLabelTTF* _labelOK = nullptr;
    HGNativeTextField* _textField = nullptr;
    JsonBox::JsonArray _players;
    int _actionIndex = -1;
    bool _showingRivals = true;
};

PANEL_LOADER(MFriendResult, engine::extension::CCLayerLoader);
