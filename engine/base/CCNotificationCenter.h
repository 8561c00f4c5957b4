#ifndef ENGINE_BASE_CCNOTIFICATIONCENTER_H
#define ENGINE_BASE_CCNOTIFICATIONCENTER_H

#include <string>

#include "engine/base/CCHandlers.h"
#include "engine/base/CCObject.h"

namespace engine {

class CCArray;

// One registration: a handler on a target for a notification name, optionally
// only for posts from one sender. Neither the target nor the sender is retained.
class CCNotificationObserver : public CCObject {
public:
    CCNotificationObserver(
        CCObject* target, CCNotificationHandler handler, const char* name, CCObject* sender);
    ~CCNotificationObserver() override;

    // Calls the handler with the sender, or with the observer's own sender
    // filter when the post had none. Nothing when there is no target.
    void performCallback(CCObject* sender);

    virtual CCObject* getTargetObject();
    virtual CCNotificationHandler getCallbackSelector();
    virtual const char* getNotificationName();
    virtual CCObject* getSenderObject();

private:
    friend class CCNotificationCenter;

    CCObject* m_target;
    CCNotificationHandler m_handler;
    std::string m_name;
    CCObject* m_sender;
    // Set when the observer leaves the center, so a post already walking a
    // snapshot that still holds it does not call into a target that may be gone.
    bool m_bRemoved;
};

// Named notifications: observers are called in registration order; one script
// handler may also receive every posted name.
class CCNotificationCenter : public CCObject {
public:
    CCNotificationCenter();
    ~CCNotificationCenter() override;

    static CCNotificationCenter* sharedNotificationCenter();
    static void purgeSharedNotificationCenter();

    // Nothing when the target already observes the name (whatever the handler
    // or sender filter).
    void registerObserver(
        CCObject* target, CCNotificationHandler handler, const char* name, CCObject* sender);
    // Removes the target's observer of the name; nothing when there is none.
    void unregisterObserver(CCObject* target, const char* name);
    bool isObserverRegistered(CCObject* target, const char* name);

    // An observer with a sender filter receives posts from that sender and
    // posts without a sender (then with its filter as the argument). Observers
    // added during a post are not called by it; observers removed during a post
    // are not called after their removal.
    void postNotification(const char* name, CCObject* sender);
    void postNotification(const char* name);

    // Replaces the script handler; the previous one is released through the
    // installed script engine.
    void registerScriptObserver(int handler);
    void unregisterScriptObserver();
    int getScriptHandler() const { return m_scriptHandler; }

private:
    CCArray* m_observers;
    int m_scriptHandler;
};

}  // namespace engine

#endif  // ENGINE_BASE_CCNOTIFICATIONCENTER_H
