// The tour's actions on the rewards and social panels: each opens its panel
// as a player does, taps the panel's action button, waits for the server's
// reply and says what changed.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/LedgerWatch.h"
#include "app/desktop/RecordFigures.h"
#include "app/desktop/ServerControl.h"
#include "app/desktop/TourNodes.h"
#include "app/desktop/TourVisit.h"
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

// How many of item `iid` the server's record keeps in the bag; -1 when the
// record cannot be read.
long long keptItemCount(const std::string& iid)
{
    JsonBox::JsonValue record;
    if (!ServerControl::fromEnvironment().playerRecord(playerData()["user"]["uid"].stringOrEmpty(), record))
        return -1;
    return ledgerItemCount(record["item"], iid);
}

// A claim the tour makes in a visit's own steps: the panel opened with the
// main form's button (step 0), then the claim's own steps, and the reward
// item counted before and after for the action's line.
struct Claim {
    TourQueue* tour = nullptr;
    std::string what;
    int step = 0;
    double since = -1;
    double swipedAt = -1;
    std::string item;
    int before = 0;
    bool over = false;

    // On to the next step, its waits counted from `now`.
    PanelVisit::Open next(double now)
    {
        ++step;
        since = now;
        return PanelVisit::kNotYet;
    }
    PanelVisit::Open end()
    {
        over = true;
        return PanelVisit::kTapped;
    }
    PanelVisit::Open fail(const std::string& why)
    {
        tour->reportAction(what, "", "", why);
        return end();
    }
    // The panel the step needs shows, with no reply pending, past its
    // entrance; `late` once the step has waited for it too long.
    bool settled(bool shows, double now) const { return shows && !replyPending() && now - since >= kSettle; }
    bool late(double now) const { return now - since > kActionReplySeconds; }
    // The reply's wait is over.
    bool expired(double now) const { return now - since >= kActionReplySeconds; }
    // The reward item is counted now and once the reply came, in the bag
    // the game shows and in the server's record.
    void counting(const std::string& iid)
    {
        item = iid;
        before = heldItemCount(playerData(), item);
        keptBefore = keptItemCount(item);
    }
    long long keptBefore = -1;
    // The reply is in, or waited for long enough: the item's count now.
    bool arrived(double now, int& after) const
    {
        if (replyPending() && !expired(now))
            return false;
        after = heldItemCount(playerData(), item);
        return after != before || expired(now);
    }
    PanelVisit::Open report(int after, const std::string& failure)
    {
        // What the panel says was received must be in the server's record.
        const long long keptAfter = keptItemCount(item);
        if (after > before && keptBefore >= 0 && keptAfter >= 0)
            runLedger().note(what, receivedDifference(what, item, after - before, keptBefore, keptAfter));
        const std::string label = "item " + item + " held ";
        tour->reportAction(what, label + std::to_string(before), label + std::to_string(after), failure);
        return end();
    }
};

