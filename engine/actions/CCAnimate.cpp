// Frame animation on a sprite.

#include <cmath>
#include <memory>

#include "engine/actions/ActionCopying.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/sprites/CCAnimation.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrame.h"

namespace engine {

using actions_detail::autoreleasedCopy;
using actions_detail::copyTarget;

CCAnimate::CCAnimate() = default;

// Both references are owned by this object, and either can be null: the frame is kept only when
// the animation asks for restoring.
CCAnimate::~CCAnimate()
{
    if (m_animation)
        m_animation->release();
    if (m_origFrame)
        m_origFrame->release();
}

CCAnimate* CCAnimate::create(CCAnimation* animation)
{
    CCAnimate* animate = new CCAnimate();
    if (!animate->initWithAnimation(animation)) {
        // Initialisation fails before anything is retained and the object has not been handed out,
        // so it can be deleted directly.
        delete animate;
        return nullptr;
    }
    animate->autorelease();
    return animate;
}

// Prepares the duration over all loops and the table of start times that update searches. It can
// be called again on a used action, so earlier frames, counters and table entries are cleared.
bool CCAnimate::initWithAnimation(CCAnimation* animation)
{
    if (!animation)
        return false;

    const float single = animation->getDuration();
    initWithTime(single * static_cast<float>(animation->getLoops()));
    m_nextFrame = 0;
    setAnimation(animation);
    if (m_origFrame) {
        m_origFrame->release();
        m_origFrame = nullptr;
    }
    m_executedLoops = 0;

    // Frames added to the animation later get no split and are not shown.
    m_splitTimes.clear();
    CCArray* frames = animation->getFrames();
    const unsigned int count = frames ? frames->count() : 0;
    m_splitTimes.reserve(count);
    const float totalUnits = animation->getTotalDelayUnits();
    // The zero tests here and below avoid dividing by zero; in that case all start times become 0.
    const float unit = totalUnits != 0.0f ? single / totalUnits : 0.0f;
    float accumulated = 0.0f;
    for (unsigned int i = 0; i < count; ++i) {
        CCAnimationFrame* frame = static_cast<CCAnimationFrame*>(frames->objectAtIndex(i));
        // Each entry is the point within one loop at which a frame starts, as a fraction of 0 to
        // 1. Frames of 1, 2 and 1 units in a 2 second loop give 0, 0.25 and 0.75. The frame's own
        // delay is added afterwards, so it moves only the frames that follow.
        m_splitTimes.push_back(single != 0.0f ? (unit * accumulated) / single : 0.0f);
        accumulated += frame->getDelayUnits();
    }
    return true;
}

// Swaps the reference only; duration and start times are worked out in initWithAnimation.
// Retaining the new animation before releasing the old keeps it alive if the old one held the last
// reference to it.
void CCAnimate::setAnimation(CCAnimation* animation)
{
    if (animation == m_animation)
        return;
    if (animation)
        animation->retain();
    if (m_animation)
        m_animation->release();
    m_animation = animation;
}

CCObject* CCAnimate::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCAnimate* copy = copyTarget<CCAnimate>(zone, own);
    CCActionInterval::copyWithZone(zone);
    // The animation is copied as well, and the copy's start times are built from its own frames.
    copy->initWithAnimation(autoreleasedCopy(m_animation));
    return copy;
}

void CCAnimate::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    // The cast is unchecked, so the target has to be a CCSprite.
    CCSprite* sprite = static_cast<CCSprite*>(target);

    if (m_origFrame) {
        m_origFrame->release();
        m_origFrame = nullptr;
    }
    if (m_animation->getRestoreOriginalFrame()) {
        // The frame shown before the animation is retained, because the sprite will soon display
        // others and may let go of it.
        m_origFrame = sprite->displayFrame();
        if (m_origFrame)
            m_origFrame->retain();
    }
    m_nextFrame = 0;
    m_executedLoops = 0;
}

// The frame is put back before the base class is halted, since restoring it needs m_target.
void CCAnimate::halt()
{
    if (m_animation->getRestoreOriginalFrame() && m_target && m_origFrame)
        static_cast<CCSprite*>(m_target)->setDisplayFrame(m_origFrame);
    CCActionInterval::halt();
}

void CCAnimate::update(float t)
{
    if (!m_target)
        return;

    if (t < 1.0f) {
        // Turns overall progress into loops: with 3 loops, t = 0.5 becomes 1.5, the second loop at
        // its middle. Progress of exactly 1 skips this block, as its fraction would be 0 and point
        // to the start of a loop.
        t *= static_cast<float>(m_animation->getLoops());
        // A new loop starts over at the first frame.
        unsigned int loopNumber = static_cast<unsigned int>(t);
        if (loopNumber > m_executedLoops) {
            m_nextFrame = 0;
            ++m_executedLoops;
        }
        t = std::fmod(t, 1.0f);
    }

    CCArray* frames = m_animation->getFrames();
    const unsigned int count = frames ? frames->count() : 0;
    // Resumes at the first frame not yet shown and displays at most one per call, so a frame
    // already on screen isn't set again. The limit on the table size covers frames that have no
    // start time.
    for (unsigned int i = static_cast<unsigned int>(m_nextFrame); i < count && i < m_splitTimes.size(); ++i) {
        if (m_splitTimes[i] <= t) {
            CCAnimationFrame* frame = static_cast<CCAnimationFrame*>(frames->objectAtIndex(i));
            static_cast<CCSprite*>(m_target)->setDisplayFrame(frame->getSpriteFrame());
            m_nextFrame = static_cast<int>(i) + 1;
            break;
        }
    }
}

// Builds a new animation with copied frames in reverse order, leaving this one untouched. Each
// frame keeps its own delay units.
CCActionInterval* CCAnimate::reverse()
{
    CCArray* frames = m_animation->getFrames();
    const unsigned int count = frames ? frames->count() : 0;
    CCArray* reversed = CCArray::createWithCapacity(count);
    // Counting from count down to 1 and indexing with i - 1 keeps the unsigned counter from
    // wrapping below 0, also with no frames.
    for (unsigned int i = count; i > 0; --i) {
        CCAnimationFrame* frame = static_cast<CCAnimationFrame*>(frames->objectAtIndex(i - 1));
        reversed->addObject(autoreleasedCopy(frame));
    }

    CCAnimation* animation =
        CCAnimation::create(reversed, m_animation->getDelayPerUnit(), m_animation->getLoops());
    if (!animation)
        return nullptr;
    // The flag is not among the arguments of CCAnimation::create above, so it has to be carried
    // over separately.
    animation->setRestoreOriginalFrame(m_animation->getRestoreOriginalFrame());
    return create(animation);
}

}  // namespace engine
