// The rewards feature's gateway requests: the daily flip cards (each flip
// grants the card's bonus into the temporary backpack) and the rewards for
// reaching headquarters levels. Bonuses, levels and items come from the
// game's tables (bonus_daily, sing_in).
#include "tools/devserver/ErrorCodes.h"
#include "tools/devserver/GatewayHandlers.h"
#include "tools/devserver/HandlerKit.h"

#include <cstdlib>
#include <string>

namespace devserver {

using JsonBox::JsonValue;

namespace {

// ["player.get_daily_bonus_record", bonus id]: one flip of the day. The card
// must be one of the player's nine and a flip must be left; the bonus goes
// into the temporary backpack, which the reply carries whole beside the
// day's flip counts.
JsonValue flipDailyCard(GatewayContext& context)
{
    Changes changes(context);
    const JsonValue& view = changes.view();
    const std::string bonusId = textOf(context.request[1]);
    const int granted = intOf(view["can_get_daily_bonus_num"]);
    const int used = intOf(view["daily_bonus_num"]);
    if (granted - used < 1)
        return failure(kErrorNoFlipsLeft);
    bool dealt = false;
    for (const JsonValue& card : view["new_daily_bonus"].arrayOrEmpty())
        dealt = dealt || textOf(card) == bonusId;
    const JsonValue& bonus = context.tables.table("bonus_daily")["bonuslist"]["bonus"][bonusId];
    const std::string iid = textOf(bonus["iid"]);
    const int count = intOf(bonus["count"]);
    if (!dealt || iid.empty() || count < 1)
        return failure(kErrorUnknownReward);

    changes.set({"daily_bonus_num"}, used + 1);
    holdReward(changes, iid, count);

    JsonValue reply = changes.reply();
    reply["data"]["can_get_daily_bonus_num"] = granted;
    reply["data"]["daily_bonus_num"] = used + 1;
    reply["tmp_backpack"] = view["tmp_backpack"];
    return reply;
}

// ["present.getUpgradeAward", level id]: the reward of a headquarters level,
// once, when the headquarters has reached it. Gives the row's items (and
// its gold, when it has some) and marks the level id as claimed.
JsonValue claimUpgradeAward(GatewayContext& context)
{
    Changes changes(context);
    const JsonValue& view = changes.view();
    const std::string levelId = textOf(context.request[1]);
    const JsonValue* row = nullptr;
    for (const JsonValue& entry : context.tables.table("sing_in")["base"]["sing"]["up"].arrayOrEmpty())
        if (!row && textOf(entry["level_id"]) == levelId)
            row = &entry;
    if (levelId.empty() || !row)
        return failure(kErrorUnknownReward);
    if (intOf(view["city"]["hq"]["lv"]) < std::atoi(textOf((*row)["level"]).c_str()))
        return failure(kErrorHqTooLow);
    if (intOf(view["upgrade"][levelId]) == 1)
        return failure(kErrorClaimedAlready);

    changes.set({"upgrade", levelId}, 1);
    for (int slot = 1; slot <= 5; ++slot) {
        const JsonValue& item = (*row)["item" + std::to_string(slot)];
        const std::string iid = textOf(item["id"]);
        const int count = intOf(item["count"]);
        if (!iid.empty() && iid != "0" && count > 0)
            grantItem(changes, iid, count);
    }
    const int gold = intOf((*row)["gold"]);
    if (gold > 0)
        changes.set({"user", "gold"}, clampedSum(intOf(view["user"]["gold"]), gold));
    return changes.reply();
}

}  // namespace

void registerRewardsHandlers(GatewayHandlerTable& table)
{
    table.add("player.get_daily_bonus_record", flipDailyCard);
    table.add("present.getUpgradeAward", claimUpgradeAward, givesItems(failure));
}

}  // namespace devserver
