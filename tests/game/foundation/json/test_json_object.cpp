#include "game/foundation/json/JsonBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

using JsonBox::JsonObject;
using JsonBox::JsonValue;

namespace {

JsonValue parseObjectText(const std::string& text)
{
    return JsonValue::parseString(text);
}

// std::map<std::string, ...> orders keys as unsigned bytes, the order objects
// promise, so it serves as the model.
using Model = std::map<std::string, int>;

std::string describe(const JsonObject& object)
{
    std::string text;
    for (const auto& member : object)
        text += member.first + "=" + std::to_string(member.second.intOrZero()) + " ";
    return text;
}

std::string describe(const Model& model)
{
    std::string text;
    for (const auto& member : model)
        text += member.first + "=" + std::to_string(member.second) + " ";
    return text;
}

std::string randomKey(std::mt19937& random)
{
    // Few distinct keys, so that inserts meet existing members and erases
    // find them; digits, case and bytes above 0x7F to test the order.
    static const char* const kPieces[] = {"", "1", "10", "2", "a", "B", "b", "\xC3\xA9", "z", "ID"};
    std::string key = kPieces[random() % 10];
    key += kPieces[random() % 10];
    return key;
}

}  // namespace

TEST(JsonObjectMembers, RandomEditsMatchAnOrderedMap)
{
    // Every way to add or remove a member, in random order, against the
    // model; the order of iteration and every lookup must agree throughout.
    // Objects start empty or read from text, and are now and then replaced by
    // a copy: read and copied ones hold their members in one block until the
    // first change.
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        JsonObject object;
        Model model;
        if (seed > 2) {
            std::string text = "{";
            for (int k = 0; k < 60; ++k) {
                const std::string key = randomKey(random);
                text += (k ? ",\"" : "\"") + key + "\":" + std::to_string(-k);
                model[key] = -k;
            }
            JsonValue read = JsonValue::parseString(text + "}");
            object = std::move(read.objectRef());
            ASSERT_EQ(describe(object), describe(model));
        }
        for (int step = 0; step < 3000; ++step) {
            if (seed > 4 && step % 400 == 0) {
                const JsonObject copy = object;
                object = copy;
                ASSERT_EQ(describe(object), describe(model));
            }
            const std::string key = randomKey(random);
            const int value = step;
            switch (random() % 7) {
            case 0:
                object[key] = value;
                model[key] = value;
                break;
            case 1: {
                // emplace and insert never replace an existing member.
                const bool inserted = random() % 2
                    ? object.emplace(key, JsonValue(value)).second
                    : object.insert({JsonBox::JsonKey(key), JsonValue(value)}).second;
                EXPECT_EQ(inserted, model.emplace(key, value).second) << key;
                break;
            }
            case 2: {
                auto hint = random() % 2 ? object.end() : object.begin();
                const auto at = object.emplace_hint(hint, key, JsonValue(value));
                model.emplace(key, value);
                EXPECT_EQ(at->first, key);
                EXPECT_EQ(at->second.intOrZero(), model[key]);
                break;
            }
            case 3:
                EXPECT_EQ(object.erase(key), model.erase(key)) << key;
                break;
            case 4: {
                auto found = object.find(key);
                ASSERT_EQ(found == object.end(), model.count(key) == 0) << key;
                if (found != object.end()) {
                    auto after = object.erase(found);
                    auto modelAfter = model.erase(model.find(key));
                    ASSERT_EQ(after == object.end(), modelAfter == model.end());
                    if (after != object.end())
                        EXPECT_EQ(after->first, modelAfter->first);
                }
                break;
            }
            case 5:
                EXPECT_EQ(object.count(key), model.count(key)) << key;
                break;
            default:
                if (random() % 50 == 0) {
                    object.clear();
                    model.clear();
                }
                break;
            }
            ASSERT_EQ(object.size(), model.size());
            ASSERT_EQ(object.empty(), model.empty());
        }
        EXPECT_EQ(describe(object), describe(model));
    }
}

