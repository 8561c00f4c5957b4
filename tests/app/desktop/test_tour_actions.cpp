// The tour's actions: the line each prints and the item counts it compares.
#include "app/desktop/TourActions.h"

#include <gtest/gtest.h>

#include <string>

using JsonBox::JsonValue;

namespace {

TEST(TourActions, AnActionSaysItsFiguresOrWhyItFailed)
{
    // The fourth field decides the outcome: left empty, the line says ok and joins the second and
    // third with an arrow.
    EXPECT_EQ(tourActionLine(
                  {"achievements: a claimed task's reward", "item 7001 held 10", "item 7001 held 12", ""}),
        "tour: action ok  achievements: a claimed task's reward: item 7001 held 10 -> item 7001 held 12\n");
    // A failure names no figures, even where some were taken.
    EXPECT_EQ(tourActionLine({"messages: a replay", "city", "city", "the battle scene did not come"}),
        "tour: action failed  messages: a replay: the battle scene did not come\n");
}

TEST(TourActions, HeldItemsAddUpEveryEntryOfTheItemWhateverTheServerWroteTheirFiguresAs)
{
    // For 7001, i1 gives 2 and i2 gives 3, though its id is a number and its count a text; i5 has
    // no num and adds nothing, so 5.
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
    // The id must match whole: taken as a prefix, 700 would gather 2 + 3 + 50 = 55, and the empty
    // id would match every entry.
    for (const Case& c : {Case {"7001", 5}, Case {"302001", 5}, Case {"700", 0}, Case {"", 0}})
        EXPECT_EQ(heldItemCount(user, c.iid), c.held) << c.iid;
    EXPECT_EQ(heldItemCount(JsonValue::parseString(R"({"item": []})"), "7001"), 0) << "no bag";
    EXPECT_EQ(heldItemCount(JsonValue(), "7001"), 0) << "no data";
}

TEST(TourActions, ATableValueReadsAsTheTextTheServerMeans)
{
    EXPECT_EQ(textOfValue(JsonValue("7001")), "7001");
    EXPECT_EQ(textOfValue(JsonValue(302001)), "302001");
    // A whole double loses its fraction, so it reads the same as the integer would.
    EXPECT_EQ(textOfValue(JsonValue(5001.0)), "5001");
    EXPECT_EQ(textOfValue(JsonValue(true)), "");
    EXPECT_EQ(textOfValue(JsonValue()), "");
}

}  // namespace
