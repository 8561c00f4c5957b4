/*
 * Declares the loader for system-font labels, covering both their appearance and the box the text
 * is laid out in. Handlers receive values that CCNodeLoader has already read and resolved, so they
 * deal with names and setters rather than with the stream.
 */
#ifndef ENGINE_LAYOUT_CCLABELTTFLOADER_H
#define ENGINE_LAYOUT_CCLABELTTFLOADER_H

#include "engine/layout/CCNodeLoader.h"

namespace engine {
namespace extension {

// System-font labels. A font name with ".ttf" names a font file among the resources.
class CCLabelTTFLoader : public CCNodeLoader {
public:
    static CCLabelTTFLoader* create();

protected:
    // Must return a CCLabelTTF, since the handlers cast to it unchecked.
    CCNode* createNode(CCNode* parent, CCBReader* reader) override;
    void applyColor3Property(CCNode* node, CCNode* parent, CCString* propertyName, const ccColor3B& color,
        CCBReader* reader) override;
    void applyByteProperty(CCNode* node, CCNode* parent, CCString* propertyName, unsigned char value,
        CCBReader* reader) override;
    void applyBlendFuncProperty(CCNode* node, CCNode* parent, CCString* propertyName,
        const ccBlendFunc& blendFunc, CCBReader* reader) override;
    void applyFontTTFProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, CCString* fontName, CCBReader* reader) override;
    void applyTextProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, CCString* text, CCBReader* reader) override;
    // Handles "fontSize", which is set on the label when it passes the reader's range check.
    void applyFloatScaleProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, float value, CCBReader* reader) override;
    void applyIntegerLabeledProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, int value, CCBReader* reader) override;
    // Handles "dimensions", whose percentages and container-relative values are resolved before
    // this call.
    void applySizeProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, const CCSize& size, CCBReader* reader) override;
};

}  // namespace extension
}  // namespace engine

#endif
