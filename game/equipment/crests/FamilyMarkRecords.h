#pragma once

#include <set>
#include <string>

#include "game/foundation/data/CrestRules.h"
#include "game/foundation/json/JsonBox.h"

// The player's family crests as the crest panels read them: identical crests
// grouped into rows and levels from the experience table. The experience a
// material gives and the success rate and price of a smelt, which the
// development server keeps too, are CrestRules.h's.

// Rows of identical crests (same kind, level and experience), each a copy of
// its first crest's record with "sid", the keys of its crests in key order,
// at most 100 of them. Keys in `leftOut` are skipped; with `ownRowForInUse`
// the crest `inUse` has a row of its own marked "using": true.
JsonBox::JsonValue groupFamilyMarks(const JsonBox::JsonValue& family, const std::string& inUse,
    const std::set<std::string>& leftOut, bool ownRowForInUse);

// The level `experience` reaches by the experience table: the first level n
// whose total T(n) is above it, at most 55; 1 with an empty table.
int getFamilyMarkLevelForExp(int experience);
// The experience at which `level` starts: T(level − 1); 30 below level 2.
int getFamilyMarkLevelStartExp(int level);
// T(level) of the experience table; 0 when the table has no such level.
int getFamilyMarkTotalExp(int level);

// The progress of a crest of `level` and `experience` within its level, as
// the list and the detail show it: the bar in per cent (1 when the level's
// span is empty) and the text "have/need" ("-/-" for an empty span).
float familyMarkProgressPercent(int level, int experience);
std::string familyMarkProgressText(int level, int experience);
