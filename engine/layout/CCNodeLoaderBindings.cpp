// The node loader's bindings, the selectors and nested files a property
// names, and the base properties applied to the node it loads.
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

// Turns the stored target kind into the object a handler is called on. Null has two sources: a
// kind other than document root or owner, and a kind whose object is itself null, such as owner
// when the reader has none. Callers need isBindingTarget to tell them apart.
CCObject* handlerTarget(int targetKind, CCBReader* reader)
{
    // The root comes from the animation manager that is current at this moment, so the result
    // depends on when in the load this is called.
    if (targetKind == kCCBTargetTypeDocumentRoot)
        return reader->currentAnimationManager()->rootNode();
    if (targetKind == kCCBTargetTypeOwner)
        return reader->owner();
    return nullptr;
}

// A handler bound to no target at all is the file's own choice, not a name
// that failed to bind.
bool isBindingTarget(int targetKind)
{
    // Kinds 1 and 2 ask for a binding. Kind 0, and a number outside the enum such as 7, do not, so
    // a handler missing for them goes unreported.
    return targetKind == kCCBTargetTypeDocumentRoot || targetKind == kCCBTargetTypeOwner;
}

}  // namespace

// Reads a selector name and a target kind, then looks the name up in two steps: first the target
// itself, then the reader's resolver. For example, a name with kind 2 is offered to the owner, and
// if that gives no handler, to the reader's resolver with the owner still as target.
bool CCNodeLoader::readBlockProperty(CCNode*, CCNode*, CCBReader* reader, BlockData* block)
{
    // Both values are read before any early return, so a record with an empty name still consumes
    // all its bytes and the next property starts in the right place.
    CCString* selectorName = reader->readStringRef();
    const int targetKind = reader->readPackedInt(false);
    // The failure test comes first, so the name is not touched after a failed read. An empty name
    // means no handler was asked for and returns false without a report.
    if (reader->hasFailed() || selectorName->length() == 0)
        return false;
    CCObject* target = handlerTarget(targetKind, reader);
    CCMenuHandler handler = nullptr;
    if (target) {
        // The target need not be a resolver: the cast gives null for one that isn't, and the
        // lookup moves on to the fallback.
        if (CCBSelectorResolver* resolver = dynamic_cast<CCBSelectorResolver*>(target))
            handler = resolver->resolveMenuItemSelector(target, selectorName->getCString());
        // The fallback supplies only the function. The target passed in, and later stored in the
        // block, is still the object found above.
        if (!handler && reader->selectorResolver())
            handler = reader->selectorResolver()->resolveMenuItemSelector(target, selectorName->getCString());
    }
    if (!handler) {
        // This is also reached with a null target, when the kind asks for a binding but its object
        // is absent, so reportUnbound can be handed null here.
        if (isBindingTarget(targetKind))
            reader->reportUnbound(
                CCBUnboundName::kMenuSelector, selectorName->getCString(), target, targetKind);
        return false;
    }
    // The block is written only on success. After a false return it holds whatever the caller put
    // there.
    block->handler = handler;
    block->target = target;
    return true;
}

// Follows the same lookup as readBlockProperty, but with control selectors and a third stored
// value, the events the handler hears.
bool CCNodeLoader::readBlockCCControlProperty(CCNode*, CCNode*, CCBReader* reader, BlockCCControlData* block)
{
    CCString* selectorName = reader->readStringRef();
    const int targetKind = reader->readPackedInt(false);
    // The events must be read ahead of the empty-name return, or their bytes would be taken for
    // the start of the next property.
    const unsigned int controlEvents = reader->readPackedUInt();
    if (reader->hasFailed() || selectorName->length() == 0)
        return false;
    CCObject* target = handlerTarget(targetKind, reader);
    ControlHandler handler = nullptr;
    if (target) {
        if (CCBSelectorResolver* resolver = dynamic_cast<CCBSelectorResolver*>(target))
            handler = resolver->resolveControlSelector(target, selectorName->getCString());
        if (!handler && reader->selectorResolver())
            handler = reader->selectorResolver()->resolveControlSelector(target, selectorName->getCString());
    }
    if (!handler) {
        if (isBindingTarget(targetKind))
            reader->reportUnbound(
                CCBUnboundName::kControlSelector, selectorName->getCString(), target, targetKind);
        return false;
    }
    block->handler = handler;
    block->target = target;
    // The events are passed on as stored, with no check that any are set.
    block->controlEvents = controlEvents;
    return true;
}

