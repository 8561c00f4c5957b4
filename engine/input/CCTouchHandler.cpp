/*
 * Ties a touch delegate's lifetime to its registration. A cross-cast finds the CCObject side of a
 * delegate, and binding and destruction use it to move a single reference. Both create functions
 * bind first and then autorelease, so a caller that wants to keep the handler must retain it.
 * Delegates that are not engine objects are stored uncounted and must outlive their handler.
 */
#include "engine/input/CCTouchHandler.h"

#include "engine/base/CCSet.h"
#include "engine/input/CCTouchDelegateProtocol.h"

namespace engine {

CCObject* touchDelegateObject(CCTouchDelegate* delegate)
{
    return dynamic_cast<CCObject*>(delegate);
}

CCTouchHandler::~CCTouchHandler()
{
    if (CCObject* object = touchDelegateObject(m_delegate))
        object->release();
}

bool CCTouchHandler::bindDelegate(CCTouchDelegate* delegate, int priority)
{
    // Retaining the new delegate before releasing the old one keeps it alive when both are the
    // same object and this handler holds its last reference.
    if (CCObject* object = touchDelegateObject(delegate))
        object->retain();
    if (CCObject* old = touchDelegateObject(m_delegate))
        old->release();
    m_delegate = delegate;
    m_priority = priority;
    m_enabledSelectors = 0;
    return true;
}

CCStandardTouchHandler* CCStandardTouchHandler::create(CCTouchDelegate* delegate, int priority)
{
    CCStandardTouchHandler* handler = new CCStandardTouchHandler();
    handler->bindDelegate(delegate, priority);
    handler->autorelease();
    return handler;
}

CCTargetedTouchHandler::~CCTargetedTouchHandler()
{
    if (m_claimedTouches)
        m_claimedTouches->release();
}

CCTargetedTouchHandler* CCTargetedTouchHandler::create(CCTouchDelegate* delegate, int priority, bool swallows)
{
    CCTargetedTouchHandler* handler = new CCTargetedTouchHandler();
    handler->bindDelegate(delegate, priority, swallows);
    handler->autorelease();
    return handler;
}

bool CCTargetedTouchHandler::bindDelegate(CCTouchDelegate* delegate, int priority)
{
    return bindDelegate(delegate, priority, false);
}

bool CCTargetedTouchHandler::bindDelegate(CCTouchDelegate* delegate, int priority, bool swallows)
{
    if (!CCTouchHandler::bindDelegate(delegate, priority))
        return false;
    // Rebinding starts with an empty claimed set, so touches claimed for the previous delegate are
    // not carried over to the next one.
    if (m_claimedTouches)
        m_claimedTouches->release();
    m_claimedTouches = new CCSet();
    m_swallowsTouches = swallows;
    return true;
}

}  // namespace engine
