/*
 * Lets a player type a code over a placeholder label, sends it and reports the outcome.
 * placeCodeField lays the text field over the label; confirming hides both, passes the text to
 * sendCode and raises a loading overlay, which showCodeOutcome later replaces with an alert.
 * Closing the alert runs restoreCodeEntry, which brings the entry back. The field's scales carry
 * state between these steps: y at 0 hides it for one alert, while x at 0 keeps it hidden
 * afterwards too.
 */
#include "game/ui/CodeEntry.h"

#include <cstring>

#include "engine/menus/CCMenuItem.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/TableLookups.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/replies/ReplyStep.h"
#include "game/ui/text/HGNativeTextField.h"
#include "game/ui/text/TextColours.h"

using namespace engine;

HGNativeTextField* placeCodeField(
    CCLabelTTF* placeholder, int zOrder, int tag, HGNativeTextFieldDelegate* delegate)
{
    if (!placeholder || !placeholder->getParent())
        return nullptr;
    HGNativeTextField* field = HGNativeTextField::create(
        "", placeholder->getDimensions(), placeholder->getFontName(), placeholder->getFontSize());
    if (!field)
        return nullptr;
    // Position and anchor can be copied unchanged because the field joins the placeholder's own
    // parent, so both nodes share one coordinate space.
    field->setPosition(placeholder->getPosition());
    field->setAnchorPoint(placeholder->getAnchorPoint());
    placeholder->getParent()->addChild(field, zOrder, tag);
    // The code in dark ink on the light field, where the placeholder's
    // faint colour says only what to type; the field hides the placeholder
    // while it holds a code.
    field->setTextColor(kPaperInk);
    field->setPlaceholderLabel(placeholder);
    field->setDelegate(delegate);
    return field;
}

NUIAlert* showCodeAlert(CCNode* panel, const std::string& text, CCMenuHandler onClosed)
{
    if (!panel)
        return nullptr;
    const std::string button = getLocalizedString("globe_accpect");
    NUIAlert* alert = NUIAlert::createWithText(panel, text.c_str(), button.c_str());
    if (!alert)
        return nullptr;
    alert->setPosition(CCPoint(0, 0));
    alert->setCallback(panel, onClosed);
    panel->addChild(alert, kCodeAlertTag, kCodeAlertTag);
    return alert;
}

void restoreCodeEntry(CCLabelTTF* placeholder, HGNativeTextField* field)
{
    if (placeholder)
        placeholder->setVisible(true);
    // An x scale of 1 passes and 0 fails. The y scale is not tested, since onButtonConfirm sets it
    // to 0 just until the alert closes.
    if (field && field->getScaleX() > 0.5f) {
        field->setVisible(true);
        field->setScaleX(1);
        field->setScaleY(1);
    }
}

PANEL_BINDINGS(CodeEntryPanel, PanelBinding, PANEL_MEMBER(CodeEntryPanel, m_pLabelCode),
    PANEL_MEMBER(CodeEntryPanel, m_pLabelConfirm), PANEL_MEMBER(CodeEntryPanel, m_pNodeInput),
    PANEL_MEMBER(CodeEntryPanel, m_pButtonConfirm),
    PANEL_MENU(CodeEntryPanel, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(CodeEntryPanel, "onButtonConfirm", onButtonConfirm))

NUIAlert* CodeEntryPanel::codeAlert()
{
    // The cast gives null both when no child has the tag and when the child is not an alert.
    return dynamic_cast<NUIAlert*>(getChildByTag(kCodeAlertTag));
}

void CodeEntryPanel::onButtonCloseForm(CCObject*)
{
    playClickSound();
    // Removal may free the panel, so it comes last and no member may be touched after it.
    removeFromParentAndCleanup(true);
}

void CodeEntryPanel::onButtonConfirm(CCObject*)
{
    playClickSound();
    // A panel without a field (nothing left to enter) has nothing to send.
    if (!m_pCodeField)
        return;
    m_pCodeField->closeKeyboard();
    // Nothing is trimmed: a single space counts as a typed code and is sent.
    const std::string code = m_pCodeField->getText();
    if (code.empty()) {
        showCodeAlert(
            this, getLocalizedString("item_hint_104"), CC_MENU_HANDLER(CodeEntryPanel::onAlertClosed));
        // The field would draw over the alert.
        m_pCodeField->setScaleY(0);
        return;
    }
    showNode(m_pLabelCode, false);
    m_pCodeField->setVisible(false);
    sendCode(code);
    showLoadingOverlay(this, this, LoadingLayer::kLoadingOverlayTag);
}

void CodeEntryPanel::showCodeOutcome(const ReplyStep& step, const std::string& text)
{
    showCodeAlert(this, text, CC_MENU_HANDLER(CodeEntryPanel::onAlertClosed));
    removeLoadingOverlay(this);
    step.takeNews();
}

void CodeEntryPanel::onAlertClosed(CCObject*)
{
    restoreCodeEntry(m_pLabelCode, m_pCodeField);
}

void CodeEntryPanel::onTextFieldBeginEditing(HGNativeTextField*)
{
    if (m_pLabelCode)
        m_pLabelCode->setString("");
    m_slide.begin(this);
}

void CodeEntryPanel::onTextFieldEndEditing(HGNativeTextField* sender)
{
    // The hint returns only if nothing was typed; the slide back below happens either way.
    if (m_pLabelCode && sender && std::strlen(sender->getText()) == 0)
        m_pLabelCode->setString(getLocalizedString("item_hint_105").c_str());
    m_slide.end(this);
}

// Return sends nothing; sending is left to onButtonConfirm.
void CodeEntryPanel::onTextFieldReturn(HGNativeTextField*)
{ }
