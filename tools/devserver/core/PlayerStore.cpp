// The players on disk: SQLite, one transaction per change set.
#include "tools/devserver/core/PlayerStore.h"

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
// The settings every store the server wrote holds from its first commit on:
// a store with players but without them lost them, and is not taken as new.
const char* const kStoreSettings[] = {"seeded", "next_uid", "clock_offset"};

// The folders of `folder` that are missing made, each 0700: the store's
// folder holds the players' secrets. False with `why` when one cannot be.
bool makeStoreFolder(const std::string& folder, std::string& why)
{
    if (folder.empty())
        return true;
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            why = "cannot make the folder " + part + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos)
            return true;
    }
}

std::string storeFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".")
        : slash == 0                  ? std::string("/")
                                      : path.substr(0, slash);
}

// What is wrong with the SQLite file header, the first 100 bytes of
// `header` (a file at least that long), as SQLite itself reads it: empty
// when it is well formed. `logBeside`: a write-ahead log with frames lies
// beside the file, which only a file whose header says it keeps one has.
std::string storeHeaderFault(const unsigned char* header, bool logBeside)
{
    static const char kMagic[16] = {
        'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    if (std::memcmp(header, kMagic, sizeof kMagic) != 0)
        return "its header (the first 100 bytes) does not begin as an SQLite database's";
    const auto number = [header](int at, int bytes) {
        unsigned long value = 0;
        for (int i = 0; i < bytes; ++i)
            value = value << 8 | header[at + i];
        return value;
    };
    const unsigned long pageSize = number(16, 2) == 1 ? 65536 : number(16, 2);
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return "its header names a page size SQLite has none of (" + std::to_string(pageSize) + ")";
    if (header[18] < 1 || header[18] > 2 || header[19] < 1 || header[19] > 2)
        return "its header's file format bytes are " + std::to_string(header[18]) + " and " +
            std::to_string(header[19]) + ", not 1 or 2";
    if (header[21] != 64 || header[22] != 32 || header[23] != 32)
        return "its header's payload fractions are not SQLite's (64, 32, 32)";
    if (header[20] >= pageSize - 480)
        return "its header reserves " + std::to_string(header[20]) +
            " bytes of each page, more than a page spares";
    const unsigned long schemaFormat = number(44, 4);
    if (schemaFormat > 4)
        return "its header names schema format " + std::to_string(schemaFormat) + ", none of SQLite's";
    const unsigned long encoding = number(56, 4);
    if (encoding > 3)
        return "its header names text encoding " + std::to_string(encoding) + ", none of SQLite's";
    for (int at = 72; at < 92; ++at)
        if (header[at] != 0)
            return "its header's reserved bytes (72 to 91) are not zero";
    if (logBeside && (header[18] != 2 || header[19] != 2))
        return "its header says it keeps no write-ahead log, yet one lies beside it";
    return std::string();
}

// Whether `file`, past its first `skip` bytes, holds the statements that
// made a development server store's tables (a schema keeps them in clear
// on its pages, and a write-ahead log in its copies of them): what tells a
// store whose header was damaged from a file that never was one.
bool storeTablesIn(const std::string& file, std::streamoff skip)
{
    static const char* const kMarks[] = {
        "CREATE TABLE store_version (version INTEGER NOT NULL)",
        "CREATE TABLE accounts (uid TEXT PRIMARY KEY, email TEXT NOT NULL, password TEXT NOT NULL,",
    };
    std::ifstream in(file, std::ios::binary);
    if (!in || !in.seekg(skip))
        return false;
    // Read in pieces that overlap by a mark's length, so a mark across two
    // pieces is found too.
    constexpr size_t kPiece = 1 << 20;
    const size_t overlap = 128;
    std::string window;
    std::string piece(kPiece, '\0');
    while (in) {
        in.read(&piece[0], std::streamsize(piece.size()));
        const std::streamsize got = in.gcount();
        if (got <= 0)
            break;
        window.append(piece.data(), size_t(got));
        for (const char* mark : kMarks)
            if (window.find(mark) != std::string::npos)
                return true;
        if (window.size() > overlap)
            window.erase(0, window.size() - overlap);
    }
    return false;
}

// Whether the file at `path`, or its write-ahead log, holds a development
// server store's tables.
bool storeTablesBeside(const std::string& path)
{
    return storeTablesIn(path, 100) || storeTablesIn(path + "-wal", 0);
}

// The process that holds the lock on the file open at `fd`, as the kernel
// lists it ("process 1234 (devserver)"); empty when it lists none.
std::string storeHolder(int fd)
{
    struct stat file { };
    if (::fstat(fd, &file) != 0)
        return std::string();
    // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:10953991 0 EOF"; a lock waited
    // for reads "1: -> FLOCK ...".
    char id[64];
    std::snprintf(id, sizeof id, "%02x:%02x:%llu", major(file.st_dev), minor(file.st_dev),
        static_cast<unsigned long long>(file.st_ino));
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream words(line);
        std::string number, kind, advisory, access, pid, where;
        if (!(words >> number >> kind >> advisory >> access >> pid >> where) || kind != "FLOCK" ||
            where != id || pid.find_first_not_of("0123456789") != std::string::npos || pid == "0")
            continue;
        std::string name;
        std::getline(std::ifstream("/proc/" + pid + "/comm"), name);
        std::string holder = "process " + pid;
        if (std::to_string(::getpid()) == pid)
            holder += " (this process)";
        else if (!name.empty())
            holder += " (" + name + ")";
        return holder;
    }
    return std::string();
}

