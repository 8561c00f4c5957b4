/*
 * Declares the loader that turns a layout record into a bitmap-font label. It replaces node
 * creation and five kinds of property handler; other kinds keep the behaviour inherited from
 * CCNodeLoader.
 */
#ifndef ENGINE_LAYOUT_CCLABELBMFONTLOADER_H
#define ENGINE_LAYOUT_CCLABELBMFONTLOADER_H

#include "engine/layout/CCNodeLoader.h"

namespace engine {
namespace extension {

// Bitmap-font labels.
class CCLabelBMFontLoader : public CCNodeLoader {
public:
    static CCLabelBMFontLoader* create();

protected:
    // Must return a CCLabelBMFont, because the apply methods cast the node to that type without
    // checking.
    CCNode* createNode(CCNode* parent, CCBReader* reader) override;
    void applyColor3Property(CCNode* node, CCNode* parent, CCString* propertyName, const ccColor3B& color,
        CCBReader* reader) override;
    void applyByteProperty(CCNode* node, CCNode* parent, CCString* propertyName, unsigned char value,
        CCBReader* reader) override;
    void applyBlendFuncProperty(CCNode* node, CCNode* parent, CCString* propertyName,
        const ccBlendFunc& blendFunc, CCBReader* reader) override;
    void applyFntFileProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, CCString* fntFile, CCBReader* reader) override;
    // Handles the "string" property, which carries the label's text.
    void applyTextProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, CCString* text, CCBReader* reader) override;
};

}  // namespace extension
}  // namespace engine

#endif
