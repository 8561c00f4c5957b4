#pragma once

#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roads/shared/ScreenDriver.h"

namespace engine {
class CCNode;
class CCScene;
}  // namespace engine
class BMResult;
class CMLevelList;
class CMLevelMain;
class CMStart;
class LevelLayer;

// The level road (`--road level`): on from the city, the main form's
// campaign button, the level in the list, the first enemy on the level
// map, the start panel's attack, the battle's replay; done once the
// battle's result shows.
// The chapter road (`--road chapter`) is the level road played on past the
// result: OK back to the level map, the rewards closed, the next position
// not yet won (through the boss's dialogue), and, once a level is won
// whole, back to the city and the level list for the next level, which
// must have opened; it is done once every position of the level list's
// last level is won. A battle lost ends it as a failure.
// The tour and the days play a level too: their classes derive this one
// and change its steps through the hooks below.
class LevelRoad : public ScreenDriver {
public:
    explicit LevelRoad(bool chapter = false) : m_playChapter(chapter) { }

protected:
    bool playAhead(engine::CCScene* running) override;
    void playCity(engine::CCScene*) override { }
    // From the city on; false on a scene it does not know.
    bool playLevel(engine::CCScene* running);
    // The last child of `parent` of class T that shows, null when none.
    template <class T> static engine::CCNode* shownChildOf(engine::CCNode* parent, engine::CCNode* otherwise)
    {
        engine::CCNode* found = otherwise;
        roadkit::eachChild(parent, [&found](engine::CCNode* child) {
            if (dynamic_cast<T*>(child) && roadkit::shown(child))
                found = child;
        });
        return found;
    }
    // A question box answered with its first button (yes), at the step `step`.
    void answerQuestion(const char* step, engine::CCNode* box)
    {
        at(step, box);
        tapWhenSettled(roadkit::firstButton(box));
    }
    // From the level map back to the city: its menu unfolded, then its back
    // button tapped.
    void tapBackToCity(CMLevelMain* hud);

    // --- The hooks of the roads that play a level on their way ---
    // Whether the level may be played now (the tour's city seen first).
    virtual bool levelMayStart() { return true; }
    // The level list: whether the road picks its row by level (else the
    // row selected), and the level it wants.
    virtual bool picksByLevel() { return m_playChapter; }
    // On the level map: the road's own steps before the chapter's, and
    // between the chapter's and the start panel's; true when they took the
    // frame.
    virtual bool playMapFirst(engine::CCScene*) { return false; }
    virtual bool playMapBeforeStart(engine::CCScene*) { return false; }
    // The start panel before its attack; true when it took the frame.
    virtual bool beforeAttack(CMStart*) { return false; }
    // The position whose enemy the map's step taps.
    virtual int wantedPosition(int levelId);
    // The result shown (not on the chapter); true when it took the frame.
    virtual bool atResult(BMResult*) { return false; }
    // The battle shown.
    virtual void inBattle(engine::CCScene*) { }
    // The chapter's rewards panel: the button that closes it.
    virtual engine::CCNode* rewardsClose(engine::CCNode*, engine::CCNode* first) { return first; }
    // The chapter ended by a lost battle; true when it is over for the road.
    virtual bool chapterLost() { return false; }
    // Every level of the chapter won: false when the road goes on.
    virtual bool chapterWon();
    // A battle of the chapter lost at `level`.
    virtual void battleLost(engine::CCNode* result, const std::string& level);

    bool m_playLevel = true;
    const bool m_playChapter;
    int m_targetLevel = 1;  // the level the chapter plays
    int m_battles = 0;  // battles the chapter has won

private:
    bool playLevelInCity(engine::CCScene* running);
    bool playLevelList(CMLevelList* list);
    bool playLevelMap(engine::CCScene* running);
    bool playStartPanel(CMStart* start);
    void tapEnemy(LevelLayer* map);
    bool playLevelBattle(engine::CCScene* running);
    // The chapter's steps on the level map and at the result; true when it
    // took the frame.
    bool playChapterMap(engine::CCScene* running);
    bool closeLevelRewards(CMLevelMain* hud);
    bool playChapterResult(engine::CCNode* result);
    // The level after `levelId` in the level list, 0 after the last.
    static int levelAfter(int levelId);

    bool m_resultCounted = false;
};
