/*
 * Turns a string into rows of small label and sprite children. splitTokens cuts the text into
 * pieces, and layOut walks them once with a pen (x, y) and a current colour, placing each piece or
 * acting on a tag, then walks the finished lines again to align their feet and measure the depth.
 * Each node is both a child of the box, which draws it, and an entry in m_pLines, which remembers
 * its line. Layout adds to what is already there, so a box is meant to be initialised once.
 */
#include "game/ui/text/NUITextBox.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"

using namespace engine;

namespace {

const char* const kImageSheet = "ui/programmable.plist";

// Tokens that may hang past the right edge rather than begin a line.
const char* const kNoLineStart[] = {
    "\xEF\xBC\x8C",  // ，
    "\xE3\x80\x82",  // 。
    "\xEF\xBC\x9A",  // ：
    "\xEF\xBC\x9B",  // ；
    "\xEF\xBC\x81",  // ！
    "\xEF\xBC\x9F",  // ？
    "\xE2\x80\x9D",  // ”
    "\xE2\x80\x98",  // ‘
    " ",
    ",",
    ".",
    ";",
    "!",
    "?",
};

// Compares the whole piece, so only a mark standing alone matches; one at the end of a Western
// word already travels with that word.
bool mayNotStartLine(const std::string& token)
{
    for (const char* mark : kNoLineStart)
        if (token == mark)
            return true;
    return false;
}

// Bytes in the character a lead byte begins; 1 for a byte that cannot begin one.
size_t utf8Length(unsigned char lead)
{
    // The high bits of the lead byte give the length: 0xE4 masked with 0xF0 is 0xE0, so three
    // bytes. Forms of five and six bytes are taken as well.
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    if ((lead & 0xFC) == 0xF8)
        return 5;
    if ((lead & 0xFE) == 0xFC)
        return 6;
    // Continuation bytes end up here too. The result is never 0, so the tokenizer moves forward on
    // broken text.
    return 1;
}

bool startsWith(const std::string& text, const char* prefix)
{
    // A text shorter than the prefix compares unequal, since compare clips the count to what is
    // there.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The text between "##X(" and ")##"; empty when the tag is too short to have any.
std::string tagBody(const std::string& tag)
{
    // For "##C(255,0,0)##", 14 bytes long, this takes 7 bytes from offset 4: "255,0,0".
    return tag.size() > 7 ? tag.substr(4, tag.size() - 7) : std::string();
}

int wholePart(float value)
{
    // Cuts toward zero: 10.9 gives 10, and -10.5 gives -10.
    return static_cast<int>(value);
}

}  // namespace

NUITextBox::NUITextBox()
{
    // Created with new, so the box holds this reference until its destructor releases it.
    m_pLines = new CCArray();
}

NUITextBox::~NUITextBox()
{
    if (m_pLines)
        m_pLines->release();
}

NUITextBox* NUITextBox::create(const char* text, const char* fontName, float fontSize, const CCSize& size)
{
    NUITextBox* box = new NUITextBox();
    if (!box->initWithText(text, fontName, fontSize, size)) {
        box->release();
        return nullptr;
    }
    // The caller receives an autoreleased box and has to add it to a parent or retain it to keep
    // it.
    box->autorelease();
    return box;
}

bool NUITextBox::init()
{
    if (!CCLayer::init())
        return false;
    // A content scale of 2 gives 0.5. The layout does not read this value; it asks the director
    // for the scale itself.
    m_fInverseScale = 1.0f / CCDirector::sharedDirector()->getContentScaleFactor();
    return true;
}

bool NUITextBox::initWithText(const char* text, const char* fontName, float fontSize, const CCSize& size)
{
    if (!CCLayer::init())
        return false;
    m_fontName = fontName ? fontName : "";
    // Counts the last line, which no break closes; each break adds one, so "a\nb" ends at 2.
    m_nLineCount = 1;
    layOut(text ? text : "", size, fontSize);
    m_fRevealCounter = 0.0f;
    m_nRevealLimit = 32;
    return true;
}

std::vector<std::string> NUITextBox::splitTokens(const char* text, size_t length)
{
    std::vector<std::string> tokens;
    if (!text)
        return tokens;
    // While pending is set, the bytes from start up to i are a word or tag not yet handed out.
    bool pending = false;
    size_t start = 0;
    // "##" with at least one byte after it opens (or closes) a tag.
    auto tagMark = [&](size_t i) { return text[i] == '#' && i + 2 < length && text[i + 1] == '#'; };
    size_t i = 0;
    while (i < length) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A multi-byte character is a piece by itself, and the word before it has to go out first
        // to keep the order. For this reason a tag's body must be plain ASCII; a space or newline
        // inside it would cut the tag as well.
        if (c >= 0x80) {
            if (pending) {
                tokens.emplace_back(text + start, i - start);
                pending = false;
            }
            size_t n = utf8Length(c);
            // Keeps a character cut off by the end of the text from reading past it.
            if (n > length - i)
                n = length - i;
            tokens.emplace_back(text + i, n);
            i += n;
            continue;
        }
        if (!pending) {
            if (c == ' ') {
                tokens.emplace_back(" ");
            } else if (c == '\t') {
                // Indentation is dropped.
            } else if (c == '\n') {
                tokens.emplace_back("\n");
            } else if (tagMark(i)) {
                pending = true;
                start = i;
                // Steps over both marks, so that the second "#" of the opening is not tested as
                // the start of a closing mark.
                i += 2;
                continue;
            } else {
                pending = true;
                start = i;
            }
            ++i;
            continue;
        }
        if (c == ' ') {
            // The ending space stays with its word: "Hi you" gives "Hi " and "you". A second space
            // in a row becomes a piece of its own.
            tokens.emplace_back(text + start, i + 1 - start);
            pending = false;
        } else if (c == '\n') {
            tokens.emplace_back(text + start, i - start);
            tokens.emplace_back("\n");
            pending = false;
        } else if (tagMark(i)) {
            // A pending piece that begins with "#" is closed by this mark; any other is a word
            // that ends where a tag opens. "ab##C(0,0,0)##cd" gives "ab", the tag and "cd".
            if (text[start] == '#') {
                tokens.emplace_back(text + start, i + 2 - start);
                pending = false;
            } else {
                tokens.emplace_back(text + start, i - start);
                start = i;
            }
            i += 2;
            continue;
        }
        ++i;
    }
    // Hands out the last word, and also a tag whose closing mark ends the text: tagMark wants a
    // byte after the mark, so that tag is still pending here.
    if (pending)
        tokens.emplace_back(text + start, length - start);
    return tokens;
}

