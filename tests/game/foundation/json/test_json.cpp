#include "game/foundation/json/JsonBox.h"
#include "tools/fixtures/Files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using JsonBox::JsonArray;
using JsonBox::JsonKind;
using JsonBox::JsonObject;
using JsonBox::JsonValue;

namespace {

JsonValue parse(const std::string& text)
{
    return JsonValue::parseString(text);
}

std::string keysOf(const JsonValue& v)
{
    std::string keys;
    for (const auto& member : v.objectOrEmpty())
        keys += member.first + "|";
    return keys;
}

}  // namespace

TEST(JsonOrder, MembersFollowByteOrderOfKeys)
{
    // Built by assignment and parsed from text in another order: both come out
    // in byte order, where digits sort as text and upper case before lower.
    JsonValue built;
    for (const char* key : {"b", "2", "\xC3\xA9", "10", "a", "B", ""})
        built[key] = 1;
    const JsonValue parsed = parse("{\"\xC3\xA9\":1,\"a\":1,\"10\":1,\"B\":1,\"\":1,\"2\":1,\"b\":1}");
    for (const JsonValue* v : {static_cast<const JsonValue*>(&built), &parsed}) {
        EXPECT_EQ(keysOf(*v), "|10|2|B|a|b|\xC3\xA9|");
        EXPECT_EQ(v->toCompactString(), "{\"\":1,\"10\":1,\"2\":1,\"B\":1,\"a\":1,\"b\":1,\"\xC3\xA9\":1}");
    }
}

TEST(JsonOrder, RepeatedKeyKeepsTheLastValue)
{
    EXPECT_EQ(parse("{\"a\":1,\"b\":2,\"a\":3}").toCompactString(), "{\"a\":3,\"b\":2}");
    EXPECT_EQ(parse("{\"a\":{\"x\":[1]},\"a\":\"s\"}").toCompactString(), "{\"a\":\"s\"}");
}

TEST(JsonAccess, ReadingAMissingMemberInsertsNull)
{
    JsonValue v = parse("{\"user\":{\"coin\":5}}");
    EXPECT_EQ(v["user"]["lv"].intOrZero(), 0);
    EXPECT_TRUE(v["nothing"].holdsNull());
    EXPECT_EQ(v.toCompactString(), "{\"nothing\":null,\"user\":{\"coin\":5,\"lv\":null}}");

    // Through a const reference nothing is inserted.
    const JsonValue& view = v;
    EXPECT_TRUE(view["absent"].holdsNull());
    EXPECT_TRUE(view["user"]["coin"]["deeper"].holdsNull());
    EXPECT_FALSE(v.hasMember("absent"));
    EXPECT_EQ(v.findMember("absent"), nullptr);
    ASSERT_NE(v.findMember("user"), nullptr);
    EXPECT_EQ((*v.findMember("user"))["coin"].intOrZero(), 5);
}

TEST(JsonAccess, MemberAccessTurnsOtherKindsIntoObjects)
{
    // The index step of a table whose file is missing reads ["base"]["base"]
    // through a null value.
    for (const char* text : {"null", "5", "2.5", "\"s\"", "true", "[1,2]"}) {
        JsonValue v = parse(text);
        v["base"]["base"];
        EXPECT_EQ(v.toCompactString(), "{\"base\":{\"base\":null}}") << text;
    }
}

