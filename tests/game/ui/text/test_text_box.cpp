// The text box: how a text is cut into pieces, and where the pieces land
// (label positions) for tagged, wrapped Latin and Chinese text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "game/ui/text/NUITextBox.h"
#include "support/sprite_test_view.h"
#include "tools/fixtures/Plists.h"

using namespace engine;

namespace {

const char* kFont = "DejaVu Sans";
const float kSize = 20.0f;

using Tokens = std::vector<std::string>;

TEST(TextBoxTokens, TextsAreCutIntoWordsCharactersNewlinesAndTags)
{
    struct Case {
        const char* name;
        std::string text;
        Tokens tokens;
    } cases[] = {
        {"newline between words", "abc\ndef", {"abc", "\n", "def"}},
        {"a word keeps the space that ends it", "Hello, world", {"Hello, ", "world"}},
        {"lone spaces", "  a", {" ", " ", "a"}},
        {"a leading tab is dropped, an inner one kept", "\tab\tc d", {"ab\tc ", "d"}},
        {"Chinese characters one by one", "你好，世界。", {"你", "好", "，", "世", "界", "。"}},
        {"a word before a character ends without it", "ok好", {"ok", "好"}},
        {"colour tag", "##C(38,10,7)##中x", {"##C(38,10,7)##", "中", "x"}},
        {"tag inside a word", "a##I(coin)##b", {"a", "##I(coin)##", "b"}},
        {"a tag closing at the very end", "##I(coin)##", {"##I(coin)##"}},
        {"a tag cut by a space", "##C(1, 2)##", {"##C(1, ", "2)##"}},
        {"a single hash is text", "#tag x", {"#tag ", "x"}},
        {"two hashes at the end are text", "x ##", {"x ", "##"}},
        {"a word ends at a newline after a tag", "##X(a)##\n", {"##X(a)##", "\n"}},
        // Bytes that cannot begin a character stand alone, and a character
        // cut off by the end of the text ends with it.
        {"stray continuation byte",
            "a\x80"
            "b",
            {"a", "\x80", "b"}},
        {"bytes never used by UTF-8", "\xFF\xFE", {"\xFF", "\xFE"}},
        {"character cut off", "x\xE4\xB8", {"x", "\xE4\xB8"}},
        {"long word whole", std::string(300, 'w'), {std::string(300, 'w')}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.tokens, NUITextBox::splitTokens(c.text.data(), c.text.size()));
    }
}

// What one piece measures when drawn alone.
CCSize measure(const char* token)
{
    CCLabelTTF* label = CCLabelTTF::create(token, kFont, kSize);
    return label ? label->getContentSize() : CCSize();
}

struct Placed {
    std::string text;  // the label's text, or "image"
    float x, y;
};

std::vector<Placed> placed(NUITextBox* box)
{
    std::vector<Placed> all;
    CCArray* children = box->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i) {
        CCNode* child = static_cast<CCNode*>(children->objectAtIndex(i));
        EXPECT_FLOAT_EQ(0.0f, child->getAnchorPoint().x);
        EXPECT_FLOAT_EQ(1.0f, child->getAnchorPoint().y);
        CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(child);
        all.push_back({label ? label->getString() : "image", child->getPositionX(), child->getPositionY()});
    }
    return all;
}

class TextBoxTest : public spritetest::SpriteView {
protected:
    void TearDown() override
    {
        CCFileUtilsDesktop::setResourceRoot("");
        SpriteView::TearDown();
    }

    // The UI sheet with the frame "coin" (16 × 8 pixels) among the resources.
    void writeUiSheet()
    {
        ASSERT_TRUE(fixtures::writePng(
            dir.file("ui/programmable.png"), fixtures::Image::solid(16, 8, spritetest::kYellow)));
        fixtures::SheetFrame coin;
        coin.name = "coin";
        coin.width = 16;
        coin.height = 8;
        ASSERT_TRUE(fixtures::writePlist(
            dir.file("ui/programmable.plist"), fixtures::spriteSheet(1, {coin}, "programmable.png")));
        CCFileUtilsDesktop::setResourceRoot(dir.path());
    }
};

