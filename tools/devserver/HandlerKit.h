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

// A whole number given as a number or as text (0 for anything else; text
// beyond the range of int is held at its nearest end).
int intOf(const JsonBox::JsonValue& value);
// a + b worked out in 64 bits and held within [0, INT_MAX]: what a balance
// or a count becomes, so that no sum wraps round and none goes below zero.
int clampedSum(long long a, long long b);
// A time on the server's clock (or any whole number in 64 bits) given as a
// number or as text; 0 for anything else. Times past 2038 are beyond int:
// every time a record holds is read here and written as a long long.
long long timeOf(const JsonBox::JsonValue& value);
// Text given as text or as a whole number ("" for anything else).
std::string textOf(const JsonBox::JsonValue& value);

constexpr long long kDaySeconds = 86400;

// What a request changes in the player's record, written to the record and
// to the reply's "base_data" by the same call, so the client's merged copy
// and the server's record cannot drift apart. Paths name members from the
// record's top: {"samuri", key, "exp"}.
class Changes {
public:
    using Path = std::initializer_list<std::string>;

    explicit Changes(GatewayContext& context)
        : record_(context.player), now_(context.now), tables_(context.tables)
    { }

    // Sets the member in the record and in "base_data".
    void set(Path path, JsonBox::JsonValue value);
    // Removes the member from the record; "base_data" carries a null, which
    // removes it from the client's copy.
    void remove(Path path);
    // Puts the record's present value of the member into "base_data": for
    // a member written by code that changes the record itself.
    void show(Path path);
    // Puts element `index` of the record's array `member` into "base_data"
    // as {member: {"<index>": element}}, which the client merges into its
    // copy of the array at that place: one changed element, not the array.
    void showElement(const std::string& member, std::size_t index);

    // The record, read only: reading through it never inserts a member.
    const JsonBox::JsonValue& view() const { return record_; }
    // The record to change by hand (follow with show()).
    JsonBox::JsonValue& record() { return record_; }
    const JsonBox::JsonValue& baseData() const { return baseData_; }
    // The request's time on the server's clock.
    long long now() const { return now_; }
    // The game's tables the request is answered from.
    const GameTables& tables() const { return tables_; }

    // {"result": 1, "base_data": the changes} ("base_data" an empty object
    // when nothing changed).
    JsonBox::JsonValue reply() const;

private:
    static JsonBox::JsonValue& at(JsonBox::JsonValue& root, Path path);

    JsonBox::JsonValue& record_;
    long long now_;
    const GameTables& tables_;
    JsonBox::JsonValue baseData_ = JsonBox::JsonValue(JsonBox::JsonObject());
};

// The level an item has when it is given: the item table's "lv" for the
// kind, 0 for a kind the table gives no level (cards, materials, pieces).
int itemLevel(const GameTables& tables, const std::string& iid);

// The key of the bag's stack that `iid` joins when it is given: the first
// entry of that kind at the level it is given (itemLevel) that no forge or
// evolution made an entry of its own; "" when the bag has none.
std::string stackOf(const JsonBox::JsonValue& record, const GameTables& tables, const std::string& iid);

// Every item the player is given goes into the bag through here, whatever
// gives it (a battle, a sweep, the sign-in, a purchase, a task, a reward
// taken from the temporary backpack, the market): `num` of item `iid` join
// its stack (stackOf), else a new entry (newKey) at the level the item
// table gives; "base_data" carries the whole entry. A request that calls it
// is registered as one that gives (givesItems, or asksTheBagItself when it
// asks bagSlots itself), so that it never fills a damaged bag.
void grantItem(Changes& changes, const std::string& iid, int num);

// A reward that waits in the temporary backpack until the player takes it
// (grantItem then puts it into the bag): a new entry (newKey) of `num` of
// `iid` at the level the item table gives, as the bag will hold it.
// Answers the entry's key.
std::string holdReward(Changes& changes, const std::string& iid, int num);

// The key of a new entry of the record's "item", "samuri", "tmp_backpack"
// or "mail" (its "mail_id"): 24 hexadecimal digits that no entry of any of
// the four uses, so an entry that moves from one to another (a reward taken
// into the bag) never lands on another's key. Every handler that adds an
// entry takes its key from here.
std::string newKey(const JsonBox::JsonValue& record, long long now);

// The numbers a handler draws from a seed (a linear congruential sequence),
// so that one request always draws the same.
class SeededDraw {
public:
    explicit SeededDraw(unsigned long long seed) : m_seed(seed) { }
    // The next number, from 0 up to `range` - 1.
    int operator()(int range);

private:
    unsigned long long m_seed;
};

// A new samurai of kind `sid` as a draw makes one: level 1, the hit points
// of its kind's row, the fighting figures drawn, free and unlocked.
JsonBox::JsonValue newSamuraiRecord(const GameTables& tables, const std::string& sid, SeededDraw& draw);

// A samurai of kind `sid` joined the player: the collection book's entry of
// that kind (the first in key order whose "sid" is `sid`) counts one more,
// or a new entry, still unseen ("is_show" 1), enters the book.
void collectKind(Changes& changes, const std::string& sid);

// The arena opened for a player whose record holds none: a league record
// with today's rivals dealt from the world's players, and a challenge
// record with its energy and credits, all at a newcomer's figures.
void openArena(GatewayContext& context, Changes& changes);

// Gives every kind the record holds a seen entry in the collection book
// when it has none: a start record lists its samurai, the book follows.
void collectHeldKinds(JsonBox::JsonValue& record);

}  // namespace devserver
