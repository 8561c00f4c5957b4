// Property actions: moves, rotations, scales, skews, jumps, Bezier curves,
// blinks, fades and tints.

#include <cmath>
#include <memory>

#include "engine/actions/ActionCopying.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/render/CCProtocols.h"
#include "engine/scene/CCNode.h"

namespace engine {

using actions_detail::copyTarget;

namespace {

// Brings a change of angle into -180..180 (180 itself stays).
float shortestTurn(float change)
{
    if (change > 180.0f)
        change -= 360.0f;
    if (change < -180.0f)
        change += 360.0f;
    return change;
}

// Values written to byte properties are truncated toward zero and keep
// their low 8 bits.
uint8_t lowByte(float value)
{
    return static_cast<uint8_t>(static_cast<int>(value) & 0xFF);
}

CCRGBAProtocol* rgba(CCNode* node)
{
    return node ? dynamic_cast<CCRGBAProtocol*>(node) : nullptr;
}

template <class T, class... Args> T* make(Args... args)
{
    T* action = new T();
    action->initWithDuration(args...);
    action->autorelease();
    return action;
}

}  // namespace

// ---------------------------------------------------------------------------
// CCMoveTo, CCMoveBy

CCMoveTo* CCMoveTo::create(float duration, const CCPoint& position)
{
    return make<CCMoveTo>(duration, position);
}

bool CCMoveTo::initWithDuration(float duration, const CCPoint& position)
{
    initWithTime(duration);
    m_endPosition = position;
    return true;
}

CCObject* CCMoveTo::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCMoveTo* copy = copyTarget<CCMoveTo>(zone, own);
    CCActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_duration, m_endPosition);
    return copy;
}

void CCMoveTo::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    m_startPosition = target->getPosition();
    m_delta = CCPoint(m_endPosition.x - m_startPosition.x, m_endPosition.y - m_startPosition.y);
}

void CCMoveTo::update(float t)
{
    if (m_target)
        m_target->setPosition(CCPoint(m_startPosition.x + m_delta.x * t, m_startPosition.y + m_delta.y * t));
}

CCMoveBy* CCMoveBy::create(float duration, const CCPoint& delta)
{
    return make<CCMoveBy>(duration, delta);
}

bool CCMoveBy::initWithDuration(float duration, const CCPoint& delta)
{
    initWithTime(duration);
    m_delta = delta;
    return true;
}

CCObject* CCMoveBy::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCMoveBy* copy = copyTarget<CCMoveBy>(zone, own);
    CCMoveTo::copyWithZone(zone);
    copy->initWithDuration(m_duration, m_delta);
    return copy;
}

void CCMoveBy::startWithTarget(CCNode* target)
{
    CCPoint delta = m_delta;
    CCMoveTo::startWithTarget(target);
    m_delta = delta;
}

CCActionInterval* CCMoveBy::reverse()
{
    return create(m_duration, CCPoint(-m_delta.x, -m_delta.y));
}

// ---------------------------------------------------------------------------
// CCRotateTo, CCRotateBy

CCRotateTo* CCRotateTo::create(float duration, float angle)
{
    return make<CCRotateTo>(duration, angle);
}

bool CCRotateTo::initWithDuration(float duration, float angle)
{
    initWithTime(duration);
    m_dstAngle = angle;
    return true;
}

CCObject* CCRotateTo::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCRotateTo* copy = copyTarget<CCRotateTo>(zone, own);
    CCActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_duration, m_dstAngle);
    return copy;
}

void CCRotateTo::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    m_startAngle = std::fmod(target->getRotation(), 360.0f);
    m_diffAngle = shortestTurn(m_dstAngle - m_startAngle);
}

void CCRotateTo::update(float t)
{
    if (m_target)
        m_target->setRotation(m_startAngle + m_diffAngle * t);
}

CCRotateBy* CCRotateBy::create(float duration, float angle)
{
    return make<CCRotateBy>(duration, angle);
}

bool CCRotateBy::initWithDuration(float duration, float angle)
{
    initWithTime(duration);
    m_angle = angle;
    return true;
}

CCObject* CCRotateBy::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCRotateBy* copy = copyTarget<CCRotateBy>(zone, own);
    CCActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_duration, m_angle);
    return copy;
}

void CCRotateBy::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    m_startAngle = target->getRotation();
}

void CCRotateBy::update(float t)
{
    if (m_target)
        m_target->setRotation(m_startAngle + m_angle * t);
}

