#pragma once

#include "game/foundation/json/JsonBox.h"

#include <string>

// How every screen reads the static data: a row of a table by its id, a text
// of the string table, dotted versions, UTF-8 characters and the values of
// the route configuration. Nothing here keeps state or fails loudly: a missing
// row, key or column gives null, "", 0 or the row count.
//
// `rows` is the value that holds a table's rows (for most tables
// table["base"]["base"]). A row's id is its "ID", or else its "id", compared
// as text byte for byte: an id stored as a number reads as "" and matches no
// key, and the empty key matches no row. Rows are scanned from the first; the
// first match wins.

// A copy of the first matching row; null when none matches.
JsonBox::JsonValue findRowById(const JsonBox::JsonValue& rows, const std::string& key);
JsonBox::JsonValue findRowById(const JsonBox::JsonValue& rows, int key);

// The first matching row inside the table (valid while the table is not
// changed); null when none matches, an empty table included.
JsonBox::JsonValue* getRowById(JsonBox::JsonValue& rows, const std::string& key);
JsonBox::JsonValue* getRowById(JsonBox::JsonValue& rows, int key);
const JsonBox::JsonValue* getRowById(const JsonBox::JsonValue& rows, const std::string& key);
const JsonBox::JsonValue* getRowById(const JsonBox::JsonValue& rows, int key);

// Position of the first matching row; the number of rows when none matches.
int getRowIndexById(const JsonBox::JsonValue& rows, const std::string& key);

// The string table's text of `key` in the current language; "" when the key
// or its column is missing.
std::string getLocalizedString(const std::string& key);

// The name of item `id` in the current language; "" for an unknown item.
std::string itemName(const std::string& id);

// 1 when version a is greater, -1 when smaller, 0 otherwise. Parts between
// dots are numbers (atoi); runs of dots count as one; only the parts both
// versions have are compared, so 1.2 and 1.2.5 are equal; a version without
// parts compares equal to anything.
int compareVersion(const std::string& a, const std::string& b);

// Appends each UTF-8 character of `text` (up to its first NUL) to `out` as a
// string value; returns how many were appended. A character cut short at the
// end keeps the bytes that are there; a byte that cannot start a character is
// appended on its own.
int splitUtf8Chars(const char* text, JsonBox::JsonArray& out);
inline int splitUtf8Chars(const std::string& text, JsonBox::JsonArray& out)
{
    return splitUtf8Chars(text.c_str(), out);
}

// Values of the route configuration; "" when the script lacks the global or
// cannot be run.
std::string getFromThirdPlatformId();
std::string getProtocolType();
std::string getLoginPhp();
std::string getChannelType();
std::string getGameAnalyticsChannelId();

// A place to trace a value while debugging: formats it and drops the text.
void logJsonValue(const std::string& label, const JsonBox::JsonValue& value);

// What the lookups that hand out a reference give for something the table
// does not hold: a null value, made null again each time it is handed out, so
// a caller's write to it never reaches the next caller.
JsonBox::JsonValue& sharedNullValue();
