// The roads' ledger check: a figure shown held against the server's record,
// a price shown against what was taken, a task's pay against its condition,
// a tap against what it changed.
#include "app/desktop/roadkit/Ledger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using JsonBox::JsonValue;

namespace {

const JsonValue& record()
{
    static const JsonValue kRecord = JsonValue::parseString(R"({
        "user": {"coin": 1800, "gold": 120, "population": "624", "big": 5000000000.0, "half": 2.5,
                 "name": "Nobunaga"},
        "city": {"barrack": {"lv": 2}, "church": {"lv": -1}},
        "samuri": {"s1": {}, "s2": {}, "s3": {}},
        "messages": [1, 2],
        "item": {}
    })");
    return kRecord;
}

TEST(Ledger, AFigureShownIsHeldAgainstTheServersRecordWithBothValuesInItsDifference)
{
    const struct {
        const char* shown;
        const char* path;
        const char* difference;  // "" when they agree
    } cases[] = {
        {"1800", "user.coin", ""},
        {" 1800 ", "user.coin", ""},
        {"1799", "user.coin", "X shows 1799, the server keeps 1800 (user.coin)"},
        // One coin more taken than shown is a difference as well.
        {"1801", "user.coin", "X shows 1801, the server keeps 1800 (user.coin)"},
        {"624", "user.population", ""},  // a figure kept as text
        {"5000000000", "user.big", ""},  // a whole double beyond int
        {"-1", "city.church.lv", ""},
        {"3", "city.barrack.lv", "X shows 3, the server keeps 2 (city.barrack.lv)"},
        {"3", "#samuri", ""},
        {"2", "#messages", ""},
        {"1", "#item", "X shows 1, the server keeps 0 (#item)"},
        // What is not a number, or a record without the figure.
        {"1,800", "user.coin", "X shows \"1,800\", the server keeps 1800 (user.coin)"},
        {"", "user.coin", "X shows \"\", the server keeps 1800 (user.coin)"},
        {"2", "user.half", "X shows \"2\", the server keeps no figure at user.half"},
        {"0", "user.name", "X shows \"0\", the server keeps no figure at user.name"},
        {"0", "city.dojo.lv", "X shows \"0\", the server keeps no figure at city.dojo.lv"},
        {"0", "user.coin.more", "X shows \"0\", the server keeps no figure at user.coin.more"},
        {"0", "#user.coin", "X shows \"0\", the server keeps no figure at #user.coin"},
        {"0", "", "X shows \"0\", the server keeps no figure at "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ledgerDifference({"X", c.shown, c.path}, record()), c.difference)
            << c.shown << " " << c.path;
}

TEST(Ledger, WhatTheServerSettledAndNoReplyShowedIsNotHeldAgainstTheScreen)
{
    const JsonValue record = JsonValue::parseString(R"({"city": {"hq": {"lv": 5}}, "user": {"coin": 300}})");
    const JsonValue unshown = JsonValue::parseString(R"({"city": {"hq": {"lv": 5, "estimated": 0}}})");
    Ledger ledger;
    ledger.setPrinting(false);
    const std::vector<LedgerFigure> figures = {
        {"HUD level", "4", "city.hq.lv"}, {"HUD coin", "300", "user.coin"}};
    ledger.compare("after the wait", figures, record, unshown);
    EXPECT_EQ(ledger.comparisons(), 1) << "the level waits for the reply that brings it";
    EXPECT_EQ(ledger.differences(), 0);
    ledger.compare("once shown", figures, record);
    EXPECT_EQ(ledger.differences(), 1);
}

TEST(Ledger, PricesTasksAndTaps)
{
    EXPECT_EQ(priceDifference("upgrade", 1800, 5000, 3200), "");
    EXPECT_EQ(priceDifference("upgrade", 1800, 5000, 1800),
        "upgrade showed the price 1800, the action took 3200 (5000 -> 1800)");
    EXPECT_EQ(
        priceDifference("draw", 10, 100, 89), "draw showed the price 10, the action took 11 (100 -> 89)");
    EXPECT_EQ(priceDifference("friendly match", 0, 1500, 1500), "");
    EXPECT_EQ(priceDifference("friendly match", 0, 1500, 624),
        "friendly match showed the price 0, the action took 876 (1500 -> 624)");

    EXPECT_EQ(taskDifference("task 3", true, true), "");
    EXPECT_EQ(taskDifference("task 3", false, false), "");
    EXPECT_EQ(taskDifference("task 3", true, false), "");
    EXPECT_EQ(taskDifference("task 3", false, true), "task 3 paid out while its condition does not hold");

    EXPECT_EQ(tapDifference("unload", true, false), "");
    EXPECT_EQ(tapDifference("unload", false, true), "");
    EXPECT_EQ(tapDifference("unload", false, false),
        "a tap on unload changed nothing a player sees and said nothing");
}

TEST(Ledger, CountsEveryComparisonAndKeepsEachDifferenceWithItsStep)
{
    Ledger ledger;
    ledger.setPrinting(false);
    ledger.compare("city", {{"HUD coins", "1800", "user.coin"}, {"HUD gold", "121", "user.gold"}}, record());
    ledger.note("store", "");
    ledger.note("store", priceDifference("draw", 10, 100, 89));
    ledger.notePurchase("arms", "");
    EXPECT_EQ(ledger.comparisons(), 5);
    EXPECT_EQ(ledger.purchaseComparisons(), 1);
    ASSERT_EQ(ledger.differences(), 2);
    EXPECT_EQ(ledger.faults()[0], "city: HUD gold shows 121, the server keeps 120 (user.gold)");
    EXPECT_EQ(ledger.faults()[1], "store: draw showed the price 10, the action took 11 (100 -> 89)");
    EXPECT_EQ(ledger.summary(), "ledger: 5 comparisons, 2 differences; 1 purchase prices compared");
}

// A purchase's price as its panel showed it, figure and currency, against
// what the server took between its records: the currency shown falls by
// the figure, vouchers by their count, and nothing else a player pays with
// moves.
TEST(Ledger, APurchasesPriceShownIsHeldAgainstWhatTheServerTook)
{
    const JsonValue before = JsonValue::parseString(R"({"user": {"coin": 30000, "gold": 80, "kizuna": 100},
        "item": {"v1": {"iid": "400101", "num": 2}, "v2": {"iid": "400103", "num": "1"}}})");
    const auto after = [&before](const char* changes) {
        JsonValue record = before;
        const JsonValue delta = JsonValue::parseString(changes);
        for (const auto& member : delta["user"].objectOrEmpty())
            record["user"][std::string(member.first.view())] = member.second;
        for (const auto& entry : delta["item"].objectOrEmpty())
            record["item"][std::string(entry.first.view())] = entry.second;
        return record;
    };
    const struct {
        ShownPrice shown;
        const char* changes;  // the record after, as it differs from before
        const char* difference;  // "" when the server took what was shown
    } cases[] = {
        {{{40, "gold"}}, R"({"user": {"gold": 40}})", ""},
        {{{40, "gold"}}, R"({"user": {"gold": 30}})",
            "X showed the price 40 gold, the server took 50 gold (gold 80 -> 30)"},
        {{{40, "gold"}}, R"({"user": {"gold": 80, "coin": 29960}})",
            "X showed the price 40 gold, the server took 40 coin (coin 30000 -> 29960)"},
        {{{40, "gold"}}, R"({"user": {"gold": 40, "kizuna": 99}})",
            "X showed the price 40 gold, the server took 40 gold + 1 kizuna (gold 80 -> 40, kizuna 100 -> "
            "99)"},
        {{{40, "gold"}}, "{}", "X showed the price 40 gold, the server took nothing"},
        {{{0, "coin"}}, "{}", ""},
        // Vouchers of two kinds pay first, coins for the draws left.
        {{{3, "item:400101,400103"}, {20000, "coin"}},
            R"({"user": {"coin": 10000}, "item": {"v1": {"iid": "400101", "num": 0}, "v2": {"iid": "400103",
            "num": 0}}})",
            ""},
        {{{1, "item:400101"}}, R"({"user": {"coin": 29000}})",
            "X showed the price 1 item:400101, the server took 1000 coin (coin 30000 -> 29000)"},
        {{}, "{}", "X showed no price a player could read"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(purchaseDifference("X", c.shown, before, after(c.changes)), c.difference)
            << priceText(c.shown) << " " << c.changes;
}

