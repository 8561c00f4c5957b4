/*
 * Delivers named notifications to registered observers, then to an optional script handler.
 * Registrations live in one list, matched by target and name. A post walks a retained snapshot of
 * that list, while unregistering flags the observer as well as removing it; the flag is how a
 * running post learns of the removal. The shared center is built on first use and put on the purge
 * list, and can be built again after a purge.
 */
#include "engine/base/CCNotificationCenter.h"
#include "engine/base/CCPurgeList.h"

#include <cstring>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/base/CCScriptSupport.h"

namespace engine {

// ---- CCNotificationObserver ----

CCNotificationObserver::CCNotificationObserver(
    CCObject* target, CCNotificationHandler handler, const char* name, CCObject* sender)
    : m_target(target), m_handler(handler), m_name(name ? name : ""), m_sender(sender), m_bRemoved(false)
{ }

CCNotificationObserver::~CCNotificationObserver() = default;

// When the post has no sender and the observer has no filter, the handler is called with null and
// must cope with it.
void CCNotificationObserver::performCallback(CCObject* sender)
{
    if (m_target == nullptr || m_handler == nullptr) {
        return;
    }
    (m_target->*m_handler)(sender != nullptr ? sender : m_sender);
}

CCObject* CCNotificationObserver::getTargetObject()
{
    return m_target;
}

CCNotificationHandler CCNotificationObserver::getCallbackSelector()
{
    return m_handler;
}

const char* CCNotificationObserver::getNotificationName()
{
    return m_name.c_str();
}

CCObject* CCNotificationObserver::getSenderObject()
{
    return m_sender;
}

// ---- CCNotificationCenter ----

namespace {
CCNotificationCenter* s_sharedCenter = nullptr;
}

CCNotificationCenter::CCNotificationCenter() : m_observers(CCArray::createWithCapacity(3)), m_scriptHandler(0)
{
    // Gives the center its own reference to the list, which the destructor releases.
    m_observers->retain();
}

CCNotificationCenter::~CCNotificationCenter()
{
    unregisterScriptObserver();
    m_observers->release();
}

CCNotificationCenter* CCNotificationCenter::sharedNotificationCenter()
{
    if (s_sharedCenter == nullptr) {
        s_sharedCenter = new CCNotificationCenter();
        CCPurgeList::add(kCCPurgeLevelNotifications, &CCNotificationCenter::purgeSharedNotificationCenter);
    }
    return s_sharedCenter;
}

void CCNotificationCenter::purgeSharedNotificationCenter()
{
    CCNotificationCenter* center = s_sharedCenter;
    // The pointer is cleared before the release, so code that runs during destruction and asks for
    // the shared center does not get the one being destroyed.
    s_sharedCenter = nullptr;
    CC_SAFE_RELEASE(center);
}

bool CCNotificationCenter::isObserverRegistered(CCObject* target, const char* name)
{
    if (name == nullptr) {
        return false;
    }
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_observers, object)
    {
        CCNotificationObserver* observer = static_cast<CCNotificationObserver*>(object);
        // Targets are compared by address and names by content, so the caller's name need not be
        // the same pointer that was registered.
        if (observer->getTargetObject() == target &&
            std::strcmp(observer->getNotificationName(), name) == 0) {
            return true;
        }
    }
    return false;
}

void CCNotificationCenter::registerObserver(
    CCObject* target, CCNotificationHandler handler, const char* name, CCObject* sender)
{
    if (name == nullptr || isObserverRegistered(target, name)) {
        return;
    }
    CCNotificationObserver* observer = new CCNotificationObserver(target, handler, name, sender);
    // Gives up the creation reference to the pool; from then on the list's reference keeps the
    // observer alive.
    observer->autorelease();
    m_observers->addObject(observer);
}

void CCNotificationCenter::unregisterObserver(CCObject* target, const char* name)
{
    if (name == nullptr) {
        return;
    }
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_observers, object)
    {
        CCNotificationObserver* observer = static_cast<CCNotificationObserver*>(object);
        if (observer->getTargetObject() == target &&
            std::strcmp(observer->getNotificationName(), name) == 0) {
            // The flag must be set before the removal, which may drop the last reference and
            // destroy the observer.
            observer->m_bRemoved = true;
            m_observers->removeObject(observer);
            // Leaving at once avoids continuing a walk over a list that has just changed. Nothing
            // is missed, as registerObserver refuses a second entry for the same target and name.
            return;
        }
    }
}

void CCNotificationCenter::postNotification(const char* name, CCObject* sender)
{
    if (name == nullptr) {
        return;
    }
    // Handlers may register or unregister observers, or even purge the
    // center, while we walk: keep the center and a retained snapshot alive.
    retain();
    std::vector<CCNotificationObserver*> snapshot;
    snapshot.reserve(m_observers->count());
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_observers, object)
    {
        object->retain();
        snapshot.push_back(static_cast<CCNotificationObserver*>(object));
    }

    for (CCNotificationObserver* observer : snapshot) {
        // The flag is read on each turn, not when the snapshot is taken, so an observer removed by
        // an earlier handler in this same post is skipped.
        if (observer->m_bRemoved || std::strcmp(observer->getNotificationName(), name) != 0) {
            continue;
        }
        CCObject* filter = observer->getSenderObject();
        // An observer filtering on A runs for posts from A and for posts with no sender, but not
        // for posts from B; one without a filter runs for all three.
        if (filter == sender || filter == nullptr || sender == nullptr) {
            observer->performCallback(sender);
        }
    }
    // Released only after the whole walk, so an observer unregistered by its own handler outlives
    // that call.
    for (CCNotificationObserver* observer : snapshot) {
        observer->release();
    }

    // Read after the observers have run, so a script handler they install or remove already counts
    // for this post. The script side receives the name but not the sender.
    if (m_scriptHandler != 0) {
        CCScriptEngineProtocol* engine = CCScriptEngineRegistry::sharedRegistry()->getScriptEngine();
        if (engine != nullptr) {
            engine->dispatchNotificationEvent(this, name);
        }
    }
    // May destroy the center if a handler purged it, so no member may be touched after this.
    release();
}

void CCNotificationCenter::postNotification(const char* name)
{
    postNotification(name, nullptr);
}

void CCNotificationCenter::registerScriptObserver(int handler)
{
    // Releases the previous handler before its id is overwritten. Passing 0 therefore just
    // unregisters.
    unregisterScriptObserver();
    m_scriptHandler = handler;
}

void CCNotificationCenter::unregisterScriptObserver()
{
    // 0 means no handler, which makes repeated calls harmless. With no script engine installed,
    // the id is simply forgotten.
    if (m_scriptHandler != 0) {
        CCScriptEngineProtocol* engine = CCScriptEngineRegistry::sharedRegistry()->getScriptEngine();
        if (engine != nullptr) {
            engine->releaseScriptHandler(m_scriptHandler);
        }
    }
    m_scriptHandler = 0;
}

}  // namespace engine
