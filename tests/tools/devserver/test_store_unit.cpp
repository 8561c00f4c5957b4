// The store's unit of work at its own seam: a commit writes the accounts,
// records, sessions, receipts and settings its requests touched and nothing
// else; a write the store refuses leaves memory (indexes too) and the file
// as they were, and the same changes apply once the store writes again;
// sessions that ran out go a few at each login, the oldest first.
#include "tools/devserver/core/StoreTurns.h"
#include "tools/devserver/core/StoreUnit.h"

#include "game/foundation/json/JsonBox.h"
#include "tests/tools/devserver/store_test_kit.h"
#include "tools/fixtures/Files.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using JsonBox::JsonValue;

namespace storeunit {

using devserver::keptDigest;
using devserver::StoreUnit;

// The machine's time the unit is loaded at; the sessions "ran-out-N" run
// out 10 seconds later, the others a day later.
constexpr long long kLoaded = 1800000000;
constexpr int kFillers = 40;
constexpr int kRunningOut = 3;

// Each row a statement writes or drops in the store's tables, as
// "table:key" ("dropped:" for a session deleted), logged by triggers on the
// file; or, with `refuse`, every such write refused as a full disk would.
void watchWrites(const std::string& file, bool refuse)
{
    std::string sql = refuse ? "" : "CREATE TABLE written (what TEXT NOT NULL);";
    const struct {
        const char* table;
        const char* when;
        const char* key;
    } watched[] = {{"accounts", "INSERT", "'account:' || NEW.uid"},
        {"players", "INSERT", "'player:' || NEW.uid"}, {"sessions", "INSERT", "'session:' || NEW.sid"},
        {"sessions", "DELETE", "'dropped:' || OLD.sid"}, {"receipts", "INSERT", "'receipt:' || NEW.digest"},
        {"settings", "INSERT", "'setting:' || NEW.name"}};
    int n = 0;
    for (const auto& w : watched)
        sql += std::string("CREATE TRIGGER watch") + std::to_string(n++) + " BEFORE " + w.when + " ON " +
            w.table +
            (refuse ? " BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;"
                    : std::string(" BEGIN INSERT INTO written VALUES (") + w.key + "); END;");
    storetest::runSql(file, sql);
}

void stopRefusing(const std::string& file)
{
    std::string sql;
    for (int n = 0; n < 6; ++n)
        sql += "DROP TRIGGER watch" + std::to_string(n) + ";";
    storetest::runSql(file, sql);
}

// Every row of the file's tables, as text, through a connection of its own.
std::vector<std::string> rowsOnDisk(const std::string& file, const char* sql)
{
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK)
            while (sqlite3_step(statement) == SQLITE_ROW) {
                std::string row;
                for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                    const unsigned char* text = sqlite3_column_text(statement, c);
                    row += std::string(c ? "|" : "") + (text ? reinterpret_cast<const char*>(text) : "");
                }
                rows.push_back(row);
            }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

std::vector<std::string> wholeStore(const std::string& file)
{
    std::vector<std::string> all;
    for (const char* table : {"accounts", "players", "sessions", "receipts", "settings"}) {
        const std::string sql = std::string("SELECT * FROM ") + table + " ORDER BY 1";
        for (const std::string& row : rowsOnDisk(file, sql.c_str()))
            all.push_back(std::string(table) + ":" + row);
    }
    return all;
}

std::set<std::string> written(const std::string& file)
{
    const std::vector<std::string> rows = rowsOnDisk(file, "SELECT what FROM written");
    return std::set<std::string>(rows.begin(), rows.end());
}

class StoreUnitTest : public ::testing::Test {
protected:
    // A unit on the store file, filled as a new store: an e-mail account, a
    // visitor, a social login's account, fillers with records, and sessions.
    void openUnit()
    {
        unit_.reset(new StoreUnit(clockOffset_));
        std::string why;
        ASSERT_TRUE(unit_->open(file_, why)) << why;
        ASSERT_TRUE(unit_->load(false, fill, kLoaded, why)) << why;
    }

