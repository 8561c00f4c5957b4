/*
 * Takes an e-mail address from the player, posts it with the login id and server id, and turns the
 * reply into a message box. Loading the layout creates the input field over its label; a commit
 * then runs from onCommitMail through sendVerifyEmail to onVerifyEmailResponse, with a loading
 * overlay up while the request is out. The field is hidden while a message box is up, and the
 * box's OK either brings it back or, after a success, closes the panel. Apart from that, the panel
 * listens to touches while it is on stage, so that a plain label can act as a link.
 */
#include "game/flow/ingame/PlayerInfoComLayer.h"

#include <cstdlib>

#include "engine/input/CCTouchDispatcher.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/network/CCHttpResponse.h"
#include "engine/platform/CCTouch.h"
#include "engine/scene/CCDirector.h"
#include "engine/text/CCLabelTTF.h"
#include "game/flow/account/AccountForms.h"
#include "game/flow/account/FormFields.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/DeviceHelper.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/panels/PanelHelpers.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

const char* const PlayerInfoComLayer::kWebSiteUrl = "https://www.vastmerel.example/";

namespace {

// Thickness of the link's underline, in parts of the label's height.
const float kUnderlineShare = 0.05f;

// The player's server for the account server: read without inserting,
// whatever kind the server gave it as.
int currentServerId()
{
    const JsonValue& server = DatModule::sharedDatModule()->_currentServer;
    const JsonValue& id = server["server_id"];
    // An integer is taken as it is and text goes through atoi: "12" gives 12, while text that does
    // not start with a number gives 0.
    return id.holdsInt() ? id.intOrZero() : std::atoi(id.stringOrEmpty().c_str());
}

// The message of a reply that was read and is no success.
const char* refusalKey(int errorId)
{
    // The default also takes 0, which is what the caller passes when the reply has no integer
    // "err_id".
    switch (errorId) {
    case 1:
        return "verify_param_null";
    case 2:
        return "verify_email_verified";
    case 3:
        return "verify_user_invalid";
    case 4:
        return "verify_email_by_other";
    case 5:
        return "verify_on_processing";
    default:
        return "verify_other_err";
    }
}

}  // namespace

PlayerInfoComLayer* PlayerInfoComLayer::create()
{
    return createPanelWithLayerInit<PlayerInfoComLayer>();
}

// ------------------------------------------------------------ the layout

PANEL_BINDINGS(PlayerInfoComLayer, PanelBinding, PANEL_MEMBER(PlayerInfoComLayer, m_pLabelMail),
    PANEL_MEMBER(PlayerInfoComLayer, m_pTTFTipsLabel), PANEL_MEMBER(PlayerInfoComLayer, m_pWebSiteLabel),
    PANEL_MEMBER(PlayerInfoComLayer, m_pBtnCommit), PANEL_MEMBER(PlayerInfoComLayer, m_pBtnClose),
    PANEL_MENU(PlayerInfoComLayer, "onCommitMail", onCommitMail),
    PANEL_MENU(PlayerInfoComLayer, "onButtonHideKeyboard", onButtonHideKeyboard),
    PANEL_MENU(PlayerInfoComLayer, "onButtonCloseForm", onButtonCloseForm))

void PlayerInfoComLayer::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    // Needs the bound label, since the field is laid over it; the panel is the field's delegate,
    // so the editing notices below arrive here.
    mailField = formfields::fieldOverLabel(m_pLabelMail, this, false);
    if (m_pWebSiteLabel) {
        const CCSize size = m_pWebSiteLabel->getContentSize();
        CCLayerColor* underline =
            CCLayerColor::create(ccc4(255, 255, 255, 255), size.width, size.height * kUnderlineShare);
        if (underline) {
            underline->setPosition(CCPoint(0.0f, -underline->getContentSize().height));
            m_pWebSiteLabel->addChild(underline);
        }
    }
}

// ------------------------------------------------------------ the stage and the link

void PlayerInfoComLayer::onSceneEnter()
{
    CCLayer::onSceneEnter();
    // The last argument leaves touches unswallowed. onSceneExit takes the handler out again, so
    // the two must stay paired.
    if (CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher())
        dispatcher->addTargetedHandler(this, kLinkTouchPriority, false);
}

void PlayerInfoComLayer::onSceneExit()
{
    if (CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher())
        dispatcher->removeHandler(this);
    CCLayer::onSceneExit();
}

// The label's position is in its parent's space, so the touch is converted to that space before
// the comparison. The position is taken as the label's centre: a label of 200 by 40 at (300, 100)
// covers x 200 to 400 and y 80 to 120. The size is the unscaled one, so the enlarged pressed look
// does not widen the area.
bool PlayerInfoComLayer::isOnLink(CCTouch* touch) const
{
    if (!m_pWebSiteLabel || !touch)
        return false;
    CCNode* parent = m_pWebSiteLabel->getParent();
    const CCPoint at = parent ? parent->convertToNodeSpace(touch->getLocation()) : touch->getLocation();
    const CCSize size = m_pWebSiteLabel->getContentSize();
    const CCPoint centre = m_pWebSiteLabel->getPosition();
    const CCRect link(centre.x - size.width * 0.5f, centre.y - size.height * 0.5f, size.width, size.height);
    return link.containsPoint(at);
}

// Returns true even for a touch off the link, because a targeted handler gets the moves and the
// end only of touches it has claimed.
bool PlayerInfoComLayer::touchBegan(CCTouch* touch, CCEvent*)
{
    if (m_pWebSiteLabel && isOnLink(touch))
        m_pWebSiteLabel->setScale(kLinkPressedScale);
    // Claimed, never swallowed: the menus under the finger still hear it.
    return true;
}

