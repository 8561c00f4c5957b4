// The vassal positions: the five seats, opened by the headquarters' level,
// a samurai seated on one (coins where another sat) and a position's
// attribute rolled again (soul points); the totals and the achieved skill
// follow from the seats, as the game server derives them. The attribute rows
// come from the game's vassal table.
#include "game/foundation/data/GameRules.h"
#include "tools/devserver/ErrorCodes.h"
#include "tools/devserver/GatewayHandlers.h"
#include "tools/devserver/HandlerKit.h"
#include "tools/devserver/InputRules.h"
#include "tools/devserver/WornItems.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>
namespace devserver {

using JsonBox::JsonArray;
using JsonBox::JsonValue;

namespace {

// The seats, the level that opens each, placing a samurai where another sat
// (coins) and a new roll (soul points): GameRules.h.

// The position number (1 to 5) the request names, 0 when it is none or the
// headquarters has not unlocked it.
int unlockedPosition(const GatewayContext& context)
{
    const int position = intOf(context.request[1]);
    if (position < 1 || position > kVassalSeats)
        return 0;
    const JsonValue& record = context.player;
    if (intOf(record["city"]["hq"]["lv"]) < kVassalSeatOpensAt[position - 1])
        return 0;
    return position;
}

struct Attribute {
    int id;
    std::string type;  // "1" attack, "2" defence, anything else HP
};

std::vector<Attribute> attributes(const GatewayContext& context)
{
    std::vector<Attribute> rows;
    for (const JsonValue& row : context.tables.rows("vassal"))
        rows.push_back({intOf(row["ID"]), textOf(row["type"])});
    return rows;
}

// The bonus a seat gives: its rate's share (in tenths of a per cent) of ten
// times the seated samurai's leadership, so that a seat shows what its
// samurai brings as soon as it is filled.
int seatBonus(const JsonValue& record, const std::string& key, int rate)
{
    return intOf(record["samuri"][key]["led"]) * 10 * rate / 1000;
}

bool isBondAttribute(int id)
{
    return id == 1004 || id == 1008 || id == 1012;
}

// The totals and the achieved skill follow from the positions, as the game
// server derives them after every change.
void recomputeVassalSummary(GatewayContext& context)
{
    JsonValue& vassal = context.player["vassal"];
    const std::vector<Attribute> rows = attributes(context);
    int totals[3] = {0, 0, 0};
    int ids[kVassalSeats] = {0, 0, 0, 0, 0};
    for (int position = 1; position <= kVassalSeats; ++position) {
        const JsonValue& entry = vassal["pos"][std::to_string(position)];
        if (entry.holdsNull())
            continue;
        ids[position - 1] = intOf(entry["id"]);
        int slot = 2;
        for (const Attribute& row : rows)
            if (row.id == ids[position - 1])
                slot = row.type == "1" ? 0 : row.type == "2" ? 1 : 2;
        totals[slot] += intOf(entry["val"]);
    }
    int bonds = 0;
    for (int i = 0; i < kVassalSeats; ++i)
        if (isBondAttribute(ids[i]) && isBondAttribute(ids[(i + 1) % kVassalSeats]))
            ++bonds;
    vassal["addition"]["1"] = totals[0];
    vassal["addition"]["2"] = totals[1];
    vassal["addition"]["3"] = totals[2];
    JsonArray skill;
    if (bonds >= 2)
        skill.push_back(JsonValue(bonds >= 4 ? 3 : bonds - 1));
    vassal["skill"] = JsonValue(std::move(skill));
}

// What changed, in the shape the client merges: the whole "vassal" object
// (an emptied skill list must replace the old one, so it is sent as it is),
// and the player's funds.
JsonValue vassalReply(Changes& changes)
{
    changes.show({"vassal"});
    changes.set({"user", "coin"}, intOf(changes.view()["user"]["coin"]));
    changes.set({"user", "sore"}, intOf(changes.view()["user"]["sore"]));
    changes.show({"samuri"});
    return changes.reply();
}

JsonValue changeVassal(GatewayContext& context)
{
    const int position = unlockedPosition(context);
    const std::string key = context.request[2].stringOrEmpty();
    const std::vector<Attribute> rows = attributes(context);
    Changes changes(context);
    // Refusals read through a const view, so they leave the record as it was.
    const JsonValue& record = changes.view();
    if (position == 0 || key.empty() || record["samuri"][key].holdsNull() || rows.empty())
        return failure(kErrorBadRequest);
    const std::string number = std::to_string(position);
    const JsonValue& held = record["vassal"]["pos"][number];
    const std::string previous = held.holdsNull() ? std::string() : held["sid"].stringOrEmpty();
    const int coins = intOf(record["user"]["coin"]);
    if (!previous.empty() && coins < kVassalPlaceCoins)
        return failure(kErrorNoCoin);
    if (!previous.empty()) {
        changes.set({"user", "coin"}, coins - kVassalPlaceCoins);
        changes.set({"samuri", previous, "duty"}, "");
    }
    // A samurai holds one position: placing it elsewhere frees the old one.
    for (int other = 1; other <= kVassalSeats; ++other) {
        const JsonValue& placed = record["vassal"]["pos"][std::to_string(other)];
        if (other != position && !placed.holdsNull() && placed["sid"].stringOrEmpty() == key)
            changes.set({"vassal", "pos", std::to_string(other), "sid"}, "");
    }
    if (held.holdsNull()) {
        changes.set({"vassal", "pos", number, "id"}, rows.front().id);
        changes.set({"vassal", "pos", number, "rate"}, 100);
    }
    changes.set({"vassal", "pos", number, "sid"}, key);
    // The bonus follows the samurai now seated.
    changes.set({"vassal", "pos", number, "val"},
        seatBonus(record, key, intOf(record["vassal"]["pos"][number]["rate"])));
    changes.set({"samuri", key, "duty"}, "vassal");
    recomputeVassalSummary(context);
    return vassalReply(changes);
}

JsonValue rollVassalAttribute(GatewayContext& context)
{
    const int position = unlockedPosition(context);
    const std::vector<Attribute> rows = attributes(context);
    if (position == 0 || rows.empty())
        return failure(kErrorBadRequest);
    Changes changes(context);
    const JsonValue& record = changes.view();
    const int soul = intOf(record["user"]["sore"]);
    if (soul < kVassalRollSoul)
        return failure(kErrorNoSoul);
    changes.set({"user", "sore"}, soul - kVassalRollSoul);
    // The clock and the position make the roll: different per request, the
    // same for a replayed one.
    unsigned long long seed =
        static_cast<unsigned long long>(context.now) * 2654435761ULL + position * 40503ULL;
    auto next = [&seed](int range) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((seed >> 33) % static_cast<unsigned long long>(range));
    };
    const std::string number = std::to_string(position);
    const JsonValue& entry = record["vassal"]["pos"][number];
    if (entry.holdsNull())
        changes.set({"vassal", "pos", number, "sid"}, "");
    changes.set(
        {"vassal", "pos", number, "id"}, rows[static_cast<size_t>(next(static_cast<int>(rows.size())))].id);
    const int rate = 50 + next(151);
    changes.set({"vassal", "pos", number, "rate"}, rate);
    // The bonus is the rate's share of the placed samurai's leadership, or a
    // flat roll while the position holds nobody.
    const std::string key = record["vassal"]["pos"][number]["sid"].stringOrEmpty();
    const int bonus = key.empty() ? (100 + next(400)) * rate / 1000 : seatBonus(record, key, rate);
    changes.set({"vassal", "pos", number, "val"}, bonus);
    recomputeVassalSummary(context);
    return vassalReply(changes);
}

}  // namespace

void registerVassalsHandlers(GatewayHandlerTable& table)
{
    table.add("vassal.change", changeVassal);
    table.add("vassal.randAttr", rollVassalAttribute);
}

}  // namespace devserver
