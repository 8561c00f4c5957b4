#ifndef ENGINE_SCENE_CCHANDLERS_H
#define ENGINE_SCENE_CCHANDLERS_H

// Member-function handlers: a pointer to a member function with the signature
// its use needs. The object the function is called on travels beside it (the
// holder keeps it and says whether it retains it); the handler never retains.
// A handler is null when the function pointer is null, and two handlers are
// equal when their function pointers are.
//
// Call one as (target->*handler)(args...). A member function of a derived
// class is turned into a handler with the CC_*_HANDLER macros below.

namespace engine {

class CCObject;
class CCNode;

namespace extension {
class CCHttpClient;
class CCHttpResponse;
}  // namespace extension

// Timers: called with the seconds elapsed since the previous firing.
typedef void (CCObject::*CCTimerHandler)(float);
// Menu items: called with the item that was activated.
typedef void (CCObject::*CCMenuHandler)(CCObject*);
// Notification observers: called with the object that was posted.
typedef void (CCObject::*CCNotificationHandler)(CCObject*);
// Call-function actions.
typedef void (CCObject::*CCCallFuncHandler)();
typedef void (CCObject::*CCCallFuncNHandler)(CCNode*);
typedef void (CCObject::*CCCallFuncNDHandler)(CCNode*, void*);
typedef void (CCObject::*CCCallFuncOHandler)(CCObject*);
// HTTP client completion: called with the client and the response.
typedef void (CCObject::*CCHttpResponseHandler)(extension::CCHttpClient*, extension::CCHttpResponse*);

}  // namespace engine

#define CC_TIMER_HANDLER(method) static_cast<::engine::CCTimerHandler>(&method)
#define CC_MENU_HANDLER(method) static_cast<::engine::CCMenuHandler>(&method)
#define CC_NOTIFICATION_HANDLER(method) static_cast<::engine::CCNotificationHandler>(&method)
#define CC_CALLFUNC_HANDLER(method) static_cast<::engine::CCCallFuncHandler>(&method)
#define CC_CALLFUNCN_HANDLER(method) static_cast<::engine::CCCallFuncNHandler>(&method)
#define CC_CALLFUNCND_HANDLER(method) static_cast<::engine::CCCallFuncNDHandler>(&method)
#define CC_CALLFUNCO_HANDLER(method) static_cast<::engine::CCCallFuncOHandler>(&method)
#define CC_HTTP_RESPONSE_HANDLER(method) static_cast<::engine::CCHttpResponseHandler>(&method)

#endif
