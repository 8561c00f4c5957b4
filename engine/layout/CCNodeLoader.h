#ifndef ENGINE_LAYOUT_CCNODELOADER_H
#define ENGINE_LAYOUT_CCNODELOADER_H

#include "engine/base/CCGeometry.h"
#include "engine/base/CCHandlers.h"
#include "engine/base/CCObject.h"
#include "engine/layout/CCBSelectorResolver.h"
#include "engine/render/ccTypes.h"

namespace engine {

class CCAnimation;
class CCNode;
class CCSpriteFrame;
class CCString;
class CCTexture2D;

namespace extension {

class CCBReader;

// The property type ids of the layout format.
enum {
    kCCBPropTypePosition = 0,
    kCCBPropTypeSize = 1,
    kCCBPropTypePoint = 2,
    kCCBPropTypePointLock = 3,
    kCCBPropTypeScaleLock = 4,
    kCCBPropTypeDegrees = 5,
    kCCBPropTypeInteger = 6,
    kCCBPropTypeFloat = 7,
    kCCBPropTypeFloatVar = 8,
    kCCBPropTypeCheck = 9,
    kCCBPropTypeSpriteFrame = 10,
    kCCBPropTypeTexture = 11,
    kCCBPropTypeByte = 12,
    kCCBPropTypeColor3 = 13,
    kCCBPropTypeColor4FVar = 14,
    kCCBPropTypeFlip = 15,
    kCCBPropTypeBlendFunc = 16,
    kCCBPropTypeFntFile = 17,
    kCCBPropTypeText = 18,
    kCCBPropTypeFontTTF = 19,
    kCCBPropTypeIntegerLabeled = 20,
    kCCBPropTypeBlock = 21,
    kCCBPropTypeAnimation = 22,
    kCCBPropTypeCCBFile = 23,
    kCCBPropTypeString = 24,
    kCCBPropTypeBlockCCControl = 25,
    kCCBPropTypeFloatScale = 26,
};

// How a stored point becomes a position in its container.
enum {
    kCCBPositionTypeRelativeBottomLeft = 0,
    kCCBPositionTypeRelativeTopLeft = 1,
    kCCBPositionTypeRelativeTopRight = 2,
    kCCBPositionTypeRelativeBottomRight = 3,
    kCCBPositionTypePercent = 4,
    kCCBPositionTypeMultiplyResolution = 5,
};

// How a stored size becomes a size in its container.
enum {
    kCCBSizeTypeAbsolute = 0,
    kCCBSizeTypePercent = 1,
    kCCBSizeTypeRelativeContainer = 2,
    kCCBSizeTypeHorizontalPercent = 3,
    kCCBSizeTypeVerticalPercent = 4,
    kCCBSizeTypeMultiplyResolution = 5,
};

enum {
    kCCBScaleTypeAbsolute = 0,
    kCCBScaleTypeMultiplyResolution = 1,
};

// The largest lengths (positions, sizes, points; either sign) and scale
// factors (either sign) a layout may give, in points once resolved against
// the container and the layout scale, and the largest font size. Anything
// beyond them, or not a number, is a broken file: the load fails before the
// value reaches code that turns it into whole pixels.
const float kCCBMaxLength = 1048576.0f;
const float kCCBMaxScale = 1024.0f;
const float kCCBMaxFontSize = 1024.0f;

// Who a handler or a member record is bound to.
enum {
    kCCBTargetTypeNone = 0,
    kCCBTargetTypeDocumentRoot = 1,
    kCCBTargetTypeOwner = 2,
};

// A menu handler and the object it is called on.
struct BlockData {
    CCMenuHandler handler;
    CCObject* target;
};

// A control handler, the object it is called on and the events it hears.
struct BlockCCControlData {
    ControlHandler handler;
    CCObject* target;
    unsigned int controlEvents;
};

// Where a stored point lands in a container of the given size.
CCPoint resolveLayoutPosition(const CCPoint& point, int positionType, const CCSize& containerSize);
// The stored size in a container of the given size.
CCSize resolveLayoutSize(const CCSize& size, int sizeType, const CCSize& containerSize);
// Sets the node's scale factors, multiplied by the layout scale for scale type 1.
void applyLayoutScale(CCNode* node, float x, float y, int scaleType);

// Builds one node class from its record in a layout file: creates the node,
// reads its property block and applies the properties it knows. Derived
// loaders override createNode and the apply operations of the names they
// add, passing every other name to their base.
class CCNodeLoader : public CCObject {
public:
    static CCNodeLoader* create();

    virtual CCNode* loadNode(CCNode* parent, CCBReader* reader);
    // Stops at the first fault of the file; the reader then reports failure.
    virtual void readProperties(CCNode* node, CCNode* parent, CCBReader* reader);

protected:
    virtual CCNode* createNode(CCNode* parent, CCBReader* reader);

