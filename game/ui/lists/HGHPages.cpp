/*
 * Shows a wide content node through a clipped window and moves it sideways by finger, wheel or
 * call. The content's x runs from 0 at the first page down to minX() at the right end, and
 * updatePage() derives currentPage and the arrows from it. touchBegan notes where the finger and
 * the content start, touchMoved places the content relative to both, and touchEnded eases it to
 * the page nearest to where the throw would carry it. Until onSceneEnter has found the content by
 * its tag, there is nothing to move.
 */
#include "game/ui/lists/HGHPages.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/actions/CCActionEase.h"
#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/platform/CCTouch.h"
#include "game/ui/lists/HGDragMath.h"

using namespace engine;

namespace {

const float kSettleSeconds = 0.5f;
const float kSettleEaseRate = 2.0f;
const float kThrowFactor = 0.2f;
// Horizontal points after which a touch counts as a swipe.
const int kSwipePoints = 3;

}  // namespace

HGHPages* HGHPages::create()
{
    HGHPages* pages = new HGHPages();
    if (!pages->init()) {
        delete pages;
        return nullptr;
    }
    pages->autorelease();
    return pages;
}

bool HGHPages::init()
{
    if (!HGUILayer::init())
        return false;
    setClippingEnabled(true);
    return true;
}

float HGHPages::minX() const
{
    const float contentWidth = m_content ? m_content->getContentSize().width : 0.0f;
    // Content 1000 wide in a 320 window gives -680; content narrower than the window gives 0 and
    // so has no room to scroll.
    return std::min(0.0f, getContentSize().width - contentWidth);
}

float HGHPages::pageX(int page) const
{
    if (page < 0)
        return -1.0f;
    // A page step is the window width plus one point, held at the right end: for 1000 in 320, page
    // 2 is at -642, and page 3 would be at -963 but stops at -680.
    return std::max(-page * (getContentSize().width + 1), minX());
}

int HGHPages::lastPage() const
{
    const float width = getContentSize().width + 1;
    // For 1000 in 320 this is ceil(680 / 321) = 3, the page that pageX() holds at the right end. A
    // window without width gives 0.
    return width > 1 ? static_cast<int>(std::ceil(-minX() / width)) : 0;
}

void HGHPages::onSceneEnter()
{
    HGUILayer::onSceneEnter();
    setTouchEnabled(true);
    m_content = getChildByTag(0);
    m_previousArrow = getChildByTag(1);
    m_nextArrow = getChildByTag(2);
    if (!scrollEnabled) {
        if (m_previousArrow)
            m_previousArrow->setVisible(false);
        if (m_nextArrow)
            m_nextArrow->setVisible(false);
    }
}

void HGHPages::setPage(int page)
{
    currentPage = page;
    if (m_content)
        m_content->setPosition(CCPoint(pageX(page), m_content->getPositionY()));
    updatePage();
}

void HGHPages::scrollToPage(int page)
{
    // Set before the move has finished, so a wheel notch that arrives meanwhile counts on from the
    // target page.
    currentPage = page;
    if (!m_content)
        return;
    const float y = m_content->getPositionY();
    if (page < 0) {
        m_content->setPosition(CCPoint(-1, y));
        return;
    }
    m_content->runAction(CCSequence::create(CCMoveTo::create(kSettleSeconds, CCPoint(pageX(page), y)),
        CCCallFunc::create(this, CC_CALLFUNC_HANDLER(HGHPages::updatePage)), nullptr));
}

void HGHPages::updatePage()
{
    if (!m_content)
        return;
    const float x = m_content->getPositionX();
    const float width = getContentSize().width;
    if (x > 0)
        currentPage = -1;
    else
        currentPage = width > 0 ? static_cast<int>(-x / width) : 0;
    if (m_previousArrow)
        m_previousArrow->setVisible(scrollEnabled && x < 0);
    if (m_nextArrow)
        m_nextArrow->setVisible(scrollEnabled && x > minX());
}