// The flags (FS_IOC_GETFLAGS) of the file or folder at `path`; 0 when the
// file system keeps none.
int storeFileFlags(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    int flags = 0;
    if (fd >= 0) {
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
            flags = 0;
        ::close(fd);
    }
    return flags;
}

}  // namespace

StoreWriteFacts storeWriteFacts(const std::string& path)
{
    StoreWriteFacts facts;
    const std::string folder = storeFolderOf(path);
    struct stat file { };
    facts.exists = ::stat(path.c_str(), &file) == 0;
    struct statvfs system { };
    facts.readOnlyMount =
        ::statvfs(facts.exists ? path.c_str() : folder.c_str(), &system) == 0 && (system.f_flag & ST_RDONLY);
    if (facts.exists) {
        const int flags = storeFileFlags(path);
        facts.immutable = flags & FS_IMMUTABLE_FL;
        facts.appendOnly = flags & FS_APPEND_FL;
        facts.mode = unsigned(file.st_mode & 07777);
        facts.owner = unsigned(file.st_uid);
        facts.user = unsigned(::geteuid());
        facts.writable = ::access(path.c_str(), W_OK) == 0;
    }
    facts.folderImmutable = storeFileFlags(folder) & FS_IMMUTABLE_FL;
    facts.folderWritable = ::access(folder.c_str(), W_OK) == 0;
    return facts;
}

std::string storeWriteRefusal(const std::string& path, const StoreWriteFacts& facts)
{
    const std::string folder = storeFolderOf(path);
    const std::string another = "; name another with --store";
    if (facts.readOnlyMount)
        return std::string("the file system holding ") + (facts.exists ? "it" : "its folder " + folder) +
            " is mounted read-only; mount it read-write" + another;
    if (facts.exists) {
        if (facts.immutable)
            return "the file is immutable (chattr +i); lift the flag (chattr -i)" + another;
        if (facts.appendOnly)
            return "the file is append-only (chattr +a); lift the flag (chattr -a)" + another;
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", facts.mode & 07777);
        if ((facts.mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            return std::string("the file is read-only (mode ") + mode + "); make it writable" + another;
        if (!facts.writable)
            return "the server's user (uid " + std::to_string(facts.user) + ") may not write it (mode " +
                mode + ", owner uid " + std::to_string(facts.owner) + "); make it writable" + another;
    }
    if (facts.folderImmutable)
        return "its folder " + folder +
            " is immutable (chattr +i; the store makes its -wal and -shm files"
            " there); lift the flag (chattr -i)" +
            another;
    if (!facts.folderWritable)
        return "its folder " + folder +
            " is read-only (the store writes its -wal and -shm files there);"
            " make it writable" +
            another;
    return std::string();
}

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
