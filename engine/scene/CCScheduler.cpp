/*
 * Calls per-frame updates, timers and script timers once per step, in that order. Updates sit in
 * three linked lists sorted by priority, with a hash from target to list entry; timers sit in a
 * second hash, with one array per target. Both hashes retain their targets. Since callbacks may
 * schedule and unschedule while update() is walking these tables, m_updateHashLocked makes
 * removals of updates and releases of targets wait until the end of the step. The timer entry
 * being walked is protected separately, by m_currentTarget and its salvaged flag.
 */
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
// ---------------------------------------------------------------------------
// Scheduler records

struct tListEntry {
    tListEntry* prev;
    tListEntry* next;
    CCObject* target;
    int priority;
    bool paused;
    // Set when an update is unscheduled during a step. The walks then skip the entry, and the
    // sweep at the end of the step unlinks it.
    bool markedForDeletion;
};

struct tHashUpdateEntry {
    // Address of the list's head pointer, so that unlinking the first entry can move the head.
    tListEntry** list;
    tListEntry* entry;
    CCObject* target;  // retained; the key (the whole pointer)
    UT_hash_handle hh;
};

struct tHashTimerEntry {
    ccObjArray* timers;
    CCObject* target;  // retained; the key (the whole pointer)
    // Where the walk stands in the array; unscheduleTimer moves it back when a removal shifts the
    // timers.
    unsigned int timerIndex;
    CCTimer* currentTimer;
    // True once an extra reference was taken on currentTimer because it was unscheduled during its
    // own call; the walk gives that reference back.
    bool currentTimerSalvaged;
    bool paused;
    UT_hash_handle hh;
};

namespace {

void listAppend(tListEntry** list, tListEntry* entry)
{
    entry->next = nullptr;
    if (!*list) {
        entry->prev = nullptr;
        *list = entry;
        return;
    }
    tListEntry* last = *list;
    while (last->next)
        last = last->next;
    last->next = entry;
    entry->prev = last;
}

// The entry named by before must already be in this list. When it is the first, the head moves to
// the new entry.
void listInsertBefore(tListEntry** list, tListEntry* before, tListEntry* entry)
{
    entry->next = before;
    entry->prev = before->prev;
    if (before->prev)
        before->prev->next = entry;
    else
        *list = entry;
    before->prev = entry;
}

void listUnlink(tListEntry** list, tListEntry* entry)
{
    if (entry->prev)
        entry->prev->next = entry->next;
    else
        *list = entry->next;
    if (entry->next)
        entry->next->prev = entry->prev;
    entry->prev = entry->next = nullptr;
}

// Returns null when memory runs out. The target is not retained here; the hash element made beside
// the entry does that.
tListEntry* newListEntry(CCObject* target, int priority, bool paused)
{
    tListEntry* entry = static_cast<tListEntry*>(calloc(1, sizeof(tListEntry)));
    if (!entry)
        return nullptr;
    entry->target = target;
    entry->priority = priority;
    entry->paused = paused;
    entry->markedForDeletion = false;
    return entry;
}

}  // namespace

// ---------------------------------------------------------------------------
// CCScheduler

CCScheduler::CCScheduler() = default;

CCScheduler::~CCScheduler()
{
    // Registrations go first because dropping them releases targets, whose destructors may still
    // call into this scheduler. Targets whose release was put off are let go last.
    unscheduleEverything();
    if (m_scriptHandlerEntries)
        m_scriptHandlerEntries->release();
    releaseDeferredTargets();
}

void CCScheduler::releaseTarget(CCObject* target)
{
    // While a step walks the tables, a released target's destructor must not
    // change them under the walk: its release waits for the end of the step.
    if (m_updateHashLocked)
        m_deferredReleases.push_back(target);
    else
        target->release();
}

void CCScheduler::releaseDeferredTargets()
{
    while (!m_deferredReleases.empty()) {
        std::vector<CCObject*> pending;
        // Releasing a target can run a destructor that puts off further releases. Swapping the
        // list out keeps this loop's vector unchanged, and the outer loop picks up whatever was
        // added meanwhile.
        pending.swap(m_deferredReleases);
        for (CCObject* target : pending)
            target->release();
    }
}

