/*
 * Creates nine-slice sprites for layout records and feeds them their properties. Each apply method
 * handles the names it knows and leaves the others to CCNodeLoader. Two names are claimed without
 * any effect on the node, blendFunc and contentSize, so the base loader does not see them either.
 */
#include "engine/layout/CCScale9SpriteLoader.h"

#include "engine/base/CCString.h"
#include "engine/ui/CCScale9Sprite.h"

namespace engine {
namespace extension {

namespace {

// The cast is unchecked and relies on createNode having made the node; an override of createNode
// in a subclass must keep returning a CCScale9Sprite.
CCScale9Sprite* slices(CCNode* node)
{
    return static_cast<CCScale9Sprite*>(node);
}

}  // namespace

CCScale9SpriteLoader* CCScale9SpriteLoader::create()
{
    CCScale9SpriteLoader* loader = new CCScale9SpriteLoader();
    loader->autorelease();
    return loader;
}

CCNode* CCScale9SpriteLoader::createNode(CCNode* parent, CCBReader* reader)
{
    (void)parent;
    (void)reader;
    return CCScale9Sprite::create();
}

void CCScale9SpriteLoader::applySpriteFrameProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, CCSpriteFrame* frame, CCBReader* reader)
{
    if (isProperty(propertyName, "spriteFrame"))
        slices(node)->initFromSpriteFrame(frame);
    else
        CCNodeLoader::applySpriteFrameProperty(node, parent, propertyName, frame, reader);
}

void CCScale9SpriteLoader::applyColor3Property(
    CCNode* node, CCNode* parent, CCString* propertyName, const ccColor3B& color, CCBReader* reader)
{
    if (isProperty(propertyName, "color"))
        slices(node)->setColor(color);
    else
        CCNodeLoader::applyColor3Property(node, parent, propertyName, color, reader);
}

void CCScale9SpriteLoader::applyByteProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, unsigned char value, CCBReader* reader)
{
    if (isProperty(propertyName, "opacity"))
        slices(node)->setOpacity(value);
    else
        CCNodeLoader::applyByteProperty(node, parent, propertyName, value, reader);
}

// The test is negated on purpose: a matching name is swallowed with no setter call, and only other
// names reach the base loader.
void CCScale9SpriteLoader::applyBlendFuncProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, const ccBlendFunc& blendFunc, CCBReader* reader)
{
    // The pieces draw with their sprites' own blending.
    if (!isProperty(propertyName, "blendFunc"))
        CCNodeLoader::applyBlendFuncProperty(node, parent, propertyName, blendFunc, reader);
}

void CCScale9SpriteLoader::applySizeProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, const CCSize& size, CCBReader* reader)
{
    // The editor stores the drawn size twice; the desired size is the one that counts.
    if (isProperty(propertyName, "contentSize"))
        return;
    // The spelling is part of the data format. Correcting it here alone would stop the name from
    // matching, and the desired size would no longer be set.
    if (isProperty(propertyName, "preferedSize"))
        slices(node)->setDesiredSize(size);
    else
        CCNodeLoader::applySizeProperty(node, parent, propertyName, size, reader);
}

// The four insets arrive as separate properties, each with its own setter, so a record that holds
// only insetLeft leads to a single call, setLeftSlice.
void CCScale9SpriteLoader::applyFloatProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, float value, CCBReader* reader)
{
    if (isProperty(propertyName, "insetLeft"))
        slices(node)->setLeftSlice(value);
    else if (isProperty(propertyName, "insetTop"))
        slices(node)->setTopSlice(value);
    else if (isProperty(propertyName, "insetRight"))
        slices(node)->setRightSlice(value);
    else if (isProperty(propertyName, "insetBottom"))
        slices(node)->setBottomSlice(value);
    else
        CCNodeLoader::applyFloatProperty(node, parent, propertyName, value, reader);
}

}  // namespace extension
}  // namespace engine
