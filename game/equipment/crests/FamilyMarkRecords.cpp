#include "game/equipment/crests/FamilyMarkRecords.h"

#include <cmath>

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

int getFamilyMarkMaterialExp(int level, int experience)
{
    if (level < 2)
        return 30;
    const float factor = level <= 11 ? 0.8f + -0.01f * static_cast<float>(level - 1)
                                     : 0.7f + -0.0025f * static_cast<float>(level - 11);
    return static_cast<int>(std::ceil(factor * static_cast<float>(experience)));
}

float getFamilyMarkSmeltRate(int level, int newLevel)
{
    float x = 1.0f;
    int at = level;
    for (;;) {
        float factor;
        int next;
        if (at <= 5) {
            factor = 1.0f;
            next = 6;
        } else if (at <= 10) {
            factor = 0.9f;
            next = 11;
        } else if (at <= 20) {
            factor = 0.8f;
            next = 21;
        } else if (at <= 30) {
            factor = 0.7f;
            next = 31;
        } else if (at <= 40) {
            factor = 0.6f;
            next = 41;
        } else if (at <= 50) {
            factor = 0.5f;
            next = 51;
        } else {
            factor = 0.4f;
            next = 61;
        }
        x *= factor;
        if (next > newLevel)
            break;
        at = next;
    }
    return x * 100.0f;
}

namespace {

struct SmeltPrice {
    int upTo;
    int coins;
    int gold;
};
constexpr SmeltPrice kPrices[] = {{5, 80000, 1}, {10, 88000, 75}, {20, 220000, 200}, {30, 320000, 400},
    {40, 530000, 800}, {50, 1060000, 2000}, {1 << 30, 5000000, 5000}};

const SmeltPrice& priceOf(int newLevel)
{
    for (const SmeltPrice& price : kPrices)
        if (newLevel <= price.upTo)
            return price;
    return kPrices[sizeof kPrices / sizeof kPrices[0] - 1];
}

}  // namespace

int familyMarkSmeltCoins(int newLevel)
{
    return priceOf(newLevel).coins;
}

int familyMarkSmeltGold(int newLevel)
{
    return priceOf(newLevel).gold;
}
