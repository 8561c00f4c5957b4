// System-font labels: when a texture is made, what a label measures, and
// where its text lands inside its box (by the inked pixels drawn).
#include "engine/render/CCConfiguration.h"
#include "engine/render/CCTexture2D.h"
#include "engine/scene/CCDirector.h"
#include "engine/text/CCLabelTTF.h"
#include "support/sprite_test_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;
using spritetest::SpriteView;

namespace {

const char* kLatin = "DejaVu Sans";

struct Ink {
    int left = 1 << 20, bottom = 1 << 20, right = -1, top = -1;  // GL pixels, inclusive
    bool any() const { return right >= left; }
};

class LabelTTFTest : public SpriteView {
protected:
    // Draws the label with its bottom-left corner at (x, y) on a black view
    // and returns the box of every pixel it lit.
    Ink drawnInk(CCLabelTTF* label, float x = 10, float y = 10)
    {
        label->setAnchorPoint(CCPoint(0, 0));
        label->setPosition(CCPoint(x, y));
        clear();
        draw(label);
        vmtest::Pixels pixels = vmtest::readPixels(0, 0, spritetest::kView, spritetest::kView);
        Ink ink;
        for (int py = 0; py < pixels.height; ++py)
            for (int px = 0; px < pixels.width; ++px) {
                const uint8_t* p = pixels.at(px, py);
                if (p[0] || p[1] || p[2]) {
                    ink.left = std::min(ink.left, px);
                    ink.right = std::max(ink.right, px);
                    ink.bottom = std::min(ink.bottom, py);
                    ink.top = std::max(ink.top, py);
                }
            }
        return ink;
    }

