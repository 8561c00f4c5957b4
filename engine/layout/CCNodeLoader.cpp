/*
 * Reads a node's property records from a layout stream and passes the values to apply methods that
 * derived loaders override by name. readProperties walks the records and readAndApplyProperty
 * picks the read and apply pair for a type code. On the way, positions, sizes and scales are
 * resolved against the parent's container or the layout scale, and animated properties leave a
 * base value with the current animation manager. The reader is one forward cursor with a failure
 * flag, so reads must keep the file's order and consume a value even when it is not applied.
 */
#include "engine/layout/CCNodeLoader.h"

#include <cmath>
#include <cstring>

#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCString.h"
#include "engine/layout/CCBAnimationManager.h"
#include "engine/layout/CCBFile.h"
#include "engine/layout/CCBReader.h"
#include "engine/layout/CCBValue.h"
#include "engine/render/CCTextureCache.h"
#include "engine/scene/CCNode.h"
#include "engine/sprites/CCAnimationCache.h"
#include "engine/sprites/CCSpriteFrame.h"

namespace engine {
namespace extension {

namespace {

// Percentages are cut to whole points, as the layouts were drawn.
float percentOf(float value, float whole)
{
    // Truncation is toward zero: 33 percent of 50 is 16.5 and gives 16, and -33 percent gives -16.
    return std::trunc(value * whole / 100.0f);
}

CCArray* pairWithType(float x, float y, int type)
{
    // The array holds x, y and type in that order; the nullptr marks the end of the argument list.
    return CCArray::createWithObjects(
        CCBValue::create(x), CCBValue::create(y), CCBValue::create(type), nullptr);
}

// Checks both coordinates against the same limit in either direction. If x is rejected, y is not
// checked.
bool withinLength(CCBReader* reader, const char* what, CCString* propertyName, float x, float y)
{
    return reader->checkRange(what, propertyName, x, -kCCBMaxLength, kCCBMaxLength) &&
        reader->checkRange(what, propertyName, y, -kCCBMaxLength, kCCBMaxLength);
}

}  // namespace

// Turns a stored position into points from the container's bottom left corner. The corner types
// measure inward from their corner: in a 480 by 320 container, (10, 20) becomes (10, 300) from the
// top left and (470, 300) from the top right.
CCPoint resolveLayoutPosition(const CCPoint& point, int positionType, const CCSize& containerSize)
{
    const float w = containerSize.width;
    const float h = containerSize.height;
    switch (positionType) {
    case kCCBPositionTypeRelativeBottomLeft:
        return CCPoint(point.x, point.y);
    case kCCBPositionTypeRelativeTopLeft:
        return CCPoint(point.x, h - point.y);
    case kCCBPositionTypeRelativeTopRight:
        return CCPoint(w - point.x, h - point.y);
    case kCCBPositionTypeRelativeBottomRight:
        return CCPoint(w - point.x, point.y);
    // In a 480 by 320 container, (50, 25) gives (240, 80).
    case kCCBPositionTypePercent:
        return CCPoint(percentOf(point.x, w), percentOf(point.y, h));
    // The braces give scale its own scope; without them the jump to default would cross its
    // initialisation and not compile.
    case kCCBPositionTypeMultiplyResolution: {
        const float scale = CCBReader::layoutScale();
        return CCPoint(point.x * scale, point.y * scale);
    }
    // An unknown type puts the node at the origin instead of failing the load.
    default:
        return CCPoint(0, 0);
    }
}

// Turns a stored size into points. Unlike positions, an unknown type keeps the stored numbers, so
// absolute sizes need no case of their own.
CCSize resolveLayoutSize(const CCSize& size, int sizeType, const CCSize& containerSize)
{
    const float w = containerSize.width;
    const float h = containerSize.height;
    switch (sizeType) {
    case kCCBSizeTypePercent:
        return CCSize(percentOf(size.width, w), percentOf(size.height, h));
    // The stored size is what to leave free: (20, 40) in a 480 by 320 container gives 460 by 280.
    case kCCBSizeTypeRelativeContainer:
        return CCSize(w - size.width, h - size.height);
    // One axis is a percentage and the other stays in points: (100, 40) in a 480 by 320 container
    // gives 480 by 40.
    case kCCBSizeTypeHorizontalPercent:
        return CCSize(percentOf(size.width, w), size.height);
    case kCCBSizeTypeVerticalPercent:
        return CCSize(size.width, percentOf(size.height, h));
    case kCCBSizeTypeMultiplyResolution: {
        const float scale = CCBReader::layoutScale();
        return CCSize(size.width * scale, size.height * scale);
    }
    default:
        return CCSize(size.width, size.height);
    }
}

// Sets both scale factors on the node, multiplied by the layout scale for the one type that asks
// for it. The parameters are copies, so the caller's x and y stay unscaled.
void applyLayoutScale(CCNode* node, float x, float y, int scaleType)
{
    if (scaleType == kCCBScaleTypeMultiplyResolution) {
        const float scale = CCBReader::layoutScale();
        x *= scale;
        y *= scale;
    }
    node->setScaleX(x);
    node->setScaleY(y);
}

// The creation reference goes to the autorelease pool; whoever stores the loader must retain it.
CCNodeLoader* CCNodeLoader::create()
{
    CCNodeLoader* loader = new CCNodeLoader();
    loader->autorelease();
    return loader;
}

// Goes through the virtual createNode, so a derived loader changes the node's type by overriding
// that method alone.
CCNode* CCNodeLoader::loadNode(CCNode* parent, CCBReader* reader)
{
    return createNode(parent, reader);
}

CCNode* CCNodeLoader::createNode(CCNode*, CCBReader*)
{
    return CCNode::create();
}

// A null name is logged as an empty one.
void CCNodeLoader::logUnexpectedProperty(CCString* propertyName)
{
    CCConsoleLog("Unexpected property: '%s'!", propertyName ? propertyName->getCString() : "");
}

// Exact, case-sensitive comparison. A null name matches nothing.
bool CCNodeLoader::isProperty(CCString* propertyName, const char* name)
{
    return propertyName && propertyName->getString() == name;
}

// Reads the two counts and then that many records, regular ones first. On failure it stops at
// once, and the properties applied up to then stay on the node.
void CCNodeLoader::readProperties(CCNode* node, CCNode* parent, CCBReader* reader)
{
    const unsigned int regularCount = reader->readPackedUInt();
    const unsigned int extraCount = reader->readPackedUInt();
    // Widened before the addition, so that the sum does not wrap where unsigned long is larger
    // than unsigned int.
    const unsigned long total = (unsigned long)regularCount + extraCount;
    // Null for ordinary nodes; it separates a nested layout file's node from the rest.
    CCBFile* file = dynamic_cast<CCBFile*>(node);
    CCNode* target = node;

    for (unsigned long i = 0; i < total && !reader->hasFailed(); ++i) {
        // With 3 regular and 2 extra records, indices 3 and 4 are the extra ones.
        const bool isExtra = i >= regularCount;
        // A record is type, name, platform byte and value, in that order. The value's form depends
        // on the type, so it is read last.
        const int type = reader->readPackedInt(false);
        CCString* name = reader->readStringRef();
        const unsigned char platform = reader->readUInt8();
        if (reader->hasFailed())
            return;
        // A record for another platform still has its value read, which keeps the cursor in step,
        // but is not applied.
        bool apply = platform == 0;

        if (file && file->getEmbeddedNode() && isExtra) {
            // Extra properties of a nested file's record go to the nested
            // root, and only those its own file declares (by name).
            target = file->getEmbeddedNode();
            // Stays false if the nested root lists no matching name, and the value is then read
            // and dropped.
            bool declared = false;
            CCObject* declaredName = nullptr;
            CCARRAY_FOREACH(dynamic_cast<CCArray*>(target->getUserObject()), declaredName)
            {
                CCString* text = dynamic_cast<CCString*>(declaredName);
                if (text && text->getString() == name->getString()) {
                    declared = true;
                    break;
                }
            }
            // Both conditions must hold; a declared name does not override the platform test.
            apply = apply && declared;
        } else if (!file && isExtra && node == reader->currentAnimationManager()->rootNode()) {
            // Extra properties on this file's own root are recorded by name in its user object.
            // This is the list the branch above searches when the file is nested in another one.
            CCArray* names = dynamic_cast<CCArray*>(node->getUserObject());
            if (!names) {
                // Created on the first extra property; later ones are added to the same array.
                names = CCArray::create();
                node->setUserObject(names);
            }
            names->addObject(name);
        }

        // The target may be the nested root, while parent remains the parent of the outer node.
        if (!readAndApplyProperty(type, target, parent, name, apply, reader))
            return;
    }
}

// Pairs one read with one apply for a type code. Returns false when loading must stop, which ends
// the loop in readProperties. A property that is read but not applied still returns true.
bool CCNodeLoader::readAndApplyProperty(
    int type, CCNode* node, CCNode* parent, CCString* name, bool apply, CCBReader* reader)
{
    // Each value is applied only when it was read whole.
#define VM_APPLY(call)                                                                                       \
    do {                                                                                                     \
        if (reader->hasFailed())                                                                             \
            return false;                                                                                    \
        if (apply)                                                                                           \
            call;                                                                                            \
    } while (0)

    switch (type) {
    // The read method resolves the position, checks its range and moves the node, so the apply
    // call receives final coordinates.
    case kCCBPropTypePosition: {
        const CCPoint value = readPositionProperty(node, parent, reader, name);
        VM_APPLY(applyPositionProperty(node, parent, name, value, reader));
        break;
    }
    case kCCBPropTypeSize: {
        const CCSize value = readSizeProperty(node, parent, reader);
        // Sizes are checked after resolving, so the limit applies to the length in points rather
        // than to a stored percentage.
        if (!withinLength(reader, "size", name, value.width, value.height))
            return false;
        VM_APPLY(applySizeProperty(node, parent, name, value, reader));
        break;
    }
    case kCCBPropTypePoint: {
        const CCPoint value = readPointProperty(node, parent, reader);
        if (!withinLength(reader, "point", name, value.x, value.y))
            return false;
        VM_APPLY(applyPointProperty(node, parent, name, value, reader));
        break;
    }
    case kCCBPropTypePointLock: {
        const CCPoint value = readPointLockProperty(node, parent, reader);
        if (!withinLength(reader, "point", name, value.x, value.y))
            return false;
        VM_APPLY(applyPointLockProperty(node, parent, name, value, reader));
        break;
    }
    case kCCBPropTypeScaleLock: {
        // Preset because readScaleLockProperty leaves the array untouched when it returns early.
        float value[2] = {0, 0};
        readScaleLockProperty(node, parent, reader, name, value);
        VM_APPLY(applyScaleLockProperty(node, parent, name, value, reader));
        break;
    }
    case kCCBPropTypeFloat: {
        const float value = readFloatProperty(node, parent, reader);
        VM_APPLY(applyFloatProperty(node, parent, name, value, reader));
        break;
    }
    case kCCBPropTypeDegrees: {
        const float value = readDegreesProperty(node, parent, reader, name);
        VM_APPLY(applyDegreesProperty(node, parent, name, value, reader));
        break;
    }
    case kCCBPropTypeFloatScale: {
        const float value = readFloatScaleProperty(node, parent, reader);
        VM_APPLY(applyFloatScaleProperty(node, parent, name, value, reader));
        break;
    }
    case kCCBPropTypeInteger: {
        const int value = readIntegerProperty(node, parent, reader);
        VM_APPLY(applyIntegerProperty(node, parent, name, value, reader));
        break;
    }
    case kCCBPropTypeIntegerLabeled: {
        const int value = readIntegerLabeledProperty(node, parent, reader);
        VM_APPLY(applyIntegerLabeledProperty(node, parent, name, value, reader));
        break;
    }
    case kCCBPropTypeFloatVar: {
        float value[2] = {0, 0};
        readFloatVarProperty(node, parent, reader, value);
        VM_APPLY(applyFloatVarProperty(node, parent, name, value, reader));
        break;
    }
    case kCCBPropTypeCheck: {
        const bool value = readCheckProperty(node, parent, reader, name);
        VM_APPLY(applyCheckProperty(node, parent, name, value, reader));
        break;
    }
    case kCCBPropTypeSpriteFrame: {
        CCSpriteFrame* value = readSpriteFrameProperty(node, parent, reader, name);
        VM_APPLY(applySpriteFrameProperty(node, parent, name, value, reader));
        break;
    }
    case kCCBPropTypeAnimation: {
        CCAnimation* value = readAnimationProperty(node, parent, reader);
        VM_APPLY(applyAnimationProperty(node, parent, name, value, reader));
        break;
    }
    case kCCBPropTypeTexture: {
        CCTexture2D* value = readTextureProperty(node, parent, reader);
        VM_APPLY(applyTextureProperty(node, parent, name, value, reader));
        break;
    }
    case kCCBPropTypeByte: {
        const unsigned char value = readByteProperty(node, parent, reader, name);
        VM_APPLY(applyByteProperty(node, parent, name, value, reader));
        break;
    }
    case kCCBPropTypeColor3: {
        const ccColor3B value = readColor3Property(node, parent, reader, name);
        VM_APPLY(applyColor3Property(node, parent, name, value, reader));
        break;
    }
    case kCCBPropTypeColor4FVar: {
        ccColor4F value[2] = {};
        readColor4FVarProperty(node, parent, reader, value);
        VM_APPLY(applyColor4FVarProperty(node, parent, name, value, reader));
        break;
    }
    case kCCBPropTypeFlip: {
        bool value[2] = {false, false};
        readFlipProperty(node, parent, reader, value);
        VM_APPLY(applyFlipProperty(node, parent, name, value, reader));
        break;
    }
    case kCCBPropTypeBlendFunc: {
        const ccBlendFunc value = readBlendFuncProperty(node, parent, reader);
        VM_APPLY(applyBlendFuncProperty(node, parent, name, value, reader));
        break;
    }
    case kCCBPropTypeFntFile: {
        CCString* value = readFntFileProperty(node, parent, reader);
        VM_APPLY(applyFntFileProperty(node, parent, name, value, reader));
        break;
    }
    case kCCBPropTypeFontTTF: {
        CCString* value = readFontTTFProperty(node, parent, reader);
        VM_APPLY(applyFontTTFProperty(node, parent, name, value, reader));
        break;
    }
    case kCCBPropTypeString: {
        CCString* value = readStringProperty(node, parent, reader);
        VM_APPLY(applyStringProperty(node, parent, name, value, reader));
        break;
    }
    case kCCBPropTypeText: {
        CCString* value = readTextProperty(node, parent, reader);
        VM_APPLY(applyTextProperty(node, parent, name, value, reader));
        break;
    }
    case kCCBPropTypeBlock: {
        BlockData block = {nullptr, nullptr};
        const bool resolved = readBlockProperty(node, parent, reader, &block);
        // An unresolved block is still applied, as null, so the loader sees the name and decides
        // what to do with it.
        VM_APPLY(applyBlockProperty(node, parent, name, resolved ? &block : nullptr, reader));
        break;
    }
    case kCCBPropTypeBlockCCControl: {
        BlockCCControlData block = {nullptr, nullptr, 0};
        const bool resolved = readBlockCCControlProperty(node, parent, reader, &block);
        // Unlike the plain block above, an unresolved control block gets no apply call at all.
        if (resolved)
            VM_APPLY(applyBlockCCControlProperty(node, parent, name, &block, reader));
        break;
    }
    case kCCBPropTypeCCBFile: {
        CCNode* value = readCCBFileProperty(node, parent, reader);
        VM_APPLY(applyCCBFileProperty(node, parent, name, value, reader));
        break;
    }
    default:
        // The value's length is unknown, so nothing after it can be read in step.
        reader->fail("Unexpected property type: '%d'!", type);
        return false;
    }
#undef VM_APPLY
    // Catches a failure raised during the apply call or by a block that was not resolved.
    return !reader->hasFailed();
}

// --- reads ----------------------------------------------------------------------

CCPoint CCNodeLoader::readPositionProperty(
    CCNode* node, CCNode* parent, CCBReader* reader, CCString* propertyName)
{
    // Read into separate locals because C++ does not fix the order in which function arguments are
    // evaluated, and x precedes y in the file.
    const float x = reader->readPackedFloat();
    const float y = reader->readPackedFloat();
    const int type = reader->readPackedInt(false);
    if (reader->hasFailed())
        return CCPoint();
    // The container is that of the parent, since positions are relative to it.
    const CCSize container = reader->currentAnimationManager()->containerSizeOf(parent);
    const CCPoint position = resolveLayoutPosition(CCPoint(x, y), type, container);
    if (!withinLength(reader, "position", propertyName, position.x, position.y))
        return CCPoint();
    node->setPosition(position);
    // The base value keeps the stored numbers and their type, not the resolved point. For 50 by 50
    // percent in a 480 by 320 container the node moves to (240, 160), while (50, 50, percent) is
    // stored.
    if (reader->isAnimatedProperty(propertyName->getCString()))
        reader->currentAnimationManager()->storeBaseValue(
            pairWithType(x, y, type), node, propertyName->getCString());
    return position;
}

// Plain pair with no type code, so nothing is resolved here.
CCPoint CCNodeLoader::readPointProperty(CCNode*, CCNode*, CCBReader* reader)
{
    const float x = reader->readPackedFloat();
    const float y = reader->readPackedFloat();
    return CCPoint(x, y);
}

// Has the same layout in the file as a point; it is a separate method so that the two can be
// overridden apart.
CCPoint CCNodeLoader::readPointLockProperty(CCNode* node, CCNode* parent, CCBReader* reader)
{
    return readPointProperty(node, parent, reader);
}

// Consumes width, height and type, then resolves them against the parent's container. Sizes leave
// no base value for animation.
CCSize CCNodeLoader::readSizeProperty(CCNode*, CCNode* parent, CCBReader* reader)
{
    const float width = reader->readPackedFloat();
    const float height = reader->readPackedFloat();
    const int type = reader->readPackedInt(false);
    if (reader->hasFailed())
        return CCSize();
    return resolveLayoutSize(
        CCSize(width, height), type, reader->currentAnimationManager()->containerSizeOf(parent));
}

// Reads, checks and sets both scale factors, then returns the effective ones through the
// two-element array.
void CCNodeLoader::readScaleLockProperty(
    CCNode* node, CCNode*, CCBReader* reader, CCString* propertyName, float* scale)
{
    float x = reader->readPackedFloat();
    float y = reader->readPackedFloat();
    const int type = reader->readPackedInt(false);
    if (reader->hasFailed())
        return;
    // The limit is tested on the effective scale: at a layout scale of 2, a stored 3 is checked as
    // 6.
    const float factor = type == kCCBScaleTypeMultiplyResolution ? CCBReader::layoutScale() : 1.0f;
    if (!reader->checkRange("scale", propertyName, x * factor, -kCCBMaxScale, kCCBMaxScale) ||
        !reader->checkRange("scale", propertyName, y * factor, -kCCBMaxScale, kCCBMaxScale))
        return;
    // x and y must still be unscaled here and for the base value below, since the type is passed
    // along with them. Multiplying earlier would apply the layout scale twice.
    applyLayoutScale(node, x, y, type);
    if (reader->isAnimatedProperty(propertyName->getCString()))
        reader->currentAnimationManager()->storeBaseValue(
            pairWithType(x, y, type), node, propertyName->getCString());
    // Now the locals can change: with a layout scale of 2, a stored 0.5 is kept as 0.5 in the base
    // value and returned as 1.
    if (type == kCCBScaleTypeMultiplyResolution) {
        x *= CCBReader::layoutScale();
        y *= CCBReader::layoutScale();
    }
    scale[0] = x;
    scale[1] = y;
}

float CCNodeLoader::readFloatProperty(CCNode*, CCNode*, CCBReader* reader)
{
    return reader->readPackedFloat();
}

// The failure test comes first, so a value from a broken read does not become the animation's base
// value.
float CCNodeLoader::readDegreesProperty(CCNode* node, CCNode*, CCBReader* reader, CCString* propertyName)
{
    const float degrees = reader->readPackedFloat();
    if (!reader->hasFailed() && reader->isAnimatedProperty(propertyName->getCString()))
        reader->currentAnimationManager()->storeBaseValue(
            CCBValue::create(degrees), node, propertyName->getCString());
    return degrees;
}

float CCNodeLoader::readFloatScaleProperty(CCNode*, CCNode*, CCBReader* reader)
{
    const float value = reader->readPackedFloat();
    // The type follows the value and must be consumed even when no scaling results.
    const int type = reader->readPackedInt(false);
    return type == kCCBScaleTypeMultiplyResolution ? value * CCBReader::layoutScale() : value;
}

int CCNodeLoader::readIntegerProperty(CCNode*, CCNode*, CCBReader* reader)
{
    return reader->readPackedInt(true);
}

int CCNodeLoader::readIntegerLabeledProperty(CCNode*, CCNode*, CCBReader* reader)
{
    return reader->readPackedInt(true);
}

// Fills a two-element array supplied by the caller, in file order.
void CCNodeLoader::readFloatVarProperty(CCNode*, CCNode*, CCBReader* reader, float* floatVar)
{
    floatVar[0] = reader->readPackedFloat();
    floatVar[1] = reader->readPackedFloat();
}

// The flag is stored as a base value when the property is animated, so that it is kept alongside
// the value applied to the node.
bool CCNodeLoader::readCheckProperty(CCNode* node, CCNode*, CCBReader* reader, CCString* propertyName)
{
    const bool check = reader->readFlag();
    if (!reader->hasFailed() && reader->isAnimatedProperty(propertyName->getCString()))
        reader->currentAnimationManager()->storeBaseValue(
            CCBValue::create(check), node, propertyName->getCString());
    return check;
}

CCSpriteFrame* CCNodeLoader::readSpriteFrameProperty(
    CCNode* node, CCNode*, CCBReader* reader, CCString* propertyName)
{
    // The sheet name comes before the image name, and both must be consumed before any lookup.
    CCString* sheet = reader->readStringRef();
    CCString* image = reader->readStringRef();
    if (reader->hasFailed())
        return nullptr;
    CCSpriteFrame* frame = reader->spriteFrameOf(sheet, image);
    // A frame that was not found is returned as null and leaves no base value.
    if (frame && reader->isAnimatedProperty(propertyName->getCString()))
        reader->currentAnimationManager()->storeBaseValue(frame, node, propertyName->getCString());
    return frame;
}

CCAnimation* CCNodeLoader::readAnimationProperty(CCNode*, CCNode*, CCBReader* reader)
{
    CCString* file = reader->readStringRef();
    CCString* name = reader->readStringRef();
    if (reader->hasFailed())
        return nullptr;
    file = CCBReader::fileNameOfPath(file);
    name = CCBReader::fileNameOfPath(name);
    // An empty animation name means that none was chosen, and the definition file is then not
    // loaded.
    if (name->length() == 0)
        return nullptr;
    CCAnimationCache* cache = CCAnimationCache::sharedAnimationCache();
    // The file must be added before the lookup, which searches the cache by animation name.
    cache->addAnimationsWithFile(file->getCString());
    return cache->animationByName(name->getCString());
}

CCTexture2D* CCNodeLoader::readTextureProperty(CCNode*, CCNode*, CCBReader* reader)
{
    CCString* path = reader->readStringRef();
    // An empty path stands for no texture and yields null without touching the cache.
    if (!path || path->length() == 0)
        return nullptr;
    return CCTextureCache::sharedTextureCache()->addImage(path->getCString());
}

unsigned char CCNodeLoader::readByteProperty(CCNode* node, CCNode*, CCBReader* reader, CCString* propertyName)
{
    const unsigned char value = reader->readUInt8();
    if (!reader->hasFailed() && reader->isAnimatedProperty(propertyName->getCString()))
        reader->currentAnimationManager()->storeBaseValue(
            CCBValue::create(value), node, propertyName->getCString());
    return value;
}

// Three bytes in the order red, green, blue. The base value wraps the whole colour, not its
// separate channels.
ccColor3B CCNodeLoader::readColor3Property(CCNode* node, CCNode*, CCBReader* reader, CCString* propertyName)
{
    ccColor3B color;
    color.r = reader->readUInt8();
    color.g = reader->readUInt8();
    color.b = reader->readUInt8();
    if (!reader->hasFailed() && reader->isAnimatedProperty(propertyName->getCString()))
        reader->currentAnimationManager()->storeBaseValue(
            ccColor3BWapper::create(color), node, propertyName->getCString());
    return color;
}

// Reads two colours of four floats, eight in all, with alpha last in each.
void CCNodeLoader::readColor4FVarProperty(CCNode*, CCNode*, CCBReader* reader, ccColor4F* colorVar)
{
    for (int i = 0; i < 2; ++i) {
        colorVar[i].r = reader->readPackedFloat();
        colorVar[i].g = reader->readPackedFloat();
        colorVar[i].b = reader->readPackedFloat();
        colorVar[i].a = reader->readPackedFloat();
    }
}

// Reads two flags in file order into the caller's array.
void CCNodeLoader::readFlipProperty(CCNode*, CCNode*, CCBReader* reader, bool* flip)
{
    flip[0] = reader->readFlag();
    flip[1] = reader->readFlag();
}

ccBlendFunc CCNodeLoader::readBlendFuncProperty(CCNode*, CCNode*, CCBReader* reader)
{
    ccBlendFunc blendFunc;
    // Source comes before destination. The cast through decltype follows whatever type the
    // struct's fields have.
    blendFunc.src = static_cast<decltype(blendFunc.src)>(reader->readPackedInt(false));
    blendFunc.dst = static_cast<decltype(blendFunc.dst)>(reader->readPackedInt(false));
    return blendFunc;
}

CCString* CCNodeLoader::readFntFileProperty(CCNode*, CCNode*, CCBReader* reader)
{
    return reader->readStringRef();
}

// The string, text, font name and font file reads are alike today; separate methods let a loader
// override one kind without affecting the others.
CCString* CCNodeLoader::readStringProperty(CCNode*, CCNode*, CCBReader* reader)
{
    return reader->readStringRef();
}

CCString* CCNodeLoader::readTextProperty(CCNode*, CCNode*, CCBReader* reader)
{
    return reader->readStringRef();
}

CCString* CCNodeLoader::readFontTTFProperty(CCNode*, CCNode*, CCBReader* reader)
{
    return reader->readStringRef();
}

}  // namespace extension
}  // namespace engine
