/*
 * Interpolates a target's rotation linearly towards a fixed angle. The start and the difference
 * are taken when the action starts, so one action can run again from wherever its target then
 * stands. From 30 to 90 degrees the difference is 60, and t = 0.5 sets 60.
 */
#include "engine/layout/CCBRotateTo.h"

#include <memory>

#include "engine/scene/CCNode.h"

namespace engine {
namespace extension {

CCBRotateTo* CCBRotateTo::create(float duration, float angle)
{
    CCBRotateTo* action = new CCBRotateTo();
    action->initWithDuration(duration, angle);
    action->autorelease();
    return action;
}

bool CCBRotateTo::initWithDuration(float duration, float angle)
{
    initWithTime(duration);
    m_fDstAngle = angle;
    return true;
}

CCObject* CCBRotateTo::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCBRotateTo* copy = nullptr;
    // An object in the zone was made by a subclass's copy; it is filled in here and not made anew.
    // The copy is not autoreleased.
    if (zone && zone->m_pCopyObject) {
        copy = static_cast<CCBRotateTo*>(zone->m_pCopyObject);
    } else {
        copy = new CCBRotateTo();
        own.reset(new CCZone(copy));
        zone = own.get();
    }
    CCActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_duration, m_fDstAngle);
    return copy;
}

void CCBRotateTo::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    m_fStartAngle = target->getRotation();
    m_fDiffAngle = m_fDstAngle - m_fStartAngle;
}

void CCBRotateTo::update(float t)
{
    if (m_target)
        m_target->setRotation(m_fStartAngle + m_fDiffAngle * t);
}

}  // namespace extension
}  // namespace engine
