/*
 * Creates colour layers and applies their colour, opacity and blending. Names not matched here go
 * to CCLayerLoader rather than straight to CCNodeLoader, so the layer behaviour stays in the
 * chain. The touch and accelerometer switches need no code here because applyCheckProperty is
 * inherited.
 */
#include "engine/layout/CCLayerColorLoader.h"

#include "engine/base/CCString.h"
#include "engine/scene/CCLayer.h"

namespace engine {
namespace extension {

// The pool holds the creation reference; retain the loader to keep it.
CCLayerColorLoader* CCLayerColorLoader::create()
{
    CCLayerColorLoader* loader = new CCLayerColorLoader();
    loader->autorelease();
    return loader;
}

CCNode* CCLayerColorLoader::createNode(CCNode* parent, CCBReader* reader)
{
    (void)parent;
    (void)reader;
    return CCLayerColor::create();
}

// Sets the three colour channels; opacity comes as a byte property of its own, through
// applyByteProperty.
void CCLayerColorLoader::applyColor3Property(
    CCNode* node, CCNode* parent, CCString* propertyName, const ccColor3B& color, CCBReader* reader)
{
    if (isProperty(propertyName, "color"))
        static_cast<CCLayerColor*>(node)->setColor(color);
    else
        CCLayerLoader::applyColor3Property(node, parent, propertyName, color, reader);
}

void CCLayerColorLoader::applyByteProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, unsigned char value, CCBReader* reader)
{
    if (isProperty(propertyName, "opacity"))
        static_cast<CCLayerColor*>(node)->setOpacity(value);
    else
        CCLayerLoader::applyByteProperty(node, parent, propertyName, value, reader);
}

void CCLayerColorLoader::applyBlendFuncProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, const ccBlendFunc& blendFunc, CCBReader* reader)
{
    if (isProperty(propertyName, "blendFunc"))
        static_cast<CCLayerColor*>(node)->setBlendFunc(blendFunc);
    else
        CCLayerLoader::applyBlendFuncProperty(node, parent, propertyName, blendFunc, reader);
}

}  // namespace extension
}  // namespace engine
