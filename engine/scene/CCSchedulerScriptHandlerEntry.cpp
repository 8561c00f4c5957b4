// Kept in its own file: it needs the scheduler's timer, and only the scheduler
// uses it, so the rest of the foundation links without the scene library.
#include "engine/base/CCScriptSupport.h"

#include "engine/scene/CCScheduler.h"

namespace engine {

CCSchedulerScriptHandlerEntry* CCSchedulerScriptHandlerEntry::create(int handler, float interval, bool paused)
{
    CCSchedulerScriptHandlerEntry* entry = new CCSchedulerScriptHandlerEntry(handler, paused);
    entry->m_pTimer = new CCTimer();
    if (!entry->m_pTimer->initWithScriptHandler(handler, interval)) {
        delete entry;
        return nullptr;
    }
    entry->autorelease();
    return entry;
}

CCSchedulerScriptHandlerEntry::CCSchedulerScriptHandlerEntry(int handler, bool paused)
    : CCScriptHandlerEntry(handler), m_pTimer(nullptr), m_bPaused(paused), m_bMarkedForDeletion(false)
{ }

CCSchedulerScriptHandlerEntry::~CCSchedulerScriptHandlerEntry()
{
    CC_SAFE_RELEASE(m_pTimer);
}

}  // namespace engine
