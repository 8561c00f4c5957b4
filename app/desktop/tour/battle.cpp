// The tour's battle: the level it plays, and past a won battle with a drop
// the lottery rolled and stopped on the level map, then the level result.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/desktop/RecordFigures.h"
#include "app/desktop/TourNodes.h"
#include "app/desktop/tour/TourScenes.h"
#include "engine/platform/CCUserDefault.h"
#include "game/battle/map/CMLevelMain.h"
#include "game/battle/map/CMResult.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/rewards/MRewards.h"

using namespace engine;
using namespace tour;

namespace {

const char* const kRewardsWhat = "level rewards: a won battle's drop rolled, then the level result";

// The lottery's steps, in order, once the battle's result was left with a
// drop to roll for; kOver once it has ended.
enum LotteryStep { kNone, kComing, kRoll, kRolling, kStopped, kClosing, kLevelResult, kOver = -1 };

}  // namespace

// Gives the index in the level's enemy list, not the position's id, of the first position whose
// team status is 0: statuses 1, 1, 0 give 2. With no such position, or an empty list, it gives -1.
int nextPosition(int levelId)
{
    JsonBox::JsonValue data;
    DatModule::readJsonFile(getDownloadPath("level/" + std::to_string(levelId) + "/data.json"), data);
    const JsonBox::JsonValue& level = data;
    const JsonBox::JsonValue& teams =
        playerData()["instance_attack_list"][std::to_string(levelId)]["team_info"];
    const JsonBox::JsonArray& positions = level["EnemyPosList"]["EnemyPos"].arrayOrEmpty();
    for (std::size_t i = 0; i < positions.size(); ++i)
        if (teams[positions[i]["id"].stringOrEmpty()]["status"].intOrZero() == 0)
            return static_cast<int>(i);
    return -1;
}

// The counterpart of nextPosition, with the same kind of index: the first position whose status is
// above 0, so statuses 0, 2, 1 give 1, and -1 means none is won yet.
int wonPosition(int levelId)
{
    JsonBox::JsonValue data;
    DatModule::readJsonFile(getDownloadPath("level/" + std::to_string(levelId) + "/data.json"), data);
    const JsonBox::JsonValue& level = data;
    const JsonBox::JsonValue& teams =
        playerData()["instance_attack_list"][std::to_string(levelId)]["team_info"];
    const JsonBox::JsonArray& positions = level["EnemyPosList"]["EnemyPos"].arrayOrEmpty();
    for (std::size_t i = 0; i < positions.size(); ++i)
        if (teams[positions[i]["id"].stringOrEmpty()]["status"].intOrZero() > 0)
            return static_cast<int>(i);
    return -1;
}

// Picks the highest level that still has a position to fight. With levels 1 to 3 on the record and
// only level 2 unfinished it gives 2; with all three finished it gives 3, the newest; an empty
// record gives 1. Each level costs a read of its data file through nextPosition.
int tourLevel()
{
    int newest = 0, open = 0;
    for (const auto& level : playerData()["instance_attack_list"].objectOrEmpty()) {
        const int id = std::atoi(level.first.c_str());
        newest = std::max(newest, id);
        if (nextPosition(id) >= 0)
            open = std::max(open, id);
    }
    return open > 0 ? open : newest > 0 ? newest : 1;
}

// Called while the battle's result shows. The first call decides from the battle data whether a
// lottery follows; true means the tour still has it ahead, false that nothing is left to do here.
bool LevelRewardsTour::leaveResult(TourQueue& tour, CCNode* result)
{
    const JsonBox::JsonValue& rewards = DatModule::sharedDatModule()->_battleData["base"]["rewards"];
    if (m_step == kNone) {
        if (rewards["drop_list"].arrayOrEmpty().empty()) {
            tour.reportAction(kRewardsWhat, "", "", "the battle brought no drop to roll for");
            m_step = kOver;
            return false;
        }
        m_drop = textOfValue(rewards["iid"]) + " x " + textOfValue(rewards["num"]);
        m_step = kComing;
        // The wait for the lottery is counted from this first look at the result, not from the tap
        // that leaves it, so the kComing step allows twice the usual panel time.
        m_since = gameSeconds();
    }
    // Past kComing the lottery is under way and the answer is true; kOver is -1, below kNone, and
    // so gives false.
    if (m_step != kComing)
        return m_step > kNone;
    tour.tapWhenSettled(lastShownItem(result));
    return true;
}

