/*
 * Follows a press on a menu item from touch to activation and can carry a node between droppable
 * slots. touchBegan finds the item and highlights it at once or, with delayTouch, keeps it in
 * m_pendingItem until delayTick highlights it. touchMoved gives the press up past the drag
 * threshold, and startDrag may then lift the item's node onto the scene. touchEnded activates a
 * highlighted item or settles the carried node, while touchCancelled and onSceneExit return that
 * node to its source slot.
 */
#include "game/ui/lists/HGMenu.h"

#include "engine/base/CCArray.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCTouch.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "game/ui/lists/HGDragMath.h"
#include "game/ui/lists/HGDroppable.h"
#include "game/ui/lists/HGUILayer.h"

using namespace engine;

namespace {

const double kPressDelaySeconds = 0.045;
const int kDraggedNodeZ = 1024;

}  // namespace

HGMenu::HGMenu()
{
    if (CCDirector::hasSharedDirector()) {
        const CCSize size = CCDirector::sharedDirector()->getWinSize();
        m_touchRect = CCRect(0, 0, size.width, size.height);
    }
}

HGMenu::~HGMenu()
{
    // A menu destroyed in the middle of a drag still owns the two retains taken in startDrag().
    if (m_draggedNode)
        m_draggedNode->release();
    if (m_sourceSlot)
        m_sourceSlot->release();
}

HGMenu* HGMenu::create(CCMenuItem* item, ...)
{
    va_list args;
    va_start(args, item);
    HGMenu* menu = new HGMenu();
    const bool ok = menu->initWithItemList(item, args);
    va_end(args);
    if (!ok) {
        delete menu;
        return nullptr;
    }
    menu->autorelease();
    return menu;
}

HGMenu* HGMenu::create()
{
    HGMenu* menu = new HGMenu();
    if (!menu->initWithItemArray(nullptr)) {
        delete menu;
        return nullptr;
    }
    menu->autorelease();
    return menu;
}

HGMenu* HGMenu::createEmpty()
{
    HGMenu* menu = new HGMenu();
    if (!menu->init()) {
        delete menu;
        return nullptr;
    }
    menu->autorelease();
    return menu;
}

void HGMenu::registerTouchHandler()
{
    // The false leaves the touch unswallowed, so a list around the menu can scroll from a press
    // that starts on a button.
    if (CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher())
        dispatcher->addTargetedHandler(this, kCCMenuHandlerPriority, false);
}

bool HGMenu::touchBegan(CCTouch* touch, CCEvent* event)
{
    (void)event;
    // While an item is highlighted the state is tracking, so a second finger is refused.
    if (m_eState != kCCMenuStateWaiting || !isVisible())
        return false;
    for (CCNode* ancestor = getParent(); ancestor; ancestor = ancestor->getParent()) {
        if (!ancestor->isVisible())
            return false;
    }
    if (!m_touchRect.containsPoint(touch->getLocation()))
        return false;
    // In a clipping list only what the list shows takes a touch: a row's
    // part cut off at its edge lies over other buttons.
    for (CCNode* ancestor = getParent(); ancestor; ancestor = ancestor->getParent()) {
        HGUILayer* clipping = dynamic_cast<HGUILayer*>(ancestor);
        if (clipping && clipping->isClippingEnabled()) {
            if (!clipping->getClippingRect().containsPoint(touch->getLocation()))
                return false;
            // The nearest clipping layer decides alone, just as HGUILayer::visit() does not
            // intersect nested boxes.
            break;
        }
    }
    // Kept in view coordinates because touchMoved measures the drag threshold in them.
    m_touchStart = touch->getLocationInView();
    CCMenuItem* item = findItemForTouch(touch);
    if (!item)
        return false;
    // The state stays waiting and nothing is highlighted yet, but returning true claims the touch
    // so that its moves and end arrive here.
    if (delayTouch) {
        m_pendingItem = item;
        m_delayed = true;
        scheduleTimer(CC_TIMER_HANDLER(HGMenu::delayTick));
        ccGetTimeOfDay(&m_pressTime, nullptr);
        return true;
    }
    m_pSelectedItem = item;
    m_eState = kCCMenuStateTrackingTouch;
    item->selected();
    return true;
}

void HGMenu::delayTick(float dt)
{
    (void)dt;
    if (!m_delayed) {
        // The press ended or became a drag before its delay: nothing to wait for.
        unscheduleTimer(CC_TIMER_HANDLER(HGMenu::delayTick));
        return;
    }
    ccTimeValue now = {0, 0};
    ccGetTimeOfDay(&now, nullptr);
    // At 60 frames a second the ticks near 0.017 and 0.033 s return here, and the one near 0.050 s
    // highlights the item.
    if (ccTimeDifference(m_pressTime, now) <= kPressDelaySeconds)
        return;
    m_delayed = false;
    if (m_pendingItem) {
        // The item stays in m_pendingItem and is not copied to m_pSelectedItem, so the move, end
        // and cancel steps look at both.
        m_eState = kCCMenuStateTrackingTouch;
        m_pendingItem->selected();
    }
    unscheduleTimer(CC_TIMER_HANDLER(HGMenu::delayTick));
}

void HGMenu::touchMoved(CCTouch* touch, CCEvent* event)
{
    (void)event;
    if (m_draggedNode) {
        m_draggedNode->setPosition(touch->getLocation());
        return;
    }
    if (!hgPastDragThreshold(m_touchStart, touch->getLocationInView()))
        return;
    // Past the threshold the press is over: the item pointers are cleared below, which leaves
    // touchEnded nothing to activate, and the next delayTick sees this flag off and unschedules
    // itself.
    m_delayed = false;
    if (CCMenuItem* pending = m_pendingItem) {
        m_pendingItem = nullptr;
        pending->unselected();
        startDrag(pending, touch);
    }
    if (m_eState == kCCMenuStateTrackingTouch && m_pSelectedItem) {
        CCMenuItem* selected = m_pSelectedItem;
        m_pSelectedItem = nullptr;
        m_eState = kCCMenuStateWaiting;
        selected->unselected();
        startDrag(selected, touch);
    }
}

