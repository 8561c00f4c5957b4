/*
 * Creates gradient layers and applies their two end colours, two opacities, direction vector and
 * blending. Colour and opacity for one end arrive as separate properties, so a layout can give
 * either without the other. Unmatched names pass to CCLayerLoader, which also supplies the touch
 * and accelerometer switches.
 */
#include "engine/layout/CCLayerGradientLoader.h"

#include "engine/base/CCString.h"
#include "engine/scene/CCLayer.h"

namespace engine {
namespace extension {

// Autoreleased: a caller that stores the loader has to retain it.
CCLayerGradientLoader* CCLayerGradientLoader::create()
{
    CCLayerGradientLoader* loader = new CCLayerGradientLoader();
    loader->autorelease();
    return loader;
}

CCNode* CCLayerGradientLoader::createNode(CCNode* parent, CCBReader* reader)
{
    (void)parent;
    (void)reader;
    return CCLayerGradient::create();
}

// Accepts "startColor" and "endColor"; a plain "color" falls through to the base loader.
void CCLayerGradientLoader::applyColor3Property(
    CCNode* node, CCNode* parent, CCString* propertyName, const ccColor3B& color, CCBReader* reader)
{
    if (isProperty(propertyName, "startColor"))
        static_cast<CCLayerGradient*>(node)->setStartColor(color);
    else if (isProperty(propertyName, "endColor"))
        static_cast<CCLayerGradient*>(node)->setEndColor(color);
    else
        CCLayerLoader::applyColor3Property(node, parent, propertyName, color, reader);
}

// Follows the same split as the colours, with one opacity for each end of the gradient.
void CCLayerGradientLoader::applyByteProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, unsigned char value, CCBReader* reader)
{
    if (isProperty(propertyName, "startOpacity"))
        static_cast<CCLayerGradient*>(node)->setStartOpacity(value);
    else if (isProperty(propertyName, "endOpacity"))
        static_cast<CCLayerGradient*>(node)->setEndOpacity(value);
    else
        CCLayerLoader::applyByteProperty(node, parent, propertyName, value, reader);
}

void CCLayerGradientLoader::applyBlendFuncProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, const ccBlendFunc& blendFunc, CCBReader* reader)
{
    if (isProperty(propertyName, "blendFunc"))
        static_cast<CCLayerGradient*>(node)->setBlendFunc(blendFunc);
    else
        CCLayerLoader::applyBlendFuncProperty(node, parent, propertyName, blendFunc, reader);
}

// The vector is handed over exactly as read, neither scaled nor normalised here.
void CCLayerGradientLoader::applyPointProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, const CCPoint& point, CCBReader* reader)
{
    if (isProperty(propertyName, "vector"))
        static_cast<CCLayerGradient*>(node)->setVector(point);
    else
        CCLayerLoader::applyPointProperty(node, parent, propertyName, point, reader);
}

}  // namespace extension
}  // namespace engine