// An empty failure reports the action as done, with `after` saying what was seen. It returns true
// so that the ending call still counts as played; the next call to play finds kOver and returns
// false.
bool LevelRewardsTour::finish(TourQueue& tour, const std::string& failure, const std::string& after)
{
    tour.reportAction(kRewardsWhat, "drop " + m_drop, after, failure);
    m_step = kOver;
    m_over = true;
    return true;
}

// Moves the lottery on by at most one step a call, and returns true as long as it has the turn.
// The lottery is searched for afresh each time, since its disappearance is a failure in the middle
// steps but the expected sign in kClosing.
bool LevelRewardsTour::play(TourQueue& tour, CMLevelMain* hud, double realSeconds)
{
    const double now = gameSeconds();
    const double since = now - m_since;
    // Restarting m_since here makes each step's `since` count from that step's own beginning.
    auto next = [&](int step) {
        m_step = step;
        m_since = now;
        return true;
    };
    // Both share their tags with the HUD's own groups: found by their class.
    MRewards* lottery = findFirst<MRewards>(hud);
    switch (m_step) {
    case kComing:  // back from the battle: the lottery comes with the level map
        if (!lottery) {
            if (since > kPanelSeconds * 2)
                return finish(tour, "the level map opened no lottery", "");
            return true;
        }
        tour.at("lottery", lottery);
        return next(kRoll);
    case kRoll: {
        if (!lottery)
            return finish(tour, "the lottery went before its roll", "");
        // The panel gets time for its entrance before its button is tapped.
        if (since < kSettle)
            return true;
        CCNode* roll = boundButton(lottery, "onButtonRoll");
        if (!roll)
            return finish(tour, "the lottery shows no roll button", "");
        tour::tap(roll);
        return next(kRolling);
    }
    case kRolling:  // looked at on the way
        if (!lottery)
            return finish(tour, "the lottery went while it rolled", "");
        if (lottery->getPhase() == 6 && lottery->getButtonState() == 0)
            return finish(tour, "the roll button did not start the roll", "");
        // Holds the picture back until the speed has come down to -10 or below, unless phase 6
        // arrives first: a speed of -4 waits, -12 goes on.
        if (lottery->getPhase() != 6 && lottery->getSpeed() > -10)
            return true;
        // A roll that reached phase 6 between two calls is no longer rolling, so it gets no
        // rolling picture and goes straight on.
        if (lottery->getPhase() != 6)
            tour.lookAt("level rewards: the lottery rolling (MRewards)", lottery);
        // The real clock is noted as the stop begins to be awaited; noted at 100, the roll is
        // given up once the clock passes 130.
        m_real = realSeconds;
        return next(kStopped);
    case kStopped:  // the won drop shown in its box
        if (!lottery)
            return finish(tour, "the lottery went while it rolled", "");
        // Waits leapt move the game's clock on in leaps: the real one
        // bounds the roll.
        if (lottery->getButtonState() < 4 || since < 0.6) {
            if (realSeconds - m_real > 30)
                return finish(tour, "the roll did not stop", "");
            return true;
        }
        tour.lookAt("level rewards: the lottery stopped, its drop shown (MRewards)", lottery);
        return next(kClosing);
    case kClosing: {  // its button hands over to the level result
        if (!lottery) {
            // The result shows only after an attack that opened a new level.
            if (!CCUserDefault::sharedUserDefault()->getBoolForKey("open_result_view_flag", false))
                return finish(
                    tour, "", "rolled and stopped; the attack opened no new level, so no level result");
            return next(kLevelResult);
        }
        if (lottery->getButtonState() != 5)
            return true;
        CCNode* close = boundButton(lottery, "onButtonRoll");
        if (!close)
            return finish(tour, "the lottery shows no button to go on", "");
        tour.tapWhenSettled(close);
        // The tap does not move the step on. The step stays until the lottery is gone from the
        // HUD, which the check at its top takes as the handover.
        return true;
    }
    case kLevelResult: {
        CMResult* result = findFirst<CMResult>(hud);
        if (!result || !shown(result) || since < kSettle) {
            // A result that shows but has not settled also comes through here and just waits; only
            // past the panel time does the step end as a failure.
            if (since > kPanelSeconds)
                return finish(tour, "no level result followed the lottery", "");
            return true;
        }
        tour.lookAt("level result (CMResult)", result);
        return finish(tour, "", "rolled and stopped, the level result shows");
    }
    // kNone and kOver land here: there is no lottery to play, and the caller is free to go on.
    default:
        return false;
    }
}
