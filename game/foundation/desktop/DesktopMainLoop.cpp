/*
 * Registers one callback with the director's scheduler when wake() is called, and at its next tick
 * hands out the waiting answers of the channel client, then those of the store. The callback takes
 * itself off the scheduler each time, so an idle game has no tick running for it.
 */
#include "game/foundation/desktop/DesktopMainLoop.h"

#include "engine/base/CCObject.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScheduler.h"
#include "game/foundation/desktop/DesktopChannelSdk.h"
#include "game/foundation/desktop/DesktopStore.h"

namespace {

class Pump : public engine::CCObject {
public:
    void update(float) override
    {
        // Cleared, like the registration below, before anything is delivered: an answer that calls
        // wake() again then gets a fresh tick.
        scheduled = false;
        if (engine::CCDirector::hasSharedDirector())
            engine::CCDirector::sharedDirector()->getScheduler()->unscheduleUpdate(this);
        DesktopChannelSdk::deliverPending();
        DesktopStore::deliverPending();
    }
    bool scheduled = false;
    // The scheduler it waits on: a director made afresh needs a new request.
    engine::CCScheduler* on = nullptr;
};

Pump* pump()
{
    static Pump* instance = new Pump();
    return instance;
}

}  // namespace

void DesktopMainLoop::wake()
{
    if (!engine::CCDirector::hasSharedDirector())
        return;
    engine::CCScheduler* scheduler = engine::CCDirector::sharedDirector()->getScheduler();
    if (!scheduler || (pump()->scheduled && pump()->on == scheduler))
        return;
    pump()->scheduled = true;
    pump()->on = scheduler;
    scheduler->scheduleUpdate(pump(), 0, false);
}
