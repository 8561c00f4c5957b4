#pragma once

// The development server's players on disk: one SQLite database holding the
// accounts, the game sessions with their expiry, the player records (JSON
// text by uid), the receipts credited on the whole server and a few
// settings (the next uid, the clock's leap). The server keeps everything in
// memory and writes what a request changed in one transaction before its
// reply goes out (write-ahead log, full sync), so a reply the game has seen
// is on disk even when the server is killed the moment after.
//
// A store carries its schema's version in the table "store_version": an
// older one is brought up to date step by step when it is opened. A store
// is taken only whole and writable: a newer one (from a later server), a
// file that is no database or another program's, one that fails its
// integrity check, one that holds players but lost its settings, and a
// read-only one are refused with the file's name and what is wrong, and left
// as they were. One server holds a store at a time (a lock on the file
// itself, whatever name or link reaches it); a store is started anew only
// under that lock. Once taken, whatever a killed server left in the
// write-ahead log is folded into the file and the log emptied. The store's
// files are the owner's alone (0600; a folder it makes, 0700), its passwords
// are kept as salted hashes (PasswordHash.h) and the secrets it only needs
// to recognise (session ids, device ids, social and channel tokens) as their
// digests. ":memory:" is a store that lives as long as the server (the
// tests').

#include "game/foundation/json/JsonBox.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace devserver {

// An account as the accounts table holds it: each member is one column of
// kAccountColumns (PlayerStore.cpp), which the table's writing, reading and
// comparing come from; a new member gets its line there and a migration step.
struct StoredAccount {
    std::string email;
    std::string password;  // its kept form (PasswordHash.h), never the password
    std::string uid;
    // The device's id as kept (keptDigest).
    std::string mac;
    // For an account a social or channel login made: "<platform>:<token>",
    // the token as kept (keptThirdParty).
    std::string thirdParty;
    bool visitor = false;
    bool verified = false;
    // An address a verification was asked for, waiting for its check.
    std::string pendingEmail;

    bool operator==(const StoredAccount& other) const;
    bool operator!=(const StoredAccount& other) const { return !(*this == other); }
};

// A game session, known by its id as kept (keptDigest).
struct StoredSession {
    std::string uid;
    int serverId = 0;
    std::string peer;  // the address the game logged in from
    long long expires = 0;  // machine time (seconds) after which the sid is unknown
};

// Everything a store holds, as the server keeps it.
struct StoreContents {
    std::vector<StoredAccount> accounts;
    std::map<std::string, JsonBox::JsonValue> players;  // uid -> record
    std::map<std::string, StoredSession> sessions;  // the sid's digest -> session
    std::map<std::string, std::string> receipts;  // digest -> uid it was credited to
    std::map<std::string, long long> settings;  // "next_uid", "clock_offset", "seeded"
};

// How a store is opened.
struct StoreOpening {
    // The store started anew: its file emptied and its -wal and -shm files
    // removed once its lock is held, so a store another server holds is
    // refused like any other start and nothing of it is removed. A store
    // that cannot be written is refused as ever.
    bool fresh = false;
    // Told a line when a migration begins and when it is done (the server's
    // log: ./run.sh waits for as long as the server says it is migrating).
    std::function<void(const std::string&)> note;
    // Called at each point of a migration where a killed server leaves the
    // file in another state: after a step's work, before its commit
    // (`committed` false), and after its commit (true); `version` is the
    // one the step brings the store to. The tests' fault injection.
    std::function<void(int version, bool committed)> atMigrationPoint;
};

// What keeps the server from writing a store's file, or the -wal and -shm
// files beside it in its folder, as open() finds it.
struct StoreWriteFacts {
    bool exists = true;  // the file is there (else only the folder counts)
    bool readOnlyMount = false;  // the file system holding it is mounted read-only
    bool immutable = false;  // the file's immutable flag (chattr +i)
    bool appendOnly = false;  // its append-only flag (chattr +a)
    unsigned mode = 0600;  // its permission bits
    bool writable = true;  // the server's user may write it
    unsigned owner = 0;  // its owner's uid
    unsigned user = 0;  // the server's uid
    bool folderImmutable = false;  // the folder's immutable flag
    bool folderWritable = true;  // the server's user may make files in the folder
};
// What is wrong, named by its cause, with a store at `path` whose facts are
// `facts`: the first that holds of a read-only mount, an immutable or an
// append-only file, a mode that grants no write (read-only even to root, who
// could write it anyway: its owner made it so), a file the server's user may
// not write, an immutable folder and a folder it may not write. Empty when
// none holds.
std::string storeWriteRefusal(const std::string& path, const StoreWriteFacts& facts);
// The facts of the store at `path` as the system has them now.
StoreWriteFacts storeWriteFacts(const std::string& path);

