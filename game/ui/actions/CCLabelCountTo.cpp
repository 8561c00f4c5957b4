/*
 * Animates a label's number from what it shows to a target value. The start is read from the
 * label's text when the action begins, and each update writes an interpolated whole number back.
 */
#include "game/ui/actions/CCLabelCountTo.h"

#include <cstdio>
#include <cstdlib>

#include "engine/render/CCProtocols.h"
#include "engine/scene/CCNode.h"

using namespace engine;

CCLabelCountTo* CCLabelCountTo::create(float duration, int target)
{
    CCLabelCountTo* action = new CCLabelCountTo();
    action->initWithDuration(duration, target);
    action->autorelease();
    return action;
}

bool CCLabelCountTo::initWithDuration(float duration, int target)
{
    initWithTime(duration);
    m_targetValue = target;
    return true;
}

CCObject* CCLabelCountTo::copyWithZone(CCZone* zone)
{
    // A subclass passes a zone already holding its own new object, and this class only fills in
    // its part; otherwise the copy is made here and the caller owns it.
    CCZone own;
    CCLabelCountTo* copy = nullptr;
    if (zone && zone->m_pCopyObject) {
        copy = static_cast<CCLabelCountTo*>(zone->m_pCopyObject);
    } else {
        copy = new CCLabelCountTo();
        own.m_pCopyObject = copy;
        zone = &own;
    }
    CCActionInterval::copyWithZone(zone);
    copy->m_targetValue = m_targetValue;
    return copy;
}

void CCLabelCountTo::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    m_startValue = 0;
    if (CCLabelProtocol* label = dynamic_cast<CCLabelProtocol*>(target)) {
        const char* text = label->getString();
        // Parsing stops at the first non-digit, so "12 coins" starts at 12 and text without a
        // leading number at 0.
        if (text)
            m_startValue = std::atoi(text);
    }
}

void CCLabelCountTo::update(float t)
{
    CCLabelProtocol* label = dynamic_cast<CCLabelProtocol*>(m_target);
    if (!label)
        return;
    // The difference is taken in 64 bits so that counting across the whole
    // int range cannot overflow; the sum is single precision, as the counters
    // were always stepped.
    const float change = static_cast<float>(static_cast<int64_t>(m_targetValue) - m_startValue);
    // From 100 to 250 at t = 0.5, the change is 150 and the sum 175.
    const float sum = static_cast<float>(m_startValue) + change * t;
    int value = 0;
    // Converting a float outside the int range is undefined, so the ends are clamped before the
    // cast.
    if (sum >= 2147483647.0f)
        value = INT32_MAX;
    else if (sum <= -2147483648.0f)
        value = INT32_MIN;
    else
        value = static_cast<int>(sum);
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    label->setString(text);
}