TEST(JsonAccess, ElementAccess)
{
    JsonValue v = parse("[10,20]");
    EXPECT_EQ(v[1].intOrZero(), 20);
    EXPECT_EQ(v[1u].intOrZero(), 20);
    EXPECT_EQ(v[std::size_t {0}].intOrZero(), 10);

    // Writing past the end grows the array with nulls.
    v[4] = "e";
    EXPECT_EQ(v.toCompactString(), "[10,20,null,null,\"e\"]");

    // A negative or absurdly large index reads a null and writes nowhere.
    for (long long index : {-1LL, JsonValue::kMaxElements, 1LL << 40}) {
        EXPECT_TRUE(v[index].holdsNull()) << index;
        v[index] = 7;
        EXPECT_TRUE(v[index].holdsNull()) << index;
        EXPECT_EQ(v.size(), 5u) << index;
    }

    // Const access never grows and gives null outside the array or on another kind.
    const JsonValue& view = v;
    EXPECT_TRUE(view[5].holdsNull());
    EXPECT_TRUE(view[-3].holdsNull());
    EXPECT_EQ(view.size(), 5u);
    const JsonValue text("abc");
    EXPECT_TRUE(text[0].holdsNull());

    JsonValue scalar = 3;
    scalar[1] = true;
    EXPECT_EQ(scalar.toCompactString(), "[null,true]");
}

TEST(JsonKinds, NullKindCodeIsSix)
{
    EXPECT_EQ(static_cast<int>(JsonKind::Null), 6);
    EXPECT_EQ(JsonValue().getKind(), JsonKind::Null);
}

struct KindCase {
    const char* text;
    JsonKind kind;
    int asInt;
    double asDouble;
    const char* asString;
    bool asBool;
    std::size_t arraySize;
    std::size_t objectSize;
};

TEST(JsonKinds, NumbersAreNotConvertedBetweenKinds)
{
    const KindCase cases[] = {
        {"7", JsonKind::Int, 7, 0.0, "", false, 0, 0},
        {"-0", JsonKind::Int, 0, 0.0, "", false, 0, 0},
        {"2147483647", JsonKind::Int, 2147483647, 0.0, "", false, 0, 0},
        {"-2147483648", JsonKind::Int, std::numeric_limits<int>::min(), 0.0, "", false, 0, 0},
        {"2147483648", JsonKind::Double, 0, 2147483648.0, "", false, 0, 0},
        {"7.0", JsonKind::Double, 0, 7.0, "", false, 0, 0},
        {"-1.5e2", JsonKind::Double, 0, -150.0, "", false, 0, 0},
        {"1E2", JsonKind::Double, 0, 100.0, "", false, 0, 0},
        {"\"12\"", JsonKind::String, 0, 0.0, "12", false, 0, 0},
        {"true", JsonKind::Bool, 0, 0.0, "", true, 0, 0},
        {"false", JsonKind::Bool, 0, 0.0, "", false, 0, 0},
        {"null", JsonKind::Null, 0, 0.0, "", false, 0, 0},
        {"[1,\"2\",[]]", JsonKind::Array, 0, 0.0, "", false, 3, 0},
        {"{\"a\":1,\"b\":{}}", JsonKind::Object, 0, 0.0, "", false, 0, 2},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.text);
        const JsonValue v = parse(c.text);
        EXPECT_EQ(v.getKind(), c.kind);
        EXPECT_EQ(v.intOrZero(), c.asInt);
        EXPECT_EQ(v.doubleOrZero(), c.asDouble);
        EXPECT_EQ(v.stringOrEmpty(), c.asString);
        EXPECT_EQ(v.boolOrFalse(), c.asBool);
        EXPECT_EQ(v.arrayOrEmpty().size(), c.arraySize);
        EXPECT_EQ(v.objectOrEmpty().size(), c.objectSize);
        const bool tests[] = {v.holdsString(), v.holdsInt(), v.holdsDouble(), v.holdsObject(), v.holdsArray(),
            v.holdsBool(), v.holdsNull()};
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ(tests[k], k == static_cast<int>(c.kind)) << "kind test " << k;
    }
}

TEST(JsonKinds, WideIntegersBecomeDoubles)
{
    EXPECT_TRUE(JsonValue(2147483647L).holdsInt());
    EXPECT_TRUE(JsonValue(-2147483648LL).holdsInt());
    EXPECT_EQ(JsonValue(4000000000UL).doubleOrZero(), 4e9);
    EXPECT_EQ(JsonValue(std::size_t {3}).intOrZero(), 3);
    EXPECT_EQ(JsonValue(static_cast<const char*>(nullptr)).stringOrEmpty(), "");
}

