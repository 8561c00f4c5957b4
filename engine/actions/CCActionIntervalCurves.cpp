// Property actions along a path: jumps and Bezier curves.

#include <cmath>
#include <memory>

#include "engine/actions/ActionCopying.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/render/CCProtocols.h"
#include "engine/scene/CCNode.h"

namespace engine {

using actions_detail::copyTarget;
using actions_detail::make;

// ---------------------------------------------------------------------------
// CCJumpBy, CCJumpTo

CCJumpBy* CCJumpBy::create(float duration, const CCPoint& position, float height, unsigned int jumps)
{
    return make<CCJumpBy>(duration, position, height, jumps);
}

bool CCJumpBy::initWithDuration(float duration, const CCPoint& position, float height, unsigned int jumps)
{
    initWithTime(duration);
    m_delta = position;
    m_height = height;
    // Zero jumps are allowed: the hop term in update() is then 0 and the target moves in a
    // straight line.
    m_jumps = jumps;
    return true;
}

CCObject* CCJumpBy::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCJumpBy* copy = copyTarget<CCJumpBy>(zone, own);
    CCActionInterval::copyWithZone(zone);
    copy->CCJumpBy::initWithDuration(m_duration, m_delta, m_height, m_jumps);
    return copy;
}

void CCJumpBy::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    // Later positions are computed from this point, not from the target's current one, so other
    // movement of the target during the jump is overwritten. The target must not be null.
    m_startPosition = target->getPosition();
}

void CCJumpBy::update(float t)
{
    if (!m_target)
        return;
    // The fraction is the position within the current hop, and 4 * f * (1 - f) rises from 0 to 1
    // at the middle and falls back. With height 50 and 2 jumps, t = 0.25 gives a fraction of 0.5
    // and the full 50; t = 0.5 and t = 1 give 0, so the jump ends exactly on the change.
    float frac = std::fmod(t * static_cast<float>(m_jumps), 1.0f);
    float y = m_height * 4.0f * frac * (1.0f - frac) + m_delta.y * t;
    float x = m_delta.x * t;
    m_target->setPosition(CCPoint(m_startPosition.x + x, m_startPosition.y + y));
}

CCActionInterval* CCJumpBy::reverse()
{
    // Only the movement is negated. The height keeps its sign, so the way back hops in the same
    // direction.
    return create(m_duration, CCPoint(-m_delta.x, -m_delta.y), m_height, m_jumps);
}

CCJumpTo* CCJumpTo::create(float duration, const CCPoint& position, float height, unsigned int jumps)
{
    return make<CCJumpTo>(duration, position, height, jumps);
}

bool CCJumpTo::initWithDuration(float duration, const CCPoint& position, float height, unsigned int jumps)
{
    CCJumpBy::initWithDuration(duration, position, height, jumps);
    m_endPosition = position;
    return true;
}

CCObject* CCJumpTo::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCJumpTo* copy = copyTarget<CCJumpTo>(zone, own);
    CCJumpBy::copyWithZone(zone);
    // Passes the absolute end position, because after a start m_delta holds only the distance from
    // that start.
    copy->initWithDuration(m_duration, m_endPosition, m_height, m_jumps);
    return copy;
}

void CCJumpTo::startWithTarget(CCNode* target)
{
    // The base call must come first, as it records the start position used below. An end x of 100
    // gives a change of 70 from a start at 30, and 0 when restarted at 100.
    CCJumpBy::startWithTarget(target);
    m_delta = CCPoint(m_endPosition.x - m_startPosition.x, m_endPosition.y - m_startPosition.y);
}

// ---------------------------------------------------------------------------
// CCBezierBy, CCBezierTo

namespace {

// One coordinate of a cubic Bezier curve that starts at 0.
float bezierAt(float c1, float c2, float end, float t)
{
    // The first term stands for the start point, which is 0 and adds nothing. At t = 0.5 the
    // weights of c1, c2 and end are 0.375, 0.375 and 0.125, so 0, 8 and 8 give 4.
    return std::pow(1.0f - t, 3.0f) * 0.0f + 3.0f * t * (1.0f - t) * (1.0f - t) * c1 +
        3.0f * t * t * (1.0f - t) * c2 + std::pow(t, 3.0f) * end;
}

CCPoint minus(const CCPoint& a, const CCPoint& b)
{
    return CCPoint(a.x - b.x, a.y - b.y);
}

}  // namespace

CCBezierBy* CCBezierBy::create(float duration, const ccBezierConfig& config)
{
    return make<CCBezierBy>(duration, config);
}

bool CCBezierBy::initWithDuration(float duration, const ccBezierConfig& config)
{
    initWithTime(duration);
    m_config = config;
    return true;
}

CCObject* CCBezierBy::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCBezierBy* copy = copyTarget<CCBezierBy>(zone, own);
    CCActionInterval::copyWithZone(zone);
    copy->CCBezierBy::initWithDuration(m_duration, m_config);
    return copy;
}

void CCBezierBy::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    m_startPosition = target->getPosition();
}

void CCBezierBy::update(float t)
{
    if (!m_target)
        return;
    float x = bezierAt(m_config.controlPoint_1.x, m_config.controlPoint_2.x, m_config.endPosition.x, t);
    float y = bezierAt(m_config.controlPoint_1.y, m_config.controlPoint_2.y, m_config.endPosition.y, t);
    // The curve is computed as an offset from 0, so the recorded start has to be added.
    m_target->setPosition(CCPoint(m_startPosition.x + x, m_startPosition.y + y));
}

CCActionInterval* CCBezierBy::reverse()
{
    // Running backwards makes the old end the new origin, so the control points swap places and
    // are measured from there. In one coordinate, control points 2 and 7 with end 10 become -3 and
    // -8 with end -10.
    ccBezierConfig reversed;
    reversed.endPosition = CCPoint(-m_config.endPosition.x, -m_config.endPosition.y);
    reversed.controlPoint_1 = minus(m_config.controlPoint_2, m_config.endPosition);
    reversed.controlPoint_2 = minus(m_config.controlPoint_1, m_config.endPosition);
    return CCBezierBy::create(m_duration, reversed);
}

CCBezierTo* CCBezierTo::create(float duration, const ccBezierConfig& config)
{
    return make<CCBezierTo>(duration, config);
}

bool CCBezierTo::initWithDuration(float duration, const ccBezierConfig& config)
{
    CCBezierBy::initWithDuration(duration, config);
    // Keeps the absolute points apart from m_config, which each start overwrites with relative
    // ones.
    m_toConfig = config;
    return true;
}

CCObject* CCBezierTo::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCBezierTo* copy = copyTarget<CCBezierTo>(zone, own);
    CCBezierBy::copyWithZone(zone);
    // Uses the absolute points, so a copy of a running action can start from any position.
    copy->initWithDuration(m_duration, m_toConfig);
    return copy;
}

void CCBezierTo::startWithTarget(CCNode* target)
{
    // Has to run before the subtractions, which need the start position it records. The inherited
    // update() then works on the relative points.
    CCBezierBy::startWithTarget(target);
    m_config.endPosition = minus(m_toConfig.endPosition, m_startPosition);
    m_config.controlPoint_1 = minus(m_toConfig.controlPoint_1, m_startPosition);
    m_config.controlPoint_2 = minus(m_toConfig.controlPoint_2, m_startPosition);
}

}  // namespace engine
