/*
 * Scrolls a column of rows by moving one container, with y growing upwards: at minY() the first
 * row is at the list's top, and at maxY() the last is at its bottom, or the first still at the top
 * when the rows fit. touchMoved and touchEnded both measure from m_touchStart and
 * m_containerStart, and a release ends in settleAt. The wheel and scrollItemIntoView set the
 * position at once. The background is moved along with the container, while draw places the knob
 * and culls rows from wherever the container then stands.
 */
#include "game/ui/lists/HGVList.h"

#include <algorithm>
#include <cmath>

#include "engine/actions/CCActionEase.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/platform/CCTouch.h"
#include "engine/render/CCProtocols.h"
#include "engine/scene/CCLayer.h"
#include "engine/sprites/CCSprite.h"
#include "game/ui/lists/HGDragMath.h"
#include "game/ui/lists/HGListContainer.h"

using namespace engine;

HGVList::~HGVList()
{
    // Drops the reference setKnobImage took.
    if (m_knob)
        m_knob->release();
}

HGVList* HGVList::create()
{
    return createList<HGVList>();
}

bool HGVList::init()
{
    if (!HGDragList::init())
        return false;

    CCLayerColor* knob = CCLayerColor::create(ccColor4B {158, 58, 50, 255}, 15, 107);
    knob->setPosition(CCPoint(0, 0));
    knob->setAnchorPoint(CCPoint(0, 0));
    setKnobImage(knob);
    setTouchEnabled(true);
    return true;
}

float HGVList::minY() const
{
    // At this y the container's top edge meets the list's top. It is negative once the rows
    // outgrow the list: 500 of rows in a height of 300 gives -200.
    return getContentSize().height - m_container->getContentSize().height;
}

// Solves for the container's y. With a list height of 300, padding 10 and a row whose box ends at
// 190, the stop is 100. The result is not clamped, so callers must still apply the bounds.
float HGVList::rowStop(CCNode* row) const
{
    // The row's slot is the row and the padding above it; its box is where
    // it stands in the container, by its corner for a node that places
    // itself so (a layer) and by its anchor for the others.
    return getContentSize().height - (row->boundingBox().getMaxY() + m_padding);
}

float HGVList::maxY() const
{
    // Never below minY(), so a clamp to the pair is well defined. Rows that fit have equal bounds
    // and rest at the top: 200 of rows in a height of 300 gives 100 for both.
    return std::max(0.0f, minY());
}

void HGVList::placeBackground(float x, float y)
{
    // One margin below the container, to go with a texture rectangle two margins taller than the
    // rows.
    if (m_background)
        m_background->setPosition(CCPoint(x, y - kBackgroundMargin));
}

void HGVList::addItem(CCNode* node)
{
    if (!node)
        return;
    // Measured before the node moves: this box gives both the step and the shift to the
    // container's origin.
    const CCRect box = node->boundingBox();
    const float step = box.size.height + m_padding;
    CCArray* rows = m_container->getChildren();
    // The new row takes the container's bottom, so older rows go up by a step while the container
    // goes down by one, which cancels out on screen. In a 300 high list with padding 10, two rows
    // 90 high put the container at 200, then at 100; the first row moves from 0 to 100 inside it
    // and still shows at 200.
    if (rows && rows->count() > 0) {
        CCObject* each = nullptr;
        CCARRAY_FOREACH(rows, each)
        {
            CCNode* row = static_cast<CCNode*>(each);
            const CCPoint& at = row->getPosition();
            row->setPosition(CCPoint(at.x, at.y + step));
        }
    } else {
        m_container->setPosition(CCPoint(m_container->getPosition().x, getContentSize().height));
    }
    const CCPoint& at = m_container->getPosition();
    m_container->setPosition(CCPoint(at.x, at.y - step));

    const CCPoint& nodeAt = node->getPosition();
    // Subtracting the box's corner allows for the anchor: a centred node also lands with its lower
    // left corner at the origin.
    node->setPosition(CCPoint(nodeAt.x - box.origin.x, nodeAt.y - box.origin.y));
    m_container->addChild(node);

    const CCSize& old = m_container->getContentSize();
    const CCSize size(std::max(old.width, box.size.width), old.height + step);
    m_container->setContentSize(size);
    if ((size.width != m_recordedSize.width || size.height != m_recordedSize.height) && m_background) {
        placeBackground(m_container->getPosition().x, m_container->getPosition().y);
        m_background->setTextureRect(
            CCRect(0, 0, getContentSize().width, size.height + 2 * kBackgroundMargin));
    }
}