bool HGHPages::touchBegan(CCTouch* touch, CCEvent* event)
{
    (void)event;
    m_touchStart = touch->getLocation();
    // Cleared before the window test, so a touch that misses the window also forgets the last
    // swipe.
    moved = false;
    if (!getClippingRect().containsPoint(m_touchStart))
        return false;
    if (m_content) {
        // The finger catches content that is still easing; a running move would go on pulling it
        // away from the drag.
        m_content->stopAllActions();
        m_contentStart = m_content->getPosition();
    }
    m_tracking = true;
    ccGetTimeOfDay(&m_touchTime, nullptr);
    return true;
}

void HGHPages::touchMoved(CCTouch* touch, CCEvent* event)
{
    if (!m_tracking || !scrollEnabled || !m_content)
        return;
    const CCPoint location = touch->getLocation();
    // With outside dragging off, leaving the window counts as the release: the content settles and
    // later events of this touch are ignored.
    if (!dragOutsideEnabled && !getClippingRect().containsPoint(location)) {
        touchEnded(touch, event);
        m_tracking = false;
        return;
    }
    // The distance is truncated, so 2.9 points is still a tap. Once set, the flag stays set even
    // if the finger returns.
    if (std::abs(static_cast<int>(location.x - m_touchStart.x)) >= kSwipePoints)
        moved = true;
    // Measured from the touch start, not from the last move, so damping beyond an end does not
    // build up from move to move.
    float dx = location.x - m_touchStart.x;
    const float newX = m_contentStart.x + dx;
    if (newX < minX())
        dx = hgDampedOffset(dx, m_contentStart.x, minX());
    else if (newX > 0)
        dx = hgDampedOffset(dx, m_contentStart.x, 0.0f);
    m_content->setPosition(CCPoint(m_contentStart.x + dx, m_contentStart.y));
    updatePage();
}

void HGHPages::touchEnded(CCTouch* touch, CCEvent* event)
{
    (void)event;
    if (!m_tracking || !scrollEnabled || !m_content)
        return;
    m_tracking = false;
    // Off the scene (a button on the pages closed them): no settling, which
    // would hold the content for good.
    if (!isRunning())
        return;
    const float v = hgGestureSpeed(touch->getLocation().x - m_touchStart.x, m_touchTime);
    // A speed of -500 at x = -100 gives -200, and of the candidates 0, -321, -642 and -680 the
    // nearest is -321.
    const float thrown = m_content->getPositionX() + kThrowFactor * v;

    const float width = getContentSize().width;
    const float contentWidth = m_content->getContentSize().width;
    float target = 0.0f;
    const int w = static_cast<int>(width);
    const int cw = static_cast<int>(contentWidth);
    // Testing w as well keeps the modulo below from dividing by zero when the window is narrower
    // than one point.
    if (w > 0 && width > 0) {
        // A remainder above one point adds a page: 1000 in 320 leaves 40, so int(3.125 + 1) = 4
        // pages, the last at 320 - 1000 = -680.
        const int extra = cw % w > 1 ? 1 : 0;
        const int pages = static_cast<int>(contentWidth / width + extra);
        for (int i = 0; i < pages; ++i) {
            const float candidate = i == pages - 1 ? width - contentWidth : -i * (width + 1);
            if (i == 0 || std::fabs(candidate - thrown) < std::fabs(target - thrown))
                target = candidate;
        }
    }
    // Content 200 wide in a 320 window has the single candidate 120, which is brought back to 0
    // here.
    if (target < minX())
        target = minX();
    else if (target > 0)
        target = 0;
    const float y = m_content->getPositionY();
    m_content->runAction(CCSequence::create(
        CCEaseOut::create(CCMoveTo::create(kSettleSeconds, CCPoint(target, y)), kSettleEaseRate),
        CCCallFunc::create(this, CC_CALLFUNC_HANDLER(HGHPages::updatePage)), nullptr));
}

bool HGHPages::wheelTurned(const CCPoint& at, float dx, float dy)
{
    if (!scrollEnabled || !m_content || !isShownWithParents() || !getClippingRect().containsPoint(at))
        return false;
    const float forward = dx - dy;
    const int page = std::min(std::max(currentPage + (forward > 0 ? 1 : -1), 0), lastPage());
    if (forward != 0.0f && page != currentPage)
        scrollToPage(page);
    // True at the first and last page too, where the notch turns nothing.
    return true;
}
