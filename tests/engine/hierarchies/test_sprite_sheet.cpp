// Hierarchical sprite sheets: full names from nested "dir"s, what a damaged
// file still gives, malformed XML read as an empty sheet with a log line,
// and the cache that shares a sheet by file name and counts its users.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCCommon.h"
#include "engine/hierarchies/CCHierarchiesSpriteSheet.h"
#include "engine/hierarchies/CCHierarchiesSpriteSheetCache.h"
#include "tools/fixtures/Files.h"
#include "tools/fixtures/Hierarchies.h"

using namespace engine;
using fixtures::SheetEntry;
using fixtures::SheetFile;

namespace {

// Shared by the tests of this file through observe, which as a free function cannot reach the
// fixture; SetUp empties it before each test.
std::vector<std::string> g_log;

void observe(const char* text)
{
    g_log.push_back(text);
}

class SheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log.clear();
        CCSetLogObserver(observe);
    }
    void TearDown() override
    {
        // Taken out before the pool is popped, so the clean-up adds no lines.
        CCSetLogObserver(nullptr);
        CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    }

    std::string write(const SheetFile& sheet, const std::string& name = "a.sprites")
    {
        const std::string path = dir.file(name);
        EXPECT_TRUE(fixtures::writeSheet(path, sheet));
        return path;
    }

    // For text that writeSheet would not produce, such as broken XML. It shares its default name
    // with write, so either one replaces the other's file.
    std::string writeText(const std::string& text, const std::string& name = "a.sprites")
    {
        const std::string path = dir.file(name);
        EXPECT_TRUE(fixtures::writeFile(path, text));
        return path;
    }

    // Lists full names in the order the sheet iterates them. The expected lists are in byte order,
    // where "a/b.png" comes before "ab.png" because '/' sorts before 'b'.
    static std::vector<std::string> names(const CCHierarchiesSpriteSheet& sheet)
    {
        std::vector<std::string> out;
        for (const auto& entry : sheet.getDefinitions())
            out.push_back(entry.first);
        return out;
    }

    fixtures::TempDir dir;
};

SheetFile sheetOf(std::vector<SheetEntry> definitions)
{
    SheetFile sheet;
    sheet.imageName = "u.png";
    sheet.width = 512;
    sheet.height = 256;
    sheet.definitions = std::move(definitions);
    return sheet;
}

TEST_F(SheetTest, ReadsImageAndFullNamesOfNestedDefinitions)
{
    // A dir's name is put in front as it stands, with no slash added: "a/" gives "a/b.png" but "a"
    // gives "ab.png". Nested dirs join from the outside in, as in "body/arm/hand.png".
    SheetFile file = sheetOf({SheetEntry::dir("a/", {SheetEntry::sprite("b.png", 1, 2, 3, 4)}),
        SheetEntry::dir("a", {SheetEntry::sprite("b.png", 5, 6, 7, 8)}),
        SheetEntry::dir("body/", {SheetEntry::dir("arm/", {SheetEntry::sprite("hand.png", 9, 10, 11, 12)})}),
        SheetEntry::sprite("top.png", 0, 0, 16, 16)});
    CCHierarchiesSpriteSheet sheet(write(file).c_str());

    EXPECT_EQ(sheet.getImageName(), "u.png");
    EXPECT_EQ(sheet.getWidth(), 512);
    EXPECT_EQ(sheet.getHeight(), 256);
    EXPECT_EQ(names(sheet), (std::vector<std::string> {"a/b.png", "ab.png", "body/arm/hand.png", "top.png"}));

    CCHierarchiesSpriteSheet::SpriteDefinition d;
    ASSERT_TRUE(sheet.getSpriteDefinition("a/b.png", d));
    EXPECT_EQ(d.name, "a/b.png");
    EXPECT_EQ((std::vector<int> {d.x, d.y, d.w, d.h}), (std::vector<int> {1, 2, 3, 4}));
    ASSERT_TRUE(sheet.getSpriteDefinition("body/arm/hand.png", d));
    EXPECT_EQ((std::vector<int> {d.x, d.y, d.w, d.h}), (std::vector<int> {9, 10, 11, 12}));

    // Only full names are found, so "b.png" alone fails, and a failed lookup leaves the record
    // unchanged.
    CCHierarchiesSpriteSheet::SpriteDefinition untouched;
    untouched.name = "keep";
    untouched.x = 77;
    EXPECT_FALSE(sheet.getSpriteDefinition("b.png", untouched));
    EXPECT_EQ(untouched.name, "keep");
    EXPECT_EQ(untouched.x, 77);
}