CCActionInterval* CCRotateBy::reverse()
{
    return create(m_duration, -m_angle);
}

// ---------------------------------------------------------------------------
// CCScaleTo, CCScaleBy

CCScaleTo* CCScaleTo::create(float duration, float scale)
{
    CCScaleTo* action = new CCScaleTo();
    action->initWithTime(duration, scale);
    action->autorelease();
    return action;
}

CCScaleTo* CCScaleTo::create(float duration, float scaleX, float scaleY)
{
    CCScaleTo* action = new CCScaleTo();
    action->initWithTime(duration, scaleX, scaleY);
    action->autorelease();
    return action;
}

bool CCScaleTo::initWithTime(float duration, float scale)
{
    return initWithTime(duration, scale, scale);
}

bool CCScaleTo::initWithTime(float duration, float scaleX, float scaleY)
{
    CCActionInterval::initWithTime(duration);
    m_endScaleX = scaleX;
    m_endScaleY = scaleY;
    return true;
}

CCObject* CCScaleTo::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCScaleTo* copy = copyTarget<CCScaleTo>(zone, own);
    CCActionInterval::copyWithZone(zone);
    copy->initWithTime(m_duration, m_endScaleX, m_endScaleY);
    return copy;
}

void CCScaleTo::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    m_startScaleX = target->getScaleX();
    m_startScaleY = target->getScaleY();
    m_deltaX = m_endScaleX - m_startScaleX;
    m_deltaY = m_endScaleY - m_startScaleY;
}

void CCScaleTo::update(float t)
{
    if (!m_target)
        return;
    m_target->setScaleX(m_startScaleX + m_deltaX * t);
    m_target->setScaleY(m_startScaleY + m_deltaY * t);
}

CCScaleBy* CCScaleBy::create(float duration, float scale)
{
    return create(duration, scale, scale);
}

CCScaleBy* CCScaleBy::create(float duration, float scaleX, float scaleY)
{
    CCScaleBy* action = new CCScaleBy();
    action->initWithTime(duration, scaleX, scaleY);
    action->autorelease();
    return action;
}

CCObject* CCScaleBy::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCScaleBy* copy = copyTarget<CCScaleBy>(zone, own);
    CCScaleTo::copyWithZone(zone);
    return copy;
}

void CCScaleBy::startWithTarget(CCNode* target)
{
    CCScaleTo::startWithTarget(target);
    m_deltaX = m_startScaleX * m_endScaleX - m_startScaleX;
    m_deltaY = m_startScaleY * m_endScaleY - m_startScaleY;
}

CCActionInterval* CCScaleBy::reverse()
{
    return create(m_duration, 1.0f / m_endScaleX, 1.0f / m_endScaleY);
}

// ---------------------------------------------------------------------------
// CCSkewTo, CCSkewBy

CCSkewTo* CCSkewTo::create(float duration, float skewX, float skewY)
{
    CCSkewTo* action = new CCSkewTo();
    action->initWithTime(duration, skewX, skewY);
    action->autorelease();
    return action;
}

bool CCSkewTo::initWithTime(float duration, float skewX, float skewY)
{
    CCActionInterval::initWithTime(duration);
    m_endSkewX = skewX;
    m_endSkewY = skewY;
    return true;
}

CCObject* CCSkewTo::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCSkewTo* copy = copyTarget<CCSkewTo>(zone, own);
    CCActionInterval::copyWithZone(zone);
    copy->CCSkewTo::initWithTime(m_duration, m_endSkewX, m_endSkewY);
    return copy;
}

void CCSkewTo::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    // The x axis is normalised modulo 180, the y axis modulo 360.
    m_startSkewX = std::fmod(target->getSkewX(), 180.0f);
    m_deltaX = shortestTurn(m_endSkewX - m_startSkewX);
    m_startSkewY = std::fmod(target->getSkewY(), 360.0f);
    m_deltaY = shortestTurn(m_endSkewY - m_startSkewY);
}

void CCSkewTo::update(float t)
{
    if (!m_target)
        return;
    m_target->setSkewX(m_startSkewX + m_deltaX * t);
    m_target->setSkewY(m_startSkewY + m_deltaY * t);
}

CCSkewBy* CCSkewBy::create(float duration, float deltaSkewX, float deltaSkewY)
{
    CCSkewBy* action = new CCSkewBy();
    action->initWithTime(duration, deltaSkewX, deltaSkewY);
    action->autorelease();
    return action;
}

