// Text rendered into images: measured sizes, wrapping, alignment inside a
// box, white premultiplied coverage, CJK through fallback fonts and fonts
// carried among the resources.
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/CCImage.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "support/child_processes.h"
#include "tools/fixtures/Fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>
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

// Glyphs are kept once drawn, per face and size: a text drawn again after
// the same glyphs at other sizes, of the primary face and of a fallback,
// draws the same pixels, and each size keeps its own glyphs and line height.
TEST(ImageText, KeptGlyphsDrawTheSameTextAgainAtEverySize)
{
    const char* text = "Castle \xE5\x9F\x8E gate";
    const Rendered first = render(text, 0, 0, 0x11, kLatin, 18);
    ASSERT_TRUE(first.ok);
    int previousHeight = 0, previousWidth = 0;
    for (int size : {12, 18, 30, 47}) {
        SCOPED_TRACE(size);
        const Rendered at = render(text, 0, 0, 0x11, kLatin, size);
        ASSERT_TRUE(at.ok);
        EXPECT_GT(at.height, previousHeight);
        EXPECT_GT(at.width, previousWidth);
        EXPECT_GT(at.ink().bottom - at.ink().top, size / 2);
        previousHeight = at.height;
        previousWidth = at.width;
    }
    const Rendered again = render(text, 0, 0, 0x11, kLatin, 18);
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(again.width, first.width);
    EXPECT_EQ(again.height, first.height);
    EXPECT_EQ(again.pixels, first.pixels);
    // Wrapped inside a box, the kept glyphs measure as the fresh ones did.
    const Rendered boxed = render(text, first.width / 2, 0, 0x11, kLatin, 18);
    ASSERT_TRUE(boxed.ok);
    EXPECT_GE(boxed.height, first.height * 2);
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

// The kept font lookups: what fontconfig chose for a name is written down,
// read back by later runs instead of asking fontconfig, and ignored when the
// font file or the font configuration has changed since.
class FontLookupCacheTest : public ::testing::Test {
protected:
    void SetUp() override { path = dir.file("fonts.lookup"); }
    void TearDown() override { CCImage::setFontLookupCache(nullptr); }

    std::vector<std::string> lines() const
    {
        std::ifstream in(path);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }

    // The kept line of a name, empty when there is none.
    std::string entry(const std::string& name) const
    {
        for (const std::string& line : lines())
            if (line.rfind(name + "\t", 0) == 0)
                return line;
        return std::string();
    }

    void write(const std::vector<std::string>& content, bool lastNewline = true)
    {
        std::ofstream out(path, std::ios::trunc);
        for (size_t i = 0; i < content.size(); ++i)
            out << content[i] << (i + 1 < content.size() || lastNewline ? "\n" : "");
    }

    fixtures::TempDir dir;
    std::string path;
};

TEST_F(FontLookupCacheTest, ChoicesAreWrittenAndReadBack)
{
    // The choices are looked up once per process and font name.
    if (!vmtest::inProcessOfItsOwn())
        return;
    CCImage::setFontLookupCache(path.c_str());
    Rendered cjk = render("Castle", 0, 0, 0x11, "Noto Sans CJK JP", 24);
    Rendered latin = render("Castle", 0, 0, 0x11, kLatin, 24);
    ASSERT_TRUE(cjk.ok && latin.ok);
    ASSERT_NE(cjk.pixels, latin.pixels);
    const std::vector<std::string> kept = lines();
    ASSERT_GE(kept.size(), 3u);
    EXPECT_EQ(0u, kept[0].rfind("font-lookups-1\t", 0));
    const std::string noto = entry("Noto Sans CJK JP");
    ASSERT_FALSE(noto.empty());
    ASSERT_FALSE(entry(kLatin).empty());

    // A name fontconfig was never asked about, kept as the CJK font's file:
    // the next run takes the kept file, so the text is drawn in that font
    // and not in the default one fontconfig would pick for an unknown name.
    const std::string fields = noto.substr(noto.find('\t'));
    write({kept[0], "Kept Lookup Name" + fields,
        "Kept Latin Name" + entry(kLatin).substr(entry(kLatin).find('\t'))});
    CCImage::setFontLookupCache(path.c_str());
    // The kept files are opened on a thread of their own meanwhile, and the
    // names' fallbacks readied on another.
    CCImage::prepareKeptFonts();
    CCImage::prepareKeptFontFallbacks();
    Rendered kept1 = render("Castle", 0, 0, 0x11, "Kept Lookup Name", 24);
    ASSERT_TRUE(kept1.ok);
    EXPECT_EQ(cjk.pixels, kept1.pixels);
    EXPECT_NE(render("Castle", 0, 0, 0x11, "Unkept Lookup Name", 24).pixels, kept1.pixels);

    // A kept Latin face still finds CJK glyphs in the fallbacks.
    Rendered castle = render("\xE5\x9F\x8E", 0, 0, 0x11, "Kept Latin Name", 32);
    Rendered missing = render("\xF4\x8F\xBF\xBD", 0, 0, 0x11, "Kept Latin Name", 32);
    ASSERT_TRUE(castle.ok && missing.ok);
    EXPECT_TRUE(castle.ink().any());
    EXPECT_NE(missing.pixels, castle.pixels);
}

TEST_F(FontLookupCacheTest, StaleOrDamagedListsAreNotTrusted)
{
    CCImage::setFontLookupCache(path.c_str());
    Rendered cjk = render("Gate", 0, 0, 0x11, "Noto Sans CJK JP", 24);
    ASSERT_TRUE(cjk.ok);
    const std::string header = lines().at(0);
    const std::string noto = entry("Noto Sans CJK JP");
    ASSERT_FALSE(noto.empty());
    // Fields after the name: path, index, size, time.
    std::vector<std::string> fields;
    std::stringstream split(noto.substr(noto.find('\t') + 1));
    for (std::string field; std::getline(split, field, '\t');)
        fields.push_back(field);
    ASSERT_EQ(4u, fields.size());
    auto line = [&](const std::string& name, const std::string& size, const std::string& time) {
        return name + "\t" + fields[0] + "\t" + fields[1] + "\t" + size + "\t" + time;
    };
    const std::string biggerSize = std::to_string(std::stoll(fields[2]) + 1);
    const std::string otherTime = std::to_string(std::stoll(fields[3]) + 1);

    struct Case {
        const char* name;
        std::vector<std::string> content;
        bool lastNewline;
    };
    const Case cases[] = {
        {"Stale Size Name", {header, line("Stale Size Name", biggerSize, fields[3])}, true},
        {"Stale Time Name", {header, line("Stale Time Name", fields[2], otherTime)}, true},
        {"Other Config Name",
            {"font-lookups-1\t0000000000000000", line("Other Config Name", fields[2], fields[3])}, true},
        {"Old Format Name",
            {"font-lookups-0\t" + header.substr(header.find('\t') + 1),
                line("Old Format Name", fields[2], fields[3])},
            true},
        {"Cut Line Name", {header, line("Cut Line Name", fields[2], fields[3])}, false},
        {"Short Line Name", {header, "Short Line Name\t" + fields[0]}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.content, c.lastNewline);
        CCImage::setFontLookupCache(path.c_str());
        Rendered r = render("Gate", 0, 0, 0x11, c.name, 24);
        ASSERT_TRUE(r.ok);
        // Drawn in fontconfig's choice for an unknown name, not the kept file...
        EXPECT_NE(cjk.pixels, r.pixels);
        // ...and that choice is what the rewritten list keeps now.
        const std::string rewritten = entry(c.name);
        ASSERT_FALSE(rewritten.empty());
        EXPECT_EQ(std::string::npos, rewritten.find(fields[0]));
        EXPECT_EQ(header, lines().at(0));
    }

    // No list set: nothing is written.
    CCImage::setFontLookupCache(nullptr);
    std::remove(path.c_str());
    ASSERT_TRUE(render("Gate", 0, 0, 0x11, "Unlisted Name", 24).ok);
    struct stat info;
    EXPECT_NE(0, stat(path.c_str(), &info));
}

}  // namespace
