// The reward form's limited window waited for, the sign-in tab held
// against the server's count, and the logout.
#include "app/desktop/roads/days/DaysRecords.h"
#include "app/desktop/roads/days/DaysSteps.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/roadkit/LedgerWatch.h"
#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roadkit/ServerControl.h"
#include "app/desktop/roadkit/Visit.h"
#include "app/desktop/visits/FeatureVisits.h"
#include "app/desktop/visits/SamuraiNodes.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCString.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCScene.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControlButton.h"
#include "game/city/hud/CMMain.h"
#include "game/flow/ingame/CMOptions.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/PlayerChecks.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/rewards/CMFeedbackReward.h"
#include "game/rewards/CMFeedbackRewardSignIn.h"
#include "game/ui/lists/HGVList.h"

using namespace engine;
using JsonBox::JsonValue;
using namespace roadkit;
using namespace visits;

namespace days {

// The reward form's limited window: when the next one opens later in the
// day, or the open one is about to close, the player comes back for the
// next (both clocks leapt to its start, and the game's poll has fetched it).
void queueRewardWindowWait(VisitQueue& tour)
{
    // What the steps before the claim may take of the window, in game seconds.
    constexpr long long kClaimMargin = 600;
    auto action = std::make_shared<Visit>("days: the next reward window waited for");
    auto leapt = std::make_shared<long long>(0);
    auto wanted = std::make_shared<long long>(0);
    action
        ->then(
            "the window's start",
            [&tour, self = action.get(), leapt, wanted](double) {
                const JsonBox::JsonValue& window = playerData()["notification"];
                long long start = window["start_time"].wholeOrZero();
                long long left = -static_cast<long long>(getSecondsSinceServerTime(start));
                if (left <= 0) {
                    const long long closesIn =
                        -static_cast<long long>(getSecondsSinceServerTime(window["end_time"].wholeOrZero()));
                    if (closesIn > kClaimMargin) {
                        self->setFigures("a window is open already");
                        *wanted = start;
                        return Visit::next();
                    }
                    start = window["next"]["start_time"].wholeOrZero();
                    left = -static_cast<long long>(getSecondsSinceServerTime(start));
                    if (left <= 0)
                        return Visit::fail("the open window closes in " + std::to_string(closesIn) +
                            " s and the server names no later one");
                }
                *wanted = start;
                const std::string why = syncServerClock();
                if (!why.empty())
                    return Visit::fail(why);
                *leapt = left + 2;
                if (!ServerControl::fromEnvironment().advanceClock(*leapt))
                    return Visit::fail("the server's clock cannot be moved on (/_control/clock)");
                tour.leapClock(static_cast<double>(*leapt));
                self->setFigures(std::to_string(*leapt) + " s waited");
                return Visit::next();
            },
            kPanelSeconds)
        .then(
            "a moment after the start",
            [](double elapsed) { return elapsed < 1.5 ? Visit::wait() : Visit::next(); }, kPanelSeconds)
        .then(
            "the game holds the window",
            [wanted](double) {
                // A window that had ended is replaced by the game's own poll.
                return playerData()["notification"]["start_time"].wholeOrZero() == *wanted ? Visit::next()
                                                                                           : Visit::wait();
            },
            kPanelSeconds);
    tour.queueVisit(action);
}

namespace {

// How many rows of the sign-in tab show their stamp, and how many stamps of
// the game's calendar `days` signed in mark.
int stampedSignInRows(CMFeedbackRewardSignIn* tab)
{
    HGVList* list = tab ? tab->getItemList() : nullptr;
    int stamped = 0;
    eachChild(list ? list->getContainer() : nullptr, [&stamped](CCNode* row) {
        CCNode* mark = row->getChildByTag(4);
        stamped += mark && mark->isVisible() ? 1 : 0;
    });
    return stamped;
}

int stampsOfDays(long long days)
{
    const JsonValue& calendar = static_cast<const JsonValue&>(DatModule::sharedDatModule()->_singIn);
    int stamps = 0;
    for (const JsonValue& stamp : calendar["base"]["sing"]["stamp"].arrayOrEmpty())
        stamps += std::atoll(stamp["day"].stringOrEmpty().c_str()) <= days ? 1 : 0;
    return stamps;
}

// The days signed in and the stamps the sign-in tab shows, held against the
// server's count; the step closes the form.
visits::StepPoll signInTabShown(VisitQueue& tour, Visit* action, int day)
{
    return [&tour, action, day](double elapsed) {
        auto* tab = findFirst<CMFeedbackRewardSignIn>(runningScene());
        if (!tab || elapsed < kSettle || replyPending())
            return Visit::wait();
        tour.lookAt("days: the sign-in tab on day " + std::to_string(day), tab);
        std::shared_ptr<JsonValue> record = serverRecord();
        long long kept = 0;
        if (!record || !ledgerFigureAt(*record, "signin.num", kept))
            return Visit::fail("the server keeps no sign-in count (signin.num)");
        const std::string shownDays = textOf(tab->getCountLabel());
        const int stamped = stampedSignInRows(tab);
        runLedger().note("days: the sign-in tab",
            ledgerDifference({"the sign-in tab's days", shownDays, "signin.num"}, *record));
        runLedger().note("days: the sign-in tab",
            stamped == stampsOfDays(kept) ? ""
                                          : "the sign-in tab stamps " + std::to_string(stamped) +
                    " days, the server has signed the player in on " + std::to_string(kept));
        action->setFigures(shownDays + " days signed in, " + std::to_string(stamped) + " stamps shown");
        return tapClose(findFirst<CMFeedbackReward>(runningScene()), "onButtonCloseView");
    };
}

}  // namespace

// The reward form's sign-in tab on the road's login `day`: the days signed
// in and the stamps shown must be the server's (the stamps' pay is held
// against the bag as the city opens, SignInWatch). The tab sends nothing.
void queueSignIn(VisitQueue& tour, CMMain* form, int day)
{
    auto action = std::make_shared<Visit>("days: the sign-in tab on day " + std::to_string(day));
    action->needs([form] { return formLacks(form, "onButtonPushReward", "reward form"); });
    action->then("the main form's reward button", tapFormStep(form, "onButtonPushReward"), kPanelSeconds)
        .then("the sign-in tab",
            tapButtonStep<CMFeedbackReward>(
                onScreen<CMFeedbackReward>(), "onSwitchTypeSignIn", "the reward form shows no sign-in tab"),
            kPanelSeconds)
        .then("the days and stamps it shows", signInTabShown(tour, action.get(), day), kPanelSeconds)
        .then(
            "the form closed",
            [](double) {
                return findFirst<CMFeedbackReward>(runningScene()) ? Visit::wait() : Visit::next();
            },
            kPanelSeconds);
    tour.queueVisit(action);
}

// The options' logout: the title comes back for the second login.
void queueLogout(VisitQueue& tour, CMMain* form)
{
    auto action = std::make_shared<Visit>("days: logout");
    action->then("the main form's options button", tapFormStep(form, "onButtonOptions"), kPanelSeconds)
        .then("the options' logout",
            tapButtonStep<CMOptions>(
                onScreen<CMOptions>(), "onButtonLogout", "the options show no logout button"),
            kPanelSeconds)
        .then(
            "a confirmation, if asked",
            [](double elapsed) {
                if (CCNode* ok = confirmationOk()) {
                    if (elapsed < kSettle)
                        return Visit::wait();
                    roadkit::tap(ok);
                }
                return Visit::next();
            },
            kPanelSeconds);
    tour.queueVisit(action);
}

}  // namespace days
