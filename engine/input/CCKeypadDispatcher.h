#ifndef ENGINE_SCENE_CCKEYPADDISPATCHER_H
#define ENGINE_SCENE_CCKEYPADDISPATCHER_H

#include <vector>

#include "engine/base/CCObject.h"

namespace engine {

class CCArray;
class CCKeypadDelegate;

// Keypad keys the dispatcher can deliver.
enum ccKeypadMSGType {
    kTypeBackClicked = 1,
    kTypeMenuClicked,
};

// Keeps the keypad delegates that layers register and hands them keys.
// Changes made by a delegate while keys are being delivered take effect
// when the delivery has finished.
class CCKeypadDispatcher : public CCObject {
public:
    CCKeypadDispatcher();
    ~CCKeypadDispatcher() override;

    void addKeypadDelegate(CCKeypadDelegate* delegate);
    void removeKeypadDelegate(CCKeypadDelegate* delegate);

    // Gives the key to every registered delegate in order of registration;
    // returns whether any delegate was there to receive it.
    bool dispatchKeypadMSG(ccKeypadMSGType msgType);

    CCArray* getDelegates() const { return m_delegates; }

private:
    void forceAddDelegate(CCKeypadDelegate* delegate);
    void forceRemoveDelegate(CCKeypadDelegate* delegate);

    CCArray* m_delegates = nullptr;
    bool m_locked = false;
    bool m_toAdd = false;
    bool m_toRemove = false;
    std::vector<CCKeypadDelegate*> m_handlersToAdd;  // not retained
    std::vector<CCKeypadDelegate*> m_handlersToRemove;  // not retained
};

}  // namespace engine

#endif
