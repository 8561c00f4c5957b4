// The players on disk: SQLite, one transaction per change set.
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

// The columns of the accounts table and the member each holds: the one
// list its writing and its reading come from, in the order of the
// statements made from it.
struct AccountColumn {
    const char* name;
    std::string StoredAccount::*text;  // null for a flag
    bool StoredAccount::*flag;
};
const AccountColumn kAccountColumns[] = {
    {"uid", &StoredAccount::uid, nullptr},
    {"email", &StoredAccount::email, nullptr},
    {"password", &StoredAccount::password, nullptr},
    {"mac", &StoredAccount::mac, nullptr},
    {"third_party", &StoredAccount::thirdParty, nullptr},
    {"visitor", nullptr, &StoredAccount::visitor},
    {"verified", nullptr, &StoredAccount::verified},
    {"pending_email", &StoredAccount::pendingEmail, nullptr},
};

// "a, b, c" of the account columns; with `marks`, "?, ?, ?".
std::string accountColumnList(bool marks)
{
    std::string list;
    for (const AccountColumn& column : kAccountColumns)
        list += std::string(list.empty() ? "" : ", ") + (marks ? "?" : column.name);
    return list;
}

}  // namespace

bool StoredAccount::operator==(const StoredAccount& other) const
{
    for (const AccountColumn& column : kAccountColumns)
        if (column.text ? this->*column.text != other.*column.text : this->*column.flag != other.*column.flag)
            return false;
    return true;
}

