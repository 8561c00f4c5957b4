#pragma once

#include <string>

#include "game/foundation/json/JsonBox.h"

// What the tour's actions say, kept apart from the driving so that the line
// and the figures can be checked on plain data.

// One action the tour did on a panel: `before` and `after` are the figure the
// action changes; `failure` is empty when it worked.
struct TourAction {
    std::string what;
    std::string before;
    std::string after;
    std::string failure;
};

// "tour: action ok  <what>: <before> -> <after>\n", or
// "tour: action failed  <what>: <failure>\n".
std::string tourActionLine(const TourAction& action);

// A value of the server's data as text: a string as it stands, a number
// written out; "" for anything else.
std::string textOfValue(const JsonBox::JsonValue& value);

// How many of the item `iid` the player's data `user` holds, over all of its
// entries in "item" (each {"iid", "num"}; the server writes either as a
// string or a number).
int heldItemCount(const JsonBox::JsonValue& user, const std::string& iid);
