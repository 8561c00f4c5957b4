// The tour's actions on the rewards and social panels: each opens its panel
// as a player does, taps the panel's action button, waits for the server's
// reply and says what changed.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/TourAction.h"
#include "app/desktop/TourActions.h"
#include "app/desktop/TourNodes.h"
#include "app/desktop/tour/TourScripts.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCString.h"
#include "engine/base/CCTime.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/network/CCHttpClient.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/transitions/CCTransition.h"
#include "game/battle/hud/BMResult.h"
#include "game/battle/map/CMResult.h"
#include "game/battle/replay/BattleCore.h"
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
#include "game/social/mail/CMMessage.h"
#include "game/ui/lists/HGHPages.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/scenes/TransitionScene.h"

using namespace engine;
using namespace tour;

namespace {

// The achievements panel from the main form: the first task ready to be
// claimed is claimed, and its reward item is counted before and after.
void queueAchievementClaim(TourQueue& tour, CCNode* hud, CMMain* form)
{
    TourVisit visit;
    visit.name = "achievements: a task's reward claimed";
    visit.container = containerOf(hud);
    struct State {
        int step = 0;
        double since = -1;
        double swipedAt = -1;
        std::string item;
        int before = 0;
    };
    auto state = std::make_shared<State>();
    const std::string what = "achievements: a claimed task's reward";
    visit.open = [&tour, form, hud, state, what] {
        const double now = gameSeconds();
        if (state->since < 0)
            state->since = now;
        auto fail = [&](const std::string& why) {
            tour.reportAction(what, "", "", why);
            state->step = 3;
            return TourVisit::kTapped;
        };
        CMAchievement* panel = findFirst<CMAchievement>(hud);
        switch (state->step) {
        case 0:
            if (!tapFormButton(form, "onButtonLab", state->swipedAt))
                return TourVisit::kNotYet;
            state->step = 1;
            state->since = now;
            return TourVisit::kNotYet;
        case 1: {
            if (!panel || replyPending() || now - state->since < kSettle) {
                if (now - state->since > kActionReplySeconds)
                    return fail(panel ? "the task list did not come" : "the panel did not open");
                return TourVisit::kNotYet;
            }
            CCMenuItem* claim = shownItemWithHandler(
                panel->getTaskList(), CC_MENU_HANDLER(CMAchievement::onButtonGetTaskReward));
            if (!claim)
                return fail("no task is ready to be claimed");
            // Item, menu, row, placeholder: the placeholder names the task's row.
            CCNode* placeholder = claim->getParent() && claim->getParent()->getParent()
                ? claim->getParent()->getParent()->getParent()
                : nullptr;
            auto* index = placeholder ? dynamic_cast<CCString*>(placeholder->getUserObject()) : nullptr;
            const JsonBox::JsonArray& rows = static_cast<const JsonBox::JsonValue&>(
                DatModule::sharedDatModule()->_task)["TaskList"]["task"]
                                                 .arrayOrEmpty();
            const int at = index ? std::atoi(index->getCString()) : -1;
            if (at < 0 || static_cast<size_t>(at) >= rows.size())
                return fail("the claimed row names no task");
            const JsonBox::JsonValue& bonus = rows[static_cast<size_t>(at)]["BonusItem"];
            state->item = textOfValue(bonus["id"]);
            state->before = heldItemCount(playerData(), state->item);
            tour::tap(claim);
            state->step = 2;
            state->since = now;
            return TourVisit::kNotYet;
        }
        case 2: {
            if (replyPending() && now - state->since < kActionReplySeconds)
                return TourVisit::kNotYet;
            const int after = heldItemCount(playerData(), state->item);
            if (after == state->before && now - state->since < kActionReplySeconds)
                return TourVisit::kNotYet;
            const std::string label = "item " + state->item + " held ";
            tour.reportAction(what, label + std::to_string(state->before), label + std::to_string(after),
                after > state->before ? "" : "the reward did not arrive");
            state->step = 3;
            return TourVisit::kTapped;
        }
        default:
            return TourVisit::kTapped;
        }
    };
    tour.queueVisit(visit);
}

// The reward form from the main form, its limited tab: the reward of the
// server's open window is claimed, and its item counted before and after.
void queueWindowClaim(TourQueue& tour, CCNode* hud, CMMain* form)
{
    TourVisit visit;
    visit.name = "reward form: the limited reward claimed";
    visit.container = containerOf(hud);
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
        const JsonBox::JsonValue& window = playerData()["notification"];
        if (getSecondsSinceServerTime(window["start_time"].intOrZero()) < 0)
            return std::string("no reward window is open now, the next opens in ") +
                std::to_string(-getSecondsSinceServerTime(window["start_time"].intOrZero()) / 60) + " min";
        if (getSecondsSinceServerTime(window["end_time"].intOrZero()) >= 0)
            return std::string("the reward window has ended");
        return std::string();
    };
    visit.open = [&tour, form, hud, state, what] {
        const double now = gameSeconds();
        if (state->since < 0)
            state->since = now;
        auto fail = [&](const std::string& why) {
            tour.reportAction(what, "", "", why);
            state->step = 4;
            return TourVisit::kTapped;
        };
        CMFeedbackReward* rewards = findFirst<CMFeedbackReward>(hud);
        MPushReward* limited = findFirst<MPushReward>(hud);
        switch (state->step) {
        case 0:
            if (!tapFormButton(form, "onButtonPushReward", state->swipedAt))
                return TourVisit::kNotYet;
            state->step = 1;
            state->since = now;
            return TourVisit::kNotYet;
        case 1: {
            if (!rewards || replyPending() || now - state->since < kSettle) {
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
            if (!limited || replyPending() || now - state->since < kSettle) {
                if (now - state->since > kActionReplySeconds)
                    return fail("the limited tab did not open");
                return TourVisit::kNotYet;
            }
            if (limited->getState() != MPushReward::State::kOpen) {
                TourAction action(what);
                action.skipWith(limited->getState() == MPushReward::State::kClaimed
                        ? "the player has claimed this window's reward already"
                        : "the window closed while the form opened");
                tour.reportAction(action);
                state->step = 4;
                return TourVisit::kTapped;
            }
            CCNode* get = boundButton(limited, "onButtonGet");
            if (!get)
                return fail("no button claims the reward");
            const JsonBox::JsonValue& pushes = static_cast<const JsonBox::JsonValue&>(
                DatModule::sharedDatModule()->_basePush)["push"]["base"];
            const JsonBox::JsonValue* push = getRowById(pushes, limited->getCurrentNotificationId());
            if (!push)
                return fail("the window " + limited->getCurrentNotificationId() + " names no push reward");
            state->item = textOfValue((*push)["item"]);
            state->before = heldItemCount(playerData(), state->item);
            tour::tap(get);
            state->step = 3;
            state->since = now;
            return TourVisit::kNotYet;
        }
        case 3: {
            if (replyPending() && now - state->since < kActionReplySeconds)
                return TourVisit::kNotYet;
            const int after = heldItemCount(playerData(), state->item);
            // The tab shows its state once a second.
            const bool shownClaimed = limited && limited->getState() == MPushReward::State::kClaimed;
            if ((after == state->before || !shownClaimed) && now - state->since < kActionReplySeconds)
                return TourVisit::kNotYet;
            const std::string label = "item " + state->item + " held ";
            std::string failure;
            if (after <= state->before)
                failure = "the reward did not arrive";
            else if (limited && limited->getState() != MPushReward::State::kClaimed)
                failure = "the tab does not show the reward as claimed";
            tour.reportAction(
                what, label + std::to_string(state->before), label + std::to_string(after), failure);
            state->step = 4;
            return TourVisit::kTapped;
        }
        default:
            return TourVisit::kTapped;
        }
    };
    tour.queueVisit(visit);
}

}  // namespace

void queueRewardActions(TourQueue& tour, CCScene* city)
{
    CityCore* core = findFirst<CityCore>(city);
    CityHud* hud = core ? core->getHud() : nullptr;
    CMMain* form = findFirst<CMMain>(city);
    if (!hud || !form)
        return;

    queueAchievementClaim(tour, hud, form);

    queueWindowClaim(tour, hud, form);
}
