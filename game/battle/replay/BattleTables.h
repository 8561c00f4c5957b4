#pragma once

#include <string>

#include "game/foundation/json/JsonBox.h"

// How the battle reads its record and the static tables. Everything here
// reads without inserting: the record and the tables are shared, and a
// damaged record must not grow them. A missing member reads as null, a null
// number as 0, a null text as "" and a null list as empty.

// A number stored as an int, a double (truncated) or a decimal text.
int tableInt(const JsonBox::JsonValue& value);
// A number stored as an int or a double; 0 for anything else.
double tableReal(const JsonBox::JsonValue& value);
// A text, or the decimal text of an int.
std::string tableText(const JsonBox::JsonValue& value);

// The row of a table with a "dict" index (id text -> row position): an id
// the index lacks reads row 0.
int tableRowIndex(const JsonBox::JsonValue& table, const std::string& id);
const JsonBox::JsonValue& tableRow(const JsonBox::JsonValue& table, const std::string& id);
const JsonBox::JsonValue& tableRowAt(const JsonBox::JsonValue& table, int index);

// The language suffix of localised columns ("_sc").
std::string languageSuffix();

// The number of the player's skip items: the "num" of the first bag entry,
// in key order, whose "iid" is the skip item; 0 without one. `key`, when
// given, receives that entry's key ("" without one).
int skipItemCount(std::string* key = nullptr);

// A colour handed over as an int: red in the lowest byte.
struct BattleColour {
    unsigned char r, g, b;
};
BattleColour colourFromInt(int packed);
int packColour(int r, int g, int b);

// a + b held to the int range: figures from a damaged record may be huge.
int addClamped(long long a, long long b);
