// Texts of values and keys lie inside them up to a few bytes and in blocks of
// their own beyond: what is read, copied, moved or made must hold exactly its
// text on either side of each edge (the value's and the key's inline room,
// the largest pooled block), NUL-terminated, and release it once.
#include "game/foundation/json/JsonBox.h"
#include "game/foundation/json/JsonDetail.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using JsonBox::JsonValue;
namespace detail = JsonBox::detail;

namespace {

// Text of the length that differs from any other (length, salt) pair at its
// first bytes and throughout, so that a stale or shortened buffer shows.
std::string textOf(std::size_t length, int salt)
{
    std::string text;
    for (std::size_t k = 0; k < length; ++k)
        text += static_cast<char>('a' + (k * 7 + length + static_cast<std::size_t>(salt) * 3) % 26);
    return text;
}

// The text as a JSON string; escaped text holds "\n", "\u00e9", a surrogate
// pair and "\"" so that it is decoded shorter than its source.
std::string quoted(const std::string& text, bool escaped)
{
    std::string out = "\"";
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (escaped && k % 5 == 0)
            out += k % 3 == 0 ? "\\n" : k % 3 == 1 ? "\\u00e9" : "\\ud83d\\ude00\\\"";
        out += text[k];
    }
    return out + "\"";
}

std::string decoded(const std::string& text, bool escaped)
{
    std::string out;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (escaped && k % 5 == 0)
            out += k % 3 == 0 ? "\n" : k % 3 == 1 ? "\xC3\xA9" : "\xF0\x9F\x98\x80\"";
        out += text[k];
    }
    return out;
}

struct Document {
    std::string json;
    std::vector<std::string> expected;
};

// An array of strings of the lengths, plain and (unless told otherwise)
// escaped in turn.
Document documentOf(const std::vector<std::size_t>& lengths, int salt, bool withEscapes = true)
{
    Document doc;
    doc.json = "[";
    for (std::size_t k = 0; k < lengths.size(); ++k) {
        const bool escaped = withEscapes && k % 2 == 1;
        const std::string text = textOf(lengths[k], salt + static_cast<int>(k));
        doc.json += (k ? "," : "") + quoted(text, escaped);
        doc.expected.push_back(decoded(text, escaped));
    }
    doc.json += "]";
    return doc;
}

void expectTexts(const JsonValue& value, const std::vector<std::string>& expected)
{
    ASSERT_EQ(value.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k)
        EXPECT_EQ(value[k].stringOrEmpty(), expected[k]) << "element " << k;
}

// Lengths around the edges: a value's inline room, a key's, the largest
// block of the pool (a text takes its length and a NUL), and a long text.
std::vector<std::size_t> edgeLengths()
{
    const std::size_t value = JsonValue::kInlineChars, key = JsonBox::JsonKey::kInlineChars;
    const std::size_t pooled = detail::kSmallBlockBytes - 1;
    return {0, 1, value - 1, value, value + 1, key, key + 1, 24, pooled - 1, pooled, pooled + 1, 6000};
}

}  // namespace

TEST(JsonStrings, TextsReadOneDocumentAfterAnotherAreExact)
{
    // Documents read and released one after the other, whose strings are
    // longer, then shorter, then mixed against those released before.
    std::vector<std::size_t> ascending = edgeLengths(), descending(ascending.rbegin(), ascending.rend());
    std::vector<std::size_t> longer, shorter, mixed;
    for (std::size_t length : ascending) {
        longer.push_back(length + 9);
        shorter.push_back(length > 9 ? length - 9 : length);
        mixed.push_back(length % 2 ? length + 40 : length / 2);
    }
    const std::vector<std::size_t>* rounds[] = {
        &ascending, &descending, &longer, &shorter, &mixed, &ascending};
    int salt = 0;
    for (const auto* lengths : rounds) {
        SCOPED_TRACE(salt);
        const Document doc = documentOf(*lengths, ++salt);
        const JsonValue value = JsonValue::parseString(doc.json);
        expectTexts(value, doc.expected);
        // The written form reads back as the same value.
        EXPECT_EQ(JsonValue::parseString(value.toCompactString()), value);
        for (std::size_t k = 0; k < value.size(); ++k)
            EXPECT_EQ(value[k].stringOrEmpty().c_str()[value[k].stringOrEmpty().size()], '\0');
    }
}

TEST(JsonStrings, KeysOfEveryLengthAndWithEscapesAndNulsReadAndWriteBack)
{
    // Keys on each side of the edges, escaped and plain, one holding a NUL:
    // each is found by its decoded text, iterated in byte order and written
    // back to the same document.
    std::string json = "{";
    std::vector<std::string> keys;
    int salt = 0;
    for (std::size_t length : edgeLengths()) {
        for (bool escaped : {false, true}) {
            if (escaped && length == 0)
                continue;  // the same empty key
            const std::string text = textOf(length, ++salt);
            json += (keys.empty() ? "" : ",") + quoted(text, escaped) + ":" + std::to_string(salt);
            keys.push_back(decoded(text, escaped));
        }
    }
    json += ",\"nul\\u0000inside\":-1}";
    keys.push_back(std::string("nul\0inside", 10));
    const JsonValue value = JsonValue::parseString(json);
    ASSERT_TRUE(value.holdsObject());
    for (std::size_t k = 0; k + 1 < keys.size(); ++k) {
        SCOPED_TRACE(k);
        const JsonValue* found = value.findMember(keys[k]);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->intOrZero(), static_cast<int>(k + 1)) << keys[k];
    }
    EXPECT_EQ(value[keys.back()].intOrZero(), -1);
    std::string previous;
    bool first = true;
    for (const auto& member : value.objectOrEmpty()) {
        const std::string key = member.first;
        EXPECT_EQ(key.size(), member.first.size());
        EXPECT_EQ(member.first.c_str()[member.first.size()], '\0');
        if (!first) {
            EXPECT_LT(previous, key);
        }
        previous = key;
        first = false;
    }
    EXPECT_EQ(JsonValue::parseString(value.toCompactString()), value);
    // Copies of keys and of the members made in code.
    JsonValue copy = value;
    JsonBox::JsonObject& members = copy.objectRef();
    for (const std::string& key : keys)
        members.emplace(key + "!", JsonValue(key));
    for (const std::string& key : keys) {
        EXPECT_EQ(copy[key + "!"].stringOrEmpty(), key);
        EXPECT_EQ(copy[key].intOrZero(), value[key].intOrZero());
    }
    EXPECT_EQ(copy.size(), 2 * keys.size());
}

