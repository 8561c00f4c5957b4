/*
 * Keeps an array of handlers, one per registration, and walks it to pass on a key. While a key is
 * going out m_locked is set, and registration calls only note the delegate in one of two pending
 * lists, which are applied after the walk. A call that finds the delegate in the opposite list
 * cancels that entry, so no delegate is ever in both lists.
 */
#include "engine/input/CCKeypadDispatcher.h"

#include <algorithm>

#include "engine/base/CCArray.h"
#include "engine/input/CCKeypadDelegate.h"
#include "engine/input/CCKeypadHandler.h"

namespace engine {

namespace {

bool takeFrom(std::vector<CCKeypadDelegate*>& list, CCKeypadDelegate* delegate)
{
    auto it = std::find(list.begin(), list.end(), delegate);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

}  // namespace

CCKeypadDispatcher::CCKeypadDispatcher()
{
    m_delegates = new CCArray();
    m_handlersToAdd.reserve(8);
    m_handlersToRemove.reserve(8);
}

CCKeypadDispatcher::~CCKeypadDispatcher()
{
    if (m_delegates)
        m_delegates->release();
}

void CCKeypadDispatcher::forceAddDelegate(CCKeypadDelegate* delegate)
{
    // Existing registrations are not looked for: a delegate added twice gets two handlers and
    // hears each key twice.
    m_delegates->addObject(CCKeypadHandler::create(delegate));
}

void CCKeypadDispatcher::forceRemoveDelegate(CCKeypadDelegate* delegate)
{
    for (unsigned int i = 0; i < m_delegates->count(); ++i) {
        auto* handler = static_cast<CCKeypadHandler*>(m_delegates->data->items[i]);
        if (handler->getDelegate() == delegate) {
            // Returns at once, so one call takes out one registration, the oldest.
            m_delegates->removeObjectAtIndex(i);
            return;
        }
    }
}

void CCKeypadDispatcher::addKeypadDelegate(CCKeypadDelegate* delegate)
{
    if (!delegate)
        return;
    if (!m_locked) {
        forceAddDelegate(delegate);
        return;
    }
    // Removed and added again within one delivery: it stays as it was.
    if (takeFrom(m_handlersToRemove, delegate))
        return;
    m_handlersToAdd.push_back(delegate);
    m_toAdd = true;
}

void CCKeypadDispatcher::removeKeypadDelegate(CCKeypadDelegate* delegate)
{
    if (!delegate)
        return;
    if (!m_locked) {
        forceRemoveDelegate(delegate);
        return;
    }
    // Added and removed again within one delivery: it never joins.
    if (takeFrom(m_handlersToAdd, delegate))
        return;
    m_handlersToRemove.push_back(delegate);
    m_toRemove = true;
}

bool CCKeypadDispatcher::dispatchKeypadMSG(ccKeypadMSGType msgType)
{
    if (m_locked)
        return false;  // a delegate answering a key with another key

    // With removals waiting, each handler keeps its retained delegate alive through its own
    // callback.
    m_locked = true;
    const bool delivered = m_delegates->count() > 0;

    // Registrations wait while the keys go out, so the array stays as it is.
    for (unsigned int i = 0; i < m_delegates->count(); ++i) {
        CCKeypadDelegate* delegate =
            static_cast<CCKeypadHandler*>(m_delegates->data->items[i])->getDelegate();
        switch (msgType) {
        case kTypeBackClicked:
            delegate->onBackKey();
            break;
        case kTypeMenuClicked:
            delegate->onMenuKey();
            break;
        }
    }
    m_locked = false;

    // Unlocked by now, so calls set off by a released delegate act on the array directly. Swapping
    // the list into a local keeps such calls away from the walk. A flag may still be set after its
    // list was emptied by cancelling; the loop then does nothing.
    if (m_toRemove) {
        m_toRemove = false;
        std::vector<CCKeypadDelegate*> pending;
        pending.swap(m_handlersToRemove);
        for (CCKeypadDelegate* delegate : pending)
            forceRemoveDelegate(delegate);
    }
    if (m_toAdd) {
        m_toAdd = false;
        std::vector<CCKeypadDelegate*> pending;
        pending.swap(m_handlersToAdd);
        for (CCKeypadDelegate* delegate : pending)
            forceAddDelegate(delegate);
    }
    return delivered;
}

}  // namespace engine