void NUITextBox::layOut(const char* text, const CCSize& size, float fontSize)
{
    const std::vector<std::string> tokens = splitTokens(text, std::strlen(text));
    JsonBox::JsonArray words;
    words.reserve(tokens.size());
    for (const std::string& token : tokens)
        words.emplace_back(token);
    m_tokens = JsonBox::JsonValue();
    m_tokens["words"] = JsonBox::JsonValue(std::move(words));

    const float contentScale = CCDirector::sharedDirector()->getContentScaleFactor();
    // Font size brought to layout units: size 24 at a content scale of 2 gives 12. Pictures are
    // scaled to this height.
    const float lineStep = fontSize / contentScale;
    int x = 0;
    int y = 0;
    ccColor3B colour = {255, 255, 255};
    int lastLineHeight = 0;
    CCArray* line = CCArray::create();
    // Provisional; the height is replaced by the measured depth at the end.
    setContentSize(size);
    // A label measures its text without the spaces that end it: a word's own
    // space is given back as the room of a lone space, which measures whole.
    float spaceWidth = 0.0f;
    // A newline steps down by a whole line of the font (its labels stand
    // taller than the font size), so that lines never overlap.
    int newlineStep = wholePart(lineStep);
    if (CCLabelTTF* space = CCLabelTTF::create(" ", m_fontName.c_str(), fontSize)) {
        spaceWidth = space->getContentSize().width;
        newlineStep = std::max(newlineStep, wholePart(space->getContentSize().height));
    }

    // Stores the finished line and starts an empty one. The pen is left to the caller, because a
    // newline and a wrap step down by different amounts.
    auto breakLine = [&]() {
        m_pLines->addObject(line);
        line = CCArray::create();
        ++m_nLineCount;
    };

    for (const std::string& token : tokens) {
        if (token.size() >= 3 && startsWith(token, "##C")) {
            const std::string body = tagBody(token);
            // Each component needs its own number; one that is missing keeps its value.
            if (!body.empty()) {
                // atoi stops at the comma, so each component is read from just past the previous
                // one. The colour holds for the labels that follow until another tag changes it.
                colour.r = static_cast<uint8_t>(std::atoi(body.c_str()));
                size_t comma = body.find(',');
                if (comma != std::string::npos) {
                    colour.g = static_cast<uint8_t>(std::atoi(body.c_str() + comma + 1));
                    comma = body.find(',', comma + 1);
                    if (comma != std::string::npos)
                        colour.b = static_cast<uint8_t>(std::atoi(body.c_str() + comma + 1));
                }
            }
            continue;
        }
        if (token.size() >= 3 && startsWith(token, "##I")) {
            const std::string name = tagBody(token);
            const char* frameName = CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(name.c_str());
            CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(kImageSheet);
            CCSprite* image = CCSprite::createWithSpriteFrameName(frameName);
            if (!image || image->getContentSize().height <= 0.0f) {
                CCConsoleLog("NUITextBox: no image frame '%s'", name.c_str());
                // A missing picture leaves the pen where it was; the height test also guards the
                // division below.
                continue;
            }
            // With a line step of 12, a picture 48 high and 40 wide is scaled by 0.25 and moves
            // the pen by 10.
            const float scale = lineStep / image->getContentSize().height;
            image->setAnchorPoint(CCPoint(0.0f, 1.0f));
            image->setPosition(CCPoint(static_cast<float>(x), static_cast<float>(y)));
            image->setScale(scale);
            line->addObject(image);
            addChild(image);
            x = wholePart(static_cast<float>(x) + scale * image->getContentSize().width);
            continue;
        }
        // Any other tag is dropped without being drawn.
        if (token.size() >= 3 && startsWith(token, "##"))
            continue;
        // splitTokens never hands out an empty piece, so the first byte can be read.
        if (token[0] == '\n') {
            y -= newlineStep;
            x = 0;
            breakLine();
            continue;
        }
        CCLabelTTF* label = CCLabelTTF::create(token.c_str(), m_fontName.c_str(), fontSize);
        if (!label)
            continue;
        const CCSize& labelSize = label->getContentSize();
        // For "ab " the last inked byte is at 1, so 3 - 1 - 1 = 1 space is added to the advance. A
        // lone space finds no inked byte and adds nothing, its own width being measured already.
        const size_t inked = token.find_last_not_of(' ');
        const float advance = labelSize.width +
            (inked == std::string::npos ? 0.0f : spaceWidth * static_cast<float>(token.size() - 1 - inked));
        // The ending space is left out of the test, so a word still fits when only its space would
        // pass the edge. Fractions are cut first: x 90 plus width 10.6 counts as 100 and stays in
        // a width of 100.
        if (wholePart(static_cast<float>(x) + labelSize.width) > size.width && !mayNotStartLine(token)) {
            breakLine();
            // A wrap steps down by the height of the label that opens the new line, not by the
            // newline step.
            y = wholePart(static_cast<float>(y) - labelSize.height);
            label->setPosition(CCPoint(0.0f, static_cast<float>(y)));
            x = wholePart(advance);
        } else {
            label->setPosition(CCPoint(static_cast<float>(x), static_cast<float>(y)));
            x = wholePart(static_cast<float>(x) + advance);
            lastLineHeight = wholePart(labelSize.height);
        }
        label->setAnchorPoint(CCPoint(0.0f, 1.0f));
        label->setColor(colour);
        line->addObject(label);
        addChild(label);
    }
    // The last line is never closed by a break, so it is stored here.
    m_pLines->addObject(line);

    // The pieces of a line stand on one foot: a piece whose characters all
    // come from a shorter face (digits and Latin letters beside Chinese)
    // measures less tall, and hung from the line's top alone it would sit
    // raised like a superscript; it comes down to the line's tallest piece.
    float depth = static_cast<float>(lastLineHeight - y);
    // Runs after placement because the tallest piece is known only once the line is complete.
    // Pictures are not labels, so they neither count nor move.
    for (unsigned int i = 0; i < m_pLines->count(); ++i) {
        CCArray* pieces = static_cast<CCArray*>(m_pLines->objectAtIndex(i));
        float tallest = 0.0f;
        for (unsigned int j = 0; j < pieces->count(); ++j)
            if (auto* label = dynamic_cast<CCLabelTTF*>(pieces->objectAtIndex(j)))
                tallest = std::max(tallest, label->getContentSize().height);
        for (unsigned int j = 0; j < pieces->count(); ++j) {
            auto* label = dynamic_cast<CCLabelTTF*>(pieces->objectAtIndex(j));
            if (!label)
                continue;
            // Beside a label 28 high, one 24 high drops by 4 and both end at the same depth.
            // Differences below one unit are ignored.
            const float drop = static_cast<float>(wholePart(tallest - label->getContentSize().height));
            if (drop > 0.0f)
                label->setPositionY(label->getPositionY() - drop);
            // A label hangs from its y, so height minus y is how far its foot lies below the
            // origin; the greatest becomes the box's height.
            depth = std::max(depth, label->getContentSize().height - label->getPositionY());
        }
    }
    setContentSize(CCSize(size.width, depth));
}

void NUITextBox::update(float dt)
{
    // Nothing schedules the box; the reveal fields only count.
    m_fRevealCounter += dt;
}

void NUITextBox::onSceneEnter()
{
    // Calls CCNode directly, passing over whatever CCLayer adds on entering; onSceneExit does the
    // same, so the two stay paired.
    CCNode::onSceneEnter();
}

void NUITextBox::onSceneExit()
{
    CCNode::onSceneExit();
}

bool NUITextBox::touchBegan(CCTouch* touch, CCEvent* event)
{
    (void)touch;
    (void)event;
    // Claims a touch that is delivered here; the empty handlers after it then do nothing with it.
    return true;
}

void NUITextBox::touchMoved(CCTouch* touch, CCEvent* event)
{
    (void)touch;
    (void)event;
}

void NUITextBox::touchEnded(CCTouch* touch, CCEvent* event)
{
    (void)touch;
    (void)event;
}

void NUITextBox::touchCancelled(CCTouch* touch, CCEvent* event)
{
    (void)touch;
    (void)event;
}
