/*
 * Declares the gradient-layer loader. It derives from CCLayerLoader, so the single-colour property
 * names stay outside its handlers while the layer switches remain available.
 */
#ifndef ENGINE_LAYOUT_CCLAYERGRADIENTLOADER_H
#define ENGINE_LAYOUT_CCLAYERGRADIENTLOADER_H

#include "engine/layout/CCLayerLoader.h"

namespace engine {
namespace extension {

// Gradient layers. Not a colour-layer loader: "color" and "opacity" are unexpected here.
class CCLayerGradientLoader : public CCLayerLoader {
public:
    static CCLayerGradientLoader* create();

protected:
    // Must return a CCLayerGradient, the type the handlers cast to.
    CCNode* createNode(CCNode* parent, CCBReader* reader) override;
    void applyColor3Property(CCNode* node, CCNode* parent, CCString* propertyName, const ccColor3B& color,
        CCBReader* reader) override;
    void applyByteProperty(CCNode* node, CCNode* parent, CCString* propertyName, unsigned char value,
        CCBReader* reader) override;
    void applyBlendFuncProperty(CCNode* node, CCNode* parent, CCString* propertyName,
        const ccBlendFunc& blendFunc, CCBReader* reader) override;
    // Handles "vector", which arrives after CCNodeLoader has checked both coordinates against the
    // length limit.
    void applyPointProperty(CCNode* node, CCNode* parent, CCString* propertyName, const CCPoint& point,
        CCBReader* reader) override;
};

}  // namespace extension
}  // namespace engine

#endif
