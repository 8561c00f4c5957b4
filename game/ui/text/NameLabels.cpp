/*
 * Fits and draws player names. fitLabelWidth shrinks an existing label in steps until it is narrow
 * enough or at the smallest size, while drawNameByCharacters builds a row of labels sharing one
 * tag, by which the next call finds and replaces them.
 */
#include "game/ui/text/NameLabels.h"

#include "engine/base/CCPointExtension.h"
#include "engine/scene/CCDirector.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/TableLookups.h"

using namespace engine;

float fitLabelWidth(CCLabelTTF* label, float width, float step, float firstStep)
{
    if (!label)
        return 0.0f;
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    const float limit = width / (scale > 0.0f ? scale : 1.0f);
    float size = label->getFontSize();
    bool first = true;
    while (label->getContentSize().width > limit && size > kSmallestNameFontSize) {
        // From 20 with a first step of 6 and then 3, the sizes run 14, 11, 8 and 6, the last
        // raised from 5. Reaching the smallest size ends the loop even if the name is still too
        // wide.
        size -= first ? firstStep : step;
        first = false;
        if (size < kSmallestNameFontSize)
            size = kSmallestNameFontSize;
        label->setFontSize(size);
    }
    return size;
}

bool hasWideCharacter(const std::string& text)
{
    JsonBox::JsonArray characters;
    splitUtf8Chars(text, characters);
    for (const JsonBox::JsonValue& character : characters)
        if (character.stringOrEmpty().size() >= 4)
            return true;
    return false;
}

void drawNameByCharacters(CCNode* parent, const std::string& text, float fontSize, float originX,
    float originY, float anchorX, float anchorY, int tag, const char* font)
{
    if (!parent)
        return;
    // The tag lookup gives one child at a time, so it repeats until no character of the earlier
    // drawing is left.
    while (CCNode* old = parent->getChildByTag(tag))
        parent->removeChild(old, true);
    JsonBox::JsonArray characters;
    splitUtf8Chars(text, characters);
    float x = 0.0f;
    for (const JsonBox::JsonValue& character : characters) {
        const std::string piece = character.stringOrEmpty();
        CCLabelTTF* label = CCLabelTTF::create(piece.c_str(), font, fontSize);
        if (!label)
            continue;
        label->setAnchorPoint(ccp(anchorX, anchorY));
        label->setPosition(ccp(originX + x, originY));
        if (piece.size() <= 3)
            label->setColor(ccc3(0, 0, 0));
        parent->addChild(label, 0, tag);
        // Drops the fraction of each width, so the pen moves by whole units.
        x += static_cast<float>(static_cast<int>(label->getContentSize().width));
    }
}
