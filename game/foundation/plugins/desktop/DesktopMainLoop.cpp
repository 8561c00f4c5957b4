/*
 * Bridges queued answers to the director's scheduler. wake() notes a delivery function and
 * schedules one shared pump, whose next update() takes itself off the scheduler and runs the noted
 * functions. Without a director or scheduler the request is not noted.
 */
#include "game/foundation/plugins/desktop/DesktopMainLoop.h"

#include "engine/base/CCObject.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScheduler.h"

#include <vector>

namespace {

class Pump : public engine::CCObject {
public:
    void update(float) override
    {
        // Cleared before the deliveries run, so that a wake() from inside one schedules the pump
        // again.
        scheduled = false;
        if (engine::CCDirector::hasSharedDirector())
            engine::CCDirector::sharedDirector()->getScheduler()->unscheduleUpdate(this);
        // A delivery may queue the next answer and wake the pump again.
        std::vector<int (*)()> now;
        // The swap leaves the member list empty: wake() can append to it without disturbing the
        // loop below, and a function asked for again runs at a later update.
        now.swap(waiting);
        for (int (*deliver)() : now)
            deliver();
    }
    bool scheduled = false;
    std::vector<int (*)()> waiting;
    // The scheduler it waits on: a director made afresh needs a new request.
    engine::CCScheduler* on = nullptr;
};

Pump* pump()
{
    static Pump* instance = new Pump();
    return instance;
}

}  // namespace

void DesktopMainLoop::wake(int (*deliver)())
{
    if (!engine::CCDirector::hasSharedDirector() || !deliver)
        return;
    engine::CCScheduler* scheduler = engine::CCDirector::sharedDirector()->getScheduler();
    if (!scheduler)
        return;
    bool queued = false;
    for (int (*waiting)() : pump()->waiting)
        queued = queued || waiting == deliver;
    if (!queued)
        pump()->waiting.push_back(deliver);
    // The flag alone is not enough: if the director was replaced before the update came, the pump
    // is still marked as scheduled, but on the old scheduler.
    if (pump()->scheduled && pump()->on == scheduler)
        return;
    pump()->scheduled = true;
    pump()->on = scheduler;
    scheduler->scheduleUpdate(pump(), 0, false);
}
