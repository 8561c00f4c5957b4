#ifndef ENGINE_SCENE_CCTOUCHDISPATCHER_H
#define ENGINE_SCENE_CCTOUCHDISPATCHER_H

#include <vector>

#include "engine/base/CCObject.h"
#include "engine/platform/CCEGLViewProtocol.h"

namespace engine {

class CCArray;
class CCSet;
class CCTouchDelegate;
class CCTouchHandler;

// Touch phases, in the order of the dispatcher's entry points.
enum {
    kCCTouchBegan = 0,
    kCCTouchMoved = 1,
    kCCTouchEnded = 2,
    kCCTouchCancelled = 3,
    kCCTouchMax = 4,
};

// Delivers the GL view's touch sets: targeted handlers first, one touch at a
// time in ascending priority (claiming and swallowing), then standard
// handlers with the touches nobody swallowed. Registrations made or removed
// by delegates during a delivery take effect when it has finished.
class CCTouchDispatcher : public CCObject, public EGLTouchDelegate {
public:
    CCTouchDispatcher();
    ~CCTouchDispatcher() override;

    bool init();

    bool isDispatchEnabled() const { return m_dispatchEvents; }
    void setDispatchEnabled(bool enabled) { m_dispatchEvents = enabled; }

    void addStandardHandler(CCTouchDelegate* delegate, int priority);
    void addTargetedHandler(CCTouchDelegate* delegate, int priority, bool swallowsTouches);
    void removeHandler(CCTouchDelegate* delegate);
    void removeAllHandlers();

    CCTouchHandler* handlerForDelegate(CCTouchDelegate* delegate);
    void setHandlerPriority(int priority, CCTouchDelegate* delegate);

    void dispatchTouchesBegan(CCSet* touches, CCEvent* event) override;
    void dispatchTouchesMoved(CCSet* touches, CCEvent* event) override;
    void dispatchTouchesEnded(CCSet* touches, CCEvent* event) override;
    void dispatchTouchesCancelled(CCSet* touches, CCEvent* event) override;

    void deliverTouches(CCSet* touches, CCEvent* event, unsigned int phase);

    // Asks the targeted handlers, in the touches' order, until one takes
    // the turn (CCTouchDelegate::wheelTurned).
    void dispatchWheel(const CCPoint& at, float dx, float dy) override;

    CCArray* getTargetedHandlers() const { return m_targetedHandlers; }
    CCArray* getStandardHandlers() const { return m_standardHandlers; }

private:
    void forceAddHandler(CCTouchHandler* handler, CCArray* array);
    // Adds now, or after the delivery under way; both add paths end here.
    void addHandler(CCTouchHandler* handler, CCArray* array);
    void forceRemoveDelegate(CCTouchDelegate* delegate);
    void forceRemoveAllDelegates();
    void rearrangeHandlers(CCArray* array);
    // Closes a delivery (or a wheel's turn): the outermost applies the
    // registrations that waited for it.
    void endDelivery();

    CCArray* m_targetedHandlers = nullptr;
    CCArray* m_standardHandlers = nullptr;
    bool m_locked = false;
    bool m_toAdd = false;
    bool m_toRemove = false;
    CCArray* m_handlersToAdd = nullptr;
    std::vector<CCTouchDelegate*> m_handlersToRemove;  // not retained
    bool m_toQuit = false;
    bool m_dispatchEvents = true;
    bool m_toRearrange = false;  // a priority changed during a delivery
    int m_depth = 0;  // nested deliveries under way
};

}  // namespace engine

#endif
