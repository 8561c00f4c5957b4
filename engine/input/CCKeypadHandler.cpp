/*
 * Ties a keypad delegate's lifetime to its registration, reaching the CCObject side by
 * dynamic_cast, which gives null for a null delegate.
 */
#include "engine/input/CCKeypadHandler.h"

#include "engine/input/CCKeypadDelegate.h"

namespace engine {

namespace {

CCObject* keypadDelegateObject(CCKeypadDelegate* delegate)
{
    return dynamic_cast<CCObject*>(delegate);
}

}  // namespace

CCKeypadHandler::~CCKeypadHandler()
{
    if (CCObject* object = keypadDelegateObject(m_delegate))
        object->release();
}

CCKeypadHandler* CCKeypadHandler::create(CCKeypadDelegate* delegate)
{
    CCKeypadHandler* handler = new CCKeypadHandler();
    handler->bindDelegate(delegate);
    handler->autorelease();
    return handler;
}

bool CCKeypadHandler::bindDelegate(CCKeypadDelegate* delegate)
{
    // Retained before the old one is released, so binding the same delegate again cannot destroy
    // it in between.
    if (CCObject* object = keypadDelegateObject(delegate))
        object->retain();
    if (CCObject* old = keypadDelegateObject(m_delegate))
        old->release();
    m_delegate = delegate;
    return true;
}

}  // namespace engine
