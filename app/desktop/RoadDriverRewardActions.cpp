// The tour's actions on the rewards and social panels: each opens its panel
// as a player does, taps the panel's action button, waits for the server's
// reply and says what changed.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/RoadDriver.h"
#include "app/desktop/TourAction.h"
#include "app/desktop/TourActions.h"
#include "app/desktop/TourNodes.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCString.h"
#include "engine/base/CCTime.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/network/CCHttpClient.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/transitions/CCTransition.h"
#include "game/battle/BMResult.h"
#include "game/battle/BattleCore.h"
#include "game/battle/CMResult.h"
#include "game/city/hud/CMMain.h"
#include "game/city/hud/CityHud.h"
#include "game/city/scene/CityCore.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/rewards/CMAchievement.h"
#include "game/rewards/CMFeedbackReward.h"
#include "game/rewards/MPushReward.h"
#include "game/rewards/MRewards.h"
#include "game/social/CMMessage.h"
#include "game/ui/lists/HGHPages.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/scenes/TransitionScene.h"

using namespace engine;
using tour::boundButton;
using tour::gameSeconds;
using tour::tapFormButton;

namespace {

// Searches depth first, the node itself before its children, so the nearest match along the first
// branch wins. Visibility plays no part here: a hidden panel is found as well. A null node, or a
// child that is no CCNode, simply yields null, so callers can pass on a failed cast unchecked.
template <class T> T* findFirstOf(CCNode* node)
{
    if (!node)
        return nullptr;
    if (T* typed = dynamic_cast<T*>(node))
        return typed;
    CCArray* children = node->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i)
        if (T* found = findFirstOf<T>(dynamic_cast<CCNode*>(children->objectAtIndex(i))))
            return found;
    return nullptr;
}

// The first shown menu item under `node` whose handler is `handler`.
CCMenuItem* shownItemWithHandler(CCNode* node, CCMenuHandler handler)
{
    // A hidden node ends the search of its whole branch, since an item below it cannot be seen
    // even when its own flag says visible.
    if (!node || !node->isVisible())
        return nullptr;
    // An item with another handler is not the end of its branch: the search goes on into its
    // children.
    if (auto* item = dynamic_cast<CCMenuItem*>(node))
        if (item->getHandler() == handler)
            return item;
    CCArray* children = node->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i)
        if (CCMenuItem* found =
                shownItemWithHandler(dynamic_cast<CCNode*>(children->objectAtIndex(i)), handler))
            return found;
    return nullptr;
}

// Counts the requests of the whole client, not those of one panel, so any other request under way
// also holds an action back.
bool replyPending()
{
    return extension::CCHttpClient::pendingCount() > 0;
}

// The const reference restricts callers to reading, so a lookup of a missing key cannot go through
// a non-const operator and change the player's data. It refers to the live data, so a later call
// sees what a reply has changed.
const JsonBox::JsonValue& userData()
{
    return static_cast<const JsonBox::JsonValue&>(DatModule::sharedDatModule()->_userDataServer);
}

// Seconds a panel shows before its buttons are tapped (its entrance), and the
// most an action waits for a reply.
constexpr double kActionSettleSeconds = 0.8;
constexpr double kActionReplySeconds = 5.0;
// The most a scene takes to come after the one before it ends.
constexpr double kOpenSecondsForScene = 15.0;

}  // namespace

// Ends one action of the tour: prints its line and counts it. The text in `failure` decides the
// outcome: when it is empty the action passed, otherwise the text is also kept as the fault of a
// panel record. Call it once per action, since each call adds to the count.
void RoadDriver::reportAction(
    const std::string& what, const std::string& before, const std::string& after, const std::string& failure)
{
    std::fputs(tourActionLine(what, before + " -> " + after, failure).c_str(), stdout);
    // Flushed at once, so the line is out even if the run stops abruptly in a later action.
    std::fflush(stdout);
    // Counted before the outcome is looked at, so failed actions are among the ended ones too.
    ++m_actionsEnded;
    if (failure.empty())
        return;
    // A failed action counts as a fault of the run.
    TourPanel record;
    record.name = "action: " + what;
    record.faults.push_back(failure);
    m_tourPanels.push_back(record);
}

