#pragma once
// The player's side of a fight, shared by the handlers that fight battles
// (the campaign's and the arena's).
#include <string>
#include <vector>

#include "game/foundation/json/JsonBox.h"
#include "tools/fixtures/BattleRecords.h"

namespace devserver {

class Changes;
class GameTables;

// The player's formation: slots "1" … "9" naming samurai of "samuri" (read
// without inserting anything into the record); index 0 is unused.
std::vector<std::string> formationKeys(const JsonBox::JsonValue& player);
bool hasFormation(const JsonBox::JsonValue& player);
// The formation as a battle side. Troops a samurai lacks are refilled from
// the population as far as it goes, in the record and in `changes`.
fixtures::BattleSide playerSide(Changes& changes);
// What a battle leaves the player's formation: each samurai keeps what it
// brought (`brought`, the side playerSide made) of the troops the battle
// left it, never more, into `changes`; the record's losses become the
// troops brought and not kept. A side that brings no troops sends its first
// samurai in at full strength, as the battle plays it: those troops were
// never the player's, so they are neither kept nor counted lost.
void keepTroopsBrought(Changes& changes, const fixtures::BattleSide& brought, fixtures::BattleRecord& record);
// The other side of a fight between two players wears red, as the
// campaign's enemies do: each troop becomes its red twin of the soldier
// table (the same figures under "9" + its id) where the table has one.
void dressAsRival(fixtures::BattleSide& side, const GameTables& tables);

}  // namespace devserver
