/*
 * Creates plain sprites for layout records and applies their frame, flips, colour, opacity and
 * blending. A property name that a handler does not recognise goes to the same handler of
 * CCNodeLoader. The handlers cast the node to CCSprite without a check, so they depend on
 * createNode, or an override of it, returning a CCSprite.
 */
#include "engine/layout/CCSpriteLoader.h"

#include "engine/base/CCString.h"
#include "engine/sprites/CCSprite.h"

namespace engine {
namespace extension {

// The pool owns the new loader's only reference; whoever stores the loader must retain it.
CCSpriteLoader* CCSpriteLoader::create()
{
    CCSpriteLoader* loader = new CCSpriteLoader();
    loader->autorelease();
    return loader;
}

CCNode* CCSpriteLoader::createNode(CCNode* parent, CCBReader* reader)
{
    (void)parent;
    (void)reader;
    return CCSprite::create();
}

void CCSpriteLoader::applySpriteFrameProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, CCSpriteFrame* frame, CCBReader* reader)
{
    // Sprites name their image "displayFrame", whereas the nine-slice loader looks for
    // "spriteFrame"; the two names are not interchangeable.
    if (isProperty(propertyName, "displayFrame"))
        static_cast<CCSprite*>(node)->setDisplayFrame(frame);
    else
        CCNodeLoader::applySpriteFrameProperty(node, parent, propertyName, frame, reader);
}

void CCSpriteLoader::applyFlipProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, const bool* flip, CCBReader* reader)
{
    // flip points to two flags, horizontal first: {true, false} mirrors the sprite left to right
    // and leaves it upright.
    if (isProperty(propertyName, "flip")) {
        static_cast<CCSprite*>(node)->setFlipX(flip[0]);
        static_cast<CCSprite*>(node)->setFlipY(flip[1]);
    } else {
        CCNodeLoader::applyFlipProperty(node, parent, propertyName, flip, reader);
    }
}

void CCSpriteLoader::applyColor3Property(
    CCNode* node, CCNode* parent, CCString* propertyName, const ccColor3B& color, CCBReader* reader)
{
    if (isProperty(propertyName, "color"))
        static_cast<CCSprite*>(node)->setColor(color);
    else
        CCNodeLoader::applyColor3Property(node, parent, propertyName, color, reader);
}

void CCSpriteLoader::applyByteProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, unsigned char value, CCBReader* reader)
{
    if (isProperty(propertyName, "opacity"))
        static_cast<CCSprite*>(node)->setOpacity(value);
    else
        CCNodeLoader::applyByteProperty(node, parent, propertyName, value, reader);
}

void CCSpriteLoader::applyBlendFuncProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, const ccBlendFunc& blendFunc, CCBReader* reader)
{
    if (isProperty(propertyName, "blendFunc"))
        static_cast<CCSprite*>(node)->setBlendFunc(blendFunc);
    else
        CCNodeLoader::applyBlendFuncProperty(node, parent, propertyName, blendFunc, reader);
}

}  // namespace extension
}  // namespace engine
