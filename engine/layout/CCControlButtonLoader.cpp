/*
 * Builds control buttons from layout records and routes their properties. createNode makes the
 * button with its layout on hold, the apply methods then set one property after another, and
 * readProperties lets the layout run at the end. Each apply method takes the names it knows, many
 * of them given per control state, and passes the rest to the base loader.
 */
#include "engine/layout/CCControlButtonLoader.h"

#include <cstring>

#include "engine/base/CCString.h"
#include "engine/layout/CCBReader.h"
#include "engine/ui/CCControlButton.h"

namespace engine {
namespace extension {

namespace {

// The control state a per-state property name stands for: the name is the
// prefix followed by "|1", "|2" or "|3" (normal, pressed, disabled).
// False for any other name.
bool stateOf(CCString* propertyName, const char* prefix, CCControl::ControlState* state)
{
    const char* name = propertyName ? propertyName->getCString() : nullptr;
    const size_t length = std::strlen(prefix);
    // The tests run left to right and stop at the first mismatch, so nothing is read past the end
    // of a short name. With the prefix "title", "title|2" gives Pressed, while "titleTTF|1" fails
    // at the T and "title|12" at the extra digit. The bar thus keeps prefixes that begin alike
    // apart.
    if (!name || std::strncmp(name, prefix, length) != 0 || name[length] != '|' || name[length + 1] == '\0' ||
        name[length + 2] != '\0')
        return false;
    switch (name[length + 1]) {
    case '1':
        *state = CCControl::Normal;
        return true;
    case '2':
        *state = CCControl::Pressed;
        return true;
    case '3':
        *state = CCControl::Disabled;
        return true;
    // The state is left unset here, so callers may use it only after a true result.
    default:
        return false;
    }
}

// An unchecked cast: the apply methods rely on the node being a button, as createNode makes it.
CCControlButton* button(CCNode* node)
{
    return static_cast<CCControlButton*>(node);
}

}  // namespace

CCControlButtonLoader* CCControlButtonLoader::create()
{
    CCControlButtonLoader* loader = new CCControlButtonLoader();
    loader->autorelease();
    return loader;
}

CCNode* CCControlButtonLoader::createNode(CCNode* parent, CCBReader* reader)
{
    (void)parent;
    (void)reader;
    // Held from before its first layout until readProperties has applied
    // every property: one layout in all.
    CCControlButton* button = new CCControlButton();
    button->holdLayout();
    if (!button->init()) {
        // Deleted directly, since the button is not yet in the autorelease pool.
        delete button;
        return nullptr;
    }
    button->autorelease();
    return button;
}

void CCControlButtonLoader::readProperties(CCNode* node, CCNode* parent, CCBReader* reader)
{
    // The base class reads the properties from the file and must finish before the hold is
    // released, or later properties would find the layout no longer held.
    CCControlLoader::readProperties(node, parent, reader);
    // Lets go of the hold createNode took: the button lays out once, with
    // every property set. Nothing for a button that is not held.
    if (CCControlButton* button = dynamic_cast<CCControlButton*>(node))
        button->releaseLayout();
}

void CCControlButtonLoader::applyCheckProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, bool check, CCBReader* reader)
{
    if (isProperty(propertyName, "zoomOnTouchDown"))
        button(node)->setZoomsWhenPressed(check);
    else
        CCControlLoader::applyCheckProperty(node, parent, propertyName, check, reader);
}

void CCControlButtonLoader::applyStringProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, CCString* text, CCBReader* reader)
{
    CCControl::ControlState state;
    if (stateOf(propertyName, "title", &state))
        button(node)->setStateTitle(text, state);
    else
        CCControlLoader::applyStringProperty(node, parent, propertyName, text, reader);
}

void CCControlButtonLoader::applyFontTTFProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, CCString* fontName, CCBReader* reader)
{
    CCControl::ControlState state;
    // The font name is used without a null test, so the caller must pass one for the names matched
    // here.
    if (stateOf(propertyName, "titleTTF", &state))
        button(node)->setStateTitleFont(fontName->getCString(), state);
    else
        CCControlLoader::applyFontTTFProperty(node, parent, propertyName, fontName, reader);
}

void CCControlButtonLoader::applyFloatScaleProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, float value, CCBReader* reader)
{
    CCControl::ControlState state;
    if (stateOf(propertyName, "titleTTFSize", &state)) {
        // A size outside 0 to kCCBMaxFontSize fails the whole read through the reader and leaves
        // the button's size as it was.
        if (reader->checkRange("font size", propertyName, value, 0.0f, kCCBMaxFontSize))
            button(node)->setStateTitleFontSize(value, state);
    } else
        CCControlLoader::applyFloatScaleProperty(node, parent, propertyName, value, reader);
}

void CCControlButtonLoader::applyPointProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, const CCPoint& point, CCBReader* reader)
{
    if (isProperty(propertyName, "labelAnchorPoint"))
        button(node)->setTitleAnchor(point);
    else
        CCControlLoader::applyPointProperty(node, parent, propertyName, point, reader);
}

void CCControlButtonLoader::applySizeProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, const CCSize& size, CCBReader* reader)
{
    if (isProperty(propertyName, "preferedSize"))
        button(node)->setDesiredSize(size);
    else
        CCControlLoader::applySizeProperty(node, parent, propertyName, size, reader);
}

void CCControlButtonLoader::applySpriteFrameProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, CCSpriteFrame* frame, CCBReader* reader)
{
    CCControl::ControlState state;
    if (stateOf(propertyName, "backgroundSpriteFrame", &state)) {
        // A null frame leaves the button's background as it is. The name still counts as handled,
        // so it does not go on to the base loader.
        if (frame)
            button(node)->setStateBackgroundFrame(frame, state);
    } else {
        CCControlLoader::applySpriteFrameProperty(node, parent, propertyName, frame, reader);
    }
}

void CCControlButtonLoader::applyColor3Property(
    CCNode* node, CCNode* parent, CCString* propertyName, const ccColor3B& color, CCBReader* reader)
{
    CCControl::ControlState state;
    if (stateOf(propertyName, "titleColor", &state))
        button(node)->setStateTitleColor(color, state);
    else
        CCControlLoader::applyColor3Property(node, parent, propertyName, color, reader);
}

}  // namespace extension
}  // namespace engine
