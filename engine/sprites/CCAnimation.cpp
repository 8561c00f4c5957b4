/*
 * Implements frame animations as reference-counted lists of timed steps. A CCAnimation holds an
 * array of CCAnimationFrame objects, and plain sprite frames are wrapped into steps of one delay
 * unit on the way in. The initialisers reset the total of delay units and rebuild it from the
 * frames, and the duration is that total times the seconds per unit. The setters take a reference
 * and the destructors give it back, while the create functions return autoreleased objects that a
 * caller must retain to keep.
 */
#include "engine/sprites/CCAnimation.h"

#include "engine/base/CCArray.h"
#include "engine/base/CCDictionary.h"
#include "engine/base/CCPlatformMacros.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureCache.h"
#include "engine/sprites/CCSpriteFrame.h"

namespace engine {

// --- CCAnimationFrame ---------------------------------------------------------------------------

CCAnimationFrame::~CCAnimationFrame()
{
    CC_SAFE_RELEASE(m_pSpriteFrame);
    CC_SAFE_RELEASE(m_pUserInfo);
}

// Going through the setters lets an already filled step be initialised again, since they release
// what it held.
bool CCAnimationFrame::initWithSpriteFrame(
    CCSpriteFrame* spriteFrame, float delayUnits, CCDictionary* userInfo)
{
    setSpriteFrame(spriteFrame);
    setDelayUnits(delayUnits);
    setUserInfo(userInfo);
    return true;
}

void CCAnimationFrame::setSpriteFrame(CCSpriteFrame* frame)
{
    if (frame == m_pSpriteFrame)
        return;
    // The new frame is retained before the old one is released, in case the old one held the last
    // reference to it.
    CC_SAFE_RETAIN(frame);
    CC_SAFE_RELEASE(m_pSpriteFrame);
    m_pSpriteFrame = frame;
}

void CCAnimationFrame::setUserInfo(CCDictionary* info)
{
    if (info == m_pUserInfo)
        return;
    CC_SAFE_RETAIN(info);
    CC_SAFE_RELEASE(m_pUserInfo);
    m_pUserInfo = info;
}

CCObject* CCAnimationFrame::copyWithZone(CCZone* zone)
{
    // A derived class can pass its own new object in the zone to have this part filled in;
    // otherwise one is created here and the caller owns it.
    CCAnimationFrame* copy = zone && zone->m_pCopyObject ? static_cast<CCAnimationFrame*>(zone->m_pCopyObject)
                                                         : new CCAnimationFrame();
    CCSpriteFrame* frame = nullptr;
    // The copy arrives with a reference owned by this method. autorelease gives that one up later,
    // while the setter takes its own.
    if (m_pSpriteFrame)
        frame = static_cast<CCSpriteFrame*>(m_pSpriteFrame->copy()->autorelease());
    CCDictionary* info = nullptr;
    if (m_pUserInfo)
        info = static_cast<CCDictionary*>(m_pUserInfo->copy()->autorelease());
    copy->initWithSpriteFrame(frame, m_fDelayUnits, info);
    return copy;
}

// --- CCAnimation --------------------------------------------------------------------------------

CCAnimation::~CCAnimation()
{
    CC_SAFE_RELEASE(m_pFrames);
}

CCAnimation* CCAnimation::create()
{
    CCAnimation* animation = new CCAnimation();
    animation->init();
    animation->autorelease();
    return animation;
}

CCAnimation* CCAnimation::createWithSpriteFrames(CCArray* spriteFrames)
{
    return createWithSpriteFrames(spriteFrames, 0.0f);
}

CCAnimation* CCAnimation::createWithSpriteFrames(CCArray* spriteFrames, float delay)
{
    CCAnimation* animation = new CCAnimation();
    animation->initFromSpriteFrames(spriteFrames, delay);
    animation->autorelease();
    return animation;
}

CCAnimation* CCAnimation::create(CCArray* animationFrames, float delayPerUnit, unsigned int loops)
{
    CCAnimation* animation = new CCAnimation();
    animation->initFromAnimationFrames(animationFrames, delayPerUnit, loops);
    animation->autorelease();
    return animation;
}

bool CCAnimation::init()
{
    return initFromSpriteFrames(nullptr, 0.0f);
}

bool CCAnimation::initFromSpriteFrames(CCArray* spriteFrames, float delay)
{
    m_uLoops = 1;
    m_fDelayPerUnit = delay;
    // Must be cleared before the loop, because addSpriteFrame adds 1 per frame. Three sprite
    // frames with a delay of 0.2 give 3 units and a duration of 0.6 seconds.
    m_fTotalDelayUnits = 0.0f;
    setFrames(CCArray::create());
    CCObject* object = nullptr;
    // init passes a null array, so the loop has to accept one and run zero times.
    CCARRAY_FOREACH(spriteFrames, object)
    {
        addSpriteFrame(static_cast<CCSpriteFrame*>(object));
    }
    return true;
}

bool CCAnimation::initFromAnimationFrames(CCArray* animationFrames, float delayPerUnit, unsigned int loops)
{
    m_fDelayPerUnit = delayPerUnit;
    m_uLoops = loops;
    m_fTotalDelayUnits = 0.0f;
    // The animation gets an array of its own, so a later addSpriteFrame does not lengthen the
    // caller's.
    setFrames(animationFrames ? CCArray::createWithArray(animationFrames) : CCArray::create());
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pFrames, object)
    {
        // Steps of 1, 2 and 0.5 units add up to 3.5, which at 0.1 seconds per unit lasts 0.35
        // seconds.
        m_fTotalDelayUnits += static_cast<CCAnimationFrame*>(object)->getDelayUnits();
    }
    return true;
}

void CCAnimation::setFrames(CCArray* frames)
{
    if (frames == m_pFrames)
        return;
    CC_SAFE_RETAIN(frames);
    CC_SAFE_RELEASE(m_pFrames);
    m_pFrames = frames;
}

void CCAnimation::addSpriteFrame(CCSpriteFrame* frame)
{
    // The array is null on an animation that was constructed but not initialised, or after
    // setFrames was given null.
    if (!m_pFrames)
        setFrames(CCArray::create());
    CCAnimationFrame* step = new CCAnimationFrame();
    step->initWithSpriteFrame(frame, 1.0f, nullptr);
    m_pFrames->addObject(step);
    // The array holds its own reference by now, so this drops the one from new and the step lives
    // as long as the array keeps it.
    step->release();
    m_fTotalDelayUnits += 1.0f;
}

void CCAnimation::addSpriteFrameWithFileName(const char* fileName)
{
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(fileName);
    if (!texture)
        return;
    const CCSize& size = texture->getContentSize();
    addSpriteFrame(CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, size.width, size.height)));
}

void CCAnimation::addSpriteFrameWithTexture(CCTexture2D* texture, const CCRect& rect)
{
    addSpriteFrame(CCSpriteFrame::createWithTexture(texture, rect));
}

CCObject* CCAnimation::copyWithZone(CCZone* zone)
{
    CCAnimation* copy =
        zone && zone->m_pCopyObject ? static_cast<CCAnimation*>(zone->m_pCopyObject) : new CCAnimation();
    // The total is summed again from the frames rather than taken over, so the copy's total
    // matches its frames even if setFrames left the source's behind.
    copy->initFromAnimationFrames(m_pFrames, m_fDelayPerUnit, m_uLoops);
    // The initialiser does not touch this flag, so it has to be carried over separately.
    copy->setRestoreOriginalFrame(m_bRestoreOriginalFrame);
    return copy;
}

}  // namespace engine