void HGMenu::startDrag(CCMenuItem* item, CCTouch* touch)
{
    HGDroppable* slot = dynamic_cast<HGDroppable*>(item);
    CCNode* node = slot ? slot->getDraggable() : nullptr;
    CCScene* scene = CCDirector::sharedDirector()->getRunningScene();
    // An item that is not droppable, or a slot with no node, stops here: its press is given up and
    // nothing is carried.
    if (!node || !scene || m_draggedNode)
        return;
    m_draggedNode = node;
    // The retain comes before setDraggable(nullptr), since the slot may drop its own hold there,
    // and the slot lets go before the scene takes the node, as a node has one parent at a time.
    m_draggedNode->retain();
    m_sourceSlot = item;
    m_sourceSlot->retain();
    // Saved before the touch location overwrites it; settleDrag() restores it in whichever slot
    // receives the node.
    m_home = node->getPosition();
    slot->setDraggable(nullptr);
    scene->addChild(node, kDraggedNodeZ);
    node->setPosition(touch->getLocation());
}

// Searches the tree depth first and returns the first droppable item that a menu finds under the
// touch. A plain item there does not end the search, which goes on into the menu's children and
// siblings.
CCMenuItem* HGMenu::findSlot(CCNode* node, CCTouch* touch)
{
    CCObject* each = nullptr;
    CCARRAY_FOREACH(node->getChildren(), each)
    {
        CCNode* child = static_cast<CCNode*>(each);
        if (HGMenu* menu = dynamic_cast<HGMenu*>(child)) {
            CCMenuItem* item = menu->findItemForTouch(touch);
            if (dynamic_cast<HGDroppable*>(item))
                return item;
        }
        if (CCMenuItem* found = findSlot(child, touch))
            return found;
    }
    return nullptr;
}

// Needs a drag in progress, because the node and its source are used unchecked. A null slot means
// the node goes back to its source.
void HGMenu::settleDrag(HGDroppable* slot)
{
    CCNode* node = m_draggedNode;
    CCMenuItem* source = m_sourceSlot;
    // The members are cleared first, so anything the slot's code calls back finds no drag left to
    // settle; the local pointers still carry the retains.
    m_draggedNode = nullptr;
    m_sourceSlot = nullptr;
    // No cleanup, because the node is only changing parents and keeps its actions and timers.
    node->removeFromParentAndCleanup(false);
    node->setPosition(m_home);
    if (!slot)
        slot = dynamic_cast<HGDroppable*>(source);
    if (slot)
        slot->setDraggable(node);
    // Released last, once the slot has had its chance to take hold of the node.
    node->release();
    source->release();
}

void HGMenu::touchEnded(CCTouch* touch, CCEvent* event)
{
    (void)event;
    // A handler may remove the menu: it stays alive until this returns.
    retain();
    m_delayed = false;
    CCMenuItem* selected = m_pSelectedItem;
    // Reset before activate(), so the item's handler finds the menu waiting again.
    m_pSelectedItem = nullptr;
    m_eState = kCCMenuStateWaiting;
    if (selected) {
        selected->unselected();
        selected->activate();
    }
    CCMenuItem* pending = m_pendingItem;
    m_pendingItem = nullptr;
    // A delayed press counts only once delayTick has highlighted it; one released earlier is
    // dropped without activating.
    if (pending && pending->isSelected()) {
        pending->unselected();
        pending->activate();
    }
    if (m_draggedNode) {
        CCScene* scene = CCDirector::sharedDirector()->getRunningScene();
        CCMenuItem* target = scene ? findSlot(scene, touch) : nullptr;
        HGDroppable* slot = dynamic_cast<HGDroppable*>(target);
        // A refused node ends like one dropped outside every slot: settleDrag(nullptr) sends it
        // home.
        if (slot && !slot->canAccept(dynamic_cast<HGDroppable*>(m_sourceSlot), m_draggedNode))
            slot = nullptr;
        settleDrag(slot);
    }
    release();
}

void HGMenu::touchCancelled(CCTouch* touch, CCEvent* event)
{
    (void)touch;
    (void)event;
    m_delayed = false;
    // Only the highlight is taken back; a cancelled press does not activate its item.
    if (m_pSelectedItem)
        m_pSelectedItem->unselected();
    m_eState = kCCMenuStateWaiting;
    if (m_pendingItem && m_pendingItem->isSelected())
        m_pendingItem->unselected();
    m_pendingItem = nullptr;
    unscheduleTimer(CC_TIMER_HANDLER(HGMenu::delayTick));
    if (m_draggedNode)
        settleDrag(nullptr);
}

void HGMenu::onSceneExit()
{
    if (m_eState == kCCMenuStateTrackingTouch) {
        if (m_pendingItem)
            m_pendingItem->unselected();
        m_pendingItem = nullptr;
        if (m_pSelectedItem)
            m_pSelectedItem->unselected();
        m_pSelectedItem = nullptr;
        m_eState = kCCMenuStateWaiting;
    }
    if (delayTouch)
        unscheduleTimer(CC_TIMER_HANDLER(HGMenu::delayTick));
    // Once off the scene the menu hears no end of the touch: a node it
    // carries would stay stranded on the scene, out of every slot.
    if (m_draggedNode)
        settleDrag(nullptr);
    CCMenu::onSceneExit();
}
