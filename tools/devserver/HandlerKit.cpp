/*
 * Gives request handlers their shared steps: a Changes object opened on the request writes an edit
 * both to the player's record and to the reply's "base_data", and reply() wraps the result.
 * Granting items, holding rewards and collecting kinds build on it, either joining an entry
 * already held or asking for an unused key. Lookups go through const references, because the
 * writable [] creates missing members. A new entry's key has to be worked out before its first
 * write, since the key generators count what the record holds.
 */
#include "tools/devserver/HandlerKit.h"

#include "game/foundation/data/GameRules.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace devserver {

using JsonBox::JsonValue;

JsonValue ok()
{
    JsonValue data;
    data["result"] = 1;
    return data;
}

JsonValue failure(int code)
{
    JsonValue data;
    data["result"] = 0;
    data["data"] = code;
    return data;
}

JsonValue failureWithErr(int code)
{
    JsonValue data;
    data["result"] = 0;
    data["err"] = code;
    return data;
}

int intOf(const JsonValue& value)
{
    if (value.holdsString()) {
        // On overflow strtoll stops at its own 64-bit ends, so longer text is clamped as well:
        // "3000000000" gives 2147483647, "12abc" gives 12, and text that starts with no number
        // gives 0.
        const long long read = std::strtoll(value.stringOrEmpty().c_str(), nullptr, 10);
        return static_cast<int>(read < INT_MIN ? INT_MIN : read > INT_MAX ? INT_MAX : read);
    }
    return value.intOrZero();
}

long long timeOf(const JsonValue& value)
{
    if (value.holdsString()) {
        // strtoll sets errno on overflow but does not reset it on success, so an old ERANGE would
        // turn a good time into 0. Unlike in intOf, a number too long for 64 bits becomes 0, not
        // the nearest end.
        errno = 0;
        const long long read = std::strtoll(value.stringOrEmpty().c_str(), nullptr, 10);
        return errno == ERANGE ? 0 : read;
    }
    return value.wholeOrZero();
}

int clampedSum(long long a, long long b)
{
    // Both fit in 63 bits here: every figure of a record or a table is an int.
    const long long sum = a + b;
    return static_cast<int>(sum < 0 ? 0 : sum > INT_MAX ? INT_MAX : sum);
}

std::string textOf(const JsonValue& value)
{
    return value.holdsInt() ? std::to_string(value.intOrZero()) : value.stringOrEmpty();
}

JsonValue& Changes::at(JsonValue& root, Path path)
{
    JsonValue* node = &root;
    for (const std::string& key : path)
        node = &(*node)[key];
    return *node;
}

void Changes::set(Path path, JsonValue value)
{
    at(baseData_, path) = value;
    at(record_, path) = std::move(value);
}

void Changes::remove(Path path)
{
    // An empty path has no last key to step back to.
    if (path.size() == 0)
        return;
    // The parent is looked up without inserting anything on the way.
    const JsonValue* parent = &record_;
    auto last = path.end() - 1;
    for (auto key = path.begin(); key != last && parent; ++key)
        parent = parent->findMember(*key);
    // The second walk uses the creating [], so it starts only once every step is known to exist;
    // removing an absent member leaves the record as it was.
    if (parent && parent->hasMember(*last)) {
        JsonValue* writable = &record_;
        for (auto key = path.begin(); key != last; ++key)
            writable = &(*writable)[*key];
        writable->objectRef().erase(*last);
    }
    at(baseData_, path) = JsonValue();
}

void Changes::show(Path path)
{
    // Once a step is missing the node stays null, and the reply then carries a null, as it does
    // after remove().
    const JsonValue* node = &record_;
    for (const std::string& key : path)
        node = node ? node->findMember(key) : nullptr;
    at(baseData_, path) = node ? *node : JsonValue();
}

void Changes::showElement(const std::string& member, std::size_t index)
{
    const JsonValue& array = static_cast<const JsonValue&>(record_)[member];
    baseData_[member][std::to_string(index)] = array[index];
}

JsonValue Changes::reply() const
{
    JsonValue data = ok();
    data["base_data"] = baseData_;
    return data;
}

int itemLevel(const GameTables& tables, const std::string& iid)
{
    return std::max(0, intOf(tables.row("item_base", iid)["lv"]));
}

std::string stackOf(const JsonValue& record, const GameTables& tables, const std::string& iid)
{
    const int level = itemLevel(tables, iid);
    for (const auto& entry : record["item"].objectOrEmpty()) {
        const JsonValue& held = entry.second;
        // The level must match exactly and the mere presence of "evolution" rules an entry out,
        // whatever its value. With a table level of 1, an entry of the same kind at level 3 is
        // passed over.
        if (textOf(held["iid"]) == iid && intOf(held["lv"]) == level && !held.hasMember("evolution"))
            return entry.first;
    }
    return "";
}

void grantItem(Changes& changes, const std::string& iid, int num)
{
    std::string key = stackOf(changes.view(), changes.tables(), iid);
    if (!key.empty()) {
        changes.set({"item", key, "num"}, clampedSum(intOf(changes.view()["item"][key]["num"]), num));
    } else {
        // Asked for once and kept: after the first set() the record holds one entry more, and a
        // second call would give another key.
        key = newKey(changes.view(), changes.now());
        changes.set({"item", key, "iid"}, iid);
        changes.set({"item", key, "num"}, clampedSum(0, num));
        changes.set({"item", key, "lv"}, itemLevel(changes.tables(), iid));
    }
    // For a joined stack only "num" has been mirrored so far; this replaces it with the whole
    // entry.
    changes.show({"item", key});
}