TEST_F(TextBoxTest, EmptyTextAndExplicitNewlines)
{
    NUITextBox* empty = NUITextBox::create("", kFont, kSize, CCSize(200, 50));
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0u, empty->getChildrenCount());
    EXPECT_FLOAT_EQ(200.0f, empty->getContentSize().width);
    EXPECT_FLOAT_EQ(0.0f, empty->getContentSize().height);

    NUITextBox* box = NUITextBox::create("abc\ndef", kFont, kSize, CCSize(200, 50));
    ASSERT_NE(nullptr, box);
    std::vector<Placed> all = placed(box);
    ASSERT_EQ(2u, all.size());
    EXPECT_EQ("abc", all[0].text);
    EXPECT_FLOAT_EQ(0.0f, all[0].x);
    EXPECT_FLOAT_EQ(0.0f, all[0].y);
    EXPECT_EQ("def", all[1].text);
    EXPECT_FLOAT_EQ(0.0f, all[1].x);
    // One whole line lower: a label's height, which stands taller than the
    // font size, so the second line never overlaps the first.
    const int height = static_cast<int>(measure("def").height);
    ASSERT_GT(height, static_cast<int>(kSize));
    EXPECT_FLOAT_EQ(-static_cast<float>(static_cast<int>(measure(" ").height)), all[1].y);
    EXPECT_LE(all[1].y, -static_cast<float>(height)) << "the lines overlap";
    EXPECT_EQ(2, box->getLineCount());
    EXPECT_FLOAT_EQ(height - all[1].y, box->getContentSize().height);
    EXPECT_EQ(3u, box->getTokenHolder()["words"].size());
}

TEST_F(TextBoxTest, WordsThatDoNotFitStartTheNextLine)
{
    // The box ends three points into "world": it goes to the next line,
    // one label height lower.
    const int hello = static_cast<int>(measure("Hello, ").width);
    const CCSize world = measure("world");
    const float width = static_cast<float>(hello) + 3.0f;
    NUITextBox* box = NUITextBox::create("Hello, world", kFont, kSize, CCSize(width, 10));
    std::vector<Placed> all = placed(box);
    ASSERT_EQ(2u, all.size());
    EXPECT_FLOAT_EQ(0.0f, all[0].x);
    EXPECT_FLOAT_EQ(0.0f, all[1].x);
    EXPECT_FLOAT_EQ(-static_cast<float>(static_cast<int>(world.height)), all[1].y);

    // A word wider than the whole box leaves its first line empty.
    NUITextBox* narrow = NUITextBox::create("world", kFont, kSize, CCSize(world.width - 4, 10));
    all = placed(narrow);
    ASSERT_EQ(1u, all.size());
    EXPECT_FLOAT_EQ(0.0f, all[0].x);
    EXPECT_LT(all[0].y, 0.0f);
}

TEST_F(TextBoxTest, WordsKeepTheSpacesBetweenThem)
{
    // A label's size leaves out the space that ends its text; the box does not.
    const float space = measure(" ").width;
    ASSERT_GT(space, 0.0f);
    NUITextBox* box = NUITextBox::create("ab  cd ef", kFont, kSize, CCSize(400, 10));
    ASSERT_NE(nullptr, box);
    const std::vector<Placed> all = placed(box);
    ASSERT_EQ(4u, all.size());
    EXPECT_EQ("ab ", all[0].text);
    EXPECT_EQ(" ", all[1].text) << "the second space is a piece of its own";
    EXPECT_FLOAT_EQ(static_cast<float>(static_cast<int>(measure("ab").width + space)), all[1].x);
    EXPECT_EQ("cd ", all[2].text);
    EXPECT_FLOAT_EQ(all[1].x + static_cast<int>(space), all[2].x);
    EXPECT_EQ("ef", all[3].text);
    EXPECT_FLOAT_EQ(all[2].x + static_cast<int>(measure("cd").width + space), all[3].x);
}