    static void fill(devserver::StoreContents& contents)
    {
        devserver::StoredAccount mail;
        mail.uid = "101";
        mail.email = "first@example.com";
        mail.password = "pbkdf2-sha256$1000$kept$kept";
        devserver::StoredAccount visitor;
        visitor.uid = "102";
        visitor.mac = keptDigest("device-102");
        visitor.visitor = true;
        devserver::StoredAccount social;
        social.uid = "103";
        social.thirdParty = devserver::keptThirdParty("facebook:token-103");
        contents.accounts = {mail, visitor, social};
        for (int i = 0; i < kFillers; ++i) {
            devserver::StoredAccount filler;
            filler.uid = std::to_string(200 + i);
            filler.mac = keptDigest("filler-" + std::to_string(i));
            filler.visitor = true;
            contents.accounts.push_back(filler);
            contents.players[filler.uid]["user"]["gold"] = i;
            devserver::StoredSession session {
                filler.uid, 1, "127.0.0.1", kLoaded + devserver::kSessionSeconds};
            if (i < kRunningOut)
                session.expires = kLoaded + 10 + i;
            contents.sessions[sidOf(i)] = session;
        }
        contents.players["101"]["user"]["gold"] = 100;
        contents.players["102"]["user"]["gold"] = 200;
        contents.settings["seeded"] = 1;
    }
    static std::string sidOf(int i) { return keptDigest("sid-" + std::to_string(i)); }

    // What the unit changes in both tests: a record changed and a record
    // read, an e-mail account's address changed, the visitor bound to an
    // address (no visitor any more), a new visitor and a new social
    // account, a game login (sweeping the sessions that ran out), a session
    // renewed and one used too soon to renew, a receipt credited. The new
    // visitor's uid.
    std::string change()
    {
        unit_->player("101")["user"]["gold"] = 150;
        EXPECT_EQ(unit_->player("102")["user"]["gold"].intOrZero(), 200);
        devserver::StoredAccount mail = *unit_->accounts().byUid("101");
        mail.email = "second@example.com";
        unit_->putAccount(mail);
        devserver::StoredAccount bound = *unit_->accounts().byUid("102");
        bound.visitor = false;
        bound.email = "bound@example.com";
        unit_->putAccount(bound);
        devserver::StoredAccount fresh;
        fresh.uid = unit_->newUid();
        fresh.mac = keptDigest("device-new");
        fresh.visitor = true;
        unit_->putAccount(fresh);
        devserver::StoredAccount social;
        social.uid = unit_->newUid();
        social.thirdParty = devserver::keptThirdParty("channel:token-new");
        unit_->putAccount(social);
        unit_->player(fresh.uid)["user"]["gold"] = 7;
        unit_->startSession(
            "sid-new", devserver::StoredSession {fresh.uid, 1, "127.0.0.9", 0}, kLoaded + 100);
        EXPECT_TRUE(unit_->useSession("sid-10", 1, kLoaded + 120)) << "renewed";
        EXPECT_TRUE(unit_->useSession("sid-11", 1, kLoaded + 30)) << "used, not renewed";
        unit_->receipts().credit("receipt-digest", "101");
        return fresh.uid;
    }

    std::atomic<long long> clockOffset_ {0};
    fixtures::TempDir dir_;
    std::string file_ = dir_.file("players.sqlite");
    std::unique_ptr<StoreUnit> unit_;
};

