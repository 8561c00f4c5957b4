/*
 * Keeps a control's state flags and passes its events to registered handlers. Events are bits:
 * each bit has its own list of invocations in the dispatch table, filled by
 * addHandlerForControlEvents and walked by dispatchControlEvents. The state setters store a flag
 * and call layoutContents to refresh the look, while opacity and colour are pushed down to the
 * children. The touch helpers convert a touch into the space its caller needs.
 */
#include "engine/ui/CCControl.h"

#include <algorithm>

#include "engine/base/CCArray.h"
#include "engine/base/CCDictionary.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/platform/CCTouch.h"
#include "engine/scene/CCDirector.h"

namespace engine {
namespace extension {

namespace {

// One set bit for each event; with 4 event bits, for example, it would be 0xF.
const unsigned int kEventMask = (1u << CCControl::kControlEventBits) - 1;

// Children that do not implement CCRGBAProtocol are skipped. Only the present children are
// reached, so one added later does not pick up a colour or opacity set earlier.
template <typename Apply> void forEachColourChild(CCArray* children, Apply apply)
{
    CCObject* each = nullptr;
    CCARRAY_FOREACH(children, each)
    {
        if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(each))
            apply(rgba);
    }
}

}  // namespace

CCControl::CCControl() = default;

CCControl::~CCControl()
{
    if (m_pDispatchTable)
        m_pDispatchTable->release();
}

// Each state setter calls layoutContents, so that runs three times here, before the new dispatch
// table exists.
bool CCControl::init()
{
    if (!CCLayer::init())
        return false;
    m_eState = Normal;
    setEnabledState(true);
    setSelectedState(false);
    setPressedState(false);
    setHandlerPriority(1);
    // A table may already be there from an earlier init or from handlersForEvent; replacing it
    // drops the handlers registered so far. The new table's initial reference belongs to the
    // control and is released in the destructor.
    if (m_pDispatchTable)
        m_pDispatchTable->release();
    m_pDispatchTable = new CCDictionary();
    return true;
}

void CCControl::onSceneEnter()
{
    CCLayer::onSceneEnter();
}

void CCControl::onSceneExit()
{
    CCLayer::onSceneExit();
}

// The last argument asks for swallowing: a touch this control claims is not passed on to handlers
// further down.
void CCControl::registerTouchHandler()
{
    if (CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher())
        dispatcher->addTargetedHandler(this, m_nDefaultTouchPriority, true);
}

void CCControl::setOpacity(uint8_t opacity)
{
    m_cOpacity = opacity;
    forEachColourChild(getChildren(), [opacity](CCRGBAProtocol* child) { child->setOpacity(opacity); });
}

void CCControl::setColor(const ccColor3B& color)
{
    m_tColor = color;
    forEachColourChild(getChildren(), [&color](CCRGBAProtocol* child) { child->setColor(color); });
}

void CCControl::setOpacityModifyRGB(bool value)
{
    m_bOpacityModifyRGB = value;
    forEachColourChild(getChildren(), [value](CCRGBAProtocol* child) { child->setOpacityModifyRGB(value); });
}

// Enabling puts m_eState back to Normal whatever it was before. The selected and pressed setters
// leave m_eState alone.
void CCControl::setEnabledState(bool enabled)
{
    m_bEnabled = enabled;
    m_eState = enabled ? Normal : Disabled;
    layoutContents();
}

void CCControl::setSelectedState(bool selected)
{
    m_bSelected = selected;
    layoutContents();
}

void CCControl::setPressedState(bool pressed)
{
    m_bPressed = pressed;
    layoutContents();
}

// Expects a single event bit, since the value itself is the key. A combination such as 0x3 would
// get a list of its own, which dispatch, looking up 0x1 and 0x2 separately, would not find.
CCArray* CCControl::handlersForEvent(unsigned int controlEvent)
{
    if (!m_pDispatchTable)
        m_pDispatchTable = new CCDictionary();
    const intptr_t key = static_cast<intptr_t>(controlEvent);
    CCArray* list = dynamic_cast<CCArray*>(m_pDispatchTable->objectForKey(key));
    if (!list) {
        list = CCArray::createWithCapacity(1);
        m_pDispatchTable->setObject(list, key);
    }
    return list;
}

void CCControl::dispatchControlEvents(unsigned int controlEvents)
{
    controlEvents &= kEventMask;
    if (!controlEvents)
        return;
    // A handler may remove handlers, or drop the last reference to this
    // control: the control stays alive and each list is walked as it was
    // when its bit came up.
    retain();
    // Lists are served from the lowest bit up: 0x5 runs the handlers of 0x1, then those of 0x4.
    for (int bit = 0; bit < kControlEventBits; ++bit) {
        const unsigned int event = 1u << bit;
        if (!(controlEvents & event))
            continue;
        CCArray* list = handlersForEvent(event);
        // The copy keeps its invocations alive, so a handler removed during the walk is still
        // called this time, and one added to the same list waits for the next dispatch.
        CCArray* snapshot = CCArray::createWithCapacity(list->count());
        snapshot->addObjectsFromArray(list);
        CCObject* each = nullptr;
        CCARRAY_FOREACH(snapshot, each)
        {
            static_cast<CCInvocation*>(each)->invoke(this);
        }
    }
    release();
}

// Makes one invocation for each event bit. Duplicates are not filtered out: a pair added twice is
// called twice.
void CCControl::addHandlerForControlEvents(
    CCObject* target, ControlHandler handler, unsigned int controlEvents)
{
    for (int bit = 0; bit < kControlEventBits; ++bit) {
        const unsigned int event = 1u << bit;
        if (controlEvents & event)
            handlersForEvent(event)->addObject(CCInvocation::create(target, handler, event));
    }
}

// Compares the handler only, not its target. It looks the list up directly, so asking does not
// create an empty one, and it too expects a single event bit.
bool CCControl::hasHandlerForControlEvent(ControlHandler handler, unsigned int controlEvent) const
{
    CCArray* list = m_pDispatchTable
        ? dynamic_cast<CCArray*>(m_pDispatchTable->objectForKey(static_cast<intptr_t>(controlEvent)))
        : nullptr;
    for (unsigned int i = 0; list && i < list->count(); ++i)
        if (static_cast<CCInvocation*>(list->objectAtIndex(i))->handler() == handler)
            return true;
    return false;
}

// A null target or handler matches anything; with both null, the lists of the given events are
// emptied.
void CCControl::removeHandlerForControlEvents(
    CCObject* target, ControlHandler handler, unsigned int controlEvents)
{
    for (int bit = 0; bit < kControlEventBits; ++bit) {
        const unsigned int event = 1u << bit;
        if (!(controlEvents & event))
            continue;
        CCArray* list = handlersForEvent(event);
        if (!target && !handler) {
            list->removeAllObjects();
            continue;
        }
        // Walks backwards so that a removal does not shift entries still to be visited. The
        // unsigned counter stops at 0 and is used as i - 1, so three entries are visited as 2, 1,
        // 0.
        for (unsigned int i = list->count(); i > 0; --i) {
            CCInvocation* invocation = static_cast<CCInvocation*>(list->objectAtIndex(i - 1));
            const bool targetMatches = !target || invocation->target() == target;
            const bool handlerMatches = !handler || invocation->handler() == handler;
            if (targetMatches && handlerMatches)
                list->removeObjectAtIndex(i - 1);
        }
    }
}

CCPoint CCControl::touchPointInNode(CCTouch* touch)
{
    return convertToNodeSpace(touch->getLocation());
}

CCPoint CCControl::touchPointInParent(CCTouch* touch)
{
    const CCPoint location = touch->getLocation();
    return m_pParent ? m_pParent->convertToNodeSpace(location) : location;
}

// boundingBox is expressed in the parent's space, so the touch is converted to that space and not
// to the control's own.
bool CCControl::containsTouch(CCTouch* touch)
{
    return boundingBox().containsPoint(touchPointInParent(touch));
}

CCRect boxOf(CCNode* node)
{
    return node ? node->boundingBox() : CCRect();
}

// Gives the smallest rectangle around both. An empty CCRect still counts as a point at the origin:
// joined with a 10 by 10 box at (20, 20), it gives a 30 by 30 box at (0, 0).
CCRect unionRect(const CCRect& a, const CCRect& b)
{
    const float x = std::min(a.getMinX(), b.getMinX());
    const float y = std::min(a.getMinY(), b.getMinY());
    const float width = std::max(a.getMaxX(), b.getMaxX()) - x;
    const float height = std::max(a.getMaxY(), b.getMaxY()) - y;
    return CCRect(x, y, width, height);
}

}  // namespace extension
}  // namespace engine
