#pragma once
// The targets of the task table ("target" of content/tables/task.json),
// each written once: the gateway requests that count it on the development
// server (tools/devserver/handlers/TaskProgress.h), or the city building
// whose level it measures, and where the task panel's go-to button leads
// the player to do it (CMAchievement). The server's counting, its tests'
// drivers and the panel read this table, so a new target is one row here;
// a target of the task table without a row is counted by nothing and leads
// nowhere, which the server's tests refuse.
#include <string>
#include <vector>

// Where the go-to leads.
enum class TaskGoTo {
    kBuildingMenu,  // the menu of the city building `goTo` names, over its unit
    kStore,  // the store, on its first tab
    kHudPanel,  // the panel of file `goTo` and class `goToClass` on the city's HUD
    kArena,  // the arena's screen
};

struct TaskTarget {
    const char* code;  // "zt"
    // What the player does, as the server counts it.
    const char* doing;
    // The gateway requests that do it; each counts one for every time its
    // handler counts (a five-draw counts five). A measured target lists
    // the request that raises what it measures.
    std::vector<std::string> requests;
    // A measured target: the city building whose level ("city".<it>."lv" of
    // the record) the task holds against its "Var"; null for a counted one.
    const char* measuredBuilding;
    TaskGoTo goTo;
    const char* goToWhere;  // the building key or the panel's file; "" for the store and the arena
    const char* goToClass;  // the panel's class for kHudPanel, else ""
};

// Every target, in the task table's order.
const std::vector<TaskTarget>& taskTargets();
// The row of `code`; null when the table has none.
const TaskTarget* findTaskTarget(const std::string& code);
// The counted target whose requests hold `request`; null when the request
// counts no task.
const TaskTarget* taskTargetCountedBy(const std::string& request);
