// The rows' part of the store's migration steps.
#include "tools/devserver/core/StoreSteps.h"

#include "tools/devserver/PasswordHash.h"
#include "tools/devserver/core/PlayerStore.h"
#include "tools/devserver/core/StoreSql.h"

#include <utility>
#include <vector>

namespace devserver {

namespace {

// Runs `sql` once for each set of texts, bound in order; false with `why`
// at the first that fails.
bool updateEach(
    sqlite3* db, const char* sql, const std::vector<std::vector<std::string>>& rows, std::string& why)
{
    sqlite3_stmt* update = nullptr;
    // Prepared once and run again for each row, only the bound texts change.
    if (sqlite3_prepare_v2(db, sql, -1, &update, nullptr) != SQLITE_OK) {
        why = storeErrorOf(db);
        return false;
    }
    bool ok = true;
    for (const std::vector<std::string>& row : rows) {
        // SQLite counts parameters from 1, so row {hash, uid} puts the hash in the first `?` and
        // the uid in the second.
        for (size_t i = 0; i < row.size(); ++i)
            storeBindText(update, int(i + 1), row[i]);
        // An UPDATE returns no rows, so success is SQLITE_DONE, even when its WHERE matches none.
        if (sqlite3_step(update) != SQLITE_DONE) {
            why = storeErrorOf(db);
            ok = false;
            break;
        }
        // A statement that has been stepped takes no new bindings until it is reset.
        sqlite3_reset(update);
    }
    sqlite3_finalize(update);
    return ok;
}

}  // namespace

bool hashClearPasswords(sqlite3* db, std::string& why)
{
    // Gathered first and written once the SELECT is finalized, so no row changes under the read.
    std::vector<std::vector<std::string>> hashed;  // hash, uid
    // Tells a failed hash from a failed read: storeRows leaves `why` alone when the callback stops
    // it.
    bool hashes = true;
    if (!storeRows(
            db, "SELECT uid, password FROM accounts WHERE password != ''", why, [&](sqlite3_stmt* row) {
                const std::string password = storeText(row, 1);
                // Already a hash: hashing it again would lock the account's password out.
                if (isPasswordHash(password))
                    return true;
                hashed.push_back({hashPassword(password), storeText(row, 0)});
                // An empty hash stops the read before any UPDATE runs.
                hashes = !hashed.back()[0].empty();
                return hashes;
            })) {
        if (!hashes)
            why = "a password could not be hashed";
        return false;
    }
    return updateEach(db, "UPDATE accounts SET password = ? WHERE uid = ?", hashed, why);
}

bool digestKeptSecrets(sqlite3* db, std::string& why)
{
    std::vector<std::vector<std::string>> sessions;  // digest, sid
    std::vector<std::vector<std::string>> accounts;  // device digest, token key, uid
    // The && chain does both reads before either update and stops at the first failure, `why` set
    // by it.
    return storeRows(db, "SELECT sid FROM sessions", why,
               [&](sqlite3_stmt* row) {
                   // The old sid goes second, as the key the UPDATE finds the row by.
                   sessions.push_back({keptDigest(storeText(row, 0)), storeText(row, 0)});
                   return true;
               }) &&
        storeRows(db, "SELECT uid, mac, third_party FROM accounts WHERE mac != '' OR third_party != ''", why,
            [&](sqlite3_stmt* row) {
                // A row with just one of the two columns filled comes here too, so either helper
                // may get an empty text.
                accounts.push_back(
                    {keptDigest(storeText(row, 1)), keptThirdParty(storeText(row, 2)), storeText(row, 0)});
                return true;
            }) &&
        updateEach(db, "UPDATE sessions SET sid = ? WHERE sid = ?", sessions, why) &&
        updateEach(db, "UPDATE accounts SET mac = ?, third_party = ? WHERE uid = ?", accounts, why);
}

}  // namespace devserver
