// The tour's visits and actions on the statue's country war arena.

#include <cstdio>
#include <string>

#include "app/desktop/TourNodes.h"
#include "app/desktop/TourVisit.h"
#include "app/desktop/tour/TourScenes.h"
#include "app/desktop/tour/TourVisits.h"
#include "engine/base/CCArray.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/network/CCHttpClient.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "game/arena/CMStatueArenaMain.h"
#include "game/arena/CMStatueArenaRanking.h"
#include "game/battle/hud/BMResult.h"
#include "game/battle/replay/BattleCore.h"
#include "game/city/buildings/CMStatue.h"
#include "game/city/map/BuildingUnit.h"
#include "game/city/scene/CityCore.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/lists/HGListNode.h"

using namespace engine;
using tour::boundButton;
using tour::findFirst;
using tour::gameSeconds;
using tour::shown;

namespace {

// The most a reply or a panel takes, the most a scene takes to come, and the
// most a replay plays before the tour leaves it (a panel's entrance is
// tour::kSettle).
constexpr double kReplyWait = 6.0;
constexpr double kSceneWait = 15.0;
constexpr double kReplayWait = 120.0;

bool statueBusy(CCNode* screen)
{
    return extension::CCHttpClient::pendingCount() > 0 || findFirst<LoadingLayer>(screen) != nullptr;
}

// The first shown menu item under `node` with `handler`, in a shown row.
CCMenuItem* shownItem(CCNode* node, CCMenuHandler handler)
{
    if (!node || !node->isVisible())
        return nullptr;
    if (auto* item = dynamic_cast<CCMenuItem*>(node))
        if (item->getHandler() == handler && item->isEnabled())
            return item;
    CCArray* children = node->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i)
        if (CCMenuItem* found = shownItem(dynamic_cast<CCNode*>(children->objectAtIndex(i)), handler))
            return found;
    return nullptr;
}

BuildingUnit* statueOf(CCScene* city)
{
    CityCore* core = findFirst<CityCore>(city);
    CCArray* units = core ? core->getBuildingUnits() : nullptr;
    for (unsigned int i = 0; units && i < units->count(); ++i) {
        BuildingUnit* unit = dynamic_cast<BuildingUnit*>(units->objectAtIndex(i));
        if (unit && unit->isVisible() && unit->getImage() && unit->getBuildingKey() == "statue")
            return unit;
    }
    return nullptr;
}

}  // namespace

namespace {

// The statue arena's steps, in order.
enum StatueStep {
    kStatue,
    kPanel,
    kArena,
    kBattleView,
    kFormationView,
    kRewards,
    kRewardBoard,
    kReplay,
    kToBattle,
    kWatching,
    kBackToArena,
    kBackToCity,
    kDone
};

}  // namespace

// What each of the statue arena's steps sees in a frame, and the ways a
// step ends.
struct StatueArenaTour::Frame {
    StatueArenaTour& self;
    TourQueue& tour;
    CCScene* running;
    CMStatueArenaMain* arena;
    double now;
    const std::string what = "statue: the country war arena and a past battle's replay";

    bool next(int step)
    {
        self.m_step = step;
        self.m_since = now;
        return true;
    }
    bool waited(double seconds) const { return now - self.m_since > seconds; }
    bool settled() const { return now - self.m_since >= tour::kSettle; }
    // An action that ends inside the arena leaves it as a player does, by
    // its back button: the campaign is played from the city.
    bool leave()
    {
        if (arena && !isSceneOfKind(running, SceneKind::City)) {
            tour::tap(boundButton(arena, "onButtonBack"));
            self.m_leaving = true;
            return next(kBackToCity);
        }
        self.m_step = kDone;
        return false;
    }
    bool fail(const std::string& why)
    {
        tour.reportAction(what, "city", "", why);
        return leave();
    }
    bool skip(const std::string& why)
    {
        TourVisit action(what);
        action.skipWith(why);
        tour.reportAction(action);
        return leave();
    }
};

bool StatueArenaTour::play(TourQueue& tour, CCScene* running)
{
    Frame f {*this, tour, running, findFirst<CMStatueArenaMain>(running), gameSeconds()};
    if (m_step < kArena)
        return fromCity(f);
    if (m_step < kReplay)
        return views(f);
    return replay(f);
}

bool StatueArenaTour::fromCity(Frame& f)
{
    switch (m_step) {
    case kStatue: {
        if (!isSceneOfKind(f.running, SceneKind::City))
            return false;
        BuildingUnit* statue = statueOf(f.running);
        if (!statue)
            return f.fail("the city has no statue");
        if (m_since == 0)
            m_since = f.now;
        if (!f.settled())
            return true;
        const PanelVisit::Open opened = tapBuilding(statue, m_drags, m_draggedAt);
        if (opened == PanelVisit::kTapped)
            return f.next(kPanel);
        if (opened == PanelVisit::kNoControl || f.waited(kSceneWait))
            return f.fail("the statue cannot be tapped");
        return true;
    }
    case kPanel: {
        CMStatue* panel = findFirst<CMStatue>(f.running);
        CCNode* button = panel ? boundButton(panel, "onButtonArena") : nullptr;
        if (!button || !f.settled()) {
            if (f.waited(kReplyWait))
                return f.fail(panel ? "the statue shows no arena button" : "the statue's panel did not open");
            return true;
        }
        tour::tap(button);
        return f.next(kArena);
    }
    default:
        return false;
    }
}

