// The requests the game and the server declare quiet (QuietRequests.h: they
// spend and grant nothing, so a reply the game cannot read leaves nothing
// to read again) held to what the handlers do. Every request the server
// answers is carried out on a run player's record: a quiet one changes no
// member of the record but its marks, there and with every parameter list
// of the handler sweep; any other one changes the record, so a handler that
// never writes cannot stay declared as one that may spend or grant.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/foundation/json/JsonBox.h"
#include "game/foundation/net/QuietRequests.h"
#include "support/handler_test.h"
#include "tools/devserver/HandlerKit.h"

using JsonBox::JsonValue;

namespace {

// A request carried out: sent against the run player `record` (as
// `prepare` leaves it) after the requests `before`, whose changes stay; or
// built from the record they left.
struct DoneCase {
    const char* record;
    std::vector<std::string> before;
    std::string request;
    std::function<std::string(const JsonValue&)> build = nullptr;
    std::function<void(JsonValue&)> prepare = nullptr;
};

// The veteran's building `key` a few levels below the top, to be upgraded.
std::function<void(JsonValue&)> lowered(const char* key)
{
    return [key](JsonValue& record) { record["city"][key]["lv"] = 5; };
}

// Keys of the veteran's record.
const std::string kSword = "\"5f3a9c0e71b24d8a90c60006\"";  // a weapon of the blacksmith
const std::string kHorse = "\"5f3a9c0e71b24d8a90c60007\"";  // a horse of the samurai base
const std::string kCards = "\"5f3a9c0e71b24d8a90c60012\"";  // experience cards
const std::string kWaiting = "\"7a1c0e5b93d24f6880b10001\"";  // a reward waiting in the chest

const std::vector<DoneCase>& doneCases()
{
    static const std::vector<DoneCase> cases = {
        // Quiet: they read.
        {"veteran", {}, R"(["player.getinfo"])"},
        {"veteran", {}, R"(["player.get_player_info"])"},
        {"veteran", {}, R"(["player.player_detail", "30001"])"},
        {"veteran", {}, R"(["country.player_detail", "30002"])"},
        {"veteran", {}, R"(["player.get_board"])"},
        {"veteran", {}, R"(["player.get_rand_name"])"},
        {"veteran", {}, R"(["friends.get_friends_info"])"},
        {"veteran", {}, R"(["friends.search", "上杉"])"},
        {"veteran", {}, R"(["hq.get_rank_list"])"},
        {"veteran", {}, R"(["player.get_gold_rank_list"])"},
        {"veteran", {}, R"(["player.get_population_rank_list"])"},
        {"veteran", {}, R"(["player.get_coin_rank_list"])"},
        {"veteran", {}, R"(["arena.refresh_rank_list"])"},
        {"road", {}, R"(["arena.refresh_rank_list"])"},
        {"veteran", {}, R"(["arena.refresh_challenge_rank_list"])"},
        {"road", {}, R"(["arena.refresh_challenge_rank_list"])"},
        {"veteran", {}, R"(["arena.refresh_friend_list"])"},
        {"veteran", {}, R"(["arena.refresh_challenge_list"])"},
        {"veteran", {}, R"(["arena.get_battle_history", "上杉谦信", "7"])"},
        {"veteran", {}, R"(["country.init"])"},
        {"veteran", {}, R"(["country.view_battle", "5101"])"},
        // Quiet: they mark what the player has seen, or bring up to date
        // what the clock and the record bring.
        {"veteran", {}, R"(["message.mark_as_read", 1765600000])"},
        {"veteran", {}, R"(["mail.set_mail_status", "1"])"},
        {"veteran", {}, R"(["samurai.samurai_collect_show", "c2"])"},
        {"veteran", {R"(["mail.send_mail", "a question", "when?"])"}, R"(["mail.get_all_mail"])"},
        {"veteran", {}, R"(["notification.get_current_notification"])"},
        {"veteran", {}, R"(["task.get_task_list"])"},
        {"road", {}, R"(["task.get_task_list"])"},
        {"veteran", {}, R"(["achievement.get_all"])"},
        {"road", {}, R"(["achievement.get_all"])"},

        // The others: each changes the record.
        {"veteran", {}, R"(["player.init"])"},
        {"veteran", {}, R"(["player.set_user_name", "今川义元"])"},
        {"veteran", {}, R"(["tutorial.save_progress", {"tutorial": 5}])"},
        {"veteran", {}, R"(["friends.reset_friends_help"])"},
        {"veteran", {}, R"(["friends.accept", "30003"])"},
        {"veteran", {}, R"(["friends.cancel", "30004"])"},
        {"veteran", {}, R"(["friends.delete", "30001"])"},
        {"veteran", {}, R"(["friends.help", "30001"])"},
        {"veteran", {}, R"(["friends.send", "30005"])"},
        {"veteran", {}, R"(["friends.code", "VMOTHER"])"},
        {"veteran", {}, R"(["mail.send_mail", "a question", "when?"])"},
        {"veteran", {}, R"(["achievement.complete", "105"])"},
        {"veteran", {}, R"(["achievement.bonus", "101"])"},
        {"veteran", {}, R"(["task.get_task_reward", "1"])"},
        {"veteran", {}, R"(["admin.get_gift_bag", "10001", "VASTMEREL"])"},
        {"veteran", {}, R"(["present.getUpgradeAward", "up8"])"},
        {"veteran", {}, R"(["player.get_daily_bonus_record", "1"])"},
        {"veteran", {"[\"notification.get_current_notification\"]"}, "",
            [](const JsonValue& record) {
                return "[\"notification.get_notification_reward\", \"" +
                    record["notification"]["id"].stringOrEmpty() + "\"]";
            }},
        {"veteran", {}, "[\"tmpbackpack.get\", {\"0\": " + kWaiting + "}]"},
        {"veteran", {}, R"(["arena.refresh_enemy_list"])"},
        {"veteran", {}, R"(["arena.today_battle", "30002"])"},
        {"veteran", {}, R"(["arena.friend_battle", "30001"])"},
        {"veteran", {}, R"(["arena.challenge_battle", "30001"])"},
        {"veteran", {}, R"(["arena.buy_challenge_credit"])"},
        {"road", {}, R"(["country.registration"])"},
        {"veteran", {}, R"(["instance.attack", "1", "10001"])"},
        {"veteran", {}, R"(["instance.sweep", "1", "10001", "1"])"},
        {"veteran", {}, R"(["instance.team_sweep", "1", "10001", "1"])"},
        {"road", {}, R"(["hq.upgrade"])"},
        {"road", {}, R"(["barrack.upgrade"])"},
        {"road", {}, R"(["house.upgrade"])"},
        {"veteran", {}, R"(["lab.upgrade"])", nullptr, lowered("lab")},
        {"veteran", {}, R"(["dojo.upgrade"])", nullptr, lowered("dojo")},
        {"road", {}, R"(["blacksmith.upgrade"])"},
        {"road", {}, R"(["samuraibase.upgrade"])"},
        {"road", {}, R"(["templechurch.upgrade"])"},
        {"default", {}, R"(["templechurch.set_templechurch_type", "temple"])"},
        {"veteran", {}, R"(["barrack.collect", "free"])"},
        {"veteran", {}, R"(["house.collect"])"},
        {"veteran", {}, R"(["barrack.garrison", "v10"])"},
        {"veteran", {R"(["barrack.garrison", "v10"])"}, R"(["barrack.finish_garrison", "v10"])"},
        {"veteran", {R"(["house.finish_garrison", "v8"])"}, R"(["house.garrison", "v10"])"},
        {"veteran", {}, R"(["house.finish_garrison", "v8"])"},
        {"veteran", {}, R"(["dojo.garrison", "v12", 2])"},
        {"veteran", {}, R"(["dojo.finish_garrison", "v4", 1])"},
        {"veteran", {}, R"(["dojo.unlock"])"},
        {"veteran", {}, R"(["lab.research", "1001"])"},
        {"veteran", {R"(["lab.research", "1001"])"}, R"(["lab.clear_research_cd"])"},
        {"veteran", {}, R"(["templechurch.research", "temple", "2001"])"},
        {"veteran", {R"(["templechurch.research", "temple", "2001"])"},
            R"(["templechurch.clear_research_cd"])"},
        {"veteran", {}, "[\"blacksmith.forge\", " + kSword + ", \"1\"]"},
        {"veteran", {"[\"blacksmith.forge\", " + kSword + ", \"1\"]"}, R"(["blacksmith.clear_forge_time"])"},
        {"veteran", {}, "[\"samuraibase.forge\", " + kHorse + ", \"1\"]"},
        {"veteran", {"[\"samuraibase.forge\", " + kHorse + ", \"1\"]"},
            R"(["samuraibase.clear_forge_time"])"},
        {"veteran", {},
            R"(["backpack.evolution", {"0": "5f3a9c0e71b24d8a90c70011", "1": "5f3a9c0e71b24d8a90c70012"}, "gold"])"},
        {"veteran", {}, R"(["backpack.delete", "5f3a9c0e71b24d8a90c70013"])"},
        {"veteran", {}, R"(["backpack.unlock"])"},
        {"veteran", {}, "[\"backpack.use_expcard\", {\"0\": " + kCards + "}, \"v3\"]"},
        {"veteran", {}, R"(["backpack.use_item", "5f3a9c0e71b24d8a90c60001"])"},
        {"veteran", {}, R"(["family.family_mark_worship", "f2"])"},
        {"veteran", {}, R"(["family.family_mark_upgrade", "f6", {"0": "f7"}, "1"])"},
        {"veteran", {}, R"(["family.merge_family_mark", "1", "all"])"},
        {"veteran", {}, R"(["shop.market_exchange", "101"])"},
        {"veteran", {}, R"(["shop.buy_normal", "1"])"},
        {"veteran", {}, R"(["shop.buy_samurai_shop", 1, 1])"},
        {"veteran", {}, R"(["shop.place_order", "1"])"},
        {"veteran", {R"(["shop.place_order", "1"])"},
            R"(["shop.buy_exchange", {"receipt": "b2xk", "transaction_id": "T1"}])"},
        {"veteran", {R"(["shop.place_order", "1", "android"])"}, R"(["shop.check_finished_order", "P1"])"},
        {"veteran", {}, R"(["hq.set_lineup", "2001", {"1": "v5", "2": "v1", "3": "v3", "5": "v2"}])"},
        {"veteran", {}, R"(["samuraibase.set_commander", "v1"])"},
        {"veteran", {}, R"(["samurai.samurai_locked", "v13", 1])"},
        {"veteran", {}, R"(["samurai.samurai_equip", "v1", "1", "5f3a9c0e71b24d8a90c70013"])"},
        {"veteran", {}, R"(["samurai.samurai_unload", "v1", "1"])"},
        {"veteran", {}, R"(["samuraibase.samurai_merge", "v3", {"0": "v13"}])"},
        {"veteran", {}, R"(["samuraibase.samurai_sacrifice", {"0": "v13"}])"},
        {"veteran", {}, R"(["samurai.advance", "v2", "v16"])"},
        {"veteran", {}, R"(["samurai.samurai_evolution", "1"])"},
        {"veteran", {}, R"(["vassal.change", "2", "v6"])"},
        {"veteran", {}, R"(["vassal.randAttr", "1"])"},
    };
    return cases;
}

// The members of `after` that differ from `before` or are new to it (a null
// one too: the record is written with it), and those it lost.
std::set<std::string> changedMembers(const JsonValue& before, const JsonValue& after)
{
    std::set<std::string> changed;
    for (const auto& member : after.objectOrEmpty())
        if (!before.hasMember(member.first) || !(member.second == before[member.first]))
            changed.insert(member.first);
    for (const auto& member : before.objectOrEmpty())
        if (!after.hasMember(member.first))
            changed.insert(member.first);
    return changed;
}

// What a quiet request changed beyond its marks, "" when nothing.
std::string beyondMarks(const std::string& name, const std::set<std::string>& changed)
{
    const QuietRequest* quiet = findQuietRequest(name);
    std::string beyond;
    for (const std::string& member : changed)
        if (!quiet || !quiet->marks || member != quiet->marks)
            beyond += (beyond.empty() ? "" : ", ") + member;
    return beyond;
}

class QuietRequestsTest : public vmtest::HandlerTest {
protected:
    void SetUp() override
    {
        world = JsonValue::parseFile(VM_DEVSERVER_CONTENT_DIR "/world.json");
        ASSERT_TRUE(world.holdsObject());
        for (const char* name : {"road", "veteran", "default", "chapter"}) {
            const JsonValue start =
                JsonValue::parseFile(std::string(VM_DEVSERVER_CONTENT_DIR "/players/") + name + ".json");
            ASSERT_TRUE(start.holdsObject()) << name;
            records[name] = devserver::startingRecord(start, "10001", vmtest::kHandlerNow);
        }
        // Another player of the server, for the requests that name one.
        others["10002"] = JsonValue::parseString(R"({"code": "VMOTHER", "user": {"uid": "10002"}})");
    }

