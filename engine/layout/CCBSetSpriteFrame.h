#ifndef ENGINE_LAYOUT_CCBSETSPRITEFRAME_H
#define ENGINE_LAYOUT_CCBSETSPRITEFRAME_H

#include "engine/actions/CCActionInstant.h"

namespace engine {

class CCSpriteFrame;

namespace extension {

// Shows a frame on its target sprite at once (a frame keyframe's change).
// A target that is not a sprite is left alone.
class CCBSetSpriteFrame : public CCActionInstant {
public:
    ~CCBSetSpriteFrame() override;

    // Retains the frame.
    static CCBSetSpriteFrame* create(CCSpriteFrame* frame);
    bool initWithSpriteFrame(CCSpriteFrame* frame);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;

    CCSpriteFrame* spriteFrame() const { return m_pSpriteFrame; }

private:
    CCSpriteFrame* m_pSpriteFrame = nullptr;
};

}  // namespace extension
}  // namespace engine

#endif