// Loads the file whose name is stored here and returns what the nested load gives. A failed name
// read returns null before any nested load begins.
CCNode* CCNodeLoader::readCCBFileProperty(CCNode*, CCNode* parent, CCBReader* reader)
{
    CCString* fileName = reader->readStringRef();
    if (reader->hasFailed())
        return nullptr;
    // The nested file is sized against the container of the parent, not of the node that holds the
    // property.
    return reader->loadNestedFile(fileName, reader->currentAnimationManager()->containerSizeOf(parent));
}

// --- base properties --------------------------------------------------------------

void CCNodeLoader::applyPositionProperty(
    CCNode* node, CCNode*, CCString* propertyName, const CCPoint& position, CCBReader*)
{
    if (isProperty(propertyName, "position"))
        node->setPosition(position);
    else
        logUnexpectedProperty(propertyName);
}

void CCNodeLoader::applyPointProperty(
    CCNode* node, CCNode*, CCString* propertyName, const CCPoint& point, CCBReader*)
{
    if (isProperty(propertyName, "anchorPoint"))
        node->setAnchorPoint(point);
    else
        logUnexpectedProperty(propertyName);
}

// The base class knows no name of this type, so a call arriving here changes nothing on the node.
// A derived loader that adds one overrides this and passes other names down.
void CCNodeLoader::applyPointLockProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, const CCPoint& point, CCBReader* reader)
{
    (void)node;
    (void)parent;
    (void)point;
    (void)reader;
    logUnexpectedProperty(propertyName);
}

void CCNodeLoader::applySizeProperty(
    CCNode* node, CCNode*, CCString* propertyName, const CCSize& size, CCBReader*)
{
    if (isProperty(propertyName, "contentSize"))
        node->setContentSize(size);
    else
        logUnexpectedProperty(propertyName);
}

// The array must hold two floats, x then y. They are set separately, so 2 and 0.5 give a node
// twice as wide and half as high.
void CCNodeLoader::applyScaleLockProperty(
    CCNode* node, CCNode*, CCString* propertyName, const float* scale, CCBReader*)
{
    if (isProperty(propertyName, "scale")) {
        node->setScaleX(scale[0]);
        node->setScaleY(scale[1]);
    } else {
        logUnexpectedProperty(propertyName);
    }
}

void CCNodeLoader::applyFloatProperty(CCNode*, CCNode*, CCString* propertyName, float, CCBReader*)
{
    logUnexpectedProperty(propertyName);
}

void CCNodeLoader::applyDegreesProperty(
    CCNode* node, CCNode*, CCString* propertyName, float degrees, CCBReader*)
{
    if (isProperty(propertyName, "rotation"))
        node->setRotation(degrees);
    else
        logUnexpectedProperty(propertyName);
}

void CCNodeLoader::applyFloatScaleProperty(CCNode*, CCNode*, CCString* propertyName, float, CCBReader*)
{
    logUnexpectedProperty(propertyName);
}

void CCNodeLoader::applyIntegerProperty(CCNode* node, CCNode*, CCString* propertyName, int value, CCBReader*)
{
    if (isProperty(propertyName, "tag"))
        node->setTag(value);
    else
        logUnexpectedProperty(propertyName);
}

void CCNodeLoader::applyIntegerLabeledProperty(CCNode*, CCNode*, CCString* propertyName, int, CCBReader*)
{
    logUnexpectedProperty(propertyName);
}

