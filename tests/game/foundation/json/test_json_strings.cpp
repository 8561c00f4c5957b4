// Long strings keep their buffers per thread when released and the kit reuses
// them: what is read, copied or made afterwards must still hold exactly its
// text, whatever buffer it landed in.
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

// Lengths around the edges of the classes, the inline buffer and the largest
// kept capacity.
std::vector<std::size_t> edgeLengths()
{
    std::vector<std::size_t> lengths = {0, 1, 15, 16, 17, 22, 23, 24, 25};
    for (std::size_t cls : {std::size_t(1), std::size_t(2), std::size_t(7), detail::kStringClasses - 1})
        for (std::size_t near :
            {detail::classCapacity(cls) - 1, detail::classCapacity(cls), detail::classCapacity(cls) + 1})
            lengths.push_back(near);
    lengths.push_back(6000);
    return lengths;
}

}  // namespace

TEST(JsonStrings, TextsReadIntoReusedBuffersAreExact)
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
    }
    EXPECT_GT(detail::cachedStringBytes(), 0u);
}

TEST(JsonStrings, ASameLengthReadAgainTakesTheReleasedBuffer)
{
    // The buffer of a released string serves the next string of its class,
    // without growing; strings made by the caller (any capacity) serve the
    // largest class they hold.
    const struct {
        std::size_t length;
        std::size_t reserved;  // 0: read from text
    } cases[] = {
        {16, 0},
        {23, 0},
        {24, 0},
        {39, 0},
        {40, 0},
        {detail::kLargestCachedCapacity, 0},
        {30, 100},
        {23, 23},
        {30, 38},
        {50, 50},
        {3000, detail::kLargestCachedCapacity + 100},
    };
    // Strings an earlier test released on this thread may fill the bound, and
    // a released string is then freed, not kept: take every kept one first.
    std::vector<JsonValue> taken;
    for (std::size_t cls = 0; cls < detail::kStringClasses && detail::cachedStringBytes() > 0; ++cls) {
        for (std::size_t held = detail::cachedStringBytes(); held > 0; held = detail::cachedStringBytes()) {
            taken.push_back(JsonValue::parseString(quoted(textOf(detail::classCapacity(cls), 3), false)));
            if (detail::cachedStringBytes() == held)
                break;
        }
    }
    ASSERT_EQ(detail::cachedStringBytes(), 0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " reserved " + std::to_string(c.reserved));
        const std::string text = textOf(c.length, 1);
        JsonValue first;
        if (c.reserved) {
            std::string made;
            made.reserve(c.reserved);
            made = text;
            first = JsonValue(std::move(made));
        } else {
            first = JsonValue::parseString(quoted(text, false));
        }
        ASSERT_EQ(first.stringOrEmpty(), text);
        const std::size_t capacity = first.stringOrEmpty().capacity();
        const void* buffer = first.stringOrEmpty().data();
        first = JsonValue();
        if (capacity > detail::kLargestCachedCapacity)
            continue;  // freed, not kept
        ASSERT_GE(capacity, detail::classCapacity(0));
        const std::size_t fits = detail::classCapacity(detail::classWithin(capacity));
        const std::string next = textOf(fits, 2);
        const JsonValue second = JsonValue::parseString(quoted(next, false));
        EXPECT_EQ(second.stringOrEmpty(), next);
        EXPECT_EQ(static_cast<const void*>(second.stringOrEmpty().data()), buffer);
    }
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

TEST(JsonStrings, CopiesMovesAndAssignmentsOfReusedStrings)
{
    const std::string a = textOf(60, 1), b = textOf(61, 2), c = textOf(300, 3);
    JsonValue doc = JsonValue::parseString("{\"a\":\"" + a + "\",\"b\":\"" + b + "\"}");
    // Assigning over a string releases it; the copy then takes its buffer.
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

TEST(JsonStrings, MoreThanTheBoundIsReleasedAndReadCorrectly)
{
    // More long text than a thread keeps: what is over the bound goes back to
    // the heap, and the next documents read are exact all the same. Plain
    // text, so that every string read is one the stacks take.
    const std::size_t length = detail::classCapacity(200);
    const std::size_t count = detail::kCachedStringBytes / detail::heldBytesOf(length) * 5 / 4;
    std::vector<std::size_t> lengths(count, length);
    for (std::size_t k = 0; k < count; k += 7)
        lengths[k] = 20 + k % 3000;
    for (int salt : {1, 2}) {
        SCOPED_TRACE(salt);
        const Document doc = documentOf(lengths, salt, false);
        JsonValue value = JsonValue::parseString(doc.json);
        expectTexts(value, doc.expected);
        value = JsonValue();
        EXPECT_LE(detail::cachedStringBytes(), detail::kCachedStringBytes);
        EXPECT_GT(detail::cachedStringBytes(), detail::kCachedStringBytes - detail::heldBytesOf(4096));
    }
}

TEST(JsonStrings, ThreadsReleaseWhatOthersMadeAndFreeTheirOwnAtExit)
{
    const Document doc = documentOf(edgeLengths(), 1);
    JsonValue made = JsonValue::parseString(doc.json);
    JsonValue readThere;
    std::thread worker([&] {
        // Thread-locals destroyed at thread exit, one before the kept strings
        // are freed and one after.
        thread_local JsonValue early(textOf(100, 2));
        made = JsonValue();
        thread_local JsonValue late(textOf(200, 3));
        readThere = JsonValue::parseString(doc.json);
        expectTexts(readThere, doc.expected);
        EXPECT_EQ(early.stringOrEmpty(), textOf(100, 2));
        EXPECT_EQ(late.stringOrEmpty(), textOf(200, 3));
    });
    worker.join();
    // Made on the ended thread, released here; a thread that ends with strings
    // kept frees them (the leak check sees any left).
    expectTexts(readThere, doc.expected);
    readThere = JsonValue();
    std::thread other([&] {
        const JsonValue value = JsonValue::parseString(doc.json);
        expectTexts(value, doc.expected);
    });
    other.join();
}
