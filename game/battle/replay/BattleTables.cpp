/*
 * Turns the loosely typed values of the record and the static tables into ints, doubles and texts,
 * with a fallback value in place of an error. The row helpers build on each other: an id goes
 * through "dict" to a position, and the position picks the row. The remaining helpers count skip
 * items, pack colours and clamp sums.
 */
#include "game/battle/replay/BattleTables.h"

#include <cmath>
#include <cstdlib>

#include "game/foundation/data/DatModule.h"

using JsonBox::JsonValue;

namespace {

const char kSkipItemId[] = "302001";

}  // namespace

int tableInt(const JsonValue& value)
{
    if (value.holdsInt())
        return value.intOrZero();
    if (value.holdsDouble()) {
        // The test is negated so that NaN, which fails both comparisons, gives 0 as well.
        const double real = value.doubleOrZero();
        // Out-of-range values would be undefined to convert.
        if (!(real > -2147483648.0 && real < 2147483648.0))
            return 0;
        return static_cast<int>(real);
    }
    // Reads the leading digits only: "12abc" gives 12, and a text without any gives 0.
    if (value.holdsString())
        return static_cast<int>(std::strtol(value.stringOrEmpty().c_str(), nullptr, 10));
    return 0;
}

double tableReal(const JsonValue& value)
{
    if (value.holdsInt())
        return value.intOrZero();
    if (value.holdsDouble() && std::isfinite(value.doubleOrZero()))
        return value.doubleOrZero();
    return 0.0;
}

std::string tableText(const JsonValue& value)
{
    if (value.holdsInt())
        return std::to_string(value.intOrZero());
    return value.stringOrEmpty();
}

int tableRowIndex(const JsonValue& table, const std::string& id)
{
    const int index = table["dict"][id].intOrZero();
    return index < 0 ? 0 : index;
}

const JsonValue& tableRow(const JsonValue& table, const std::string& id)
{
    return tableRowAt(table, tableRowIndex(table, id));
}

const JsonValue& tableRowAt(const JsonValue& table, int index)
{
    return table["base"]["base"][index];
}

std::string languageSuffix()
{
    return DatModule::sharedDatModule()->getLanguageSuffix();
}

int skipItemCount(std::string* key)
{
    if (key)
        key->clear();
    const JsonValue& items = DatModule::sharedDatModule()->_userDataServer["item"];
    for (const auto& entry : items.objectOrEmpty()) {
        if (tableText(entry.second["iid"]) != kSkipItemId)
            continue;
        if (key)
            *key = entry.first;
        return tableInt(entry.second["num"]);
    }
    return 0;
}

BattleColour colourFromInt(int packed)
{
    // For example 0xff8040 unpacks to r 0x40, g 0x80 and b 0xff; packColour is the inverse.
    const unsigned int bits = static_cast<unsigned int>(packed);
    return BattleColour {static_cast<unsigned char>(bits & 0xff),
        static_cast<unsigned char>((bits >> 8) & 0xff), static_cast<unsigned char>((bits >> 16) & 0xff)};
}

int packColour(int r, int g, int b)
{
    return (r & 0xff) | ((g & 0xff) << 8) | ((b & 0xff) << 16);
}

int addClamped(long long a, long long b)
{
    // Summed in 64 bits, so two int operands cannot overflow before the clamp: 2147483647 + 1
    // comes out as 2147483647.
    const long long sum = a + b;
    if (sum > 2147483647LL)
        return 2147483647;
    if (sum < -2147483647LL - 1)
        return -2147483647 - 1;
    return static_cast<int>(sum);
}