// Follows the finger: the label shrinks back when the touch slides off it and grows when one
// slides onto it, wherever that touch began.
void PlayerInfoComLayer::touchMoved(CCTouch* touch, CCEvent*)
{
    if (m_pWebSiteLabel)
        m_pWebSiteLabel->setScale(isOnLink(touch) ? kLinkPressedScale : 1.0f);
}

void PlayerInfoComLayer::touchEnded(CCTouch* touch, CCEvent*)
{
    if (!m_pWebSiteLabel)
        return;
    // The scale is reset before the test, so the label does not stay enlarged whether or not the
    // link opens. Only the place where the finger lifts decides.
    m_pWebSiteLabel->setScale(1.0f);
    if (isOnLink(touch))
        openWebSite();
}

void PlayerInfoComLayer::openWebSite()
{
    DeviceHelper::sharedDeviceHelper()->openUrl(kWebSiteUrl);
}

// ------------------------------------------------------------ the field

void PlayerInfoComLayer::onTextFieldBeginEditing(HGNativeTextField*)
{
    // The label serves as the hint inside the empty field, so it gives way as soon as typing can
    // start.
    m_slide.begin(this, nullptr);
    if (m_pLabelMail)
        m_pLabelMail->setVisible(false);
}

void PlayerInfoComLayer::onTextFieldEndEditing(HGNativeTextField*)
{
    m_slide.end(this, nullptr);
    // The hint returns only if nothing was typed; otherwise it would show through the player's
    // text.
    if (m_pLabelMail)
        m_pLabelMail->setVisible(formfields::fieldText(mailField).empty());
}

void PlayerInfoComLayer::onTextFieldReturn(HGNativeTextField*)
{ }

void PlayerInfoComLayer::onButtonHideKeyboard(CCObject*)
{
    if (mailField)
        mailField->closeKeyboard();
}

// ------------------------------------------------------------ commit and reply

void PlayerInfoComLayer::onCommitMail(CCObject*)
{
    playClickSound();
    const std::string email = formfields::fieldText(mailField);
    // The account server judges the address; only an empty one stays here.
    if (email.empty()) {
        showMessage("verify_email_null");
        return;
    }
    sendVerifyEmail(email);
}

// The tips label is hidden from the first request on, and no other method here shows it again. The
// overlay is a child of this panel and stays until onVerifyEmailResponse removes it.
void PlayerInfoComLayer::sendVerifyEmail(const std::string& email)
{
    if (m_pTTFTipsLabel)
        m_pTTFTipsLabel->setVisible(false);
    account::postAccountForm(account::kVerifyEmailPath,
        account::verifyEmailForm(DatModule::sharedDatModule()->getLoginUid(), currentServerId(), email),
        "verify_email", this, CC_HTTP_RESPONSE_HANDLER(PlayerInfoComLayer::onVerifyEmailResponse));
    showLoadingOverlay(this, this, LoadingLayer::kLoadingOverlayTag);
}

void PlayerInfoComLayer::onVerifyEmailResponse(CCHttpClient*, CCHttpResponse* response)
{
    // Comes before the checks because each outcome below returns on its own; the overlay must be
    // gone whichever one is taken.
    removeLoadingOverlay(this);
    bool transferred = false;
    const JsonValue reply = account::readReply(response, &transferred);
    // Tested before the content: without a completed transfer there is no reply to judge, and the
    // player gets a different message from the one for an unreadable reply.
    if (!transferred) {
        showMessage("item_hint_082");
        return;
    }
    // A reply without an integer "result" is no answer: it could not be read.
    if (reply.holdsNull() || !reply["result"].holdsInt()) {
        showMessage("item_hint_083");
        return;
    }
    // Only a result of 1 is a success. For another integer "err_id" picks the message, so result 0
    // with err_id 4 shows "verify_email_by_other".
    if (reply["result"].intOrZero() == 1) {
        NUIAlert* alert = NUIAlert::createWithText(this, getLocalizedString("verify_to_check_email").c_str(),
            getLocalizedString("globe_accpect").c_str());
        if (mailField)
            mailField->setFieldVisible(false);
        if (alert) {
            // Unlike the boxes of showMessage, this one closes the whole panel with its OK, which
            // is why it is built here.
            alert->setCallback(this, CC_MENU_HANDLER(PlayerInfoComLayer::onButtonCloseForm));
            addChild(alert, kMessageZOrder, kMessageTag);
        }
        return;
    }
    showMessage(refusalKey(reply["err_id"].intOrZero()));
}

void PlayerInfoComLayer::showMessage(const char* key)
{
    NUIAlert* alert = NUIAlert::createWithText(
        this, getLocalizedString(key).c_str(), getLocalizedString("globe_accpect").c_str());
    // Leaves before the field is hidden: without a box there would be no OK to bring the field
    // back.
    if (!alert)
        return;
    alert->setCallback(this, CC_MENU_HANDLER(PlayerInfoComLayer::onMessageClosed));
    addChild(alert, kMessageZOrder, kMessageTag);
    // The field draws above everything, the message box included.
    if (mailField)
        mailField->setFieldVisible(false);
}

void PlayerInfoComLayer::onMessageClosed(CCObject*)
{
    if (mailField)
        mailField->setFieldVisible(true);
}

void PlayerInfoComLayer::onButtonCloseForm(CCObject*)
{
    // Also runs as the OK of the success box, when the field is still hidden. The removal comes
    // last because it can release the panel, after which its members must not be touched.
    if (mailField)
        mailField->setFieldVisible(true);
    removeFromParentAndCleanup(true);
}
