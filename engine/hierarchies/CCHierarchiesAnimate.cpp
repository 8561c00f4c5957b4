/*
 * Plays a named frame range of a sprite animation as a timed action. initWithName looks the range
 * up and derives the duration, update turns progress into a frame for the target sprite, and
 * isDone keeps looping ranges running.
 */
#include "engine/hierarchies/CCHierarchiesAnimate.h"

#include <cmath>
#include <memory>

#include "engine/hierarchies/CCHierarchiesSprite.h"

namespace engine {

CCHierarchiesAnimate* CCHierarchiesAnimate::create(const char* name, CCHierarchiesSpriteAnimation* animation)
{
    CCHierarchiesAnimate* action = new CCHierarchiesAnimate();
    if (!action->initWithName(name, animation)) {
        action->release();
        return nullptr;
    }
    action->autorelease();
    return action;
}

bool CCHierarchiesAnimate::initWithName(const char* name, CCHierarchiesSpriteAnimation* animation)
{
    CCHierarchiesSpriteAnimation::AnimationInfo info;
    if (!animation || !name || !animation->getAnimation(name, info))
        return false;
    // Both ends count: frames 10 to 19 make 10 frames, which at a rate of 25 last 0.4 seconds.
    const unsigned int frames =
        static_cast<unsigned int>(info.endFrameIndex) - static_cast<unsigned int>(info.startFrameIndex) + 1u;
    const unsigned int rate = static_cast<unsigned int>(animation->getFrameRate());
    // Without a frame rate the animation never advances past its start.
    const float duration = rate ? static_cast<float>(frames) / static_cast<float>(rate) : HUGE_VALF;
    initWithTime(duration);
    m_pAnimation = animation;
    m_animationName = name;
    m_info = info;
    return true;
}

CCObject* CCHierarchiesAnimate::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCHierarchiesAnimate* copy = nullptr;
    if (zone && zone->m_pCopyObject) {
        copy = static_cast<CCHierarchiesAnimate*>(zone->m_pCopyObject);
    } else {
        copy = new CCHierarchiesAnimate();
        own.reset(new CCZone(copy));
        zone = own.get();
    }
    CCActionInterval::copyWithZone(zone);
    // The copy looks the name up again, which can fail. Only a copy made here is released then;
    // one passed in through the zone is left to the caller.
    if (!copy->initWithName(m_animationName.c_str(), m_pAnimation)) {
        if (own)
            copy->release();
        return nullptr;
    }
    return copy;
}

void CCHierarchiesAnimate::update(float t)
{
    const unsigned int start = static_cast<unsigned int>(m_info.startFrameIndex);
    const unsigned int span = static_cast<unsigned int>(m_info.endFrameIndex) - start;
    // For frames 10 to 19, t = 0.5 gives 14.5 and shows frame 14; the last frame appears only when
    // t reaches 1.
    const float frame = static_cast<float>(start) + static_cast<float>(span) * t;
    // Truncated to an unsigned frame; values outside its range saturate.
    unsigned int index = 0;
    if (frame >= 4294967296.0f)
        index = 0xFFFFFFFFu;
    else if (frame > 0.0f)
        index = static_cast<unsigned int>(frame);
    if (CCHierarchiesSprite* sprite = dynamic_cast<CCHierarchiesSprite*>(m_target))
        sprite->displayFrame(static_cast<int>(index));
}

bool CCHierarchiesAnimate::isDone()
{
    if (m_elapsed < m_duration)
        return false;
    if (!m_info.loop)
        return true;
    // Subtracting keeps the overshoot: 0.5 seconds into a 0.4 second loop resumes at 0.1. This
    // query therefore changes the action's state.
    m_elapsed -= m_duration;
    return false;
}

}  // namespace engine