TEST(JsonObjectMembers, ValuesStayPutWhileOtherMembersComeAndGo)
{
    // References to member values are held across thousands of inserts and
    // erases in the same object (the sanitizer build catches any that
    // dangles), as callers keep `JsonValue& a = obj["x"]` while adding more.
    JsonValue root;
    JsonValue& first = root["m"];
    first = "first";
    std::vector<std::pair<std::string, JsonValue*>> kept;
    for (int k = 0; k < 200; ++k) {
        const std::string key = "keep" + std::to_string(k * 7919 % 200);
        kept.emplace_back(key, &root[key]);
        *kept.back().second = k;
    }
    std::mt19937 random(7);
    for (int k = 0; k < 5000; ++k) {
        const std::string key = "other" + std::to_string(random() % 1000);
        if (random() % 3)
            root[key] = k;
        else
            root.objectRef().erase(key);
    }
    EXPECT_EQ(first.stringOrEmpty(), "first");
    for (std::size_t k = 0; k < kept.size(); ++k) {
        SCOPED_TRACE(kept[k].first);
        EXPECT_EQ(kept[k].second->intOrZero(), static_cast<int>(k));
        EXPECT_EQ(root.findMember(kept[k].first), kept[k].second);
        // Writing through the old reference is seen by later lookups.
        *kept[k].second = -static_cast<int>(k);
        EXPECT_EQ(root[kept[k].first].intOrZero(), -static_cast<int>(k));
    }
    // Erasing a member leaves the others where they were.
    JsonValue* last = kept.back().second;
    root.objectRef().erase(kept.front().first);
    EXPECT_EQ(last->intOrZero(), -static_cast<int>(kept.size() - 1));
    EXPECT_EQ(root.findMember(kept.back().first), last);
}

TEST(JsonObjectMembers, ReadMembersStayPutWhileOtherMembersComeAndGo)
{
    // Members read in one go lie in one block; references to them outlive
    // the change to an array of pointers, inserts and erases around them,
    // and the erasure of their neighbours in the block.
    std::string text = "{";
    for (int k = 0; k < 100; ++k)
        text += (k ? ",\"keep" : "\"keep") + std::to_string(k) + "\":" + std::to_string(k);
    for (JsonValue root : {JsonValue::parseString(text + "}"), JsonValue::parseString(text + "}")}) {
        std::vector<JsonValue*> kept;
        for (int k = 0; k < 100; ++k)
            kept.push_back(&root["keep" + std::to_string(k)]);
        std::mt19937 random(11);
        for (int k = 0; k < 3000; ++k) {
            const std::string key = "other" + std::to_string(random() % 300);
            if (random() % 3)
                root[key] = k;
            else
                root.objectRef().erase(key);
        }
        for (int k = 0; k < 100; k += 2)
            EXPECT_EQ(root.objectRef().erase("keep" + std::to_string(k)), 1u);
        for (int k = 1; k < 100; k += 2) {
            EXPECT_EQ(kept[static_cast<std::size_t>(k)]->intOrZero(), k);
            EXPECT_EQ(root.findMember("keep" + std::to_string(k)), kept[static_cast<std::size_t>(k)]);
        }
        // Backwards over a changed object, and over a fresh copy (one block).
        const JsonObject copy = root.objectOrEmpty();
        for (const JsonObject* object : {&root.objectOrEmpty(), &copy}) {
            std::vector<std::string> forward, backward;
            for (const auto& member : *object)
                forward.push_back(member.first);
            for (auto it = object->end(); it != object->begin();)
                backward.push_back((--it)->first);
            std::reverse(backward.begin(), backward.end());
            EXPECT_EQ(forward, backward);
            EXPECT_EQ(forward.size(), root.size());
        }
        EXPECT_EQ(JsonValue(copy), root);
    }
}