// Queues two visits whose `open` functions are small state machines, called again and again until
// they stop answering kNotYet. Nothing is queued when the city has no HUD or main form. The
// functions hold plain pointers to both, so the visits must run while this city scene is alive.
void RoadDriver::queueRewardActions(CCScene* city)
{
    CityCore* core = findFirstOf<CityCore>(city);
    CityHud* hud = core ? core->getHud() : nullptr;
    CMMain* form = findFirstOf<CMMain>(city);
    if (!hud || !form)
        return;
    auto onHud = [hud]() -> CCNode* { return hud; };

    // The achievements panel from the main form: the first task ready to be
    // claimed is claimed, and its reward item is counted before and after.
    {
        TourVisit visit;
        visit.name = "achievements: a task's reward claimed";
        visit.container = onHud;
        // Carries the action from one call of `open` to the next. Step 0 taps the main form's
        // button, 1 claims, 2 waits for the reward and 3 is the end. It is held by a shared
        // pointer because the visit is copied into the list, and each copy must go on from the
        // same step.
        struct State {
            int step = 0;
            double since = -1;
            double swipedAt = -1;
            std::string item;
            int before = 0;
        };
        auto state = std::make_shared<State>();
        const std::string what = "achievements: a claimed task's reward";
        visit.open = [this, form, hud, state, what] {
            const double now = gameSeconds();
            // The negative start value marks the first call; from then on `since` holds the time
            // the current step began and is set anew when a step taps something.
            if (state->since < 0)
                state->since = now;
            // Reports the reason and jumps to the last step, so that a further call cannot report
            // the same action twice. It answers kTapped, as the successful path does.
            auto fail = [&](const std::string& why) {
                reportAction(what, "", "", why);
                state->step = 3;
                return TourVisit::kTapped;
            };
            // Looked up on each call instead of being kept, because the panel does not exist until
            // the button of step 0 has been tapped.
            CMAchievement* panel = findFirstOf<CMAchievement>(hud);
            switch (state->step) {
            case 0:
                if (!tapFormButton(form, "onButtonLab", state->swipedAt))
                    return TourVisit::kNotYet;
                state->step = 1;
                state->since = now;
                return TourVisit::kNotYet;
            case 1: {
                // Goes on only when the panel is there, no request is pending and 0.8 seconds have
                // passed. At 0.5 seconds it waits whatever the rest; at 1.2 seconds with a reply
                // still due it waits too; past 5 seconds it fails, and whether the panel exists
                // picks the message.
                if (!panel || replyPending() || now - state->since < kActionSettleSeconds) {
                    if (now - state->since > kActionReplySeconds)
                        return fail(panel ? "the task list did not come" : "the panel did not open");
                    return TourVisit::kNotYet;
                }
                // Only the task list is searched, and hidden branches are passed over, so the item
                // found belongs to a task whose claim button is showing.
                CCMenuItem* claim = shownItemWithHandler(
                    panel->getTaskList(), CC_MENU_HANDLER(CMAchievement::onButtonGetTaskReward));
                if (!claim)
                    return fail("no task is ready to be claimed");
                // Item, menu, row, placeholder: the placeholder names the task's row.
                CCNode* placeholder = claim->getParent() && claim->getParent()->getParent()
                    ? claim->getParent()->getParent()->getParent()
                    : nullptr;
                auto* index = placeholder ? dynamic_cast<CCString*>(placeholder->getUserObject()) : nullptr;
                // The const cast keeps this a read-only lookup, and a missing list becomes an
                // empty array, which the range check below then refuses.
                const JsonBox::JsonArray& rows = static_cast<const JsonBox::JsonValue&>(
                    DatModule::sharedDatModule()->_task)["TaskList"]["task"]
                                                     .arrayOrEmpty();
                // The row's index is stored as text: "2" picks the third task. With no string
                // attached the index becomes -1, which is refused along with one at or past the
                // end of the list.
                const int at = index ? std::atoi(index->getCString()) : -1;
                if (at < 0 || static_cast<size_t>(at) >= rows.size())
                    return fail("the claimed row names no task");
                const JsonBox::JsonValue& bonus = rows[static_cast<size_t>(at)]["BonusItem"];
                // The item and its count must be taken before the tap. Read afterwards, the count
                // could already include the reward, and the comparison in the next step would see
                // no change.
                state->item = textOfValue(bonus["id"]);
                state->before = heldItemCount(userData(), state->item);
                tour::tap(claim);
                state->step = 2;
                state->since = now;
                return TourVisit::kNotYet;
            }
            case 2: {
                // A pending request holds the step back for 5 seconds at most; after that the
                // count is judged as it stands.
                if (replyPending() && now - state->since < kActionReplySeconds)
                    return TourVisit::kNotYet;
                const int after = heldItemCount(userData(), state->item);
                // No pending request does not yet mean a new count, so an unchanged one is given
                // the rest of the 5 seconds. With 3 held before, a count of 4 is reported at once,
                // while a count still at 3 is reported as a failure when the time is up.
                if (after == state->before && now - state->since < kActionReplySeconds)
                    return TourVisit::kNotYet;
                const std::string label = "item " + state->item + " held ";
                // Only a larger count passes. A smaller one ends the wait as well, since it
                // differs, but is reported as a failure.
                reportAction(what, label + std::to_string(state->before), label + std::to_string(after),
                    after > state->before ? "" : "the reward did not arrive");
                state->step = 3;
                return TourVisit::kTapped;
            }
            // The action has been reported by now, so further calls change nothing.
            default:
                return TourVisit::kTapped;
            }
        };
        m_visits.push_back(visit);
    }

    // The reward form from the main form, its limited tab: the reward of the
    // server's open window is claimed, and its item counted before and after.
    {
        TourVisit visit;
        visit.name = "reward form: the limited reward claimed";
        visit.container = onHud;
        // The same kind of shared state as for the achievements, with one step more for the tab: 0
        // taps the main form's button, 1 the limited tab, 2 claims, 3 waits for the reward and 4
        // is the end.
        struct State {
            int step = 0;
            double since = -1;
            double swipedAt = -1;
            std::string item;
            int before = 0;
        };
        auto state = std::make_shared<State>();
        const std::string what = "reward form: the limited window's reward";
        // The server opens a window for a while, then none until the next:
        // between them the form's button is hidden and there is nothing to
        // claim (the same by the game's clock, which the quick tour runs ahead).
        visit.unreachable = [] {
            // Seconds since a time still to come are negative, so a start 600 seconds ahead gives
            // -600 and is told as 10 minutes. The start itself belongs to the window and the end
            // does not: at exactly the end time the window counts as ended.
            const JsonBox::JsonValue& window = userData()["notification"];
            if (getSecondsSinceServerTime(window["start_time"].intOrZero()) < 0)
                return std::string("no reward window is open now, the next opens in ") +
                    std::to_string(-getSecondsSinceServerTime(window["start_time"].intOrZero()) / 60) +
                    " min";
            if (getSecondsSinceServerTime(window["end_time"].intOrZero()) >= 0)
                return std::string("the reward window has ended");
            return std::string();
        };
        visit.open = [this, form, hud, state, what] {
            const double now = gameSeconds();
            if (state->since < 0)
                state->since = now;
            auto fail = [&](const std::string& why) {
                reportAction(what, "", "", why);
                state->step = 4;
                return TourVisit::kTapped;
            };
            CMFeedbackReward* rewards = findFirstOf<CMFeedbackReward>(hud);
            MPushReward* limited = findFirstOf<MPushReward>(hud);
            switch (state->step) {
            case 0:
                if (!tapFormButton(form, "onButtonPushReward", state->swipedAt))
                    return TourVisit::kNotYet;
                state->step = 1;
                state->since = now;
                return TourVisit::kNotYet;
            case 1: {
                // The same gate as for the task list: the form must be there, its requests
                // answered and its entrance over, all within 5 seconds of the tap.
                if (!rewards || replyPending() || now - state->since < kActionSettleSeconds) {
                    if (now - state->since > kActionReplySeconds)
                        return fail("the reward form did not open");
                    return TourVisit::kNotYet;
                }
                CCNode* tab = boundButton(rewards, "onSwitchTypeLimited");
                if (!tab)
                    return fail("the form has no limited tab");
                tour::tap(tab);
                state->step = 2;
                state->since = now;
                return TourVisit::kNotYet;
            }
            case 2: {
                // The clock was set anew when the tab was tapped, so the tab gets its own 0.8
                // seconds to settle and its own 5 seconds to come.
                if (!limited || replyPending() || now - state->since < kActionSettleSeconds) {
                    if (now - state->since > kActionReplySeconds)
                        return fail("the limited tab did not open");
                    return TourVisit::kNotYet;
                }
                // The window was open when the visit was judged reachable, but time has passed
                // since, and the reward may have been claimed earlier. Neither is a fault of the
                // panel, so the action is reported as skipped, not failed.
                if (limited->getState() != MPushReward::State::kOpen) {
                    TourAction action(what);
                    action.skipWith(limited->getState() == MPushReward::State::kClaimed
                            ? "the player has claimed this window's reward already"
                            : "the window closed while the form opened");
                    reportAction(action);
                    state->step = 4;
                    return TourVisit::kTapped;
                }
                CCNode* get = boundButton(limited, "onButtonGet");
                if (!get)
                    return fail("no button claims the reward");
                // The item is not read from the panel: the id of the current window picks a row of
                // the base push table, and that row names the item. Without such a row there is
                // nothing to count, so the action fails before anything is claimed.
                const JsonBox::JsonValue& pushes = static_cast<const JsonBox::JsonValue&>(
                    DatModule::sharedDatModule()->_basePush)["push"]["base"];
                const JsonBox::JsonValue* push = getRowById(pushes, limited->getCurrentNotificationId());
                if (!push)
                    return fail(
                        "the window " + limited->getCurrentNotificationId() + " names no push reward");
                state->item = textOfValue((*push)["item"]);
                state->before = heldItemCount(userData(), state->item);
                tour::tap(get);
                state->step = 3;
                state->since = now;
                return TourVisit::kNotYet;
            }
            case 3: {
                if (replyPending() && now - state->since < kActionReplySeconds)
                    return TourVisit::kNotYet;
                const int after = heldItemCount(userData(), state->item);
                // The tab shows its state once a second.
                const bool shownClaimed = limited && limited->getState() == MPushReward::State::kClaimed;
                // Two signs are awaited, a changed count and a tab that shows the claim. If the
                // count goes from 3 to 4 first, the step still waits for the tab until the 5
                // seconds are over.
                if ((after == state->before || !shownClaimed) && now - state->since < kActionReplySeconds)
                    return TourVisit::kNotYet;
                const std::string label = "item " + state->item + " held ";
                std::string failure;
                // A reward that did not come is named first, as the graver failure. The tab's
                // state is judged only if the tab still exists, so a tab that has gone does not by
                // itself fail an action whose item arrived.
                if (after <= state->before)
                    failure = "the reward did not arrive";
                else if (limited && limited->getState() != MPushReward::State::kClaimed)
                    failure = "the tab does not show the reward as claimed";
                reportAction(
                    what, label + std::to_string(state->before), label + std::to_string(after), failure);
                state->step = 4;
                return TourVisit::kTapped;
            }
            default:
                return TourVisit::kTapped;
            }
        };
        m_visits.push_back(visit);
    }
}

