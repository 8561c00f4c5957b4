#include "game/ui/dialogs/AlertTarget.h"

using namespace engine;

void AlertTarget::set(CCObject* target, CCMenuHandler handler)
{
    if (target)
        target->retain();
    reset();
    m_target = target;
    m_handler = handler;
}

void AlertTarget::reset()
{
    CCObject* target = m_target;
    m_target = nullptr;
    m_handler = nullptr;
    if (target)
        target->release();
}

void AlertTarget::call(CCObject* sender) const
{
    CCObject* target = m_target;
    if (!target || !m_handler)
        return;
    // The handler may close the alert, which lets go of the target.
    target->retain();
    (target->*m_handler)(sender);
    target->release();
}
