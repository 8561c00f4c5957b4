/*
 * Follows the fingers on a layer through the m_pTouches array and turns their movement into
 * position and scale. One tracked finger drags the layer; with more, the first two pinch it.
 * Drags, pinches, setPanArea and the CCScaleToPanZoom action all place the layer through
 * setPositionInPanArea, which measures the scaled bounding box, so the scale has to be settled
 * before the position. When the last finger leaves, touchesEnded starts an action if part of the
 * pan area is uncovered. init creates the touch array and must run before touches arrive.
 */
#include "engine/ui/CCLayerPanZoom.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "engine/actions/CCActionInstant.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCSet.h"
#include "engine/platform/CCTouch.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScheduler.h"

namespace engine {
namespace extension {

namespace {

// A gap between the content and the pan area in whole points; an overlap
// counts as no gap.
int wholeGap(float difference)
{
    // The cast drops the fraction, so a leftover below one point does not start a recovery: 0.9
    // gives 0, 20.7 gives 20.
    const int gap = static_cast<int>(difference);
    return gap > 0 ? gap : 0;
}

// Touches report view coordinates, with y growing downwards; the director converts them to GL
// coordinates, with y growing upwards like node positions.
CCPoint glLocation(CCTouch* touch)
{
    return CCDirector::sharedDirector()->convertToGL(touch->getLocationInView());
}

CCPoint glPreviousLocation(CCTouch* touch)
{
    return CCDirector::sharedDirector()->convertToGL(touch->getPreviousLocationInView());
}

}  // namespace

CCLayerPanZoom::CCLayerPanZoom() = default;

CCLayerPanZoom::~CCLayerPanZoom()
{
    if (m_pTouches)
        m_pTouches->release();
}

CCLayerPanZoom* CCLayerPanZoom::create()
{
    CCLayerPanZoom* layer = new CCLayerPanZoom();
    // A layer that failed to initialise is deleted directly, which is correct only because it has
    // not been autoreleased yet.
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool CCLayerPanZoom::init()
{
    if (!CCLayer::init())
        return false;
    setTouchEnabled(true);
    m_fMaxTouchDistanceToClick = 315.0f;
    // A repeated init replaces the array, so the reference held on the earlier one is given up
    // first.
    if (m_pTouches)
        m_pTouches->release();
    m_pTouches = new CCArray();
    m_pTouches->initWithCapacity(10);
    m_fTouchDistance = 0;
    m_fMinSpeed = 100.0f;
    m_fMaxSpeed = 1000.0f;
    m_fTopFrameMargin = m_fBottomFrameMargin = m_fLeftFrameMargin = m_fRightFrameMargin = 100.0f;
    m_pUserTarget = nullptr;
    m_fRubberEffectRecoveryTime = 0.2f;
    m_tPanBoundsRect = CCRect();
    m_fMaxScale = 3.0f;
    m_fMinScale = 0.7f;
    m_nMode = 0;
    m_fRubberEffectRatio = 0;
    m_bRubberEffectZooming = false;
    m_bRecovering = false;
    return true;
}

void CCLayerPanZoom::setActiveTouches(CCArray* touches)
{
    // Retaining before releasing keeps the array alive when the one already held is passed in
    // again.
    if (touches)
        touches->retain();
    if (m_pTouches)
        m_pTouches->release();
    m_pTouches = touches;
}

void CCLayerPanZoom::update(float)
{ }

void CCLayerPanZoom::onSceneEnter()
{
    CCLayer::onSceneEnter();
    CCDirector::sharedDirector()->getScheduler()->scheduleUpdate(this, 0, false);
}

void CCLayerPanZoom::onSceneExit()
{
    // Removes every timer registered for this layer, not just the per-frame update that
    // onSceneEnter scheduled.
    CCDirector::sharedDirector()->getScheduler()->unscheduleAllForTarget(this);
    CCLayer::onSceneExit();
}

float CCLayerPanZoom::clampScale(float scale) const
{
    // The outer min makes the upper limit win: with a lower limit of 4 and an upper limit of 3,
    // every scale comes out as 3.
    return std::min(m_fMaxScale, std::max(m_fMinScale, scale));
}

void CCLayerPanZoom::setUpperScaleLimit(float limit)
{
    m_fMaxScale = limit;
    setScaleClamped(getScaleX());
}

void CCLayerPanZoom::setLowerScaleLimit(float limit)
{
    m_fMinScale = limit;
    setScaleClamped(getScaleX());
}

void CCLayerPanZoom::setScaleClamped(float scale)
{
    setScale(clampScale(scale));
}

float CCLayerPanZoom::minScaleToCoverPanArea()
{
    if (m_tPanBoundsRect.equals(ccZeroRect))
        return m_fMinScale;
    // A content without extent along an axis cannot cover it at any scale:
    // that axis asks for nothing rather than for an infinite scale.
    const CCSize& content = getContentSize();
    float scale = 0;
    bool any = false;
    if (content.width > 0) {
        // The larger of the two ratios covers both axes: an area of 480 by 320 over a content of
        // 960 by 400 gives 0.5 and 0.8, so the result is 0.8.
        scale = m_tPanBoundsRect.size.width / content.width;
        any = true;
    }
    if (content.height > 0) {
        const float vertical = m_tPanBoundsRect.size.height / content.height;
        scale = any ? std::max(scale, vertical) : vertical;
        any = true;
    }
    return any ? scale : m_fMinScale;
}

void CCLayerPanZoom::setPanArea(const CCRect& area)
{
    m_tPanBoundsRect = area;
    // Replaces the current zoom, even a larger one. With the zero rectangle the covering scale is
    // the lower limit, so clearing the area also zooms out to that limit.
    setScaleClamped(minScaleToCoverPanArea());
    setPositionInPanArea(getPosition());
}

void CCLayerPanZoom::setPositionInPanArea(const CCPoint& position)
{
    setPosition(position);
    if (m_tPanBoundsRect.equals(ccZeroRect))
        return;
    const CCRect box = boundingBox();
    const float w = box.size.width;
    const float h = box.size.height;
    const CCPoint anchor = getAnchorPoint();
    const CCRect& area = m_tPanBoundsRect;
    CCPoint pos = getPosition();
    // pos.x - w * anchor.x is the content's left edge. With the area starting at 0, a width of 960
    // and an anchor of 0.5, a position of 500 puts that edge at 20, and the layer is pulled back
    // to 480. A content smaller than the area fails both checks of an axis, and the later one
    // decides.
    if (area.origin.x < pos.x - w * anchor.x)
        pos.x = area.origin.x + w * anchor.x;
    if (area.origin.y < pos.y - h * anchor.y)
        pos.y = area.origin.y + h * anchor.y;
    if (pos.x + w * (1 - anchor.x) < area.origin.x + area.size.width)
        pos.x = area.origin.x + area.size.width - w * (1 - anchor.x);
    if (pos.y + h * (1 - anchor.y) < area.origin.y + area.size.height)
        pos.y = area.origin.y + area.size.height - h * (1 - anchor.y);
    setPosition(pos);
}

void CCLayerPanZoom::touchesBegan(CCSet* touches, CCEvent*)
{
    for (CCSetIterator it = touches->begin(); it != touches->end(); ++it)
        m_pTouches->addObject(*it);
}

void CCLayerPanZoom::touchesMoved(CCSet*, CCEvent*)
{
    if (!m_pTouches || m_pTouches->count() == 0)
        return;
    // Works from the tracked array rather than the set passed in, because a pinch needs both
    // fingers even when only one of them moved.
    if (m_pTouches->count() == 1) {
        CCTouch* touch = static_cast<CCTouch*>(m_pTouches->objectAtIndex(0));
        const CCPoint current = glLocation(touch);
        const CCPoint previous = glPreviousLocation(touch);
        setPositionInPanArea(ccpAdd(getPosition(), ccpSub(current, previous)));
        // Counts the finger's whole way, including movement the pan area kept the layer from
        // following.
        m_fTouchDistance += ccpDistance(current, previous);
        return;
    }
    CCTouch* first = static_cast<CCTouch*>(m_pTouches->objectAtIndex(0));
    CCTouch* second = static_cast<CCTouch*>(m_pTouches->objectAtIndex(1));
    const CCPoint c1 = glLocation(first);
    const CCPoint c2 = glLocation(second);
    const CCPoint p1 = glPreviousLocation(first);
    const CCPoint p2 = glPreviousLocation(second);
    const CCPoint centre = ccpMidpoint(c1, c2);
    const CCPoint previousCentre = ccpMidpoint(p1, p2);
    const float oldScale = getScaleX();

    // Fingers that were on one point give no spread to compare with: the
    // scale stays until they have moved apart.
    const float previousSpread = ccpDistance(p1, p2);
    // The scale follows the ratio of the spreads: fingers going from 100 to 150 points apart turn
    // a scale of 1 into 1.5.
    if (previousSpread != 0)
        setScale(clampScale(oldScale * ccpDistance(c1, c2) / previousSpread));
    // Raises the scale until the content covers the pan area, then clamps again, so the upper
    // limit still holds when covering would need more.
    setScale(clampScale(std::max(getScaleX(), minScaleToCoverPanArea())));

    const float newScale = getScaleX();
    if (newScale != oldScale) {
        // Keep the content under the fingers' centre where it was.
        const CCPoint inNode = convertToNodeSpace(centre);
        const CCPoint fromAnchor = ccpSub(inNode, getAnchorPointInPoints());
        setPositionInPanArea(ccpSub(getPosition(), ccpMult(fromAnchor, newScale - oldScale)));
    }
    // Two fingers moving together also drag the layer, by the way their midpoint has gone.
    if (centre.x != previousCentre.x || centre.y != previousCentre.y)
        setPositionInPanArea(ccpAdd(getPosition(), ccpSub(centre, previousCentre)));
    // Adding a later one-finger movement to infinity leaves it infinite, so the rest of a gesture
    // that contained a pinch cannot drop below a finite click limit. The count restarts when no
    // finger is left.
    m_fTouchDistance = std::numeric_limits<float>::infinity();
}

void CCLayerPanZoom::removeTouches(CCSet* touches)
{
    for (CCSetIterator it = touches->begin(); it != touches->end(); ++it)
        m_pTouches->removeObject(*it);
}

void CCLayerPanZoom::touchesEnded(CCSet* touches, CCEvent*)
{
    removeTouches(touches);
    if (m_pTouches->count() > 0)
        return;
    m_fTouchDistance = 0;
    if (!m_bRecovering)
        recoverPositionAndScale();
}

// Forgets the fingers as touchesEnded does, but starts no recovery.
void CCLayerPanZoom::touchesCancelled(CCSet* touches, CCEvent*)
{
    removeTouches(touches);
    if (m_pTouches->count() == 0)
        m_fTouchDistance = 0;
}

void CCLayerPanZoom::recoverEnded()
{
    m_bRecovering = false;
}

void CCLayerPanZoom::recoverPositionAndScale()
{
    if (m_tPanBoundsRect.equals(ccZeroRect))
        return;
    const CCRect box = boundingBox();
    const float w = box.size.width;
    const float h = box.size.height;
    const CCPoint anchor = getAnchorPoint();
    const CCRect& area = m_tPanBoundsRect;
    const CCPoint pos = getPosition();
    // Each gap is the distance from an area edge inwards to the content's edge. With the area's
    // top at 320, a height of 400, an anchor of 0.5 and a position of 100, the content ends at 300
    // and top is 20.
    const int top = wholeGap(area.origin.y + area.size.height - pos.y - h * (1 - anchor.y));
    const int bottom = wholeGap(pos.y - h * anchor.y - area.origin.y);
    const int left = wholeGap(pos.x - w * anchor.x - area.origin.x);
    const int right = wholeGap(area.origin.x + area.size.width - pos.x - w * (1 - anchor.x));
    if (!top && !bottom && !left && !right)
        return;

    const float time = m_fRubberEffectRecoveryTime;
    CCFiniteTimeAction* done = CCCallFunc::create(this, CC_CALLFUNC_HANDLER(CCLayerPanZoom::recoverEnded));
    const float cover = minScaleToCoverPanArea();
    // The content is large enough at its present scale, so moving it by the gaps suffices: a top
    // gap of 20 takes y from 100 to 120.
    if (getScaleX() >= cover) {
        m_bRecovering = false;
        const CCPoint target(pos.x + right - left, pos.y + top - bottom);
        runAction(CCSpawn::createWithTwoActions(CCMoveTo::create(time, target), done));
        return;
    }

    m_bRecovering = true;
    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    const CCSize& content = getContentSize();
    const float s = cover;
    // These candidates are measured against the window, from 0 to its size, with the content
    // already at scale s. For a window 480 wide, a scaled width of 500 and an anchor of 0.5,
    // centredX is 240, leftX is 250 and rightX is 230.
    const float centredX = win.width / 2 + s * content.width * (anchor.x - 0.5f);
    const float centredY = win.height / 2 + s * content.height * (anchor.y - 0.5f);
    const float leftX = s * content.width * anchor.x;
    const float rightX = win.width - s * content.width * (1 - anchor.x);
    const float bottomY = s * content.height * anchor.y;
    const float topY = win.height - s * content.height * (1 - anchor.y);
    CCPoint target;
    // Cases with gaps on three or four sides come before the corner pairs, which would otherwise
    // match them too. Opposite gaps centre that axis, and a corner pair aligns with its two edges.
    // A gap on one side alone centres its axis and keeps the other coordinate.
    if (right && left && top && bottom)
        target = CCPoint(centredX, centredY);
    else if (right && left && top)
        target = CCPoint(centredX, topY);
    else if (right && left && bottom)
        target = CCPoint(centredX, bottomY);
    else if (right && top && bottom)
        target = CCPoint(rightX, centredY);
    else if (left && top && bottom)
        target = CCPoint(leftX, centredY);
    else if (left && top)
        target = CCPoint(leftX, topY);
    else if (left && bottom)
        target = CCPoint(leftX, bottomY);
    else if (right && top)
        target = CCPoint(rightX, topY);
    else if (right && bottom)
        target = CCPoint(rightX, bottomY);
    else if (top || bottom)
        target = CCPoint(pos.x, centredY);
    else
        target = CCPoint(centredX, pos.y);
    runAction(CCSpawn::create(CCScaleTo::create(time, s), CCMoveTo::create(time, target), done, nullptr));
}

CCScaleToPanZoom* CCScaleToPanZoom::create(float duration, float scale)
{
    CCScaleToPanZoom* action = new CCScaleToPanZoom();
    action->initWithTime(duration, scale);
    action->autorelease();
    return action;
}

CCObject* CCScaleToPanZoom::copyWithZone(CCZone* zone)
{
    // The copy keeps this class, so a copied action still honours the pan area.
    if (zone && zone->m_pCopyObject)
        return CCScaleTo::copyWithZone(zone);
    // Placing a new object of this class in the zone makes the base fill it in instead of creating
    // a plain CCScaleTo.
    CCScaleToPanZoom* copy = new CCScaleToPanZoom();
    CCZone own(copy);
    return CCScaleTo::copyWithZone(&own);
}

void CCScaleToPanZoom::update(float t)
{
    CCLayerPanZoom* layer = dynamic_cast<CCLayerPanZoom*>(m_target);
    if (!layer)
        return;
    const float oldScale = layer->getScaleX();
    // t is the progress from 0 to 1: a start of 1 and a delta of 1 give 1.5 halfway.
    const float scale = m_startScaleX + t * m_deltaX;
    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    const CCPoint centre(win.width / 2, win.height / 2);
    const CCPoint fromAnchor = ccpSub(centre, layer->getAnchorPointInPoints());
    const CCPoint position = ccpSub(layer->getPosition(), ccpMult(fromAnchor, scale - oldScale));
    // The scale goes first because setPositionInPanArea checks the edges with the bounding box at
    // its new size.
    layer->setScaleClamped(scale);
    layer->setPositionInPanArea(position);
}

}  // namespace extension
}  // namespace engine