// A time past 2038 is held as a Double and read back whole; what is no whole
// number (a fraction, beyond 2^53, text, another kind) reads 0.
TEST(JsonKinds, WholeNumbersReadInSixtyFourBits)
{
    const struct {
        const char* text;
        long long whole;
    } cases[] = {
        {"7", 7},
        {"-2147483648", -2147483648LL},
        {"2147483648", 2147483648LL},
        {"4102444800.0", 4102444800LL},
        {"-5e9", -5000000000LL},
        {"9007199254740992", 9007199254740992LL},
        {"18014398509481984", 0},
        {"1.5", 0},
        {"\"4102444800\"", 0},
        {"true", 0},
        {"null", 0},
        {"[1]", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(c.text).wholeOrZero(), c.whole) << c.text;
    // Written and read again, a wide time keeps its value.
    const long long past2038 = (1LL << 31) + 12345;
    EXPECT_EQ(parse(JsonValue(past2038).toCompactString()).wholeOrZero(), past2038);
}

// A whole number past 32 bits is written as digits alone, never with ".0",
// and reads back as the same Double; one within 32 bits held as a Double
// (3.0), a fraction or one past 2^53 keeps its Double form.
TEST(JsonWriter, WholeNumbersPast32BitsAreWrittenWhole)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {2158994771.0, "2158994771"},
        {2147483648.0, "2147483648"},
        {-2147483649.0, "-2147483649"},
        {4102444800.0, "4102444800"},
        {9007199254740992.0, "9007199254740992"},
        {-2147483648.0, "-2147483648.0"},
        {3.0, "3.0"},
        {2158994771.5, "2158994771.5"},
    };
    for (const auto& c : cases) {
        const std::string text = JsonValue(c.value).toCompactString();
        EXPECT_EQ(text, c.text);
        const JsonValue back = parse(text);
        EXPECT_TRUE(back.holdsDouble()) << text;
        EXPECT_EQ(back.doubleOrZero(), c.value) << text;
    }
    JsonValue reply;
    reply["gmt"] = 2158994771LL;
    EXPECT_EQ(reply.toCompactString(), "{\"gmt\":2158994771}");
}

TEST(JsonValueSemantics, CopiesAreDeep)
{
    JsonValue original = parse("{\"list\":[{\"n\":1}],\"s\":\"x\"}");
    JsonValue copy = original;
    copy["list"][0]["n"] = 2;
    copy["s"] = "y";
    JsonValue assigned;
    assigned = original;
    assigned["list"][1] = 3;
    EXPECT_EQ(original.toCompactString(), "{\"list\":[{\"n\":1}],\"s\":\"x\"}");
    EXPECT_EQ(copy.toCompactString(), "{\"list\":[{\"n\":2}],\"s\":\"y\"}");
    EXPECT_EQ(assigned.toCompactString(), "{\"list\":[{\"n\":1},3],\"s\":\"x\"}");
    EXPECT_TRUE(original == parse(original.toCompactString()));
    EXPECT_FALSE(original == copy);

    // Containers taken by the lenient accessors are copies too.
    JsonArray list = original["list"].arrayOrEmpty();
    list.push_back(JsonValue(9));
    EXPECT_EQ(original["list"].size(), 1u);
}

TEST(JsonValueSemantics, AssigningAPartOfItself)
{
    JsonValue v = parse("{\"data\":{\"inner\":[1,{\"k\":\"v\"}]},\"other\":1}");
    v = v["data"];
    EXPECT_EQ(v.toCompactString(), "{\"inner\":[1,{\"k\":\"v\"}]}");
    v = std::move(v["inner"][1]);
    EXPECT_EQ(v.toCompactString(), "{\"k\":\"v\"}");
    // A member given a copy of its own parent: the copy is taken before the
    // member is replaced.
    JsonValue& member = v["self"];
    member = v;
    EXPECT_EQ(v.toCompactString(), "{\"k\":\"v\",\"self\":{\"k\":\"v\",\"self\":null}}");
    JsonValue& alias = v;
    v = alias;
    EXPECT_EQ(v["self"]["k"].stringOrEmpty(), "v");
}