void CCNodeLoader::applyFloatVarProperty(CCNode*, CCNode*, CCString* propertyName, const float*, CCBReader*)
{
    logUnexpectedProperty(propertyName);
}

// Two names share this type, so the name alone decides which switch the value sets.
void CCNodeLoader::applyCheckProperty(CCNode* node, CCNode*, CCString* propertyName, bool check, CCBReader*)
{
    if (isProperty(propertyName, "visible"))
        node->setVisible(check);
    else if (isProperty(propertyName, "ignoreAnchorPointForPosition"))
        node->ignoreAnchorPointForPosition(check);
    else
        logUnexpectedProperty(propertyName);
}

void CCNodeLoader::applySpriteFrameProperty(
    CCNode*, CCNode*, CCString* propertyName, CCSpriteFrame*, CCBReader*)
{
    logUnexpectedProperty(propertyName);
}

void CCNodeLoader::applyAnimationProperty(CCNode*, CCNode*, CCString* propertyName, CCAnimation*, CCBReader*)
{
    logUnexpectedProperty(propertyName);
}

void CCNodeLoader::applyTextureProperty(CCNode*, CCNode*, CCString* propertyName, CCTexture2D*, CCBReader*)
{
    logUnexpectedProperty(propertyName);
}

void CCNodeLoader::applyByteProperty(CCNode*, CCNode*, CCString* propertyName, unsigned char, CCBReader*)
{
    logUnexpectedProperty(propertyName);
}

void CCNodeLoader::applyColor3Property(
    CCNode* node, CCNode* parent, CCString* propertyName, const ccColor3B& color, CCBReader* reader)
{
    (void)node;
    (void)parent;
    (void)color;
    (void)reader;
    logUnexpectedProperty(propertyName);
}

void CCNodeLoader::applyColor4FVarProperty(
    CCNode*, CCNode*, CCString* propertyName, const ccColor4F*, CCBReader*)
{
    logUnexpectedProperty(propertyName);
}

void CCNodeLoader::applyFlipProperty(CCNode*, CCNode*, CCString* propertyName, const bool*, CCBReader*)
{
    logUnexpectedProperty(propertyName);
}

void CCNodeLoader::applyBlendFuncProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, const ccBlendFunc& blendFunc, CCBReader* reader)
{
    (void)node;
    (void)parent;
    (void)blendFunc;
    (void)reader;
    logUnexpectedProperty(propertyName);
}

void CCNodeLoader::applyFntFileProperty(CCNode*, CCNode*, CCString* propertyName, CCString*, CCBReader*)
{
    logUnexpectedProperty(propertyName);
}

void CCNodeLoader::applyStringProperty(CCNode*, CCNode*, CCString* propertyName, CCString*, CCBReader*)
{
    logUnexpectedProperty(propertyName);
}

void CCNodeLoader::applyTextProperty(CCNode*, CCNode*, CCString* propertyName, CCString*, CCBReader*)
{
    logUnexpectedProperty(propertyName);
}

void CCNodeLoader::applyFontTTFProperty(CCNode*, CCNode*, CCString* propertyName, CCString*, CCBReader*)
{
    logUnexpectedProperty(propertyName);
}

// The block is not looked at here. An override that uses it has to allow for null before reading
// the handler.
void CCNodeLoader::applyBlockProperty(CCNode*, CCNode*, CCString* propertyName, BlockData*, CCBReader*)
{
    logUnexpectedProperty(propertyName);
}

void CCNodeLoader::applyBlockCCControlProperty(
    CCNode*, CCNode*, CCString* propertyName, BlockCCControlData*, CCBReader*)
{
    logUnexpectedProperty(propertyName);
}

// The nested root is neither attached to the node nor kept here, so a loader that wants it in the
// scene must override this and handle null.
void CCNodeLoader::applyCCBFileProperty(CCNode*, CCNode*, CCString* propertyName, CCNode*, CCBReader*)
{
    logUnexpectedProperty(propertyName);
}

}  // namespace extension
}  // namespace engine
