#ifndef ENGINE_SCENE_CCSCHEDULER_H
#define ENGINE_SCENE_CCSCHEDULER_H

#include <climits>
#include <vector>

#include "engine/base/CCHandlers.h"
#include "engine/base/CCObject.h"
#include "engine/base/CCScriptSupport.h"

namespace engine {

class CCArray;
class CCScheduler;

// Repeat count meaning "until unscheduled".
const unsigned int kCCRepeatForever = 0xFFFFFFFEu;

// Priority of the system's own per-frame updates (the action manager): they
// run before every other update.
const int kCCPrioritySystem = INT_MIN;
// Priority used by nodes that schedule their update without choosing one.
const int kCCPriorityNonSystemMin = INT_MIN + 1;

// One registration of a member-function handler (or a script function) that
// fires every interval, a set number of times, optionally after a delay.
class CCTimer : public CCObject {
public:
    CCTimer();

    // A script timer: fires the installed script engine every interval.
    static CCTimer* timerWithScriptHandler(int handler, float seconds);
    bool initWithScriptHandler(int handler, float seconds);

    // A handler timer owned by `scheduler` (which removes it when its repeats
    // are used up).
    bool initWithTarget(CCScheduler* scheduler, CCObject* target, CCTimerHandler handler, float seconds,
        unsigned int repeat, float delay);

    float getInterval() const { return m_interval; }
    void setInterval(float seconds) { m_interval = seconds; }

    CCTimerHandler getHandler() const { return m_handler; }
    CCObject* getTarget() const { return m_target; }
    int getScriptHandler() const { return m_scriptHandler; }
    unsigned int getTimesExecuted() const { return m_timesExecuted; }
    float getElapsed() const { return m_elapsed; }

    void update(float delta) override;

private:
    void fire();

    CCTimerHandler m_handler = nullptr;
    float m_interval = 0.0f;
    CCObject* m_target = nullptr;  // not retained: the scheduler's entry holds it
    float m_elapsed = 0.0f;
    bool m_runForever = false;
    bool m_useDelay = false;
    unsigned int m_timesExecuted = 0;
    unsigned int m_repeat = 0;
    float m_delay = 0.0f;
    int m_scriptHandler = 0;
    CCScheduler* m_scheduler = nullptr;  // owner, not retained
};

struct tListEntry;
struct tHashUpdateEntry;
struct tHashTimerEntry;

// Drives per-frame updates (by priority), member-function timers grouped by
// target, and script timers. Registrations changed by the callbacks it runs
// take effect safely: update entries are only marked while a step runs, and a
// timer or target entry that loses its registration mid-call stays alive
// until the call returns.
class CCScheduler : public CCObject {
public:
    CCScheduler();
    ~CCScheduler() override;

    float getTimeScale() const { return m_timeScale; }
    void setTimeScale(float scale) { m_timeScale = scale; }

    // Adds a timer for the handler on the target, or only changes the
    // interval of an existing one with the same handler. `paused` applies
    // only when the target has no timers yet.
    void scheduleTimer(CCTimerHandler handler, CCObject* target, float interval, bool paused,
        unsigned int repeat, float delay);
    void scheduleTimer(CCTimerHandler handler, CCObject* target, float interval, bool paused);
    void unscheduleTimer(CCTimerHandler handler, CCObject* target);

    // Calls target->update(delta) every step. Lower priorities run first;
    // priority 0 runs in order of registration.
    void scheduleUpdate(CCObject* target, int priority, bool paused);
    void unscheduleUpdate(CCObject* target);

    void unscheduleAllForTarget(CCObject* target);
    void unscheduleEverything();

    void pauseTarget(CCObject* target);
    void resumeTarget(CCObject* target);
    bool isTargetPaused(CCObject* target);

    // Script timers; the returned id names the entry for unscheduling.
    unsigned int scheduleScriptFunc(int handler, float interval, bool paused);
    void unscheduleScriptEntry(unsigned int id);

    // One step: actions and other updates by priority, then timers, then
    // script timers.
    void update(float delta) override;

private:
    // Pauses or resumes the timers and the per-frame update of one target.
    void setTargetPaused(CCObject* target, bool paused);
    void removeHashTimerEntry(tHashTimerEntry* entry);
    void releaseTarget(CCObject* target);
    void releaseDeferredTargets();
    void removeUpdateFromHash(tListEntry* entry);
    void priorityIn(tListEntry** list, CCObject* target, int priority, bool paused);
    void appendIn(tListEntry** list, CCObject* target, bool paused);

    float m_timeScale = 1.0f;
    tListEntry* m_updatesNegList = nullptr;
    tListEntry* m_updates0List = nullptr;
    tListEntry* m_updatesPosList = nullptr;
    tHashUpdateEntry* m_hashForUpdates = nullptr;
    tHashTimerEntry* m_hashForTimers = nullptr;
    tHashTimerEntry* m_currentTarget = nullptr;
    bool m_currentTargetSalvaged = false;
    bool m_updateHashLocked = false;
    CCArray* m_scriptHandlerEntries = nullptr;
    // Targets whose last registration went away during a step; released
    // when the step ends so their destructors never run under the walk.
    std::vector<CCObject*> m_deferredReleases;
};

}  // namespace engine

#endif