TEST_F(StoreUnitTest, ACommitWritesWhatItsRequestsTouchedAndNothingElse)
{
    openUnit();
    watchWrites(file_, false);
    const std::string freshUid = change();
    const std::string socialUid = std::to_string(std::stoll(freshUid) + 1);
    std::string why;
    ASSERT_TRUE(unit_->commit(why)) << why;
    std::set<std::string> expected = {"player:101", "player:" + freshUid, "account:101", "account:102",
        "account:" + freshUid, "account:" + socialUid, "session:" + keptDigest("sid-new"),
        "session:" + sidOf(10), "receipt:receipt-digest", "setting:next_uid"};
    for (int i = 0; i < kRunningOut; ++i)
        expected.insert("dropped:" + sidOf(i));
    EXPECT_EQ(written(file_), expected);

    // What the file holds now is what memory holds, found by its new keys.
    EXPECT_EQ(storetest::recordOnDisk(file_, "101")["user"]["gold"].intOrZero(), 150);
    EXPECT_EQ(
        storetest::countOnDisk(file_, "SELECT COUNT(*) FROM accounts WHERE uid = '102' AND visitor = 0"), 1);
    EXPECT_EQ(unit_->accounts().byEmail("second@example.com"), unit_->accounts().byUid("101"));
    EXPECT_FALSE(unit_->accounts().byEmail("first@example.com"));
    EXPECT_FALSE(unit_->accounts().byDevice(keptDigest("device-102")))
        << "a bound visitor is found by address";
    EXPECT_EQ(unit_->accounts().byEmail("bound@example.com"), unit_->accounts().byUid("102"));
    EXPECT_EQ(unit_->accounts().byDevice(keptDigest("device-new"))->uid, freshUid);
    EXPECT_EQ(unit_->accounts().byThirdParty(devserver::keptThirdParty("channel:token-new"))->uid, socialUid);
    EXPECT_TRUE(unit_->sessions().holds(freshUid, 1, "127.0.0.9"));

    // A unit of reads writes nothing.
    storetest::runSql(file_, "DELETE FROM written;");
    EXPECT_EQ(unit_->player("201")["user"]["gold"].intOrZero(), 1);
    EXPECT_TRUE(unit_->useSession("sid-12", 1, kLoaded + 30));
    devserver::StoredAccount same = *unit_->accounts().byUid("103");
    unit_->putAccount(same);
    ASSERT_TRUE(unit_->commit(why)) << why;
    EXPECT_EQ(written(file_), std::set<std::string>());
}

// A write the store refuses undoes the whole unit in memory: the records,
// sessions, accounts and receipts, their indexes and the next uid, as the
// file still holds them; the same changes, made again once the store
// writes, apply once.
TEST_F(StoreUnitTest, ARefusedWriteLeavesMemoryAndTheFileAsTheyWere)
{
    openUnit();
    const std::vector<std::string> before = wholeStore(file_);
    ASSERT_GT(before.size(), size_t(2 * kFillers));
    const devserver::StoredSession renewedBefore = *unit_->sessions().find(sidOf(10));
    watchWrites(file_, true);
    const std::string freshUid = change();
    std::string why;
    EXPECT_FALSE(unit_->commit(why));
    EXPECT_NE(why.find("full"), std::string::npos) << why;
    EXPECT_EQ(wholeStore(file_), before) << "the file as it was";

    // Records.
    EXPECT_EQ(unit_->players().at("101")["user"]["gold"].intOrZero(), 100);
    EXPECT_EQ(unit_->players().count(freshUid), 0u);
    // Accounts and their indexes.
    const devserver::AccountBook& accounts = unit_->accounts();
    EXPECT_EQ(accounts.size(), size_t(3 + kFillers));
    EXPECT_EQ(accounts.byEmail("first@example.com"), accounts.byUid("101"));
    EXPECT_FALSE(accounts.byEmail("second@example.com"));
    EXPECT_FALSE(accounts.byEmail("bound@example.com"));
    ASSERT_TRUE(accounts.byDevice(keptDigest("device-102")));
    EXPECT_EQ(accounts.byDevice(keptDigest("device-102"))->uid, "102");
    EXPECT_FALSE(accounts.byDevice(keptDigest("device-new")));
    EXPECT_FALSE(accounts.byUid(freshUid));
    EXPECT_FALSE(accounts.byThirdParty(devserver::keptThirdParty("channel:token-new")));
    EXPECT_EQ(accounts.byThirdParty(devserver::keptThirdParty("facebook:token-103"))->uid, "103");
    // Sessions and their indexes: the swept ones back, first to run out.
    EXPECT_EQ(unit_->sessions().size(), size_t(kFillers));
    EXPECT_FALSE(unit_->sessions().find(keptDigest("sid-new")));
    EXPECT_FALSE(unit_->sessions().holds(freshUid, 1, "127.0.0.9"));
    EXPECT_EQ(unit_->sessions().firstRunOut(kLoaded + 100), sidOf(0));
    EXPECT_EQ(unit_->sessions().find(sidOf(10))->expires, renewedBefore.expires);
    EXPECT_TRUE(unit_->sessions().holds("210", 1, "127.0.0.1"));
    // Receipts and the next uid.
    EXPECT_FALSE(unit_->receipts().creditedTo("receipt-digest"));
    EXPECT_EQ(unit_->newUid(), freshUid) << "the refused account's uid is handed out again";
    EXPECT_FALSE(unit_->commit(why)) << "the next uid is part of the unit";

    // Once the store writes, the same changes apply, once.
    stopRefusing(file_);
    EXPECT_EQ(change(), freshUid);
    ASSERT_TRUE(unit_->commit(why)) << why;
    EXPECT_EQ(storetest::recordOnDisk(file_, "101")["user"]["gold"].intOrZero(), 150);
    EXPECT_EQ(storetest::countOnDisk(file_, "SELECT COUNT(*) FROM accounts"), 3 + kFillers + 2);
    EXPECT_EQ(storetest::countOnDisk(file_, "SELECT COUNT(*) FROM sessions"), kFillers - kRunningOut + 1);
    EXPECT_EQ(storetest::countOnDisk(file_, "SELECT COUNT(*) FROM receipts WHERE uid = '101'"), 1);

    // And a new unit on the file finds what the last one kept.
    unit_.reset();
    openUnit();
    EXPECT_EQ(unit_->accounts().byDevice(keptDigest("device-new"))->uid, freshUid);
    EXPECT_EQ(unit_->accounts().byEmail("second@example.com")->uid, "101");
    EXPECT_TRUE(unit_->useSession("sid-new", 1, kLoaded + 200));
}

