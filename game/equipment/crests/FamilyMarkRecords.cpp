/*
 * Turns the player's crest records into display rows and works out levels and progress from the
 * experience table. Grouping is one pass over the records that adds each key to a matching row or
 * starts a new one. The level functions share one lookup of a level's total, which gives 0 for a
 * missing level, and their loops and divisions are guarded with that in mind.
 */
#include "game/equipment/crests/FamilyMarkRecords.h"

#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/GameRules.h"

using JsonBox::JsonArray;
using JsonBox::JsonValue;

namespace {

constexpr int kMostKeysInARow = 100;

const JsonValue& experienceTable()
{
    return static_cast<const JsonValue&>(DatModule::sharedDatModule()->_markExp)["base"]["base"];
}

}  // namespace

JsonValue groupFamilyMarks(const JsonValue& family, const std::string& inUse,
    const std::set<std::string>& leftOut, bool ownRowForInUse)
{
    JsonArray rows;
    for (const auto& member : family.objectOrEmpty()) {
        const std::string& key = member.first;
        const JsonValue& record = member.second;
        // A member without a record (a crest just removed) is no crest.
        if (leftOut.count(key) || !record.holdsObject())
            continue;
        if (ownRowForInUse && key == inUse) {
            JsonValue row = record;
            row["sid"] = JsonValue(JsonArray {JsonValue(key)});
            row["using"] = JsonValue(true);
            rows.push_back(row);
            continue;
        }
        JsonValue* same = nullptr;
        // A full row no longer matches, so 250 identical crests give rows of 100, 100 and 50. The
        // row of the crest in use never matches either, which keeps it alone.
        for (JsonValue& row : rows) {
            const JsonValue& shown = row;
            if (shown["level"].intOrZero() == record["level"].intOrZero() &&
                shown["family_mark_id"].stringOrEmpty() == record["family_mark_id"].stringOrEmpty() &&
                shown["exp"].intOrZero() == record["exp"].intOrZero() && !shown["using"].boolOrFalse() &&
                shown["sid"].arrayOrEmpty().size() < kMostKeysInARow) {
                same = &row;
                break;
            }
        }
        if (same) {
            (*same)["sid"].arrayRef().push_back(JsonValue(key));
        } else {
            JsonValue row = record;
            row["sid"] = JsonValue(JsonArray {JsonValue(key)});
            rows.push_back(row);
        }
    }
    return JsonValue(rows);
}

int getFamilyMarkTotalExp(int level)
{
    return experienceTable()[std::to_string(level)].intOrZero();
}

int getFamilyMarkLevelForExp(int experience)
{
    const int count = static_cast<int>(experienceTable().objectOrEmpty().size());
    // With totals 10, 25 and 45, an experience of 25 passes levels 1 and 2 and stops at 3. The
    // count bounds the loop: a level past the table reads as 0 and would otherwise keep it
    // running.
    int level = 1;
    while (level <= count && getFamilyMarkTotalExp(level) <= experience)
        ++level;
    return level < kTopCrestLevel ? level : kTopCrestLevel;
}

int getFamilyMarkLevelStartExp(int level)
{
    return level < 2 ? 30 : getFamilyMarkTotalExp(level - 1);
}

float familyMarkProgressPercent(int level, int experience)
{
    const int previous = level < 2 ? 0 : getFamilyMarkTotalExp(level - 1);
    const int next = getFamilyMarkTotalExp(level);
    // Avoids a division by zero. With T(2) = 25 and T(3) = 45, level 3 at 30 experience gives 5 of
    // 20, so 25 per cent; the text below reads "5/20".
    if (previous == next)
        return 1.0f;
    return static_cast<float>(experience - previous) / static_cast<float>(next - previous) * 100.0f;
}

std::string familyMarkProgressText(int level, int experience)
{
    const int previous = level < 2 ? 0 : getFamilyMarkTotalExp(level - 1);
    const int next = getFamilyMarkTotalExp(level);
    if (previous == next)
        return "-/-";
    return std::to_string(experience - previous) + "/" + std::to_string(next - previous);
}
