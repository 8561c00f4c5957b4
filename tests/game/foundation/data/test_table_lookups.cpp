// Row lookups by id, localized texts, version comparison and UTF-8 splitting.
#include "game/foundation/data/TableLookups.h"

#include "game/foundation/data/DatModule.h"
#include "support/data_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using JsonBox::JsonArray;
using JsonBox::JsonValue;

namespace {

class TableLookupsTest : public vmtest::DataFolderTest { };

const char* kRows = R"([
    {"ID": 7, "name": "numeric ID"},
    {"id": "7", "name": "text id 7"},
    {"id": "5", "name": "id 5"},
    {"ID": "5", "name": "ID 5"},
    {"ID": "42", "id": "43", "name": "42"},
    {"ID": "-3", "name": "negative"},
    {"ID": "007", "name": "leading zeros"}
])";

TEST(TableLookups, RowsMatchByIdThenIdText)
{
    JsonValue rows = JsonValue::parseString(kRows);
    ASSERT_TRUE(rows.holdsArray());
    const JsonValue before = rows;

    const struct {
        std::string key;
        int index;  // -1: none
    } cases[] = {
        {"7", 1},  // the numeric "ID" 7 is not the text 7
        {"5", 2},  // an earlier "id" wins over a later "ID"
        {"42", 4},
        {"43", 4},  // "id" when "ID" does not match
        {"-3", 5},
        {"007", 6},
        {"", -1},  // the empty key names no row, not even one whose "ID" is no text
        {"8", -1},
        {"5 ", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const JsonValue found = findRowById(rows, c.key);
        JsonValue* pointer = getRowById(rows, c.key);
        if (c.index < 0) {
            EXPECT_TRUE(found.holdsNull());
            EXPECT_EQ(pointer, nullptr);
            EXPECT_EQ(getRowIndexById(rows, c.key), 7);
        } else {
            EXPECT_EQ(found, rows[c.index]);
            EXPECT_EQ(pointer, &rows.arrayRef()[c.index]);
            EXPECT_EQ(getRowIndexById(rows, c.key), c.index);
        }
    }

    // Integer keys are written in decimal and matched as text.
    EXPECT_EQ(findRowById(rows, 42), findRowById(rows, "42"));
    EXPECT_EQ(getRowById(rows, -3), &rows.arrayRef()[5]);
    EXPECT_EQ(findRowById(rows, 7)["name"].stringOrEmpty(), "text id 7");
    const JsonValue& constRows = rows;
    EXPECT_EQ(getRowById(constRows, 5), &constRows.arrayOrEmpty()[2]);

    // Looking up changes nothing in the table; the pointer reaches into it.
    EXPECT_EQ(rows, before);
    (*getRowById(rows, "42"))["lv"] = 3;
    EXPECT_EQ(rows[4]["lv"].intOrZero(), 3);
}

TEST(TableLookups, EmptyAndShapelessTables)
{
    for (const char* text : {"[]", "null", "{\"ID\":\"1\"}", "\"1\"", "[1, \"1\", null, []]"}) {
        SCOPED_TRACE(text);
        JsonValue rows = JsonValue::parseString(text);
        EXPECT_EQ(getRowById(rows, "1"), nullptr);
        EXPECT_TRUE(findRowById(rows, 1).holdsNull());
        EXPECT_EQ(getRowIndexById(rows, "1"), static_cast<int>(rows.holdsArray() ? rows.size() : 0));
    }
}

TEST_F(TableLookupsTest, LocalizedStrings)
{
    ASSERT_TRUE(fixtures::writeJson(bundled("json/stringlist.json"),
        fixtures::dataTable("StringList", "String",
            {fixtures::Json::object(
                 {{"ID", "title"}, {"string_sc", "\u6807\u9898"}, {"string_jp", "taitoru"}}),
                fixtures::Json::object({{"ID", "only_jp"}, {"string_jp", "nihongo"}}),
                fixtures::Json::object({{"ID", "number"}, {"string_sc", 12}})})));

    // Nothing loaded yet: the first text asked reads the table.
    EXPECT_EQ(getLocalizedString("title"), "\u6807\u9898");

    data()->loadStringTable();
    EXPECT_EQ(getLocalizedString("title"), "\u6807\u9898");
    EXPECT_EQ(getLocalizedString("missing"), "");
    EXPECT_EQ(getLocalizedString("only_jp"), "");
    EXPECT_EQ(getLocalizedString("number"), "");
    data()->setLanguageSuffix("_jp");
    EXPECT_EQ(getLocalizedString("title"), "taitoru");
    EXPECT_EQ(getLocalizedString("only_jp"), "nihongo");
}

// The texts are found through an index of the table's rows: each key gives
// the first row a search finds (repeated ids, "ID" before "id" in a row, an
// id held as a number), the index follows a table replaced or edited, and a
// key added to a row in place is still found.
TEST_F(TableLookupsTest, LocalizedStringsGiveTheRowASearchFinds)
{
    DatModule* table = data();
    table->_stringListRead = true;
    table->_stringList = JsonValue::parseString(R"({"StringList": {"String": [
        {"ID": "a", "string_sc": "first a"},
        {"ID": 9, "id": "b", "string_sc": "b by id"},
        {"ID": "b", "string_sc": "b by ID, later"},
        {"id": "a", "string_sc": "second a"},
        {"ID": "c", "id": "d", "string_sc": "c or d"},
        {"ID": "d", "string_sc": "d later"},
        {"ID": "", "string_sc": "empty id"}]}})");
    const JsonValue& rows = table->_stringList["StringList"]["String"];
    for (const char* key : {"a", "b", "c", "d", "9", "", "e"}) {
        SCOPED_TRACE(key);
        const JsonValue* searched = getRowById(rows, key);
        EXPECT_EQ(getLocalizedString(key), searched ? (*searched)["string_sc"].stringOrEmpty() : "");
        EXPECT_EQ(getLocalizedString(key), getLocalizedString(key));  // asked again, from the index
    }
    EXPECT_EQ(getLocalizedString("b"), "b by id");

    // Replaced by a table of another length, then rows edited in place.
    table->_stringList["StringList"]["String"] =
        JsonValue::parseString(R"([{"ID": "b", "string_sc": "new b"}, {"ID": "e", "string_sc": "e"}])");
    EXPECT_EQ(getLocalizedString("b"), "new b");
    EXPECT_EQ(getLocalizedString("a"), "");
    JsonValue& edited = table->_stringList["StringList"]["String"];
    edited[std::size_t(0)]["ID"] = "f";
    edited[std::size_t(1)]["id"] = "g";
    EXPECT_EQ(getLocalizedString("b"), "");
    EXPECT_EQ(getLocalizedString("f"), "new b");
    EXPECT_EQ(getLocalizedString("g"), "e");
}