void CCScheduler::removeHashTimerEntry(tHashTimerEntry* entry)
{
    // The target is read before the entry is freed and released only after the entry has left the
    // table, so a destructor that calls back finds no half-removed entry.
    CCObject* target = entry->target;
    HASH_DEL(m_hashForTimers, entry);
    ccObjArrayDestroy(&entry->timers);
    free(entry);
    if (target)
        releaseTarget(target);
}

void CCScheduler::scheduleTimer(CCTimerHandler handler, CCObject* target, float interval, bool paused)
{
    scheduleTimer(handler, target, interval, paused, kCCRepeatForever, 0.0f);
}

void CCScheduler::scheduleTimer(
    CCTimerHandler handler, CCObject* target, float interval, bool paused, unsigned int repeat, float delay)
{
    tHashTimerEntry* entry = nullptr;
    // The macro takes the address of the key, and the key is the pointer value itself, so a null
    // target gets an entry of its own.
    HASH_FIND_PTR(m_hashForTimers, &target, entry);
    if (!entry) {
        entry = static_cast<tHashTimerEntry*>(calloc(1, sizeof(tHashTimerEntry)));
        if (!entry) {
            CCConsoleLog("CCScheduler: out of memory; timer of %p not scheduled", static_cast<void*>(target));
            return;
        }
        entry->target = target;
        if (target)
            target->retain();
        HASH_ADD_PTR(m_hashForTimers, target, entry);
        // Only a new entry takes the paused argument. For a target that already has timers it is
        // ignored, as one flag covers them all.
        entry->paused = paused;
    }

    if (!entry->timers) {
        entry->timers = ccObjArrayCreate(10);
    } else {
        for (unsigned int i = 0; i < entry->timers->count; ++i) {
            CCTimer* timer = static_cast<CCTimer*>(entry->timers->items[i]);
            // A handler appears once per target. Scheduling it again changes the interval and
            // leaves repeat, delay and the time already counted to the existing timer.
            if (timer->getHandler() == handler) {
                timer->setInterval(interval);
                return;
            }
        }
        ccObjArrayReserveExtra(entry->timers, 1);
    }

    CCTimer* timer = new CCTimer();
    timer->initWithTarget(this, target, handler, interval, repeat, delay);
    ccObjArrayPush(entry->timers, timer);
    // Drops the creation reference; from here on the array keeps the timer alive.
    timer->release();
}

void CCScheduler::unscheduleTimer(CCTimerHandler handler, CCObject* target)
{
    if (!target || !handler)
        return;

    tHashTimerEntry* entry = nullptr;
    HASH_FIND_PTR(m_hashForTimers, &target, entry);
    if (!entry)
        return;

    for (unsigned int i = 0; i < entry->timers->count; ++i) {
        CCTimer* timer = static_cast<CCTimer*>(entry->timers->items[i]);
        if (timer->getHandler() != handler)
            continue;

        // A timer removed from inside its own call stays alive until the
        // call returns; the walk releases it.
        if (timer == entry->currentTimer && !entry->currentTimerSalvaged) {
            timer->retain();
            entry->currentTimerSalvaged = true;
        }
        // With timers A, B, C and the walk at B (index 1), removing A or B leaves C at index 1.
        // The index drops to 0 and the loop's increment brings it back to 1, so C is not skipped.
        // Removing at index 0 while the walk is at 0 wraps the unsigned index, and the increment
        // wraps it back to 0.
        ccObjArrayRemoveAt(entry->timers, i, true);
        // Keep the walk on the timer that followed the removed one.
        if (entry->timerIndex >= i)
            --entry->timerIndex;

        // An empty entry is removed at once unless the walk is standing on it. In that case
        // update() still reads it after the call returns, so it is only flagged.
        if (entry->timers->count == 0) {
            if (m_currentTarget == entry)
                m_currentTargetSalvaged = true;
            else
                removeHashTimerEntry(entry);
        }
        return;
    }
}

void CCScheduler::appendIn(tListEntry** list, CCObject* target, bool paused)
{
    // The priority-0 list holds only priority 0: inserting after every entry
    // of equal priority is appending.
    priorityIn(list, target, 0, paused);
}

