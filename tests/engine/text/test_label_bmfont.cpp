// Bitmap-font labels: glyph placement from the font's metrics, line feeds,
// breaking at a width, alignment, reuse of glyphs, damaged text and the
// one-draw-call drawing.
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelBMFont.h"
#include "support/sprite_test_view.h"
#include "tools/fixtures/Fonts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;
using spritetest::SpriteView;

namespace {

// Glyph cells of 8 x 10 pixels, advancing 10, lines 12 apart. A glyph at
// pen x sits centred at (pen x + 4); on the last line its centre is at y 7.
class BMFontLabelTest : public SpriteView {
protected:
    void SetUp() override
    {
        SpriteView::SetUp();
        CCFileUtilsDesktop::setResourceRoot(dir.path());
        fixtures::FntFont font = fixtures::gridFont("ABCDEFGH ", 8, 10, 10, 12);
        font.kernings.push_back(fixtures::FntKerning {'A', 'B', -5});
        ASSERT_TRUE(fixtures::writeBitmapFont(dir.path(), "fonts/grid.fnt", font));
    }

    void TearDown() override
    {
        CCLabelBMFont::purgeCachedData();
        CCFileUtilsDesktop::setResourceRoot("");
        SpriteView::TearDown();
    }

    static CCLabelBMFont* label(const char* text, float width = kCCLabelAutomaticWidth,
        CCTextHAlignment alignment = kCCTextAlignmentLeft)
    {
        return CCLabelBMFont::create(text, "fonts/grid.fnt", width, alignment);
    }

    static std::u16string display(CCLabelBMFont* label)
    {
        const std::vector<unsigned short>& codes = label->getDisplayText();
        return std::u16string(codes.begin(), codes.end());
    }

    // Centres of the visible glyphs at those indices.
    static std::vector<CCPoint> centres(CCLabelBMFont* label, std::initializer_list<unsigned> indices)
    {
        std::vector<CCPoint> points;
        for (unsigned k : indices) {
            CCSprite* glyph = label->glyphAt(k);
            EXPECT_TRUE(glyph && glyph->isVisible()) << "glyph " << k;
            points.push_back(glyph ? glyph->getPosition() : CCPoint(-1, -1));
        }
        return points;
    }

