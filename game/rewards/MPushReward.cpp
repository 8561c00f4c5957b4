/*
 * Follows a timed reward window against the server's clock and lets the player claim its reward
 * while it is open. refreshState works out the state from the player's data, first on loading and
 * then every second, and sets the captions, the button, the countdown and the id a claim sends. A
 * reply only merges new data, and the next refresh turns it into the claimed state.
 */
#include "game/rewards/MPushReward.h"

#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/PlayerChecks.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/foundation/net/NetModule.h"
#include "game/rewards/RewardsPanels.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/links/CityLink.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;
using namespace rewardspanels;

namespace {

const ccColor3B kGrey = {166, 166, 166};
const ccColor3B kRed = {255, 0, 0};

}  // namespace

PANEL_BINDINGS(MPushReward, PanelBinding, PANEL_MEMBER(MPushReward, m_pLabelInfo),
    PANEL_MEMBER(MPushReward, m_pLabelRemain), PANEL_MEMBER(MPushReward, m_pLabelNext),
    PANEL_MEMBER(MPushReward, m_pLabelTime), PANEL_MEMBER(MPushReward, m_pSpriteIcon),
    PANEL_MEMBER(MPushReward, m_pLabelName), PANEL_MEMBER(MPushReward, m_pLabelCount),
    PANEL_MEMBER(MPushReward, m_pMenuItemGet), PANEL_MEMBER(MPushReward, m_pLabelGet),
    PANEL_MEMBER(MPushReward, m_pLabelGot), PANEL_MENU(MPushReward, "onButtonGet", onButtonGet),
    PANEL_MENU(MPushReward, "onButtonCloseView", onButtonCloseView))

MPushReward* MPushReward::create()
{
    return createPanelWithLayerInit<MPushReward>();
}

void MPushReward::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    refreshState();
}

void MPushReward::onSceneEnter()
{
    CCLayer::onSceneEnter();
    // The first fill was done on loading; the timer keeps the countdown running and moves the
    // panel from one state to the next without a tap.
    scheduleTimer(CC_TIMER_HANDLER(MPushReward::refreshState), 1.0f);
}

void MPushReward::onSceneExit()
{
    CCLayer::onSceneExit();
    removeAllChildrenWithCleanup(true);
    CityLinks::get().resumeTutorial(cityHudAbove(this));
    unscheduleAllTimers();
}

void MPushReward::refreshState(float)
{
    const JsonValue& window = playerData()["notification"];
    const JsonValue& next = window["next"];
    // These are negative while the moment lies ahead and positive once it has passed: a start 60
    // seconds away gives -60.
    const long long sinceStart = getSecondsSinceServerTime(window["start_time"].wholeOrZero());
    const long long sinceEnd = getSecondsSinceServerTime(window["end_time"].wholeOrZero());
    const long long sinceNext = getSecondsSinceServerTime(next["start_time"].wholeOrZero());
    // The order of the tests matters, as the status counts only inside the window. The second of
    // the start already belongs to the window, the second of the end no longer does.
    if (sinceStart < 0)
        m_state = State::kBefore;
    else if (sinceEnd >= 0)
        m_state = State::kAfter;
    else if (window["status"].intOrZero() == 0)
        m_state = State::kOpen;
    else
        m_state = State::kClaimed;

    const bool open = m_state == State::kOpen;
    showNode(m_pLabelRemain, open);
    showNode(m_pLabelNext, !open);
    showNode(m_pLabelGet, m_state != State::kClaimed);
    showNode(m_pLabelGot, m_state == State::kClaimed);
    if (m_pMenuItemGet)
        m_pMenuItemGet->setEnabled(open);
    // Counts down to the start before the window, to its end while it is open, and to the next
    // window's start once it is claimed or over. With 90 seconds left to claim, sinceEnd is -90
    // and the label shows 90 seconds.
    const int countdown = m_state == State::kBefore ? -sinceStart : open ? -sinceEnd : -sinceNext;
    if (m_pLabelTime) {
        m_pLabelTime->setString(formatTimeHMS(countdown).c_str());
        m_pLabelTime->setColor(open ? kRed : kGrey);
    }
    // The id is kept for onButtonGet, whose button is enabled only in the open state, so a claim
    // sends the id of the window that was open at the last refresh.
    if (open || m_state == State::kClaimed)
        m_currentId = textOf(window["id"]);

    // Only a window that is over gives way to the next one's reward. A claimed window keeps
    // showing its own reward, though the countdown already runs to the next start.
    const std::string shownId = textOf(m_state == State::kAfter ? next["id"] : window["id"]);
    // A window whose push row, or that row's item, the tables lack shows
    // empty texts and the missing picture.
    std::string name, picture, count, description;
    const JsonValue& pushes =
        static_cast<const JsonValue&>(DatModule::sharedDatModule()->_basePush)["push"]["base"];
    // An empty id is not looked up at all, and the null left in push is tested before its item is
    // read.
    const JsonValue* push = shownId.empty() ? nullptr : getRowById(pushes, shownId);
    if (push && !itemRow(textOf((*push)["item"])).holdsNull())
        getNextPushRewardInfo(shownId, name, picture, count, description);
    if (m_pSpriteIcon)
        if (CCSprite* icon = itemPicture(picture))
            m_pSpriteIcon->setDisplayFrame(icon->displayFrame());
    setLabel(m_pLabelInfo, description);
    setLabel(m_pLabelName, name);
    setLabel(m_pLabelCount, count);
}

void MPushReward::onButtonGet(CCObject*)
{
    playClickSound();
    NetModule* net = NetModule::create(this, 0);
    // The argument list is ended by a null: the method name, then the window id.
    net->addRequest(this, NET_REPLY_HANDLER(MPushReward::onGetNotificationRewardResponse),
        "notification.get_notification_reward", m_currentId.c_str(), nullptr);
    net->send();
    // The overlay lies on this panel and stays until the reply handler takes it off.
    showLoadingOverlay(this, this, 1, true);
}

void MPushReward::onButtonCloseView(CCObject*)
{
    playClickSound();
    removeFromParentAndCleanup(true);
}

void MPushReward::onGetNotificationRewardResponse(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    if (!step.succeeded()) {
        step.showError(this, ReplyStep::kDefaultErrorKey, 1, kAlertTag);
    } else {
        // The merge goes first so that the HUD reads the new values. This panel isn't redrawn
        // here; the timer picks up the changed status within about a second.
        step.mergeBaseData();
        // The cast gives null when the panel's direct parent is not the HUD, and the refresh is
        // then left out.
        if (NUIHud* hud = dynamic_cast<NUIHud*>(getParent()))
            hud->refreshUserInfo();
    }
    // The overlay comes off after a failure too, so the player can try again while the window is
    // open.
    removeLoadingOverlay(this);
    step.takeNews();
}
