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
class CCMenuItemImage;
}  // namespace engine

// A message with one button, read from "alert.ccbi". Pressing the button
// plays the click, calls the callback (when set) with the alert and removes
// the alert from its parent.
class NUIAlert : public engine::CCLayer, public PanelBinding, public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(NUIAlert)

    static NUIAlert* create();
    // Loaded, centred and filled in; the caller adds it to a parent. Null
    // when the layout file cannot be read or its root is not an alert.
    static NUIAlert* createWithText(engine::CCObject* owner, const char* message, const char* buttonText);

    // The target is kept alive while the alert is on the screen.
    void setCallback(engine::CCObject* target, engine::CCMenuHandler handler);
    // A message box is modal: it holds every touch, those on what lies
    // beneath it included, for its own buttons.
    void onSceneEnter() override;
    void onSceneExit() override;

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    // Nothing happens for a label the layout did not bind.
    virtual void setText(const char* text);
    virtual void setButtonText(const char* text);

    void onButtonOk(engine::CCObject* sender);

    engine::CCLabelTTF* getLabelText() const { return m_pLabelText; }
    engine::CCLabelTTF* getLabelButtonOKText() const { return m_pLabelButtonOKText; }
    engine::CCMenuItemImage* getMenuItemButtonOK() const { return m_pMenuItemButtonOK; }

private:
    engine::CCLabelTTF* m_pLabelText = nullptr;
    engine::CCLabelTTF* m_pLabelButtonOKText = nullptr;
    engine::CCMenuItemImage* m_pMenuItemButtonOK = nullptr;
    AlertTarget m_ok;
};

PANEL_LOADER(NUIAlert, engine::extension::CCLayerLoader);
