#pragma once

#include "game/foundation/json/JsonBox.h"

#include <map>
#include <string>

namespace devserver {

// The game's own data tables (content/tables, the files the client reads),
// by file name without ".json": "samuri_exp", "base_hq", ... Handlers take
// their figures from here, so the server and the client never disagree on
// a cost, a level or a reward. Copies are deep: a test changes its own.
class GameTables {
public:
    GameTables() = default;
    // Every "*.json" of `folder`; a file that does not parse is left out.
    explicit GameTables(const std::string& folder);

    // The tables of the game's content, read once on first use.
    static const GameTables& game();

    // The whole table; null when there is none of that name.
    const JsonBox::JsonValue& table(const std::string& name) const;
    // The rows of the table: the first array under the table's top member
    // ("base" → "base", "BaseFriend" → "base", ...); empty when there is none.
    const JsonBox::JsonArray& rows(const std::string& name) const;
    // The row whose "ID" (or "id") is `id`; null when there is none.
    const JsonBox::JsonValue& row(const std::string& name, const std::string& id) const;
    // A cell read as a whole number (the tables hold figures as text); 0
    // when the row or the column is missing.
    int figure(const std::string& name, const std::string& id, const char* column) const;

    // A building's level table, as the city table names it ("hq" →
    // "base_hq"), and the figure of one of its levels.
    std::string buildingTable(const std::string& building) const;
    int levelFigure(const std::string& building, int level, const char* column) const;
    // The highest level the building's table has a row for.
    int topLevel(const std::string& building) const;

    // The level a samurai of kind `sid` has with `experience`: the client's
    // rule over samuri_exp ("NeedExp" of row n is the experience level n + 1
    // needs) scaled by the kind's "ExpAdd".
    int samuraiLevel(const std::string& sid, int experience) const;
    // The highest level samuraiLevel gives: no experience raises a samurai
    // beyond it.
    int samuraiTopLevel() const;

    // A table to change (a test's own figures); made when missing.
    JsonBox::JsonValue& edit(const std::string& name) { return tables_[name]; }

private:
    std::map<std::string, JsonBox::JsonValue> tables_;
};

}  // namespace devserver
