/*
 * Lays items out from left to right in a container that slides under the finger. The container's x
 * rests between 0, the start, and minX(), the end, so going on through the list means a smaller x.
 * touchMoved places the container directly, touchEnded chooses where it rests and settleAt
 * animates it there, while the wheel jumps to a stop at once. In all of these the background goes
 * along, kBackgroundMargin to the left of the container.
 */
#include "game/ui/lists/HGHList.h"

#include <algorithm>
#include <cmath>

#include "engine/actions/CCActionEase.h"
#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/platform/CCTouch.h"
#include "engine/sprites/CCSprite.h"
#include "game/ui/lists/HGDragMath.h"
#include "game/ui/lists/HGListContainer.h"

using namespace engine;

namespace {

// Where the items rest with `item`'s left edge at the list's.
float itemStop(CCNode* item)
{
    // An item whose left edge lies at 250 in the container rests at container x -250.
    return -item->boundingBox().origin.x;
}

}  // namespace

HGHList* HGHList::create()
{
    return createList<HGHList>();
}

float HGHList::minX() const
{
    // A list 300 wide over 1000 points of items gives -700. Items narrower than the list give 0,
    // so both ends coincide.
    return std::min(0.0f, getContentSize().width - m_container->getContentSize().width);
}

void HGHList::updateCurrentPage()
{
    const float x = m_container->getPositionX();
    const float width = getContentSize().width;
    // At width 300, x = -650 is page 2, the cast dropping the fraction; -1 marks items pulled past
    // the start.
    if (x > 0)
        currentPage = -1;
    else
        currentPage = width > 0 ? static_cast<int>(-x / width) : 0;
}

void HGHList::addItem(CCNode* node)
{
    if (!node)
        return;
    const CCRect box = node->boundingBox();
    const CCSize& old = m_container->getContentSize();
    // Left edge at the strip's end after the inset, top edge at the list's top.
    const CCPoint& at = node->getPosition();
    // Shifts the node by the gap between its box and its place, whatever its anchor. With 200
    // points filled, padding 10 and a box starting at -50, it moves 260 and its left edge lands at
    // 210.
    node->setPosition(CCPoint(at.x + (old.width + m_padding - box.origin.x),
        at.y + (getContentSize().height - (box.origin.y + box.size.height))));
    m_container->addChild(node);
    // The padding is not counted in the width, so it insets the row once instead of parting the
    // items: two items 100 wide with padding 10 start at 10 and 110.
    m_container->setContentSize(CCSize(old.width + box.size.width, std::max(old.height, box.size.height)));
}

void HGHList::removeAllItems()
{
    // Ends a drag under way, so that its release does not settle the emptied list.
    m_dragging = false;
    m_container->removeAllChildrenWithCleanup(true);
    m_container->setPosition(CCPoint(0, 0));
    updateCurrentPage();
    m_container->setContentSize(CCSize(0, 0));
    if (m_background) {
        m_background->setPosition(CCPoint(-kBackgroundMargin, 0));
        m_background->setTextureRect(CCRect(0, 0, 2 * kBackgroundMargin, getContentSize().height));
    }
}

void HGHList::scrollToPage(int page)
{
    currentPage = page;
    const CCPoint& at = m_container->getPosition();
    if (page < 0) {
        m_container->setPosition(CCPoint(-1, at.y));
        return;
    }
    // A page step is the list's width plus one: at width 300, page 2 aims for -602, held at minX()
    // when the items end sooner.
    const float x = std::max(-page * (getContentSize().width + 1), minX());
    m_container->runAction(CCMoveTo::create(kSettleSeconds, CCPoint(x, at.y)));
}

void HGHList::scrollBy(float forward)
{
    m_container->stopAllActions();
    if (m_background)
        m_background->stopAllActions();
    // With items 150 wide, a notch of 60 from x 0 aims for -60, whose nearest stop is 0 again. The
    // direction rules that out, so the list goes to -150 and a single notch still moves it.
    const CCPoint at = m_container->getPosition();
    // The items rest where a release leaves them, an item's left edge at
    // the list's: the next one in the wheel's direction.
    const float x = hgNearestStop(
        m_container->getChildren(), at.x - forward, forward > 0 ? -1 : 1, minX(), 0.0f, itemStop);
    m_container->setPosition(CCPoint(x, at.y));
    updateCurrentPage();
    if (m_background)
        m_background->setPosition(CCPoint(x - kBackgroundMargin, at.y));
}

