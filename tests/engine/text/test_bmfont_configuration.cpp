// Bitmap-font descriptors: the values each line kind yields, lines that only
// look alike, page paths beside the descriptor, descriptors in XML form
// refused, and the process-wide cache.
#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCCommon.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "engine/text/CCBMFontConfiguration.h"
#include "tools/fixtures/Files.h"
#include "tools/fixtures/Fonts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

// Feeds bitmap-font descriptor text to the parser and checks the values, page path and cache
// entries that come out. Each test gets its own temporary directory as the resource root. parse()
// hands text straight to a new configuration under the fixed name "ui/f.fnt", bypassing the cache,
// while the last two tests write real files and load them by name through loadFntConfiguration().
// That cache outlives a single test, so teardown has to empty it.
class FntTest : public ::testing::Test {
protected:
    void SetUp() override { CCFileUtilsDesktop::setResourceRoot(dir.path()); }
    void TearDown() override
    {
        // The cache is process-wide: a configuration left under "ui/f.fnt" would be handed to a
        // later test that writes a different file of that name. Popping the pool then lets go of
        // whatever the test left autoreleased.
        removeFntConfigurations();
        CCAutoreleasePoolStack::sharedPoolStack()->popPool();
        CCFileUtilsDesktop::setResourceRoot("");
    }

    // Parses the text as the descriptor "ui/f.fnt"; the caller releases.
    CCBMFontConfiguration* parse(const std::string& text)
    {
        // The text does not come from a file; the path given here only tells the parser where the
        // descriptor lies, which decides the path of its page image.
        CCBMFontConfiguration* configuration = new CCBMFontConfiguration();
        configuration->parseConfigData(text.data(), text.size(), "ui/f.fnt");
        return configuration;
    }

    // A member, so the directory still exists while TearDown() runs.
    fixtures::TempDir dir;
};

TEST_F(FntTest, LinesYieldTheirValues)
{
    // The content "x" is never parsed. The file has to exist so that "ui/f.fnt" resolves inside
    // the temporary directory, which the page path check below depends on.
    ASSERT_TRUE(fixtures::writeFile(dir.file("ui/f.fnt"), std::string("x")));
    for (bool crlf : {false, true}) {
        SCOPED_TRACE(crlf ? "CR LF" : "LF");
        fixtures::FntFont font;
        // Four different paddings, so that two swapped sides would show.
        font.paddingTop = 1, font.paddingRight = 2, font.paddingBottom = 3, font.paddingLeft = 4;
        font.lineHeight = 37;
        font.page = "a.png";
        font.crlf = crlf;
        font.chars.push_back(fixtures::FntChar {65, 10, 20, 8, 12, -1, 3, 9});
        // An id above 255, to show that ids are not cut to a byte.
        font.chars.push_back(fixtures::FntChar {0x3042, 1, 2, 3, 4, 5, 6, 7});
        font.kernings.push_back(fixtures::FntKerning {65, -3, -2});
        CCBMFontConfiguration* c = parse(fixtures::fntText(font));

        EXPECT_EQ(1, c->getPadding().top);
        EXPECT_EQ(2, c->getPadding().right);
        EXPECT_EQ(3, c->getPadding().bottom);
        EXPECT_EQ(4, c->getPadding().left);
        EXPECT_EQ(37u, c->getCommonHeight());

        const CCBMFontCharDef* a = c->getCharDef(65);
        ASSERT_NE(nullptr, a);
        EXPECT_EQ(65u, a->charID);
        EXPECT_FLOAT_EQ(10, a->rect.origin.x);
        EXPECT_FLOAT_EQ(20, a->rect.origin.y);
        EXPECT_FLOAT_EQ(8, a->rect.size.width);
        EXPECT_FLOAT_EQ(12, a->rect.size.height);
        // The sign has to survive parsing, since offsets may be negative.
        EXPECT_EQ(-1, a->xOffset);
        EXPECT_EQ(3, a->yOffset);
        EXPECT_EQ(9, a->xAdvance);
        ASSERT_NE(nullptr, c->getCharDef(0x3042));
        EXPECT_EQ(7, c->getCharDef(0x3042)->xAdvance);
        EXPECT_EQ(nullptr, c->getCharDef(66));

        // The second value keeps only its low 16 bits under the first.
        int amount = 0;
        // The dictionary pointer is the head of the hash, so with one pair in the font it is that
        // pair's element. For 65 and -3 the key is 65 * 65536 + 65533 = 4325373.
        tCCKerningHashElement* only = c->m_pKerningDictionary;
        ASSERT_NE(nullptr, only);
        EXPECT_EQ((65 << 16) | 0xFFFD, only->key);
        EXPECT_TRUE(c->getKerningAmount(65, -3, amount));
        EXPECT_EQ(-2, amount);
        // 3 has the low bits 0x0003, not 0xFFFD, so it makes another key and finds no pair.
        EXPECT_FALSE(c->getKerningAmount(65, 3, amount));

        // The page lies beside the descriptor's resolved path.
        EXPECT_EQ(dir.path() + "/ui/a.png", std::string(c->getAtlasName()))
            << "the descriptor resolves inside the resources";
        c->release();
    }
}