    // The reply of `request` on the player's record, the server's other
    // players beside it.
    JsonValue send(const std::string& request)
    {
        const JsonValue parsed = JsonValue::parseString(request);
        const devserver::GatewayHandler* handler = table.find(parsed[0].stringOrEmpty());
        EXPECT_NE(handler, nullptr) << request;
        if (!handler)
            return JsonValue();
        devserver::GatewayContext context {player, world, parsed, vmtest::kHandlerNow, tables};
        context.receipts = &receipts;
        context.codeHolder = vmtest::codeHolderAmong(others);
        return (*handler)(context);
    }

    std::map<std::string, JsonValue> records;
    std::map<std::string, JsonValue> others;
};

TEST_F(QuietRequestsTest, EveryQuietRequestIsAnsweredByTheServerAndDeclaredOnce)
{
    std::set<std::string> declared;
    for (const QuietRequest& quiet : kQuietRequests) {
        EXPECT_TRUE(declared.insert(quiet.name).second) << quiet.name << " is declared twice";
        EXPECT_NE(table.find(quiet.name), nullptr) << quiet.name << " has no handler";
        EXPECT_EQ(findQuietRequest(quiet.name), &quiet);
    }
}

// Each request carried out: a quiet one changes its marks at most, any
// other one changes the record. Every request the server answers has a case.
TEST_F(QuietRequestsTest, AQuietRequestChangesOnlyItsMarksAndEveryOtherChangesTheRecord)
{
    std::set<std::string> done;
    for (const DoneCase& c : doneCases()) {
        SCOPED_TRACE(std::string(c.record) + ": " + c.request);
        ASSERT_EQ(records.count(c.record), 1u);
        player = records[c.record];
        if (c.prepare)
            c.prepare(player);
        for (const std::string& earlier : c.before)
            ASSERT_NE(send(earlier)["result"].intOrZero(), 0) << earlier;
        const std::string request = c.build ? c.build(view()) : c.request;
        const std::string name = JsonValue::parseString(request)[0].stringOrEmpty();
        const JsonValue before = player;
        const JsonValue reply = send(request);
        EXPECT_NE(reply["result"].intOrZero(), 0) << "not carried out: " << reply.toCompactString();
        const std::set<std::string> changed = changedMembers(before, view());
        if (findQuietRequest(name)) {
            EXPECT_EQ(beyondMarks(name, changed), "") << name << " is declared quiet";
        } else {
            EXPECT_FALSE(changed.empty()) << name << " changed nothing: declare it quiet (QuietRequests.h)";
        }
        done.insert(name);
    }
    for (const std::string& name : table.names())
        EXPECT_EQ(done.count(name), 1u) << name << " has no case carried out";
}

// Sent with every parameter list of the sweep, on every run player's record,
// a quiet request still changes nothing but its marks.
TEST_F(QuietRequestsTest, AQuietRequestChangesOnlyItsMarksWhateverItIsSent)
{
    int sent = 0;
    for (const auto& record : records) {
        for (const std::string& parameters : sweepParameterLists(record.second)) {
            for (const QuietRequest& quiet : kQuietRequests) {
                player = record.second;
                const std::string request = "[\"" + std::string(quiet.name) + "\"" + parameters + "]";
                send(request);
                ++sent;
                EXPECT_EQ(beyondMarks(quiet.name, changedMembers(record.second, view())), "")
                    << record.first << ": " << request;
            }
        }
    }
    EXPECT_EQ(sent,
        static_cast<int>(
            records.size() * sweepParameterLists(JsonValue()).size() * std::size(kQuietRequests)));
}

}  // namespace