// Plays one stored battle from the city's message panel and comes back, one step a call. True
// means the replay is under way and wants another call; false means it has ended or cannot start
// in this scene. Its progress is kept in members and its nodes are found anew from `running`,
// because the city and battle scenes replace each other on the way.
bool RoadDriver::playMessageReplay(CCScene* running)
{
    enum { kOpen, kPanel, kToBattle, kWatching, kBack, kDone };
    const std::string what = "messages: a battle report's replay";
    const double now = gameSeconds();
    // Sets the last step before returning false, so later calls stay false and the failure is
    // reported once.
    auto fail = [&](const std::string& why) {
        reportAction(what, "", "", why);
        m_replayStep = kDone;
        return false;
    };
    switch (m_replayStep) {
    case kOpen: {
        // Nothing is reported and the step stays as it is, so the replay can still start on a
        // later call, once the city is running.
        if (!isSceneOfKind(running, SceneKind::City))
            return false;
        // Zero means that the replay has not begun; the first call in a city starts the clock. The
        // waits for the form, for its settling and for the button's tap are all measured from this
        // moment.
        if (m_replaySince == 0)
            m_replaySince = now;
        // A city just come back to (from the statue arena) builds its main
        // form a moment after it shows.
        CMMain* form = findFirstOf<CMMain>(running);
        if (!form) {
            if (now - m_replaySince > kActionReplySeconds)
                return fail("the city has no main form");
            return true;
        }
        if (now - m_replaySince < kActionSettleSeconds)
            return true;
        // A locked message button is a matter of the player's progress, so the action is skipped
        // with the lock's reason and does not count as a fault.
        const std::string locked = tour::lockedFor(form, "onButtonMessage");
        if (!locked.empty()) {
            TourAction action(what);
            action.skipWith(locked);
            reportAction(action);
            m_replayStep = kDone;
            return false;
        }
        double swipedAt = -1;
        if (!tapFormButton(form, "onButtonMessage", swipedAt)) {
            if (now - m_replaySince > kActionReplySeconds)
                return fail("the main form's message button cannot be tapped");
            return true;
        }
        m_replayStep = kPanel;
        m_replaySince = now;
        return true;
    }
    case kPanel: {
        CMMessage* panel = findFirstOf<CMMessage>(running);
        // Waits for the panel, its replies and its entrance. Past 5 seconds the message tells a
        // panel that never opened from one whose messages are still on their way.
        if (!panel || replyPending() || now - m_replaySince < kActionSettleSeconds) {
            if (now - m_replaySince > kActionReplySeconds)
                return fail(panel ? "the messages did not come" : "the message panel did not open");
            return true;
        }
        // The rows come one a frame.
        CCMenuItem* replay = shownItemWithHandler(panel, CC_MENU_HANDLER(CMMessage::onReplayClicked));
        // A missing replay item is no failure until 5 seconds after the message button's tap, as
        // its row may not be built yet. The row count in the message then tells an empty list from
        // one whose rows offer no replay.
        if (!replay) {
            if (now - m_replaySince < kActionReplySeconds)
                return true;
            return fail("no message offers its replay (" + std::to_string(panel->rowCount()) + " rows)");
        }
        tour::tap(replay);
        m_replayStep = kToBattle;
        m_replaySince = now;
        return true;
    }
    case kToBattle:
        // A change of scene gets the longer limit of 15 seconds, as a whole battle has to be
        // loaded and not just a panel.
        if (!isSceneOfKind(running, SceneKind::Battle)) {
            if (now - m_replaySince > kOpenSecondsForScene)
                return fail("the battle scene did not come");
            return true;
        }
        m_replayStep = kWatching;
        m_replaySince = now;
        return true;
    case kWatching: {
        BattleCore* core = findFirstOf<BattleCore>(running);
        // The round index counts from 0, so 1 means that the first round is over and the second
        // has begun. That is taken as proof that the stored record plays.
        const bool played = core && core->_roundIndex >= 1;
        // The battle opens, starts and plays its first round in steps of
        // its own, each as long as it takes to draw on this machine: the
        // wait starts anew at each step, and only a battle that stops
        // moving on counts as not playing.
        if (core) {
            // Packs state, round and phase into one number, so a single comparison notices a
            // change in any of them. State 2, round index 1 and phase 3 give 2001003. Round and
            // phase must each stay below 1000, or they would run into the digits of their
            // neighbour.
            const long progress =
                (static_cast<long>(core->_state) * 1000 + core->_roundIndex) * 1000 + core->_phase;
            if (progress != m_replayProgress) {
                m_replayProgress = progress;
                m_replaySince = now;
            }
        }
        // The replay is looked at as the level's battle is, once it has
        // opened and before the first blow: the same picture whatever the
        // pace, with no figures in flight over the field.
        const bool started = core && core->_state >= BattleCore::kStatePlaying;
        // Done on the tour road only, and once. A battle that has stood still for 10 seconds is
        // looked at too, even if it never started; this has to come before the checks below, which
        // end the wait at the same moment.
        if (m_road == Road::kTour && !m_replayLooked &&
            (started || (!played && now - m_replaySince >= kActionReplySeconds * 2))) {
            lookAt("messages: the replay (battle)", running, m_passLog);
            m_replayLooked = true;
        }
        // The 10 seconds run from the last sign of progress, so a slow battle may take far longer
        // in all.
        if (!played && now - m_replaySince < kActionReplySeconds * 2)
            return true;
        if (!core)
            return fail("the battle scene has no battle");
        // One is added to turn the index into the round a player would count: index 1 reads as
        // round 2.
        std::string figure = "battle scene, round " + std::to_string(core->_roundIndex + 1) + " of " +
            std::to_string(core->_roundCount) + " playing";
        // A battle that stalled is reported with its state and phase, and the way back to the city
        // is then taken just as after one that played.
        reportAction(what, "city", figure,
            played ? ""
                   : "the stored record did not play (the battle's state " + std::to_string(core->_state) +
                    ", phase " + std::to_string(core->_phase) + ")");
        m_replayStep = kBack;
        m_replaySince = now;
        // Back to the city, as the game leaves a battle for the city.
        TransitionScene* next = TransitionScene::create();
        if (next) {
            next->setNextScene(TransitionScene::kSceneCity, -1);
            CCDirector::sharedDirector()->replaceScene(CCTransitionFade::create(0.01f, next, ccBLACK));
        }
        return true;
    }
    case kBack:
        // The clock was set anew when the scene was replaced, so the transition and the city's own
        // loading share these 15 seconds.
        if (!isSceneOfKind(running, SceneKind::City)) {
            if (now - m_replaySince > kOpenSecondsForScene)
                return fail("the city did not come back after the replay");
            return true;
        }
        m_replayStep = kDone;
        return false;
    default:
        return false;
    }
}
