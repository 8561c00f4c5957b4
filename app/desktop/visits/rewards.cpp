// The tour's actions on the rewards and social panels: each opens its panel
// as a player does, taps the panel's action button, waits for the server's
// reply and says what changed.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/roadkit/LedgerWatch.h"
#include "app/desktop/roadkit/RecordFigures.h"
#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roadkit/Visit.h"
#include "app/desktop/visits/FeatureVisits.h"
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
using namespace roadkit;
using namespace visits;

namespace {

// How many of item `iid` the server's record keeps in the bag; -1 when the
// record cannot be read.
long long keptItemCount(const std::string& iid)
{
    const std::shared_ptr<JsonBox::JsonValue> record = serverRecord();
    return record ? ledgerItemCount((*record)["item"], iid) : -1;
}

// What a claim's steps share: the reward item counted before and after, in
// the bag the game shows and in the server's record.
struct Claim {
    std::string item;
    int before = 0;
    long long keptBefore = -1;

    void counting(const std::string& iid)
    {
        item = iid;
        before = heldItemCount(playerData(), item);
        keptBefore = keptItemCount(item);
    }
    // The reply is in, or waited for long enough: the item's count now.
    bool arrived(double elapsed, int& after) const
    {
        const bool expired = elapsed >= kActionReplySeconds;
        if (replyPending() && !expired)
            return false;
        after = heldItemCount(playerData(), item);
        return after != before || expired;
    }
    // The claim's figures for its line; what the panel says was received
    // must be in the server's record.
    Visit::Result report(Visit& visit, int after, const std::string& failure) const
    {
        const long long keptAfter = keptItemCount(item);
        if (after > before && keptBefore >= 0 && keptAfter >= 0)
            runLedger().note(
                visit.what(), receivedDifference(visit.what(), item, after - before, keptBefore, keptAfter));
        const std::string label = "item " + item + " held ";
        visit.setFigures(label + std::to_string(before) + " -> " + label + std::to_string(after));
        return failure.empty() ? Visit::next() : Visit::fail(failure);
    }
};

// The panel a claim's step needs shows, with no reply pending, past its
// entrance; it is late once the step has waited for it too long.
bool claimSettled(bool shows, double elapsed)
{
    return shows && !replyPending() && elapsed >= kSettle;
}
bool claimLate(double elapsed)
{
    return elapsed > kActionReplySeconds;
}

// The bound of a claim's step; its own waits end it sooner.
constexpr double kClaimStepSeconds = 60.0;

// The visit of a claim named `name`: the visit `what` (the main form's
// button bound to `selector`, then the steps `addSteps` adds) is taken
// while the panel's visit opens it, and its line said; then the panel it
// opened is looked at and closed.
PanelVisit claimVisit(VisitQueue& tour, CCNode* hud, CMMain* form, const char* name, const char* what,
    const char* selector,
    const std::function<void(Visit& steps, const std::shared_ptr<Claim>& claim)>& addSteps)
{
    PanelVisit visit;
    visit.name = name;
    visit.container = containerOf(hud);
    auto steps = std::make_shared<Visit>(what);
    steps->then("the main form's button", tapFormStep(form, selector), kClaimStepSeconds);
    addSteps(*steps, std::make_shared<Claim>());
    visit.open = [&tour, steps] {
        if (steps->over())
            return PanelVisit::kTapped;
        if (!steps->poll(gameSeconds()))
            return PanelVisit::kNotYet;
        tour.reportAction(*steps);
        return PanelVisit::kTapped;
    };
    return visit;
}

namespace {

// Whether the condition of the task of table row `row` holds on the
// player's record as the server keeps it: 1 yes, 0 no, -1 when the record
// cannot be read. A measured task ("zt": the house's level) is measured on
// the record; a counted one by the count the record keeps of it.
int taskConditionHolds(const JsonBox::JsonValue& row)
{
    const std::shared_ptr<JsonBox::JsonValue> read = serverRecord();
    if (!read)
        return -1;
    const JsonBox::JsonValue& record = *read;
    const long long wanted = std::atoll(textOfValue(row["Var"]).c_str());
    const std::string target = textOfValue(row["target"]);
    if (target == "zt")
        return record["city"]["house"]["lv"].intOrZero() >= wanted ? 1 : 0;
    const std::string id = textOfValue(row["ID"]);
    for (const JsonBox::JsonValue& entry : record["task"]["list"].arrayOrEmpty())
        if (textOfValue(entry["id"]) == id) {
            long long count = 0;
            return ledgerFigureAt(entry, "num", count) && count >= wanted ? 1 : 0;
        }
    return 0;
}

// The tasks the game shows finished and not claimed yet.
int finishedTaskCount()
{
    int finished = 0;
    for (const JsonBox::JsonValue& entry : playerData()["task"]["list"].arrayOrEmpty())
        finished += entry["status"].intOrZero() == 1 ? 1 : 0;
    return finished;
}

}  // namespace

// The achievements panel from the main form: the first task ready to be
// claimed is claimed, and its reward item is counted before and after.
void queueAchievementClaim(VisitQueue& tour, CCNode* hud, CMMain* form)
{
    // Whether the claimed task's condition held on the server's record when
    // it was claimed (-1 unknown), and the task: a task pays only then.
    auto held = std::make_shared<int>(-1);
    auto task = std::make_shared<std::string>();
    PanelVisit visit = claimVisit(tour, hud, form, "achievements: a task's reward claimed",
        "achievements: a claimed task's reward", "onButtonLab",
        [hud, held, task](Visit& steps, const std::shared_ptr<Claim>& claim) {
            steps.then(
                "the first task ready to be claimed",
                [hud, held, task, claim](double elapsed) {
                    CMAchievement* panel = findFirst<CMAchievement>(hud);
                    if (!claimSettled(panel, elapsed)) {
                        if (claimLate(elapsed))
                            return Visit::fail(
                                panel ? "the task list did not come" : "the panel did not open");
                        return Visit::wait();
                    }
                    CCMenuItem* button = shownItemWithHandler(
                        panel->getTaskList(), CC_MENU_HANDLER(CMAchievement::onButtonGetTaskReward));
                    if (!button)
                        return Visit::fail("no task is ready to be claimed");
                    // Item, menu, row, placeholder: the placeholder names the task's row.
                    CCNode* placeholder = button->getParent() && button->getParent()->getParent()
                        ? button->getParent()->getParent()->getParent()
                        : nullptr;
                    auto* index =
                        placeholder ? dynamic_cast<CCString*>(placeholder->getUserObject()) : nullptr;
                    const JsonBox::JsonArray& rows = static_cast<const JsonBox::JsonValue&>(
                        DatModule::sharedDatModule()->_task)["TaskList"]["task"]
                                                         .arrayOrEmpty();
                    const int at = index ? std::atoi(index->getCString()) : -1;
                    if (at < 0 || static_cast<size_t>(at) >= rows.size())
                        return Visit::fail("the claimed row names no task");
                    const JsonBox::JsonValue& row = rows[static_cast<size_t>(at)];
                    claim->counting(textOfValue(row["BonusItem"]["id"]));
                    *task = "task " + textOfValue(row["ID"]) + " (" + textOfValue(row["target"]) + " " +
                        textOfValue(row["Var"]) + ")";
                    *held = taskConditionHolds(row);
                    roadkit::tap(button);
                    return Visit::next();
                },
                kClaimStepSeconds);
            steps.then(
                "the reward",
                [&steps, held, task, claim](double elapsed) {
                    int after = 0;
                    if (!claim->arrived(elapsed, after))
                        return Visit::wait();
                    if (*held >= 0)
                        runLedger().note(
                            "achievements", taskDifference(*task, *held == 1, after > claim->before));
                    return claim->report(
                        steps, after, after > claim->before ? "" : "the reward did not arrive");
                },
                kClaimStepSeconds);
        });
    // A player who has finished no task has nothing to claim: asked until
    // the visit begins to open the panel (its claim then leaves none).
    auto begun = std::make_shared<bool>(false);
    visit.open = [open = visit.open, begun] {
        *begun = true;
        return open();
    };
    visit.unreachable = [begun] {
        return *begun || finishedTaskCount() > 0 ? std::string()
                                                 : std::string("the player has finished no task");
    };
    tour.queueVisit(visit);
}

// The reward form from the main form, its limited tab: the reward of the
// server's open window is claimed, and its item counted before and after.
void queueWindowClaim(VisitQueue& tour, CCNode* hud, CMMain* form)
{
    PanelVisit visit = claimVisit(tour, hud, form, "reward form: the limited reward claimed",
        "reward form: the limited window's reward", "onButtonPushReward",
        [hud](Visit& steps, const std::shared_ptr<Claim>& claim) {
            steps.then("the limited tab",
                tapButtonStep<CMFeedbackReward>(
                    idle<CMFeedbackReward>([hud] { return findFirst<CMFeedbackReward>(hud); }),
                    "onSwitchTypeLimited", "the form has no limited tab"),
                kActionReplySeconds);
            steps.then(
                "the limited reward's button",
                [hud, claim](double elapsed) {
                    MPushReward* limited = findFirst<MPushReward>(hud);
                    if (!claimSettled(limited, elapsed))
                        return claimLate(elapsed) ? Visit::fail("the limited tab did not open")
                                                  : Visit::wait();
                    if (limited->getState() != MPushReward::State::kOpen)
                        return Visit::skip(limited->getState() == MPushReward::State::kClaimed
                                ? "the player has claimed this window's reward already"
                                : "the window closed while the form opened");
                    CCNode* get = boundButton(limited, "onButtonGet");
                    if (!get)
                        return Visit::fail("no button claims the reward");
                    const JsonBox::JsonValue& pushes = static_cast<const JsonBox::JsonValue&>(
                        DatModule::sharedDatModule()->_basePush)["push"]["base"];
                    const JsonBox::JsonValue* push = getRowById(pushes, limited->getCurrentNotificationId());
                    if (!push)
                        return Visit::fail(
                            "the window " + limited->getCurrentNotificationId() + " names no push reward");
                    claim->counting(textOfValue((*push)["item"]));
                    roadkit::tap(get);
                    return Visit::next();
                },
                kClaimStepSeconds);
            steps.then(
                "the reward",
                [&steps, hud, claim](double elapsed) {
                    MPushReward* limited = findFirst<MPushReward>(hud);
                    int after = 0;
                    // The tab shows its state once a second.
                    const bool shownClaimed = limited && limited->getState() == MPushReward::State::kClaimed;
                    if (!claim->arrived(elapsed, after) || (!shownClaimed && elapsed < kActionReplySeconds))
                        return Visit::wait();
                    std::string failure;
                    if (after <= claim->before)
                        failure = "the reward did not arrive";
                    else if (limited && limited->getState() != MPushReward::State::kClaimed)
                        failure = "the tab does not show the reward as claimed";
                    return claim->report(steps, after, failure);
                },
                kClaimStepSeconds);
        });
    // The server opens a window for a while, then none until the next:
    // between them the form's button is hidden and there is nothing to
    // claim (the same by the game's clock, which the quick tour runs ahead).
    visit.unreachable = [] {
        const JsonBox::JsonValue& window = playerData()["notification"];
        if (getSecondsSinceServerTime(window["start_time"].wholeOrZero()) < 0)
            return std::string("no reward window is open now, the next opens in ") +
                std::to_string(-getSecondsSinceServerTime(window["start_time"].wholeOrZero()) / 60) + " min";
        if (getSecondsSinceServerTime(window["end_time"].wholeOrZero()) >= 0)
            return std::string("the reward window has ended");
        return std::string();
    };
    tour.queueVisit(visit);
}

}  // namespace

void queueRewardActions(VisitQueue& tour, CCScene* city)
{
    CityCore* core = findFirst<CityCore>(city);
    CityHud* hud = core ? core->getHud() : nullptr;
    CMMain* form = findFirst<CMMain>(city);
    if (!hud || !form)
        return;

    queueAchievementClaim(tour, hud, form);

    queueLimitedRewardClaim(tour, city);
}

void queueTaskClaims(VisitQueue& tour, CCScene* city)
{
    CityCore* core = findFirst<CityCore>(city);
    CityHud* hud = core ? core->getHud() : nullptr;
    CMMain* form = findFirst<CMMain>(city);
    if (!hud || !form)
        return;
    // The panel lists the finished tasks first, one row each: opened anew
    // for each claim, the next finished one is the first row again.
    for (int left = finishedTaskCount(); left > 0; --left)
        queueAchievementClaim(tour, hud, form);
}

void queueLimitedRewardClaim(VisitQueue& tour, CCScene* city)
{
    CityCore* core = findFirst<CityCore>(city);
    CityHud* hud = core ? core->getHud() : nullptr;
    CMMain* form = findFirst<CMMain>(city);
    if (hud && form)
        queueWindowClaim(tour, hud, form);
}