// A recommendation code is found through the codes' index, in step with
// what each commit wrote and untouched by an undo; a record the open unit
// took is found by the code it holds now. A code two records of a store
// hold is left to the first, the other given one no record holds.
TEST_F(StoreUnitTest, ACodeIsFoundThroughItsIndexInStepWithCommitsAndUndos)
{
    unit_.reset(new StoreUnit(clockOffset_));
    std::string why;
    ASSERT_TRUE(unit_->open(file_, why)) << why;
    const auto coded = [](devserver::StoreContents& contents) {
        fill(contents);
        for (const char* uid : {"101", "102", "200", "201"})
            contents.players[uid]["code"] = std::string("VM") + uid;
    };
    ASSERT_TRUE(unit_->load(false, coded, kLoaded, why)) << why;
    storetest::runSql(file_,
        "UPDATE players SET record = json_set(record, '$.code', 'VM101') WHERE uid = '200';"
        "UPDATE players SET record = json_set(record, '$.code', 'VM101-2') WHERE uid = '201';");
    unit_.reset(new StoreUnit(clockOffset_));
    ASSERT_TRUE(unit_->open(file_, why)) << why;
    ASSERT_TRUE(unit_->load(false, coded, kLoaded, why)) << why;
    EXPECT_EQ(unit_->codeHolder("VM101"), "101");
    EXPECT_EQ(unit_->codeHolder("VM101-2"), "201");
    EXPECT_EQ(unit_->codeHolder("VM101-3"), "200") << "the second holder of VM101, given a code of its own";
    EXPECT_EQ(storetest::recordOnDisk(file_, "200")["code"].stringOrEmpty(), "VM101-3");
    EXPECT_EQ(unit_->codeHolder("VM200"), "");
    EXPECT_EQ(unit_->codeHolder(""), "");

    // A unit that changes a code and makes a record: found at once, before
    // the commit, by their codes now.
    const auto change = [&] {
        unit_->player("101")["code"] = "VM-CHANGED";
        const std::string uid = unit_->newUid();
        EXPECT_EQ(unit_->unheldCode("VM102", uid), "VM102-2") << "VM102 is another's";
        EXPECT_EQ(unit_->unheldCode("VM" + uid, uid), "VM" + uid);
        unit_->player(uid)["code"] = unit_->unheldCode("VM102", uid);
        EXPECT_EQ(unit_->codeHolder("VM-CHANGED"), "101");
        EXPECT_EQ(unit_->codeHolder("VM101"), "") << "no longer 101's";
        EXPECT_EQ(unit_->codeHolder("VM102-2"), uid);
        EXPECT_EQ(unit_->unheldCode("VM102-2", "102"), "VM102-2-2") << "held in the open unit";
        return uid;
    };
    watchWrites(file_, true);
    const std::string fresh = change();
    EXPECT_FALSE(unit_->commit(why));
    // Undone: the index answers as before.
    EXPECT_EQ(unit_->codeHolder("VM101"), "101");
    EXPECT_EQ(unit_->codeHolder("VM-CHANGED"), "");
    EXPECT_EQ(unit_->codeHolder("VM102-2"), "");
    EXPECT_EQ(unit_->codeHolder("VM102"), "102");

    stopRefusing(file_);
    EXPECT_EQ(change(), fresh);
    ASSERT_TRUE(unit_->commit(why)) << why;
    // The index alone answers now, as the commit wrote.
    EXPECT_EQ(unit_->codeHolder("VM-CHANGED"), "101");
    EXPECT_EQ(unit_->codeHolder("VM101"), "");
    EXPECT_EQ(unit_->codeHolder("VM102-2"), fresh);
    EXPECT_EQ(storetest::recordOnDisk(file_, fresh)["code"].stringOrEmpty(), "VM102-2");
}

