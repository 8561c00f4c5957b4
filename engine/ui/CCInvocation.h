#ifndef ENGINE_UI_CCINVOCATION_H
#define ENGINE_UI_CCINVOCATION_H

#include "engine/base/CCObject.h"

namespace engine {
namespace extension {

// Control handlers: called with the control that sent the event and the one
// event bit being reported. Null when the function pointer is null; two are
// equal when their function pointers are.
typedef void (CCObject::*ControlHandler)(CCObject* sender, unsigned int controlEvent);

// One handler registered for one control event. The target is not retained:
// whoever registers a handler removes it before the target goes away.
class CCInvocation : public CCObject {
public:
    CCInvocation(CCObject* target, ControlHandler handler, unsigned int controlEvent);

    static CCInvocation* create(CCObject* target, ControlHandler handler, unsigned int controlEvent);

    virtual ControlHandler handler() const { return m_handler; }
    virtual CCObject* target() const { return m_target; }
    virtual unsigned int controlEvent() const { return m_controlEvent; }

    // Calls the handler on the target with the sender and this entry's event;
    // nothing when either is missing.
    void invoke(CCObject* sender);

private:
    ControlHandler m_handler = nullptr;
    CCObject* m_target = nullptr;
    unsigned int m_controlEvent = 0;
};

}  // namespace extension
}  // namespace engine

#define CC_CONTROL_HANDLER(method) static_cast<::engine::extension::ControlHandler>(&method)

#endif
