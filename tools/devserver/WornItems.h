#pragma once
// What a samurai wears: an item's key in one of its "arm" slots, and the
// item's figures added to the samurai's own. An item that leaves the bag
// (sold, used up) leaves its wearer with its figures, and an item that
// changes while worn (forged, evolved) moves its wearer's figures with it.

#include "game/foundation/data/GameRules.h"
#include "tools/devserver/GameTables.h"
#include "tools/devserver/HandlerKit.h"

#include <string>
#include <utility>
#include <vector>

namespace devserver {

// The arm slots are "1" to kArmSlots (GameRules.h; a horse in the last).

// Puts on (sign 1) or takes off (sign -1) the figures of the item `uuid` on
// samurai `key`: the samurai's attack, defence and hit points follow what it
// wears. Hit points never fall below 1.
void wearFigures(
    Changes& changes, const GameTables& tables, const std::string& key, const std::string& uuid, int sign);

// Every (samurai, slot) that wears the item `uuid`.
std::vector<std::pair<std::string, std::string>> wearersOf(
    const JsonBox::JsonValue& record, const std::string& uuid);

// Takes the item off every samurai wearing it, with its figures; "base_data"
// carries the changed samurai.
void takeOffEverywhere(Changes& changes, const GameTables& tables, const std::string& uuid);

// Takes the worn item's figures off its wearers before it changes, and puts
// the new figures on when it goes out of scope: `{ RefitWorn refit(...);
// change the item; }`.
class RefitWorn {
public:
    RefitWorn(Changes& changes, const GameTables& tables, std::string uuid);
    ~RefitWorn();
    RefitWorn(const RefitWorn&) = delete;
    RefitWorn& operator=(const RefitWorn&) = delete;

private:
    Changes& changes_;
    const GameTables& tables_;
    std::string uuid_;
    std::vector<std::pair<std::string, std::string>> wearers_;
};

}  // namespace devserver
