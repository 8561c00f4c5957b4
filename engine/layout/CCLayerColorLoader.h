/*
 * Declares the colour-layer loader, which adds colour, opacity and blending to what CCLayerLoader
 * already handles.
 */
#ifndef ENGINE_LAYOUT_CCLAYERCOLORLOADER_H
#define ENGINE_LAYOUT_CCLAYERCOLORLOADER_H

#include "engine/layout/CCLayerLoader.h"

namespace engine {
namespace extension {

// Colour layers: transparent black over the window until the file says otherwise.
class CCLayerColorLoader : public CCLayerLoader {
public:
    static CCLayerColorLoader* create();

protected:
    // Must return a CCLayerColor, as the handlers below cast to it; the inherited switches also
    // need the node to be a CCLayer.
    CCNode* createNode(CCNode* parent, CCBReader* reader) override;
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
