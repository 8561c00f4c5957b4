/*
 * Creates system-font labels and applies their text, font, size, alignment, dimensions, colour,
 * opacity and blending. The property's type selects the apply method, which then matches the name
 * and falls back to CCNodeLoader for others. Font names and sizes need extra work before they
 * reach the label; the other values are passed on directly or after a cast.
 */
#include "engine/layout/CCLabelTTFLoader.h"

#include <string>

#include "engine/base/CCString.h"
#include "engine/layout/CCBReader.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/text/CCLabelTTF.h"

namespace engine {
namespace extension {

// Returns an autoreleased loader, which the caller must retain to keep past the pool's next drain.
CCLabelTTFLoader* CCLabelTTFLoader::create()
{
    CCLabelTTFLoader* loader = new CCLabelTTFLoader();
    loader->autorelease();
    return loader;
}

CCNode* CCLabelTTFLoader::createNode(CCNode* parent, CCBReader* reader)
{
    (void)parent;
    (void)reader;
    return CCLabelTTF::create();
}

void CCLabelTTFLoader::applyColor3Property(
    CCNode* node, CCNode* parent, CCString* propertyName, const ccColor3B& color, CCBReader* reader)
{
    if (isProperty(propertyName, "color"))
        static_cast<CCLabelTTF*>(node)->setColor(color);
    else
        CCNodeLoader::applyColor3Property(node, parent, propertyName, color, reader);
}

void CCLabelTTFLoader::applyByteProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, unsigned char value, CCBReader* reader)
{
    if (isProperty(propertyName, "opacity"))
        static_cast<CCLabelTTF*>(node)->setOpacity(value);
    else
        CCNodeLoader::applyByteProperty(node, parent, propertyName, value, reader);
}

void CCLabelTTFLoader::applyBlendFuncProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, const ccBlendFunc& blendFunc, CCBReader* reader)
{
    if (isProperty(propertyName, "blendFunc"))
        static_cast<CCLabelTTF*>(node)->setBlendFunc(blendFunc);
    else
        CCNodeLoader::applyBlendFuncProperty(node, parent, propertyName, blendFunc, reader);
}

// Chooses between a font file and a font known by name, judging by the text alone.
void CCLabelTTFLoader::applyFontTTFProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, CCString* fontName, CCBReader* reader)
{
    if (isProperty(propertyName, "fontName")) {
        // Work on a local copy, so that adding the directory does not alter the string held by the
        // reader.
        std::string font = fontName->getString();
        // The match is case-sensitive and may fall anywhere in the name: "Title.ttf" gets the
        // resource directory in front, "Title" stays as it is. No separator is added between
        // directory and name.
        if (font.find(".ttf") != std::string::npos)
            font = CCFileUtils::sharedFileUtils()->getResourceDirectory() + font;
        static_cast<CCLabelTTF*>(node)->setFontName(font.c_str());
    } else {
        CCNodeLoader::applyFontTTFProperty(node, parent, propertyName, fontName, reader);
    }
}

void CCLabelTTFLoader::applyTextProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, CCString* text, CCBReader* reader)
{
    if (isProperty(propertyName, "string"))
        static_cast<CCLabelTTF*>(node)->setString(text->getCString());
    else
        CCNodeLoader::applyTextProperty(node, parent, propertyName, text, reader);
}

void CCLabelTTFLoader::applyFloatScaleProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, float value, CCBReader* reader)
{
    // The value already includes any layout scale, so the range applies to the final size: 12 at a
    // layout scale of 2 is checked as 24. The braces keep the else tied to the name test, so a
    // rejected size is not passed on as an unknown property.
    if (isProperty(propertyName, "fontSize")) {
        if (reader->checkRange("font size", propertyName, value, 0.0f, kCCBMaxFontSize))
            static_cast<CCLabelTTF*>(node)->setFontSize(value);
    } else
        CCNodeLoader::applyFloatScaleProperty(node, parent, propertyName, value, reader);
}

void CCLabelTTFLoader::applyIntegerLabeledProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, int value, CCBReader* reader)
{
    // The stored integer becomes the enum value directly, which makes the numbering of both
    // alignment enums part of the layout format.
    if (isProperty(propertyName, "horizontalAlignment"))
        static_cast<CCLabelTTF*>(node)->setHorizontalAlignment(static_cast<CCTextHAlignment>(value));
    else if (isProperty(propertyName, "verticalAlignment"))
        static_cast<CCLabelTTF*>(node)->setVerticalAlignment(static_cast<CCTextVAlignment>(value));
    else
        CCNodeLoader::applyIntegerLabeledProperty(node, parent, propertyName, value, reader);
}

void CCLabelTTFLoader::applySizeProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, const CCSize& size, CCBReader* reader)
{
    if (isProperty(propertyName, "dimensions"))
        static_cast<CCLabelTTF*>(node)->setDimensions(size);
    else
        CCNodeLoader::applySizeProperty(node, parent, propertyName, size, reader);
}

}  // namespace extension
}  // namespace engine