// Three kinds of damage act differently. An incomplete sprite or a dir without a name ends the
// list of its own dir, so "C" and "after-nameless" are lost while the outer list goes on to
// "last". An unknown element is skipped together with its children, and its siblings are still
// read.
TEST_F(SheetTest, DamagedDefinitionsKeepWhatCameBefore)
{
    SheetEntry noH = SheetEntry::sprite("B", 0, 0, 1, 1);
    noH.tweaks.omit = {"h"};
    SheetEntry namelessDir = SheetEntry::dir("x/", {SheetEntry::sprite("in-nameless", 0, 0, 1, 1)});
    namelessDir.tweaks.omit = {"name"};
    SheetEntry group = SheetEntry::dir("g/", {SheetEntry::sprite("hidden", 0, 0, 1, 1)});
    group.element = "group";
    SheetEntry first = SheetEntry::sprite("first", 1, 1, 1, 1);
    SheetEntry duplicate = SheetEntry::sprite("first", 2, 2, 2, 2);
    SheetEntry px = SheetEntry::sprite("px", 0, 0, 0, 0);
    // Numbers are read from their start as far as they go: "12px" gives 12, "px12" gives 0, and
    // leading spaces before -3 are passed over.
    px.tweaks.text = {{"w", "12px"}, {"h", "px12"}, {"x", "  -3"}};

    SheetFile file =
        sheetOf({SheetEntry::dir(
                     "d/", {SheetEntry::sprite("A", 0, 0, 1, 1), noH, SheetEntry::sprite("C", 0, 0, 1, 1)}),
            SheetEntry::sprite("after-dir", 0, 0, 1, 1), group, first, duplicate, px,
            SheetEntry::dir("n/", {namelessDir, SheetEntry::sprite("after-nameless", 0, 0, 1, 1)}),
            SheetEntry::sprite("last", 0, 0, 1, 1)});
    CCHierarchiesSpriteSheet sheet(write(file).c_str());

    EXPECT_EQ(names(sheet), (std::vector<std::string> {"after-dir", "d/A", "first", "last", "px"}));
    CCHierarchiesSpriteSheet::SpriteDefinition d;
    ASSERT_TRUE(sheet.getSpriteDefinition("first", d));
    EXPECT_EQ(d.x, 1) << "the first of two equal full names stays";
    ASSERT_TRUE(sheet.getSpriteDefinition("px", d));
    EXPECT_EQ(d.x, -3);
    EXPECT_EQ(d.w, 12);
    EXPECT_EQ(d.h, 0);
    // The file is well-formed XML, so none of this damage is logged.
    EXPECT_TRUE(g_log.empty());
}

// The root is read in the order name, w, h, definitions, and the first one missing ends it.
// Without w the height is 0 as well, although h is in the file.
TEST_F(SheetTest, MissingPiecesOfTheRootStopReading)
{
    struct Case {
        const char* name;
        const char* omit;  // root attribute left out; "" for none
        bool withDefinitions;
        std::string imageName;
        int width, height;
        size_t definitions;
    } cases[] = {
        {"complete", "", true, "u.png", 512, 256, 1},
        {"no definitions", "", false, "u.png", 512, 256, 0},
        {"no h", "h", true, "u.png", 512, 0, 0},
        {"no w", "w", true, "u.png", 0, 0, 0},
        {"no name", "name", true, "", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SheetFile file = sheetOf({SheetEntry::sprite("s", 0, 0, 1, 1)});
        file.withDefinitions = c.withDefinitions;
        if (*c.omit)
            file.rootTweaks.omit = {c.omit};
        CCHierarchiesSpriteSheet sheet(write(file).c_str());
        EXPECT_EQ(sheet.getImageName(), c.imageName);
        EXPECT_EQ(sheet.getWidth(), c.width);
        EXPECT_EQ(sheet.getHeight(), c.height);
        EXPECT_EQ(sheet.getDefinitions().size(), c.definitions);
    }
}

// The tags are balanced, so the text is well-formed and only its depth can be refused. Another
// root alone is not logged, which ties the expected log line to the depth.
std::string deeplyNested(int levels)
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += "<a>";
    for (int i = 0; i < levels; ++i)
        text += "</a>";
    return text;
}

