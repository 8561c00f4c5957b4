/*
 * Moves and scales a container node in answer to touches and draws it through a clipped view
 * rectangle. Tracked touches collect in m_pTouches; their count together with m_bDragging decides
 * whether a move drags or pinches. Drag, glide and zoom all end in setScrollOffset, which moves
 * the container and tells the listener, while an animated move leaves the position to an action
 * and the telling to a timer. Lifting the last finger of a drag that moved starts the glide timer,
 * which slows down, stops and hands over to snapIntoBounds. initWithView has to run first, since
 * it creates the touch array and the container the rest works on.
 */
#include "engine/ui/CCScrollView.h"

#include <cmath>

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCPointExtension.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/platform/CCEGLViewProtocol.h"
#include "engine/platform/CCTouch.h"
#include "engine/render/CCProtocols.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/render/kmGL.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCGridProtocol.h"

namespace engine {
namespace extension {

namespace {

// How far a drag may pull the container past each edge, as a part of the view.
const float kBounceMargin = 0.2f;
// Each glide step keeps this much of the previous one.
const float kDecelerationFactor = 0.95f;
// A glide ends once a step is no longer than this, in points on both axes.
const float kStopSpeed = 1.0f;
const float kSnapDuration = 0.15f;

// A child may leave the view while it is drawn: it stays alive until its
// visit has returned.
void visitChild(CCNode* child)
{
    child->retain();
    child->visit();
    child->release();
}

}  // namespace

CCScrollView::CCScrollView() = default;

CCScrollView::~CCScrollView()
{
    // Still null when CCLayer::init failed, because create then deletes a view that never made its
    // touch array.
    if (m_pTouches)
        m_pTouches->release();
}

CCScrollView* CCScrollView::create()
{
    CCScrollView* view = new CCScrollView();
    if (!view->init()) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

bool CCScrollView::init()
{
    return initWithView(CCSize(200, 200), nullptr);
}

bool CCScrollView::initWithView(const CCSize& size, CCNode* container)
{
    if (!CCLayer::init())
        return false;
    // Set before addChild below, which compares against this pointer to tell the container from
    // ordinary content.
    m_pContainer = container;
    if (!m_pContainer) {
        m_pContainer = CCLayer::create();
        m_pContainer->ignoreAnchorPointForPosition(false);
        m_pContainer->setAnchorPoint(CCPoint(0, 0));
    }
    m_tViewSize = size;
    // The qualified call sizes the view itself; this class's own override would size the container
    // instead.
    CCLayer::setContentSize(size);
    setTouchEnabled(true);
    // A repeated initialisation drops the earlier array, so only one is owned at a time.
    if (m_pTouches)
        m_pTouches->release();
    m_pTouches = new CCArray();
    m_pTouches->init();
    m_pListener = nullptr;
    m_bBounces = true;
    m_bClipsToBounds = true;
    m_eDirection = Both;
    m_pContainer->setPosition(CCPoint(0, 0));
    m_fTouchLength = 0;
    addChild(m_pContainer);
    m_fMinZoomScale = m_fMaxZoomScale = 1.0f;
    return true;
}

const CCSize& CCScrollView::getContentSize() const
{
    return m_pContainer ? m_pContainer->getContentSize() : CCLayer::getContentSize();
}

void CCScrollView::setContentSize(const CCSize& size)
{
    if (!m_pContainer)
        return;
    m_pContainer->setContentSize(size);
    updateBounceLimits();
}

void CCScrollView::addChild(CCNode* child)
{
    if (child)
        addChild(child, child->getZOrder(), child->getTag());
}

void CCScrollView::addChild(CCNode* child, int zOrder)
{
    if (child)
        addChild(child, zOrder, child->getTag());
}

void CCScrollView::addChild(CCNode* child, int zOrder, int tag)
{
    if (!child)
        return;
    child->ignoreAnchorPointForPosition(false);
    child->setAnchorPoint(CCPoint(0, 0));
    // The container hangs on the view itself, and so does any child added while there is no
    // container. Everything else goes one level down and therefore scrolls and zooms with the
    // container.
    if (child == m_pContainer || !m_pContainer)
        CCLayer::addChild(child, zOrder, tag);
    else
        m_pContainer->addChild(child, zOrder, tag);
}

void CCScrollView::registerTouchHandler()
{
    if (CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher())
        dispatcher->addTargetedHandler(this, 0, false);
}

void CCScrollView::setViewportSize(const CCSize& size)
{
    m_tViewSize = size;
    CCLayer::setContentSize(size);
}

void CCScrollView::setContainerNode(CCNode* node)
{
    removeAllChildrenWithCleanup(true);
    // Removing the children may have released the old container, so the pointer is cleared before
    // anything can use it. It also leaves the view in its containerless state when the node is
    // null.
    m_pContainer = nullptr;
    if (!node)
        return;
    m_pContainer = node;
    m_pContainer->ignoreAnchorPointForPosition(false);
    m_pContainer->setAnchorPoint(CCPoint(0, 0));
    addChild(m_pContainer);
    // Applies the view's own size again but leaves the bounce limits as they were;
    // updateBounceLimits or setContentSize has to follow for them to fit the new container.
    setViewportSize(m_tViewSize);
}

CCPoint CCScrollView::scrollOffset() const
{
    return m_pContainer ? m_pContainer->getPosition() : CCPoint(0, 0);
}

CCPoint CCScrollView::lowestScrollOffset() const
{
    if (!m_pContainer)
        return CCPoint(0, 0);
    // The offset at which the content's top right corner meets the view's. A view 200 wide over
    // content 300 wide at scale 2 gives 200 - 600 = -400; content smaller than the view gives a
    // positive value.
    const CCSize& content = m_pContainer->getContentSize();
    return CCPoint(m_tViewSize.width - content.width * m_pContainer->getScaleX(),
        m_tViewSize.height - content.height * m_pContainer->getScaleY());
}

void CCScrollView::updateBounceLimits()
{
    if (!m_pContainer)
        return;
    // With a view 200 wide and content 500 wide at scale 1, the margin is 40 and the lowest offset
    // -300, so a drag may take x from -340 to 40. The limits are stored, not derived on use, so a
    // later change of the view's size needs another call.
    const CCPoint margin(m_tViewSize.width * kBounceMargin, m_tViewSize.height * kBounceMargin);
    m_tUpperBounceLimit = margin;
    m_tLowerBounceLimit = ccpSub(lowestScrollOffset(), margin);
}

void CCScrollView::notifyMoved()
{
    if (m_pListener)
        m_pListener->scrollViewMoved(this);
}

void CCScrollView::setScrollOffset(const CCPoint& offset, bool animated)
{
    if (animated) {
        animateScrollOffset(offset, kSnapDuration);
        return;
    }
    if (!m_pContainer)
        return;
    // With bounce on, the offset is taken as it is: the drag and the glide have already clamped it
    // to the wider bounce limits.
    CCPoint position = offset;
    if (!m_bBounces)
        position = ccpClamp(offset, lowestScrollOffset(), CCPoint(0, 0));
    m_pContainer->setPosition(position);
    notifyMoved();
}

void CCScrollView::animateScrollOffset(const CCPoint& offset, float duration)
{
    if (!m_pContainer)
        return;
    // The move action sets the container's position without passing through setScrollOffset, so
    // the timer below reports the movement while it lasts. The callback comes second in the
    // sequence and stops that timer once the move is done.
    m_pContainer->runAction(CCSequence::createWithTwoActions(CCMoveTo::create(duration, offset),
        CCCallFuncN::create(this, CC_CALLFUNCN_HANDLER(CCScrollView::stoppedAnimatedScroll))));
    scheduleTimer(CC_TIMER_HANDLER(CCScrollView::performedAnimatedScroll));
}

void CCScrollView::performedAnimatedScroll(float)
{
    // A drag reports its own moves through setScrollOffset, so the timer gives way to it.
    if (m_bDragging) {
        unscheduleTimer(CC_TIMER_HANDLER(CCScrollView::performedAnimatedScroll));
        return;
    }
    notifyMoved();
}

void CCScrollView::stoppedAnimatedScroll(CCNode*)
{
    unscheduleTimer(CC_TIMER_HANDLER(CCScrollView::performedAnimatedScroll));
}

void CCScrollView::snapIntoBounds(bool animated)
{
    if (!m_pContainer)
        return;
    const CCPoint position = m_pContainer->getPosition();
    const CCPoint lowest = lowestScrollOffset();
    // Only axes that scroll are corrected. With a lowest x of -300, a position of 25 goes back to
    // 0 and one of -330 to -300. A container already inside its edges is left alone, with no
    // action started and no call to the listener.
    CCPoint clamped = position;
    if (m_eDirection == Horizontal || m_eDirection == Both)
        clamped.x = clampf(position.x, lowest.x, 0);
    if (m_eDirection == Vertical || m_eDirection == Both)
        clamped.y = clampf(position.y, lowest.y, 0);
    if (clamped.x != position.x || clamped.y != position.y)
        setScrollOffset(clamped, animated);
}

void CCScrollView::setZoom(float scale)
{
    if (!m_pContainer || m_pContainer->getScaleX() == scale)
        return;
    // After a pinch the touch point, though kept in the view's space, is the
    // centre the pinch zooms about.
    const CCPoint centre = m_fTouchLength != 0
        ? m_tTouchPoint
        : convertToWorldSpace(CCPoint(m_tViewSize.width * 0.5f, m_tViewSize.height * 0.5f));
    // The content point under the centre is noted before scaling and located again afterwards; the
    // difference is the shift that puts it back. For a view at the world origin with its container
    // at (0, 0), going from scale 1 to 2 about (100, 100) sends that point to (200, 200), so the
    // container moves by (-100, -100).
    const CCPoint oldCentre = m_pContainer->convertToNodeSpace(centre);
    m_pContainer->setScale(clampf(scale, m_fMinZoomScale, m_fMaxZoomScale));
    const CCPoint newCentre = m_pContainer->convertToWorldSpace(oldCentre);
    const CCPoint shift = ccpSub(centre, newCentre);
    // The listener hears of the zoom before the compensating shift; setScrollOffset then reports
    // the move separately.
    if (m_pListener)
        m_pListener->scrollViewZoomed(this);
    setScrollOffset(ccpAdd(m_pContainer->getPosition(), shift), false);
}

CCRect CCScrollView::viewRect() const
{
    const CCPoint& position = getPosition();
    return CCRect(position.x, position.y, m_tViewSize.width, m_tViewSize.height);
}

float CCScrollView::touchDistanceInContainer() const
{
    CCTouch* first = static_cast<CCTouch*>(m_pTouches->objectAtIndex(0));
    CCTouch* second = static_cast<CCTouch*>(m_pTouches->objectAtIndex(1));
    return ccpDistance(
        m_pContainer->convertTouchToNodeSpace(first), m_pContainer->convertTouchToNodeSpace(second));
}

bool CCScrollView::touchBegan(CCTouch* touch, CCEvent*)
{
    if (!isVisible() || !m_pContainer)
        return false;
    // Once a drag has moved, further fingers are refused until the last tracked touch is gone, so
    // a moving drag cannot turn into a pinch.
    if (m_pTouches->count() > 2 || m_bTouchMoved || !viewRect().containsPoint(touch->getLocation()))
        return false;
    if (!m_pTouches->containsObject(touch))
        m_pTouches->addObject(touch);
    if (m_pTouches->count() == 1) {
        m_tTouchPoint = convertTouchToNodeSpace(touch);
        m_bTouchMoved = false;
        // Also ends a glide still running from an earlier drag, since its timer quits at the next
        // tick when it sees this flag.
        m_bDragging = true;
        m_tScrollDistance = CCPoint(0, 0);
        m_fTouchLength = 0;
    } else if (m_pTouches->count() == 2) {
        CCTouch* first = static_cast<CCTouch*>(m_pTouches->objectAtIndex(0));
        CCTouch* second = static_cast<CCTouch*>(m_pTouches->objectAtIndex(1));
        m_tTouchPoint = ccpMidpoint(convertTouchToNodeSpace(first), convertTouchToNodeSpace(second));
        m_fTouchLength = touchDistanceInContainer();
        // Hands the touches to the pinch branch of touchMoved. The flag stays false when one of
        // the two fingers lifts, so the remaining finger does not start dragging.
        m_bDragging = false;
    }
    return true;
}

void CCScrollView::touchMoved(CCTouch* touch, CCEvent*)
{
    if (!isVisible() || !m_pContainer || !m_pTouches->containsObject(touch))
        return;
    if (m_pTouches->count() == 1 && m_bDragging) {
        m_bTouchMoved = true;
        const CCPoint newPoint = convertTouchToNodeSpace(touch);
        CCPoint step = ccpSub(newPoint, m_tTouchPoint);
        // Updated before the bounds test, so movement outside the view is dropped and the
        // container does not jump when the finger comes back in.
        m_tTouchPoint = newPoint;
        if (!viewRect().containsPoint(convertToWorldSpace(newPoint)))
            return;
        if (m_eDirection == Horizontal)
            step.y = 0;
        else if (m_eDirection == Vertical)
            step.x = 0;
        const CCPoint moved = ccpAdd(m_pContainer->getPosition(), step);
        // The bounce limits apply here whether or not bouncing is on; without it, setScrollOffset
        // narrows the result further to the content's edges.
        const CCPoint clamped = ccpClamp(moved, m_tLowerBounceLimit, m_tUpperBounceLimit);
        m_tScrollDistance = ccpSub(step, ccpSub(clamped, moved));
        setScrollOffset(clamped, false);
    } else if (m_pTouches->count() == 2 && !m_bDragging) {
        const float length = touchDistanceInContainer();
        // Two fingers that came down on one point give no length to compare
        // with: the first spread they make becomes the pinch's start.
        if (m_fTouchLength == 0) {
            m_fTouchLength = length;
            return;
        }
        // Lengths are measured in the container's space, so they shrink as it grows. Fingers 100
        // apart at scale 1 that spread to 200 give 1 * 200 / 100 = 2; the next move at that spread
        // measures 100 and gives 2 * 100 / 100 = 2 again. The start length must therefore stay
        // fixed during the pinch.
        setZoom(m_pContainer->getScaleX() * length / m_fTouchLength);
    }
}

void CCScrollView::touchEnded(CCTouch* touch, CCEvent*)
{
    if (!isVisible() || !m_pTouches->containsObject(touch))
        return;
    // Counted before the removal, so 1 means this is the last finger. The glide takes its first
    // step from what the drag left in m_tScrollDistance.
    if (m_pTouches->count() == 1 && m_bTouchMoved)
        scheduleTimer(CC_TIMER_HANDLER(CCScrollView::deaccelerateScrolling));
    m_pTouches->removeObject(touch);
    if (m_pTouches->count() == 0) {
        // Must be cleared for the glide to run, because its timer stops as soon as it finds a drag
        // in progress.
        m_bDragging = false;
        m_bTouchMoved = false;
    }
}

void CCScrollView::touchCancelled(CCTouch* touch, CCEvent*)
{
    if (!isVisible())
        return;
    // A cancelled touch is only forgotten; unlike touchEnded, no glide starts.
    m_pTouches->removeObject(touch);
    if (m_pTouches->count() == 0) {
        m_bDragging = false;
        m_bTouchMoved = false;
    }
}

void CCScrollView::deaccelerateScrolling(float)
{
    if (m_bDragging || !m_pContainer) {
        unscheduleTimer(CC_TIMER_HANDLER(CCScrollView::deaccelerateScrolling));
        return;
    }
    const CCPoint position = ccpAdd(m_pContainer->getPosition(), m_tScrollDistance);
    // Set directly, without telling the listener, who hears once per step through setScrollOffset
    // below, with the clamped position.
    m_pContainer->setPosition(position);
    const CCPoint low = m_bBounces ? m_tLowerBounceLimit : lowestScrollOffset();
    const CCPoint high = m_bBounces ? m_tUpperBounceLimit : CCPoint(0, 0);
    const CCPoint clamped = ccpClamp(position, low, high);
    // Away from the limits a step of 20 points becomes 19, then 18.05, and so on.
    m_tScrollDistance = ccpMult(ccpSub(m_tScrollDistance, ccpSub(clamped, position)), kDecelerationFactor);
    setScrollOffset(clamped, false);
    // Exact comparison works because a clamped coordinate takes the limit's own value. Reaching a
    // limit on either axis ends the glide, and the snap then brings any overshoot back inside the
    // edges.
    if ((std::fabs(m_tScrollDistance.x) <= kStopSpeed && std::fabs(m_tScrollDistance.y) <= kStopSpeed) ||
        clamped.x == low.x || clamped.x == high.x || clamped.y == low.y || clamped.y == high.y) {
        unscheduleTimer(CC_TIMER_HANDLER(CCScrollView::deaccelerateScrolling));
        snapIntoBounds(true);
    }
}

void CCScrollView::visit()
{
    if (!isVisible())
        return;
    kmGLPushMatrix();
    CCGridProtocol* grid = getGrid();
    // Remembered so that beforeDraw and afterDraw stay paired even if the grid's activity changes
    // while the children are visited.
    const bool gridActive = grid && grid->isActive();
    if (gridActive) {
        grid->beforeDraw();
        transformAncestors();
    }
    transform();
    if (m_bClipsToBounds) {
        glEnable(GL_SCISSOR_TEST);
        const float s = getScaleX();
        const CCPoint p = m_pParent ? convertToWorldSpace(m_pParent->getPosition()) : CCPoint(0, 0);
        if (CCEGLViewProtocol* view = CCDirector::sharedDirector()->getOpenGLView())
            view->setScissorInPoints(s * p.x, s * p.y, s * m_tViewSize.width, s * m_tViewSize.height);
    }
    if (m_pChildren && m_pChildren->count() > 0) {
        unsigned int i = 0;
        // Children with a negative z order are drawn behind the view's own draw. The loop stops at
        // the first other child, so it relies on the list being in z order, and the second loop
        // continues from the same index.
        for (; i < m_pChildren->count(); ++i) {
            CCNode* child = static_cast<CCNode*>(m_pChildren->objectAtIndex(i));
            if (child->getZOrder() >= 0)
                break;
            visitChild(child);
        }
        draw();
        // A child's visit may add or remove children: re-read the count.
        for (; m_pChildren && i < m_pChildren->count(); ++i)
            visitChild(static_cast<CCNode*>(m_pChildren->objectAtIndex(i)));
    } else {
        draw();
    }
    // The scissor test is global GL state; left on, it would clip whatever is drawn after this
    // view.
    if (m_bClipsToBounds)
        glDisable(GL_SCISSOR_TEST);
    if (gridActive)
        getGrid()->afterDraw(this);
    kmGLPopMatrix();
}

}  // namespace extension
}  // namespace engine