class PlayerStore {
public:
    // The schema this server writes.
    static constexpr int kSchemaVersion = 3;

    // Opens (creating when missing, with its folders) the store at `path`,
    // or one in memory for ":memory:", and brings its schema up to date.
    // Null, with one line naming the file and what is wrong in `why`, for a
    // file that is no database or no store of ours, a schema newer than this
    // server's, a damaged file, a store with players but without its
    // settings, a store another server holds (naming the process), or one
    // that cannot be written (naming why); such a file is left byte for byte
    // as it was. `how.fresh` empties the store first, once it is held.
    static std::unique_ptr<PlayerStore> open(
        const std::string& path, std::string& why, const StoreOpening& how = StoreOpening());
    ~PlayerStore();
    PlayerStore(const PlayerStore&) = delete;
    PlayerStore& operator=(const PlayerStore&) = delete;

    const std::string& path() const { return path_; }
    // The schema version the file carries (kSchemaVersion once opened).
    int schemaVersion() const;

    // Reads the whole store; false with `why` when a row cannot be read.
    bool load(StoreContents& contents, std::string& why);

    // One transaction: the writes go to disk together at commit(), or not
    // at all (a transaction dropped uncommitted is rolled back).
    class Transaction {
    public:
        explicit Transaction(PlayerStore& store);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

        void putAccount(const StoredAccount& account);
        void putPlayer(const std::string& uid, const std::string& recordText);
        void putSession(const std::string& sid, const StoredSession& session);
        void dropSession(const std::string& sid);
        void putReceipt(const std::string& digest, const std::string& uid);
        void putSetting(const std::string& name, long long value);
        // Every account, session, player, receipt and setting removed.
        void clearAll();
        // False, everything rolled back and the reason in `why`, when a
        // write or the commit failed.
        bool commit(std::string& why);

    private:
        void run(sqlite3_stmt* statement);
        PlayerStore& store_;
        bool open_ = false;
        std::string failure_;
    };

private:
    PlayerStore() = default;
    bool prepareStatements(std::string& why);
    // Whether the file is a store this server can take (read only): false
    // for a damaged store, a newer schema or a foreign file, `foreign` then
    // set for a file that is another program's (or no database) and holds
    // none of our tables. `versioned`: it has a version table.
    bool inspect(bool& versioned, bool& foreign, std::string& why);
    // Brings the schema up to date, a step a transaction.
    bool migrate(bool versioned, const StoreOpening& how, std::string& why);
    // The write-ahead log folded into the file and emptied; false with
    // `why` when it cannot be, whole.
    bool checkpoint(std::string& why);

    std::string path_;
    sqlite3* db_ = nullptr;
    int lockFd_ = -1;
    // Until the store is taken: the log files reading it made, which a
    // refusal takes away again (they were not there before).
    bool taken_ = false;
    std::vector<std::string> madeFiles_;
    // Prepared once, reused by every transaction.
    sqlite3_stmt* putAccount_ = nullptr;
    sqlite3_stmt* putPlayer_ = nullptr;
    sqlite3_stmt* putSession_ = nullptr;
    sqlite3_stmt* dropSession_ = nullptr;
    sqlite3_stmt* putReceipt_ = nullptr;
    sqlite3_stmt* putSetting_ = nullptr;
};

// The form a secret the store only needs to recognise is kept in (a
// session id, a device id, a social or channel token): its SHA-256 in
// hexadecimal, so a copy of the store opens no session and names no device.
// Empty stays empty (no device, no token).
std::string keptDigest(const std::string& secret);
// A social or channel login's "<platform>:<token>" as kept: the token's
// digest after the platform.
std::string keptThirdParty(const std::string& key);

// Moves the receipts an older record kept in its "credited_receipts" member
// (digest -> 1) into `receipts` as credited to `uid`, and removes the member:
// the server keeps credited receipts in one table, never in a record. True
// when the record changed.
bool moveRecordReceipts(
    const std::string& uid, JsonBox::JsonValue& record, std::map<std::string, std::string>& receipts);

}  // namespace devserver
