/*
 * Declares the loader for nine-slice sprites, whose overrides pick out the properties of that node
 * type and leave the remaining names to CCNodeLoader.
 */
#ifndef ENGINE_LAYOUT_CCSCALE9SPRITELOADER_H
#define ENGINE_LAYOUT_CCSCALE9SPRITELOADER_H

#include "engine/layout/CCNodeLoader.h"

namespace engine {
namespace extension {

// Nine-slice sprites: the image, the four insets, the desired size, colour
// and opacity.
class CCScale9SpriteLoader : public CCNodeLoader {
public:
    // Returns an autoreleased loader, so the caller must retain it to keep it.
    static CCScale9SpriteLoader* create();

protected:
    CCNode* createNode(CCNode* parent, CCBReader* reader) override;
    void applySpriteFrameProperty(CCNode* node, CCNode* parent, CCString* propertyName, CCSpriteFrame* frame,
        CCBReader* reader) override;
    void applyColor3Property(CCNode* node, CCNode* parent, CCString* propertyName, const ccColor3B& color,
        CCBReader* reader) override;
    void applyByteProperty(CCNode* node, CCNode* parent, CCString* propertyName, unsigned char value,
        CCBReader* reader) override;
    // Overridden to absorb the node's blendFunc property, not to apply it.
    void applyBlendFuncProperty(CCNode* node, CCNode* parent, CCString* propertyName,
        const ccBlendFunc& blendFunc, CCBReader* reader) override;
    // Of the two sizes a record can hold, only the desired one reaches the node.
    void applySizeProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, const CCSize& size, CCBReader* reader) override;
    void applyFloatProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, float value, CCBReader* reader) override;
};

}  // namespace extension
}  // namespace engine

#endif