// Sessions that ran out go a few at each login, the first to run out first,
// so a login costs the same however many there are; one used after it ran
// out is unknown and goes at once.
TEST_F(StoreUnitTest, SessionsThatRanOutGoAFewAtEachLogin)
{
    openUnit();
    const long long later = kLoaded + devserver::kSessionSeconds + 1;  // every session ran out
    EXPECT_FALSE(unit_->useSession("sid-5", 1, later));
    EXPECT_FALSE(unit_->sessions().find(sidOf(5)));
    std::string why;
    ASSERT_TRUE(unit_->commit(why)) << why;
    size_t left = kFillers - 1;
    EXPECT_EQ(storetest::countOnDisk(file_, "SELECT COUNT(*) FROM sessions"), (long long)left);
    for (int login = 0; left > 0; ++login) {
        ASSERT_LT(login, kFillers) << "the sweep stalls";
        const std::string first = unit_->sessions().firstRunOut(later);
        unit_->startSession("login-" + std::to_string(login),
            devserver::StoredSession {std::to_string(500 + login), 1, "p", 0}, later);
        const size_t swept = std::min(left, size_t(devserver::kSessionsSweptPerLogin));
        left -= swept;
        EXPECT_EQ(unit_->sessions().size(), left + size_t(login) + 1) << "login " << login;
        EXPECT_FALSE(unit_->sessions().find(first)) << "the first to run out goes first";
        ASSERT_TRUE(unit_->commit(why)) << why;
        EXPECT_EQ(storetest::countOnDisk(file_, "SELECT COUNT(*) FROM sessions"),
            (long long)unit_->sessions().size());
    }
    EXPECT_EQ(unit_->sessions().firstRunOut(later), "") << "the new sessions run a day from now";
    EXPECT_TRUE(unit_->useSession("login-0", 1, later + 1));
}

// A player keeps his newest few sessions on a server: a flood of game
// logins ends the oldest, on that server alone, in memory and in the file.
TEST_F(StoreUnitTest, APlayerKeepsHisNewestSessionsOnAServer)
{
    openUnit();
    const size_t kept = devserver::kSessionsPerPlayer;
    unit_->startSession("other-server", devserver::StoredSession {"101", 2, "p", 0}, kLoaded);
    for (size_t login = 0; login < kept + 20; ++login)
        unit_->startSession("flood-" + std::to_string(login), devserver::StoredSession {"101", 1, "p", 0},
            kLoaded + (long long)login);
    std::string why;
    ASSERT_TRUE(unit_->commit(why)) << why;
    EXPECT_EQ(unit_->sessions().beyondNewest("101", 1, 0).size(), kept);
    EXPECT_EQ(
        storetest::countOnDisk(file_, "SELECT COUNT(*) FROM sessions WHERE uid = '101' AND server_id = 1"),
        (long long)kept);
    for (size_t login = 0; login < kept + 20; ++login)
        EXPECT_EQ(
            unit_->useSession("flood-" + std::to_string(login), 1, kLoaded + 30) != nullptr, login >= 20)
            << "login " << login;
    EXPECT_TRUE(unit_->useSession("other-server", 2, kLoaded + 30));
    EXPECT_TRUE(unit_->useSession("sid-20", 1, kLoaded + 30)) << "another player's";
}

