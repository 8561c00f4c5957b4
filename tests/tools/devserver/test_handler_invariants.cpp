// Every gateway request the development server answers, driven with hostile
// parameters (missing, wrong kinds, negative, zero, huge, INT_MAX, keys named
// twice, unknown ids and the record's own keys) against the run players'
// records. After each request the ledger must hold: no balance or count
// below zero that was not so before, no entry of the bag, the samurai or the
// waiting rewards lost without being reported or overwritten by another
// kind, no entry written empty or partly, a refusal that changes nothing and names a
// code of the error table, and a reply and a record within their bounds.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/foundation/json/JsonBox.h"
#include "support/handler_test.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/ErrorCodes.h"
#include "tools/devserver/HandlerKit.h"

using JsonBox::JsonValue;

namespace {

// A reply of one request, and how much one request may add to a record.
constexpr std::size_t kReplyBound = 64 * 1024;
constexpr std::size_t kRecordGrowthBound = 16 * 1024;

JsonValue readJson(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return JsonValue::parseString(text.str());
}

// The paths of whole numbers below zero in `after` that `before` did not
// hold with the same value.
void newNegatives(
    const JsonValue& before, const JsonValue& after, const std::string& path, std::vector<std::string>& found)
{
    if (after.holdsInt()) {
        if (after.intOrZero() < 0 && !(before.holdsInt() && before.intOrZero() == after.intOrZero()))
            found.push_back(path + " = " + std::to_string(after.intOrZero()));
        return;
    }
    if (after.holdsObject()) {
        for (const auto& member : after.objectOrEmpty())
            newNegatives(before[member.first], member.second, path + "/" + member.first, found);
    } else if (after.holdsArray()) {
        const JsonBox::JsonArray& elements = after.arrayOrEmpty();
        for (std::size_t i = 0; i < elements.size(); ++i)
            newNegatives(before[i], elements[i], path + "/" + std::to_string(i), found);
    }
}

// The refusal code of a reply with "result" 0: "data", else "err", else "error".
int refusalCode(const JsonValue& reply)
{
    for (const char* member : {"data", "err", "error"})
        if (reply[member].holdsInt())
            return reply[member].intOrZero();
    return 0;
}

// The members of a record that hold a time on the server's clock.
bool isTimeMember(const std::string& key)
{
    for (const char* name :
        {"estimated", "next_collect_time", "next_research_time", "last_forge_time", "payoff_time", "cd_time",
            "start", "start_time", "end_time", "reply_time", "create_time", "last_energy_regrow_time"})
        if (key == name)
            return true;
    return false;
}

// The paths of the time members of `after` that differ from `before` and
// hold neither 0 nor a time within ten years of `now`: a time that wrapped
// round at 32 bits, or was held at the 32-bit end.
void wrongTimes(const JsonValue& before, const JsonValue& after, long long now, const std::string& path,
    std::vector<std::string>& found)
{
    // Only a member that changed can be wrong: a part the request left as it
    // was is passed over whole.
    if (after == before)
        return;
    if (after.holdsObject()) {
        for (const auto& member : after.objectOrEmpty()) {
            const std::string key = member.first;
            const JsonValue& value = member.second;
            if (isTimeMember(key) && (value.holdsInt() || value.holdsDouble()) && !(before[key] == value)) {
                const long long time = devserver::timeOf(value);
                const long long tenYears = devserver::kMostClockLeapSeconds;
                if (time != 0 && (time < now - tenYears || time > now + tenYears))
                    found.push_back(path + "/" + key + " = " + value.toCompactString());
            } else {
                wrongTimes(before[key], value, now, path + "/" + key, found);
            }
        }
    } else if (after.holdsArray()) {
        const JsonBox::JsonArray& elements = after.arrayOrEmpty();
        for (std::size_t i = 0; i < elements.size(); ++i)
            wrongTimes(before[i], elements[i], now, path + "/" + std::to_string(i), found);
    }
}

class HandlerInvariantsTest : public vmtest::HandlerTest {
protected:
    // Sends `request` against `record` and checks the ledger; the failures
    // name the request.
    void check(const JsonValue& record, std::size_t recordSize, const std::string& request)
    {
        player = record;
        const JsonValue reply = call(request);
        const JsonValue& before = record;
        const JsonValue& after = player;
        SCOPED_TRACE(request);
        ++checked;
        EXPECT_LE(reply.toCompactString().size(), kReplyBound);
        if (after == before) {
            if (reply["result"].holdsInt() && reply["result"].intOrZero() == 0) {
                const int code = refusalCode(reply);
                EXPECT_NE(devserver::findErrorCode(code), nullptr)
                    << "refused with " << code << ", no code of the table";
            }
            return;
        }

        std::vector<std::string> negatives;
        newNegatives(before, after, "", negatives);
        for (const std::string& path : negatives)
            ADD_FAILURE() << "below zero: " << path;

        const JsonValue& shown = reply["base_data"];
        for (const char* part : {"item", "samuri", "tmp_backpack"}) {
            for (const auto& entry : before[part].objectOrEmpty()) {
                const JsonValue* now = after[part].findMember(entry.first);
                if (!now) {
                    const JsonValue* told = shown[part].findMember(entry.first);
                    EXPECT_TRUE(told && told->holdsNull())
                        << part << "/" << entry.first << " lost unreported";
                    continue;
                }
                for (const char* kind : {"iid", "sid"})
                    EXPECT_EQ((*now)[kind], entry.second[kind])
                        << part << "/" << entry.first << " overwritten";
            }
            // A new entry is a whole one: an item or a samurai of some kind.
            const char* kind = std::string(part) == "samuri" ? "sid" : "iid";
            for (const auto& entry : after[part].objectOrEmpty())
                EXPECT_TRUE(entry.second.holdsObject() &&
                    (before[part].hasMember(entry.first) || !devserver::textOf(entry.second[kind]).empty()))
                    << part << "/" << entry.first << " written empty or partly";
        }

        EXPECT_FALSE(reply["result"].holdsInt() && reply["result"].intOrZero() == 0)
            << "a refusal changed the record";
        EXPECT_LE(after.toCompactString().size(), recordSize + kRecordGrowthBound);
    }