void CCScheduler::priorityIn(tListEntry** list, CCObject* target, int priority, bool paused)
{
    tListEntry* entry = newListEntry(target, priority, paused);
    tHashUpdateEntry* element = static_cast<tHashUpdateEntry*>(calloc(1, sizeof(tHashUpdateEntry)));
    // Both records are allocated before either is linked, so a failure leaves the lists and the
    // hash as they were; free accepts the null one.
    if (!entry || !element) {
        free(entry);
        free(element);
        CCConsoleLog("CCScheduler: out of memory; update of %p not scheduled", static_cast<void*>(target));
        return;
    }

    // After every entry of lower or equal priority, so equal priorities run in
    // the order they were scheduled.
    tListEntry* before = *list;
    // In a list with priorities 1, 3, 3, 5 a new 3 passes the first three and goes in front of the
    // 5. If no higher priority is found, before ends up null and the entry is appended.
    while (before && before->priority <= priority)
        before = before->next;
    if (before)
        listInsertBefore(list, before, entry);
    else
        listAppend(list, entry);

    element->target = target;
    target->retain();
    element->list = list;
    element->entry = entry;
    HASH_ADD_PTR(m_hashForUpdates, target, element);
}

// The sign of the priority picks the list and the value orders it inside that list: lower numbers
// run earlier.
void CCScheduler::scheduleUpdate(CCObject* target, int priority, bool paused)
{
    if (!target)
        return;

    tHashUpdateEntry* element = nullptr;
    HASH_FIND_PTR(m_hashForUpdates, &target, element);
    if (element) {
        // Registered already (possibly marked for removal in this step):
        // revive it, keeping its priority and paused state.
        element->entry->markedForDeletion = false;
        return;
    }

    if (priority == 0)
        appendIn(&m_updates0List, target, paused);
    else if (priority < 0)
        priorityIn(&m_updatesNegList, target, priority, paused);
    else
        priorityIn(&m_updatesPosList, target, priority, paused);
}

void CCScheduler::removeUpdateFromHash(tListEntry* entry)
{
    tHashUpdateEntry* element = nullptr;
    // The target is copied out because the entry holding it is freed below. Its release comes
    // last, as it may destroy the target.
    CCObject* target = entry->target;
    HASH_FIND_PTR(m_hashForUpdates, &target, element);
    if (!element)
        return;

    listUnlink(element->list, element->entry);
    free(element->entry);
    HASH_DEL(m_hashForUpdates, element);
    free(element);
    releaseTarget(target);
}

void CCScheduler::unscheduleUpdate(CCObject* target)
{
    if (!target)
        return;

    tHashUpdateEntry* element = nullptr;
    HASH_FIND_PTR(m_hashForUpdates, &target, element);
    if (!element)
        return;

    // During a step the lists are being walked, so the entry is only marked; it is not called
    // again in that step unless scheduleUpdate revives it.
    if (m_updateHashLocked)
        element->entry->markedForDeletion = true;
    else
        removeUpdateFromHash(element->entry);
}

void CCScheduler::unscheduleAllForTarget(CCObject* target)
{
    if (!target)
        return;

    tHashTimerEntry* entry = nullptr;
    HASH_FIND_PTR(m_hashForTimers, &target, entry);
    if (entry) {
        // If the target is unscheduling itself from inside a timer call, that timer must outlive
        // the clearing of the array. The flag test prevents a second extra reference when
        // unscheduleTimer has already taken one.
        if (entry->currentTimer && !entry->currentTimerSalvaged &&
            ccObjArrayContains(entry->timers, entry->currentTimer)) {
            entry->currentTimer->retain();
            entry->currentTimerSalvaged = true;
        }
        ccObjArrayReleaseAll(entry->timers);

        if (m_currentTarget == entry)
            m_currentTargetSalvaged = true;
        else
            removeHashTimerEntry(entry);
    }

    unscheduleUpdate(target);
}