// The group commit at its seam: while a unit is being written (the file
// held by another writer), the turns that come wait and change nothing;
// once it is on disk they run, and share the next unit, written once for
// all of them, after the first. A turn whose request was refused (it
// changed a record, put it back and ended without committing) writes
// nothing of its own, whichever of them runs last.
TEST_F(StoreUnitTest, TurnsThatComeDuringAWriteShareTheNextUnitAndARefusedOneChangesNothing)
{
    openUnit();
    watchWrites(file_, false);
    std::mutex mutex;
    devserver::StoreTurns turns(mutex, *unit_);
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);

    std::vector<std::string> ran;  // under the lock, as the turns ran
    std::atomic<bool> firstChanged {false};
    bool committed[3] = {false, false, false};
    std::thread first([&] {
        devserver::StoreTurns::Turn turn(turns);
        ran.push_back("first");
        unit_->player("101")["user"]["gold"] = 1;
        firstChanged = true;
        std::string why;
        committed[0] = turn.commit(why);
    });
    while (!firstChanged)
        std::this_thread::yield();
    std::vector<std::thread> later;
    for (int n = 1; n <= 2; ++n)
        later.emplace_back([&, n] {
            devserver::StoreTurns::Turn turn(turns);
            const std::string uid = std::to_string(200 + n);
            ran.push_back(uid);
            unit_->player(uid)["user"]["gold"] = 1000 + n;
            std::string why;
            committed[n] = turn.commit(why);
        });
    later.emplace_back([&] {
        devserver::StoreTurns::Turn turn(turns);
        ran.push_back("refused");
        JsonValue& record = unit_->player("203");
        const JsonValue before = record;
        record["user"]["gold"] = 999;
        record = before;
    });
    while (turns.waiting() < 3)
        std::this_thread::yield();
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(ran, std::vector<std::string> {"first"}) << "the turns that came wait for the write";
    }
    EXPECT_EQ(turns.unitsWritten(), 0);
    EXPECT_EQ(written(file_), std::set<std::string>()) << "nothing is on disk while the write is held";

    ASSERT_EQ(sqlite3_exec(holder, "ROLLBACK;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(holder);
    first.join();
    for (std::thread& turn : later)
        turn.join();
    EXPECT_TRUE(committed[0]);
    EXPECT_TRUE(committed[1]);
    EXPECT_TRUE(committed[2]);
    EXPECT_EQ(ran.size(), 4u);
    EXPECT_EQ(turns.unitsWritten(), 2) << "the turns that came during the first write share one unit";
    const std::vector<std::string> rows = rowsOnDisk(file_, "SELECT what FROM written ORDER BY rowid");
    ASSERT_EQ(rows.size(), 3u) << "the refused turn's record is not written";
    EXPECT_EQ(rows[0], "player:101") << "the first unit is on disk first";
    EXPECT_EQ(std::set<std::string>(rows.begin() + 1, rows.end()),
        (std::set<std::string> {"player:201", "player:202"}));
    EXPECT_EQ(storetest::recordOnDisk(file_, "101")["user"]["gold"].intOrZero(), 1);
    EXPECT_EQ(storetest::recordOnDisk(file_, "201")["user"]["gold"].intOrZero(), 1001);
    EXPECT_EQ(storetest::recordOnDisk(file_, "202")["user"]["gold"].intOrZero(), 1002);
    EXPECT_EQ(storetest::recordOnDisk(file_, "203")["user"]["gold"].intOrZero(), 3) << "as it was";
    EXPECT_EQ(unit_->players().at("203")["user"]["gold"].intOrZero(), 3);
}

}  // namespace storeunit
