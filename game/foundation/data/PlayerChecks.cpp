/*
 * Answers the screens' questions by joining two sources held by the shared DatModule: the player's
 * server record and the game's static tables. The record gives uuids and levels, and the tables
 * turn ids into names, pictures and descriptions. Lookups go through const references, so asking
 * about a missing id or member gives an empty text or 0 and adds nothing to the data. Nothing is
 * cached here: a call sees the record as the last merge left it.
 */
#include "game/foundation/data/PlayerChecks.h"

#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/GameRules.h"
#include "game/foundation/data/TableLookups.h"

#include <cstdint>
#include <cstdlib>

using JsonBox::JsonValue;

namespace {

DatModule* data()
{
    return DatModule::sharedDatModule();
}

const JsonValue& player()
{
    return data()->_userDataServer;
}

// Null for an unknown mark. The callers test this before writing an output, which is how their
// outputs stay unchanged on failure.
const JsonValue* markRow(const std::string& mark)
{
    const JsonValue& marks = data()->_markList;
    return getRowById(marks["base"]["mark"], mark);
}

// The row `id` of a table's ["base"]["base"] rows, or a null value.
const JsonValue& baseRow(const JsonValue& table, const std::string& id)
{
    // Static because it is returned by reference and must outlive the call. Callers can go on
    // reading columns from it and get empty texts.
    static const JsonValue kNull;
    const JsonValue* row = getRowById(table["base"]["base"], id);
    return row ? *row : kNull;
}

// Rarity prefix and name of a samurai: "R" + rarity up to 5, "SR" for 9,
// "SS" for the others above 5.
std::string samuraiTitle(const std::string& id)
{
    const std::string suffix = data()->getLanguageSuffix();
    const JsonValue& row = baseRow(data()->_samuriBase, id);
    const std::string rareText = row["Rare"].stringOrEmpty();
    const int rare = std::atoi(rareText.c_str());
    // Rarity "4" gives "R4", 9 gives "SR", and 6 or 10 gives "SS".
    const std::string prefix = rare <= 5 ? "R" + rareText : rare == 9 ? "SR" : "SS";
    return prefix + row["Name" + suffix].stringOrEmpty();
}

}  // namespace

JsonValue* getBuildingLevelTable(const std::string& id)
{
    JsonValue& city = data()->_city0;
    // The const casts choose the reading operator[]. An id missing from "dict" reads as 0, the
    // index of the first building.
    const int index = static_cast<const JsonValue&>(city)["dict"][id].intOrZero();
    const JsonValue& buildings = static_cast<const JsonValue&>(city)["base"]["base"];
    if (index < 0 || static_cast<std::size_t>(index) >= buildings.size() ||
        !buildings[index].hasMember("base"))
        return &sharedNullValue();
    // The mutable path is walked only after the const checks above have shown that its members
    // exist, so it cannot add any. The pointer leads into the table itself, so writing through it
    // changes the table.
    return &city["base"]["base"][index]["base"];
}

std::string getFamilyMarkImage(const std::string& mark, int level)
{
    const JsonValue* row = markRow(mark);
    if (!row)
        return std::string();
    // The limits and the "image" list run in parallel: position i of one belongs to position i of
    // the other.
    const JsonBox::JsonArray& limits = (*row)["limit"].arrayOrEmpty();
    if (limits.empty())
        return std::string();
    // The last position is the default, used when the level exceeds all the limits. With limits 5,
    // 10 and 20, level 5 chooses position 0, level 7 position 1 and level 25 position 2. The first
    // match wins, so this relies on ascending limits.
    std::size_t chosen = limits.size() - 1;
    for (std::size_t i = 0; i < limits.size(); ++i) {
        const auto limit = static_cast<std::uint32_t>(std::atoi(limits[i].stringOrEmpty().c_str()));
        // Compared unsigned: a limit of "-1" becomes 4294967295 and therefore covers whatever
        // level is asked.
        if (limit >= static_cast<std::uint32_t>(level)) {
            chosen = i;
            break;
        }
    }
    return (*row)["image"][chosen].stringOrEmpty();
}

bool getFamilyMarkLevelInfo(const std::string& mark, int level, std::string& description,
    std::string& skill1Name, std::string& skill1Description, std::string& skill2Name,
    std::string& skill2Description)
{
    const JsonValue* row = markRow(mark);
    if (!row)
        return false;
    const std::string suffix = data()->getLanguageSuffix();
    const JsonValue& levels = static_cast<const JsonValue&>(data()->_markTables)[mark]["base"]["base"];
    // Levels count from 1 and rows from 0, so level 3 reads row 2. Levels below 1 are caught first
    // because they would give a negative index.
    description = level >= 1 ? levels[level - 1]["dec" + suffix].stringOrEmpty() : std::string();
    const JsonValue& skill1 = baseRow(data()->_skillBase, (*row)["skill1"].stringOrEmpty());
    const JsonValue& skill2 = baseRow(data()->_skillBase, (*row)["skill2"].stringOrEmpty());
    skill1Name = skill1["SkillName" + suffix].stringOrEmpty();
    skill1Description = skill1["SkillDesc" + suffix].stringOrEmpty();
    skill2Name = skill2["SkillName" + suffix].stringOrEmpty();
    skill2Description = skill2["SkillDesc" + suffix].stringOrEmpty();
    return true;
}

