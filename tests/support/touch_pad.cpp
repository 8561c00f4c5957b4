/*
 * Turns finger movements into touch sets for the director's dispatcher. Taps and drags are built
 * from touch, which keeps one touch object for each finger that is down in m_down, from the first
 * phase to the last. A drag may step the shared display link between its phases.
 */
#include "support/touch_pad.h"

#include <gtest/gtest.h>

#include "engine/base/CCSet.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/platform/CCTouch.h"
#include "engine/platform/desktop/CCDisplayLinkDriver.h"
#include "engine/scene/CCDirector.h"
#include "support/node_search.h"
#include "support/scene_fixture.h"

namespace vmtest {

namespace {

// Any phase other than began or moved lifts the finger, which matches dispatchTouches, where an
// unknown phase cancels.
bool isEnd(int phase)
{
    return phase != engine::kCCTouchBegan && phase != engine::kCCTouchMoved;
}

// A failed ASSERT returns from this helper only, so drag wraps the call to stop as well.
void stepFrames(int count)
{
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(engine::CCDisplayLinkDriver::sharedDriver()->stepFrame());
}

}  // namespace

TouchPad::~TouchPad()
{
    for (auto& entry : m_down)
        entry.second->release();
}

void TouchPad::touch(int phase, const engine::CCPoint& at, int finger)
{
    auto it = m_down.find(finger);
    if (phase == engine::kCCTouchBegan) {
        if (it != m_down.end()) {
            ADD_FAILURE() << "finger " << finger << " is down already";
            return;
        }
        // The map owns the reference that new gives; the lifting phase or the destructor releases
        // it.
        it = m_down.emplace(finger, new engine::CCTouch()).first;
    } else if (it == m_down.end()) {
        ADD_FAILURE() << "finger " << finger << " is not down";
        return;
    }
    engine::CCDirector* director = engine::CCDirector::sharedDirector();
    engine::CCTouch* touch = it->second;
    // The view's points have their origin at the top left.
    touch->setTouchInfo(finger, at.x, director->getWinSize().height - at.y);
    engine::CCSet* set = new engine::CCSet();
    set->addObject(touch);
    if (isEnd(phase)) {
        // The set keeps the touch for the dispatch; the finger is gone.
        m_down.erase(it);
        touch->release();
    }
    // The finger is already out of the map here, so a handler that asks isDown during the last
    // phase gets false.
    dispatchTouches(director->getTouchDispatcher(), phase, set);
    set->release();
}

void TouchPad::tap(const engine::CCPoint& at, int finger)
{
    touch(engine::kCCTouchBegan, at, finger);
    touch(engine::kCCTouchEnded, at, finger);
}

void TouchPad::tap(engine::CCNode* node, int finger)
{
    ASSERT_NE(node, nullptr) << "nothing to tap";
    tap(centreOf(node), finger);
}

void TouchPad::drag(const engine::CCPoint& from, const engine::CCPoint& to, int moves, int framesPerMove)
{
    touch(engine::kCCTouchBegan, from, 0);
    ASSERT_NO_FATAL_FAILURE(stepFrames(framesPerMove));
    // From x 0 to 100 in 4 moves the finger visits 25, 50, 75 and 100. With 0 moves the loop and
    // its division are skipped.
    for (int i = 1; i <= moves; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(moves);
        touch(engine::kCCTouchMoved,
            engine::CCPoint(from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f), 0);
        ASSERT_NO_FATAL_FAILURE(stepFrames(framesPerMove));
    }
    touch(engine::kCCTouchEnded, to, 0);
}

void TouchPad::drag(engine::CCNode* node, const engine::CCPoint& to, int moves, int framesPerMove)
{
    ASSERT_NE(node, nullptr) << "nothing to drag";
    drag(centreOf(node), to, moves, framesPerMove);
}

}  // namespace vmtest
