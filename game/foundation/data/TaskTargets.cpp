/*
 * Holds the task targets in one constant table and searches it from the first row, either by a
 * target's code or by a gateway request that counts for it. Both searches return a pointer into
 * the table, which is built at the first call and never changed afterwards, so callers may keep
 * the pointer but do not own it.
 */
#include "game/foundation/data/TaskTargets.h"

const std::vector<TaskTarget>& taskTargets()
{
    static const std::vector<TaskTarget> targets = {
        {"zt", "the house upgraded", {"house.upgrade"}, "house", TaskGoTo::kBuildingMenu, "house", ""},
        {"zm", "troopers recruited, each trooper", {"barrack.collect"}, nullptr, TaskGoTo::kBuildingMenu,
            "barrack", ""},
        {"dz", "an item forged at the blacksmith, each forge paid for", {"blacksmith.forge"}, nullptr,
            TaskGoTo::kBuildingMenu, "blacksmith", ""},
        {"zy", "a campaign battle won", {"instance.attack"}, nullptr, TaskGoTo::kHudPanel,
            "menu_level_list.ccbi", "CMLevelList"},
        {"ck", "a samurai recruited in the store, each samurai drawn (a five-draw is five)",
            {"shop.buy_samurai_shop"}, nullptr, TaskGoTo::kStore, "", ""},
        {"sh", "an arena battle, of the league or a challenge",
            {"arena.today_battle", "arena.challenge_battle"}, nullptr, TaskGoTo::kArena, "", ""},
        // The bag sends nothing when it opens: a sale or a slot bought are
        // what only a player looking into it sends.
        {"sy", "a look into the bag: a stack sold or a slot bought", {"backpack.delete", "backpack.unlock"},
            nullptr, TaskGoTo::kHudPanel, "menu_bag.ccbi", "CMBag"},
    };
    return targets;
}

const TaskTarget* findTaskTarget(const std::string& code)
{
    for (const TaskTarget& target : taskTargets())
        if (code == target.code)
            return &target;
    return nullptr;
}

// A measured target is passed over, because its progress is a building's level and not a count:
// "house.upgrade" gives null, while "arena.challenge_battle" gives the "sh" row.
const TaskTarget* taskTargetCountedBy(const std::string& request)
{
    for (const TaskTarget& target : taskTargets())
        if (!target.measuredBuilding)
            for (const std::string& counting : target.requests)
                if (counting == request)
                    return &target;
    return nullptr;
}
