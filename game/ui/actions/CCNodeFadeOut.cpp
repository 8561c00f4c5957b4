/*
 * Takes a subtree from opaque to transparent through the fade in's static helpers, and builds that
 * same class as its reverse.
 */
#include "game/ui/actions/CCNodeFadeOut.h"

#include "game/ui/actions/CCNodeFadeIn.h"

using namespace engine;

CCNodeFadeOut* CCNodeFadeOut::create(float duration)
{
    CCNodeFadeOut* action = new CCNodeFadeOut();
    action->initWithTime(duration);
    action->autorelease();
    return action;
}

CCObject* CCNodeFadeOut::copyWithZone(CCZone* zone)
{
    CCZone own;
    CCNodeFadeOut* copy = nullptr;
    if (zone && zone->m_pCopyObject) {
        copy = static_cast<CCNodeFadeOut*>(zone->m_pCopyObject);
    } else {
        copy = new CCNodeFadeOut();
        own.m_pCopyObject = copy;
        zone = &own;
    }
    CCActionInterval::copyWithZone(zone);
    return copy;
}

void CCNodeFadeOut::update(float t)
{
    // The progress is turned round before the conversion: t = 0.75 becomes 0.25, which gives
    // 63.75, cut to 63.
    CCNodeFadeIn::setSubtreeOpacity(m_target, CCNodeFadeIn::opacityFor(1.0f - t));
}

CCActionInterval* CCNodeFadeOut::reverse()
{
    return CCNodeFadeIn::create(m_duration);
}