bool CCSkewBy::initWithTime(float duration, float deltaSkewX, float deltaSkewY)
{
    CCSkewTo::initWithTime(duration, deltaSkewX, deltaSkewY);
    m_skewX = deltaSkewX;
    m_skewY = deltaSkewY;
    return true;
}

CCObject* CCSkewBy::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCSkewBy* copy = copyTarget<CCSkewBy>(zone, own);
    CCSkewTo::copyWithZone(zone);
    copy->initWithTime(m_duration, m_skewX, m_skewY);
    return copy;
}

void CCSkewBy::startWithTarget(CCNode* target)
{
    CCSkewTo::startWithTarget(target);
    m_deltaX = m_skewX;
    m_deltaY = m_skewY;
    m_endSkewX = m_startSkewX + m_deltaX;
    m_endSkewY = m_startSkewY + m_deltaY;
}

CCActionInterval* CCSkewBy::reverse()
{
    return create(m_duration, -m_skewX, -m_skewY);
}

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
    m_startPosition = target->getPosition();
}

void CCJumpBy::update(float t)
{
    if (!m_target)
        return;
    float frac = std::fmod(t * static_cast<float>(m_jumps), 1.0f);
    float y = m_height * 4.0f * frac * (1.0f - frac) + m_delta.y * t;
    float x = m_delta.x * t;
    m_target->setPosition(CCPoint(m_startPosition.x + x, m_startPosition.y + y));
}

CCActionInterval* CCJumpBy::reverse()
{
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
    copy->initWithDuration(m_duration, m_endPosition, m_height, m_jumps);
    return copy;
}

void CCJumpTo::startWithTarget(CCNode* target)
{
    CCJumpBy::startWithTarget(target);
    m_delta = CCPoint(m_endPosition.x - m_startPosition.x, m_endPosition.y - m_startPosition.y);
}

// ---------------------------------------------------------------------------
// CCBezierBy, CCBezierTo

namespace {

// One coordinate of a cubic Bezier curve that starts at 0.
float bezierAt(float c1, float c2, float end, float t)
{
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
    m_target->setPosition(CCPoint(m_startPosition.x + x, m_startPosition.y + y));
}

CCActionInterval* CCBezierBy::reverse()
{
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
    m_toConfig = config;
    return true;
}

CCObject* CCBezierTo::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCBezierTo* copy = copyTarget<CCBezierTo>(zone, own);
    CCBezierBy::copyWithZone(zone);
    copy->initWithDuration(m_duration, m_toConfig);
    return copy;
}

void CCBezierTo::startWithTarget(CCNode* target)
{
    CCBezierBy::startWithTarget(target);
    m_config.endPosition = minus(m_toConfig.endPosition, m_startPosition);
    m_config.controlPoint_1 = minus(m_toConfig.controlPoint_1, m_startPosition);
    m_config.controlPoint_2 = minus(m_toConfig.controlPoint_2, m_startPosition);
}

// ---------------------------------------------------------------------------
// CCBlink

CCBlink* CCBlink::create(float duration, unsigned int times)
{
    return make<CCBlink>(duration, times);
}

bool CCBlink::initWithDuration(float duration, unsigned int times)
{
    initWithTime(duration);
    m_times = times;
    return true;
}

CCObject* CCBlink::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCBlink* copy = copyTarget<CCBlink>(zone, own);
    CCActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_duration, m_times);
    return copy;
}

void CCBlink::update(float t)
{
    // The final update leaves the node as the last blink step had it.
    if (!m_target || isDone())
        return;
    float slice = 1.0f / static_cast<float>(m_times);
    float m = std::fmod(t, slice);
    m_target->setVisible(m > slice * 0.5f);
}

CCActionInterval* CCBlink::reverse()
{
    return create(m_duration, m_times);
}

// ---------------------------------------------------------------------------
// CCFadeIn, CCFadeOut, CCFadeTo

CCFadeIn* CCFadeIn::create(float duration)
{
    CCFadeIn* action = new CCFadeIn();
    action->initWithTime(duration);
    action->autorelease();
    return action;
}

CCObject* CCFadeIn::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCFadeIn* copy = copyTarget<CCFadeIn>(zone, own);
    CCActionInterval::copyWithZone(zone);
    return copy;
}

void CCFadeIn::update(float t)
{
    if (CCRGBAProtocol* node = rgba(m_target))
        node->setOpacity(lowByte(t * 255.0f));
}

