/*
 * Shows the player's own recommendation code and, as long as code_from in the player data is
 * empty, a field to send someone else's. nodeDidLoad decides whether that field exists, and the
 * confirm button sends its text as friends.code under a loading overlay. The reply is merged into
 * the player data, which decides whether the input disappears, and an alert tells the outcome.
 * Closing the alert hands the label and the field to restoreCodeEntry.
 */
#include "game/social/CMRecommend.h"

#include <cstring>
#include <string>

#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/DeviceHelper.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/CodeEntry.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

void show(CCNode* node, bool visible)
{
    if (node)
        node->setVisible(visible);
}

// Reads the shared player data on each call, so the answer changes as soon as a reply has been
// merged into it.
bool hasRecommender()
{
    return !playerData()["code_from"].stringOrEmpty().empty();
}

}  // namespace

PANEL_BINDINGS(CMRecommend, PanelBinding, PANEL_MEMBER(CMRecommend, m_pLabelMyCode),
    PANEL_MEMBER(CMRecommend, m_pLabelCode), PANEL_MEMBER(CMRecommend, m_pButtonConfirm),
    PANEL_MEMBER(CMRecommend, m_pLabelConfirm), PANEL_MEMBER(CMRecommend, m_pNodeInput),
    PANEL_MEMBER(CMRecommend, _mLinkBtn), PANEL_MEMBER(CMRecommend, _mLinkImg),
    PANEL_MEMBER(CMRecommend, _mLinkLable), PANEL_MENU(CMRecommend, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(CMRecommend, "onButtonConfirm", onButtonConfirm),
    PANEL_MENU(CMRecommend, "onButtonHelp", onButtonHelp))

CMRecommend* CMRecommend::create()
{
    return createPanelWithoutInit<CMRecommend>();
}

void CMRecommend::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (m_pLabelMyCode)
        m_pLabelMyCode->setString(playerData()["code"].stringOrEmpty().c_str());
    // With a recommender m_pCodeField stays null, and onButtonConfirm takes that as the sign that
    // there is nothing to send.
    if (hasRecommender())
        show(m_pNodeInput, false);
    else
        m_pCodeField = placeCodeField(m_pLabelCode, kFieldTag, kFieldTag, this);
    if (playerData()["code_url"].stringOrEmpty().empty()) {
        show(_mLinkBtn, false);
        show(_mLinkImg, false);
        show(_mLinkLable, false);
    }
}

void CMRecommend::onButtonCloseForm(CCObject*)
{
    SndModule::sharedSndModule()->playEffect("sfx_click");
    removeFromParentAndCleanup(true);
}

void CMRecommend::onButtonConfirm(CCObject*)
{
    SndModule::sharedSndModule()->playEffect("sfx_click");
    // A player who named a recommender has no field: there is nothing to send.
    if (!m_pCodeField)
        return;
    m_pCodeField->closeKeyboard();
    const std::string code = m_pCodeField->getText();
    if (code.empty()) {
        showCodeAlert(this, getLocalizedString("item_hint_104"), CC_MENU_HANDLER(CMRecommend::onAlertClosed));
        // The field would draw over the alert.
        m_pCodeField->setScaleY(0);
        return;
    }
    // Label and field stay hidden while the request runs; they are given to restoreCodeEntry once
    // the reply's alert is closed.
    show(m_pLabelCode, false);
    m_pCodeField->setVisible(false);
    if (NetModule* net = NetModule::create(this, 0)) {
        const JsonValue name("friends.code");
        const JsonValue value(code);
        // Name and value are passed by address, and the null pointer ends the list of pairs.
        net->addRequestWithValues(
            this, NET_REPLY_HANDLER(CMRecommend::onCodeResponse), &name, &value, nullptr);
        net->send();
    }
    showLoadingOverlay(this, this, LoadingLayer::kLoadingOverlayTag);
}

void CMRecommend::onButtonHelp(CCObject*)
{
    DeviceHelper::sharedDeviceHelper()->openUrl(playerData()["code_url"].stringOrEmpty());
}

void CMRecommend::onCodeResponse(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    std::string text;
    if (step.succeeded()) {
        // Must come before the check below, since hasRecommender sees the accepted code only after
        // the merge.
        step.mergeBaseData();
        if (hasRecommender())
            show(m_pNodeInput, false);
        text = getLocalizedString("item_hint_102");
    } else {
        // The server's reason is not shown: any refusal reads the same.
        text = getLocalizedString("item_hint_103");
    }
    showCodeAlert(this, text, CC_MENU_HANDLER(CMRecommend::onAlertClosed));
    removeLoadingOverlay(this);
    step.takeNews();
}

void CMRecommend::onAlertClosed(CCObject*)
{
    restoreCodeEntry(m_pLabelCode, m_pCodeField);
}

void CMRecommend::onTextFieldBeginEditing(HGNativeTextField*)
{
    // The label serves as the hint under the field: it is emptied while the player types and gets
    // its text back in onTextFieldEndEditing if nothing was entered.
    if (m_pLabelCode)
        m_pLabelCode->setString("");
    slideForKeyboard(this, 1);
}

void CMRecommend::onTextFieldEndEditing(HGNativeTextField* sender)
{
    if (m_pLabelCode && sender && std::strlen(sender->getText()) == 0)
        m_pLabelCode->setString(getLocalizedString("item_hint_105").c_str());
    // Counterpart of the slide by 1 when editing begins; the two calls have to stay paired.
    slideForKeyboard(this, -1);
}

void CMRecommend::onTextFieldReturn(HGNativeTextField*)
{ }