TEST(JsonValueSemantics, DeepAndWideValuesAreReleased)
{
    // Values built in code are not bound by the reader's depth limit: their
    // release must not recurse once per level.
    const int deep = 100000;
    for (bool objects : {false, true}) {
        SCOPED_TRACE(objects ? "objects" : "arrays");
        auto step = [objects](JsonValue& v) -> JsonValue& { return objects ? v["a"] : v[0]; };
        JsonValue root;
        JsonValue* level = &root;
        for (int k = 0; k < deep; ++k)
            level = &step(*level);
        *level = "bottom";
        // Keeping a part of itself releases the levels above it.
        root = std::move(step(root));
        int depth = 0;
        const JsonValue* walk = &root;
        while (walk->size() == 1) {
            walk = objects ? walk->findMember("a") : &(*walk)[0];
            ++depth;
        }
        EXPECT_EQ(depth, deep - 1);
        EXPECT_EQ(walk->stringOrEmpty(), "bottom");
        root = JsonValue();
        EXPECT_TRUE(root.holdsNull());
    }

    // Many containers side by side, each holding more, released while a
    // copy of them lives on.
    JsonValue wide;
    for (int k = 0; k < 5000; ++k)
        wide[k]["rows"][0]["v"] = k;
    const JsonValue copy = wide;
    wide = JsonValue();
    EXPECT_EQ(copy.size(), 5000u);
    EXPECT_EQ(copy[4999]["rows"][0]["v"].intOrZero(), 4999);
}

TEST(JsonWriter, CompactText)
{
    JsonValue v;
    v["path"] = "a/b";
    v["quote"] = "say \"hi\"\\";
    v["ctl"] = std::string("\n\t\r\b\f\x01\x1f", 7);
    v["utf8"] = "\xE6\xAD\xA6\xE5\xA3\xAB";
    v["nul"] = std::string("a\0b", 3);
    v["n"] = -12;
    v["d"] = 0.1;
    v["whole"] = 3.0;
    v["big"] = 1e300;
    v["t"] = true;
    v["z"] = JsonValue();
    v["arr"] = JsonArray {JsonValue(1), JsonValue(JsonArray {}), JsonValue(JsonObject {})};
    EXPECT_EQ(v.toCompactString(),
        "{\"arr\":[1,[],{}],\"big\":1e+300,\"ctl\":\"\\n\\t\\r\\b\\f\\u0001\\u001f\",\"d\":0.1,"
        "\"n\":-12,\"nul\":\"a\\u0000b\",\"path\":\"a/b\",\"quote\":\"say \\\"hi\\\"\\\\\","
        "\"t\":true,\"utf8\":\"\xE6\xAD\xA6\xE5\xA3\xAB\",\"whole\":3.0,\"z\":null}");
    // What is written reads back as the same value, kinds included.
    EXPECT_TRUE(parse(v.toCompactString()) == v);

    std::ostringstream out;
    v.writeCompact(out);
    EXPECT_EQ(out.str(), v.toCompactString());
}

TEST(JsonWriter, DoublesKeepTheirKindAndValue)
{
    for (double d : {0.0, -0.0, 1.0, -2.5, 0.1, 1.0 / 3.0, 1e-300, 123456789012.0, 1.7976931348623157e308}) {
        const JsonValue back = parse(JsonValue(d).toCompactString());
        EXPECT_TRUE(back.holdsDouble()) << d;
        EXPECT_EQ(back.doubleOrZero(), d);
    }
    EXPECT_EQ(JsonValue(std::numeric_limits<double>::infinity()).toCompactString(), "null");
    EXPECT_EQ(JsonValue(std::nan("")).toCompactString(), "null");
}

