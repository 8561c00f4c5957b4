#pragma once

#include "app/desktop/roads/visiting/VisitingRoad.h"
#include "app/desktop/visits/SceneVisits.h"

namespace engine {
class CCNode;
class CCScene;
}  // namespace engine
class BMResult;
class CMStart;

// The tour (`--road tour`): it opens every panel a player can reach on the
// way and in the city, one at a time, and looks at each: the title's
// options, the login and server panels it passes, the entry dialogs, each
// building's panel, each panel of the main form, the info screen and the
// arena, the statue's arena and a battle report's replay, the campaign's
// screens, the sweep of a won position, the battle with its result, the
// lottery of its drop and the level result. Each panel is opened by tapping
// what a player taps and closed with its own close button.
class TourRoad : public VisitingRoad {
public:
    TourRoad() : VisitingRoad(false) { }

private:
    bool playAhead(engine::CCScene* running) override;
    bool holdsHud() const override { return m_cityQueued; }
    void playCity(engine::CCScene* running) override;
    bool playOtherScreen(engine::CCScene* running) override;
    bool mayStart(TitleScene* scene, TitleLayer* title, engine::extension::CCControlButton* start) override;
    bool arenaNewcomer() const override { return false; }
    // The campaign is played once the city's panels were seen.
    bool levelMayStart() override { return m_cityToured; }
    // The tour plays the newest level, whose battle opens the next.
    bool picksByLevel() override;
    bool playMapFirst(engine::CCScene* running) override { return playTourSweep(running); }
    bool playMapBeforeStart(engine::CCScene* running) override { return playTourLevelMap(running); }
    bool beforeAttack(CMStart* start) override;
    int wantedPosition(int levelId) override;
    bool atResult(BMResult* result) override;
    void inBattle(engine::CCScene* running) override;

    // The info screen: opened from the main form once the city's panels
    // were seen, its panels looked at, then back to the city.
    void openInfo(engine::CCScene* city);
    void tourInfo(engine::CCScene* info);
    // The tour's battle: the boss's words on the level map, then the
    // rewards of its drop (LevelRewardsTour); true when it took the frame.
    bool playTourLevelMap(engine::CCScene* running);
    // The tour's sweep, before its battle, of a position the player has
    // won: five sweeps asked for, their results looked at once revealed,
    // the panel closed; true when it took the frame.
    bool playTourSweep(engine::CCScene* running);

    bool m_tourSwept = false;  // the sweep panel was opened
    bool m_cityToured = false;
    bool m_titleQueued = false;
    bool m_infoQueued = false;
    bool m_infoToured = false;
    double m_infoTappedAt = -1;
    double m_infoSwipedAt = -1;
    // The parts of the tour that leave the city, once its panels were seen.
    StatueArenaTour m_statue;
    MessageReplayTour m_replay;
    LevelRewardsTour m_levelRewards;
};