    int checked = 0;
};

TEST_F(HandlerInvariantsTest, EveryRequestKeepsTheLedgerWhateverItIsSent)
{
    const std::string players = std::string(VM_DEVSERVER_CONTENT_DIR) + "/players/";
    world = readJson(std::string(VM_DEVSERVER_CONTENT_DIR) + "/world.json");
    ASSERT_TRUE(world.holdsObject());
    const std::vector<std::string> names = table.names();
    ASSERT_GT(names.size(), 50u);
    for (const char* name : {"road", "veteran"}) {
        const JsonValue start = readJson(players + name + ".json");
        ASSERT_TRUE(start.holdsObject()) << name;
        const JsonValue record = devserver::startingRecord(start, "10001", vmtest::kHandlerNow);
        const std::vector<std::string> lists = sweepParameterLists(record);
        const std::size_t size = record.toCompactString().size();
        for (const std::string& request : names)
            for (const std::string& parameters : lists)
                check(record, size, "[\"" + request + "\"" + parameters + "]");
    }
    EXPECT_EQ(checked, static_cast<int>(2 * names.size() * sweepParameterLists(JsonValue()).size()));
}

// A bag that is no count of slots, or one too large to be real, takes no
// item, whatever would give one: every request, with every parameter list,
// on the run players' records with their bag damaged, adds no entry to the
// bag and grows no stack, and one registered as giving is refused (1008)
// before its handler runs, the record as it was. The same records with a
// bag past the ceiling are given items, so the requests sent do give, and
// every request that gives one is registered as giving: a new request that
// forgets is named here.
TEST_F(HandlerInvariantsTest, ADamagedBagTakesNoItem)
{
    world = readJson(std::string(VM_DEVSERVER_CONTENT_DIR) + "/world.json");
    int givenToKeptBags = 0;
    std::set<std::string> undeclared;
    for (const char* name : {"road", "veteran"}) {
        const JsonValue start =
            readJson(std::string(VM_DEVSERVER_CONTENT_DIR) + "/players/" + name + ".json");
        ASSERT_TRUE(start.holdsObject()) << name;
        JsonValue record = devserver::startingRecord(start, "10001", vmtest::kHandlerNow);
        record["user"]["energy"] = 100;
        record["user"]["gold"] = 100000;
        record["user"]["coin"] = 1000000;
        for (const char* bag : {"405", "405.5", "2147483647"}) {
            const bool damaged = std::string(bag) != "405";
            record["user"]["bag"] = JsonValue::parseString(bag);
            const JsonValue& before = record;
            for (const std::string& request : table.names()) {
                const devserver::BagUse::Kind declared = table.bagUse(request).kind;
                for (const std::string& parameters : sweepParameterLists(record)) {
                    player = record;
                    const std::string sent = "[\"" + request + "\"" + parameters + "]";
                    const JsonValue reply = call(sent);
                    const JsonValue& after = player;
                    if (damaged && declared == devserver::BagUse::kGives) {
                        EXPECT_EQ(refusalCode(reply), devserver::kErrorDamagedRecord)
                            << name << " with a bag of " << bag << ": " << sent << " "
                            << reply.toCompactString();
                        EXPECT_TRUE(after == before) << name << " with a bag of " << bag << ": " << sent;
                    }
                    for (const auto& entry : after["item"].objectOrEmpty()) {
                        const JsonValue* held = before["item"].findMember(entry.first);
                        if (held && devserver::intOf(entry.second["num"]) <= devserver::intOf((*held)["num"]))
                            continue;
                        givenToKeptBags += !damaged;
                        if (!damaged && declared == devserver::BagUse::kNone)
                            undeclared.insert(request);
                        if (damaged)
                            ADD_FAILURE() << name << " with a bag of " << bag << ": " << sent << " gave "
                                          << entry.first << " " << entry.second.toCompactString();
                    }
                }
            }
        }
    }
    EXPECT_GT(givenToKeptBags, 10);
    for (const std::string& request : undeclared)
        ADD_FAILURE() << request << " puts items into the bag and is registered without givesItems";
}

// In the year 2100 every time a record is given and every time a request
// writes is kept whole, as the game reads it back: the veteran's record
// made then, and every request sent to it with every parameter list.
TEST_F(HandlerInvariantsTest, TimesWrittenPast2038StayWhole)
{
    const long long now = 4102444800LL;
    world = readJson(std::string(VM_DEVSERVER_CONTENT_DIR) + "/world.json");
    const JsonValue start = readJson(std::string(VM_DEVSERVER_CONTENT_DIR) + "/players/veteran.json");
    ASSERT_TRUE(start.holdsObject());
    const JsonValue record = devserver::startingRecord(start, "10001", now);
    std::vector<std::string> found;
    wrongTimes(start, record, now, "", found);
    EXPECT_TRUE(found.empty()) << "the start record: " << found.front();
    EXPECT_EQ(devserver::timeOf(record["arena"]["payoff_time"]) > now, true) << "a pay-off time to come";

    int written = 0;
    for (const std::string& name : table.names()) {
        for (const std::string& parameters : sweepParameterLists(record)) {
            player = record;
            const std::string request = "[\"" + name + "\"" + parameters + "]";
            call(request, now);
            found.clear();
            wrongTimes(record, player, now, "", found);
            EXPECT_TRUE(found.empty()) << request << ": " << found.front();
            written += !(player == record);
        }
    }
    EXPECT_GT(written, 100) << "the sweep changed records";
}

}  // namespace
