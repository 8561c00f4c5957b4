#ifndef ENGINE_LAYOUT_CCCONTROLBUTTONLOADER_H
#define ENGINE_LAYOUT_CCCONTROLBUTTONLOADER_H

#include "engine/layout/CCControlLoader.h"

namespace engine {
namespace extension {

// Push buttons: per-state titles, title fonts, sizes, colours and
// backgrounds (names ending in |1, |2 and |3 for the normal, pressed and
// disabled states), the press zoom, the title anchor and the desired size.
class CCControlButtonLoader : public CCControlLoader {
public:
    static CCControlButtonLoader* create();

    // Releases the layout hold createNode put on the button, once its
    // properties are applied: the button is laid out once, with all of them
    // set.
    void readProperties(CCNode* node, CCNode* parent, CCBReader* reader) override;

protected:
    // A button whose layout is held until readProperties.
    CCNode* createNode(CCNode* parent, CCBReader* reader) override;
    void applyCheckProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, bool check, CCBReader* reader) override;
    void applyStringProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, CCString* text, CCBReader* reader) override;
    void applyFontTTFProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, CCString* fontName, CCBReader* reader) override;
    void applyFloatScaleProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, float value, CCBReader* reader) override;
    void applyPointProperty(CCNode* node, CCNode* parent, CCString* propertyName, const CCPoint& point,
        CCBReader* reader) override;
    void applySizeProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, const CCSize& size, CCBReader* reader) override;
    void applySpriteFrameProperty(CCNode* node, CCNode* parent, CCString* propertyName, CCSpriteFrame* frame,
        CCBReader* reader) override;
    void applyColor3Property(CCNode* node, CCNode* parent, CCString* propertyName, const ccColor3B& color,
        CCBReader* reader) override;
};

}  // namespace extension
}  // namespace engine

#endif
