// The figures the tour's actions compare, read from the server's data.
#include "app/desktop/roadkit/RecordFigures.h"

#include <gtest/gtest.h>

#include <string>

using JsonBox::JsonValue;

namespace {

TEST(RecordFigures, HeldItemsAddUpEveryEntryOfTheItemWhateverTheServerWroteTheirFiguresAs)
{
    // For 7001, i1 gives 2 and i2 gives 3, whether id or count is a string or a number, and i5
    // without a count adds nothing: 5. Matching ids by prefix would take in i3 as well and give
    // 55.
    const JsonValue user = JsonValue::parseString(R"({"item": {
        "i1": {"iid": "7001", "num": 2},
        "i2": {"iid": 7001, "num": "3"},
        "i3": {"iid": "70011", "num": 50},
        "i4": {"iid": "302001", "num": 5},
        "i5": {"iid": "7001"}}})");
    struct Case {
        const char* iid;
        int held;
    };
    for (const Case& c : {Case {"7001", 5}, Case {"302001", 5}, Case {"700", 0}, Case {"", 0}})
        EXPECT_EQ(heldItemCount(user, c.iid), c.held) << c.iid;
    // An array in place of the keyed object counts as holding nothing.
    EXPECT_EQ(heldItemCount(JsonValue::parseString(R"({"item": []})"), "7001"), 0) << "no bag";
    EXPECT_EQ(heldItemCount(JsonValue(), "7001"), 0) << "no data";
}

TEST(RecordFigures, ATableValueReadsAsTheTextTheServerMeans)
{
    EXPECT_EQ(textOfValue(JsonValue("7001")), "7001");
    EXPECT_EQ(textOfValue(JsonValue(302001)), "302001");
    // A whole double loses its fraction, so it equals the same id written as text.
    EXPECT_EQ(textOfValue(JsonValue(5001.0)), "5001");
    // A boolean gives empty text, not "true".
    EXPECT_EQ(textOfValue(JsonValue(true)), "");
    EXPECT_EQ(textOfValue(JsonValue()), "");
}

}  // namespace
