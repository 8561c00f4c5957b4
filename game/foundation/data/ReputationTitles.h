#pragma once

#include <string>

// The title a reputation earns: the row of "json/title.json" at the first
// threshold of its "rank" list that the reputation does not exceed; a
// reputation above the last threshold keeps the last row's title. The text is
// the row's "title" column in the game's language; "" without rows.
std::string getReputationTitle(int reputation);
// The row index that title comes from; -1 when the table has no rows.
int getReputationTitleIndex(int reputation);