    static void expectCentres(const std::vector<CCPoint>& actual, const std::vector<CCPoint>& expected)
    {
        ASSERT_EQ(expected.size(), actual.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_FLOAT_EQ(expected[i].x, actual[i].x) << "glyph " << i;
            EXPECT_FLOAT_EQ(expected[i].y, actual[i].y) << "glyph " << i;
        }
    }
};

TEST_F(BMFontLabelTest, GlyphsFollowTheFontMetricsWithoutKerning)
{
    CCLabelBMFont* ab = label("AB");
    ASSERT_NE(nullptr, ab);
    expectCentres(centres(ab, {0, 1}), {CCPoint(4, 7), CCPoint(14, 7)});
    EXPECT_FLOAT_EQ(20, ab->getContentSize().width);
    EXPECT_FLOAT_EQ(12, ab->getContentSize().height);
    EXPECT_FLOAT_EQ(0.5f, ab->getAnchorPoint().x);

    struct Case {
        const char* text;
        float width, height;
    } cases[] = {
        {"A\nB", 10, 24},  // two lines
        {"A\n", 10, 12},  // a trailing line feed adds no line
        {"AB\nABC", 30, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CCLabelBMFont* l = label(c.text);
        EXPECT_FLOAT_EQ(c.width, l->getContentSize().width);
        EXPECT_FLOAT_EQ(c.height, l->getContentSize().height);
    }
    CCLabelBMFont* two = label("A\nB");
    expectCentres(centres(two, {0, 2}), {CCPoint(4, 19), CCPoint(4, 7)});
    EXPECT_EQ(nullptr, two->glyphAt(1)) << "a line feed has no glyph";
}

TEST_F(BMFontLabelTest, MissingCharactersAndDamagedTextTakeNoRoom)
{
    // '?' is not in the font: it draws nothing and the pen stays.
    CCLabelBMFont* gap = label("A?B");
    EXPECT_EQ(nullptr, gap->glyphAt(1));
    expectCentres(centres(gap, {0, 2}), {CCPoint(4, 7), CCPoint(14, 7)});
    EXPECT_FLOAT_EQ(20, gap->getContentSize().width);

    // A sequence cut short by the end of the text ends the text; the buffer
    // is exactly as long as the text, so reading on would be caught.
    std::vector<char> cut = {'A', '\xE3', '\x81', '\0'};
    CCLabelBMFont* truncated = label(cut.data());
    ASSERT_NE(nullptr, truncated);
    EXPECT_EQ(std::u16string(u"A\uFFFF"), display(truncated));
    EXPECT_FLOAT_EQ(10, truncated->getContentSize().width);

    struct Case {
        const char* text;
        std::u16string codes;
    } cases[] = {
        {"\xC3\xA9", u"\u00E9"},
        {"\xE3\x81\x82"
         "A",
            u"\u3042A"},
        {"\x80"
         "A",
            u"\uFFFFA"},  // no lead byte
        {"\xC3"
         "AB",
            u"\uFFFFB"},  // lead byte without its continuation
        {"\xF0\x9F\x98\x80", u"\uF600"},  // above U+FFFF: upper bits lost
    };
    for (const Case& c : cases) {
        std::vector<unsigned short> codes = cc_utf8_to_utf16(c.text);
        EXPECT_EQ(c.codes, std::u16string(codes.begin(), codes.end())) << c.text;
    }
}

TEST_F(BMFontLabelTest, LinesBreakBeforeWordsThatPassTheWidth)
{
    CCLabelBMFont* l = label("AB CD", 25);
    EXPECT_EQ(std::u16string(u"AB\nCD"), display(l));
    EXPECT_STREQ("AB CD", l->getString());
    expectCentres(centres(l, {0, 1, 3, 4}), {CCPoint(4, 19), CCPoint(14, 19), CCPoint(4, 7), CCPoint(14, 7)});
    EXPECT_FLOAT_EQ(24, l->getContentSize().height);

    // No width, or a word alone on its line: nothing breaks.
    EXPECT_EQ(std::u16string(u"AB CD"), display(label("AB CD", 0)));
    EXPECT_EQ(std::u16string(u"AB CD"), display(label("AB CD")));
    EXPECT_EQ(std::u16string(u"ABCDEFGH"), display(label("ABCDEFGH", 25)));

    // Setting the width lays out again; a right edge exactly at the width
    // fits (C ends at 38).
    CCLabelBMFont* edge = label("AB C", 38);
    EXPECT_EQ(std::u16string(u"AB C"), display(edge));
    edge->setWidth(37);
    EXPECT_EQ(std::u16string(u"AB\nC"), display(edge));
}

TEST_F(BMFontLabelTest, BreakingInsideWordsAlwaysMovesOn)
{
    struct Case {
        const char* text;
        float width;
        std::u16string display;
    } cases[] = {
        {"ABCDEFGH", 25, u"AB\nCD\nEF\nGH"},
        {"ABC", 5, u"A\nB\nC"},  // every glyph wider than the width: one per line
        {"AB ABCD", 25, u"AB \nAB\nCD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CCLabelBMFont* l = label("");
        l->setLineBreakWithoutSpace(true);
        l->setWidth(c.width);
        l->setString(c.text);
        EXPECT_EQ(c.display, display(l));
    }
}

TEST_F(BMFontLabelTest, LinesAlignInsideTheLongestLine)
{
    // The long line ends 2 short of the content width (advance 10, glyph 8).
    struct Case {
        CCTextHAlignment alignment;
        float ax, bx, secondLine;
    } cases[] = {
        {kCCTextAlignmentLeft, 4, 14, 4},
        {kCCTextAlignmentCenter, 5, 15, 10},
        {kCCTextAlignmentRight, 6, 16, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        CCLabelBMFont* l = label("AB\nA", kCCLabelAutomaticWidth, c.alignment);
        expectCentres(
            centres(l, {0, 1, 3}), {CCPoint(c.ax, 19), CCPoint(c.bx, 19), CCPoint(c.secondLine, 7)});
    }
    // Alignment set later lays out again from the text.
    CCLabelBMFont* l = label("AB\nA");
    l->setAlignment(kCCTextAlignmentRight);
    l->setAlignment(kCCTextAlignmentRight);
    expectCentres(centres(l, {0, 3}), {CCPoint(6, 19), CCPoint(16, 7)});
}

TEST_F(BMFontLabelTest, GlyphsAreReusedAndHiddenNotRemoved)
{
    CCLabelBMFont* l = label("ABCD");
    CCSprite* third = l->glyphAt(2);
    ASSERT_NE(nullptr, third);
    l->setString("AB");
    EXPECT_EQ(4u, l->getChildrenCount());
    EXPECT_FALSE(l->glyphAt(2)->isVisible());
    EXPECT_FALSE(l->glyphAt(3)->isVisible());
    EXPECT_FLOAT_EQ(20, l->getContentSize().width);
    l->setString("ABC");
    EXPECT_EQ(third, l->glyphAt(2));
    EXPECT_TRUE(third->isVisible());

    // The empty text hides everything and keeps the last size.
    l->setString("");
    for (unsigned k = 0; k < 4; ++k)
        EXPECT_FALSE(l->glyphAt(k)->isVisible());
    EXPECT_FLOAT_EQ(30, l->getContentSize().width);
}

TEST_F(BMFontLabelTest, AnotherFontSwapsMetricsAndSurvivesAPurge)
{
    ASSERT_TRUE(
        fixtures::writeBitmapFont(dir.path(), "fonts/wide.fnt", fixtures::gridFont("AB", 8, 10, 20, 12)));
    CCLabelBMFont* l = label("AB");
    CCLabelBMFont::purgeCachedData();
    l->setString("BA");  // the label keeps its font
    expectCentres(centres(l, {0, 1}), {CCPoint(4, 7), CCPoint(14, 7)});

    l->setFntFile("fonts/missing.fnt");
    EXPECT_STREQ("fonts/grid.fnt", l->getFntFile());
    l->setFntFile("fonts/wide.fnt");
    EXPECT_STREQ("fonts/wide.fnt", l->getFntFile());
    expectCentres(centres(l, {0, 1}), {CCPoint(4, 7), CCPoint(24, 7)});
}

TEST_F(BMFontLabelTest, CreationNeedsTheFontAndItsPage)
{
    EXPECT_EQ(nullptr, CCLabelBMFont::create("AB", "fonts/none.fnt"));
    fixtures::FntFont pageless = fixtures::gridFont("A", 8, 10, 10, 12);
    pageless.page = "absent.png";
    ASSERT_TRUE(fixtures::writeFile(dir.file("fonts/pageless.fnt"), fixtures::fntText(pageless)));
    EXPECT_EQ(nullptr, CCLabelBMFont::create("A", "fonts/pageless.fnt"));

    CCLabelBMFont* empty = CCLabelBMFont::create();
    ASSERT_NE(nullptr, empty);
    EXPECT_STREQ("", empty->getString());
    EXPECT_FLOAT_EQ(0, empty->getContentSize().width);
}

TEST_F(BMFontLabelTest, DrawsEachGlyphFromItsCellInOneCall)
{
    CCLabelBMFont* l = label("AB\nC");
    l->setAnchorPoint(CCPoint(0, 0));
    l->setPosition(CCPoint(10, 10));
    EXPECT_EQ(1u, draw(l));
    // First line: cells 0 and 1 centred at (14, 29) and (24, 29); second
    // line: cell 2 at (14, 17).
    EXPECT_TRUE(spritetest::sameColour(pixel(14, 29), fixtures::cellColour(0))) << saveView("bmfont_draw");
    EXPECT_TRUE(spritetest::sameColour(pixel(24, 29), fixtures::cellColour(1)));
    EXPECT_TRUE(spritetest::sameColour(pixel(14, 17), fixtures::cellColour(2)));
    EXPECT_TRUE(spritetest::sameColour(pixel(24, 17), spritetest::kBackground));
    EXPECT_TRUE(spritetest::sameColour(pixel(19, 29), spritetest::kBackground)) << "the gap between glyphs";

    // Colour and opacity reach every glyph.
    l->setColor(ccColor3B {255, 0, 0});
    clear();
    draw(l);
    fixtures::Rgba tinted = fixtures::cellColour(1);
    EXPECT_TRUE(spritetest::sameColour(pixel(24, 29), fixtures::Rgba {tinted.r, 0, 0, 255}));
}

}  // namespace
