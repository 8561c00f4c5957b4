/*
 * Checks a sign-in's pay by comparing two readings of the server's player record. before() stores
 * the counted sign-in days and the bag's item counts; after() reads the record again, turns the
 * two bags into gains and holds them against the calendar's stamp for the day now counted. It has
 * to run in that order, since after() returns an empty line unless the last before() got a record.
 */
#include "app/desktop/roads/days/SignInWatch.h"

#include <cstdlib>
#include <memory>

#include "app/desktop/roadkit/LedgerWatch.h"
#include "app/desktop/roadkit/SceneNodes.h"
#include "game/foundation/data/DatModule.h"

using JsonBox::JsonValue;

ItemCounts itemCountsOf(const JsonValue& items)
{
    ItemCounts counts;
    for (const auto& entry : items.objectOrEmpty()) {
        const JsonValue& iid = entry.second["iid"];
        const std::string kind = iid.holdsInt() ? std::to_string(iid.intOrZero()) : iid.stringOrEmpty();
        // Assigned rather than added: the count is asked for the kind over the whole bag, so a
        // second entry of the same kind must not add it again.
        counts[kind] = ledgerItemCount(items, kind);
    }
    return counts;
}

ItemCounts itemGains(const ItemCounts& before, const ItemCounts& after)
{
    ItemCounts gains;
    for (const auto& kind : after) {
        const auto was = before.find(kind.first);
        const long long gain = kind.second - (was == before.end() ? 0 : was->second);
        if (gain != 0)
            gains[kind.first] = gain;
    }
    // Kinds gone from the bag altogether are missed by the loop above. With 3 before and no entry
    // after, the gain is -3.
    for (const auto& kind : before)
        if (!after.count(kind.first) && kind.second != 0)
            gains[kind.first] = -kind.second;
    return gains;
}

ItemCounts stampItems(const JsonValue& calendar, long long day)
{
    ItemCounts items;
    for (const JsonValue& stamp : calendar["base"]["sing"]["stamp"].arrayOrEmpty()) {
        if (std::atoll(stamp["day"].stringOrEmpty().c_str()) != day)
            continue;
        for (int slot = 1; slot <= 4; ++slot) {
            const JsonValue& item = stamp["item" + std::to_string(slot)];
            const std::string iid = item["id"].stringOrEmpty();
            const long long count = std::atoll(item["count"].stringOrEmpty().c_str());
            // Slots without a real item or a positive count are passed over, so no zero entry can
            // upset the map comparison in after(). The same item in two slots is summed: 2 and 3
            // give 5.
            if (!iid.empty() && iid != "0" && count > 0)
                items[iid] += count;
        }
    }
    return items;
}

std::string itemCountsText(const ItemCounts& counts)
{
    std::string text;
    for (const auto& kind : counts)
        text += (text.empty() ? "" : ", ") + kind.first + " x" + std::to_string(kind.second);
    return text.empty() ? "nothing" : text;
}

namespace {

// The player the game server's login named (its "player_data"), before the
// session's data has come.
std::string loginUid()
{
    const JsonValue& uid =
        static_cast<const JsonValue&>(DatModule::sharedDatModule()->_loginData)["data"]["player_data"]["uid"];
    return uid.holdsInt() ? std::to_string(uid.intOrZero()) : uid.stringOrEmpty();
}

}  // namespace

bool SignInWatch::before()
{
    JsonValue record;
    m_read = ServerControl::fromEnvironment().playerRecord(loginUid(), record);
    long long days = 0;
    m_days = m_read && ledgerFigureAt(record, "signin.num", days) ? days : 0;
    m_items = itemCountsOf(record["item"]);
    return m_read;
}

std::string SignInWatch::after()
{
    if (!m_read)
        return "";
    // One reading serves one check: a second call returns "" until before() succeeds again.
    m_read = false;
    const std::shared_ptr<JsonValue> read = roadkit::serverRecord();
    if (!read) {
        runLedger().note("the sign-in", "the server gives no record of the player once the city shows");
        return "";
    }
    const JsonValue& record = *read;
    long long days = 0;
    ledgerFigureAt(record, "signin.num", days);
    const ItemCounts gained = itemGains(m_items, itemCountsOf(record["item"]));
    // An unchanged day count means no new sign-in was counted, so the expected pay is empty and
    // any change in the bag is a difference.
    const ItemCounts stamp = days == m_days
        ? ItemCounts()
        : stampItems(static_cast<const JsonValue&>(DatModule::sharedDatModule()->_singIn), days);
    const std::string day = "the sign-in of day " + std::to_string(days);
    runLedger().note(day,
        gained == stamp ? ""
                        : "the bag gained " + itemCountsText(gained) + ", the calendar's stamp gives " +
                itemCountsText(stamp));
    return day + (days == m_days ? " (counted before)" : "") + ": the bag gained " + itemCountsText(gained) +
        ", the stamp gives " + itemCountsText(stamp);
}