TEST(JsonStrings, ValuesTakenOutOfAReleasedDocumentKeepTheirTexts)
{
    // A document long enough to be released at once; values moved and copied
    // out of it before it goes keep their texts of every length after.
    const Document doc = documentOf(edgeLengths(), 7);
    std::string json = "{\"pad\":\"" + std::string(40000, 'p') + "\",\"list\":" + doc.json + "}";
    auto* document = new JsonValue(JsonValue::parseString(json));
    ASSERT_TRUE(document->holdsObject());
    JsonValue moved = std::move((*document)["list"]);
    const JsonValue copied = moved;
    JsonValue single = std::move(moved[3]);
    delete document;
    EXPECT_EQ(single.stringOrEmpty(), doc.expected[3]);
    EXPECT_TRUE(moved[3].holdsNull());
    expectTexts(copied, doc.expected);
    moved[3] = single;
    expectTexts(moved, doc.expected);
}

TEST(JsonStrings, ListsOfEveryShortLengthKeepTheirStrings)
{
    // Lists grow one element at a time while short and by doubling after,
    // moving the strings read so far each time.
    for (int round = 0; round < 2; ++round) {
        for (std::size_t count = 0; count <= 10; ++count) {
            SCOPED_TRACE(std::to_string(round) + "/" + std::to_string(count));
            std::vector<std::size_t> lengths;
            for (std::size_t k = 0; k < count; ++k)
                lengths.push_back(k % 2 ? 3 + k : 40 + 17 * k);
            const Document doc = documentOf(lengths, static_cast<int>(count) + round);
            const JsonValue list = JsonValue::parseString(doc.json);
            EXPECT_TRUE(list.holdsArray());
            expectTexts(list, doc.expected);
        }
    }
}

TEST(JsonStrings, CopiesMovesAndAssignmentsOfStrings)
{
    const std::string a = textOf(60, 1), b = textOf(61, 2), c = textOf(300, 3);
    JsonValue doc = JsonValue::parseString("{\"a\":\"" + a + "\",\"b\":\"" + b + "\"}");
    doc["b"] = 5;
    JsonValue copy = doc;
    copy["c"] = JsonValue(c);
    JsonValue moved = std::move(doc);
    EXPECT_TRUE(doc.holdsNull());
    moved["a"] = moved["a"];
    copy["a"] = JsonValue(b);
    EXPECT_EQ(moved["a"].stringOrEmpty(), a);
    EXPECT_EQ(moved["b"].intOrZero(), 5);
    EXPECT_EQ(copy["a"].stringOrEmpty(), b);
    EXPECT_EQ(copy["c"].stringOrEmpty(), c);

    // Strings given as text and copied from another value, each released in turn.
    std::vector<JsonValue> values;
    for (std::size_t length : edgeLengths()) {
        values.emplace_back(textOf(length, 4).c_str());
        values.emplace_back(values.back());
        values.emplace_back(JsonValue(textOf(length, 5)));
    }
    for (std::size_t k = 0; k < values.size(); k += 3)
        values[k] = JsonValue();
    std::size_t at = 0;
    for (std::size_t length : edgeLengths()) {
        SCOPED_TRACE(length);
        EXPECT_TRUE(values[at++].holdsNull());
        EXPECT_EQ(values[at++].stringOrEmpty(), textOf(length, 4));
        const JsonValue copied = values[at++];
        EXPECT_EQ(copied.stringOrEmpty(), textOf(length, 5));
    }
}

TEST(JsonStrings, ThreadsReleaseWhatOthersMadeAndFreeTheirOwnAtExit)
{
    const Document doc = documentOf(edgeLengths(), 1);
    JsonValue made = JsonValue::parseString(doc.json);
    JsonValue readThere;
    std::thread worker([&] {
        // Thread-locals destroyed at thread exit, one before the thread's pool
        // is handed on and one after.
        thread_local JsonValue early(textOf(100, 2));
        made = JsonValue();
        thread_local JsonValue late(textOf(200, 3));
        readThere = JsonValue::parseString(doc.json);
        expectTexts(readThere, doc.expected);
        EXPECT_EQ(early.stringOrEmpty(), textOf(100, 2));
        EXPECT_EQ(late.stringOrEmpty(), textOf(200, 3));
    });
    worker.join();
    // Made on the ended thread, released here (the leak check sees any left).
    expectTexts(readThere, doc.expected);
    readThere = JsonValue();
    std::thread other([&] {
        const JsonValue value = JsonValue::parseString(doc.json);
        expectTexts(value, doc.expected);
    });
    other.join();
}