// What arrived in a bag (the entries under keys it did not hold) held
// against what a panel promised, kind by kind and count by count.
TEST(Ledger, WhatArrivedIsHeldAgainstWhatAPanelPromised)
{
    const JsonValue before = JsonValue::parseString(R"({"a": {"iid": "5001", "num": 2}})");
    const JsonValue after = JsonValue::parseString(R"({"a": {"iid": "5001", "num": 9},
        "b": {"iid": "7002", "num": 3}, "c": {"iid": 7001, "num": "5"}, "d": {"iid": "7002", "num": 1}})");
    const ItemTally arrived = arrivedItems(after, before);
    EXPECT_EQ(arrived, (ItemTally {{"7001", 5}, {"7002", 4}})) << "a grown entry did not arrive";
    EXPECT_EQ(arrivedItems(after, JsonValue()).size(), 3u);
    EXPECT_TRUE(arrivedItems(before, before).empty());

    const struct {
        ItemTally promised;
        ItemTally arrived;
        std::string difference;
    } cases[] = {
        {{{"7001", 5}, {"7002", 4}}, arrived, ""},
        {{{"7001", 5}, {"7002", 4}}, {}, "the offer showed 7001 x5, 7002 x4; the backpack received nothing"},
        {{{"7001", 5}}, arrived, "the offer showed 7001 x5; the backpack received 7001 x5, 7002 x4"},
        {{{"7001", 4}, {"7002", 4}}, arrived,
            "the offer showed 7001 x4, 7002 x4; the backpack received 7001 x5, 7002 x4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(promisedDifference("the offer", c.promised, "the backpack", c.arrived), c.difference);
}

// The bag as the game shows it against the server's: entry by entry, kind
// and count; an item a panel said was received against what the record
// gained.
TEST(Ledger, TheBagIsHeldAgainstTheServersEntryByEntry)
{
    const JsonValue kept = JsonValue::parseString(R"({
        "a": {"iid": "7001", "num": 3}, "b": {"iid": "5001", "num": "1"}, "c": {"iid": 302001, "num": 2}})");
    EXPECT_TRUE(bagDifferences("the bag", kept, kept).empty());
    // Kinds and counts kept as text or number are the same.
    EXPECT_TRUE(bagDifferences("the bag",
        JsonValue::parseString(R"({"a": {"iid": 7001, "num": "3"}, "b": {"iid": "5001", "num": 1},
            "c": {"iid": "302001", "num": 2}})"),
        kept)
                    .empty());

    const JsonValue shown = JsonValue::parseString(R"({
        "a": {"iid": "7001", "num": 2}, "b": {"iid": "7002", "num": 1}, "d": {"iid": "400901", "num": 1}})");
    const std::vector<std::string> expected = {
        "the bag shows item 7001 x2 (a), the server keeps item 7001 x3",
        "the bag shows item 7002 x1 (b), the server keeps item 5001 x1",
        "the bag shows item 400901 x1 (d), the server keeps no such entry",
        "the bag lacks item 302001 x2 (c) that the server keeps",
    };
    EXPECT_EQ(bagDifferences("the bag", shown, kept), expected);
    // A bag the game lacks while the server keeps entries.
    EXPECT_EQ(bagDifferences("the temporary backpack", JsonValue(), kept).size(), 3u);

    EXPECT_EQ(ledgerItemCount(kept, "7001"), 3);
    EXPECT_EQ(ledgerItemCount(kept, "302001"), 2);
    EXPECT_EQ(
        ledgerItemCount(
            JsonValue::parseString(R"({"x": {"iid": "1", "num": 2}, "y": {"iid": "1", "num": 5}})"), "1"),
        7);
    EXPECT_EQ(ledgerItemCount(kept, "9"), 0);

    EXPECT_EQ(receivedDifference("the limited tab", "5001", 5, 0, 5), "");
    EXPECT_EQ(receivedDifference("the limited tab", "5001", 5, 2, 2),
        "the limited tab said item 5001 x5 was received, the server's count went 2 -> 2");

    Ledger ledger;
    ledger.setPrinting(false);
    JsonValue game;
    game["item"] = shown;
    JsonValue server;
    server["item"] = kept;
    ledger.compareBags("city", game, server);
    EXPECT_EQ(ledger.differences(), 4);
    EXPECT_EQ(ledger.faults()[0], "city: " + expected[0]);
    ledger.compareBags("city", server, server);
    EXPECT_EQ(ledger.differences(), 4) << "the same bags and no backpacks agree";
    EXPECT_EQ(ledger.comparisons(), 4 + 1 + 2);
}

}  // namespace
