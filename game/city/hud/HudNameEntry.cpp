/*
 * Lets the player type a name or have the server propose one, and sends the chosen one.
 * nodeDidLoad() lays a native text field over the name label, which from then on serves as the
 * hint shown while the field is empty. OK runs the text through refusalOf() and either shows an
 * alert or sends the name; the dice asks for a random name and puts it in the field. A name the
 * server takes is stored before the HUD lays it out and this dialog is removed.
 */
#include "game/city/hud/HudNameEntry.h"

#include <cstring>

#include "engine/text/CCLabelTTF.h"
#include "game/city/hud/HudInterfaces.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/GameRules.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

constexpr int kRandomNameAlertTag = 1001;
constexpr int kRandomNameAlertZOrder = 1001;

}  // namespace

PANEL_BINDINGS(HudNameEntry, PanelBinding, PANEL_MEMBER(HudNameEntry, _labelTitle),
    PANEL_MEMBER(HudNameEntry, _labelTips), PANEL_MEMBER(HudNameEntry, _labelName),
    PANEL_MEMBER(HudNameEntry, _labelOK), PANEL_MENU(HudNameEntry, "onButtonOK", onButtonOK),
    PANEL_MENU(HudNameEntry, "onButtonDice", onButtonDice))

HudNameEntry* HudNameEntry::create()
{
    return createPanelWithLayerInit<HudNameEntry>();
}

void HudNameEntry::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    // The field copies its size, font, place and colour from the label and joins the label's
    // parent, so both must exist. Without them m_pNameField stays null, which the other methods
    // check for.
    if (!_labelName || !_labelName->getParent()) {
        CCConsoleLog("HudNameEntry: the layout gives no name label to put the field over");
        return;
    }
    // The one space keeps the field from looking empty before the player
    // types; the first edit clears it.
    m_pNameField = HGNativeTextField::create(
        " ", _labelName->getDimensions(), _labelName->getFontName(), _labelName->getFontSize());
    if (!m_pNameField)
        return;
    m_pNameField->setPosition(_labelName->getPosition());
    m_pNameField->setAnchorPoint(_labelName->getAnchorPoint());
    _labelName->getParent()->addChild(m_pNameField);
    m_pNameField->setTextColor(_labelName->getColor());
    m_pNameField->setDelegate(this);
}

// Returns a string literal and never null, so the caller can test its first character. The
// three-byte name compared below is U+3000, the full-width space, in UTF-8.
const char* HudNameEntry::refusalOf(const std::string& name)
{
    if (name.empty())
        return "town_friendz_hint10018";
    // Only a lone blank is refused here; longer runs of blanks are the
    // server's to judge.
    if (name == " " || name == "\xE3\x80\x80" || name == "\t")
        return "item_hint_080";
    // size() counts bytes, not characters: a character of three UTF-8 bytes uses up three of the
    // limit. A name of exactly the limit passes.
    if (name.size() > kMaxPlayerNameBytes)
        return "item_hint_079";
    return "";
}

void HudNameEntry::onButtonOK(CCObject*)
{
    if (!m_pNameField)
        return;
    // A field nobody has edited still holds its one space, so OK then ends in the blank-name alert
    // and sends nothing.
    const std::string name = m_pNameField->getText();
    const char* refusal = refusalOf(name);
    if (*refusal) {
        showNameAlert(getLocalizedString(refusal));
        return;
    }
    // The name has to stay the second value of the request: onSetUserNameReply() reads it back as
    // request()[1].
    const JsonValue request("player.set_user_name");
    const JsonValue value(name);
    NetModule* net = NetModule::create(this, 0);
    net->addRequestWithValues(
        this, NET_REPLY_HANDLER(HudNameEntry::onSetUserNameReply), &request, &value, nullptr);
    net->send();
    showLoadingOverlay(this, this, 1);
}

void HudNameEntry::onButtonDice(CCObject*)
{
    playClickSound();
    const JsonValue request("player.get_rand_name");
    NetModule* net = NetModule::create(this, 0);
    net->addRequestWithValues(this, NET_REPLY_HANDLER(HudNameEntry::onRandomNameReply), &request, nullptr);
    net->send();
    showLoadingOverlay(this, this, 1);
}

void HudNameEntry::showNameAlert(const std::string& text)
{
    // The native field would draw over the alert, so it hides until the
    // alert's OK.
    NUIAlert* alert = showAcceptAlert(getParent(), this, text, kAlertZOrder, kAlertTag);
    // Without an alert nothing would call onAlertClosed(), so the field must stay visible here.
    if (!alert)
        return;
    if (m_pNameField)
        m_pNameField->setVisible(false);
    alert->setCallback(this, CC_MENU_HANDLER(HudNameEntry::onAlertClosed));
}

void HudNameEntry::onAlertClosed(CCObject*)
{
    if (m_pNameField)
        m_pNameField->setVisible(true);
}

void HudNameEntry::onSetUserNameReply(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    // Kept alive while it removes itself and the HUD moves on.
    retain();
    if (step.succeeded()) {
        step.mergeBaseData();
        // The name the server took is the one sent, whatever the field shows
        // by now.
        DatModule::sharedDatModule()->_userDataServer["user"]["username"] = step.request()[1].stringOrEmpty();
        // The host is looked up while this dialog still has its parent. layoutUsername() fits the
        // name stored just above, so that store has to come first.
        if (EntryDialogHost* host = dynamic_cast<EntryDialogHost*>(getParent())) {
            host->showNextEntryDialog();
            host->layoutUsername();
        }
        removeLoadingOverlay(this);
        removeFromParentAndCleanup(true);
    } else {
        // The dialog stays open after a refusal, so the player can close the alert and try another
        // name.
        showNameAlert(step.errorText("item_hint_081"));
        removeLoadingOverlay(this);
    }
    step.takeNews();
    release();
}

void HudNameEntry::onRandomNameReply(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    if (step.succeeded()) {
        step.mergeBaseData();
        if (m_pNameField) {
            m_pNameField->setText(step.response()["data"].stringOrEmpty().c_str());
            // If the server proposes an empty name, the label comes back as the hint; otherwise it
            // would show through behind the text.
            showNode(_labelName, std::strlen(m_pNameField->getText()) == 0);
        }
    } else {
        step.showError(getParent(), "item_hint_008", kRandomNameAlertZOrder, kRandomNameAlertTag, this);
    }
    removeLoadingOverlay(this);
    step.takeNews();
}

void HudNameEntry::onTextFieldBeginEditing(HGNativeTextField*)
{
    // Paired with m_slide.end() in onTextFieldEndEditing(), which must run to undo the slide.
    m_slide.begin(this);
    showNode(_labelName, false);
}

void HudNameEntry::onTextFieldEndEditing(HGNativeTextField*)
{
    m_slide.end(this);
    if (m_pNameField && std::strlen(m_pNameField->getText()) == 0)
        showNode(_labelName, true);
}

// Does nothing: a typed name goes out only through onButtonOK().
void HudNameEntry::onTextFieldReturn(HGNativeTextField*)
{ }
