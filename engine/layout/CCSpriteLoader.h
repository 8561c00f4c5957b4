/*
 * Declares the loader for sprite records, which overrides only those CCNodeLoader handlers whose
 * value types sprites treat specially.
 */
#ifndef ENGINE_LAYOUT_CCSPRITELOADER_H
#define ENGINE_LAYOUT_CCSPRITELOADER_H

#include "engine/layout/CCNodeLoader.h"

namespace engine {
namespace extension {

// Sprites: frame, flips, colour, opacity and blending.
class CCSpriteLoader : public CCNodeLoader {
public:
    // The loader comes back autoreleased and lasts only if someone retains it.
    static CCSpriteLoader* create();

protected:
    // Must yield a CCSprite, in subclasses too, because the handlers below cast to that type
    // unchecked.
    CCNode* createNode(CCNode* parent, CCBReader* reader) override;
    void applySpriteFrameProperty(CCNode* node, CCNode* parent, CCString* propertyName, CCSpriteFrame* frame,
        CCBReader* reader) override;
    // flip is read as two bools, the x flip and then the y flip.
    void applyFlipProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, const bool* flip, CCBReader* reader) override;
    void applyColor3Property(CCNode* node, CCNode* parent, CCString* propertyName, const ccColor3B& color,
        CCBReader* reader) override;
    void applyByteProperty(CCNode* node, CCNode* parent, CCString* propertyName, unsigned char value,
        CCBReader* reader) override;
    void applyBlendFuncProperty(CCNode* node, CCNode* parent, CCString* propertyName,
        const ccBlendFunc& blendFunc, CCBReader* reader) override;
};

}  // namespace extension
}  // namespace engine

#endif