void HGVList::removeAllItems()
{
    // Otherwise the release of a finger still down would have touchEnded settle the emptied
    // container.
    m_dragging = false;
    m_container->removeAllChildrenWithCleanup(true);
    m_container->setPosition(CCPoint(0, 0));
    m_container->setContentSize(CCSize(0, 0));
    if (m_background) {
        m_background->setPosition(CCPoint(0, -kBackgroundMargin));
        m_background->setTextureRect(CCRect(0, 0, getContentSize().width, 2 * kBackgroundMargin));
        m_recordedSize = CCSize(0, 0);
    }
}

CCArray* HGVList::getVisibleItems()
{
    CCArray* visible = CCArray::create();
    CCObject* each = nullptr;
    CCARRAY_FOREACH(m_container->getChildren(), each)
    {
        // With clipping on this is the flag cullRows set at the last draw, so a move made since
        // then does not show in the answer.
        if (static_cast<CCNode*>(each)->isVisible())
            visible->addObject(each);
    }
    return visible;
}

void HGVList::scrollItemIntoView(CCNode* row)
{
    if (!row || row->getParent() != m_container)
        return;
    const CCRect box = row->boundingBox();
    const float height = getContentSize().height;
    const float y = m_container->getPositionY();
    float target = y;
    // Adding y turns the row's box into list coordinates. In a 300 high list at y -100, a row from
    // 50 to 140 stands at -50 to 40, so the target becomes -50 and its bottom meets the list's.
    if (y + box.origin.y + box.size.height > height || box.size.height > height)
        target = height - (box.origin.y + box.size.height);
    else if (y + box.origin.y < 0)
        target = -box.origin.y;
    target = std::min(std::max(target, minY()), maxY());
    if (target == y)
        return;
    m_container->stopAllActions();
    // A drag under way is dropped, so its release returns early in touchEnded and does not settle
    // the rows elsewhere.
    m_dragging = false;
    if (m_background)
        m_background->stopAllActions();
    m_container->setPosition(CCPoint(m_container->getPositionX(), target));
    placeBackground(m_container->getPositionX(), target);
}

void HGVList::scrollBy(float forward)
{
    // A settling move still running would overwrite the position set below. The background has its
    // own such action, so both are stopped.
    m_container->stopAllActions();
    if (m_background)
        m_background->stopAllActions();
    float target = m_container->getPositionY() + forward;
    // With paging the rows rest where a release would leave them: on the
    // next row in the wheel's direction, so a tap after the wheel does not
    // move them under the pointer.
    if (pagingEnabled)
        target = hgNearestStop(m_container->getChildren(), target, forward > 0 ? 1 : -1, minY(), maxY(),
            [this](CCNode* row) { return rowStop(row); });
    // Without paging this is the only limit on the turn, so the wheel stops at the ends where a
    // drag may overshoot.
    const float y = std::min(std::max(target, minY()), maxY());
    m_container->setPosition(CCPoint(m_container->getPositionX(), y));
    placeBackground(m_container->getPositionX(), y);
}

void HGVList::setKnobImage(CCNode* knob)
{
    if (m_knob) {
        removeChild(m_knob, true);
        m_knob->release();
    }
    m_knob = knob;
    if (!knob)
        return;
    // Keeps m_knob valid apart from the child list's own reference; the next call or the
    // destructor releases it.
    knob->retain();
    knob->setAnchorPoint(CCPoint(0, 0));
    // The knob starts invisible: touchBegan fades it in and settleAt fades it out.
    if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(knob))
        rgba->setOpacity(0);
    addChild(knob);
}

void HGVList::fitBackground()
{
    if (m_background) {
        placeBackground(m_container->getPosition().x, m_container->getPosition().y);
        m_background->setTextureRect(CCRect(
            0, 0, getContentSize().width, m_container->getContentSize().height + 2 * kBackgroundMargin));
    }
    m_recordedSize = m_container->getContentSize();
}