void CCScheduler::unscheduleEverything()
{
    // Collect first: removing a registration may release the last reference
    // of a target whose destructor unschedules others.
    std::vector<CCObject*> targets;
    for (tHashTimerEntry* entry = m_hashForTimers; entry;
         entry = static_cast<tHashTimerEntry*>(entry->hh.next)) {
        if (entry->target) {
            entry->target->retain();
            targets.push_back(entry->target);
        }
    }
    // The reference taken while collecting keeps each pointer valid even if an earlier target's
    // destructor has already unscheduled this one; the call then finds nothing to do.
    for (CCObject* target : targets) {
        unscheduleAllForTarget(target);
        target->release();
    }
    // An entry made for a null target holds timers that never fire.
    CCObject* none = nullptr;
    tHashTimerEntry* nullEntry = nullptr;
    HASH_FIND_PTR(m_hashForTimers, &none, nullEntry);
    if (nullEntry) {
        ccObjArrayReleaseAll(nullEntry->timers);
        if (m_currentTarget == nullEntry)
            m_currentTargetSalvaged = true;
        else
            removeHashTimerEntry(nullEntry);
    }

    targets.clear();
    // The first pass also dropped the updates of targets that had timers. This one covers those
    // with only a per-frame update, and during a step also entries already marked, for which
    // marking again changes nothing.
    for (tListEntry* list : {m_updatesNegList, m_updates0List, m_updatesPosList}) {
        for (tListEntry* entry = list; entry; entry = entry->next) {
            entry->target->retain();
            targets.push_back(entry->target);
        }
    }
    for (CCObject* target : targets) {
        unscheduleUpdate(target);
        target->release();
    }

    if (m_scriptHandlerEntries) {
        if (m_updateHashLocked) {
            // The script walk is under way: mark, it removes them.
            for (unsigned int i = 0; i < m_scriptHandlerEntries->count(); ++i) {
                static_cast<CCSchedulerScriptHandlerEntry*>(m_scriptHandlerEntries->objectAtIndex(i))
                    ->markDeleted();
            }
        } else {
            m_scriptHandlerEntries->removeAllObjects();
        }
    }
}

void CCScheduler::pauseTarget(CCObject* target)
{
    setTargetPaused(target, true);
}

void CCScheduler::resumeTarget(CCObject* target)
{
    setTargetPaused(target, false);
}

// Sets the flag on both the timer entry and the update entry. It is not remembered for an
// unregistered target: a later registration brings its own paused value.
void CCScheduler::setTargetPaused(CCObject* target, bool paused)
{
    if (!target)
        return;

    tHashTimerEntry* entry = nullptr;
    HASH_FIND_PTR(m_hashForTimers, &target, entry);
    if (entry)
        entry->paused = paused;

    tHashUpdateEntry* element = nullptr;
    HASH_FIND_PTR(m_hashForUpdates, &target, element);
    if (element)
        element->entry->paused = paused;
}

// The timer entry answers first and the update entry only when there are no timers. An
// unregistered target counts as not paused.
bool CCScheduler::isTargetPaused(CCObject* target)
{
    tHashTimerEntry* entry = nullptr;
    HASH_FIND_PTR(m_hashForTimers, &target, entry);
    if (entry)
        return entry->paused;

    tHashUpdateEntry* element = nullptr;
    HASH_FIND_PTR(m_hashForUpdates, &target, element);
    if (element)
        return element->entry->paused;

    return false;
}

unsigned int CCScheduler::scheduleScriptFunc(int handler, float interval, bool paused)
{
    CCSchedulerScriptHandlerEntry* entry = CCSchedulerScriptHandlerEntry::create(handler, interval, paused);
    // An id of 0 tells the caller that nothing was scheduled.
    if (!entry)
        return 0;
    if (!m_scriptHandlerEntries) {
        m_scriptHandlerEntries = CCArray::createWithCapacity(20);
        m_scriptHandlerEntries->retain();
    }
    m_scriptHandlerEntries->addObject(entry);
    return static_cast<unsigned int>(entry->getEntryId());
}

// Only marks the entry; the script walk in update() takes it out of the array when it next reaches
// it.
void CCScheduler::unscheduleScriptEntry(unsigned int id)
{
    if (!m_scriptHandlerEntries)
        return;
    for (unsigned int i = m_scriptHandlerEntries->count(); i-- > 0;) {
        auto* entry = static_cast<CCSchedulerScriptHandlerEntry*>(m_scriptHandlerEntries->objectAtIndex(i));
        if (static_cast<unsigned int>(entry->getEntryId()) == id) {
            entry->markDeleted();
            break;
        }
    }
}

