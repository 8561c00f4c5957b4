/*
 * Brings an integer, a double or a string of digits to one double, then accepts only whole numbers
 * in range.
 */
#include "game/foundation/data/BagSlots.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

std::optional<int> storedBagSlots(const JsonBox::JsonValue& bag)
{
    double slots = -1;
    if (bag.holdsInt()) {
        slots = bag.intOrZero();
    } else if (bag.holdsDouble()) {
        slots = bag.doubleOrZero();
    } else if (bag.holdsString()) {
        const std::string text = bag.stringOrEmpty();
        if (!text.empty() &&
            std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
            slots = std::strtod(text.c_str(), nullptr);
    }
    // The negated test also refuses NaN; "30" gives 30, while 2.5 and "1001" give nothing.
    if (!(slots >= 0) || slots > kMostStoredBagSlots || std::floor(slots) != slots)
        return std::nullopt;
    return static_cast<int>(slots);
}
