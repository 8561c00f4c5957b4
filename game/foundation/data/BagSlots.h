#pragma once

#include <optional>

#include "game/foundation/json/JsonBox.h"

// The slots of a bag as the player's record keeps them: a whole number from
// 0 up, stored as a number or as its digits, past the bag's ceiling too (an
// older server sold slots beyond it, and they stay the player's); a count
// past what an int holds counts as the largest int. Nothing for a value
// that cannot be a count of slots (a fraction, other text, below 0, no
// value): the game and the development server read the bag by this one
// rule, so a bag the server fills is the bag the panels show.
std::optional<int> storedBagSlots(const JsonBox::JsonValue& bag);