bool HGVList::touchBegan(CCTouch* touch, CCEvent*)
{
    if (!startDrag(touch, isVisible() && scrollEnabled))
        return false;
    if (m_knob)
        m_knob->runAction(CCFadeIn::create(m_knobFadeDuration));
    return true;
}

void HGVList::touchMoved(CCTouch* touch, CCEvent* event)
{
    if (!followDrag(touch, event))
        return;
    // The offset runs from the press, not from the last move, so damping is worked out afresh each
    // time and does not compound.
    float dy = touch->getLocation().y - m_touchStart.y;
    const float newY = m_containerStart.y + dy;
    if (newY < minY())
        dy = hgDampedOffset(dy, m_containerStart.y, minY());
    else if (newY > maxY())
        dy = hgDampedOffset(dy, m_containerStart.y, maxY());
    m_container->setPosition(CCPoint(m_containerStart.x, m_containerStart.y + dy));
    placeBackground(m_containerStart.x, m_containerStart.y + dy);
}

void HGVList::touchEnded(CCTouch* touch, CCEvent* event)
{
    (void)event;
    if (!m_dragging || !scrollEnabled)
        return;
    // The press ended the list's screen (a row's button closed its panel):
    // no settling, as an action on a node off the scene would hold it for
    // good.
    if (!isRunning()) {
        m_dragging = false;
        return;
    }
    const float low = minY();
    const float high = maxY();
    const float start = m_containerStart.y;
    // A tap leaves the rows where it found them (back there if the press
    // wandered a little): the rows never move under a click.
    if (tapKeepsPlace(start, low, high)) {
        settleAt(start);
        return;
    }
    const float v = hgGestureSpeed(touch->getLocation().y - m_touchStart.y, m_touchTime);
    // A tap that gets here has no throw, so only the paging snap and the clamp can move the rows.
    // A drag goes on from where the rows stand now.
    const float thrown = isTap() ? start : m_container->getPositionY() + kThrowFactor * v;

    float target = thrown;
    if (pagingEnabled)
        target = hgNearestStop(
            m_container->getChildren(), thrown, 0, low, high, [this](CCNode* row) { return rowStop(row); });
    // This also brings back rows dragged past an end: thrown to 40 with high at 0, they settle at
    // 0.
    if (target < low)
        target = low;
    else if (target > high)
        target = high;

    if (target == low) {
        if (low == high) {
            if (thrown < low)
                onReachEnd();
            if (thrown > low)
                onReachStart();
        } else {
            onReachStart();
        }
    } else if (target == high) {
        onReachEnd();
    }
    settleAt(target);
}

void HGVList::settleAt(float target)
{
    // Rows already at rest need no move, but the knob must still fade out after the touch.
    if (m_container->getPositionY() != target) {
        m_container->runAction(CCEaseOut::create(
            CCMoveTo::create(kSettleSeconds, CCPoint(m_container->getPositionX(), target)), kSettleEaseRate));
        // The same time and easing as the rows' move keep the background at its margin all the
        // way.
        if (m_background)
            m_background->runAction(
                CCEaseOut::create(CCMoveTo::create(kSettleSeconds,
                                      CCPoint(m_container->getPositionX(), target - kBackgroundMargin)),
                    kSettleEaseRate));
    }
    if (m_knob)
        m_knob->runAction(CCFadeOut::create(m_knobFadeDuration));
}

void HGVList::placeKnob()
{
    const float low = minY();
    const float high = maxY();
    const float y = std::min(std::max(m_container->getPositionY(), low), high);
    // 0 at the first rows and 1 at the last; equal bounds would divide by zero, so they give 0.
    // With 500 of rows in a 300 high list, y -100 gives 0.5, and a 107 high knob stands at 96.5,
    // half of its 193 of travel.
    const float f = high > low ? (y - low) / (high - low) : 0.0f;
    const CCSize& knob = m_knob->getContentSize();
    const CCSize& size = getContentSize();
    m_knob->setPosition(
        CCPoint(size.width - knob.width, (size.height - knob.height) - f * (size.height - knob.height)));
}

void HGVList::draw()
{
    // Placed at each draw from the container's actual position, so the knob follows drags, wheel
    // turns and settling moves alike.
    if (m_knob && scrollEnabled)
        placeKnob();
    cullRows();
}

