// The player store's schema: the steps that bring a store up to this
// server's version, and the look at a file before the store takes it
// (whether it is a store of this server's, of a later one, damaged, or
// something else).
#include "tools/devserver/core/PlayerStore.h"
#include "tools/devserver/core/StoreFiles.h"

#include "tools/devserver/InputRules.h"
#include "tools/devserver/core/StoreSql.h"
#include "tools/devserver/core/StoreSteps.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace devserver {

using JsonBox::JsonValue;

namespace {

// The steps that bring a store from one schema version to the next: the
// step at index v turns version v into v + 1, its statements first, then its
// work on the rows (null: none). Version 0 is an empty file. A later schema
// adds its step here; a step never changes once released.
const struct StoreMigration {
    const char* sql;
    bool (*rows)(sqlite3* db, std::string& why);
} kStoreMigrations[] = {
    // 0 -> 1
    {"CREATE TABLE accounts (uid TEXT PRIMARY KEY, email TEXT NOT NULL, password TEXT NOT NULL,"
     " mac TEXT NOT NULL, third_party TEXT NOT NULL, visitor INTEGER NOT NULL,"
     " verified INTEGER NOT NULL, pending_email TEXT NOT NULL);"
     "CREATE TABLE sessions (sid TEXT PRIMARY KEY, uid TEXT NOT NULL, server_id INTEGER NOT NULL,"
     " peer TEXT NOT NULL, expires INTEGER NOT NULL);"
     "CREATE TABLE players (uid TEXT PRIMARY KEY, record TEXT NOT NULL);"
     "CREATE TABLE receipts (digest TEXT PRIMARY KEY, uid TEXT NOT NULL);"
     "CREATE TABLE settings (name TEXT PRIMARY KEY, value INTEGER NOT NULL);",
        nullptr},
    // 1 -> 2: passwords kept as salted hashes (PasswordHash.h), never in clear.
    {"", hashClearPasswords},
    // 2 -> 3: session ids, device ids and tokens kept as their digests.
    {"", digestKeptSecrets},
};
static_assert(sizeof kStoreMigrations / sizeof kStoreMigrations[0] == PlayerStore::kSchemaVersion,
    "one migration step per schema version");

// Whether the last statement on `db` failed on a damaged file (a page that
// is not what the file's structure says it is), not on one that is no
// database at all.
bool storeDamaged(sqlite3* db)
{
    return (sqlite3_extended_errcode(db) & 0xff) == SQLITE_CORRUPT;
}

// The settings every store the server wrote holds from its first commit on:
// a store with players but without them lost them, and is not taken as new.
const char* const kStoreSettings[] = {"seeded", "next_uid", "clock_offset"};

}  // namespace