    // What the label draws at (10, 10) on the black view.
    std::vector<uint8_t> drawnPixels(CCLabelTTF* label)
    {
        drawnInk(label);
        return vmtest::readPixels(0, 0, spritetest::kView, spritetest::kView).rgba;
    }
};

TEST_F(LabelTTFTest, TexturesAreMadeOnlyForChangedText)
{
    CCLabelTTF* plain = CCLabelTTF::create();
    ASSERT_NE(nullptr, plain);
    EXPECT_STREQ("Helvetica", plain->getFontName());
    EXPECT_FLOAT_EQ(12, plain->getFontSize());
    EXPECT_EQ(kCCTextAlignmentLeft, plain->getHorizontalAlignment());
    EXPECT_EQ(kCCTextAlignmentCenter, CCLabelTTF::create("x", kLatin, 12)->getHorizontalAlignment());

    // Empty: no texture, no size; settings are only stored.
    CCLabelTTF* label = CCLabelTTF::create("", kLatin, 12);
    EXPECT_EQ(nullptr, label->getTexture());
    EXPECT_FLOAT_EQ(0, label->getContentSize().width);
    EXPECT_FLOAT_EQ(0, label->getContentSize().height);
    label->setFontSize(40);
    label->setHorizontalAlignment(kCCTextAlignmentRight);
    EXPECT_EQ(nullptr, label->getTexture());

    label->setString("Text");
    CCTexture2D* first = label->getTexture();
    ASSERT_NE(nullptr, first);
    CCSize big = label->getContentSize();
    EXPECT_GT(big.height, 40 * 9 / 10) << "rendered at the size stored while empty";
    label->setString("Text");
    EXPECT_EQ(first, label->getTexture());
    label->setFontSize(40);
    EXPECT_EQ(first, label->getTexture());
    label->setFontSize(20);
    EXPECT_NE(first, label->getTexture());
    EXPECT_LT(label->getContentSize().height, big.height);

    // Back to empty: a fresh, empty texture and nothing to show.
    CCTexture2D* beforeEmpty = label->getTexture();
    label->setString("");
    EXPECT_NE(beforeEmpty, label->getTexture());
    EXPECT_FLOAT_EQ(0, label->getContentSize().width);
    EXPECT_FLOAT_EQ(0, label->getContentSize().height);
    EXPECT_FALSE(drawnInk(label).any());
}

// Text wider than a texture may be: the label shows nothing instead of
// holding a texture that is gone, and recovers with the next text.
TEST_F(LabelTTFTest, TextTooLargeForATextureShowsNothing)
{
    const int maxSize = CCConfiguration::sharedGLConfiguration()->maxTextureSize();
    ASSERT_GT(maxSize, 0);
    CCLabelTTF* label = CCLabelTTF::create("fits", kLatin, 100);
    ASSERT_NE(nullptr, label->getTexture());
    // A "W" at size 100 is well over 50 pixels wide.
    label->setString(std::string((size_t)maxSize / 50 + 8, 'W').c_str());
    EXPECT_FLOAT_EQ(0, label->getContentSize().width);
    EXPECT_FALSE(drawnInk(label).any());
    label->setString("fits again");
    ASSERT_NE(nullptr, label->getTexture());
    EXPECT_GT(label->getContentSize().width, 0);
    EXPECT_TRUE(drawnInk(label, 0, 0).any());
}

TEST_F(LabelTTFTest, LatinAndCJKTextMeasureAndDraw)
{
    struct Case {
        const char* text;
        float minWidth;
    } cases[] = {
        {"Castle", 40}, {"\xE6\xB1\x9F\xE6\x88\xB8\xE5\x9F\x8E", 3 * 18},  // three ideographs
        {"\xE3\x81\x8B\xE3\x81\x9F\xE3\x81\xAA", 3 * 18},  // three kana
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CCLabelTTF* label = CCLabelTTF::create(c.text, kLatin, 20);
        ASSERT_NE(nullptr, label);
        const CCSize size = label->getContentSize();
        EXPECT_GE(size.width, c.minWidth);
        EXPECT_LT(size.width, 110);
        EXPECT_GE(size.height, 20);
        Ink ink = drawnInk(label);
        ASSERT_TRUE(ink.any()) << saveView("label_ttf_text");
        // The ink fills the measured block.
        EXPECT_GE(ink.left, 10);
        EXPECT_LE(ink.left, 13);
        EXPECT_LE(ink.right, 10 + (int)size.width);
        EXPECT_GE(ink.right, 10 + (int)size.width - 4);
        EXPECT_LE(ink.top, 10 + (int)size.height);
        EXPECT_GE(ink.bottom, 10);
    }

    // No installed font has this private-use character: it draws the box
    // that a missing glyph draws. Every CJK character must draw otherwise.
    const std::vector<uint8_t> missing = drawnPixels(CCLabelTTF::create("\xF4\x8F\xBF\xBD", kLatin, 20));
    for (const Case& c : cases) {
        const std::string text = c.text;
        for (size_t i = 0; text[0] & 0x80 && i < text.size(); i += 3) {
            const std::string character = text.substr(i, 3);
            SCOPED_TRACE(character);
            EXPECT_NE(missing, drawnPixels(CCLabelTTF::create(character.c_str(), kLatin, 20)))
                << saveView("label_ttf_missing_glyph");
        }
    }
}

TEST_F(LabelTTFTest, TextWrapsInsideItsDimensions)
{
    CCLabelTTF* line = CCLabelTTF::create("one", kLatin, 16);
    const float lineHeight = line->getContentSize().height;
    CCLabelTTF* label =
        CCLabelTTF::create("one two three four five", kLatin, 16, CCSize(60, 100), kCCTextAlignmentLeft);
    EXPECT_FLOAT_EQ(60, label->getContentSize().width);
    EXPECT_FLOAT_EQ(100, label->getContentSize().height);
    Ink ink = drawnInk(label);
    ASSERT_TRUE(ink.any());
    EXPECT_LT(ink.right, 70);
    EXPECT_GE(ink.top - ink.bottom + 1, (int)(3 * lineHeight * 0.8f)) << "at least three lines";
    EXPECT_LE(ink.top, 110);
}

// On a double-density display the box is rendered at twice its pixels while
// the font size is handed over as given.
TEST_F(LabelTTFTest, BoxesScaleWithTheContentScaleFactorButFontSizesDoNot)
{
    const int looseHigh = (int)CCLabelTTF::create("Text", kLatin, 20)->getTexture()->getPixelsHigh();
    CCDirector* director = CCDirector::sharedDirector();
    director->changeContentScale(2);
    CCLabelTTF* boxed = CCLabelTTF::create("Text", kLatin, 20, CCSize(60, 30), kCCTextAlignmentLeft);
    CCLabelTTF* loose = CCLabelTTF::create("Text", kLatin, 20);
    const unsigned int boxedWide = boxed->getTexture()->getPixelsWide();
    const unsigned int boxedHigh = boxed->getTexture()->getPixelsHigh();
    const int scaledLooseHigh = (int)loose->getTexture()->getPixelsHigh();
    director->changeContentScale(1);
    EXPECT_EQ(120u, boxedWide);
    EXPECT_EQ(60u, boxedHigh);
    EXPECT_EQ(looseHigh, scaledLooseHigh);
}

// Against the same text laid out top left, the ink moves by the free room
// of the box: half of it for centre, all of it for right and bottom.
TEST_F(LabelTTFTest, AlignmentMovesTheTextInsideItsBox)
{
    CCLabelTTF* loose = CCLabelTTF::create("Align", kLatin, 16);
    const int w = (int)loose->getContentSize().width, h = (int)loose->getContentSize().height;
    const CCSize box(101, 81);
    ASSERT_LT(w, 101);
    const int roomX = 101 - w, roomY = 81 - h;

    CCLabelTTF* reference =
        CCLabelTTF::create("Align", kLatin, 16, box, kCCTextAlignmentLeft, kCCVerticalTextAlignmentTop);
    const Ink base = drawnInk(reference);
    ASSERT_TRUE(base.any());

    struct Case {
        CCTextHAlignment h;
        CCTextVAlignment v;
        int dx, dy;  // GL y grows upwards: moving the text down lowers it
    } cases[] = {
        {kCCTextAlignmentCenter, kCCVerticalTextAlignmentTop, roomX / 2, 0},
        {kCCTextAlignmentRight, kCCVerticalTextAlignmentTop, roomX, 0},
        {kCCTextAlignmentLeft, kCCVerticalTextAlignmentCenter, 0, -(int)(roomY * 0.5f)},
        {kCCTextAlignmentCenter, kCCVerticalTextAlignmentCenter, roomX / 2, -(int)(roomY * 0.5f)},
        {kCCTextAlignmentRight, kCCVerticalTextAlignmentCenter, roomX, -(int)(roomY * 0.5f)},
        {kCCTextAlignmentLeft, kCCVerticalTextAlignmentBottom, 0, -roomY},
        {kCCTextAlignmentCenter, kCCVerticalTextAlignmentBottom, roomX / 2, -roomY},
        {kCCTextAlignmentRight, kCCVerticalTextAlignmentBottom, roomX, -roomY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.h) + "/" + std::to_string(c.v));
        CCLabelTTF* label = CCLabelTTF::create("Align", kLatin, 16, box, c.h, c.v);
        Ink ink = drawnInk(label);
        EXPECT_EQ(base.left + c.dx, ink.left);
        EXPECT_EQ(base.right + c.dx, ink.right);
        EXPECT_EQ(base.top + c.dy, ink.top);
        EXPECT_EQ(base.bottom + c.dy, ink.bottom);
    }
    // Changing the alignment afterwards renders anew.
    reference->setHorizontalAlignment(kCCTextAlignmentRight);
    reference->setVerticalAlignment(kCCVerticalTextAlignmentBottom);
    Ink moved = drawnInk(reference);
    EXPECT_EQ(base.left + roomX, moved.left);
    EXPECT_EQ(base.top - roomY, moved.top);
}

}  // namespace
