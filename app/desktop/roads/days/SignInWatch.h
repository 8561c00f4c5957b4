#pragma once

// The days road's check that each sign-in pays its stamp: the bag the
// server keeps is read before a session's "player.init" (while the hot
// update runs) and again once the city shows; what the bag gained must be
// the items of the sign-in calendar's stamp of the day the server counted
// (nothing when the day was counted already). A difference goes to the
// run's ledger.
#include <map>
#include <string>

#include "game/foundation/json/JsonBox.h"

// Item kind to count.
using ItemCounts = std::map<std::string, long long>;

// The counts of every kind the bag entries `items` hold.
ItemCounts itemCountsOf(const JsonBox::JsonValue& items);
// What `after` holds more than `before`, kind by kind (a kind that fell
// counts below zero); kinds that did not change are left out.
ItemCounts itemGains(const ItemCounts& before, const ItemCounts& after);
// The items of the calendar's stamps of day `day` ("base"."sing"."stamp" of
// the sign-in table `calendar`).
ItemCounts stampItems(const JsonBox::JsonValue& calendar, long long day);
// "7001 x2, 5001 x1"; "nothing" when empty.
std::string itemCountsText(const ItemCounts& counts);

class SignInWatch {
public:
    // Before the session's "player.init": the record of the player the
    // game server's login named. False when it cannot be read.
    bool before();
    // Once the city shows: the sign-in's pay held against the stamp; the
    // road's line for it ("" when there was no record before).
    std::string after();

private:
    bool m_read = false;
    long long m_days = 0;
    ItemCounts m_items;
};