TEST(JsonWriter, IndentedText)
{
    const JsonValue v = parse("{\"b\":[1,{\"c\":\"x/y\"}],\"a\":{},\"e\":[]}");
    const std::string expected = "{\n"
                                 "\t\"a\" : {},\n"
                                 "\t\"b\" : [\n"
                                 "\t\t1,\n"
                                 "\t\t{\n"
                                 "\t\t\t\"c\" : \"x/y\"\n"
                                 "\t\t}\n"
                                 "\t],\n"
                                 "\t\"e\" : []\n"
                                 "}";
    EXPECT_EQ(v.toIndentedString(), expected);
    std::ostringstream out;
    out << v;
    EXPECT_EQ(out.str(), expected);
    EXPECT_TRUE(parse(expected) == v);
    EXPECT_EQ(JsonValue("s").toIndentedString(), "\"s\"");
}

TEST(JsonReader, Escapes)
{
    const struct {
        const char* text;
        std::string value;
    } cases[] = {
        {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\\/\b\f\n\r\t"},
        {"\"\\u0041\\u00e9\\u6B66\"", "A\xC3\xA9\xE6\xAD\xA6"},
        {"\"\\ud83d\\ude00\"", "\xF0\x9F\x98\x80"},
        {"\"\\u0000\"", std::string(1, '\0')},
        // Lone surrogates become U+FFFD; the escape after a lone high one is kept.
        {"\"\\ud83dx\"", "\xEF\xBF\xBDx"},
        {"\"\\ude00\"", "\xEF\xBF\xBD"},
        {"\"\\ud83d\\u0041\"",
            "\xEF\xBF\xBD"
            "A"},
        // Raw bytes, control characters included, are taken as they are.
        {"\"tab\there\xE6\xAD\xA6\"", "tab\there\xE6\xAD\xA6"},
    };
    for (const auto& c : cases) {
        const JsonValue v = parse(c.text);
        EXPECT_TRUE(v.holdsString()) << c.text;
        EXPECT_EQ(v.stringOrEmpty(), c.value) << c.text;
    }
}

TEST(JsonReader, StringsOfEveryByteAtEveryOffset)
{
    // Strings are scanned sixteen bytes at a time (eight where the target
    // has no vector compares): every byte but '"' and '\\', at each offset
    // within a block, as key and as value, with the closing quote or an
    // escape landing at each offset too.
    std::string bytes;
    for (int c = 0; c < 256; ++c)
        if (c != '"' && c != '\\')
            bytes += static_cast<char>(c);
    for (std::size_t shift = 0; shift < 17; ++shift) {
        const std::string body = std::string(shift, 'x') + bytes;
        for (const bool escaped : {false, true}) {
            const std::string text = body + (escaped ? "\\n" : "");
            const std::string expected = body + (escaped ? "\n" : "");
            const JsonValue v = parse("{\"" + text + "\":\"" + text + "\",\"y" + text + "\":0}");
            ASSERT_EQ(v.size(), 2u) << shift;
            EXPECT_EQ(v[expected].stringOrEmpty(), expected) << shift << escaped;
            EXPECT_TRUE(v.hasMember("y" + expected)) << shift << escaped;
        }
    }
}

TEST(JsonReader, MalformedTextGivesNull)
{
    const char* cases[] = {
        "",
        "   ",
        "{",
        "}",
        "[",
        "[1,]",
        "[,1]",
        "[1 2]",
        "{\"a\"}",
        "{\"a\":}",
        "{\"a\":1,}",
        "{\"a\":1 \"b\":2}",
        "{a:1}",
        "{1:2}",
        "tru",
        "nul",
        "falsey",
        "01",
        "1.",
        ".5",
        "-",
        "+1",
        "1e",
        "1e+",
        "0x10",
        "NaN",
        "Infinity",
        "\"abc",
        "\"\\x\"",
        "\"\\u12G4\"",
        "\"\\u12\"",
        "'single'",
        "[1]]",
        "{}{}",
        "[1] x",
        "{\"a\":1}//",
        "\xEF\xBB",
        "[\"a\"\"b\"]",
    };
    for (const char* text : cases) {
        std::string error;
        const JsonValue v = JsonValue::parseString(text, std::strlen(text), &error);
        EXPECT_TRUE(v.holdsNull()) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    EXPECT_TRUE(JsonValue::parseString(nullptr, 4).holdsNull());
}

TEST(JsonReader, TrailingPaddingAndSpacesAreIgnored)
{
    // A decoded reply may keep cipher padding after the text: n bytes of value n.
    const std::string reply = "{\"result\":[{\"data\":1}]}";
    for (int n = 1; n <= 16; ++n) {
        const JsonValue v = parse(reply + std::string(static_cast<std::size_t>(n), static_cast<char>(n)));
        EXPECT_EQ(v["result"][0]["data"].intOrZero(), 1) << n;
    }
    for (const std::string& tail :
        {std::string(" \r\n\t "), std::string(3, '\0'), std::string("\x10 \x01\0", 4)})
        EXPECT_EQ(parse("[7]" + tail).toCompactString(), "[7]");
    // Leading white space and a byte order mark are fine too.
    EXPECT_EQ(parse("\xEF\xBB\xBF \n[7]").toCompactString(), "[7]");
    // Other bytes after the value are not padding.
    for (const char* tail : {"\x11", "x", "0", "\x7f"})
        EXPECT_TRUE(parse(std::string("[7]") + tail).holdsNull()) << tail;
}

TEST(JsonReader, DeepNestingIsRefusedWithoutCrashing)
{
    const std::size_t deep = 100000;
    EXPECT_TRUE(parse(std::string(deep, '[')).holdsNull());
    EXPECT_TRUE(parse(std::string(deep, '[') + std::string(deep, ']')).holdsNull());
    std::string objects;
    for (std::size_t k = 0; k < deep; ++k)
        objects += "{\"a\":";
    EXPECT_TRUE(parse(objects + "1" + std::string(deep, '}')).holdsNull());

    // Up to the limit, nesting reads and writes back unchanged.
    const auto limit = static_cast<std::size_t>(JsonValue::kMaxDepth);
    const std::string atLimit = std::string(limit, '[') + std::string(limit, ']');
    const JsonValue v = parse(atLimit);
    EXPECT_TRUE(v.holdsArray());
    EXPECT_EQ(v.toCompactString(), atLimit);
    EXPECT_TRUE(parse("[" + atLimit + "]").holdsNull());
}

TEST(JsonReader, ValueBudgetCountsEveryValue)
{
    // Each case reads with exactly its count of values and is refused with
    // one fewer, wherever the values stand.
    const struct {
        const char* text;
        std::size_t values;
    } cases[] = {
        {"7", 1}, {"[]", 1}, {"{}", 1}, {"[1,\"a\",true,null,2.5]", 6}, {"{\"a\":1,\"b\":{\"c\":[]}}", 4},
        {"[[[[]]],{},{\"k\":[0,0]}]", 9}, {"{\"a\":1,\"a\":2}", 3},  // a repeated key's values both count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::size_t length = std::strlen(c.text);
        std::string error;
        const JsonValue read = JsonValue::parseString(c.text, length, &error, c.values);
        EXPECT_EQ(read, parse(c.text));
        EXPECT_TRUE(error.empty()) << error;
        EXPECT_TRUE(JsonValue::parseString(c.text, length, &error, c.values - 1).holdsNull());
        EXPECT_NE(error.find("more values than allowed"), std::string::npos) << error;
    }
    // A long list of tiny values stops at the budget, not at the end of the text.
    std::string list = "[0";
    for (int i = 0; i < 200000; ++i)
        list += ",0";
    list += "]";
    std::string error;
    EXPECT_TRUE(JsonValue::parseString(list.data(), list.size(), &error, 1000).holdsNull());
    EXPECT_NE(error.find("at offset 1999"), std::string::npos) << error;
    EXPECT_EQ(JsonValue::parseString(list.data(), list.size(), &error, 200002).size(), 200001u);
}

TEST(JsonReader, HugeNumbers)
{
    const JsonValue big = parse("123456789012345678901234567890");
    EXPECT_TRUE(big.holdsDouble());
    EXPECT_DOUBLE_EQ(big.doubleOrZero(), 1.2345678901234568e29);
    EXPECT_EQ(big.intOrZero(), 0);

    const JsonValue over = parse("[1e999,-1e999,1e-999]");
    EXPECT_EQ(over[0].doubleOrZero(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(over[1].doubleOrZero(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(over[2].doubleOrZero(), 0.0);

    const std::string longDigits(20000, '9');
    EXPECT_TRUE(parse(longDigits).holdsDouble());
    EXPECT_TRUE(parse("0." + longDigits + "e-99999999999999999999").holdsDouble());
}

class JsonFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir.empty()); }
    void writeFile(const std::string& name, const std::string& bytes)
    {
        ASSERT_TRUE(fixtures::writeFile(dir + "/" + name, bytes));
    }
    fixtures::TempDir temp;
    const std::string dir = temp.path();
};

TEST_F(JsonFiles, MissingFileLogsAndKeepsTheValue)
{
    JsonValue v = parse("{\"kept\":true}");
    const std::string path = dir + "/json/none.json";
    testing::internal::CaptureStdout();
    EXPECT_FALSE(v.loadFromFile(path));
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("Failed to open file to load the json: " + path), std::string::npos) << output;
    EXPECT_EQ(v.toCompactString(), "{\"kept\":true}");
    EXPECT_TRUE(JsonValue::parseFile(path).holdsNull());
}

TEST_F(JsonFiles, ReadsDocumentsAndRefusesOtherText)
{
    writeFile("table.json", "\xEF\xBB\xBF{\"base\":{\"base\":[{\"ID\":\"1\"}]}}\n");
    writeFile("broken.json", "{\"base\":");
    JsonValue v;
    EXPECT_TRUE(v.loadFromFile(dir + "/table.json"));
    EXPECT_EQ(v["base"]["base"][0]["ID"].stringOrEmpty(), "1");

    testing::internal::CaptureStdout();
    EXPECT_FALSE(v.loadFromFile(dir + "/broken.json"));
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("broken.json"), std::string::npos);
    EXPECT_TRUE(v.holdsNull());
}

TEST_F(JsonFiles, WritesThroughATemporaryFile)
{
    const JsonValue v = parse("{\"a\":[1,2.5,\"x\"],\"b\":null}");
    const std::string path = dir + "/out.json";
    // A link planted at a temporary name is never written through.
    writeFile("victim", "precious");
    ASSERT_EQ(symlink((dir + "/victim").c_str(), (path + ".tmp").c_str()), 0);
    for (bool indent : {false, true}) {
        ASSERT_TRUE(v.writeToFile(path, indent));
        EXPECT_TRUE(JsonValue::parseFile(path) == v);
    }
    EXPECT_EQ(fixtures::readFile(dir + "/victim"), fixtures::bytesOf("precious"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> {"out.json", "out.json.tmp", "victim"}));
    EXPECT_FALSE(v.writeToFile(dir + "/no/such/dir/out.json", false));
}

TEST(JsonThreads, ValuesMoveBetweenThreads)
{
    // Documents are built on one thread and released on another, as replies
    // parsed by a worker are used on the main thread.
    std::vector<JsonValue> made(4);
    std::vector<std::thread> workers;
    for (std::size_t k = 0; k < made.size(); ++k)
        workers.emplace_back([&made, k] {
            made[k] = parse("{\"rows\":[{\"id\":\"" + std::to_string(k) + "\",\"v\":[1,2,3]}]}");
            for (int copy = 0; copy < 100; ++copy)
                made[k]["copies"][copy] = made[k]["rows"];
        });
    for (auto& worker : workers)
        worker.join();
    for (std::size_t k = 0; k < made.size(); ++k) {
        EXPECT_EQ(made[k]["copies"][99][0]["id"].stringOrEmpty(), std::to_string(k));
        made[k] = JsonValue();
    }
}
