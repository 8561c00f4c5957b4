#pragma once

#include <string>

#include "game/foundation/json/JsonBox.h"

// The figures the tour's visits read from the player's record (the server's
// data), kept apart from the driving so that they can be checked on plain
// data.

// A value of the server's data as text: a string as it stands, a number
// written out; "" for anything else.
std::string textOfValue(const JsonBox::JsonValue& value);

// How many of the item `iid` the player's data `user` holds, over all of its
// entries in "item" (each {"iid", "num"}; the server writes either as a
// string or a number).
int heldItemCount(const JsonBox::JsonValue& user, const std::string& iid);