bool StatueArenaTour::views(Frame& f)
{
    switch (m_step) {
    case kArena:
        if (!f.arena || statueBusy(f.running) || !f.settled()) {
            if (f.waited(kSceneWait))
                return f.fail("the statue arena did not open");
            return true;
        }
        f.tour.lookAt("statue arena: registered players (CMStatueArenaMain)", f.arena);
        tour::tap(boundButton(f.arena, "onButtonMyBattle"));
        return f.next(kBattleView);
    case kBattleView:
        if (!f.arena || !f.settled())
            return true;
        f.tour.lookAt("statue arena: own stage and past battles", f.arena);
        tour::tap(boundButton(f.arena, "onButtonOnSamuri"));
        return f.next(kFormationView);
    case kFormationView:
        if (!f.arena || !f.settled())
            return true;
        f.tour.lookAt("statue arena: formation", f.arena);
        tour::tap(boundButton(f.arena, "onButtonReward"));
        return f.next(kRewards);
    case kRewards: {
        CMStatueArenaRanking* rewards = findFirst<CMStatueArenaRanking>(f.arena);
        if (!rewards || !f.settled()) {
            if (f.waited(kReplyWait))
                return f.fail("the ranking rewards did not open");
            return true;
        }
        f.tour.lookAt("statue arena: ranking rewards (CMStatueArenaRanking)", rewards);
        CCMenuItem* item = shownItem(rewards, CC_MENU_HANDLER(CMStatueArenaRanking::onButtonBonusItem));
        if (!item)
            return f.fail("no reward tier shows an item");
        tour::tap(item);
        return f.next(kRewardBoard);
    }
    case kRewardBoard: {
        CMStatueArenaRanking* rewards = findFirst<CMStatueArenaRanking>(f.arena);
        if (!rewards || !f.settled())
            return true;
        if (!rewards->board())
            return f.fail("the reward item shows no board");
        f.tour.lookAt("statue arena: ranking rewards, an item's board", rewards);
        tour::tap(boundButton(rewards, "onButtonCloseForm"));
        tour::tap(boundButton(f.arena, "onButtonMyBattle"));
        return f.next(kReplay);
    }
    default:
        return false;
    }
}

bool StatueArenaTour::replay(Frame& f)
{
    switch (m_step) {
    case kReplay: {
        if (!f.arena || !f.settled())
            return true;
        if (findFirst<CMStatueArenaRanking>(f.arena))
            return f.fail("the ranking rewards did not close");
        CCMenuItem* replay = shownItem(f.arena, CC_MENU_HANDLER(CMStatueArenaMain::onButtonViewBattle));
        if (!replay) {
            // A player who has fought no battle in this f.arena has none to replay.
            if (!statueBusy(f.running) && f.arena->country()["battle_list"]["last"].objectOrEmpty().empty())
                return f.skip("the player has fought no battle in this arena");
            if (f.waited(kReplyWait))
                return f.fail("no past battle offers its replay");
            return true;
        }
        tour::tap(replay);
        return f.next(kToBattle);
    }
    case kToBattle:
        if (!isSceneOfKind(f.running, SceneKind::Battle)) {
            if (f.waited(kSceneWait))
                return f.fail("the replay's battle did not come");
            return true;
        }
        return f.next(kWatching);
    case kWatching: {
        BMResult* result = findFirst<BMResult>(f.running);
        if (!result || !shown(result) || !f.settled()) {
            BattleCore* core = findFirst<BattleCore>(f.running);
            // Waits the driver leaps over move the game's clock on by
            // minutes: the replay is given its time per round.
            if (core && core->_roundIndex != m_round) {
                m_round = core->_roundIndex;
                m_since = f.now;
            }
            if (f.waited(kReplayWait))
                return f.fail(core ? "the replay did not end, round " + std::to_string(core->_roundIndex + 1)
                                   : "the battle scene has no battle");
            return true;
        }
        f.tour.lookAt("statue arena: the replay's result (BMResult)", result);
        tour::tap(boundButton(result, "onButtonOk"));
        return f.next(kBackToArena);
    }
    case kBackToArena:
        if (!f.arena || statueBusy(f.running) || !f.settled()) {
            if (f.waited(kSceneWait))
                return f.fail("the replay's result did not lead back to the statue arena");
            return true;
        }
        f.tour.lookAt("statue arena: back from the replay", f.arena);
        f.tour.reportAction(f.what, "city", "statue arena, replay played, statue arena again", "");
        tour::tap(boundButton(f.arena, "onButtonBack"));
        return f.next(kBackToCity);
    case kBackToCity:
        if (!isSceneOfKind(f.running, SceneKind::City)) {
            if (f.waited(kSceneWait)) {
                if (!m_leaving)
                    f.tour.reportAction(
                        f.what, "city", "", "the city did not come back from the statue arena");
                m_step = kDone;
                return false;
            }
            return true;
        }
        m_step = kDone;
        return false;
    default:
        return false;
    }
}
