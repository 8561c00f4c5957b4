#pragma once

// What the store's files share of SQLite: a statement run, its rows read
// one by one, a text column read and bound, the connection's error.

#include <sqlite3.h>

#include <cstddef>
#include <string>

namespace devserver {

inline std::string storeErrorOf(sqlite3* db)
{
    return db ? sqlite3_errmsg(db) : "out of memory";
}

inline bool storeExecute(sqlite3* db, const char* sql, std::string& why)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    why = message ? message : storeErrorOf(db);
    sqlite3_free(message);
    return false;
}

inline std::string storeText(sqlite3_stmt* statement, int column)
{
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                      std::size_t(sqlite3_column_bytes(statement, column)))
                : std::string();
}

inline void storeBindText(sqlite3_stmt* statement, int index, const std::string& text)
{
    sqlite3_bind_text(statement, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
}

// Runs `sql` row by row; false with `why` when it fails.
template <typename Row> bool storeRows(sqlite3* db, const char* sql, std::string& why, Row row)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        why = storeErrorOf(db);
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        if (!row(statement)) {
            sqlite3_finalize(statement);
            return false;
        }
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) {
        why = storeErrorOf(db);
        return false;
    }
    return true;
}

}  // namespace devserver
