/*
 * Checks the list lengths of a battle record round by round and stops at the first one over its
 * limit, with a text saying where. The helpers turn a missing member, or one of the wrong kind,
 * into a null pointer or a length of 0, so such a record passes as one with empty lists.
 */
#include "game/battle/replay/BattleRecordBounds.h"

using JsonBox::JsonValue;

namespace {

const JsonValue* memberOf(const JsonValue& value, const char* key)
{
    return value.holdsObject() ? value.findMember(key) : nullptr;
}

std::size_t lengthOf(const JsonValue* list)
{
    return list && list->holdsArray() ? list->size() : 0;
}

const JsonValue* elementOf(const JsonValue* list, std::size_t index)
{
    if (!list || !list->holdsArray() || index >= list->size())
        return nullptr;
    // Points into the list itself, so the result holds only while the record stays unchanged.
    return &list->arrayOrEmpty()[index];
}

bool refuse(std::string* why, const std::string& reason)
{
    if (why)
        *why = reason;
    return false;
}

}  // namespace

bool BattleRecordBounds::accepts(const JsonValue& record, std::string* why)
{
    const JsonValue* base = memberOf(record, "base");
    const JsonValue* run = base ? memberOf(*base, "run") : nullptr;
    const std::size_t rounds = lengthOf(run);
    // Tested before the loop, which thus runs at most kMaxRounds times. The limits are inclusive:
    // 1000 rounds pass, 1001 do not.
    if (rounds > static_cast<std::size_t>(kMaxRounds))
        return refuse(why, std::to_string(rounds) + " rounds, more than " + std::to_string(kMaxRounds));
    for (std::size_t r = 0; r < rounds; ++r) {
        // With at least one round, run is known to be a non-null array.
        const JsonValue& round = run->arrayOrEmpty()[r];
        const std::string where = "round " + std::to_string(r);
        const JsonValue* u = memberOf(round, "u");
        for (std::size_t list = 0; list < 2; ++list)
            if (lengthOf(elementOf(u, list)) > static_cast<std::size_t>(kMaxUnitsPerList))
                return refuse(why, where + ": u[" + std::to_string(list) + "] names too many units");
        const JsonValue* c = memberOf(round, "c");
        for (std::size_t entry : {0u, 1u, 2u, 4u})
            if (lengthOf(elementOf(c, entry)) > static_cast<std::size_t>(kMaxStepsPerList))
                return refuse(why, where + ": c[" + std::to_string(entry) + "] holds too many steps");
        for (std::size_t entry : {3u, 5u, 6u, 7u, 8u})
            if (lengthOf(elementOf(c, entry)) > static_cast<std::size_t>(kMaxUnitsPerList))
                return refuse(why, where + ": c[" + std::to_string(entry) + "] names too many units");
        // c[3] is a list of lists. Its outer length was bounded just above, so at most 32 inner
        // lists are visited.
        const JsonValue* perTarget = elementOf(c, 3);
        for (std::size_t j = 0; j < lengthOf(perTarget); ++j)
            if (lengthOf(elementOf(perTarget, j)) > static_cast<std::size_t>(kMaxStepsPerList))
                return refuse(why, where + ": c[3][" + std::to_string(j) + "] holds too many steps");
    }
    return true;
}
