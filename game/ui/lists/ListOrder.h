#pragma once

#include <string>
#include <vector>

#include "engine/scene/CCNode.h"

class HGVList;

// The lists a player sorts (samurai, vassals, horses): by level (order 0),
// by rarity (1) or as held (2), each upwards or downwards.

// The marks of the chosen direction and order; a missing mark is skipped.
struct ListOrderMarks {
    engine::CCNode* ascending = nullptr;
    engine::CCNode* descending = nullptr;
    engine::CCNode* byLevel = nullptr;
    engine::CCNode* byRarity = nullptr;
    engine::CCNode* asHeld = nullptr;
};
void showListOrder(const ListOrderMarks& marks, bool ascending, int order);

// Hands the list's rows built so far (tagged 0, 1, … in its container) the
// keys in order, the last first when `ascending`, and has each row shown
// again with its new key.
void assignRowKeys(HGVList* list, const std::vector<std::string>& keys, bool ascending);
