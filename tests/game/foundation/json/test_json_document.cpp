// Long texts are read as documents whose blocks go at once when nothing in
// them changed; every change between reading and release must leave the tree
// right and every block released exactly once (the sanitizers see the heap;
// the optimised build counts the pool's bytes).
#include "game/foundation/json/JsonBlockPool.h"
#include "game/foundation/json/JsonBox.h"
#include "game/foundation/json/JsonDetail.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using JsonBox::JsonArray;
using JsonBox::JsonObject;
using JsonBox::JsonValue;
namespace detail = JsonBox::detail;

namespace {

// Rows with every kind of value, long texts in values, keys and arrays (an
// array of five long texts lies in a heap block of its own), nested objects,
// short lists; comfortably above the size that makes a document.
std::string documentText()
{
    std::string text =
        "{\"a key longer than the inline room\":\"a text longer than the inline room\",\"rows\":[";
    for (int row = 0; row < 400; ++row) {
        const std::string n = std::to_string(row);
        if (row)
            text += ',';
        text += "{\"id\":" + n + ",\"name\":\"row " + n + "\",\"desc\":\"the description of row number " + n +
            "\",\"rate\":" + n + ".5,\"on\":true,\"none\":null,\"pair\":[" + n + ",\"x\"]," +
            "\"texts\":[\"first long text of " + n + "\",\"second long text of " + n +
            "\",\"third long text of " + n + "\",\"fourth long text of " + n + "\",\"fifth long text of " +
            n + "\"],\"cost\":{\"coin\":\"" + n +
            "\",\"an escaped \\\"key\\\" of some length\":\"caf\\u00e9 " + n + " with a long tail\"}}";
    }
    text += "],\"tail\":{\"deep\":{\"deeper\":[[],{},[1,2,3,4,5,6,7,8]]}}}";
    return text;
}

const std::string& text()
{
    static const std::string t = documentText();
    return t;
}

// Reads the document, applies a change, releases the document, then checks
// what the change kept; afterwards the thread's pool holds as many bytes in
// use as before, and the document went at once exactly when expected.
void checkChange(const std::function<std::function<void()>(JsonValue&)>& change, bool atOnce)
{
    const JsonValue expected = JsonValue::parseString(text());
    ASSERT_TRUE(expected.holdsObject());
    // The pool's first use of a size may take a chunk: warm every size up.
    {
        JsonValue warm = JsonValue::parseString(text());
    }
    const std::size_t inUse = detail::blockBytesInUse();
    const std::size_t releasedBefore = detail::documentsReleasedAtOnce();
    {
        auto* document = new JsonValue(JsonValue::parseString(text()));
        ASSERT_EQ(*document, expected);
        std::function<void()> afterRelease = change(*document);
        delete document;
        if (afterRelease)
            afterRelease();
    }
    EXPECT_EQ(detail::documentsReleasedAtOnce() - releasedBefore, atOnce ? 1u : 0u);
    EXPECT_EQ(detail::blockBytesInUse(), inUse) << "a block was kept or released twice";
}

}  // namespace

TEST(JsonDocument, UnchangedDocumentGoesAtOnceAndGivesEveryBlockBack)
{
    checkChange([](JsonValue&) { return std::function<void()>(); }, true);
    // Reading through the mutable forms without changing anything.
    checkChange(
        [](JsonValue& doc) {
            EXPECT_EQ(doc["rows"][3]["cost"]["coin"].stringOrEmpty(), "3");
            EXPECT_EQ(doc["rows"][399]["texts"][4].stringOrEmpty(), "fifth long text of 399");
            EXPECT_TRUE(doc.objectRef().find("tail") != doc.objectRef().end());
            return std::function<void()>();
        },
        true);
}