TEST_F(FntTest, OnlyTheNamedLineKindsAreRead)
{
    ASSERT_TRUE(fixtures::writeFile(dir.file("ui/f.fnt"), std::string("x")));
    // Each line is a near miss or a repeat, and the checks below tell which of them left a trace.
    CCBMFontConfiguration* c = parse("chars count=2\n"  // not a character
                                     "kernings count=1\n"  // not a kerning pair
                                     "info padding=9,9,9,9\n"  // "info face" is required
                                     "common base=3 lineHeight=5\n"  // "common lineHeight" is required
                                     "charx id=66 xadvance=4\n"  // begins with "char": a character
                                     "char id=67 index=99 x=1\n"  // "x=" is not read out of "index="
                                     "char id=68 xadvance=1\n"
                                     "char id=68 xadvance=2\n"  // a repeated id: the last one counts
                                     "page id=0 file=\"p.png\"\n"
                                     "page id=1 file=\"q.png\"\n");  // a later page replaces the earlier
    EXPECT_EQ(0, c->getPadding().top);
    EXPECT_EQ(0u, c->getCommonHeight());
    // A null head means that no pair was ever added, so "kernings count=1" was not taken for one.
    EXPECT_EQ(nullptr, c->m_pKerningDictionary);
    ASSERT_NE(nullptr, c->getCharDef(66));
    EXPECT_EQ(4, c->getCharDef(66)->xAdvance);
    ASSERT_NE(nullptr, c->getCharDef(67));
    // A plain search for "x=" would stop at the end of "index=" and give 99.
    EXPECT_FLOAT_EQ(1, c->getCharDef(67)->rect.origin.x);
    ASSERT_NE(nullptr, c->getCharDef(68));
    EXPECT_EQ(2, c->getCharDef(68)->xAdvance);
    // Ids 66, 67 and 68: the second line for 68 replaces the first instead of adding an entry, and
    // "chars count=2" adds none.
    EXPECT_EQ(3u, HASH_COUNT(c->m_pFontDefDictionary));
    EXPECT_EQ(dir.path() + "/ui/q.png", std::string(c->getAtlasName()));
    c->release();
}

TEST_F(FntTest, DamagedLinesAreTakenAsTheyCome)
{
    const char* damaged[] = {
        "char id=",
        "char id=65 x=1e40 y=nan width=-inf xoffset=99999999999 xadvance=70000",
        "page id=0 file=\"unterminated.png",
        "info face padding=1,",
        "common lineHeight=-5",
        "kerning first= second= amount=",
        "char",
    };
    for (const char* line : damaged) {
        SCOPED_TRACE(line);
        CCBMFontConfiguration* c = parse(line);
        // Only the second line names id 65, so the value checks apply to that one; the others just
        // have to be parsed and released without a crash.
        if (const CCBMFontCharDef* d = c->getCharDef(65)) {
            // 1e40 does not fit a float, and nan and -inf are not finite; all three come out as 0.
            EXPECT_FLOAT_EQ(0, d->rect.origin.x);
            EXPECT_FLOAT_EQ(0, d->rect.origin.y);
            EXPECT_FLOAT_EQ(0, d->rect.size.width);
            // The advance is kept in 16 bits: 70000 - 65536 = 4464.
            EXPECT_EQ((short)70000, d->xAdvance);
        }
        c->release();
    }
}