// Must not be called from inside one of its own callbacks: the inner call would clear the lock and
// m_currentTarget while the outer walk still depends on them.
void CCScheduler::update(float delta)
{
    m_updateHashLocked = true;

    // A delta of 0.02 at a time scale of 0.5 becomes 0.01 for everything called below.
    if (m_timeScale != 1.0f)
        delta *= m_timeScale;

    // Per-frame updates: negative, zero, positive. Entries are only marked
    // while the lock is held, so remembering the next one is safe.
    for (tListEntry *entry = m_updatesNegList, *next = nullptr; entry; entry = next) {
        // Taken before the call, so an update inserted directly behind this entry during the call
        // waits for the next step, while one inserted further along still runs in this one.
        next = entry->next;
        if (!entry->paused && !entry->markedForDeletion)
            entry->target->update(delta);
    }

    for (tListEntry *entry = m_updates0List, *next = nullptr; entry; entry = next) {
        next = entry->next;
        if (!entry->paused && !entry->markedForDeletion) {
            // Only updates of priority 0 are also passed to the script engine, just before the
            // target's own update. The cast yields null for a target that is not a node.
            CCScriptEngineProtocol* engine = CCScriptEngineRegistry::sharedRegistry()->getScriptEngine();
            if (engine && engine->getEngineKind() == 2)
                engine->dispatchScheduleEvent(nullptr, delta, dynamic_cast<CCNode*>(entry->target));
            entry->target->update(delta);
        }
    }

    for (tListEntry *entry = m_updatesPosList, *next = nullptr; entry; entry = next) {
        next = entry->next;
        if (!entry->paused && !entry->markedForDeletion)
            entry->target->update(delta);
    }

    // Timers, target by target in order of registration.
    for (tHashTimerEntry* elt = m_hashForTimers; elt;) {
        m_currentTarget = elt;
        m_currentTargetSalvaged = false;

        if (!elt->paused) {
            // The count is re-read every time: timers appended behind the
            // index run in this step too.
            for (elt->timerIndex = 0; elt->timerIndex < elt->timers->count; ++elt->timerIndex) {
                // Set before the call so that unscheduling from inside it can recognise the
                // running timer and keep it alive.
                elt->currentTimer = static_cast<CCTimer*>(elt->timers->items[elt->timerIndex]);
                elt->currentTimerSalvaged = false;

                elt->currentTimer->update(delta);

                if (elt->currentTimerSalvaged) {
                    // Unscheduled during its own call: the last reference.
                    elt->currentTimer->release();
                }
                elt->currentTimer = nullptr;
            }
        }

        // Read only after the timers have run, because their calls may have removed the following
        // entry or added new ones. New targets join the end of the hash, so their timers are
        // reached in this step.
        tHashTimerEntry* next = static_cast<tHashTimerEntry*>(elt->hh.next);
        // The count is checked as well as the flag: a callback may unschedule everything and then
        // schedule a new timer on the same target, and the entry must then stay.
        if (m_currentTargetSalvaged && elt->timers->count == 0)
            removeHashTimerEntry(elt);
        elt = next;
    }
    m_currentTarget = nullptr;

    // Script timers, last first.
    if (m_scriptHandlerEntries) {
        // Going backwards, a removal shifts only entries already visited, and entries added during
        // a call land above the index and wait for the next step. The index is compared with the
        // count again in case a call shortened the array.
        for (unsigned int i = m_scriptHandlerEntries->count(); i-- > 0;) {
            if (i >= m_scriptHandlerEntries->count())
                continue;
            auto* entry =
                static_cast<CCSchedulerScriptHandlerEntry*>(m_scriptHandlerEntries->objectAtIndex(i));
            if (entry->isMarkedForDeletion()) {
                m_scriptHandlerEntries->removeObjectAtIndex(i);
            } else if (!entry->isPaused()) {
                // Holds the entry while its handler runs, in case the call drops it from the
                // array.
                entry->retain();
                entry->getTimer()->update(delta);
                entry->release();
            }
        }
    }

    // Deferred removals of per-frame updates.
    for (tListEntry** list : {&m_updatesNegList, &m_updates0List, &m_updatesPosList}) {
        for (tListEntry *entry = *list, *next = nullptr; entry; entry = next) {
            // The entry is freed by the removal, so its successor is read first. The lock is still
            // held here, which puts off the target's release and keeps destructors from changing
            // the list during the sweep.
            next = entry->next;
            if (entry->markedForDeletion)
                removeUpdateFromHash(entry);
        }
    }

    // The lock is cleared before the waiting targets are released, so destructors that unschedule
    // other targets remove them directly instead of leaving marks for a sweep that has already
    // run.
    m_updateHashLocked = false;
    m_currentTarget = nullptr;
    releaseDeferredTargets();
}

}  // namespace engine