// Keeps the visible rows as a band of indices, from begin up to but not including end. While a
// band is held, rows outside it count as hidden already and are left alone; once it is cleared,
// the next pass tests every row.
void HGVList::cullRows()
{
    CCArray* rows = m_container->getChildren();
    const unsigned int count = rows ? rows->count() : 0;
    if (!m_clippingEnabled || count == 0) {
        m_container->clearVisibleBand();
        return;
    }
    const CCRect clip = getClippingRect();
    const float clipBottom = clip.origin.y;
    const float clipTop = clip.origin.y + clip.size.height;
    const HGRowGeometry geometry(m_container);
    const unsigned int generation = m_container->generation();
    auto rowAt = [rows](unsigned int i) { return static_cast<CCNode*>(rows->objectAtIndex(i)); };
    // Sets one row's visibility by the test; false when showing it changed
    // the rows (a show handler may), which ends this pass.
    auto cull = [&](unsigned int i) {
        CCNode* row = rowAt(i);
        const CCRect r = geometry.rowRect(row);
        // Both tests are strict, so a row that only touches the clip's edge is hidden.
        const bool shows = r.origin.y < clipTop && r.origin.y + r.size.height > clipBottom;
        if (row->isVisible() != shows)
            row->setVisible(shows);
        return m_container->generation() == generation;
    };

    if (m_container->hasVisibleBand() && geometry.keepsOrder()) {
        // Rows stand top to bottom, so the visible ones form one band: find
        // its ends by bisection and touch only the rows entering or leaving.
        unsigned int lo = 0, hi = count;
        while (lo < hi) {  // first row whose top is at or below the clip's bottom
            const unsigned int mid = lo + (hi - lo) / 2;
            const CCRect r = geometry.rowRect(rowAt(mid));
            if (r.origin.y + r.size.height > clipBottom)
                lo = mid + 1;
            else
                hi = mid;
        }
        const unsigned int end = lo;
        lo = 0;
        hi = count;
        while (lo < hi) {  // first row whose bottom is below the clip's top
            const unsigned int mid = lo + (hi - lo) / 2;
            const CCRect r = geometry.rowRect(rowAt(mid));
            if (r.origin.y < clipTop)
                hi = mid;
            else
                lo = mid + 1;
        }
        // With the clip from 0 to 300 and rows 100 high, row 0 standing from 500 to 600, row 6 is
        // the first whose top is down at 0 and row 3 the first whose bottom is under 300: the band
        // is 3 to 6, showing rows 3, 4 and 5.
        const unsigned int begin = std::min(lo, end);
        const unsigned int oldBegin = std::min(m_container->bandBegin(), count);
        const unsigned int oldEnd = std::min(m_container->bandEnd(), count);
        // Rows that left the old band are hidden first, then the new band is shown. If a handler
        // changes the rows, the indices are stale, so the pass stops and drops the band.
        for (unsigned int i = oldBegin; i < oldEnd; ++i) {
            if ((i < begin || i >= end) && !cull(i))
                return m_container->clearVisibleBand();
        }
        for (unsigned int i = begin; i < end; ++i) {
            if (!cull(i))
                return m_container->clearVisibleBand();
        }
        m_container->setVisibleBand(begin, end, generation);
        return;
    }

    // Every row, as the rows may stand in any order; a band is kept for the
    // next frames only when they stand top to bottom.
    bool ordered = geometry.keepsOrder();
    float lastTop = 0.0f, lastBottom = 0.0f;
    unsigned int begin = count, end = 0;
    for (unsigned int i = 0; i < count; ++i) {
        const CCRect r = geometry.rowRect(rowAt(i));
        const float top = r.origin.y + r.size.height;
        // Equal edges still count as ordered: the bisection needs only that tops and bottoms never
        // rise from one row to the next.
        if (i > 0 && (top > lastTop || r.origin.y > lastBottom))
            ordered = false;
        lastTop = top;
        lastBottom = r.origin.y;
        if (!cull(i))
            return m_container->clearVisibleBand();
        if (rowAt(i)->isVisible()) {
            if (begin == count)
                begin = i;
            end = i + 1;
        }
    }
    // No visible row gives the empty band 0 to 0 instead of a begin past its end.
    if (begin == count)
        begin = end = 0;
    if (ordered)
        m_container->setVisibleBand(begin, end, generation);
    else
        m_container->clearVisibleBand();
}
