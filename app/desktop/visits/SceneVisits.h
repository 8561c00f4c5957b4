#pragma once

// The parts of the tour that leave the city for another scene and come
// back, played once the city's panels were seen: the road polls each a
// frame, and each keeps the step it stands at.
#include <memory>
#include <string>

#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roadkit/Visit.h"
#include "app/desktop/visits/VisitQueue.h"

namespace engine {
class CCNode;
class CCScene;
}  // namespace engine
class CMLevelMain;

// The statue's arena button, the country war's views and reward tiers, a
// past battle's replay with its result and the way back to the city
// (visits/statue.cpp).
class StatueArenaTour {
public:
    // True while it is under way (it took the frame).
    bool play(VisitQueue& tour, engine::CCScene* running);

private:
    // The visit's steps: from the city to the arena, its views, the replay
    // and the way back.
    void arenaSteps(engine::CCScene* city);
    void viewSteps(VisitQueue& tour);
    void replaySteps(VisitQueue& tour);
    // After a visit that ended inside the arena: its back button, as a
    // player leaves it (the campaign is played from the city); true until
    // the city is back.
    bool leave(engine::CCScene* running);
    std::shared_ptr<Visit> m_visit;
    double m_leftAt = -1;
};

// A battle report's replay from the message panel, watched in the battle
// scene, then back to the city (visits/social.cpp): a Visit, its steps
// made once the city shows.
class MessageReplayTour {
public:
    // True while it is under way (it took the frame).
    bool play(VisitQueue& tour, engine::CCScene* running);

private:
    std::shared_ptr<Visit> m_visit;
};

// The tour's battle won with a drop (visits/battle.cpp): its result left with
// OK for the level map, where the lottery is rolled and stopped, then the
// level result looked at.
class LevelRewardsTour {
public:
    // At the battle's result, once looked at: true while the road stays
    // there (its OK tapped), false when the road ends at the result (the
    // battle brought no drop, or the rewards were played).
    bool leaveResult(VisitQueue& tour, engine::CCNode* result);
    // The lottery is under way on the level map.
    bool rolling() const { return m_visit && !m_visit->over(); }
    // On the level map: the lottery's steps; true when it took the frame.
    bool play(VisitQueue& tour, CMLevelMain* hud, double realSeconds);
    // The rewards were played to their end (or failed): the road is done.
    bool over() const { return m_visit && m_visit->over(); }

private:
    // The visit's steps: the lottery rolled and stopped, then the level result.
    void lotterySteps(VisitQueue& tour);
    void resultSteps(VisitQueue& tour);
    std::shared_ptr<Visit> m_visit;
    bool m_noDrop = false;
    bool m_onMap = false;  // the lottery came: the battle's result was left
    bool m_noLevelResult = false;
    std::string m_drop;
    CMLevelMain* m_hud = nullptr;  // the level map's, as the road last gave it
    double m_realNow = 0;  // seconds since the road started, as last given
    double m_real = 0;  // the same when the roll slowed, for the roll's bound
};

// The campaign's data the road and the tour's battle read (visits/battle.cpp):
// the index of the level's first position not yet won in the order of its
// data, -1 when every one is won; the level the tour plays, the newest open
// one, whose last position's win opens the next.
int nextPosition(int levelId);
int tourLevel();
// The index of the level's first position already won, -1 for none.
int wonPosition(int levelId);
