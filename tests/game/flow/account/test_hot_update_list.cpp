// The hot update's list files on their own: what a list may hold, the
// budget it is read under, and the comparison of a new list with the
// installed one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/flow/account/HotUpdateList.h"
#include "tools/fixtures/Files.h"

using JsonBox::JsonValue;

namespace {

// Builds a list document with version 3 and one object per pair, keeping the given order. Paths
// are not checked and duplicates stay, so the tests can put unsafe or repeated entries in. Since
// whole documents are compared with the result, any JSON text written by hand to match it must
// also carry version 3.
JsonValue listOf(const std::vector<std::pair<std::string, std::string>>& entries)
{
    JsonBox::JsonArray data;
    for (const auto& entry : entries) {
        JsonValue item;
        item["path"] = entry.first;
        item["md5"] = entry.second;
        data.push_back(item);
    }
    JsonValue list;
    list["version"] = 3;
    list["data"] = JsonValue(std::move(data));
    return list;
}

JsonValue parse(const std::string& text, std::string* why = nullptr)
{
    return HotUpdateList::parse(text.data(), text.size(), why);
}

TEST(HotUpdateListTest, PathsNameFilesOfTheirOwnInsideTheDownloadFolder)
{
    // The suffix rules hold for each segment of a path, not only the last: x/a.bin.part/c fails
    // because of its folder. The near misses mark the edges: .partial is not .part, a bare "part"
    // has no dot, and .tmp is refused only when digits and then a dash follow, so a.tmp12 and
    // a.tmpx-1 pass while a.tmp1- does not.
    const struct {
        const char* path;
        bool safe;
    } cases[] = {
        {"json/item_base.json", true},
        {"a", true},
        {"img/b.png.partial", true},
        {"x/a.tmp", true},
        {"x/a.tmp12", true},
        {"x/a.tmpx-1", true},
        {"part", true},
        {"", false},
        {"/etc/passwd", false},
        {"../x", false},
        {"a/../b", false},
        {"a..b", false},
        {"a\\b", false},
        {"a//b", false},
        {"a/./b", false},
        {"./a", false},
        {"a/", false},
        {"x/a.bin.part", false},  // the resume file of x/a.bin
        {"x/a.bin.part/c", false},
        {".part", false},
        {"x/a.bin.tmp123-0123456789abcdef", false},  // a temporary file of x/a.bin
        {"x/a.tmp1-", false},
        {"a\tb", false},
        {"a\x7f", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HotUpdateList::isSafeListPath(c.path), c.safe) << '"' << c.path << '"';
    // The length of 13 counts the eleven characters of json/a.json, the NUL and the x. Without it
    // the string would end at the NUL and become an ordinary safe path.
    EXPECT_FALSE(HotUpdateList::isSafeListPath(std::string("json/a.json\0x", 13)));
}

TEST(HotUpdateListTest, ListsOutsideTheirBudgetOrShapeAreRefused)
{
    std::string manyEntries = "{\"data\":[";
    // Counting from 0 up to and including kMaxEntries gives one entry more than the limit.
    for (std::size_t i = 0; i <= HotUpdateList::kMaxEntries; ++i)
        manyEntries += std::string(i ? "," : "") + "{\"path\":\"a\"}";
    manyEntries += "]}";
    std::string manyValues = "{\"data\":[{\"path\":\"a\",\"k\":[";
    // One entry holds an array of kMaxValues + 1 numbers, so the entry count stays at one and only
    // the number of values is over the budget.
    for (std::size_t i = 0; i <= HotUpdateList::kMaxValues; ++i)
        manyValues += i ? ",0" : "0";
    manyValues += "]}]}";
    std::string tooLong = listOf({{"a", "b"}}).toCompactString();
    // Trailing spaces are legal JSON whitespace, so this text stays well-formed and is exactly one
    // byte too long.
    tooLong += std::string(HotUpdateList::kMaxBytes + 1 - tooLong.size(), ' ');
    // Both texts must fit the byte budget, or they would be refused for their size and the two
    // count limits would go untested.
    ASSERT_LE(manyEntries.size(), HotUpdateList::kMaxBytes);
    ASSERT_LE(manyValues.size(), HotUpdateList::kMaxBytes);

    const struct {
        const char* name;
        std::string text;
    } refused[] = {
        {"not JSON", "{\"data\": ["},
        {"not an object", "[]"},
        {"no data", "{\"version\": 1}"},
        {"data not a list", "{\"data\": {}}"},
        {"an entry not an object", "{\"data\": [3]}"},
        {"an entry without a path", "{\"data\": [{\"md5\": \"x\"}]}"},
        {"a path not a string", "{\"data\": [{\"path\": 4}]}"},
        {"an unsafe path", listOf({{"json/a.json", "1"}, {"json/a.json.part", "2"}}).toCompactString()},
        {"too many entries", manyEntries},
        {"too many values", manyValues},
        {"too many bytes", tooLong},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        std::string why;
        // A refusal has two parts: a null value, and a reason left in why.
        EXPECT_TRUE(parse(c.text, &why).holdsNull());
        EXPECT_FALSE(why.empty());
    }

    // At the budget's edge a list still reads, from text and from a file.
    std::string justFits = listOf({{"a", "b"}}).toCompactString();
    // Padded to exactly kMaxBytes, one byte less than tooLong. The padding does not change the
    // parsed value.
    justFits += std::string(HotUpdateList::kMaxBytes - justFits.size(), ' ');
    EXPECT_EQ(parse(justFits), listOf({{"a", "b"}}));
    fixtures::TempDir dir;
    ASSERT_TRUE(fixtures::writeFile(dir.file("fits.json"), justFits));
    ASSERT_TRUE(fixtures::writeFile(dir.file("long.json"), tooLong));
    EXPECT_EQ(HotUpdateList::read(dir.file("fits.json")), listOf({{"a", "b"}}));
    std::string why;
    EXPECT_TRUE(HotUpdateList::read(dir.file("long.json"), &why).holdsNull());
    // The reason has to speak of bytes, which shows that the size caused the refusal and not a
    // file that could not be opened.
    EXPECT_NE(why.find("bytes"), std::string::npos) << why;
    EXPECT_TRUE(HotUpdateList::read(dir.file("missing.json")).holdsNull());
}

TEST(HotUpdateListTest, AnInstalledListLosesOnlyItsBadEntries)
{
    const struct {
        const char* name;
        std::string text;
        JsonValue kept;  // null: the list is refused even so
    } cases[] = {
        {"a path leaving the folder", listOf({{"a", "1"}, {"../x", "2"}, {"b", "3"}}).toCompactString(),
            listOf({{"a", "1"}, {"b", "3"}})},
        {"bad entries of every kind",
            R"({"version": 3, "data": [{"path": "/etc/x"}, 3, {"md5": "x"}, {"path": 4}, {"path": "a", "md5": "1"}]})",
            listOf({{"a", "1"}})},
        {"nothing bad", listOf({{"a", "1"}}).toCompactString(), listOf({{"a", "1"}})},
        // What is not a list at all is still refused.
        {"no data", R"({"version": 1})", JsonValue()},
        {"not JSON", "{\"data\": [", JsonValue()},
    };
    fixtures::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fixtures::writeFile(dir.file("installed.json"), c.text));
        // With kIsSkipped the bad entries drop out one by one while the version and the order of
        // the others stay, so the result equals a list built from the good entries alone.
        EXPECT_EQ(
            HotUpdateList::read(dir.file("installed.json"), nullptr, HotUpdateList::BadEntry::kIsSkipped),
            c.kept);
        // A new list is refused whole for any bad entry.
        const bool whole = !c.kept.holdsNull() && c.kept == JsonValue::parseString(c.text);
        // Without the third argument the read is strict. It may succeed only where skipping
        // removed nothing, that is where kept equals the plain parse of the text: "nothing bad"
        // reads, while {a, ../x, b} gives null although two of its entries are good. For a null
        // kept the parse is not even tried.
        EXPECT_EQ(HotUpdateList::read(dir.file("installed.json")).holdsNull(), !whole);
    }
}