// Global because the log observer is a plain function with no argument for a context; each case
// clears it before loading.
std::vector<std::string> loggedLines;

void logLine(const char* text)
{
    loggedLines.push_back(text);
}

TEST_F(FntTest, DescriptorsInXmlFormAreRefusedWithALineNamingThem)
{
    // The same font in text form loads; in XML form, with or without a byte
    // order mark and blank lines before it, it is refused, by name.
    const fixtures::FntFont font = fixtures::gridFont("AB", 4, 4, 5, 6);
    // Both forms are made from one font, so only the form can decide whether it loads.
    const std::string xml = fixtures::fntXmlText(font);
    const struct {
        const char* name;
        std::string text;
        bool loads;
    } cases[] = {
        {"ui/text.fnt", fixtures::fntText(font), true},
        {"ui/xml.fnt", xml, false},
        {"ui/marked.fnt", "\xEF\xBB\xBF" + xml, false},
        {"ui/blank.fnt", " \r\n\t\n" + xml, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fixtures::writeFile(dir.file(c.name), c.text));
        loggedLines.clear();
        CCSetLogObserver(logLine);
        // Every case has its own file name, so the cache cannot answer with the result of an
        // earlier one. The observer is set for this call alone, which keeps other log lines out of
        // the count.
        CCBMFontConfiguration* configuration = loadFntConfiguration(c.name);
        CCSetLogObserver(nullptr);
        EXPECT_EQ(c.loads, configuration != nullptr);
        if (c.loads) {
            EXPECT_EQ(6u, configuration->getCommonHeight());
            EXPECT_TRUE(loggedLines.empty());
        } else {
            // An assertion, because the checks after it index the first line.
            ASSERT_EQ(1u, loggedLines.size());
            EXPECT_NE(std::string::npos, loggedLines[0].find(c.name)) << loggedLines[0];
            EXPECT_NE(std::string::npos, loggedLines[0].find("XML")) << loggedLines[0];
        }
    }
}

TEST_F(FntTest, CacheKeepsOneConfigurationPerNameUntilRemoved)
{
    ASSERT_TRUE(fixtures::writeBitmapFont(dir.path(), "ui/f.fnt", fixtures::gridFont("AB", 4, 4, 5, 6)));
    // A missing file gives null both through the cache and from create().
    EXPECT_EQ(nullptr, loadFntConfiguration("ui/missing.fnt"));
    EXPECT_EQ(nullptr, CCBMFontConfiguration::create("ui/missing.fnt"));

    CCBMFontConfiguration* first = loadFntConfiguration("ui/f.fnt");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(6u, first->getCommonHeight());
    // The same pointer, not just equal values: the second call is answered from the cache.
    EXPECT_EQ(first, loadFntConfiguration("ui/f.fnt"));
    // Emptying the cache drops its own reference. This one keeps the first configuration alive for
    // the checks below, and keeps its address from being reused, which would make the comparison
    // with the second one meaningless.
    first->retain();

    // Changing the file does not matter until the cache is emptied.
    ASSERT_TRUE(fixtures::writeBitmapFont(dir.path(), "ui/f.fnt", fixtures::gridFont("AB", 4, 4, 5, 9)));
    // The file now says 9, but the cached configuration still answers with 6.
    EXPECT_EQ(6u, loadFntConfiguration("ui/f.fnt")->getCommonHeight());
    removeFntConfigurations();
    CCBMFontConfiguration* second = loadFntConfiguration("ui/f.fnt");
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first, second);
    EXPECT_EQ(9u, second->getCommonHeight());
    EXPECT_EQ(6u, first->getCommonHeight()) << "a holder keeps its configuration";
    // Balances the retain above.
    first->release();
}

}  // namespace
