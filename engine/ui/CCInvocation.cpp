/*
 * Keeps a target, a handler and an event bit together, and calls the handler on the target through
 * the member pointer.
 */
#include "engine/ui/CCInvocation.h"

namespace engine {
namespace extension {

CCInvocation::CCInvocation(CCObject* target, ControlHandler handler, unsigned int controlEvent)
    : m_handler(handler), m_target(target), m_controlEvent(controlEvent)
{ }

CCInvocation* CCInvocation::create(CCObject* target, ControlHandler handler, unsigned int controlEvent)
{
    CCInvocation* invocation = new CCInvocation(target, handler, controlEvent);
    // Autoreleased, so a caller that wants to keep the entry must retain it.
    invocation->autorelease();
    return invocation;
}

void CCInvocation::invoke(CCObject* sender)
{
    if (m_target && m_handler)
        (m_target->*m_handler)(sender, m_controlEvent);
}

}  // namespace extension
}  // namespace engine
