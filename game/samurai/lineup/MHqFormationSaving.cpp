// The formation panel's drops (a samurai onto a position or off the
// lineup), its close and its confirmation: the lineup and the commander
// saved, and the tutorial's step.
#include "game/samurai/lineup/MHqFormation.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/render/ccTypes.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/PlayerChecks.h"
#include "game/foundation/data/SamuraiFigures.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/net/NetModule.h"
#include "game/samurai/shared/SamuraiPanels.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/CityLink.h"
#include "game/ui/lists/HGDroppableMenuItemImage.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGListNode.h"
#include "game/ui/lists/HGMenu.h"
#include "game/ui/lists/HGUILayer.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;
using namespace samuraipanels;

namespace {

const char kSetCommander[] = "samuraibase.set_commander";
const char kSetLineup[] = "hq.set_lineup";
const char kTutorialSave[] = "tutorial.save_progress";
constexpr int kTutorialStep = 3;

// onButtonConfirm compares two lineups through this text; equal text means there is nothing to
// save.
std::string compactText(const JsonValue& value)
{
    std::ostringstream out;
    value.writeCompact(out);
    return out.str();
}

}  // namespace

bool MHqFormation::onDropOnSamuraiCell(HGDroppableMenuItemImage*, CCNode*, HGDroppableMenuItemImage*)
{
    return false;
}

// Tells two kinds of drop apart by the parents of source and target. A samurai from outside the
// positions replaces whoever holds the target; one already on a position trades places with the
// target's holder. Both edit _corp and leave the redrawing to scheduleRefresh; nothing goes to the
// server before onButtonConfirm.
bool MHqFormation::onDropOnPosition(
    HGDroppableMenuItemImage* source, CCNode* node, HGDroppableMenuItemImage* target)
{
    if (source == target || !target)
        return false;
    if (_tutorialMode)
        showPointer("menu_form_shadow2.ccbi");
    // Tags count from 0 but the lineup's keys from 1: the spot with tag 2 is position "3".
    const int position = target->getTag() + 1;
    const std::string key = userText(node);
    if (!source || source->getParent() != target->getParent()) {
        // No two positions may hold samurai with the same NameLink. The target's own holder is
        // skipped because it is about to be replaced, so a samurai can take the place of one that
        // shares its NameLink. The trade further down needs no such check, as it only moves
        // samurai already in the lineup.
        const std::string link = samuraiRowOfKey(key)["NameLink"].stringOrEmpty();
        for (int other = 1; other <= kPositions; ++other) {
            const std::string held = corpAt(other);
            if (other == position || held.empty())
                continue;
            if (samuraiRowOfKey(held)["NameLink"].stringOrEmpty() == link) {
                if (NUIHud* hud = dynamic_cast<NUIHud*>(getParent()))
                    hud->showRefusal(getLocalizedString("item_hint_078"));
                return false;
            }
        }
        // Command passes to the newcomer when it replaces the leader. This has to come before the
        // position is overwritten, or the comparison would see the new key instead of the old
        // holder.
        if (corpAt(position) == corpAt("leader"))
            _corp["leader"] = key;
        _corp[std::to_string(position)] = key;
        m_droppedKey = key;
        scheduleRefresh();
        // The strip keeps its node; the position is rebuilt from the lineup.
        return false;
    }
    // A drag from tag 0 to tag 2 puts the dragged key at "3" and the former holder of "3" at "1",
    // or an empty string if "3" was free. The leader is stored as a samurai's key, not as a
    // position, so a trade leaves it valid.
    const int from = source->getTag() + 1;
    CCNode* held = target->getDraggable();
    _corp[std::to_string(position)] = key;
    _corp[std::to_string(from)] = held ? userText(held) : std::string();
    m_droppedKey = key;
    scheduleRefresh();
    return true;
}

bool MHqFormation::onDropOnRemoveArea(
    HGDroppableMenuItemImage* source, CCNode* node, HGDroppableMenuItemImage*)
{
    // Only a samurai dragged from one of the positions can be taken off; drags from elsewhere are
    // ignored.
    if (!source || !m_pMenuSpots || source->getParent() != m_pMenuSpots)
        return false;
    const std::string key = userText(node);
    // The leader can't be dragged off the lineup. Dropping another samurai from outside onto its
    // position replaces it and hands over the command.
    if (key == corpAt("leader"))
        return false;
    for (int position = 1; position <= kPositions; ++position) {
        if (corpAt(position) == key)
            _corp[std::to_string(position)] = "";
    }
    scheduleRefresh();
    return false;
}

void MHqFormation::showLoading()
{
    // In the tutorial the overlay of the lineup save is still up when the progress request starts.
    // Checking the tag keeps it to one overlay, so a single removeChildByTag clears it.
    if (!getChildByTag(LoadingLayer::kLoadingOverlayTag))
        showLoadingOverlay(this, this, 1, true);
}

// Removal can release the last reference to the panel, so callers do this last and touch no member
// afterwards.
void MHqFormation::closePanel()
{
    removeFromParentAndCleanup(true);
}

