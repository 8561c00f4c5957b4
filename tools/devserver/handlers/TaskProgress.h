#pragma once
// The tasks' progress ("task"."list" of the player's record), kept by the
// handlers that do what a task asks. A task of the task table is finished
// (status 1) once its condition holds: "zt" while the house stands at the
// row's "Var" level or above, the counted ones once "num" reaches "Var".
#include <string>

namespace devserver {

class Changes;
class GameTables;

// Adds `amount` to the count of every task in progress whose row's
// "target" is `target`, finishing those that reach their "Var"; the
// changed list goes into `changes`. Each counted target is counted by the
// handler of the request that does what the task says:
//   "zm" troopers recruited   "barrack.collect", each trooper
//   "dz" an item forged       "blacksmith.forge", each forge paid for
//   "zy" a campaign battle    "instance.attack", each battle won
//   "ck" a samurai recruited  "shop.buy_samurai_shop", each samurai drawn
//        in the store         (a five-draw is five)
//   "sh" an arena challenge   "arena.today_battle", "arena.challenge_battle"
//   "sy" a look into the bag  "backpack.delete", "backpack.unlock": the bag
//                             sends nothing when it opens, these only
//                             from inside it
// A target of the table that neither this list nor measureTaskProgress
// knows can never be finished: the handler tests go through every row.
void countTaskProgress(Changes& changes, const GameTables& tables, const std::string& target, int amount);

// Brings the tasks measured on the record ("zt": the house's level) up to
// date, before the list is shown or a reward claimed: such a task is
// finished exactly while its condition holds (a claimed one stays claimed).
void measureTaskProgress(Changes& changes, const GameTables& tables);

}  // namespace devserver
