#pragma once

#include "game/foundation/json/JsonBox.h"
#include "tools/devserver/GameTables.h"

#include <string>

namespace devserver {

// The record new accounts start from: `contentDir`/players/`name`.json. A
// record that holds only "grow" ({"from": NAME, "items": N, "samurai": M})
// is the record NAME grown to N bag entries and M samurai (see grownRecord),
// so a player at scale needs no hand-written file of hundreds of entries.
// Null when the file (or the record it grows) cannot be read, or grows
// itself.
JsonBox::JsonValue loadStartRecord(
    const std::string& contentDir, const std::string& name, const GameTables& tables);

// `base` with bag entries and samurai added until it holds `items` and
// `samurai` of them (never fewer than it had), every id a row of the game's
// tables: one stack of each stackable item kind the bag lacks, then pieces
// of equipment and horses of varied levels; samurai of each kind of
// samuri_base in turn, leading the troops the base's samurai lead, their
// levels agreeing with their experience. Keys never repeat one in use; the
// bag and the samurai base are made large enough to hold them and a little
// more (the bag no larger than the 400 slots a player can unlock).
JsonBox::JsonValue grownRecord(
    const JsonBox::JsonValue& base, int items, int samurai, const GameTables& tables);

}  // namespace devserver