// Closing takes the same path as confirming: edits are saved, not dropped.
void MHqFormation::onButtonClose(CCObject* sender)
{
    playClickSound();
    onButtonConfirm(sender);
}

void MHqFormation::onButtonConfirm(CCObject*)
{
    playClickSound();
    if (m_pendingSaves > 0)
        return;  // the batch already sent answers first
    const JsonValue& saved = serverCorp();
    if (compactText(_corp) != compactText(saved)) {
        const JsonValue name(kSetLineup);
        const JsonValue formation(corpAt("formation"));
        JsonValue lineup;
        // Every position is sent, the free ones as empty strings, so that a samurai taken off is
        // cleared in the saved lineup too.
        for (int position = 1; position <= kPositions; ++position)
            lineup[std::to_string(position)] = corpAt(position);
        NetModule* net = NetModule::create(this, 0);
        m_pendingSaves = 0;
        m_saveFailed = false;
        m_saveError.clear();
        const std::string leader = corpAt("leader");
        // The commander has a request of its own, sent only when the leader changed. The lineup
        // request goes out on any difference, so a batch holds one or two requests, and
        // m_pendingSaves counts them before send().
        if (leader != saved["leader"].stringOrEmpty()) {
            net->addRequest(
                this, NET_REPLY_HANDLER(MHqFormation::onLineupSaved), kSetCommander, leader.c_str(), nullptr);
            ++m_pendingSaves;
        }
        net->addRequestWithValues(
            this, NET_REPLY_HANDLER(MHqFormation::onLineupSaved), &name, &formation, &lineup, nullptr);
        ++m_pendingSaves;
        net->send();
        showLoading();
    } else if (_tutorialMode) {
        sendTutorialProgress();
    } else {
        closePanel();
    }
}

void MHqFormation::sendTutorialProgress()
{
    const JsonValue name(kTutorialSave);
    JsonValue progress;
    progress["tutorial"] = kTutorialStep;
    NetModule* net = NetModule::create(this, 0);
    net->addRequestWithValues(
        this, NET_REPLY_HANDLER(MHqFormation::onTutorialSaved), &name, &progress, nullptr);
    net->send();
    showLoading();
}

// Answers both requests of the batch and tells them apart by the request's first value. With two
// requests the first reply lowers m_pendingSaves from 2 to 1 and returns; the second brings it to
// 0 and settles the outcome for both.
void MHqFormation::onLineupSaved(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    const JsonValue& request = step.request();
    DatModule* data = DatModule::sharedDatModule();
    if (step.succeeded()) {
        // Each reply takes over only what its own request set, so a refused
        // part of the batch never shows as saved.
        JsonValue& corp = data->_userDataServer["corp"];
        if (request[0].stringOrEmpty() == kSetCommander) {
            // The values come from the request, not from _corp, so what is recorded is exactly
            // what was sent.
            corp["leader"] = request[1].stringOrEmpty();
        } else {
            corp["formation"] = request[1].stringOrEmpty();
            for (int position = 1; position <= kPositions; ++position)
                corp[std::to_string(position)] = request[2][std::to_string(position)].stringOrEmpty();
        }
        step.mergeBaseData();
    } else if (!m_saveFailed) {
        // Only the first error of a batch is kept, so the player gets one alert even if both
        // requests fail.
        m_saveFailed = true;
        m_saveError = step.errorText();
    }
    step.takeNews();

    if (m_pendingSaves > 0)
        --m_pendingSaves;
    if (m_pendingSaves > 0)
        return;
    if (m_saveFailed) {
        // Cleared so that the next attempt isn't judged by this failure.
        m_saveFailed = false;
        // The edits stay, so the player can try again.
        showAcceptAlert(this, this, m_saveError, 1, kAlertTag);
        removeChildByTag(LoadingLayer::kLoadingOverlayTag, true);
    } else if (_tutorialMode) {
        sendTutorialProgress();
    } else {
        closePanel();
    }
}

void MHqFormation::onTutorialSaved(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    DatModule* data = DatModule::sharedDatModule();
    if (step.succeeded()) {
        // The request's second value is itself an object, {"tutorial": 3}, so the merged piece is
        // {"tutorial": {"tutorial": 3}}, the nesting the player data uses.
        JsonValue progress;
        progress["tutorial"] = step.request()[1];
        DatModule::mergeJson(data->_userDataServer, progress);
        step.mergeBaseData();
        step.takeNews();
        closePanel();
        return;
    }
    JsonValue failure = step.response();
    if (NUIAlert* alert =
            NUIAlert::createWithText(this, NetModule::getErrorText(failure, "操作失敗").c_str(), "OK")) {
        alert->setPosition(ccp(0, 0));
        addChild(alert, 1, kAlertTag);
    }
    // Nothing else will take the overlay away: the panel stays for a retry.
    removeChildByTag(LoadingLayer::kLoadingOverlayTag, true);
    step.takeNews();
}
