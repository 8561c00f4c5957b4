/*
 * Builds a one-button message box from its layout and carries the press through to the caller's
 * callback. Loading binds the labels and the button, nodeDidLoad points the button at this object,
 * and only then are the texts filled in. Leaving the scene drops the callback, so an alert that is
 * added again needs it set again.
 */
#include "game/ui/dialogs/NUIAlert.h"

#include "engine/base/CCCommon.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/text/CCLabelTTF.h"
#include "game/ui/panels/ModalGuard.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoading.h"

using namespace engine;
using namespace engine::extension;

PANEL_BINDINGS(NUIAlert, PanelBinding, PANEL_MEMBER(NUIAlert, m_pLabelText),
    PANEL_MEMBER(NUIAlert, m_pLabelButtonOKText), PANEL_MEMBER(NUIAlert, m_pMenuItemButtonOK))

NUIAlert* NUIAlert::create()
{
    return createPanelWithLayerInit<NUIAlert>();
}

NUIAlert* NUIAlert::createWithText(CCObject* owner, const char* message, const char* buttonText)
{
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
    // Registered before the load, so that the reader can build the layout's root as this class.
    library->registerLoader("NUIAlert", NUIAlertLoader::create());
    CCNode* root = loadCCBPanel("alert.ccbi", owner, library, nullptr);
    NUIAlert* alert = dynamic_cast<NUIAlert*>(root);
    if (!alert) {
        // A null root means the load itself failed; the message is for a root of another class.
        if (root)
            CCConsoleLog("alert.ccbi: the root is not an NUIAlert");
        return nullptr;
    }
    centerPanel(alert);
    alert->setText(message);
    alert->setButtonText(buttonText);
    return alert;
}

void NUIAlert::setCallback(CCObject* target, CCMenuHandler handler)
{
    m_ok.set(target, handler);
}

void NUIAlert::onSceneEnter()
{
    ModalGuard::guard(this, true);
    CCLayer::onSceneEnter();
}

void NUIAlert::onSceneExit()
{
    m_ok.reset();
    CCLayer::onSceneExit();
}

void NUIAlert::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (!m_pMenuItemButtonOK) {
        CCConsoleLog("NUIAlert: the layout binds no m_pMenuItemButtonOK; the alert has no OK button");
        return;
    }
    // The binding table names no handler, so the button is wired here in code.
    m_pMenuItemButtonOK->setHandler(this, CC_MENU_HANDLER(NUIAlert::onButtonOk));
}

void NUIAlert::setText(const char* text)
{
    if (m_pLabelText && text)
        m_pLabelText->setString(text);
}

void NUIAlert::setButtonText(const char* text)
{
    if (m_pLabelButtonOKText && text)
        m_pLabelButtonOKText->setString(text);
}

void NUIAlert::onButtonOk(CCObject*)
{
    playClickSound();
    // The parent may hold the last reference: keep the alert alive until the
    // callback and the removal are done.
    retain();
    // The callback has to come before the removal: leaving the scene resets m_ok, and a later call
    // would find no target.
    m_ok.call(this);
    removeFromParentAndCleanup(true);
    release();
}
