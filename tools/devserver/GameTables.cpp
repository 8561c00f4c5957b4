/*
 * Loads a folder of JSON tables into a map by file stem and answers lookups on them. Each lookup
 * rests on the one below it: a figure needs its row, a row the table's row array, and that the
 * table itself. A miss at one of these steps yields a shared null value or empty array instead of
 * an error, so it travels up as 0 or an empty name. The building and samurai rules are built on
 * the same lookups.
 */
#include "tools/devserver/GameTables.h"
#include "tools/devserver/HandlerKit.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace devserver {

using JsonBox::JsonArray;
using JsonBox::JsonValue;
namespace fs = std::filesystem;

namespace {

// Lookups return references, so a miss needs an object that outlives the call; one static value
// serves them all.
const JsonValue& nullValue()
{
    static const JsonValue value;
    return value;
}

const JsonArray& noRows()
{
    static const JsonArray rows;
    return rows;
}

}  // namespace

GameTables::GameTables(const std::string& folder)
{
    std::error_code error;
    // The error-code overloads keep a missing or unreadable folder from throwing: the loop ends
    // and the tables read so far stay.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() != ".json")
            continue;
        JsonValue table = JsonValue::parseFile(it->path().string());
        if (table.holdsObject())
            tables_[it->path().stem().string()] = std::move(table);
    }
}

const GameTables& GameTables::game()
{
    static const GameTables tables(VM_GAME_TABLES_DIR);
    return tables;
}

const JsonValue& GameTables::table(const std::string& name) const
{
    auto it = tables_.find(name);
    return it == tables_.end() ? nullValue() : it->second;
}

const JsonArray& GameTables::rows(const std::string& name) const
{
    // Most tables keep their rows at <top> → "base"; the others hold one
    // array of row objects somewhere under their top member.
    for (const auto& top : table(name).objectOrEmpty()) {
        // A "base" array is taken even when empty, while the search below passes over empty arrays
        // and arrays whose first element is no object.
        if (top.second["base"].holdsArray())
            return top.second["base"].arrayOrEmpty();
        for (const auto& member : top.second.objectOrEmpty())
            if (!member.second.arrayOrEmpty().empty() && member.second[0].holdsObject())
                return member.second.arrayOrEmpty();
    }
    return noRows();
}

const JsonValue& GameTables::row(const std::string& name, const std::string& id) const
{
    for (const JsonValue& row : rows(name))
        if (textOf(row["ID"]) == id || textOf(row["id"]) == id)
            return row;
    return nullValue();
}

int GameTables::figure(const std::string& name, const std::string& id, const char* column) const
{
    const JsonValue& cell = row(name, id)[column];
    // Text goes through atoi, so "12.9" reads as 12 and text that does not begin with a number as
    // 0.
    return cell.holdsInt() ? cell.intOrZero() : std::atoi(cell.stringOrEmpty().c_str());
}

std::string GameTables::buildingTable(const std::string& building) const
{
    // The city table names each building's level file as the client loads it.
    std::string file = row("city0", building)["data"].stringOrEmpty();
    const std::string folder = "json/";
    if (file.compare(0, folder.size(), folder) == 0)
        file.erase(0, folder.size());
    const std::string extension = ".json";
    // The size test comes first because the subtraction is unsigned and would wrap on a shorter
    // name. "json/base_hq.json" ends up as "base_hq".
    if (file.size() > extension.size() &&
        file.compare(file.size() - extension.size(), extension.size(), extension) == 0)
        file.erase(file.size() - extension.size());
    return file;
}

int GameTables::levelFigure(const std::string& building, int level, const char* column) const
{
    return figure(buildingTable(building), std::to_string(level), column);
}

int GameTables::topLevel(const std::string& building) const
{
    int top = 0;
    for (const JsonValue& row : rows(buildingTable(building)))
        top = std::max(top, std::atoi(textOf(row["ID"]).c_str()));
    return top;
}

int GameTables::samuraiLevel(const std::string& sid, int experience) const
{
    // A kind the table lacks grows as the plainest kind does (the client
    // would show it at the top level at once).
    const JsonValue& kind = row("samuri_base", sid);
    const float factor =
        kind.holdsNull() ? 1.0f : static_cast<float>(std::atof(kind["ExpAdd"].stringOrEmpty().c_str()));
    // The row count serves as the top level, so the rows' IDs must run from 1 without gaps.
    const int levels = static_cast<int>(rows("samuri_exp").size());
    // Level n + 1 is reached at NeedExp of row n; level 1 needs nothing.
    for (int level = 1; level < levels; ++level) {
        // With a factor of 1.5 and a NeedExp of 100 in row 1, 150 is needed: experience 149
        // returns level 1, while 150 goes on to row 2. The last row's NeedExp is never read, since
        // no level follows it.
        const int needed = static_cast<int>(
            factor * static_cast<float>(figure("samuri_exp", std::to_string(level), "NeedExp")));
        if (needed > experience)
            return level;
    }
    return levels;
}

int GameTables::samuraiTopLevel() const
{
    return static_cast<int>(rows("samuri_exp").size());
}

}  // namespace devserver
