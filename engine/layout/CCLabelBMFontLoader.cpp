/*
 * Creates bitmap-font labels and sets their colour, opacity, blending, font file and text from
 * layout properties. Each apply method compares the property name and either calls the label's
 * setter or passes everything unchanged to CCNodeLoader. The casts are unchecked and rely on
 * createNode having made the node.
 */
#include "engine/layout/CCLabelBMFontLoader.h"

#include "engine/base/CCString.h"
#include "engine/text/CCLabelBMFont.h"

namespace engine {
namespace extension {

// The creation reference is given to the autorelease pool, so a caller that keeps the loader must
// retain it.
CCLabelBMFontLoader* CCLabelBMFontLoader::create()
{
    CCLabelBMFontLoader* loader = new CCLabelBMFontLoader();
    loader->autorelease();
    return loader;
}

// The label starts without text or font from the layout; both arrive later as separate properties.
CCNode* CCLabelBMFontLoader::createNode(CCNode* parent, CCBReader* reader)
{
    (void)parent;
    (void)reader;
    return CCLabelBMFont::create();
}

void CCLabelBMFontLoader::applyColor3Property(
    CCNode* node, CCNode* parent, CCString* propertyName, const ccColor3B& color, CCBReader* reader)
{
    if (isProperty(propertyName, "color"))
        static_cast<CCLabelBMFont*>(node)->setColor(color);
    else
        CCNodeLoader::applyColor3Property(node, parent, propertyName, color, reader);
}

void CCLabelBMFontLoader::applyByteProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, unsigned char value, CCBReader* reader)
{
    if (isProperty(propertyName, "opacity"))
        static_cast<CCLabelBMFont*>(node)->setOpacity(value);
    else
        CCNodeLoader::applyByteProperty(node, parent, propertyName, value, reader);
}

void CCLabelBMFontLoader::applyBlendFuncProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, const ccBlendFunc& blendFunc, CCBReader* reader)
{
    if (isProperty(propertyName, "blendFunc"))
        static_cast<CCLabelBMFont*>(node)->setBlendFunc(blendFunc);
    else
        CCNodeLoader::applyBlendFuncProperty(node, parent, propertyName, blendFunc, reader);
}

// The font file and the text are separate records, applied in the order the layout lists them.
void CCLabelBMFontLoader::applyFntFileProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, CCString* fntFile, CCBReader* reader)
{
    if (isProperty(propertyName, "fntFile"))
        static_cast<CCLabelBMFont*>(node)->setFntFile(fntFile->getCString());
    else
        CCNodeLoader::applyFntFileProperty(node, parent, propertyName, fntFile, reader);
}

void CCLabelBMFontLoader::applyTextProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, CCString* text, CCBReader* reader)
{
    if (isProperty(propertyName, "string"))
        static_cast<CCLabelBMFont*>(node)->setString(text->getCString());
    else
        CCNodeLoader::applyTextProperty(node, parent, propertyName, text, reader);
}

}  // namespace extension
}  // namespace engine
