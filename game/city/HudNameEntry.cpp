/*
 * Runs the dialog in which the player chooses a name: it lays a native text field over a label of
 * the layout, checks the text locally and sends it to the server, or asks the server for a random
 * name. The loader binds the labels first, then nodeDidLoad builds the field from them; without a
 * name label there is no field and OK does nothing. Both requests put up a loading overlay that
 * their reply handler takes down. Once a name is accepted, the player's data is updated, the HUD
 * goes on to its next entry dialog and this one removes itself.
 */
#include "game/city/HudNameEntry.h"

#include <cstring>

#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCPointExtension.h"
#include "engine/scene/CCDirector.h"
#include "engine/text/CCLabelTTF.h"
#include "game/city/CityReplies.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/CityLink.h"
#include "game/ui/panels/PanelMembers.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

constexpr float kSlideSeconds = 0.1f;
constexpr int kRandomNameAlertTag = 1001;
constexpr int kRandomNameAlertZOrder = 1001;

void showNode(CCNode* node, bool visible)
{
    if (node)
        node->setVisible(visible);
}

}  // namespace

// The dialog gives up its own reference to each label here. The text field gets no release: it is
// only pointed at, and the label's parent holds it as a child.
HudNameEntry::~HudNameEntry()
{
    CC_SAFE_RELEASE(_labelTitle);
    CC_SAFE_RELEASE(_labelTips);
    CC_SAFE_RELEASE(_labelName);
    CC_SAFE_RELEASE(_labelOK);
}

HudNameEntry* HudNameEntry::create()
{
    return createPanelWithLayerInit<HudNameEntry>();
}

CCMenuHandler HudNameEntry::resolveMenuItemSelector(CCObject* target, const char* name)
{
    if (target != this || !name)
        return nullptr;
    if (std::strcmp(name, "onButtonOK") == 0)
        return CC_MENU_HANDLER(HudNameEntry::onButtonOK);
    if (std::strcmp(name, "onButtonDice") == 0)
        return CC_MENU_HANDLER(HudNameEntry::onButtonDice);
    return nullptr;
}

ControlHandler HudNameEntry::resolveControlSelector(CCObject*, const char*)
{
    return nullptr;
}

bool HudNameEntry::assignMemberVariable(CCObject* target, const char* name, CCNode* node)
{
    if (target != this || !name)
        return false;
    PANEL_MEMBER_OR_NOT(_labelTitle)
    PANEL_MEMBER_OR_NOT(_labelTips)
    PANEL_MEMBER_OR_NOT(_labelName)
    PANEL_MEMBER_OR_NOT(_labelOK)
    return false;
}

void HudNameEntry::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    // The field takes over the label's size, font, position, anchor and colour and becomes its
    // sibling, so the copied position means the same place. A label without a parent cannot serve
    // for that.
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

// Gives the string-table key of the reason for a refusal, or an empty string when the name may be
// sent.
const char* HudNameEntry::refusalOf(const std::string& name)
{
    if (name.empty())
        return "town_friendz_hint10018";
    // Only a lone blank is refused here; longer runs of blanks are the
    // server's to judge.
    if (name == " " || name == "\xE3\x80\x80" || name == "\t")
        return "item_hint_080";
    // The limit counts bytes, not characters: ten characters of three UTF-8 bytes each count as
    // 30.
    if (name.size() > kMaxNameBytes)
        return "item_hint_079";
    return "";
}

void HudNameEntry::onButtonOK(CCObject*)
{
    if (!m_pNameField)
        return;
    // A field still holding the single space from nodeDidLoad is refused below, so pressing OK
    // without typing sends nothing.
    const std::string name = m_pNameField->getText();
    const char* refusal = refusalOf(name);
    if (*refusal) {
        showNameAlert(getLocalizedString(refusal));
        return;
    }
    const JsonValue request("player.set_user_name");
    const JsonValue value(name);
    NetModule* net = NetModule::create(this, 0);
    // The null pointer ends the list of values. They go out in order, which makes the name element
    // 1 of the request that onSetUserNameReply reads back.
    net->addRequestWithValues(
        this, NET_REPLY_HANDLER(HudNameEntry::onSetUserNameReply), &request, &value, nullptr);
    net->send();
    showLoadingOverlay(this, this, 1);
}

void HudNameEntry::onButtonDice(CCObject*)
{
    SndModule::sharedSndModule()->playEffect("sfx_click");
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
    NUIAlert* alert = cityreplies::showAlert(getParent(), this, text, kAlertZOrder, kAlertTag);
    // With no alert there is no OK to bring the field back, so the field must stay visible.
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
    const JsonValue& response = reply["response"];
    // Kept alive while it removes itself and the HUD moves on.
    retain();
    if (response["result"].intOrZero() != 0) {
        cityreplies::mergeBaseData(response);
        // The name the server took is the one sent, whatever the field shows
        // by now.
        const JsonValue& request = reply["request"];
        DatModule::sharedDatModule()->_userDataServer["user"]["username"] = request[1].stringOrEmpty();
        // Fetched while the dialog is still attached; after removeFromParentAndCleanup there would
        // be no parent left to send on to the next dialog.
        CCNode* hud = getParent();
        if (hud) {
            CityLinks::get().showNextEntryDialog(hud);
            CityLinks::get().layoutUsername(hud);
        }
        removeLoadingOverlay(this);
        removeFromParentAndCleanup(true);
    } else {
        JsonValue failed = response;
        showNameAlert(NetModule::getErrorText(failed, getLocalizedString("item_hint_081")));
        removeLoadingOverlay(this);
    }
    cityreplies::takeReplyNews(response);
    release();
}

void HudNameEntry::onRandomNameReply(NetModule*, JsonValue& reply)
{
    const JsonValue& response = reply["response"];
    if (response["result"].intOrZero() != 0) {
        cityreplies::mergeBaseData(response);
        if (m_pNameField) {
            m_pNameField->setText(response["data"].stringOrEmpty().c_str());
            // The label lies under the field, so it is shown only when the field ends up empty;
            // otherwise the two texts would overlap.
            showNode(_labelName, std::strlen(m_pNameField->getText()) == 0);
        }
    } else {
        JsonValue failed = response;
        cityreplies::showAlert(getParent(), this,
            NetModule::getErrorText(failed, getLocalizedString("item_hint_008")), kRandomNameAlertZOrder,
            kRandomNameAlertTag);
    }
    removeLoadingOverlay(this);
    cityreplies::takeReplyNews(response);
}

void HudNameEntry::slide(float direction)
{
    // The keyboard covers the lower part of the window; the dialog moves out
    // of its way while the player types.
    const float height = CCDirector::sharedDirector()->getWinSize().height;
    // With a window height of 640 this is 80 points up for direction 1 and 80 down for -1. The
    // move is relative, so each start of editing needs its matching end or the dialog stays
    // displaced.
    runAction(CCMoveBy::create(kSlideSeconds, ccp(0, direction * height / 8)));
}

void HudNameEntry::onTextFieldBeginEditing(HGNativeTextField*)
{
    slide(1);
    showNode(_labelName, false);
}

void HudNameEntry::onTextFieldEndEditing(HGNativeTextField*)
{
    slide(-1);
    if (m_pNameField && std::strlen(m_pNameField->getText()) == 0)
        showNode(_labelName, true);
}

// The return key submits nothing; the name goes out from onButtonOK.
void HudNameEntry::onTextFieldReturn(HGNativeTextField*)
{ }
