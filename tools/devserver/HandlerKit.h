#pragma once
// What every gateway handler writes the same way: its replies, the reading
// of parameters the client sends as text or number, and the change of the
// player's record that the reply's "base_data" must mirror.

#include "game/foundation/json/JsonBox.h"
#include "tools/devserver/GatewayHandlers.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace devserver {

// {"result": 1}
JsonBox::JsonValue ok();
// {"result": 0, "data": code}: the refusal most requests answer with.
JsonBox::JsonValue failure(int code);
// {"result": 0, "err": code}: the refusal of the panels that read "err".
JsonBox::JsonValue failureWithErr(int code);

// A whole number given as a number or as text (0 for anything else).
int intOf(const JsonBox::JsonValue& value);
// Text given as text or as a whole number ("" for anything else).
std::string textOf(const JsonBox::JsonValue& value);

// What a request changes in the player's record, written to the record and
// to the reply's "base_data" by the same call, so the client's merged copy
// and the server's record cannot drift apart. Paths name members from the
// record's top: {"samuri", key, "exp"}.
class Changes {
public:
    using Path = std::initializer_list<std::string>;

    explicit Changes(GatewayContext& context) : record_(context.player) { }

    // Sets the member in the record and in "base_data".
    void set(Path path, JsonBox::JsonValue value);
    // Removes the member from the record; "base_data" carries a null, which
    // removes it from the client's copy.
    void remove(Path path);
    // Puts the record's present value of the member into "base_data": for
    // a member written by code that changes the record itself.
    void show(Path path);

    // The record, read only: reading through it never inserts a member.
    const JsonBox::JsonValue& view() const { return record_; }
    // The record to change by hand (follow with show()).
    JsonBox::JsonValue& record() { return record_; }
    const JsonBox::JsonValue& baseData() const { return baseData_; }

    // {"result": 1, "base_data": the changes} ("base_data" an empty object
    // when nothing changed).
    JsonBox::JsonValue reply() const;

private:
    static JsonBox::JsonValue& at(JsonBox::JsonValue& root, Path path);

    JsonBox::JsonValue& record_;
    JsonBox::JsonValue baseData_ = JsonBox::JsonValue(JsonBox::JsonObject());
};

// Puts `num` of item `iid` in the player's bag: onto the first entry of that
// item, else into a new one; "base_data" carries the whole entry.
void grantItem(Changes& changes, const std::string& iid, int num);

}  // namespace devserver