std::unique_ptr<PlayerStore> PlayerStore::open(
    const std::string& path, std::string& why, const StoreOpening& how)
{
    std::unique_ptr<PlayerStore> store(new PlayerStore());
    store->path_ = path;
    const bool inMemory = path == ":memory:";
    // Every refusal names the file and what is wrong with it, and leaves it
    // as it was: nothing of it is written before it is taken.
    const std::string refused = "the store " + path + " cannot be used: ";
    // Another program's file may be started anew; one that is ours, or may
    // be, holds players that may yet be saved, and is never advised away.
    const std::string fresh =
        "; start it anew (./run.sh --fresh-store, devserver --fresh-store) or remove it";
    const std::string kept =
        "; it is left as it was, and so is its -wal if it has one: the players it holds may "
        "yet be saved from them; name another store with --store";
    if (!inMemory) {
        std::string detail;
        if (!makeStoreFolder(storeFolderOf(path), detail)) {
            why = refused + detail;
            return nullptr;
        }
        struct stat file { };
        if (::stat(path.c_str(), &file) == 0 && !S_ISREG(file.st_mode)) {
            why = refused + "it is not a file";
            return nullptr;
        }
        detail = storeWriteRefusal(path, storeWriteFacts(path));
        if (!detail.empty()) {
            why = refused + detail;
            return nullptr;
        }
        // One server a store: a second would keep its own view in memory
        // and write over the first's. The lock is on the file itself, so a
        // second server reaching it through a symbolic or hard link is
        // refused too, and it goes with the process, so a killed server
        // leaves none behind. A new store is made private (0600).
        store->lockFd_ = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
        if (store->lockFd_ < 0) {
            why = "cannot open the store " + path + ": " + std::strerror(errno);
            return nullptr;
        }
        if (::flock(store->lockFd_, LOCK_EX | LOCK_NB) != 0) {
            const std::string holder = storeHolder(store->lockFd_);
            why = "the store " + path + " is in use by another development server" +
                (holder.empty() ? "" : ", " + holder) +
                (how.fresh ? "; it was not started anew and nothing of it was removed" : "");
            return nullptr;
        }
        // Started anew only now, under the lock: no other server has the
        // files open, and none can take them until this one has made the
        // new store. The log files go first: a log left beside an emptied
        // file would be read as part of it. The file is emptied where it
        // is, so the lock held stays the store's.
        if (how.fresh) {
            for (const char* suffix : {"-wal", "-shm"})
                if (::unlink((path + suffix).c_str()) != 0 && errno != ENOENT) {
                    why = refused + "cannot remove " + path + suffix +
                        " to start anew: " + std::strerror(errno);
                    return nullptr;
                }
            const int emptied = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            const bool done = emptied >= 0 && ::ftruncate(emptied, 0) == 0;
            const int error = errno;
            if (emptied >= 0)
                ::close(emptied);
            if (!done) {
                why = refused + "cannot empty it to start anew: " + std::strerror(error);
                return nullptr;
            }
        }
    }
    if (!inMemory && ::access((path + "-wal").c_str(), F_OK) != 0) {
        store->madeFiles_.push_back(path + "-wal");
        if (::access((path + "-shm").c_str(), F_OK) != 0)
            store->madeFiles_.push_back(path + "-shm");
    }
    if (sqlite3_open_v2(path.c_str(), &store->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        why = "cannot open the store " + path + ": " + storeErrorOf(store->db_);
        return nullptr;
    }
    // Until the store is taken, closing it folds no write-ahead log left by
    // a killed server into the file: a refused store stays as it was.
    sqlite3_db_config(store->db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(store->db_, 5000);
    if (!inMemory && sqlite3_db_readonly(store->db_, "main") == 1) {
        const std::string cause = storeWriteRefusal(path, storeWriteFacts(path));
        why = refused +
            (cause.empty() ? "the file is read-only; make it writable or name another with --store" : cause);
        return nullptr;
    }
    std::string detail;
    // The file is read (and a store it cannot take refused) before anything
    // of it changes.
    bool versioned = false;
    bool foreign = false;
    if (!store->inspect(versioned, foreign, detail)) {
        why = refused + detail + (foreign ? fresh : kept);
        return nullptr;
    }
    // Every commit is on disk before the reply it belongs to goes out.
    const char* setup = inMemory ? "" : "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;";
    if (!storeExecute(store->db_, setup, detail) || !store->migrate(versioned, how, detail) ||
        !store->prepareStatements(detail)) {
        why = "the store " + path + " cannot be used: " + detail;
        return nullptr;
    }
    // Taken: whatever a killed server left in the write-ahead log is folded
    // into the file and the log emptied, whether or not this server had a
    // step to run. A migration killed after its commit left the new version
    // in the log and what it replaced (passwords in clear) in the file's
    // pages; the next server finds no step to run, and without this the
    // file would keep them until a server stopped cleanly.
    if (!inMemory && !store->checkpoint(detail)) {
        why = refused + "its write-ahead log cannot be folded into it: " + detail;
        return nullptr;
    }
    sqlite3_db_config(store->db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    store->taken_ = true;
    if (!inMemory) {
        // The players' secrets are the owner's alone: the store and its log
        // files (SQLite makes later ones with the store's own mode).
        ::fchmod(store->lockFd_, 0600);
        for (const char* suffix : {"-wal", "-shm"})
            ::chmod((path + suffix).c_str(), 0600);
    }
    return store;
}

PlayerStore::~PlayerStore()
{
    for (sqlite3_stmt* statement :
        {putAccount_, putPlayer_, putSession_, dropSession_, putReceipt_, putSetting_})
        sqlite3_finalize(statement);
    if (db_)
        sqlite3_close(db_);
    // A refused store is left as it was found: the empty log and its index
    // that reading it made go (the lock is still held, so no other server
    // has them open).
    if (!taken_) {
        struct stat log { };
        const bool logEmpty =
            madeFiles_.empty() || ::stat(madeFiles_[0].c_str(), &log) != 0 || log.st_size == 0;
        for (const std::string& file : madeFiles_)
            if (logEmpty)
                ::unlink(file.c_str());
    }
    // After the database: closing another descriptor of the file earlier
    // would let go of SQLite's own locks on it.
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

int PlayerStore::schemaVersion() const
{
    int version = -1;
    std::string why;
    storeRows(db_, "SELECT version FROM store_version", why, [&](sqlite3_stmt* row) {
        version = sqlite3_column_int(row, 0);
        return true;
    });
    return version;
}

bool PlayerStore::checkpoint(std::string& why)
{
    // The first column says whether a reader kept the checkpoint from
    // finishing.
    int busy = 0;
    if (!storeRows(db_, "PRAGMA wal_checkpoint(TRUNCATE)", why, [&](sqlite3_stmt* row) {
            busy = sqlite3_column_int(row, 0);
            return true;
        }))
        return false;
    if (busy != 0) {
        why = "another program is reading it";
        return false;
    }
    return true;
}

bool PlayerStore::prepareStatements(std::string& why)
{
    const std::string putAccount = "INSERT OR REPLACE INTO accounts (" + accountColumnList(false) +
        ") VALUES (" + accountColumnList(true) + ")";
    const struct {
        sqlite3_stmt** statement;
        const char* sql;
    } statements[] = {
        {&putAccount_, putAccount.c_str()},
        {&putPlayer_, "INSERT OR REPLACE INTO players (uid, record) VALUES (?, ?)"},
        {&putSession_,
            "INSERT OR REPLACE INTO sessions (sid, uid, server_id, peer, expires) VALUES (?, ?, ?, ?, ?)"},
        {&dropSession_, "DELETE FROM sessions WHERE sid = ?"},
        {&putReceipt_, "INSERT OR REPLACE INTO receipts (digest, uid) VALUES (?, ?)"},
        {&putSetting_, "INSERT OR REPLACE INTO settings (name, value) VALUES (?, ?)"},
    };
    for (const auto& s : statements)
        if (sqlite3_prepare_v2(db_, s.sql, -1, s.statement, nullptr) != SQLITE_OK) {
            why = storeErrorOf(db_);
            return false;
        }
    return true;
}

bool PlayerStore::load(StoreContents& contents, std::string& why)
{
    contents = StoreContents();
    const std::string accounts = "SELECT " + accountColumnList(false) + " FROM accounts ORDER BY rowid";
    return storeRows(db_, accounts.c_str(), why,
               [&](sqlite3_stmt* row) {
                   StoredAccount account;
                   int index = 0;
                   for (const AccountColumn& column : kAccountColumns) {
                       if (column.text)
                           account.*column.text = storeText(row, index++);
                       else
                           account.*column.flag = sqlite3_column_int(row, index++) != 0;
                   }
                   contents.accounts.push_back(account);
                   return true;
               }) &&
        storeRows(db_, "SELECT uid, record FROM players", why,
            [&](sqlite3_stmt* row) {
                const std::string uid = storeText(row, 0);
                JsonValue record = JsonValue::parseString(storeText(row, 1));
                if (!record.holdsObject()) {
                    why = "the record of player " + uid + " is no JSON object";
                    return false;
                }
                contents.players[uid] = std::move(record);
                return true;
            }) &&
        storeRows(db_, "SELECT sid, uid, server_id, peer, expires FROM sessions", why,
            [&](sqlite3_stmt* row) {
                StoredSession session;
                session.uid = storeText(row, 1);
                session.serverId = sqlite3_column_int(row, 2);
                session.peer = storeText(row, 3);
                session.expires = sqlite3_column_int64(row, 4);
                contents.sessions[storeText(row, 0)] = session;
                return true;
            }) &&
        storeRows(db_, "SELECT digest, uid FROM receipts", why,
            [&](sqlite3_stmt* row) {
                contents.receipts[storeText(row, 0)] = storeText(row, 1);
                return true;
            }) &&
        storeRows(db_, "SELECT name, value FROM settings", why, [&](sqlite3_stmt* row) {
            contents.settings[storeText(row, 0)] = sqlite3_column_int64(row, 1);
            return true;
        });
}

// ---------------------------------------------------------------- transaction

PlayerStore::Transaction::Transaction(PlayerStore& store) : store_(store)
{
    open_ = storeExecute(store_.db_, "BEGIN IMMEDIATE;", failure_);
}

PlayerStore::Transaction::~Transaction()
{
    if (open_) {
        std::string ignored;
        storeExecute(store_.db_, "ROLLBACK;", ignored);
    }
}

void PlayerStore::Transaction::run(sqlite3_stmt* statement)
{
    if (failure_.empty() && sqlite3_step(statement) != SQLITE_DONE)
        failure_ = storeErrorOf(store_.db_);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
}

void PlayerStore::Transaction::putAccount(const StoredAccount& account)
{
    sqlite3_stmt* s = store_.putAccount_;
    int index = 1;
    for (const AccountColumn& column : kAccountColumns) {
        if (column.text)
            storeBindText(s, index++, account.*column.text);
        else
            sqlite3_bind_int(s, index++, account.*column.flag ? 1 : 0);
    }
    run(s);
}

void PlayerStore::Transaction::putPlayer(const std::string& uid, const std::string& recordText)
{
    storeBindText(store_.putPlayer_, 1, uid);
    storeBindText(store_.putPlayer_, 2, recordText);
    run(store_.putPlayer_);
}

void PlayerStore::Transaction::putSession(const std::string& sid, const StoredSession& session)
{
    sqlite3_stmt* s = store_.putSession_;
    storeBindText(s, 1, sid);
    storeBindText(s, 2, session.uid);
    sqlite3_bind_int(s, 3, session.serverId);
    storeBindText(s, 4, session.peer);
    sqlite3_bind_int64(s, 5, session.expires);
    run(s);
}

void PlayerStore::Transaction::dropSession(const std::string& sid)
{
    storeBindText(store_.dropSession_, 1, sid);
    run(store_.dropSession_);
}

void PlayerStore::Transaction::putReceipt(const std::string& digest, const std::string& uid)
{
    storeBindText(store_.putReceipt_, 1, digest);
    storeBindText(store_.putReceipt_, 2, uid);
    run(store_.putReceipt_);
}

void PlayerStore::Transaction::putSetting(const std::string& name, long long value)
{
    storeBindText(store_.putSetting_, 1, name);
    sqlite3_bind_int64(store_.putSetting_, 2, value);
    run(store_.putSetting_);
}

void PlayerStore::Transaction::clearAll()
{
    if (failure_.empty())
        storeExecute(store_.db_,
            "DELETE FROM accounts; DELETE FROM sessions; DELETE FROM players; DELETE FROM receipts;"
            " DELETE FROM settings;",
            failure_);
}

bool PlayerStore::Transaction::commit(std::string& why)
{
    if (!open_) {
        why = failure_.empty() ? "no transaction" : failure_;
        return false;
    }
    if (failure_.empty() && storeExecute(store_.db_, "COMMIT;", failure_)) {
        open_ = false;
        return true;
    }
    std::string ignored;
    storeExecute(store_.db_, "ROLLBACK;", ignored);
    open_ = false;
    why = failure_;
    return false;
}

// ---------------------------------------------------------------- records

std::string keptDigest(const std::string& secret)
{
    return secret.empty() ? std::string() : sha256Hex(secret);
}

std::string keptThirdParty(const std::string& key)
{
    const size_t colon = key.find(':');
    return colon == std::string::npos ? keptDigest(key)
                                      : key.substr(0, colon + 1) + keptDigest(key.substr(colon + 1));
}

bool moveRecordReceipts(
    const std::string& uid, JsonValue& record, std::map<std::string, std::string>& receipts)
{
    if (!record.holdsObject() || !record.hasMember("credited_receipts"))
        return false;
    for (const auto& digest : static_cast<const JsonValue&>(record)["credited_receipts"].objectOrEmpty())
        receipts.emplace(digest.first, uid);
    record.objectRef().erase("credited_receipts");
    return true;
}

}  // namespace devserver