TEST(TableLookups, CompareVersion)
{
    const struct {
        const char* a;
        const char* b;
        int result;
    } cases[] = {
        {"1.2.10", "1.2.9", 1},
        {"1.2.9", "1.2.10", -1},
        {"1.0", "1.0.1", 0},
        {"1.2", "1.2.5", 0},
        {"", "2.0", 0},
        {"2.0", "", 0},
        {"...", "1", 0},
        {"1..3", "1.3", 0},
        {".1.3.", "1.3", 0},
        {"2.a", "2.0", 0},  // a part that is no number counts as 0
        {"2.1b", "2.1", 0},  // atoi stops at the letter
        {"10", "9", 1},
        {"1.-1", "1.0", -1},
        {"3.0.0", "2.99.99", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compareVersion(c.a, c.b), c.result) << c.a << " vs " << c.b;
}

TEST(TableLookups, SplitUtf8Chars)
{
    const struct {
        std::string text;
        std::vector<std::string> chars;
    } cases[] = {
        {"", {}},
        {"a\xc3\xa9\xe4\xb8\xad", {"a", "\xc3\xa9", "\xe4\xb8\xad"}},
        {"\xf0\x9f\x8f\xaf!", {"\xf0\x9f\x8f\xaf", "!"}},
        {"a\xe4\xb8", {"a", "\xe4\xb8"}},  // the last character cut short
        {"\xc3", {"\xc3"}},
        // Bytes that cannot start a character go one by one.
        {"\x80"
         "a",
            {"\x80", "a"}},
        {"\xbf\xbf", {"\xbf", "\xbf"}},
        {"\xff\xfe"
         "b",
            {"\xff", "\xfe", "b"}},
        // Five- and six-byte forms are taken whole.
        {"\xf8\x88\x80\x80\x80z", {"\xf8\x88\x80\x80\x80", "z"}},
        {"\xfc\x84\x80\x80\x80\x80", {"\xfc\x84\x80\x80\x80\x80"}},
        // The text ends at its first NUL.
        {std::string("ab\0cd", 5), {"a", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        JsonArray out;
        out.push_back(JsonValue("kept"));
        EXPECT_EQ(splitUtf8Chars(c.text, out), static_cast<int>(c.chars.size()));
        ASSERT_EQ(out.size(), c.chars.size() + 1);
        EXPECT_EQ(out[0].stringOrEmpty(), "kept");
        for (size_t i = 0; i < c.chars.size(); ++i)
            EXPECT_EQ(out[i + 1].stringOrEmpty(), c.chars[i]) << i;
    }
    JsonArray out;
    EXPECT_EQ(splitUtf8Chars(static_cast<const char*>(nullptr), out), 0);
}

TEST(TableLookups, SharedNullValueIsNullEachTime)
{
    sharedNullValue()["written"] = 1;
    EXPECT_TRUE(sharedNullValue().holdsNull());
}

}  // namespace
