/*
 * Turns a reputation into a title by finding its row through the table's ascending thresholds,
 * then reading that row in the game's language.
 */
#include "game/foundation/data/ReputationTitles.h"

#include "game/foundation/data/DatModule.h"

using JsonBox::JsonValue;

int getReputationTitleIndex(int reputation)
{
    const JsonValue& table = DatModule::sharedDatModule()->_title;
    const int rows = static_cast<int>(table["base"]["base"].arrayOrEmpty().size());
    const JsonBox::JsonArray& rank = table["rank"].arrayOrEmpty();
    if (rows == 0)
        return -1;
    // Thresholds beyond the last row are ignored, so the index always names a row. With ranks 100,
    // 500 and 1000, reputation 500 gives 1, while 501 and 5000 give 2.
    const int thresholds = static_cast<int>(rank.size()) < rows ? static_cast<int>(rank.size()) : rows;
    for (int i = 0; i < thresholds; ++i)
        if (rank[static_cast<size_t>(i)].intOrZero() >= reputation)
            return i;
    return thresholds > 0 ? thresholds - 1 : rows - 1;
}

std::string getReputationTitle(int reputation)
{
    const int index = getReputationTitleIndex(reputation);
    if (index < 0)
        return std::string();
    DatModule* data = DatModule::sharedDatModule();
    const JsonValue& table = data->_title;
    const JsonValue& row = table["base"]["base"][static_cast<size_t>(index)];
    return row["title" + data->getLanguageSuffix()].stringOrEmpty();
}