// Each change a caller can make between reading and release. The parts a
// change takes out are read after the document has gone.
TEST(JsonDocument, EveryChangeKeepsTheTreeAndItsBlocksRight)
{
    struct Case {
        const char* name;
        std::function<std::function<void()>(JsonValue&)> change;
    };
    const Case cases[] = {
        {"a member assigned a long text",
            [](JsonValue& doc) {
                doc["rows"][5]["desc"] = std::string(100, 'y');
                EXPECT_EQ(doc["rows"][5]["desc"].stringOrEmpty(), std::string(100, 'y'));
                return std::function<void()>();
            }},
        {"a member copied over by another",
            [](JsonValue& doc) {
                doc["rows"][5]["cost"] = doc["rows"][6];
                EXPECT_EQ(doc["rows"][5]["cost"]["id"].intOrZero(), 6);
                return std::function<void()>();
            }},
        {"a row moved out and kept",
            [](JsonValue& doc) {
                auto kept = std::make_shared<JsonValue>(std::move(doc["rows"][7]));
                EXPECT_TRUE(doc["rows"][7].holdsNull());
                return std::function<void()>([kept] {
                    EXPECT_EQ((*kept)["texts"][2].stringOrEmpty(), "third long text of 7");
                    EXPECT_EQ((*kept)["cost"]["an escaped \"key\" of some length"].stringOrEmpty(),
                        "caf\xc3\xa9 7 with a long tail");
                });
            }},
        {"a long text moved out by assignment",
            [](JsonValue& doc) {
                auto kept = std::make_shared<JsonValue>();
                *kept = std::move(doc["rows"][8]["desc"]);
                return std::function<void()>(
                    [kept] { EXPECT_EQ(kept->stringOrEmpty(), "the description of row number 8"); });
            }},
        {"a nested object taken whole",
            [](JsonValue& doc) {
                auto kept = std::make_shared<JsonObject>(std::move(doc["rows"][9]["cost"].objectRef()));
                return std::function<void()>([kept] { EXPECT_EQ(kept->size(), 2u); });
            }},
        {"members inserted and erased, at the root and inside",
            [](JsonValue& doc) {
                doc["added"] = std::string(64, 'a');
                doc.objectRef().erase("tail");
                doc["rows"][10]["cost"]["gold"] = 5;
                doc["rows"][10].objectRef().erase("desc");
                doc["rows"][11].objectRef().erase(doc["rows"][11].objectRef().begin());
                EXPECT_EQ(doc.size(), 3u);
                return std::function<void()>();
            }},
        {"an array grown, shrunk and cleared",
            [](JsonValue& doc) {
                doc["rows"][12]["texts"].arrayRef().push_back(JsonValue(std::string(80, 't')));
                doc["rows"][13]["texts"].arrayRef().pop_back();
                doc["rows"][14]["pair"].arrayRef().clear();
                doc["rows"][15]["pair"][9] = true;
                return std::function<void()>();
            }},
        {"a number turned into an object",
            [](JsonValue& doc) {
                doc["rows"][16]["id"]["now"] = "an object";
                return std::function<void()>();
            }},
        {"two rows swapped",
            [](JsonValue& doc) {
                std::swap(doc["rows"][17], doc["rows"][18]);
                EXPECT_EQ(doc["rows"][17]["id"].intOrZero(), 18);
                return std::function<void()>();
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        checkChange(c.change, false);
    }
}

// The root object carries its document with it: moved, assigned or copied,
// the blocks go once, with whichever holds them last.
TEST(JsonDocument, TheRootTakesItsDocumentAlong)
{
    checkChange(
        [](JsonValue& doc) {
            auto kept = std::make_shared<JsonValue>(std::move(doc));
            EXPECT_TRUE(doc.holdsNull());
            return std::function<void()>([kept] {
                const std::size_t before = detail::documentsReleasedAtOnce();
                EXPECT_EQ((*kept)["rows"][20]["name"].stringOrEmpty(), "row 20");
                *kept = JsonValue();
                EXPECT_EQ(detail::documentsReleasedAtOnce(), before + 1);
            });
        },
        true);
    checkChange(
        [](JsonValue& doc) {
            auto kept = std::make_shared<JsonObject>(std::move(doc.objectRef()));
            return std::function<void()>([kept] { kept->clear(); });
        },
        true);
    checkChange(
        [](JsonValue& doc) {
            auto copy = std::make_shared<JsonValue>(doc);
            return std::function<void()>([copy] {
                EXPECT_EQ((*copy)["rows"][21]["texts"][0].stringOrEmpty(), "first long text of 21");
            });
        },
        true);
    checkChange(
        [](JsonValue& doc) {
            doc.objectRef().clear();
            doc["after"] = std::string(50, 'c');
            return std::function<void()>();
        },
        true);
    checkChange(
        [](JsonValue& doc) {
            JsonValue outer;
            outer["inner"] = std::move(doc);
            return std::function<void()>();
        },
        true);
}

// A document that released a block while it was read (a repeated key whose
// first value held one), or that is not read whole, is released value by
// value.
TEST(JsonDocument, DocumentsNotReadCleanlyAreReleasedValueByValue)
{
    const std::size_t releasedBefore = detail::documentsReleasedAtOnce();
    std::string repeated = text();
    repeated.insert(1, "\"rows\":\"a text longer than the inline room\",");
    JsonValue read = JsonValue::parseString(repeated);
    EXPECT_EQ(read["rows"].size(), 400u);
    read = JsonValue();

    std::string broken = text();
    broken.back() = ',';
    EXPECT_TRUE(JsonValue::parseString(broken).holdsNull());
    EXPECT_EQ(detail::documentsReleasedAtOnce(), releasedBefore);
}

// Read on one thread, released on another: the blocks go at once into the
// releasing thread's pool.
TEST(JsonDocument, ReleasedOnAnotherThread)
{
    auto* document = new JsonValue(JsonValue::parseString(text()));
    std::size_t released = 0;
    std::thread([&] {
        const std::size_t before = detail::documentsReleasedAtOnce();
        delete document;
        released = detail::documentsReleasedAtOnce() - before;
    }).join();
    EXPECT_EQ(released, 1u);
}