bool PlayerStore::inspect(bool& versioned, bool& foreign, std::string& why)
{
    versioned = false;
    foreign = false;
    // The header first, by itself: a damaged one may make SQLite read the
    // file as no database at all, or pass over the write-ahead log beside
    // it. A file that holds our tables past it, or in its log, is a store
    // whose header was damaged; one that begins as an SQLite file may be
    // ours too. Either is named as damage.
    if (path_ != ":memory:") {
        unsigned char header[100];
        std::ifstream file(path_, std::ios::binary);
        struct stat log { };
        const bool logBeside = ::stat((path_ + "-wal").c_str(), &log) == 0 && log.st_size > 0;
        if (file.read(reinterpret_cast<char*>(header), sizeof header)) {
            const std::string fault = storeHeaderFault(header, logBeside);
            const bool sqliteFile = std::memcmp(header, "SQLite format 3", 16) == 0;
            if (!fault.empty() && (sqliteFile || storeTablesBeside(path_))) {
                why = "it is damaged: " + fault +
                    (sqliteFile ? ""
                                : ", yet the file or its -wal holds a development server store's tables");
                return false;
            }
        }
    }
    // Reading the schema reads the file's header: a file that is no
    // database fails here, and so does one whose schema's pages are
    // damaged, which is named as damage.
    int tables = 0;
    if (!storeRows(db_, "SELECT name FROM sqlite_master WHERE type = 'table'", why, [&](sqlite3_stmt* row) {
            versioned = versioned || storeText(row, 0) == "store_version";
            ++tables;
            return true;
        })) {
        if (storeDamaged(db_)) {
            why = "it is damaged: its schema cannot be read (" + why + ")";
        } else if (path_ != ":memory:" && storeTablesBeside(path_)) {
            why = "it is damaged: it cannot be read as an SQLite database (" + why +
                "), yet the file or its -wal holds a development server store's tables";
        } else {
            why = "it is not a development server store (" + why + ")";
            foreign = true;
        }
        return false;
    }
    if (!versioned && tables > 0) {
        why = "it holds tables but no store_version: not a development server store";
        foreign = true;
        return false;
    }
    // Every page read and checked before any of them is believed: a damaged
    // page is named as damage whichever table it holds (the version's own
    // among them), and is found now, not by the first write that meets it.
    std::string problems;
    if (!storeRows(db_, "PRAGMA integrity_check(3)", why, [&](sqlite3_stmt* row) {
            const std::string line = storeText(row, 0);
            if (line != "ok")
                problems += (problems.empty() ? "" : "; ") + line;
            return true;
        })) {
        why = "it is damaged: its integrity check fails (" + why + ")";
        return false;
    }
    if (!problems.empty()) {
        why = "it is damaged: its integrity check finds " + problems;
        return false;
    }
    int version = versioned ? -1 : 0;
    if (versioned && !storeRows(db_, "SELECT version FROM store_version", why, [&](sqlite3_stmt* row) {
            version = sqlite3_column_int(row, 0);
            return true;
        })) {
        why = (storeDamaged(db_) ? "it is damaged: its store_version cannot be read ("
                                 : "its store_version cannot be read (") +
            why + ")";
        return false;
    }
    if (version < 0) {
        why = "its store_version holds no version";
        return false;
    }
    if (version > kSchemaVersion) {
        why = "its schema is version " + std::to_string(version) + ", newer than this server's " +
            std::to_string(kSchemaVersion) + "; use the server that wrote it";
        return false;
    }
    if (version < 1)
        return true;
    // A store that holds anything holds its settings: one without them lost
    // them, and taking it as new would clear every account in it.
    long long rows = 0;
    std::set<std::string> settings;
    if (!storeRows(db_,
            "SELECT (SELECT COUNT(*) FROM accounts) + (SELECT COUNT(*) FROM players) +"
            " (SELECT COUNT(*) FROM sessions) + (SELECT COUNT(*) FROM receipts) +"
            " (SELECT COUNT(*) FROM settings)",
            why,
            [&](sqlite3_stmt* row) {
                rows = sqlite3_column_int64(row, 0);
                return true;
            }) ||
        !storeRows(db_, "SELECT name FROM settings", why, [&](sqlite3_stmt* row) {
            settings.insert(storeText(row, 0));
            return true;
        }))
        return false;
    std::string missing;
    for (const char* setting : kStoreSettings)
        if (!settings.count(setting))
            missing += (missing.empty() ? "" : ", ") + std::string(setting);
    if (rows > 0 && !missing.empty()) {
        why = "it holds players but lacks its settings (" + missing + ")";
        return false;
    }
    return true;
}

bool PlayerStore::migrate(bool versioned, const StoreOpening& how, std::string& why)
{
    if (!versioned &&
        !storeExecute(db_,
            "CREATE TABLE store_version (version INTEGER NOT NULL);"
            "INSERT INTO store_version VALUES (0);",
            why))
        return false;
    int version = schemaVersion();
    const int from = version;
    if (version >= kSchemaVersion)
        return true;
    // A new file (version 0) is made, not migrated: only a store that holds
    // players is said to be.
    const bool said = from > 0 && how.note;
    const auto start = std::chrono::steady_clock::now();
    if (said) {
        long long accounts = 0;
        std::string ignored;
        storeRows(db_, "SELECT COUNT(*) FROM accounts", ignored, [&](sqlite3_stmt* row) {
            accounts = sqlite3_column_int64(row, 0);
            return true;
        });
        how.note("migrating the store " + path_ + " from version " + std::to_string(from) + " to " +
            std::to_string(kSchemaVersion) + " (" + std::to_string(accounts) +
            " accounts); the port opens when it is done");
    }
    // What a step replaces is zeroed where it was, not left in the pages'
    // free space: a password in clear does not outlive its hash.
    if (!storeExecute(db_, "PRAGMA secure_delete = ON;", why))
        return false;
    for (; version < kSchemaVersion; ++version) {
        // Each step and its new version in one transaction: a step is done
        // whole or not at all.
        const StoreMigration& step = kStoreMigrations[version];
        const std::string bump = "UPDATE store_version SET version = " + std::to_string(version + 1) + ";";
        const bool done = storeExecute(db_, "BEGIN IMMEDIATE;", why) && storeExecute(db_, step.sql, why) &&
            (!step.rows || step.rows(db_, why)) && storeExecute(db_, bump.c_str(), why);
        if (done && how.atMigrationPoint)
            how.atMigrationPoint(version + 1, false);
        if (!done || !storeExecute(db_, "COMMIT;", why)) {
            std::string ignored;
            storeExecute(db_, "ROLLBACK;", ignored);
            why = "migrating from version " + std::to_string(version) + ": " + why;
            return false;
        }
        if (how.atMigrationPoint)
            how.atMigrationPoint(version + 1, true);
    }
    if (!storeExecute(db_, "PRAGMA secure_delete = OFF;", why))
        return false;
    if (said) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        char took[32];
        std::snprintf(took, sizeof took, "%.1f", seconds);
        how.note("migrated the store " + path_ + " to version " + std::to_string(kSchemaVersion) + " in " +
            took + " s");
    }
    return true;
}

}  // namespace devserver
