#pragma once

#include <string>

#include "game/foundation/json/JsonBox.h"

// What a battle record may hold before the battle refuses it. A real battle
// runs to some thirty rounds, each with a few units and a few skills a list;
// the bounds are far above that, and still keep a record from the server
// from asking for hours of play or hundreds of thousands of effects in one
// phase (the counter phase shows every on-hit skill on every target for
// every acting unit). A refused record plays as an empty one: no rounds, the
// result at once.
class BattleRecordBounds {
public:
    // Entries of "base"."run".
    static constexpr int kMaxRounds = 1000;
    // Entries of u[0] and u[1], of c[3] and of the per-unit lists c[5] … c[8].
    static constexpr int kMaxUnitsPerList = 32;
    // Skill ids in one step list: c[0], c[1], c[2], c[4] and each c[3][j].
    static constexpr int kMaxStepsPerList = 16;

    // Whether the record's rounds stay within the bounds; when not, `why`
    // (when given) says where. Members that are not lists count as empty,
    // as the battle reads them.
    static bool accepts(const JsonBox::JsonValue& record, std::string* why = nullptr);
};
