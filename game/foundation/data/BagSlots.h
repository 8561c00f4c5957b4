#pragma once

#include <optional>

#include "game/foundation/json/JsonBox.h"

// The most slots a stored bag may name and still be a bag: well past the
// bag's ceiling (kMostBagSlots) and the few slots an older server sold
// beyond it, and far short of what would hold the bag panel for minutes
// building a cell for each. A record naming more was damaged on its way.
constexpr int kMostStoredBagSlots = 1000;

// The slots of a bag as the player's record keeps them: a whole number from
// 0 up to kMostStoredBagSlots, stored as a number or as its digits, past the
// bag's ceiling too (an older server sold slots beyond it, and they stay
// the player's). Nothing for a value that cannot be a count of slots (a
// fraction, other text, below 0, past kMostStoredBagSlots, no value): the
// game and the development server read the bag by this one rule, so a bag
// the server fills is the bag the panels show, and neither takes a damaged
// one for a bag.
std::optional<int> storedBagSlots(const JsonBox::JsonValue& bag);
