#pragma once

#include "engine/base/CCHandlers.h"
#include "engine/layout/CCBMemberVariableAssigner.h"
#include "engine/layout/CCBSelectorResolver.h"
#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"

namespace engine {
class CCLabelTTF;
class CCMenuItemImage;
}  // namespace engine

// A message with one button, read from "alert.ccbi". Pressing the button
// plays the click, calls the callback (when set) with the alert and removes
// the alert from its parent.
class NUIAlert : public engine::CCLayer,
                 public engine::extension::CCBSelectorResolver,
                 public engine::extension::CCBMemberVariableAssigner,
                 public engine::extension::CCNodeLoaderListener {
public:
    ~NUIAlert() override;

    static NUIAlert* create();
    // Loaded, centred and filled in; the caller adds it to a parent. Null
    // when the layout file cannot be read or its root is not an alert.
    static NUIAlert* createWithText(engine::CCObject* owner, const char* message, const char* buttonText);

    // Neither is retained: the target must outlive the alert.
    void setCallback(engine::CCObject* target, engine::CCMenuHandler handler);

    engine::CCMenuHandler resolveMenuItemSelector(
        engine::CCObject* target, const char* selectorName) override;
    engine::extension::ControlHandler resolveControlSelector(
        engine::CCObject* target, const char* selectorName) override;
    bool assignMemberVariable(
        engine::CCObject* target, const char* memberName, engine::CCNode* node) override;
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
    engine::CCObject* m_pOkTarget = nullptr;
    engine::CCMenuHandler m_pfnOkHandler = nullptr;
};

class NUIAlertLoader : public engine::extension::CCLayerLoader {
public:
    static NUIAlertLoader* create();

protected:
    engine::CCNode* createNode(engine::CCNode* parent, engine::extension::CCBReader* reader) override;
};
