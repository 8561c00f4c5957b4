// The player's own record: the client asks for all of it when a session
// starts ("player.init", which also signs the player in for the day) and
// after a failed exchange ("player.getinfo"),
// and the announcement board the city shows once per login
// ("player.get_board": the world's "board" rows, a row whose "default" is "1"
// opening first; one welcome row when the world has none), and the step the
// tutorial has reached or the feature introductions seen
// ("tutorial.save_progress").
#include "game/foundation/data/GameRules.h"
#include "tools/devserver/GatewayHandlers.h"
#include "tools/devserver/HandlerKit.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace devserver {

using JsonBox::JsonValue;

namespace {

// The most flips of the daily cards a day grants: one a day of the run of
// days signed in on end, up to the flip cards' three lights.
constexpr int kMostDailyFlips = 3;

// A new day's flip cards, when the player has no flip left of the last:
// nine of bonus_daily's bonuses dealt face down ("new_daily_bonus", the
// clock and the player's id the seed), and the day's flips granted
// ("can_get_daily_bonus_num" over "daily_bonus_num" 0).
void dealDailyCards(GatewayContext& context, JsonValue& record, int run)
{
    const JsonValue& view = record;
    if (intOf(view["can_get_daily_bonus_num"]) - intOf(view["daily_bonus_num"]) > 0)
        return;
    std::vector<std::string> ids;
    for (const auto& bonus : context.tables.table("bonus_daily")["bonuslist"]["bonus"].objectOrEmpty())
        ids.push_back(bonus.first);
    if (ids.size() < static_cast<std::size_t>(kDailyFlipCards))
        return;
    SeededDraw draw(static_cast<unsigned long long>(context.now) * 2862933555777941757ULL +
        std::hash<std::string> {}(textOf(view["user"]["uid"])));
    JsonBox::JsonArray dealt;
    for (int i = 0; i < kDailyFlipCards; ++i) {
        const std::size_t pick =
            static_cast<std::size_t>(i) + static_cast<std::size_t>(draw(static_cast<int>(ids.size()) - i));
        std::swap(ids[static_cast<std::size_t>(i)], ids[pick]);
        dealt.push_back(JsonValue(std::atoi(ids[static_cast<std::size_t>(i)].c_str())));
    }
    record["new_daily_bonus"] = JsonValue(std::move(dealt));
    record["can_get_daily_bonus_num"] = run < kMostDailyFlips ? run : kMostDailyFlips;
    record["daily_bonus_num"] = 0;
}

// The sign-in table's calendar ("sing_in": "base"."sing").
const JsonValue& signInCalendar(const GatewayContext& context)
{
    return context.tables.table("sing_in")["base"]["sing"];
}

// A stamp's day as the sign-in tab reads it: the leading digits of its text.
int stampDay(const JsonValue& stamp)
{
    return std::atoi(textOf(stamp["day"]).c_str());
}

// The items of the stamps of day `day` (one to four a stamp, an id "" or
// "0" an empty slot) put into the bag. The sign-in is never refused: while
// the bag is damaged (bagSlots) they wait in the temporary backpack, taken
// into the bag once it can be read.
void payStampItems(GatewayContext& context, Changes& changes, int day)
{
    const bool bagReadable = bagSlots(changes.view()).has_value();
    for (const JsonValue& stamp : signInCalendar(context)["stamp"].arrayOrEmpty()) {
        if (stampDay(stamp) != day)
            continue;
        for (int slot = 1; slot <= 4; ++slot) {
            const JsonValue& item = stamp["item" + std::to_string(slot)];
            const std::string iid = textOf(item["id"]);
            const int count = intOf(item["count"]);
            if (iid.empty() || iid == "0" || count < 1)
                continue;
            if (bagReadable)
                grantItem(changes, iid, count);
            else
                holdReward(changes, iid, count);
        }
    }
}

// The calendar's extra reward, the samurai of "added", is the last stamp's:
// it joins the player on the day the count reaches the calendar's end.
void payExtraReward(GatewayContext& context, Changes& changes, int day)
{
    int lastDay = 0;
    for (const JsonValue& stamp : signInCalendar(context)["stamp"].arrayOrEmpty())
        lastDay = std::max(lastDay, stampDay(stamp));
    const std::string sid =
        textOf(signInCalendar(context)["added"][static_cast<std::size_t>(0)]["samurai_id"]);
    if (lastDay < 1 || day != lastDay || sid.empty() || sid == "0" ||
        !context.tables.row("samuri_base", sid).holdsObject())
        return;
    SeededDraw draw(static_cast<unsigned long long>(context.now) ^
        std::hash<std::string> {}(textOf(changes.view()["user"]["uid"])));
    changes.set({"samuri", newKey(changes.view(), context.now)}, newSamuraiRecord(context.tables, sid, draw));
    collectKind(changes, sid);
}

// A session's start signs the player in for the day: "signin"."num" counts
// the days (on the server's clock) on which the player started one,
// "series_login_days" the run of them on end; the day's flip cards are
// dealt. The day's stamp of the sign-in calendar is paid as it is counted:
// its items go into the bag (and the calendar's extra reward on its last
// day), and the reply's "base_data" shows what came, beside the whole record.
JsonValue signInAndWholeRecord(GatewayContext& context)
{
    JsonValue& record = context.player;
    const long long today = context.now / kDaySeconds;
    const JsonValue& signIn = static_cast<const JsonValue&>(record)["signin"];
    Changes changes(context);
    if (record.holdsObject() && timeOf(signIn["day"]) != today) {
        const int days = clampedSum(intOf(signIn["num"]), 1);
        const bool onEnd = signIn.hasMember("day") && timeOf(signIn["day"]) == today - 1;
        const int run =
            onEnd ? clampedSum(intOf(static_cast<const JsonValue&>(record)["series_login_days"]), 1) : 1;
        changes.set({"signin", "num"}, days);
        changes.set({"signin", "day"}, today);
        record["series_login_days"] = run;
        dealDailyCards(context, record, run);
        payStampItems(context, changes, days);
        payExtraReward(context, changes, days);
    }
    JsonValue data = record;
    data["result"] = 1;
    data["base_data"] = changes.baseData();
    return data;
}

JsonValue wholeRecord(GatewayContext& context)
{
    JsonValue data = context.player;
    data["result"] = 1;
    return data;
}

JsonValue board(GatewayContext& context)
{
    JsonValue data = ok();
    const JsonValue& rows = context.world["board"];
    if (rows.holdsArray()) {
        data["board"]["base"]["base"] = rows;
    } else {
        JsonValue welcome;
        welcome["id"] = "1";
        welcome["default"] = "1";
        welcome["title"] = "Welcome";
        welcome["content"] = "The development server greets you.";
        JsonBox::JsonArray list;
        list.push_back(welcome);
        data["board"]["base"]["base"] = JsonValue(list);
    }
    data["backend_broadcast"] = context.world["backend_broadcast"];
    return data;
}

// The members "tutorial" holds: the step, and the introductions the game's
// panels mark as seen (with those a start record carries).
bool isTutorialMember(const std::string& name)
{
    static const char* const known[] = {"tutorial", "blacksmith", "templechurch", "temple", "church", "lab",
        "dojo", "bagreward", "arena", "samurilist", "samuri", "friendlist", "achievement", "defeated",
        "vassal"};
    for (const char* member : known)
        if (name == member)
            return true;
    return false;
}

// [{"tutorial": step}]: the step reached, a whole number from 0; or
// [{feature: 1}]: the introduction of that feature ("dojo", "lab", ...) has
// been seen. Either is merged into the record's "tutorial" object; a member
// the game never sends is refused.
JsonValue saveTutorialProgress(GatewayContext& context)
{
    const JsonValue& params = context.request[1];
    if (!params.holdsObject() || params.objectOrEmpty().empty())
        return failure(kErrorBadRequest);
    for (const auto& member : params.objectOrEmpty()) {
        if (!isTutorialMember(member.first) || !member.second.holdsInt() || member.second.intOrZero() < 0)
            return failure(kErrorBadRequest);
    }
    Changes changes(context);
    for (const auto& member : params.objectOrEmpty())
        changes.set({"tutorial", member.first}, member.second.intOrZero());
    return changes.reply();
}

}  // namespace

void registerPlayerHandlers(GatewayHandlerTable& table)
{
    table.add("player.init", signInAndWholeRecord, asksTheBagItself());
    table.add("player.getinfo", wholeRecord);
    table.add("tutorial.save_progress", saveTutorialProgress);
    table.add("player.get_board", board);
}

}  // namespace devserver