// Syntax errors give one log line; a missing file, an empty one and another root give none. In
// "unclosed element" the image name and size stand before the error and are still dropped.
TEST_F(SheetTest, UnreadableOrMalformedFilesGiveAnEmptySheet)
{
    struct Case {
        const char* name;
        std::string text;  // "" with `missing`: no file at all
        bool missing;
        bool logged;
    } cases[] = {
        {"missing file", "", true, false},
        {"empty file", "", false, false},
        {"other root", "<sheet name=\"u.png\" w=\"1\" h=\"1\"/>", false, false},
        {"unclosed element", "<img name=\"u.png\" w=\"1\" h=\"1\"><definitions>", false, true},
        {"unterminated attribute", "<img name=\"u.png", false, true},
        {"bad entity", "<img name=\"&#xZZ;\" w=\"1\" h=\"1\"/>", false, true},
        {"garbage", "\x01\x02<<>>", false, true},
        {"nested too deep", deeplyNested(5000), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_log.clear();
        // The missing name differs from the one writeText uses, so no other case creates that
        // file.
        const std::string path = c.missing ? dir.file("nothing-here.sprites") : writeText(c.text);
        CCHierarchiesSpriteSheet sheet(path.c_str());
        EXPECT_EQ(sheet.getImageName(), "");
        EXPECT_EQ(sheet.getWidth(), 0);
        EXPECT_EQ(sheet.getHeight(), 0);
        EXPECT_TRUE(sheet.getDefinitions().empty());
        if (c.logged) {
            // Fatal, because g_log[0] is read next. The line has to name the file that failed.
            ASSERT_EQ(g_log.size(), 1u);
            EXPECT_NE(g_log[0].find(path), std::string::npos) << g_log[0];
        }
    }
}

TEST_F(SheetTest, ByteOrderMarkAndDeclarationsAreSkipped)
{
    // A byte order mark, a declaration, a comment and a doctype come before the root, and loose
    // text stands among the definitions. None of them may hide the root or count as a sprite. The
    // entity in the name is decoded to a plain "&".
    const std::string text = "\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- made by hand --><!DOCTYPE img>"
                             "<img name=\"a&amp;b.png\" w=\"8\" h=\"4\"><definitions>text"
                             "<spr name=\"s\" x=\"1\" y=\"2\" w=\"3\" h=\"4\"/></definitions></img>";
    CCHierarchiesSpriteSheet sheet(writeText(text).c_str());
    EXPECT_EQ(sheet.getImageName(), "a&b.png");
    EXPECT_EQ(sheet.getWidth(), 8);
    EXPECT_EQ(sheet.getDefinitions().size(), 1u);
}

TEST_F(SheetTest, CacheSharesSheetsByNameAndCountsUsers)
{
    // The cache outlives the test, so each add below is matched by a remove.
    CCHierarchiesSpriteSheetCache* cache = CCHierarchiesSpriteSheetCache::sharedSpriteSheetCache();
    EXPECT_EQ(cache, CCHierarchiesSpriteSheetCache::sharedSpriteSheetCache());
    const std::string path = write(sheetOf({SheetEntry::sprite("one", 0, 0, 1, 1)}));

    CCHierarchiesSpriteSheet* first = cache->addSpriteSheet(path.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache->addSpriteSheet(path.c_str()), first);
    EXPECT_EQ(cache->referenceCount(path.c_str()), 2);

    // The same file by another name is another entry.
    const std::string other = dir.path() + "/./a.sprites";
    // The cache compares the text of the name and does not resolve "/./", so the file is read a
    // second time. This entry is removed at once and leaves the count of the first at 2.
    CCHierarchiesSpriteSheet* second = cache->addSpriteSheet(other.c_str());
    EXPECT_NE(second, first);
    cache->removeSpriteSheet(other.c_str());

    // Rewritten on disk: the cached sheet stays until its last user goes.
    write(sheetOf({SheetEntry::sprite("two", 0, 0, 1, 1)}));
    cache->removeSpriteSheet(path.c_str());
    EXPECT_EQ(cache->referenceCount(path.c_str()), 1);
    // Raises the count from 1 back to 2 and returns the old sheet, although the file now holds
    // "two". The sheet still has users, so looking into it below is allowed.
    EXPECT_EQ(cache->addSpriteSheet(path.c_str()), first);
    EXPECT_TRUE(first->findSpriteDefinition("one"));
    cache->removeSpriteSheet(path.c_str());
    cache->removeSpriteSheet(path.c_str());
    EXPECT_EQ(cache->referenceCount(path.c_str()), 0);
    cache->removeSpriteSheet(path.c_str());  // no entry: nothing
    EXPECT_EQ(cache->referenceCount(path.c_str()), 0);

    // Told apart by content and not by pointer, since a new sheet may get the address of the old
    // one.
    CCHierarchiesSpriteSheet* again = cache->addSpriteSheet(path.c_str());
    EXPECT_TRUE(again->findSpriteDefinition("two")) << "read anew";
    EXPECT_FALSE(again->findSpriteDefinition("one"));
    cache->removeSpriteSheet(path.c_str());

    // A file that is not there still gives a sheet, an empty one, and it takes an entry that has
    // to be removed like any other.
    CCHierarchiesSpriteSheet* missing = cache->addSpriteSheet(dir.file("missing.sprites").c_str());
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->getDefinitions().empty());
    cache->removeSpriteSheet(dir.file("missing.sprites").c_str());
}

}  // namespace