TEST(JsonObjectMembers, EmplaceHintAtTheEnd)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, int>> members;
        const char* expected;
    };
    const Case cases[] = {
        {"in order", {{"1", 1}, {"10", 2}, {"2", 3}, {"B", 4}, {"a", 5}}, "1=1 10=2 2=3 B=4 a=5 "},
        {"out of order", {{"b", 1}, {"a", 2}, {"10", 3}, {"c", 4}, {"2", 5}}, "10=3 2=5 a=2 b=1 c=4 "},
        // As with any insert, a key already there keeps its first value.
        {"repeated", {{"a", 1}, {"b", 2}, {"b", 3}, {"a", 4}}, "a=1 b=2 "},
        {"empty key", {{"", 1}, {"a", 2}, {"", 3}}, "=1 a=2 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JsonObject object;
        for (const auto& member : c.members) {
            const auto at = object.emplace_hint(object.end(), member.first, JsonValue(member.second));
            EXPECT_EQ(at->first, member.first);
        }
        EXPECT_EQ(describe(object), c.expected);
    }
    // Many appended in order: the order and every lookup hold.
    JsonObject index;
    std::vector<std::string> keys;
    for (int k = 0; k < 20000; ++k)
        keys.push_back(std::to_string(k));
    std::sort(keys.begin(), keys.end());
    for (std::size_t k = 0; k < keys.size(); ++k)
        index.emplace_hint(index.end(), keys[k], JsonValue(static_cast<int>(k)));
    ASSERT_EQ(index.size(), keys.size());
    std::size_t at = 0;
    for (const auto& member : index)
        EXPECT_EQ(member.first, keys[at++]);
    for (std::size_t k = 0; k < keys.size(); k += 997)
        EXPECT_EQ(index.find(keys[k])->second.intOrZero(), static_cast<int>(k));
}

TEST(JsonObjectMembers, ParsedRepeatedKeysKeepTheLastValue)
{
    // Members are sorted after an object is read; of equal keys the one
    // written last stands, wherever the copies are and however many members
    // the object has (long objects are sorted another way than short ones).
    std::string longText = "{";
    std::string longExpected = "{";
    for (int k = 30; k >= 0; --k)
        longText += "\"k" + std::to_string(k % 20) + "\":" + std::to_string(k) + ",";
    longText += "\"k5\":\"last\"}";
    for (int k = 0; k < 20; ++k) {
        std::string key = "k" + std::to_string(k);
        longExpected += (k ? ",\"" : "\"") + key + "\":" + (k == 5 ? "\"last\"" : std::to_string(k));
    }
    longExpected += "}";
    // Sorted by key as text: k0 k1 k10 ... k19 k2 k3 ...
    longExpected = JsonValue::parseString(longExpected).toCompactString();

    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {R"({"a":1,"a":2})", R"({"a":2})"},
        {R"({"b":1,"a":2,"b":3,"a":4,"c":5})", R"({"a":4,"b":3,"c":5})"},
        {R"({"a":1,"b":2,"a":3,"a":{"x":[1]}})", R"({"a":{"x":[1]},"b":2})"},
        // An escaped key equal to a plain one is the same key.
        {R"({"a":1,"\u0061":2})", R"({"a":2})"},
        {R"({"\u0061":1,"a":2})", R"({"a":2})"},
        {R"({"o":{"z":1,"y":2,"z":3},"o":{"q":{"r":1,"r":2}}})", R"({"o":{"q":{"r":2}}})"},
        {longText, longExpected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const JsonValue v = parseObjectText(c.text);
        EXPECT_EQ(v.toCompactString(), c.expected);
    }
}

// Rows read one after another, each checked member by member: every value
// is the position its member was written at, so a row sorted in the order of
// another row shows. Rows repeat a key order, change it, share it but for
// one key, hold more keys than a repeated order is kept for, or repeat a key.
TEST(JsonObjectMembers, RowsInRepeatedAndChangingKeyOrders)
{
    std::vector<std::vector<std::string>> shapes = {
        {"name", "ID", "atk", "cost"},
        {"name", "ID", "atk", "cost"},
        {"ID", "name", "cost", "atk"},  // the same keys in another order
        {"name", "ID", "atk", "AAAA"},  // one key differs in its bytes, and sorts first
        {"name", "ID", "atk", "cost"},
        {"name", "ID", "atk", "A"},  // one key differs in length, and sorts first
        {"name", "ID", "atk", "cost"},
        {"b", "a", "b"},  // a repeated key: the last one stands
        {"b", "a", "b"},
        {"name", "ID", "atk", "cost"},
    };
    std::vector<std::string> wide;  // more keys than an order is kept for
    for (int k = 40; k > 0; --k)
        wide.push_back("w" + std::to_string(k));
    shapes.push_back(wide);
    shapes.push_back(wide);
    shapes.push_back({std::string(300, 'y'), std::string(300, 'x')});  // long keys
    shapes.push_back({std::string(300, 'y'), std::string(300, 'x')});
    shapes.push_back({"name", "ID", "atk", "cost"});

    std::string text = "[";
    for (std::size_t row = 0; row < shapes.size(); ++row) {
        text += row ? ",{" : "{";
        for (std::size_t k = 0; k < shapes[row].size(); ++k)
            text += (k ? ",\"" : "\"") + shapes[row][k] + "\":" + std::to_string(k);
        text += "}";
    }
    text += "]";
    const JsonValue rows = parseObjectText(text);
    ASSERT_EQ(rows.size(), shapes.size());
    for (std::size_t row = 0; row < shapes.size(); ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        Model model;
        for (std::size_t k = 0; k < shapes[row].size(); ++k)
            model[shapes[row][k]] = static_cast<int>(k);
        EXPECT_EQ(describe(rows[row].objectOrEmpty()), describe(model));
    }
}

