/*
 * Reads figures from JSON whose numbers may come as strings or as numbers, by turning both into
 * text first. Entries {"iid": "5", "num": 2} and {"iid": 5, "num": "3"} together hold 5 of item
 * "5".
 */
#include "app/desktop/roadkit/RecordFigures.h"

#include <cstdlib>

std::string textOfValue(const JsonBox::JsonValue& value)
{
    if (value.holdsString())
        return value.stringOrEmpty();
    if (value.holdsInt())
        return std::to_string(value.intOrZero());
    // The cast drops the fraction: 3.9 becomes "3".
    if (value.holdsDouble())
        return std::to_string(static_cast<long long>(value.doubleOrZero()));
    return "";
}

int heldItemCount(const JsonBox::JsonValue& user, const std::string& iid)
{
    // A missing iid also reads as "", so an empty iid would otherwise match such entries.
    if (iid.empty())
        return 0;
    int count = 0;
    for (const auto& entry : user["item"].objectOrEmpty())
        if (textOfValue(entry.second["iid"]) == iid)
            count += std::atoi(textOfValue(entry.second["num"]).c_str());
    return count;
}
