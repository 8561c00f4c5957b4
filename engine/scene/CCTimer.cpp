// The scheduler's timers: a selector or a script function fired at its
// interval, a given number of times or for ever.
#include "engine/scene/CCScheduler.h"

#include <cstdlib>
#include <vector>

#include <uthash.h>

#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCScriptSupport.h"
#include "engine/base/ccCArray.h"
#include "engine/scene/CCNode.h"

namespace engine {

CCTimer::CCTimer() = default;

CCTimer* CCTimer::timerWithScriptHandler(int handler, float seconds)
{
    CCTimer* timer = new CCTimer();
    timer->initWithScriptHandler(handler, seconds);
    timer->autorelease();
    return timer;
}

bool CCTimer::initWithScriptHandler(int handler, float seconds)
{
    m_scriptHandler = handler;
    m_elapsed = -1.0f;
    m_interval = seconds;
    return true;
}

bool CCTimer::initWithTarget(CCScheduler* scheduler, CCObject* target, CCTimerHandler handler, float seconds,
    unsigned int repeat, float delay)
{
    m_scheduler = scheduler;
    m_target = target;
    m_handler = handler;
    m_elapsed = -1.0f;
    m_interval = seconds;
    m_delay = delay;
    m_useDelay = delay > 0.0f;
    m_repeat = repeat;
    m_runForever = repeat == kCCRepeatForever;
    return true;
}

void CCTimer::fire()
{
    if (m_target && m_handler)
        (m_target->*m_handler)(m_elapsed);
    if (m_scriptHandler) {
        if (CCScriptEngineProtocol* engine = CCScriptEngineRegistry::sharedRegistry()->getScriptEngine())
            engine->dispatchScheduleEvent(this, m_elapsed, nullptr);
    }
}

void CCTimer::update(float delta)
{
    if (m_elapsed == -1.0f) {
        // The first step only starts the clock.
        m_elapsed = 0.0f;
        m_timesExecuted = 0;
        return;
    }

    m_elapsed += delta;

    if (m_runForever && !m_useDelay) {
        if (m_elapsed >= m_interval) {
            fire();
            m_elapsed = 0.0f;
        }
        return;
    }

    if (m_useDelay) {
        if (m_elapsed >= m_delay) {
            fire();
            m_elapsed -= m_delay;
            ++m_timesExecuted;
            m_useDelay = false;
        }
    } else if (m_elapsed >= m_interval) {
        fire();
        m_elapsed = 0.0f;
        ++m_timesExecuted;
    }

    // The owning scheduler removes the timer once its repeats are used up.
    // A script timer has no owner and no target and keeps firing until its
    // entry is unscheduled.
    if (m_timesExecuted > m_repeat && m_scheduler)
        m_scheduler->unscheduleTimer(m_handler, m_target);
}

}  // namespace engine