TEST_F(TextBoxTest, MixedChineseAndLatinWrapsWithoutLeadingPunctuation)
{
    // Two characters and a bit per line: the commas and stops that would
    // start a line hang past the edge instead.
    const CCSize han = measure("你");
    const int cell = static_cast<int>(han.width);
    const float width = static_cast<float>(2 * cell + 2);
    NUITextBox* box =
        NUITextBox::create("##C(38,10,7)##你好，世界。##C(0,128,255)##OK", kFont, kSize, CCSize(width, 10));
    ASSERT_NE(nullptr, box);
    std::vector<Placed> all = placed(box);
    ASSERT_EQ(7u, all.size());
    const float line = -static_cast<float>(static_cast<int>(han.height));
    struct Want {
        const char* text;
        float x, y;
    } want[] = {
        {"你", 0, 0},
        {"好", float(cell), 0},
        {"，", float(2 * cell), 0},
        {"世", 0, line},
        {"界", float(cell), line},
        {"。", float(2 * cell), line},
        {"OK", 0, line - static_cast<int>(measure("OK").height)},
    };
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(want[i].text);
        EXPECT_EQ(want[i].text, all[i].text);
        EXPECT_FLOAT_EQ(want[i].x, all[i].x);
        EXPECT_FLOAT_EQ(want[i].y, all[i].y);
    }
    CCArray* children = box->getChildren();
    for (unsigned int i = 0; i < 6; ++i) {
        const ccColor3B colour = static_cast<CCLabelTTF*>(children->objectAtIndex(i))->getColor();
        EXPECT_EQ(38, colour.r);
        EXPECT_EQ(10, colour.g);
        EXPECT_EQ(7, colour.b);
    }
    const ccColor3B last = static_cast<CCLabelTTF*>(children->objectAtIndex(6))->getColor();
    EXPECT_EQ(0, last.r);
    EXPECT_EQ(128, last.g);
    EXPECT_EQ(255, last.b);

    // The colour shows in the drawn pixels too.
    box->setPosition(CCPoint(4, 120));
    clear();
    draw(box);
    vmtest::Pixels pixels = vmtest::readPixels(0, 0, spritetest::kView, spritetest::kView);
    int most[3] = {0, 0, 0};
    for (size_t i = 0; i < pixels.rgba.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            most[c] = std::max<int>(most[c], pixels.rgba[i + c]);
    EXPECT_NEAR(38, most[0], 2) << "the Chinese text";
    EXPECT_NEAR(128, most[1], 2) << "the Latin text";
    EXPECT_NEAR(255, most[2], 2);
}

// Digits beside Chinese characters: the font draws the digits itself and
// takes the characters from a fallback with a taller line, so their labels
// differ in height. The line's labels stand on one foot, the tallest hung
// from the line's top; none rides higher than the others.
TEST_F(TextBoxTest, TheLabelsOfALineStandOnItsFoot)
{
    NUITextBox* box = NUITextBox::create("你1000铜\n500", kFont, kSize, CCSize(400, 10));
    ASSERT_NE(nullptr, box);
    CCArray* children = box->getChildren();
    ASSERT_EQ(4u, children->count());
    float tallest = 0.0f;
    for (unsigned int i = 0; i < 3; ++i)
        tallest =
            std::max(tallest, static_cast<CCNode*>(children->objectAtIndex(i))->getContentSize().height);
    for (unsigned int i = 0; i < 3; ++i) {
        CCNode* label = static_cast<CCNode*>(children->objectAtIndex(i));
        SCOPED_TRACE(static_cast<CCLabelTTF*>(label)->getString());
        EXPECT_FLOAT_EQ(-static_cast<float>(static_cast<int>(tallest)),
            label->getPositionY() - static_cast<float>(static_cast<int>(label->getContentSize().height)))
            << "its foot on the line's";
        EXPECT_LE(label->getPositionY(), 0.0f);
    }
    // A line of one label hangs from its top, as before.
    CCNode* alone = static_cast<CCNode*>(children->objectAtIndex(3));
    EXPECT_EQ(std::string("500"), static_cast<CCLabelTTF*>(alone)->getString());
    EXPECT_FLOAT_EQ(-static_cast<float>(static_cast<int>(measure(" ").height)), alone->getPositionY());
}

