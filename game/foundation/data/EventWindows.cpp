// Questions about the game's state that several screens ask the data module:
// is a weekly event open, how strong is the formation, and is an instance
// attack waiting for its second team.
#include "game/foundation/data/DatModule.h"

#include "engine/base/CCTime.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TimeFormats.h"

#include <cstdlib>
#include <ctime>
#include <string>

using JsonBox::JsonValue;

namespace {

constexpr long kWeek = 604800;

// Local time of "%Y/%m/%d %H:%M:%S" read into a zeroed broken-down time
// without daylight saving; -1 when the text does not parse.
long localTime(const std::string& text)
{
    std::tm parts {};
    const char* end = strptime(text.c_str(), "%Y/%m/%d %H:%M:%S", &parts);
    if (!end)
        return -1;
    parts.tm_isdst = 0;
    return static_cast<long>(std::mktime(&parts));
}

}  // namespace

bool DatModule::isEventOpen(const std::string& id)
{
    const JsonValue& events = _events;
    const JsonValue* row = nullptr;
    for (const JsonValue& candidate : events["event"]["base"].arrayOrEmpty()) {
        if (candidate["id"].stringOrEmpty() == id) {
            row = &candidate;
            break;
        }
    }
    if (!row)
        return false;
    const JsonValue& isOpen = (*row)["isOpen"];
    if (isOpen.holdsNull() || std::atoi(isOpen.stringOrEmpty().c_str()) == 0)
        return false;

    const std::string date = (*row)["date"].stringOrEmpty();
    const long start = localTime(date + " " + (*row)["startTime"].stringOrEmpty());
    const long end = localTime(date + " " + (*row)["endTime"].stringOrEmpty());
    if (start < 0 || end < 0)
        return false;

    engine::ccTimeValue clock {};
    engine::ccGetTimeOfDay(&clock, nullptr);
    const long now = static_cast<long>(clock.tv_sec);
    const long weeks = static_cast<long>(static_cast<float>(now - start) / 604800.0f);
    const long windowStart = start + weeks * kWeek;
    const long windowEnd = end + weeks * kWeek;
    return getSecondsSinceServerTime(windowEnd) < 0 && windowStart <= now && now <= windowEnd;
}

int DatModule::getCorpPower()
{
    const JsonValue& player = _userDataServer;
    const JsonValue& samuraiRows = static_cast<const JsonValue&>(_samuriBase)["base"]["base"];
    int power = 0;
    for (int slot = 0; slot <= 8; ++slot) {
        const std::string uid = player["corp"][std::to_string(slot)].stringOrEmpty();
        if (uid.empty())
            continue;
        // A slot naming a samurai the player or the table does not have adds
        // no strength (an empty id would match a row without one).
        const JsonValue& samurai = player["samuri"][uid];
        const std::string sid = samurai["sid"].stringOrEmpty();
        const JsonValue* row = sid.empty() ? nullptr : getRowById(samuraiRows, sid);
        if (!row)
            continue;
        const int level = samurai["lv"].intOrZero();
        const int rare = std::atoi((*row)["Rare"].stringOrEmpty().c_str());
        power += (level * 10 - 10) * rare + 100;
    }
    return power;
}

bool DatModule::hasIncompleteInstance()
{
    const JsonValue& attacks = static_cast<const JsonValue&>(_userDataServer)["instance_attack_list"];
    for (const auto& entry : attacks.objectOrEmpty())
        if (entry.second["team_info"].objectOrEmpty().size() < 2)
            return true;
    return false;
}
