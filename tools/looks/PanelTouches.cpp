#include "tools/looks/PanelTouches.h"

#include "engine/base/CCArray.h"
#include "engine/input/CCTouchDelegateProtocol.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/input/CCTouchHandler.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCEGLViewProtocol.h"
#include "engine/platform/CCTouch.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCLayer.h"
#include "engine/scene/CCNode.h"
#include "engine/ui/CCControl.h"
#include "game/ui/panels/ModalGuard.h"
#include "game/ui/panels/PanelNodes.h"

using namespace engine;
using namespace panelcheck;

// Whether a handler that is not the panel's would take a touch at `at`,
// told without giving it the touch: a menu over one of its items, any
// other handler that shows over its box (or anywhere, without a size).
bool PanelTouches::wouldTake(CCNode* node, const CCPoint& at)
{
    if (!shownWithParents(node) || !node->isRunning())
        return false;
    // Handlers take touches on their own box (pages, lists); a node
    // without a size (a building on the map) on what it shows there, a
    // layer without a size anywhere.
    if (hasSize(node) ? !screenBox(node).containsPoint(at)
                      : !dynamic_cast<CCLayer*>(node) && !showsAt(node, at))
        return false;
    if (auto* menu = dynamic_cast<CCMenu*>(node)) {
        if (!menu->isEnabled())
            return false;
        bool over = false;
        for (CCNode* child : drawnChildren(menu)) {
            auto* item = dynamic_cast<CCMenuItem*>(child);
            over =
                over || (item && item->isVisible() && item->isEnabled() && screenBox(item).containsPoint(at));
        }
        return over;
    }
    if (auto* control = dynamic_cast<extension::CCControl*>(node))
        return control->isEnabledState();
    return true;
}

// Whether a shown node of a size at or under `node` covers `at`.
bool PanelTouches::showsAt(CCNode* node, const CCPoint& at)
{
    if (!node->isVisible())
        return false;
    if (hasSize(node) && screenBox(node).containsPoint(at))
        return true;
    for (CCNode* child : drawnChildren(node))
        if (showsAt(child, at))
            return true;
    return false;
}

// A touch at `at` given to the panel's own handlers in the dispatcher's
// order (and cancelled at once); the first handler that is not the
// panel's and would take it before one of the panel's swallows it, or
// that the touches nobody swallowed reach. Null when the panel holds it.
CCNode* PanelTouches::reachedBehind(const CCPoint& at) const
{
    CCDirector* director = CCDirector::sharedDirector();
    CCTouchDispatcher* dispatcher = director->getTouchDispatcher();
    CCEGLViewProtocol* view = director->getOpenGLView();
    if (!dispatcher || !view || !dispatcher->isDispatchEnabled())
        return nullptr;
    const float sx = view->isRetinaEnabled() ? 1.0f : view->getScaleX();
    const float sy = view->isRetinaEnabled() ? 1.0f : view->getScaleY();
    CCTouch* touch = new CCTouch();
    touch->setTouchInfo(9, at.x * sx + view->getViewPortRect().origin.x,
        (director->getWinSize().height - at.y) * sy + view->getViewPortRect().origin.y);
    CCNode* behind = nullptr;
    bool held = false;
    CCObject* object = nullptr;
    CCARRAY_FOREACH(dispatcher->getTargetedHandlers(), object)
    {
        if (held || behind)
            break;
        auto* handler = static_cast<CCTargetedTouchHandler*>(object);
        CCTouchDelegate* delegate = handler->getDelegate();
        auto* node = dynamic_cast<CCNode*>(delegate);
        if (!node)
            continue;
        if (isUnder(node, m_panel)) {
            if (delegate->touchBegan(touch, nullptr)) {
                delegate->touchCancelled(touch, nullptr);
                held = handler->isSwallowsTouches();
            }
        } else if (auto* guard = dynamic_cast<ModalGuard*>(node)) {
            // Another panel's guard hands what it claims only to its
            // panel and what is drawn over that panel.
            held = guard->covers(at);
        } else if (!panelcheck::drawnOver(node, m_panel) && wouldTake(node, at)) {
            // A layer that swallows every touch on it and is no menu or
            // list guards what lies under it (the panel opened from);
            // anything else would act on the tap.
            if (handler->isSwallowsTouches() && dynamic_cast<CCLayer*>(node) &&
                !dynamic_cast<CCMenu*>(node) && !clipsChildren(node))
                held = true;
            else
                behind = node;
        }
    }
    CCARRAY_FOREACH(dispatcher->getStandardHandlers(), object)
    {
        if (held || behind)
            break;
        auto* node = dynamic_cast<CCNode*>(static_cast<CCTouchHandler*>(object)->getDelegate());
        if (node && !isUnder(node, m_panel) && !panelcheck::drawnOver(node, m_panel) && wouldTake(node, at))
            behind = node;
    }
    touch->release();
    return behind;
}

CCNode* PanelTouches::takenFromList(CCNode* list, const CCPoint& at)
{
    CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher();
    if (!dispatcher || !list)
        return nullptr;
    CCObject* object = nullptr;
    CCARRAY_FOREACH(dispatcher->getTargetedHandlers(), object)
    {
        auto* handler = static_cast<CCTargetedTouchHandler*>(object);
        auto* node = dynamic_cast<CCNode*>(handler->getDelegate());
        // A guard hands a touch on in this same order.
        if (!node || dynamic_cast<ModalGuard*>(node))
            continue;
        if (node == list)
            return nullptr;
        if (handler->isSwallowsTouches() && wouldTake(node, at))
            return isUnder(node, list) ? node : nullptr;
    }
    return nullptr;
}
