#include "game/ui/panels/NUIForm.h"

#include "engine/input/CCTouchDispatcher.h"
#include "engine/scene/CCDirector.h"
#include "game/ui/panels/ModalGuard.h"

using namespace engine;

bool NUIForm::init()
{
    if (!CCLayer::init())
        return false;
    m_fInverseScale = 1.0f / CCDirector::sharedDirector()->getContentScaleFactor();
    return true;
}

void NUIForm::onSceneEnter()
{
    // The form registers itself rather than through the layer's touch flag,
    // so its priority and swallowing are fixed whatever the layout file says.
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedHandler(this, 0, true);
    // Menus and lists behind the form rank ahead of it too; the guard keeps
    // them from the form's touches, however the form was opened.
    ModalGuard::guard(this, true);
    CCNode::onSceneEnter();
}

void NUIForm::onSceneExit()
{
    CCDirector::sharedDirector()->getTouchDispatcher()->removeHandler(this);
    CCNode::onSceneExit();
}

bool NUIForm::touchBegan(CCTouch*, CCEvent*)
{
    return true;
}

void NUIForm::touchMoved(CCTouch*, CCEvent*)
{ }

void NUIForm::touchEnded(CCTouch*, CCEvent*)
{ }

void NUIForm::touchCancelled(CCTouch*, CCEvent*)
{ }
