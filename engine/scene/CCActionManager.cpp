/*
 * Runs actions on nodes through a hash table keyed by node pointer, where each entry retains its
 * node and holds an array of that node's actions. update walks the entries and ticks their
 * actions, and a tick or halt may call back to add or remove actions. The walk therefore keeps its
 * position in the entry and in m_currentTarget, and the removal methods consult both. They keep
 * the running action alive with an extra reference, leave the deletion of the current entry to
 * update, and queue node releases until the outermost update ends.
 */
#include "engine/scene/CCActionManager.h"
#include "engine/base/CCCommon.h"

#include <cstdlib>
#include <vector>

#include <uthash.h>

#include "engine/base/CCSet.h"
#include "engine/base/ccCArray.h"
#include "engine/scene/CCAction.h"
#include "engine/scene/CCNode.h"

namespace engine {

struct tHashElement {
    ccObjArray* actions;
    CCNode* target;  // retained; the key (the whole pointer)
    // Position of update in the array, moved back by removals. It may wrap below 0 for a moment;
    // the loop's increment brings it back.
    unsigned int actionIndex;
    // Set only while update handles this action; null tells removals that nothing needs keeping
    // alive.
    CCAction* currentAction;
    // True once the extra reference on currentAction has been taken, so that it is neither taken
    // twice nor left unreleased.
    bool currentActionSalvaged;
    // update skips a paused entry, but its actions stay in place.
    bool paused;
    UT_hash_handle hh;
};

CCActionManager::CCActionManager() = default;

CCActionManager::~CCActionManager()
{
    // Removing the actions comes first, since deleting entries may queue node releases for the
    // next call to carry out.
    removeAllActions();
    releaseDeferredTargets();
}

void CCActionManager::releaseTarget(CCNode* target)
{
    // While update walks the table, a target's destructor must not change
    // it under the walk: the release waits until the walk is over.
    if (m_updating)
        m_deferredReleases.push_back(target);
    else
        target->release();
}

void CCActionManager::releaseDeferredTargets()
{
    while (!m_deferredReleases.empty()) {
        std::vector<CCNode*> pending;
        // Releasing a node can run its destructor, which may call back here. Swapping the list out
        // keeps this loop's iterators valid if more releases are queued, and the outer loop picks
        // those up.
        pending.swap(m_deferredReleases);
        for (CCNode* target : pending)
            target->release();
    }
}

void CCActionManager::deleteHashElement(tHashElement* element)
{
    // Read before the entry is freed. The node is released last, after the entry has left the
    // table, so a destructor that calls back finds no half-deleted entry.
    CCNode* target = element->target;
    HASH_DEL(m_targets, element);
    ccObjArrayDestroy(&element->actions);
    free(element);
    releaseTarget(target);
}

void CCActionManager::addAction(CCAction* action, CCNode* target, bool paused)
{
    if (!action || !target)
        return;

    tHashElement* element = nullptr;
    // The macro takes the address of the key variable; what is hashed and compared is the pointer
    // value itself.
    HASH_FIND_PTR(m_targets, &target, element);
    if (!element) {
        // calloc zeroes the entry, so it starts with no array, no current action and cleared
        // flags.
        element = static_cast<tHashElement*>(calloc(1, sizeof(tHashElement)));
        if (!element) {
            CCConsoleLog("CCActionManager: out of memory; action not started");
            return;
        }
        // The paused argument matters only for a new entry. Adding to a node that already has one
        // keeps that entry's state, whatever the caller passes.
        element->paused = paused;
        target->retain();
        element->target = target;
        HASH_ADD_PTR(m_targets, target, element);
    }

    if (!element->actions)
        element->actions = ccObjArrayCreate(4);
    ccObjArrayPushGrowing(element->actions, action);

    // This sets the original target, by which removeAction later finds the entry.
    action->startWithTarget(target);
}

void CCActionManager::removeAllActions()
{
    // Collect first: removing a target's actions may release its last
    // reference, and its destructor may remove others.
    std::vector<CCNode*> targets;
    for (tHashElement* element = m_targets; element; element = static_cast<tHashElement*>(element->hh.next)) {
        // An extra reference for each node keeps the collected pointers valid until their turn,
        // even if an earlier removal drops the node elsewhere.
        element->target->retain();
        targets.push_back(element->target);
    }
    for (CCNode* target : targets) {
        removeAllActionsFromTarget(target);
        target->release();
    }
}

void CCActionManager::removeAllActionsFromTarget(CCNode* target)
{
    if (!target)
        return;

    tHashElement* element = nullptr;
    HASH_FIND_PTR(m_targets, &target, element);
    if (!element)
        return;

    // If the action being ticked is in this array, it must outlive the call that is still running
    // inside it. The membership test avoids retaining one that has already been taken out.
    if (element->currentAction && !element->currentActionSalvaged &&
        ccObjArrayContains(element->actions, element->currentAction)) {
        element->currentAction->retain();
        element->currentActionSalvaged = true;
    }
    ccObjArrayReleaseAll(element->actions);

    // update is still using this entry, so it is only flagged; freeing it here would leave the
    // walk reading freed memory.
    if (m_currentTarget == element)
        m_currentTargetSalvaged = true;
    else
        deleteHashElement(element);
}

// The index must be below the array's count. With the walk at 1, removing index 1 sets actionIndex
// to 0 and the loop's increment returns it to 1, where the next action now sits. Removing index 0
// at position 0 wraps the unsigned value, and the increment brings it back to 0.
void CCActionManager::removeActionAtIndex(unsigned int index, tHashElement* element)
{
    CCAction* action = static_cast<CCAction*>(element->actions->items[index]);

    // An action removed during its own tick stays alive until the tick
    // returns; update releases it then.
    if (action == element->currentAction && !element->currentActionSalvaged) {
        element->currentAction->retain();
        element->currentActionSalvaged = true;
    }

    ccObjArrayRemoveAt(element->actions, index, true);

    // Keep the walk on the action that followed the removed one.
    if (element->actionIndex >= index)
        --element->actionIndex;

    // An entry lasts only as long as it has actions, so the node's paused state and the reference
    // to it go with the last one.
    if (element->actions->count == 0) {
        if (m_currentTarget == element)
            m_currentTargetSalvaged = true;
        else
            deleteHashElement(element);
    }
}

void CCActionManager::removeAction(CCAction* action)
{
    if (!action)
        return;

    // The working target may already be null because update halts an action before removing it.
    CCNode* target = action->getOriginalTarget();
    tHashElement* element = nullptr;
    HASH_FIND_PTR(m_targets, &target, element);
    if (!element)
        return;

    unsigned int index = ccObjArrayIndexOf(element->actions, action);
    if (index != CC_INVALID_INDEX)
        removeActionAtIndex(index, element);
}

void CCActionManager::removeActionByTag(int tag, CCNode* target)
{
    if (!target)
        return;

    tHashElement* element = nullptr;
    HASH_FIND_PTR(m_targets, &target, element);
    if (!element)
        return;

    for (unsigned int i = 0; i < element->actions->count; ++i) {
        CCAction* action = static_cast<CCAction*>(element->actions->items[i]);
        if (action->getTag() == tag && action->getOriginalTarget() == target) {
            removeActionAtIndex(i, element);
            // Only the first match is removed. Returning at once also matters because the removal
            // may have freed element.
            return;
        }
    }
}

// Returns the first match as a borrowed pointer. A null target simply finds nothing, since
// addAction refuses to store one.
CCAction* CCActionManager::getActionByTag(int tag, CCNode* target)
{
    tHashElement* element = nullptr;
    HASH_FIND_PTR(m_targets, &target, element);
    if (!element || !element->actions)
        return nullptr;

    for (unsigned int i = 0; i < element->actions->count; ++i) {
        CCAction* action = static_cast<CCAction*>(element->actions->items[i]);
        if (action->getTag() == tag)
            return action;
    }
    return nullptr;
}

unsigned int CCActionManager::numberOfRunningActionsInTarget(CCNode* target)
{
    tHashElement* element = nullptr;
    HASH_FIND_PTR(m_targets, &target, element);
    return element && element->actions ? element->actions->count : 0;
}

// A node without an entry has nowhere to record the state, so pausing it before its first action
// has no effect. update tests the flag once per entry, so a pause made during a tick lets the
// node's remaining actions run in that update.
void CCActionManager::pauseTarget(CCNode* target)
{
    tHashElement* element = nullptr;
    HASH_FIND_PTR(m_targets, &target, element);
    if (element)
        element->paused = true;
}

void CCActionManager::resumeTarget(CCNode* target)
{
    tHashElement* element = nullptr;
    HASH_FIND_PTR(m_targets, &target, element);
    if (element)
        element->paused = false;
}

bool CCActionManager::isTargetPaused(CCNode* target)
{
    tHashElement* element = nullptr;
    HASH_FIND_PTR(m_targets, &target, element);
    return element && element->paused;
}

CCSet* CCActionManager::pauseAllRunningActions()
{
    CCSet* paused = new CCSet();
    paused->autorelease();
    for (tHashElement* element = m_targets; element; element = static_cast<tHashElement*>(element->hh.next)) {
        if (!element->paused) {
            element->paused = true;
            // Only nodes paused by this call are collected, so handing the set to resumeTargets
            // does not wake those that were paused before.
            paused->addObject(element->target);
        }
    }
    return paused;
}

void CCActionManager::resumeTargets(CCSet* targets)
{
    if (!targets)
        return;
    // Nodes whose entries have disappeared in the meantime are passed over by resumeTarget.
    for (CCSetIterator it = targets->begin(); it != targets->end(); ++it)
        resumeTarget(static_cast<CCNode*>(*it));
}

void CCActionManager::update(float delta)
{
    // A tick may call update again; only the outermost call may clear the flag and release the
    // queued nodes.
    const bool outermost = !m_updating;
    m_updating = true;

    for (tHashElement* element = m_targets; element;) {
        m_currentTarget = element;
        m_currentTargetSalvaged = false;

        if (!element->paused) {
            // The count is re-read every time: actions appended behind the
            // index are stepped in this update too.
            for (element->actionIndex = 0; element->actionIndex < element->actions->count;
                 ++element->actionIndex) {
                element->currentAction =
                    static_cast<CCAction*>(element->actions->items[element->actionIndex]);
                if (!element->currentAction)
                    continue;

                element->currentActionSalvaged = false;
                element->currentAction->tick(delta);

                if (element->currentActionSalvaged) {
                    // Removed during its tick: this is the last reference.
                    element->currentAction->release();
                } else if (element->currentAction->isDone()) {
                    // currentAction is still set here, so if halt removes the action, the removal
                    // retains it instead of destroying it in the middle of its own call.
                    element->currentAction->halt();
                    CCAction* finished = element->currentAction;
                    if (element->currentActionSalvaged) {
                        // Its halt removed it already: drop the salvage reference.
                        finished->release();
                    } else {
                        // Cleared first so the removal does not salvage it.
                        element->currentAction = nullptr;
                        // This may destroy the action, so it is not used afterwards. The removal
                        // also steps the index back, so the following action is not skipped.
                        removeAction(finished);
                    }
                }
                // Leaving it set would make a later removal take a salvage reference that nothing
                // drops.
                element->currentAction = nullptr;
            }
        }

        // Read after the ticks, which may have added or removed neighbouring entries, and before
        // the deletion below frees this one.
        tHashElement* next = static_cast<tHashElement*>(element->hh.next);
        // The count is tested again because an action may have been added after the entry was
        // emptied, in which case the entry stays.
        if (m_currentTargetSalvaged && element->actions->count == 0)
            deleteHashElement(element);
        element = next;
    }
    m_currentTarget = nullptr;

    if (outermost) {
        m_updating = false;
        // m_updating is cleared first, so releases triggered by these destructors happen directly
        // instead of being queued again.
        releaseDeferredTargets();
    }
}

}  // namespace engine
