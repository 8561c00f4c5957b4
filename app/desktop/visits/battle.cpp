// The tour's battle: the level it plays, and past a won battle with a drop
// the lottery rolled and stopped on the level map, then the level result.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/desktop/roadkit/RecordFigures.h"
#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/visits/SceneVisits.h"
#include "app/desktop/visits/VisitSteps.h"
#include "engine/platform/CCUserDefault.h"
#include "game/battle/map/CMLevelMain.h"
#include "game/battle/map/CMResult.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/rewards/MRewards.h"

using namespace engine;
using namespace roadkit;
using namespace visits;

namespace {

const char* const kRewardsWhat = "level rewards: a won battle's drop rolled, then the level result";
// The bound of the steps that wait for the lottery's own pace; the
// stillness of the road ends a lottery that stops moving.
constexpr double kLotteryStepSeconds = 200.0;

// The first position of level `levelId` whose team's status in the
// player's record `matches`; -1 when none does.
template <class Matches> int firstLevelPositionWhere(int levelId, Matches matches)
{
    JsonBox::JsonValue level;
    DatModule::readJsonFile(getDownloadPath("level/" + std::to_string(levelId) + "/data.json"), level);
    const JsonBox::JsonValue& teams =
        playerData()["instance_attack_list"][std::to_string(levelId)]["team_info"];
    const JsonBox::JsonArray& positions = level["EnemyPosList"]["EnemyPos"].arrayOrEmpty();
    for (std::size_t i = 0; i < positions.size(); ++i)
        if (matches(teams[positions[i]["id"].stringOrEmpty()]["status"].intOrZero()))
            return static_cast<int>(i);
    return -1;
}

}  // namespace

int nextPosition(int levelId)
{
    return firstLevelPositionWhere(levelId, [](long long status) { return status == 0; });
}

int wonPosition(int levelId)
{
    return firstLevelPositionWhere(levelId, [](long long status) { return status > 0; });
}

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

bool LevelRewardsTour::leaveResult(VisitQueue& tour, CCNode* result)
{
    if (m_noDrop)
        return false;
    if (!m_visit) {
        const JsonBox::JsonValue& rewards = DatModule::sharedDatModule()->_battleData["base"]["rewards"];
        if (rewards["drop_list"].arrayOrEmpty().empty()) {
            tour.reportAction(kRewardsWhat, "", "", "the battle brought no drop to roll for");
            m_noDrop = true;
            return false;
        }
        m_drop = "drop " + textOfValue(rewards["iid"]) + " x " + textOfValue(rewards["num"]);
        m_visit = std::make_shared<Visit>(kRewardsWhat);
        lotterySteps(tour);
        resultSteps(tour);
    }
    if (m_visit->over())
        return false;
    if (!m_onMap)
        tour.tapWhenSettled(lastShownItem(result));
    return true;
}

bool LevelRewardsTour::play(VisitQueue& tour, CMLevelMain* hud, double realSeconds)
{
    if (!m_visit || m_visit->over())
        return false;
    m_hud = hud;
    m_realNow = realSeconds;
    playVisit(tour, *m_visit);
    return true;
}

// Both the lottery and the level result share their tags with the HUD's
// own groups: found by their class.
void LevelRewardsTour::lotterySteps(VisitQueue& tour)
{
    m_visit->then(
        "the lottery comes with the level map",
        [this, &tour](double elapsed) {
            MRewards* lottery = findFirst<MRewards>(m_hud);
            if (!lottery)
                return elapsed > kPanelSeconds * 2 ? Visit::fail("the level map opened no lottery")
                                                   : Visit::wait();
            tour.at("lottery", lottery);
            m_onMap = true;
            return Visit::next();
        },
        kLotteryStepSeconds);
    m_visit->then("the roll",
        tapButtonStep<MRewards>([this] { return findFirst<MRewards>(m_hud); }, "onButtonRoll",
            "the lottery shows no roll button"),
        kPanelSeconds);
    // Looked at on the way.
    m_visit->then(
        "the rolling",
        [this, &tour](double) {
            MRewards* lottery = findFirst<MRewards>(m_hud);
            if (!lottery)
                return Visit::fail("the lottery went while it rolled");
            if (lottery->getPhase() == 6 && lottery->getButtonState() == 0)
                return Visit::fail("the roll button did not start the roll");
            if (lottery->getPhase() != 6 && lottery->getSpeed() > -10)
                return Visit::wait();
            if (lottery->getPhase() != 6)
                tour.lookAt("level rewards: the lottery rolling (MRewards)", lottery);
            m_real = m_realNow;
            return Visit::next();
        },
        kLotteryStepSeconds);
    // The won drop shown in its box.
    m_visit->then(
        "the stop",
        [this, &tour](double elapsed) {
            MRewards* lottery = findFirst<MRewards>(m_hud);
            if (!lottery)
                return Visit::fail("the lottery went while it rolled");
            // Waits leapt move the game's clock on in leaps: the real one
            // bounds the roll.
            if (lottery->getButtonState() < 4 || elapsed < 0.6) {
                return m_realNow - m_real > 30 ? Visit::fail("the roll did not stop") : Visit::wait();
            }
            tour.lookAt("level rewards: the lottery stopped, its drop shown (MRewards)", lottery);
            return Visit::next();
        },
        kLotteryStepSeconds);
}

void LevelRewardsTour::resultSteps(VisitQueue& tour)
{
    // The won drop's box holds the window: its OK, not the roll button under
    // it, hands over to the level result.
    m_visit->then(
        "the won drop's OK",
        [this, &tour](double) {
            MRewards* lottery = findFirst<MRewards>(m_hud);
            if (!lottery) {
                // The result shows only after an attack that opened a new level.
                m_noLevelResult =
                    !CCUserDefault::sharedUserDefault()->getBoolForKey("open_result_view_flag", false);
                return Visit::next();
            }
            // Once pressed, the box hides while the lottery shrinks away.
            if (lottery->getButtonState() != 5 || !shown(lottery->getWonBox()))
                return Visit::wait();
            CCNode* close = boundButton(lottery, "onButtonCloseDetail");
            if (!close)
                return Visit::fail("the won drop's box shows no OK");
            tour.tapWhenSettled(close);
            return Visit::wait();
        },
        kLotteryStepSeconds);
    m_visit->then(
        "the level result",
        [this, &tour](double elapsed) {
            if (m_noLevelResult) {
                m_visit->setFigures(
                    m_drop + " -> rolled and stopped; the attack opened no new level, so no level result");
                return Visit::next();
            }
            CMResult* result = findFirst<CMResult>(m_hud);
            if (!result || !shown(result) || elapsed < kSettle) {
                return elapsed > kPanelSeconds ? Visit::fail("no level result followed the lottery")
                                               : Visit::wait();
            }
            tour.lookAt("level result (CMResult)", result);
            m_visit->setFigures(m_drop + " -> rolled and stopped, the level result shows");
            return Visit::next();
        },
        kLotteryStepSeconds);
}