CCActionInterval* CCFadeIn::reverse()
{
    return CCFadeOut::create(m_duration);
}

CCFadeOut* CCFadeOut::create(float duration)
{
    CCFadeOut* action = new CCFadeOut();
    action->initWithTime(duration);
    action->autorelease();
    return action;
}

CCObject* CCFadeOut::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCFadeOut* copy = copyTarget<CCFadeOut>(zone, own);
    CCActionInterval::copyWithZone(zone);
    return copy;
}

void CCFadeOut::update(float t)
{
    if (CCRGBAProtocol* node = rgba(m_target))
        node->setOpacity(lowByte((1.0f - t) * 255.0f));
}

CCActionInterval* CCFadeOut::reverse()
{
    return CCFadeIn::create(m_duration);
}

CCFadeTo* CCFadeTo::create(float duration, uint8_t opacity)
{
    return make<CCFadeTo>(duration, opacity);
}

bool CCFadeTo::initWithDuration(float duration, uint8_t opacity)
{
    initWithTime(duration);
    m_toOpacity = opacity;
    return true;
}

CCObject* CCFadeTo::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCFadeTo* copy = copyTarget<CCFadeTo>(zone, own);
    CCActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_duration, m_toOpacity);
    return copy;
}

void CCFadeTo::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    if (CCRGBAProtocol* node = rgba(target))
        m_fromOpacity = node->getOpacity();
}

void CCFadeTo::update(float t)
{
    if (CCRGBAProtocol* node = rgba(m_target)) {
        int change = static_cast<int>(m_toOpacity) - static_cast<int>(m_fromOpacity);
        node->setOpacity(lowByte(static_cast<float>(m_fromOpacity) + static_cast<float>(change) * t));
    }
}

// ---------------------------------------------------------------------------
// CCTintTo, CCTintBy

CCTintTo* CCTintTo::create(float duration, uint8_t red, uint8_t green, uint8_t blue)
{
    return make<CCTintTo>(duration, red, green, blue);
}

bool CCTintTo::initWithDuration(float duration, uint8_t red, uint8_t green, uint8_t blue)
{
    initWithTime(duration);
    m_to = ccColor3B {red, green, blue};
    return true;
}

CCObject* CCTintTo::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCTintTo* copy = copyTarget<CCTintTo>(zone, own);
    CCActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_duration, m_to.r, m_to.g, m_to.b);
    return copy;
}

void CCTintTo::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    if (CCRGBAProtocol* node = rgba(target))
        m_from = node->getColor();
}

void CCTintTo::update(float t)
{
    CCRGBAProtocol* node = rgba(m_target);
    if (!node)
        return;
    auto channel = [t](uint8_t from, uint8_t to) {
        return lowByte(static_cast<float>(from) + static_cast<float>(static_cast<int>(to) - from) * t);
    };
    node->setColor(
        ccColor3B {channel(m_from.r, m_to.r), channel(m_from.g, m_to.g), channel(m_from.b, m_to.b)});
}

CCTintBy* CCTintBy::create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue)
{
    return make<CCTintBy>(duration, deltaRed, deltaGreen, deltaBlue);
}

bool CCTintBy::initWithDuration(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue)
{
    initWithTime(duration);
    m_deltaR = deltaRed;
    m_deltaG = deltaGreen;
    m_deltaB = deltaBlue;
    return true;
}

CCObject* CCTintBy::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCTintBy* copy = copyTarget<CCTintBy>(zone, own);
    CCActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_duration, m_deltaR, m_deltaG, m_deltaB);
    return copy;
}

void CCTintBy::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    if (CCRGBAProtocol* node = rgba(target)) {
        const ccColor3B& color = node->getColor();
        m_fromR = color.r;
        m_fromG = color.g;
        m_fromB = color.b;
    }
}

void CCTintBy::update(float t)
{
    CCRGBAProtocol* node = rgba(m_target);
    if (!node)
        return;
    auto channel = [t](int16_t from, int16_t change) {
        return lowByte(static_cast<float>(from) + static_cast<float>(change) * t);
    };
    node->setColor(
        ccColor3B {channel(m_fromR, m_deltaR), channel(m_fromG, m_deltaG), channel(m_fromB, m_deltaB)});
}

CCActionInterval* CCTintBy::reverse()
{
    return create(m_duration, static_cast<int16_t>(-m_deltaR), static_cast<int16_t>(-m_deltaG),
        static_cast<int16_t>(-m_deltaB));
}

}  // namespace engine
