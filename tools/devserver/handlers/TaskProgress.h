#pragma once
// The tasks' progress ("task"."list" of the player's record), kept by the
// handlers that do what a task asks. A task of the task table is finished
// (status 1) once its condition holds: a measured target
// (game/foundation/data/TaskTargets.h: "zt") while its building stands at
// the row's "Var" level or above, the counted ones once "num" reaches "Var".
#include <string>

namespace devserver {

class Changes;
class GameTables;
struct GatewayContext;

// Adds `amount` to the count of every task in progress whose target the
// request of `context` counts (its row of TaskTargets.h lists the request),
// finishing those that reach their "Var"; the changed list goes into
// `changes`. A handler calls it where its request has done what the task
// says (a battle won, each trooper recruited); a request no row lists
// counts nothing. A target of the task table without a row can never be
// finished: the handler tests go through every row.
void countTaskProgress(Changes& changes, const GatewayContext& context, int amount);

// Brings the measured tasks up to date, before the list is shown or a
// reward claimed: such a task is finished exactly while its condition holds
// (a claimed one stays claimed).
void measureTaskProgress(Changes& changes, const GameTables& tables);

}  // namespace devserver
