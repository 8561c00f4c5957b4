/*
 * Shows the help report once and has the server reset its counts. nodeDidLoad() takes the two
 * counts from the player's data, marks them as reported and fills the info node with the text. OK
 * sends the reset request. The reply either goes through moveOn() to the city's next entry dialog
 * or sets m_refused, after which OK calls moveOn() without asking again.
 */
#include "game/city/hud/HudAssist.h"

#include <vector>

#include "engine/base/CCPointExtension.h"
#include "engine/text/CCLabelBMFont.h"
#include "engine/text/CCLabelTTF.h"
#include "game/city/hud/HudInterfaces.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TextTemplate.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/replies/ReplyStep.h"
#include "game/ui/text/NUITextBox.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

const char* const kHelpedKey = "helped_friends_times";
const char* const kHelpKey = "help_friends_times";
constexpr float kReportFontSize = 24;

}  // namespace

PANEL_BINDINGS(HudAssist, PanelBinding, PANEL_MEMBER(HudAssist, _labelTitle),
    PANEL_MEMBER(HudAssist, _labelOK), PANEL_MEMBER(HudAssist, _nodeInfo),
    PANEL_MENU(HudAssist, "onButtonOK", onButtonOK))

HudAssist* HudAssist::create()
{
    return createPanelWithLayerInit<HudAssist>();
}

std::string HudAssist::reportText(int helped, int help)
{
    // The products are made in long long, because a count above about 4.29 million times 500 no
    // longer fits an int. For helped 3 and help 2 the values are "3", "1500", "2" and "1000", in
    // the order the template takes them.
    const std::vector<std::string> values = {std::to_string(helped),
        std::to_string(static_cast<long long>(helped) * kPerHelp), std::to_string(help),
        std::to_string(static_cast<long long>(help) * kPerHelp)};
    return fillTextTemplate(getLocalizedString("item_hint_072"), values);
}

void HudAssist::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    const JsonValue& player = playerData();
    // Both counts are copied out before the marks below overwrite them, so the report shows the
    // real numbers and not -1.
    const int helped = player[kHelpedKey].intOrZero();
    const int help = player[kHelpKey].intOrZero();
    // Marked as reported before the server hears of it, so the entry dialogs
    // never offer the same report twice, whatever the reply.
    JsonValue& stored = DatModule::sharedDatModule()->_userDataServer;
    // A missing count reads as 0 and is marked too; one that is already negative stays as it is.
    if (helped >= 0)
        stored[kHelpedKey] = -1;
    if (help >= 0)
        stored[kHelpKey] = -1;
    if (!_nodeInfo)
        return;
    const CCSize area = _nodeInfo->getContentSize();
    NUITextBox* box = NUITextBox::create(
        reportText(helped, help).c_str(), "Helvetica-Bold", kReportFontSize, CCSize(area.width, 0));
    if (!box)
        return;
    // y runs upward, so area.height is the top edge of the info node.
    box->setPosition(ccp(0, area.height));
    _nodeInfo->addChild(box);
}

void HudAssist::onButtonOK(CCObject*)
{
    playClickSound();
    if (m_refused) {
        moveOn();
        return;
    }
    NetModule* net = NetModule::create(this, 0);
    net->addRequest(this, NET_REPLY_HANDLER(HudAssist::onResetReply), "friends.reset_friends_help", nullptr);
    net->send();
    showLoadingOverlay(this, this, 1);
}

void HudAssist::moveOn()
{
    // Kept alive while it removes itself and the HUD moves on.
    retain();
    // The parent is read before the removal below, which clears it.
    CCNode* hud = getParent();
    EntryDialogHost* host = dynamic_cast<EntryDialogHost*>(hud);
    // `host` is the same object as `hud` and holds no reference of its own, so this retain covers
    // the call made on it after the removal.
    if (hud)
        hud->retain();
    if (host)
        host->refreshMainForm();
    removeFromParentAndCleanup(true);
    // The next dialog is asked for only once this one is off the HUD.
    if (host)
        host->showNextEntryDialog();
    if (hud)
        hud->release();
    release();
}

void HudAssist::onResetReply(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    // Kept alive while it may remove itself.
    retain();
    if (step.succeeded()) {
        // The merge comes before moveOn(), whose refreshMainForm() counts the figures up to the
        // merged data.
        step.mergeBaseData();
        removeLoadingOverlay(this);
        moveOn();
    } else {
        // Asking again would meet the same refusal: OK now only closes.
        m_refused = true;
        step.showError(this, "item_hint_008", 1, 1);
        removeLoadingOverlay(this);
    }
    step.takeNews();
    // This may free the dialog, so no member may be touched after it.
    release();
}