TEST(JsonObjectMembers, KeysDifferingInOneByteFromTheLastRowsAreSortedAfresh)
{
    // Each pair of rows has its keys out of order. The first row's order is
    // remembered; the second row's first key differs from the first row's in
    // one byte, which moves it from the middle to the end. Taken for the
    // remembered keys, the second row would keep the first row's order.
    // Every key length up to past sixteen, and every byte position in it.
    const auto key = [](std::size_t length, std::size_t at, char c) {
        std::string made(length, 'q');
        made[at] = c;
        return made;
    };
    for (std::size_t length = 1; length <= 20; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            const std::string a = key(length, at, 'q'), b = key(length, at, 'p'), c = key(length, at, 'r'),
                              moved = key(length, at, 'z');
            const auto row = [&](const std::string& first) {
                return "{\"" + first + "\":0,\"" + b + "\":1,\"" + c + "\":2}";
            };
            const JsonValue rows = JsonValue::parseString("[" + row(a) + "," + row(moved) + "]");
            ASSERT_EQ(rows.size(), 2u);
            EXPECT_EQ(describe(rows[0].objectOrEmpty()), describe(Model {{a, 0}, {b, 1}, {c, 2}}))
                << length << " " << at;
            EXPECT_EQ(describe(rows[1].objectOrEmpty()), describe(Model {{moved, 0}, {b, 1}, {c, 2}}))
                << length << " " << at;
        }
    }
}

TEST(JsonObjectMembers, UnfinishedObjectsAreReleased)
{
    // Text that stops or goes wrong inside objects, at several depths and
    // after members out of order: the members read so far are released (the
    // sanitizer build reports any leak) and the result is null.
    const char* const texts[] = {
        R"({"b":1,"a":)",
        R"({"b":1,"a":{"d":[1,2],"c":"long enough to live on the heap)",
        R"({"b":{"z":1,"y":{"x":1,"w":2)",
        R"({"b":1,"a":2,"b":)",
        R"({"b":1,"a\u00)",
        R"({"b":1 "a":2})",
        R"({"b":1,"a":2,})",
        R"({"b":1,"a":2}})",
        R"([{"b":1},{"a":{"c":1}},{"d":tru]})",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        std::string error;
        const JsonValue v = JsonValue::parseString(text, std::char_traits<char>::length(text), &error);
        EXPECT_TRUE(v.holdsNull());
        EXPECT_FALSE(error.empty());
    }
    // The next document read on the thread is whole.
    EXPECT_EQ(
        parseObjectText(R"({"b":{"d":1,"c":2},"a":[]})").toCompactString(), R"({"a":[],"b":{"c":2,"d":1}})");
}