// The visit of a claim named `name`: the main form's button bound to
// `selector`, then `steps` from step 1 on.
PanelVisit claimVisit(TourQueue& tour, CCNode* hud, CMMain* form, const char* name, const char* what,
    const char* selector, std::function<PanelVisit::Open(Claim& claim, double now)> steps)
{
    PanelVisit visit;
    visit.name = name;
    visit.container = containerOf(hud);
    auto claim = std::make_shared<Claim>();
    claim->tour = &tour;
    claim->what = what;
    visit.open = [form, selector, claim, steps] {
        const double now = gameSeconds();
        if (claim->since < 0)
            claim->since = now;
        if (claim->over)
            return PanelVisit::kTapped;
        if (claim->step == 0)
            return tapFormButton(form, selector, claim->swipedAt) ? claim->next(now) : PanelVisit::kNotYet;
        return steps(*claim, now);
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
    JsonBox::JsonValue record;
    const std::string uid = playerData()["user"]["uid"].stringOrEmpty();
    if (!ServerControl::fromEnvironment().playerRecord(uid, record))
        return -1;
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

}  // namespace

// The achievements panel from the main form: the first task ready to be
// claimed is claimed, and its reward item is counted before and after.
void queueAchievementClaim(TourQueue& tour, CCNode* hud, CMMain* form)
{
    // Whether the claimed task's condition held on the server's record when
    // it was claimed (-1 unknown), and the task: a task pays only then.
    auto held = std::make_shared<int>(-1);
    auto task = std::make_shared<std::string>();
    tour.queueVisit(claimVisit(tour, hud, form, "achievements: a task's reward claimed",
        "achievements: a claimed task's reward", "onButtonLab", [hud, held, task](Claim& claim, double now) {
            CMAchievement* panel = findFirst<CMAchievement>(hud);
            if (claim.step == 1) {
                if (!claim.settled(panel, now)) {
                    if (claim.late(now))
                        return claim.fail(panel ? "the task list did not come" : "the panel did not open");
                    return PanelVisit::kNotYet;
                }
                CCMenuItem* button = shownItemWithHandler(
                    panel->getTaskList(), CC_MENU_HANDLER(CMAchievement::onButtonGetTaskReward));
                if (!button)
                    return claim.fail("no task is ready to be claimed");
                // Item, menu, row, placeholder: the placeholder names the task's row.
                CCNode* placeholder = button->getParent() && button->getParent()->getParent()
                    ? button->getParent()->getParent()->getParent()
                    : nullptr;
                auto* index = placeholder ? dynamic_cast<CCString*>(placeholder->getUserObject()) : nullptr;
                const JsonBox::JsonArray& rows = static_cast<const JsonBox::JsonValue&>(
                    DatModule::sharedDatModule()->_task)["TaskList"]["task"]
                                                     .arrayOrEmpty();
                const int at = index ? std::atoi(index->getCString()) : -1;
                if (at < 0 || static_cast<size_t>(at) >= rows.size())
                    return claim.fail("the claimed row names no task");
                const JsonBox::JsonValue& row = rows[static_cast<size_t>(at)];
                claim.counting(textOfValue(row["BonusItem"]["id"]));
                *task = "task " + textOfValue(row["ID"]) + " (" + textOfValue(row["target"]) + " " +
                    textOfValue(row["Var"]) + ")";
                *held = taskConditionHolds(row);
                tour::tap(button);
                return claim.next(now);
            }
            int after = 0;
            if (!claim.arrived(now, after))
                return PanelVisit::kNotYet;
            if (*held >= 0)
                runLedger().note("achievements", taskDifference(*task, *held == 1, after > claim.before));
            return claim.report(after, after > claim.before ? "" : "the reward did not arrive");
        }));
}

// The reward form from the main form, its limited tab: the reward of the
// server's open window is claimed, and its item counted before and after.
void queueWindowClaim(TourQueue& tour, CCNode* hud, CMMain* form)
{
    PanelVisit visit = claimVisit(tour, hud, form, "reward form: the limited reward claimed",
        "reward form: the limited window's reward", "onButtonPushReward",
        [&tour, hud](Claim& claim, double now) {
            CMFeedbackReward* rewards = findFirst<CMFeedbackReward>(hud);
            MPushReward* limited = findFirst<MPushReward>(hud);
            switch (claim.step) {
            case 1: {
                if (!claim.settled(rewards, now))
                    return claim.late(now) ? claim.fail("the reward form did not open") : PanelVisit::kNotYet;
                CCNode* tab = boundButton(rewards, "onSwitchTypeLimited");
                if (!tab)
                    return claim.fail("the form has no limited tab");
                tour::tap(tab);
                return claim.next(now);
            }
            case 2: {
                if (!claim.settled(limited, now))
                    return claim.late(now) ? claim.fail("the limited tab did not open") : PanelVisit::kNotYet;
                if (limited->getState() != MPushReward::State::kOpen) {
                    TourVisit action(claim.what);
                    action.skipWith(limited->getState() == MPushReward::State::kClaimed
                            ? "the player has claimed this window's reward already"
                            : "the window closed while the form opened");
                    tour.reportAction(action);
                    return claim.end();
                }
                CCNode* get = boundButton(limited, "onButtonGet");
                if (!get)
                    return claim.fail("no button claims the reward");
                const JsonBox::JsonValue& pushes = static_cast<const JsonBox::JsonValue&>(
                    DatModule::sharedDatModule()->_basePush)["push"]["base"];
                const JsonBox::JsonValue* push = getRowById(pushes, limited->getCurrentNotificationId());
                if (!push)
                    return claim.fail(
                        "the window " + limited->getCurrentNotificationId() + " names no push reward");
                claim.counting(textOfValue((*push)["item"]));
                tour::tap(get);
                return claim.next(now);
            }
            default: {
                int after = 0;
                // The tab shows its state once a second.
                const bool shownClaimed = limited && limited->getState() == MPushReward::State::kClaimed;
                if (!claim.arrived(now, after) || (!shownClaimed && !claim.expired(now)))
                    return PanelVisit::kNotYet;
                std::string failure;
                if (after <= claim.before)
                    failure = "the reward did not arrive";
                else if (limited && limited->getState() != MPushReward::State::kClaimed)
                    failure = "the tab does not show the reward as claimed";
                return claim.report(after, failure);
            }
            }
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

void queueRewardActions(TourQueue& tour, CCScene* city)
{
    CityCore* core = findFirst<CityCore>(city);
    CityHud* hud = core ? core->getHud() : nullptr;
    CMMain* form = findFirst<CMMain>(city);
    if (!hud || !form)
        return;

    queueAchievementClaim(tour, hud, form);

    queueLimitedRewardClaim(tour, city);
}

void queueLimitedRewardClaim(TourQueue& tour, CCScene* city)
{
    CityCore* core = findFirst<CityCore>(city);
    CityHud* hud = core ? core->getHud() : nullptr;
    CMMain* form = findFirst<CMMain>(city);
    if (hud && form)
        queueWindowClaim(tour, hud, form);
}
