#pragma once
// The world's stand-in players ("players" of world.json) as the social lists
// and the arena show them, and the player himself as a row beside them on
// the boards. A stand-in keeps no clock of its own: its last login is its
// "away" seconds before the server's clock, so it reads as recent in any
// run; its samurai's top level is read off its samurai, never kept beside
// them.
#include "game/foundation/json/JsonBox.h"

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace devserver {

// The uids the world's stand-ins use: no new account takes one.
std::set<std::string> standInUids(const JsonBox::JsonValue& world);
// The stand-ins `player` meets, in the world's order: all but one holding
// his own uid, which only an account an older server made can hold. He
// stands in its place on the boards and meets it nowhere else: not in a
// list, a search, a battle or a friend request. A handful of stand-ins,
// whatever the store holds.
std::vector<const JsonBox::JsonValue*> standInsMet(
    const JsonBox::JsonValue& world, const JsonBox::JsonValue& player);
// The stand-in of `uid` that `player` meets; null for none, an empty uid or
// his own.
const JsonBox::JsonValue* standInMet(
    const JsonBox::JsonValue& world, const JsonBox::JsonValue& player, const std::string& uid);

// The server's time of the stand-in's last login.
long long standInLastLogin(const JsonBox::JsonValue& other, long long now);
// The highest level among the stand-in's samurai ("detail" "samurai").
int standInTopSamuraiLevel(const JsonBox::JsonValue& other);
// The player's relation with another player as the player card reads it
// ("status"): 0 asked by the player, 1 friends, 2 asked by the other, 3 none.
int relationStatus(const JsonBox::JsonValue& player, const std::string& uuid);
// A stand-in as the league, the friendly match and the challenge list it to
// `player`, its figures for the player card with it, and his relation with it.
JsonBox::JsonValue standInRival(
    const JsonBox::JsonValue& other, const JsonBox::JsonValue& player, long long now);
// The rivals of the day a new record starts with, each made again from the
// world's stand-in of its uid as it stands `now` (a start record cannot hold
// a recent login), and none the record's player does not meet.
void redealStartRivals(JsonBox::JsonValue& record, const JsonBox::JsonValue& world, long long now);

// The player's row on the boards, shaped as a stand-in's summary: his
// "uuid", name, leader, headquarters, the figures each board ranks by and
// those the player card reads.
JsonBox::JsonValue playerBoardRow(const JsonBox::JsonValue& player, long long now);
// A board: the rows of the world's players (`rows`, the stand-ins he meets)
// ordered by `figure`, highest first, and `own`, the asker's row, put
// among them by his own figure, below those whose figure he only equals,
// as they reached it first. Answers his place, 0 for the top.
std::size_t rankAmongTheWorld(
    std::vector<JsonBox::JsonValue>& rows, const JsonBox::JsonValue& own, const std::string& figure);

}  // namespace devserver
