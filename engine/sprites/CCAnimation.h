#ifndef ENGINE_SCENE_CCANIMATION_H
#define ENGINE_SCENE_CCANIMATION_H

#include "engine/base/CCGeometry.h"
#include "engine/base/CCObject.h"

namespace engine {

class CCArray;
class CCDictionary;
class CCSpriteFrame;
class CCTexture2D;

// One step of a frame animation: a sprite frame shown for a number of delay
// units, with free user data (the engine does not act on it).
class CCAnimationFrame : public CCObject {
public:
    CCAnimationFrame() = default;
    ~CCAnimationFrame() override;

    bool initWithSpriteFrame(CCSpriteFrame* spriteFrame, float delayUnits, CCDictionary* userInfo);

    // Copies the sprite frame and the user info.
    CCObject* copyWithZone(CCZone* zone) override;

    virtual CCSpriteFrame* getSpriteFrame() { return m_pSpriteFrame; }
    virtual void setSpriteFrame(CCSpriteFrame* frame);
    virtual float getDelayUnits() { return m_fDelayUnits; }
    virtual void setDelayUnits(float units) { m_fDelayUnits = units; }
    virtual CCDictionary* getUserInfo() { return m_pUserInfo; }
    virtual void setUserInfo(CCDictionary* info);

private:
    CCSpriteFrame* m_pSpriteFrame = nullptr;
    float m_fDelayUnits = 0.0f;
    CCDictionary* m_pUserInfo = nullptr;
};

// A list of animation frames, the length of one delay unit in seconds and a
// loop count. The total of delay units is kept up to date by the operations
// that add frames; replacing the array with setFrames leaves it alone.
class CCAnimation : public CCObject {
public:
    CCAnimation() = default;
    ~CCAnimation() override;

    // No frames, no delay, one loop.
    static CCAnimation* create();
    // Keeps the sprite frames given (each one lasts one unit).
    static CCAnimation* createWithSpriteFrames(CCArray* spriteFrames);
    static CCAnimation* createWithSpriteFrames(CCArray* spriteFrames, float delay);
    // Keeps copies of the animation frames given.
    static CCAnimation* create(CCArray* animationFrames, float delayPerUnit, unsigned int loops);

    bool init();
    bool initFromSpriteFrames(CCArray* spriteFrames, float delay);
    bool initFromAnimationFrames(CCArray* animationFrames, float delayPerUnit, unsigned int loops);

    void addSpriteFrame(CCSpriteFrame* frame);
    // The whole image as one frame; nothing when the image does not load.
    void addSpriteFrameWithFileName(const char* fileName);
    // rect in points.
    void addSpriteFrameWithTexture(CCTexture2D* texture, const CCRect& rect);

    CCObject* copyWithZone(CCZone* zone) override;

    virtual float getTotalDelayUnits() { return m_fTotalDelayUnits; }
    virtual float getDelayPerUnit() { return m_fDelayPerUnit; }
    virtual void setDelayPerUnit(float seconds) { m_fDelayPerUnit = seconds; }
    // Seconds of one loop.
    virtual float getDuration() { return m_fTotalDelayUnits * m_fDelayPerUnit; }
    // Array of CCAnimationFrame in playing order.
    virtual CCArray* getFrames() { return m_pFrames; }
    virtual void setFrames(CCArray* frames);
    virtual bool getRestoreOriginalFrame() { return m_bRestoreOriginalFrame; }
    virtual void setRestoreOriginalFrame(bool restore) { m_bRestoreOriginalFrame = restore; }
    virtual unsigned int getLoops() { return m_uLoops; }
    virtual void setLoops(unsigned int loops) { m_uLoops = loops; }

private:
    float m_fTotalDelayUnits = 0.0f;
    float m_fDelayPerUnit = 0.0f;
    CCArray* m_pFrames = nullptr;
    bool m_bRestoreOriginalFrame = false;
    unsigned int m_uLoops = 0;
};

}  // namespace engine

#endif