void HGHList::fitBackground()
{
    if (!m_background)
        return;
    const CCPoint& at = m_container->getPosition();
    m_background->setPosition(CCPoint(at.x - kBackgroundMargin, at.y));
    // Items 1000 wide need a rect of 3048, with 1024 more at each end.
    m_background->setTextureRect(
        CCRect(0, 0, m_container->getContentSize().width + 2 * kBackgroundMargin, getContentSize().height));
}

bool HGHList::touchBegan(CCTouch* touch, CCEvent*)
{
    return startDrag(touch, true);
}

void HGHList::touchMoved(CCTouch* touch, CCEvent* event)
{
    if (!followDrag(touch, event))
        return;
    float dx = touch->getLocation().x - m_touchStart.x;
    const float newX = m_containerStart.x + dx;
    // From a start of -100, a finger 150 to the right would reach 50. The first 100 count in full
    // and the other 50 at 0.3, so dx becomes 115 and the container stands at 15.
    if (newX < minX())
        dx = hgDampedOffset(dx, m_containerStart.x, minX());
    else if (newX > 0)
        dx = hgDampedOffset(dx, m_containerStart.x, 0.0f);
    m_container->setPosition(CCPoint(m_containerStart.x + dx, m_containerStart.y));
    updateCurrentPage();
    if (m_background)
        m_background->setPosition(CCPoint(m_containerStart.x + dx - kBackgroundMargin, m_containerStart.y));
}

void HGHList::touchEnded(CCTouch* touch, CCEvent* event)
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
    const float low = minX();
    const float start = m_containerStart.x;
    // A tap leaves the items where it found them (back there if the press
    // wandered a little).
    if (tapKeepsPlace(start, low, 0.0f)) {
        settleAt(start);
        return;
    }
    const float v = hgGestureSpeed(touch->getLocation().x - m_touchStart.x, m_touchTime);
    // A drag averaging -500 points a second aims 100 points further on than where the finger left
    // the items. A tap that gets here throws nothing.
    const float thrown = isTap() ? start : m_container->getPositionX() + kThrowFactor * v;

    const float target = hgNearestStop(m_container->getChildren(), thrown, 0, low, 0.0f, itemStop);

    // Stops are clamped to the ends, so comparing for equality is enough. When the items fit the
    // list, low is 0 and both ends are one place; the side the throw went past then tells which
    // end to report.
    if (target == low) {
        if (getContentSize().width - m_container->getContentSize().width >= 0) {
            if (thrown < low)
                onReachStart();
            if (thrown > 0)
                onReachEnd();
        } else {
            onReachEnd();
        }
    } else if (target == 0) {
        onReachStart();
    }
    settleAt(target);
}

void HGHList::settleAt(float target)
{
    // No action for a move of no length, but the page must still be brought up to date.
    if (m_container->getPositionX() == target) {
        updateCurrentPage();
        return;
    }
    const float y = m_container->getPositionY();
    m_container->runAction(CCSequence::create(
        CCEaseOut::create(CCMoveTo::create(kSettleSeconds, CCPoint(target, y)), kSettleEaseRate),
        CCCallFunc::create(this, CC_CALLFUNC_HANDLER(HGHList::updateCurrentPage)), nullptr));
    // Same time and easing as the container, or the background would slide against the items.
    if (m_background)
        m_background->runAction(CCEaseOut::create(
            CCMoveTo::create(kSettleSeconds, CCPoint(target - kBackgroundMargin, y)), kSettleEaseRate));
}

void HGHList::draw()
{
    CCArray* items = m_container->getChildren();
    if (!m_clippingEnabled || !items || items->count() == 0)
        return;
    const CCRect clip = getClippingRect();
    const HGRowGeometry geometry(m_container);
    CCObject* each = nullptr;
    CCARRAY_FOREACH(items, each)
    {
        CCNode* item = static_cast<CCNode*>(each);
        const CCRect r = geometry.rowRect(item);
        // An item reaching no more than one point into the clip's left side counts as outside.
        const bool shows =
            r.origin.x < clip.origin.x + clip.size.width && r.origin.x + r.size.width - 1 > clip.origin.x;
        // While clipping is on, this overrides any visibility set on an item elsewhere.
        if (item->isVisible() != shows)
            item->setVisible(shows);
    }
}
