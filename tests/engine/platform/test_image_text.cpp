// Text rendered into images: measured sizes, wrapping, alignment inside a
// box, white premultiplied coverage, CJK through fallback fonts and fonts
// carried among the resources.
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/CCImage.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "tools/fixtures/Fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

struct Ink {
    int left = 0, top = 0, right = -1, bottom = -1;  // inclusive; right < left: no ink
    bool any() const { return right >= left; }
    int width() const { return right - left + 1; }
};

struct Rendered {
    bool ok = false;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
    bool premultiplied = false;

    Ink ink() const
    {
        Ink box;
        box.left = width;
        box.top = height;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (pixels[((size_t)y * width + x) * 4 + 3]) {
                    box.left = std::min(box.left, x);
                    box.right = std::max(box.right, x);
                    box.top = std::min(box.top, y);
                    box.bottom = std::max(box.bottom, y);
                }
        return box;
    }
};

Rendered render(const char* text, int width, int height, int alignment, const char* font, int size)
{
    CCImage* image = new CCImage();
    Rendered result;
    result.ok = image->initWithText(text, width, height, (CCImage::ETextAlign)alignment, font, size);
    result.width = image->getPixelWidth();
    result.height = image->getPixelHeight();
    if (image->getPixelData())
        result.pixels.assign(
            image->getPixelData(), image->getPixelData() + (size_t)result.width * result.height * 4);
    result.premultiplied = image->isPremultipliedAlpha();
    image->release();
    return result;
}

const char* kLatin = "DejaVu Sans";

TEST(ImageText, NothingToDrawFails)
{
    EXPECT_FALSE(render(nullptr, 0, 0, 0x33, kLatin, 20).ok);
    Rendered empty = render("", 0, 0, 0x33, kLatin, 20);
    EXPECT_FALSE(empty.ok);
    EXPECT_EQ(0, empty.width);
    EXPECT_EQ(0, empty.height);
    // Spaces alone take their room.
    Rendered spaces = render("  ", 0, 0, 0x33, kLatin, 20);
    ASSERT_TRUE(spaces.ok);
    EXPECT_GT(spaces.width, 4);
    EXPECT_FALSE(spaces.ink().any());
    // Inside a box the empty text is a transparent box.
    Rendered boxed = render("", 40, 30, 0x33, kLatin, 20);
    ASSERT_TRUE(boxed.ok);
    EXPECT_EQ(40, boxed.width);
    EXPECT_EQ(30, boxed.height);
    EXPECT_FALSE(boxed.ink().any());
}

TEST(ImageText, WhiteGlyphsWithCoverageAlphaPremultiplied)
{
    Rendered text = render("Hello, world", 0, 0, 0x33, kLatin, 24);
    ASSERT_TRUE(text.ok);
    EXPECT_TRUE(text.premultiplied);
    Ink ink = text.ink();
    ASSERT_TRUE(ink.any());
    // The measured size holds the ink snugly.
    EXPECT_LE(ink.left, 3);
    EXPECT_GE(ink.right, text.width - 3);
    EXPECT_GT(text.height, 24 * 9 / 10);
    EXPECT_LT(text.height, 24 * 2);
    bool partial = false, full = false;
    for (size_t i = 0; i < text.pixels.size(); i += 4) {
        const unsigned char* p = &text.pixels[i];
        ASSERT_TRUE(p[0] == p[3] && p[1] == p[3] && p[2] == p[3]) << "pixel " << i / 4;
        partial = partial || (p[3] > 0 && p[3] < 255);
        full = full || p[3] == 255;
    }
    EXPECT_TRUE(partial) << "edges are antialiased";
    EXPECT_TRUE(full);
}

// Inside a larger box the text block keeps its measured size and moves to the
// side the alignment code names.
TEST(ImageText, AlignmentPlacesTheMeasuredBlockInTheBox)
{
    Rendered loose = render("Align me", 0, 0, 0x33, kLatin, 20);
    ASSERT_TRUE(loose.ok);
    const int boxW = loose.width + 101, boxH = loose.height + 61;
    const Ink base = loose.ink();
    struct Case {
        int code;
        int dx, dy;
    } cases[] = {
        {0x11, 0, 0}, {0x13, 50, 0}, {0x12, 101, 0}, {0x31, 0, 30}, {0x33, 50, 30}, {0x32, 101, 30},
        {0x21, 0, 61}, {0x23, 50, 61}, {0x22, 101, 61}, {0x00, 0, 61},  // unknown codes: bottom, left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Rendered boxed = render("Align me", boxW, boxH, c.code, kLatin, 20);
        ASSERT_TRUE(boxed.ok);
        EXPECT_EQ(boxW, boxed.width);
        EXPECT_EQ(boxH, boxed.height);
        Ink ink = boxed.ink();
        EXPECT_EQ(base.left + c.dx, ink.left);
        EXPECT_EQ(base.right + c.dx, ink.right);
        EXPECT_EQ(base.top + c.dy, ink.top);
        EXPECT_EQ(base.bottom + c.dy, ink.bottom);
    }
}