TEST(HotUpdateListTest, TheComparisonGoesByPath)
{
    const JsonValue installed = listOf({
        {"same", "1"},
        {"changed", "1"},
        {"twice", "1"},  // the first entry of a path counts
        {"twice", "2"},
        {"gone", "1"},
        {"gone", "1"},  // named once among the gone
        {"../outside", "1"},  // never to be deleted
        {"gone too", "1"},
    });
    const JsonValue fresh =
        listOf({{"changed", "2"}, {"new", "1"}, {"same", "1"}, {"twice", "1"}, {"same", "1"}});
    const HotUpdateList::Comparison result = HotUpdateList::compare(fresh, installed);
    // There is one flag per entry of the fresh list, in its order. "changed" has another md5 and
    // "new" is not installed, so both are false. "twice" is true because the installed "1" comes
    // before the "2", and the repeated "same" gets a flag of its own.
    EXPECT_EQ(result.unchanged, (std::vector<bool> {false, false, true, true, true}));
    // Paths that are no longer listed come in installed order. The second "twice" is not among
    // them, since its path is still in the fresh list.
    EXPECT_EQ(result.gone, (std::vector<std::string> {"gone", "gone too"}));

    // Nothing installed: nothing unchanged, nothing gone; lists of another
    // shape read as empty.
    const HotUpdateList::Comparison first = HotUpdateList::compare(fresh, JsonValue());
    EXPECT_EQ(first.unchanged, (std::vector<bool>(5, false)));
    EXPECT_TRUE(first.gone.empty());
    const JsonValue odd = JsonValue::parseString(R"({"data": [3, {"path": 5}, {"path": "same"}]})");
    // Entries that cannot be read still take their place in the flags, so the indexes keep
    // matching the list. "same" is installed but has no md5 here, so it does not count as
    // unchanged.
    EXPECT_EQ(HotUpdateList::compare(odd, installed).unchanged, (std::vector<bool> {false, false, false}));
    // The only readable path in the odd list is "same", which the fresh list still names, so
    // nothing is gone.
    EXPECT_EQ(HotUpdateList::compare(fresh, odd).gone, std::vector<std::string>());
}

}  // namespace
