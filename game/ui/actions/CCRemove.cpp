/*
 * An instant action that does all its work on starting and keeps no state of its own.
 */
#include "game/ui/actions/CCRemove.h"

#include "engine/scene/CCNode.h"

using namespace engine;

CCRemove* CCRemove::create()
{
    CCRemove* action = new CCRemove();
    action->autorelease();
    return action;
}

CCObject* CCRemove::copyWithZone(CCZone* zone)
{
    CCZone own;
    CCRemove* copy = nullptr;
    if (zone && zone->m_pCopyObject) {
        copy = static_cast<CCRemove*>(zone->m_pCopyObject);
    } else {
        copy = new CCRemove();
        own.m_pCopyObject = copy;
        zone = &own;
    }
    CCActionInstant::copyWithZone(zone);
    return copy;
}

void CCRemove::startWithTarget(CCNode* target)
{
    // The base class gets the target first, because the removal may drop the last reference to it.
    CCActionInstant::startWithTarget(target);
    if (target)
        target->removeFromParentAndCleanup(true);
}

CCFiniteTimeAction* CCRemove::reverse()
{
    CCRemove* copy = static_cast<CCRemove*>(this->copy());
    // copy() hands over an owned reference, which autorelease balances.
    copy->autorelease();
    return copy;
}