TEST(ImageText, LinesBreakAtLineFeedsAndWrapInsideTheWidth)
{
    Rendered one = render("word", 0, 0, 0x11, kLatin, 20);
    Rendered two = render("word\nword", 0, 0, 0x11, kLatin, 20);
    ASSERT_TRUE(one.ok && two.ok);
    EXPECT_EQ(one.width, two.width);
    EXPECT_EQ(2 * one.height, two.height);

    const int lineHeight = one.height;
    Rendered wide = render("alpha beta gamma delta epsilon", 0, 0, 0x11, kLatin, 20);
    Rendered wrapped = render("alpha beta gamma delta epsilon", 120, 0, 0x11, kLatin, 20);
    ASSERT_TRUE(wide.ok && wrapped.ok);
    EXPECT_EQ(lineHeight, wide.height);
    EXPECT_GT(wide.width, 120);
    EXPECT_EQ(120, wrapped.width);
    EXPECT_GE(wrapped.height, 3 * lineHeight);
    EXPECT_EQ(0, wrapped.height % lineHeight);
    EXPECT_LT(wrapped.ink().right, 120);

    // A word longer than the width is cut between its letters; every line
    // still takes at least one.
    Rendered cut = render("abcdefghijklmnopqrstuvwxyz", 60, 0, 0x11, kLatin, 20);
    ASSERT_TRUE(cut.ok);
    EXPECT_EQ(60, cut.width);
    EXPECT_GE(cut.height, 4 * lineHeight);
    Rendered narrow = render("WWW", 1, 0, 0x11, kLatin, 20);
    ASSERT_TRUE(narrow.ok);
    EXPECT_EQ(3 * lineHeight, narrow.height);

    // A height limit keeps the bitmap inside it.
    Rendered limited = render("alpha beta gamma delta epsilon", 120, lineHeight, 0x11, kLatin, 20);
    ASSERT_TRUE(limited.ok);
    EXPECT_EQ(lineHeight, limited.height);
}

TEST(ImageText, ChineseAndJapaneseFindTheirGlyphs)
{
    // No installed font covers this private-use character: it draws the
    // missing-glyph box that a missing CJK glyph would draw too.
    Rendered missing = render("\xF4\x8F\xBF\xBD", 0, 0, 0x11, kLatin, 32);
    ASSERT_TRUE(missing.ok);
    const char* glyphs[] = {"\xE6\xBC\xA2", "\xE5\xAD\x97", "\xE3\x83\x86", "\xE3\x81\x82", "\xE5\x9F\x8E"};
    std::vector<std::vector<unsigned char>> seen;
    for (const char* glyph : glyphs) {
        SCOPED_TRACE(glyph);
        Rendered r = render(glyph, 0, 0, 0x11, kLatin, 32);
        ASSERT_TRUE(r.ok);
        ASSERT_TRUE(r.ink().any());
        EXPECT_TRUE(r.width != missing.width || r.pixels != missing.pixels);
        for (const auto& other : seen)
            EXPECT_NE(other, r.pixels);
        seen.push_back(r.pixels);
        // Full-width characters are about as wide as the font size.
        EXPECT_GE(r.width, 32 * 3 / 4);
    }
    // Mixed text: one line holding both scripts.
    Rendered mixed = render("Castle \xE5\x9F\x8E", 0, 0, 0x11, kLatin, 32);
    ASSERT_TRUE(mixed.ok);
    EXPECT_GT(mixed.width, render("Castle ", 0, 0, 0x11, kLatin, 32).width + 32 * 3 / 4);
}

TEST(ImageText, ChineseWrapsBetweenCharacters)
{
    Rendered line = render("\xE6\xBC\xA2\xE5\xAD\x97\xE6\xBC\xA2\xE5\xAD\x97", 0, 0, 0x11, kLatin, 20);
    ASSERT_TRUE(line.ok);
    Rendered wrapped =
        render("\xE6\xBC\xA2\xE5\xAD\x97\xE6\xBC\xA2\xE5\xAD\x97", line.width / 2 + 2, 0, 0x11, kLatin, 20);
    ASSERT_TRUE(wrapped.ok);
    EXPECT_EQ(2 * line.height, wrapped.height);
}

class ResourceFontTest : public ::testing::Test {
protected:
    void SetUp() override { CCFileUtilsDesktop::setResourceRoot(dir.path()); }
    void TearDown() override { CCFileUtilsDesktop::setResourceRoot(""); }

    bool install(const std::string& name)
    {
        fixtures::Bytes font = fixtures::readFile("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
        return !font.empty() && fixtures::writeFile(dir.file(name), font);
    }

    fixtures::TempDir dir;
};

TEST_F(ResourceFontTest, FontFilesAmongTheResourcesComeFirst)
{
    ASSERT_TRUE(install("fonts/mono.ttf"));
    ASSERT_TRUE(install("DejaVu Sans.ttf"));
    Rendered system = render("iiiiW", 0, 0, 0x11, "DejaVu Sans Mono", 20);
    ASSERT_TRUE(system.ok);
    // By file name, and by a family name that a resource file carries.
    for (const char* name : {"fonts/mono.ttf", "DejaVu Sans"}) {
        SCOPED_TRACE(name);
        Rendered own = render("iiiiW", 0, 0, 0x11, name, 20);
        ASSERT_TRUE(own.ok);
        EXPECT_EQ(system.width, own.width);
        EXPECT_EQ(system.pixels, own.pixels);
    }
    // A resource font still borrows CJK glyphs from the system.
    Rendered cjk = render("\xE5\x9F\x8E", 0, 0, 0x11, "fonts/mono.ttf", 32);
    Rendered missing = render("\xF4\x8F\xBF\xBD", 0, 0, 0x11, "fonts/mono.ttf", 32);
    ASSERT_TRUE(cjk.ok && missing.ok);
    EXPECT_NE(missing.pixels, cjk.pixels);
}

TEST(ImageText, UnknownFontNamesFallBackToAnInstalledFont)
{
    for (const char* name : {"NoSuchFontAnywhere", "MarkerFelt-Wide", "", "Helvetica-Bold"}) {
        SCOPED_TRACE(name);
        Rendered r = render("Fallback", 0, 0, 0x11, name, 18);
        ASSERT_TRUE(r.ok);
        EXPECT_TRUE(r.ink().any());
    }
    EXPECT_TRUE(render("Fallback", 0, 0, 0x11, nullptr, 0).ok);
}

}  // namespace
