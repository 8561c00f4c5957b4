#pragma once

#include "engine/base/CCHandlers.h"
#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/ui/dialogs/AlertTarget.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCLabelTTF;
}

// A message with an OK and a cancel button, read from "alert_view.ccbi".
// Either button calls its callback (when set) with the view, then removes
// the view from its parent; only OK plays the click.
class NUIAlertView : public engine::CCLayer,
                     public PanelBinding,
                     public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(NUIAlertView)

    static NUIAlertView* create();
    // Loaded with the message laid out in the text area; not centred (the
    // caller does that). Null button texts keep the layout's own labels.
    // Null when the layout file cannot be read or its root is not a view.
    static NUIAlertView* createWithText(
        engine::CCObject* owner, const char* message, const char* okText, const char* cancelText);

    // Each target is kept alive while the view is on the screen.
    void setOkCallback(engine::CCObject* target, engine::CCMenuHandler handler);
    void setCancelCallback(engine::CCObject* target, engine::CCMenuHandler handler);
    // A message box is modal: it holds every touch, those on what lies
    // beneath it included, for its own buttons.
    void onSceneEnter() override;
    void onSceneExit() override;

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    // The message is laid out once, by createWithText.
    virtual void setText(const char* text);
    virtual void setButtonTexts(const char* okText, const char* cancelText);

    void onButtonOk(engine::CCObject* sender);
    void onButtonCancel(engine::CCObject* sender);

    engine::CCNode* getTextContents() const { return _textContents; }
    engine::CCLabelTTF* getLabelOk() const { return _labelOk; }
    engine::CCLabelTTF* getLabelNo() const { return _labelNo; }

private:
    void layOutMessage(const char* message);
    // Calls the handler when set, then leaves the parent.
    void close(const AlertTarget& callback);

    engine::CCNode* _textContents = nullptr;
    engine::CCLabelTTF* _labelOk = nullptr;
    engine::CCLabelTTF* _labelNo = nullptr;
    AlertTarget _ok;
    AlertTarget _cancel;
};

PANEL_LOADER(NUIAlertView, engine::extension::CCLayerLoader);