    // Each read consumes one value's bytes; those that record base values
    // take the property name.
    virtual CCPoint readPositionProperty(
        CCNode* node, CCNode* parent, CCBReader* reader, CCString* propertyName);
    virtual CCPoint readPointProperty(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual CCPoint readPointLockProperty(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual CCSize readSizeProperty(CCNode* node, CCNode* parent, CCBReader* reader);
    // Fills scale (x, y) and applies it to the node at once.
    virtual void readScaleLockProperty(
        CCNode* node, CCNode* parent, CCBReader* reader, CCString* propertyName, float* scale);
    virtual float readFloatProperty(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual float readDegreesProperty(
        CCNode* node, CCNode* parent, CCBReader* reader, CCString* propertyName);
    virtual float readFloatScaleProperty(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual int readIntegerProperty(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual int readIntegerLabeledProperty(CCNode* node, CCNode* parent, CCBReader* reader);
    // Fills (value, variance).
    virtual void readFloatVarProperty(CCNode* node, CCNode* parent, CCBReader* reader, float* floatVar);
    virtual bool readCheckProperty(CCNode* node, CCNode* parent, CCBReader* reader, CCString* propertyName);
    virtual CCSpriteFrame* readSpriteFrameProperty(
        CCNode* node, CCNode* parent, CCBReader* reader, CCString* propertyName);
    virtual CCAnimation* readAnimationProperty(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual CCTexture2D* readTextureProperty(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual unsigned char readByteProperty(
        CCNode* node, CCNode* parent, CCBReader* reader, CCString* propertyName);
    virtual ccColor3B readColor3Property(
        CCNode* node, CCNode* parent, CCBReader* reader, CCString* propertyName);
    // Fills (colour, variance).
    virtual void readColor4FVarProperty(CCNode* node, CCNode* parent, CCBReader* reader, ccColor4F* colorVar);
    // Fills (flip x, flip y).
    virtual void readFlipProperty(CCNode* node, CCNode* parent, CCBReader* reader, bool* flip);
    virtual ccBlendFunc readBlendFuncProperty(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual CCString* readFntFileProperty(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual CCString* readStringProperty(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual CCString* readTextProperty(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual CCString* readFontTTFProperty(CCNode* node, CCNode* parent, CCBReader* reader);
    // True with the handler filled, false when none was resolved.
    virtual bool readBlockProperty(CCNode* node, CCNode* parent, CCBReader* reader, BlockData* block);
    virtual bool readBlockCCControlProperty(
        CCNode* node, CCNode* parent, CCBReader* reader, BlockCCControlData* block);
    // The nested file's root, or null.
    virtual CCNode* readCCBFileProperty(CCNode* node, CCNode* parent, CCBReader* reader);

    // The apply operations: each handles its names and logs the rest as unexpected.
    virtual void applyPositionProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, const CCPoint& position, CCBReader* reader);
    virtual void applyPointProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, const CCPoint& point, CCBReader* reader);
    virtual void applyPointLockProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, const CCPoint& point, CCBReader* reader);
    virtual void applySizeProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, const CCSize& size, CCBReader* reader);
    virtual void applyScaleLockProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, const float* scale, CCBReader* reader);
    virtual void applyFloatProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, float value, CCBReader* reader);
    virtual void applyDegreesProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, float degrees, CCBReader* reader);
    virtual void applyFloatScaleProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, float value, CCBReader* reader);
    virtual void applyIntegerProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, int value, CCBReader* reader);
    virtual void applyIntegerLabeledProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, int value, CCBReader* reader);
    virtual void applyFloatVarProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, const float* floatVar, CCBReader* reader);
    virtual void applyCheckProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, bool check, CCBReader* reader);
    virtual void applySpriteFrameProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, CCSpriteFrame* frame, CCBReader* reader);
    virtual void applyAnimationProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, CCAnimation* animation, CCBReader* reader);
    virtual void applyTextureProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, CCTexture2D* texture, CCBReader* reader);
    virtual void applyByteProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, unsigned char value, CCBReader* reader);
    virtual void applyColor3Property(
        CCNode* node, CCNode* parent, CCString* propertyName, const ccColor3B& color, CCBReader* reader);
    virtual void applyColor4FVarProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, const ccColor4F* colorVar, CCBReader* reader);
    virtual void applyFlipProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, const bool* flip, CCBReader* reader);
    virtual void applyBlendFuncProperty(CCNode* node, CCNode* parent, CCString* propertyName,
        const ccBlendFunc& blendFunc, CCBReader* reader);
    virtual void applyFntFileProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, CCString* fntFile, CCBReader* reader);
    virtual void applyStringProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, CCString* text, CCBReader* reader);
    virtual void applyTextProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, CCString* text, CCBReader* reader);
    virtual void applyFontTTFProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, CCString* fontName, CCBReader* reader);
    // block is null when no handler was resolved.
    virtual void applyBlockProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, BlockData* block, CCBReader* reader);
    virtual void applyBlockCCControlProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, BlockCCControlData* block, CCBReader* reader);
    virtual void applyCCBFileProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, CCNode* fileNode, CCBReader* reader);

    // "Unexpected property: '<name>'!" in the developer log.
    static void logUnexpectedProperty(CCString* propertyName);
    // Exact comparison of a property name with a text.
    static bool isProperty(CCString* propertyName, const char* name);

private:
    // Reads one property's value and, when apply is set, applies it; false on
    // a fault of the file.
    bool readAndApplyProperty(
        int type, CCNode* node, CCNode* parent, CCString* name, bool apply, CCBReader* reader);
};

}  // namespace extension
}  // namespace engine

#endif
