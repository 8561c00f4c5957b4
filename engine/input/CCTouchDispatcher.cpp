/*
 * Routes touches and wheel turns to two arrays of handlers kept in ascending priority. Targeted
 * handlers are offered touches one by one and may claim them; standard handlers then get the set
 * of touches that were not swallowed. While anything is being delivered, m_locked makes additions,
 * removals, sorting and clearing wait, and endDelivery applies them once m_depth is back at zero.
 * init() must run first, since it makes the arrays that the other calls rely on.
 */
#include "engine/input/CCTouchDispatcher.h"

#include <algorithm>

#include "engine/base/CCArray.h"
#include "engine/base/CCSet.h"
#include "engine/input/CCTouchDelegateProtocol.h"
#include "engine/input/CCTouchHandler.h"
#include "engine/platform/CCTouch.h"

namespace engine {

CCTouchDispatcher::CCTouchDispatcher() = default;

CCTouchDispatcher::~CCTouchDispatcher()
{
    if (m_targetedHandlers)
        m_targetedHandlers->release();
    if (m_standardHandlers)
        m_standardHandlers->release();
    if (m_handlersToAdd)
        m_handlersToAdd->release();
}

// May be called again, which drops the existing registrations, but not from inside a delivery: it
// releases the arrays being walked and resets the depth.
bool CCTouchDispatcher::init()
{
    if (m_targetedHandlers)
        m_targetedHandlers->release();
    if (m_standardHandlers)
        m_standardHandlers->release();
    if (m_handlersToAdd)
        m_handlersToAdd->release();

    m_targetedHandlers = new CCArray(8);
    m_standardHandlers = new CCArray(4);
    m_handlersToAdd = new CCArray(8);
    m_handlersToRemove.clear();
    m_handlersToRemove.reserve(8);

    m_dispatchEvents = true;
    m_locked = false;
    m_toAdd = false;
    m_toRemove = false;
    m_toQuit = false;
    m_toRearrange = false;
    m_depth = 0;
    return true;
}

void CCTouchDispatcher::forceAddHandler(CCTouchHandler* handler, CCArray* array)
{
    // Before every handler of equal priority: among equals the newest
    // registration is served first.
    unsigned int position = 0;
    // Counts the handlers of lower priority, which is the insertion index as long as the array is
    // sorted. With priorities -1, 0, 0, 5 a new 0 goes to index 1, ahead of both zeros. A delegate
    // already in this array keeps its old handler and priority.
    for (unsigned int i = 0; i < array->count(); ++i) {
        CCTouchHandler* existing = static_cast<CCTouchHandler*>(array->data->items[i]);
        if (existing->getDelegate() == handler->getDelegate())
            return;
        if (existing->getPriority() < handler->getPriority())
            ++position;
    }
    array->insertObject(handler, position);
}

void CCTouchDispatcher::addHandler(CCTouchHandler* handler, CCArray* array)
{
    if (!m_locked) {
        forceAddHandler(handler, array);
        return;
    }

    auto pending = std::find(m_handlersToRemove.begin(), m_handlersToRemove.end(), handler->getDelegate());
    if (pending != m_handlersToRemove.end()) {
        // Removed and added again within one delivery: it stays as it was.
        m_handlersToRemove.erase(pending);
        return;
    }
    // Both kinds wait in this one array; endDelivery tells them apart by their class.
    m_handlersToAdd->addObject(handler);
    m_toAdd = true;
}

void CCTouchDispatcher::addStandardHandler(CCTouchDelegate* delegate, int priority)
{
    if (!delegate || !m_standardHandlers)
        return;
    addHandler(CCStandardTouchHandler::create(delegate, priority), m_standardHandlers);
}

void CCTouchDispatcher::addTargetedHandler(CCTouchDelegate* delegate, int priority, bool swallowsTouches)
{
    if (!delegate || !m_targetedHandlers)
        return;
    addHandler(CCTargetedTouchHandler::create(delegate, priority, swallowsTouches), m_targetedHandlers);
}

void CCTouchDispatcher::forceRemoveDelegate(CCTouchDelegate* delegate)
{
    // The break leaves only the inner loop, so a delegate registered in both arrays is removed
    // from both. One match per array is enough, because forceAddHandler refuses duplicates.
    for (CCArray* array : {m_standardHandlers, m_targetedHandlers}) {
        for (unsigned int i = 0; i < array->count(); ++i) {
            CCTouchHandler* handler = static_cast<CCTouchHandler*>(array->data->items[i]);
            if (handler->getDelegate() == delegate) {
                array->removeObjectAtIndex(i);
                break;
            }
        }
    }
}

void CCTouchDispatcher::removeHandler(CCTouchDelegate* delegate)
{
    // The array pointer doubles as the sign that init() has run.
    if (!delegate || !m_standardHandlers)
        return;

    if (!m_locked) {
        forceRemoveDelegate(delegate);
        return;
    }

    // A registration still waiting to be added is simply dropped.
    for (unsigned int i = 0; i < m_handlersToAdd->count(); ++i) {
        CCTouchHandler* handler = static_cast<CCTouchHandler*>(m_handlersToAdd->data->items[i]);
        if (handler->getDelegate() == delegate) {
            m_handlersToAdd->removeObjectAtIndex(i);
            return;
        }
    }
    // The handler stays in its array until the delivery ends, so the walk's indexes hold and its
    // delegate stays retained.
    m_handlersToRemove.push_back(delegate);
    m_toRemove = true;
}

void CCTouchDispatcher::forceRemoveAllDelegates()
{
    m_standardHandlers->removeAllObjects();
    m_targetedHandlers->removeAllObjects();
}

void CCTouchDispatcher::removeAllHandlers()
{
    if (!m_standardHandlers)
        return;
    // During a delivery this only leaves a mark; the handlers still to come in the current walk
    // are served first.
    if (m_locked)
        m_toQuit = true;
    else
        forceRemoveAllDelegates();
}

CCTouchHandler* CCTouchDispatcher::handlerForDelegate(CCTouchDelegate* delegate)
{
    // Targeted handlers are searched first, so for a delegate in both arrays setHandlerPriority
    // changes the targeted registration only.
    for (CCArray* array : {m_targetedHandlers, m_standardHandlers}) {
        if (!array)
            continue;
        for (unsigned int i = 0; i < array->count(); ++i) {
            CCTouchHandler* handler = static_cast<CCTouchHandler*>(array->data->items[i]);
            if (handler->getDelegate() == delegate)
                return handler;
        }
    }
    return nullptr;
}

void CCTouchDispatcher::rearrangeHandlers(CCArray* array)
{
    CCObject** items = array->data->items;
    // Sorts the pointers in place, with no retain or release. Being stable, it keeps the order
    // among equals: with A at 0 and B and C at 1, moving C to 0 gives A, C, B, so C does not go
    // ahead of A as a new registration would.
    std::stable_sort(items, items + array->count(), [](CCObject* a, CCObject* b) {
        return static_cast<CCTouchHandler*>(a)->getPriority() <
            static_cast<CCTouchHandler*>(b)->getPriority();
    });
}

void CCTouchDispatcher::setHandlerPriority(int priority, CCTouchDelegate* delegate)
{
    CCTouchHandler* handler = handlerForDelegate(delegate);
    if (!handler || handler->getPriority() == priority)
        return;

    // The new value is stored at once, even during a delivery; only the sorting waits.
    handler->setPriority(priority);
    // Re-sorting under a delivery would make its walk skip or repeat
    // handlers: wait until it has finished.
    if (m_locked) {
        m_toRearrange = true;
        return;
    }
    rearrangeHandlers(m_targetedHandlers);
    rearrangeHandlers(m_standardHandlers);
}

void CCTouchDispatcher::deliverTouches(CCSet* touches, CCEvent* event, unsigned int phase)
{
    if (!touches || !m_targetedHandlers || phase >= kCCTouchMax)
        return;

    // Set before the first callback, so whatever a delegate registers or removes from there on is
    // queued.
    m_locked = true;
    ++m_depth;

    const unsigned int targetedCount = m_targetedHandlers->count();
    const unsigned int standardCount = m_standardHandlers->count();
    // Swallowed touches are taken out of a copy, so the standard handlers
    // get what is left; without both kinds there is nothing to take out.
    const bool needsMutableSet = targetedCount > 0 && standardCount > 0;
    // The loop below walks `touches` while swallowed ones leave the copy, so its iterators stay
    // valid. The copy is owned here; without one, `remaining` is the caller's own set.
    CCSet* remaining = needsMutableSet ? touches->mutableCopySet() : touches;

    if (targetedCount > 0) {
        // Touches form the outer loop: each one passes down the handlers in priority order before
        // the next is looked at.
        for (CCSetIterator it = touches->begin(); it != touches->end(); ++it) {
            CCTouch* touch = static_cast<CCTouch*>(*it);
            for (unsigned int i = 0; i < m_targetedHandlers->count(); ++i) {
                auto* handler = static_cast<CCTargetedTouchHandler*>(m_targetedHandlers->data->items[i]);
                if (!handler)
                    break;

                CCTouchDelegate* delegate = handler->getDelegate();
                bool claimed = false;
                if (phase == kCCTouchBegan) {
                    claimed = delegate->touchBegan(touch, event);
                    // Remembering the touch is what brings its later phases to this handler. One
                    // that returned false from touchBegan gets no moves and no end for it.
                    if (claimed)
                        handler->getClaimedTouches()->addObject(touch);
                } else if (handler->getClaimedTouches()->containsObject(touch)) {
                    claimed = true;
                    switch (phase) {
                    case kCCTouchMoved:
                        delegate->touchMoved(touch, event);
                        break;
                    case kCCTouchEnded:
                        delegate->touchEnded(touch, event);
                        // Forgotten only after the callback, so the touch still counts as claimed
                        // while the delegate handles its end.
                        handler->getClaimedTouches()->removeObject(touch);
                        break;
                    case kCCTouchCancelled:
                        delegate->touchCancelled(touch, event);
                        handler->getClaimedTouches()->removeObject(touch);
                        break;
                    default:
                        break;
                    }
                }

                // Suppose touches A and B arrive and a swallowing handler claims A: the handlers
                // after it are not offered A, and the standard ones get a set with B alone. A
                // claim without swallowing lets A go on to both. The same happens in each later
                // phase, since `claimed` is set again from the remembered touches.
                if (claimed && handler->isSwallowsTouches()) {
                    if (needsMutableSet)
                        remaining->removeObject(touch);
                    break;
                }
            }
        }
    }

    // When every touch was swallowed, the standard handlers are not called at all, so they never
    // see an empty set from here.
    if (standardCount > 0 && remaining->count() > 0) {
        for (unsigned int i = 0; i < m_standardHandlers->count(); ++i) {
            auto* handler = static_cast<CCStandardTouchHandler*>(m_standardHandlers->data->items[i]);
            if (!handler)
                break;
            CCTouchDelegate* delegate = handler->getDelegate();
            switch (phase) {
            case kCCTouchBegan:
                delegate->touchesBegan(remaining, event);
                break;
            case kCCTouchMoved:
                delegate->touchesMoved(remaining, event);
                break;
            case kCCTouchEnded:
                delegate->touchesEnded(remaining, event);
                break;
            case kCCTouchCancelled:
                delegate->touchesCancelled(remaining, event);
                break;
            default:
                break;
            }
        }
    }

    // Only the copy is released; the caller's set is not this function's to give up.
    if (needsMutableSet)
        remaining->release();

    endDelivery();
}

void CCTouchDispatcher::endDelivery()
{
    // A delegate may deliver touches itself; only the outermost delivery
    // applies the changes that waited.
    if (--m_depth > 0)
        return;
    // A delivery started inside another raises the depth to 2, and its end returns above at 1. The
    // outer end reaches 0 and unlocks before applying changes, so calls made from here on act at
    // once.
    m_locked = false;

    if (m_toRemove) {
        m_toRemove = false;
        std::vector<CCTouchDelegate*> pending;
        // Swapped into a local, so the walk is not disturbed if releasing a delegate leads to
        // further calls.
        pending.swap(m_handlersToRemove);
        for (CCTouchDelegate* delegate : pending)
            forceRemoveDelegate(delegate);
    }

    if (m_toAdd) {
        m_toAdd = false;
        // Keep the pending handlers alive while they are moved over.
        CCArray* pending = m_handlersToAdd;
        // A fresh array takes new requests while the old one is walked and then released.
        m_handlersToAdd = new CCArray(8);
        for (unsigned int i = 0; i < pending->count(); ++i) {
            auto* handler = static_cast<CCTouchHandler*>(pending->data->items[i]);
            if (dynamic_cast<CCTargetedTouchHandler*>(handler))
                forceAddHandler(handler, m_targetedHandlers);
            else
                forceAddHandler(handler, m_standardHandlers);
        }
        pending->release();
    }

    // Sorting follows the additions because a priority changed during the delivery can leave an
    // array out of order, and forceAddHandler counts its position on a sorted one.
    if (m_toRearrange) {
        m_toRearrange = false;
        rearrangeHandlers(m_targetedHandlers);
        rearrangeHandlers(m_standardHandlers);
    }

    // Applied last, so handlers that were added during the same delivery are cleared as well.
    if (m_toQuit) {
        m_toQuit = false;
        forceRemoveAllDelegates();
    }
}

void CCTouchDispatcher::dispatchWheel(const CCPoint& at, float dx, float dy)
{
    if (!m_dispatchEvents || !m_targetedHandlers)
        return;
    // Locked as a touch delivery is: a handler that goes or comes while the
    // turn is asked about takes effect afterwards.
    m_locked = true;
    ++m_depth;
    // Handlers are asked in priority order and the first to return true ends the walk. No claim is
    // kept, so each turn is asked about afresh, and standard handlers are not asked.
    for (unsigned int i = 0; i < m_targetedHandlers->count(); ++i) {
        auto* handler = static_cast<CCTouchHandler*>(m_targetedHandlers->data->items[i]);
        if (handler && handler->getDelegate()->wheelTurned(at, dx, dy))
            break;
    }
    endDelivery();
}

void CCTouchDispatcher::dispatchTouchesBegan(CCSet* touches, CCEvent* event)
{
    // While m_dispatchEvents is off, touches are dropped here, not saved for later. The four entry
    // points differ only in the phase they pass, which picks the callback in deliverTouches.
    if (m_dispatchEvents)
        deliverTouches(touches, event, kCCTouchBegan);
}

void CCTouchDispatcher::dispatchTouchesMoved(CCSet* touches, CCEvent* event)
{
    if (m_dispatchEvents)
        deliverTouches(touches, event, kCCTouchMoved);
}

void CCTouchDispatcher::dispatchTouchesEnded(CCSet* touches, CCEvent* event)
{
    if (m_dispatchEvents)
        deliverTouches(touches, event, kCCTouchEnded);
}

void CCTouchDispatcher::dispatchTouchesCancelled(CCSet* touches, CCEvent* event)
{
    if (m_dispatchEvents)
        deliverTouches(touches, event, kCCTouchCancelled);
}

}  // namespace engine