// Digits beside Chinese come from a shorter face: they stand on the line's
// foot with the characters around them, not hung from its top and raised.
TEST_F(TextBoxTest, DigitsBesideChineseStandOnTheLinesFoot)
{
    ASSERT_GT(measure("耗").height, measure("100").height) << "the digits' face is not the shorter one";
    NUITextBox* box = NUITextBox::create("消耗100金币", kFont, kSize, CCSize(400, 10));
    ASSERT_NE(nullptr, box);
    CCArray* children = box->getChildren();
    ASSERT_EQ(5u, children->count());
    float foot = 0.0f;
    for (unsigned int i = 0; i < children->count(); ++i) {
        auto* label = static_cast<CCLabelTTF*>(children->objectAtIndex(i));
        SCOPED_TRACE(label->getString());
        const float bottom = label->getPositionY() - label->getContentSize().height;
        if (i == 0)
            foot = bottom;
        EXPECT_FLOAT_EQ(foot, bottom);
        EXPECT_LE(label->getPositionY(), 0.0f) << "above the box";
    }
    EXPECT_FLOAT_EQ(-foot, box->getContentSize().height);
}

TEST_F(TextBoxTest, ImageTagsSitAtTextHeightAndMissingFramesAreSkipped)
{
    writeUiSheet();
    NUITextBox* box =
        NUITextBox::create("a##I(coin)##b##I(nothing)##c##Z(q)##d", kFont, kSize, CCSize(300, 10));
    ASSERT_NE(nullptr, box);
    std::vector<Placed> all = placed(box);
    ASSERT_EQ(5u, all.size());
    EXPECT_EQ("a", all[0].text);
    EXPECT_EQ("image", all[1].text);
    const int a = static_cast<int>(measure("a").width);
    EXPECT_FLOAT_EQ(float(a), all[1].x);
    EXPECT_FLOAT_EQ(0.0f, all[1].y);
    CCSprite* coin = static_cast<CCSprite*>(box->getChildren()->objectAtIndex(1));
    EXPECT_FLOAT_EQ(kSize / 8.0f, coin->getScale()) << "as tall as the font";
    EXPECT_EQ("b", all[2].text);
    EXPECT_FLOAT_EQ(float(a + 40), all[2].x) << "16 pixels wide at scale 2.5";
    // The missing frame and the unknown tag draw nothing and take no room.
    EXPECT_EQ("c", all[3].text);
    EXPECT_FLOAT_EQ(all[2].x + static_cast<int>(measure("b").width), all[3].x);
    EXPECT_EQ("d", all[4].text);
}

TEST_F(TextBoxTest, LongTextsAndTokensAreLaidOutWhole)
{
    std::string longWord(40, 'x');
    std::string text;
    size_t repeats = 0;
    for (; text.size() < 400; ++repeats)
        text += "##C(1,2,3)##" + longWord + " 字";
    NUITextBox* box = NUITextBox::create(text.c_str(), kFont, 10.0f, CCSize(400, 10));
    ASSERT_NE(nullptr, box);
    std::vector<Placed> all = placed(box);
    ASSERT_EQ(2 * repeats, all.size());
    EXPECT_EQ(longWord + " ", all[0].text);
    EXPECT_EQ("字", all[1].text);
    EXPECT_EQ("字", all.back().text);
    EXPECT_GT(box->getLineCount(), 1);
    EXPECT_GT(box->getContentSize().height, 10.0f);
}

TEST_F(TextBoxTest, TheBoxNeverTakesTouchesAndHasItsOwnInverseScale)
{
    NUITextBox* box = NUITextBox::create("x", kFont, kSize, CCSize(50, 10));
    EXPECT_FLOAT_EQ(1.0f, box->getInverseScale());
    box->setInverseScale(0.5f);
    EXPECT_FLOAT_EQ(0.5f, box->getInverseScale());
    EXPECT_TRUE(box->init());
    EXPECT_FLOAT_EQ(1.0f, box->getInverseScale()) << "1 / the content scale factor";
    EXPECT_FALSE(box->isTouchEnabled());
}

}  // namespace