TEST(JsonObjectMembers, CopiesAndEquality)
{
    JsonValue a = parseObjectText(R"({"b":{"x":[1,"s"]},"a":2,"c":null})");
    JsonValue built;
    built["c"];
    built["a"] = 2;
    built["b"]["x"][1] = "s";
    built["b"]["x"][0] = 1;
    EXPECT_TRUE(a == built);

    JsonObject copy = a.objectOrEmpty();
    EXPECT_TRUE(copy == a.objectOrEmpty());
    copy["b"]["x"][0] = 5;
    EXPECT_EQ(a["b"]["x"][0].intOrZero(), 1);
    EXPECT_FALSE(copy == a.objectOrEmpty());

    struct Case {
        const char* other;
        bool equal;
    };
    const Case cases[] = {
        {R"({"a":2,"b":{"x":[1,"s"]},"c":null})", true},
        {R"({"a":2,"b":{"x":[1,"s"]}})", false},
        {R"({"a":2,"b":{"x":[1,"s"]},"d":null})", false},
        {R"({"a":2.0,"b":{"x":[1,"s"]},"c":null})", false},
        {R"({"a":2,"b":{"x":[1,"t"]},"c":null})", false},
        {R"({"a":2,"b":{"x":[1,"s"]},"c":null,"e":1})", false},
        {R"({})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.other);
        EXPECT_EQ(parseObjectText(c.other) == a, c.equal);
        EXPECT_EQ(parseObjectText(c.other).objectOrEmpty() == a.objectOrEmpty(), c.equal);
    }

    // Assigned over a non-empty object, moved away, and assigned from a
    // member of itself.
    JsonObject target = parseObjectText(R"({"z":1,"y":[1]})").objectOrEmpty();
    target = a.objectOrEmpty();
    EXPECT_TRUE(target == a.objectOrEmpty());
    JsonObject moved = std::move(target);
    EXPECT_TRUE(target.empty());
    EXPECT_EQ(moved.size(), 3u);
    moved = moved["b"].objectOrEmpty();
    EXPECT_EQ(JsonValue(moved).toCompactString(), R"({"x":[1,"s"]})");
    moved = std::move(moved["x"].objectRef());
    EXPECT_TRUE(moved.empty());
}

TEST(JsonObjectMembers, DeepDocumentsAreReleasedWithoutRecursion)
{
    // A chain of 100,000 objects, each with members beside the next link,
    // built in code and released; then the deepest chain the reader takes,
    // read from text with members out of order at each level.
    {
        JsonValue root;
        JsonValue* level = &root;
        for (int k = 0; k < 100000; ++k) {
            (*level)["z"] = k;
            (*level)["a"] = "text long enough to live on the heap";
            level = &(*level)["next"];
        }
        EXPECT_EQ(root["next"]["next"]["z"].intOrZero(), 2);
        root = JsonValue();
        EXPECT_TRUE(root.holdsNull());
    }
    std::string text;
    const int depth = JsonValue::kMaxDepth;
    for (int k = 0; k < depth - 1; ++k)
        text += "{\"z\":" + std::to_string(k) + ",\"next\":";
    text += "{}";
    for (int k = 0; k < depth - 1; ++k)
        text += ",\"a\":\"a\"}";
    const JsonValue read = parseObjectText(text);
    ASSERT_TRUE(read.holdsObject());
    const JsonValue* walk = &read;
    int levels = 0;
    while (const JsonValue* next = walk->findMember("next")) {
        ASSERT_EQ((*walk)["z"].intOrZero(), levels);
        ASSERT_EQ(walk->size(), 3u);
        walk = next;
        ++levels;
    }
    EXPECT_EQ(levels, depth - 1);
}

TEST(JsonObjectMembers, LargeObjectsInsideOthers)
{
    // Objects of many members, read in reverse order inside an object whose
    // own members come before and after them, whole and cut short.
    for (int count : {255, 256, 257, 2000}) {
        SCOPED_TRACE(count);
        std::string inner = "{";
        for (int k = count; k-- > 0;)
            inner += "\"m" + std::to_string(k) + "\":" + std::to_string(k) + (k ? "," : "");
        inner += "}";
        const std::string text =
            "{\"z\":1,\"big\":" + inner + ",\"again\":" + inner + ",\"a\":[" + inner + "]}";
        const JsonValue v = parseObjectText(text);
        ASSERT_TRUE(v.holdsObject());
        EXPECT_EQ(v.size(), 4u);
        EXPECT_EQ(v["z"].intOrZero(), 1);
        for (const JsonValue* big : {&v["big"], &v["again"], &v["a"][0]}) {
            ASSERT_EQ(big->size(), static_cast<std::size_t>(count));
            std::string previous;
            for (const auto& member : big->objectOrEmpty()) {
                EXPECT_LT(previous, member.first);
                EXPECT_EQ("m" + std::to_string(member.second.intOrZero()), member.first);
                previous = member.first;
            }
        }
        EXPECT_TRUE(parseObjectText(text.substr(0, text.size() - inner.size())).holdsNull());
    }
}