bool getFamilyMarkSamuraiNames(
    const std::string& mark, std::string& first, std::string& second, std::string& third)
{
    const JsonValue* row = markRow(mark);
    if (!row)
        return false;
    first = samuraiTitle((*row)["samuraiid1"].stringOrEmpty());
    const std::string id2 = (*row)["samuraiid2"].stringOrEmpty();
    const std::string id3 = (*row)["samuraiid3"].stringOrEmpty();
    // "0" marks an unused second or third slot; the first slot is looked up without that test.
    second = id2 == "0" ? std::string() : samuraiTitle(id2);
    third = id3 == "0" ? std::string() : samuraiTitle(id3);
    return true;
}

bool checkFamilyMarkSamurai(const std::string& mark, bool& has1, bool& has2, bool& has3)
{
    const JsonValue* row = markRow(mark);
    if (!row)
        return false;
    const std::string id1 = (*row)["samuraiid1"].stringOrEmpty();
    const std::string id2 = (*row)["samuraiid2"].stringOrEmpty();
    const std::string id3 = (*row)["samuraiid3"].stringOrEmpty();
    has1 = false;
    // An unused slot starts out satisfied, and examine() only ever sets flags to true, so it stays
    // so.
    has2 = id2 == "0";
    has3 = id3 == "0";

    const JsonValue& me = player();
    // Takes a samurai's uuid, finds its table id ("sid") in the player's record and compares that
    // with the mark's ids. The tests are independent, so one samurai satisfies every slot that
    // names its id. "0" and "" stand for an empty place.
    auto examine = [&](const std::string& uuid) {
        if (uuid == "0" || uuid.empty())
            return;
        const std::string sid = me["samuri"][uuid]["sid"].stringOrEmpty();
        if (sid == id1)
            has1 = true;
        if (sid == id2)
            has2 = true;
        if (sid == id3)
            has3 = true;
    };
    for (int slot = 1; slot <= kLineupPositions; ++slot)
        examine(me["corp"][std::to_string(slot)].stringOrEmpty());
    for (int position = 1; position <= kVassalSeats; ++position) {
        const JsonValue& holder = me["vassal"]["pos"][std::to_string(position)];
        // The "sid" of a vassal holder is a samurai's uuid, unlike the "sid" inside "samuri",
        // which is a table id. It therefore goes through examine() like a formation slot.
        if (!holder.holdsNull())
            examine(holder["sid"].stringOrEmpty());
    }
    return true;
}

void getNextPushRewardInfo(const std::string& pushId, std::string& itemName, std::string& itemIcon,
    std::string& count, std::string& description)
{
    const std::string suffix = data()->getLanguageSuffix();
    const JsonValue push =
        findRowById(static_cast<const JsonValue&>(data()->_basePush)["push"]["base"], pushId);
    // The push row names the item, and the item's row gives the name and icon. If the item table
    // lacks it, those two come out empty while count and description are still filled from the
    // push row.
    const JsonValue& item = baseRow(data()->_itemBase, push["item"].stringOrEmpty());
    itemName = item["name" + suffix].stringOrEmpty();
    itemIcon = item["image"]["imageicon"].stringOrEmpty();
    count = push["count"].stringOrEmpty();
    description = push["desc" + suffix].stringOrEmpty();
}

std::string formatPushRewardAlert(const std::string& itemName)
{
    return "你被" + itemName + "砸中了!";
}

bool isItemEquipped(const std::string& uuid)
{
    // An empty slot reads "": no uuid names it.
    if (uuid.empty())
        return false;
    for (const auto& samurai : player()["samuri"].objectOrEmpty())
        for (int slot = 1; slot <= kArmSlots; ++slot)
            if (samurai.second["arm"][std::to_string(slot)].stringOrEmpty() == uuid)
                return true;
    return false;
}

int playerFigure(const char* key)
{
    return player()["user"][key].intOrZero();
}

int tutorialProgress()
{
    return player()["tutorial"]["tutorial"].intOrZero();
}

int hqLevel()
{
    return player()["city"]["hq"]["lv"].intOrZero();
}

bool isTutorialRunning()
{
    // A missing step reads as 0 and so counts as running. Step 10 is still inside the tutorial,
    // step 11 is not.
    return tutorialProgress() <= 10;
}

bool isInVassalPositions(const std::string& uuid)
{
    // A holder without a "sid" reads as "", which an empty uuid would otherwise match.
    if (uuid.empty())
        return false;
    for (int position = 1; position <= kVassalSeats; ++position) {
        const JsonValue& holder = player()["vassal"]["pos"][std::to_string(position)];
        if (!holder.holdsNull() && holder["sid"].stringOrEmpty() == uuid)
            return true;
    }
    return false;
}
