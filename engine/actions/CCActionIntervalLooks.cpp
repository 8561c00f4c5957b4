// Property actions on a node's looks: blinks, fades and tints.

#include <cmath>
#include <memory>

#include "engine/actions/ActionCopying.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/render/CCProtocols.h"
#include "engine/scene/CCNode.h"

namespace engine {

using actions_detail::copyTarget;
using actions_detail::make;

namespace {

// Values written to byte properties are truncated toward zero and keep
// their low 8 bits.
uint8_t lowByte(float value)
{
    // Going through int gives values just outside 0..255 a defined result: 300.0f becomes 44 and
    // -1.0f becomes 255. Nothing is clamped, so callers that want a plain value must stay within
    // the byte range.
    return static_cast<uint8_t>(static_cast<int>(value) & 0xFF);
}

// Gives null both for a null node and for a node without the colour and opacity interface. Callers
// test the result and skip their work, so a fade or tint on such a node changes nothing.
CCRGBAProtocol* rgba(CCNode* node)
{
    return node ? dynamic_cast<CCRGBAProtocol*>(node) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// CCBlink

CCBlink* CCBlink::create(float duration, unsigned int times)
{
    return make<CCBlink>(duration, times);
}

// Also serves copyWithZone, which passes the stored duration and count to set up the copy.
bool CCBlink::initWithDuration(float duration, unsigned int times)
{
    initWithTime(duration);
    m_times = times;
    return true;
}

CCObject* CCBlink::copyWithZone(CCZone* zone)
{
    // The holder lives until the method returns, so a zone that copyTarget places in it stays
    // valid during the base class call below. The other copyWithZone methods rely on the same
    // order: find the copy, let the base class do its part, then set this class's own fields.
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
    // Each blink takes an equal slice of the progress and is hidden for its first half, then
    // visible. With 2 blinks a slice is 0.5: at t = 0.6 the remainder is 0.1, not above 0.25, so
    // the node is hidden; at t = 0.8 it is 0.3, so the node shows.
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

// No fields are set after the base class step, because the duration is the only parameter of this
// action.
CCObject* CCFadeIn::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCFadeIn* copy = copyTarget<CCFadeIn>(zone, own);
    CCActionInterval::copyWithZone(zone);
    return copy;
}

// The opacity follows the progress alone and the node's earlier opacity is ignored: t = 0.5 gives
// 127.5, stored as 127. Even a node that is already opaque starts from 0.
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

// Mirrors CCFadeIn::update: the opacity runs from 255 at t = 0 to 0 at t = 1, whatever the node
// had before.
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

// The starting opacity is read at each start, not at creation, so the same action can be run again
// from whatever opacity the node has by then.
void CCFadeTo::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    if (CCRGBAProtocol* node = rgba(target))
        m_fromOpacity = node->getOpacity();
}

void CCFadeTo::update(float t)
{
    if (CCRGBAProtocol* node = rgba(m_target)) {
        // The change is signed so that a fade can go down as well as up. From 200 to 100 it is
        // -100, and at t = 0.25 the node gets 175.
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

// Captures the colour from which update interpolates; without it a rerun would jump back to the
// colour of the previous run.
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
    // Each channel is interpolated separately between its own two ends. The difference is taken as
    // an int, so it may be negative: from 250 to 50 at t = 0.5 gives 150.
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

// The changes are signed 16-bit values because a channel may have to move by as much as 255 in
// either direction, which no 8-bit type can hold.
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

// The colour at the start is the base to which the changes are added, so running the action twice
// applies the changes twice.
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
    // The sum is not limited to 0..255 but wraps in lowByte: 200 with a change of 100 ends at 300,
    // stored as 44. The reversed action wraps back: 44 - 100 is -56, stored as 200.
    auto channel = [t](int16_t from, int16_t change) {
        return lowByte(static_cast<float>(from) + static_cast<float>(change) * t);
    };
    node->setColor(
        ccColor3B {channel(m_fromR, m_deltaR), channel(m_fromG, m_deltaG), channel(m_fromB, m_deltaB)});
}

// Negates the changes and not the colours, so the result undoes this action only when it starts
// from the colour this one ended on. The casts are there because unary minus turns an int16_t into
// an int.
CCActionInterval* CCTintBy::reverse()
{
    return create(m_duration, static_cast<int16_t>(-m_deltaR), static_cast<int16_t>(-m_deltaG),
        static_cast<int16_t>(-m_deltaB));
}

}  // namespace engine