std::string holdReward(Changes& changes, const std::string& iid, int num)
{
    // No stack is looked for, so two rewards of one kind wait as two entries.
    const std::string key = newKey(changes.view(), changes.now());
    changes.set({"tmp_backpack", key, "iid"}, iid);
    changes.set({"tmp_backpack", key, "num"}, clampedSum(0, num));
    changes.set({"tmp_backpack", key, "lv"}, itemLevel(changes.tables(), iid));
    return key;
}

int SeededDraw::operator()(int range)
{
    // The product wraps modulo 2^64 by design. The result comes from the top 31 bits, which fit an
    // int and vary better than the low bits of such a sequence. `range` must be at least 1, as it
    // is the divisor.
    m_seed = m_seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((m_seed >> 33) % static_cast<unsigned long long>(range));
}

JsonValue newSamuraiRecord(const GameTables& tables, const std::string& sid, SeededDraw& draw)
{
    const int hp = tables.figure("samuri_base", sid, "HP");
    JsonValue samurai;
    samurai["sid"] = sid;
    samurai["tid"] = "1001";
    samurai["lv"] = 1;
    samurai["exp"] = 0;
    samurai["hp"] = hp;
    samurai["mhp"] = hp;
    // The order of the draws is part of the result: a draw added or moved here changes the later
    // figures for the same seed. draw(60) gives 0 to 59, so "atk" runs from 40 to 99.
    samurai["atk"] = 40 + draw(60);
    samurai["def"] = 30 + draw(40);
    samurai["led"] = 40 + draw(50);
    samurai["pow"] = 40 + draw(50);
    samurai["int"] = 40 + draw(50);
    samurai["duty"] = "";
    samurai["is_locked"] = 0;
    samurai["promotion"] = 0;
    return samurai;
}

std::string newKey(const JsonValue& record, long long now)
{
    const JsonValue& items = record["item"];
    const JsonValue& samurai = record["samuri"];
    const JsonValue& waiting = record["tmp_backpack"];
    const JsonBox::JsonArray& mails = record["mail"].arrayOrEmpty();
    // Counting from the number of entries plus one usually finds a free key at once: 3 items, 2
    // samurai and 1 mail start at 7. Entries removed earlier can leave that number in use, hence
    // the test and the next try.
    for (unsigned long long n = items.size() + samurai.size() + waiting.size() + mails.size() + 1;; ++n) {
        char key[32];
        // The mask keeps the time at 8 digits; with 16 for the number and the closing NUL, 25 of
        // the 32 bytes are used.
        std::snprintf(
            key, sizeof key, "%08llx%016llx", static_cast<unsigned long long>(now) & 0xffffffffULL, n);
        bool taken = items.hasMember(key) || samurai.hasMember(key) || waiting.hasMember(key);
        for (const JsonValue& mail : mails)
            taken = taken || textOf(mail["mail_id"]) == key;
        if (!taken)
            return key;
    }
}

namespace {

// The key of the collection book's first entry for kind `sid`, or "".
std::string collectionKeyOf(const JsonValue& book, const std::string& sid)
{
    for (const auto& entry : book.objectOrEmpty())
        if (textOf(entry.second["sid"]) == sid)
            return entry.first;
    return "";
}

// A key the collection book does not use yet: "c" and a number.
std::string newCollectionKey(const JsonValue& book)
{
    // The size alone is not enough after a removal: a book of "c1" and "c3" starts at "c3", finds
    // it taken and answers "c4".
    for (std::size_t n = book.size() + 1;; ++n) {
        const std::string key = "c" + std::to_string(n);
        if (!book.hasMember(key))
            return key;
    }
}

}  // namespace

void collectKind(Changes& changes, const std::string& sid)
{
    // This refers into the live record, so the count and the new key below are both read from it
    // before set() writes.
    const JsonValue& book = changes.view()["samurai_collect"];
    const std::string held = collectionKeyOf(book, sid);
    if (!held.empty()) {
        changes.set({"samurai_collect", held, "num"}, clampedSum(intOf(book[held]["num"]), 1));
        return;
    }
    JsonValue entry;
    entry["sid"] = sid;
    entry["is_show"] = 1;
    entry["num"] = 1;
    changes.set({"samurai_collect", newCollectionKey(book)}, entry);
}

void collectHeldKinds(JsonValue& record)
{
    if (!record.holdsObject())
        return;
    // The kinds are copied out first, because the loop below writes to the record they are read
    // from.
    std::vector<std::string> kinds;
    for (const auto& samurai : static_cast<const JsonValue&>(record)["samuri"].objectOrEmpty())
        kinds.push_back(textOf(samurai.second["sid"]));
    for (const std::string& sid : kinds) {
        // Looked up afresh each round, so a kind held twice finds the entry its first samurai made
        // and "num" stays 1.
        const JsonValue& book = static_cast<const JsonValue&>(record)["samurai_collect"];
        if (sid.empty() || !collectionKeyOf(book, sid).empty())
            continue;
        const std::string key = newCollectionKey(book);
        JsonValue entry;
        entry["sid"] = sid;
        entry["is_show"] = 0;
        entry["num"] = 1;
        record["samurai_collect"][key] = entry;
    }
}

}  // namespace devserver
