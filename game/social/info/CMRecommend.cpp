/*
 * Shows the player's own code and lets the player data decide what else the panel offers: the
 * input group while no recommender is set, and the link while there is an address to open. An
 * entered code goes out through sendCode, and onCodeResponse merges the answer, checks the
 * recommender again and reports the outcome.
 */
#include "game/social/info/CMRecommend.h"

#include <string>

#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/DeviceHelper.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/CodeEntry.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

// Read afresh at every call, so the answer can change once a reply has been merged.
bool hasRecommender()
{
    return !playerData()["code_from"].stringOrEmpty().empty();
}

}  // namespace

PANEL_BINDINGS(CMRecommend, CodeEntryPanel, PANEL_MEMBER(CMRecommend, m_pLabelMyCode),
    PANEL_MEMBER(CMRecommend, _mLinkBtn), PANEL_MEMBER(CMRecommend, _mLinkImg),
    PANEL_MEMBER(CMRecommend, _mLinkLable), PANEL_MENU(CMRecommend, "onButtonHelp", onButtonHelp))

CMRecommend* CMRecommend::create()
{
    return createPanelWithoutInit<CMRecommend>();
}

void CMRecommend::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (m_pLabelMyCode)
        m_pLabelMyCode->setString(playerData()["code"].stringOrEmpty().c_str());
    // The text field is created just for players who can still enter a code; otherwise the whole
    // input group is hidden.
    if (hasRecommender())
        showNode(m_pNodeInput, false);
    else
        m_pCodeField = placeCodeField(m_pLabelCode, kFieldTag, kFieldTag, this);
    // The link's button, picture and caption disappear together, because onButtonHelp would have
    // no address to open.
    if (playerData()["code_url"].stringOrEmpty().empty()) {
        showNode(_mLinkBtn, false);
        showNode(_mLinkImg, false);
        showNode(_mLinkLable, false);
    }
}

void CMRecommend::sendCode(const std::string& code)
{
    if (NetModule* net = NetModule::create(this, 0)) {
        const JsonValue name("friends.code");
        const JsonValue value(code);
        // The values are passed by address, the request's name first, and the closing null ends
        // the list, so it must stay last.
        net->addRequestWithValues(
            this, NET_REPLY_HANDLER(CMRecommend::onCodeResponse), &name, &value, nullptr);
        net->send();
    }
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
        step.mergeBaseData();
        // The merge has to come first, as this check reads the data it brings. The input group
        // goes once the recommender is present in that data, not on success alone.
        if (hasRecommender())
            showNode(m_pNodeInput, false);
        text = getLocalizedString("item_hint_102");
    } else {
        // The server's reason is not shown: any refusal reads the same.
        text = getLocalizedString("item_hint_103");
    }
    showCodeOutcome(step, text);
}
