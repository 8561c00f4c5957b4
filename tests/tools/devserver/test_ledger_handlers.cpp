// The development server keeps a player's things like a ledger: a new entry
// never lands on a key in use, an entry named twice is taken once, gold is
// credited only for a channel order or a receipt (once, however the receipt
// is spelled), counts and sums stay in their range, what a player can pile
// up (mail, waiting orders) is bounded, and a friend is helped once.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>

#include "game/foundation/json/JsonBox.h"
#include "support/handler_test.h"

using JsonBox::JsonValue;

namespace {

class LedgerTest : public vmtest::HandlerTest {
protected:
    // Every key of the record's items, samurai and waiting rewards, with the
    // kind each holds ("iid" or "sid") and its count.
    std::multiset<std::string> holdings() const
    {
        std::multiset<std::string> held;
        for (const char* part : {"item", "samuri", "tmp_backpack"})
            for (const auto& entry : view()[part].objectOrEmpty())
                held.insert(std::string(part) + ":" + entry.second["iid"].stringOrEmpty() +
                    entry.second["sid"].stringOrEmpty() + "x" +
                    std::to_string(entry.second["num"].intOrZero()));
        return held;
    }
};

// Flip, take, flip, take: each reward lands in the bag on the stack of its
// kind, never in place of an entry, whatever the names of the waiting rewards.
TEST_F(LedgerTest, RewardsTakenIntoTheBagNeverReplaceAnEntry)
{
    player = JsonValue::parseString(R"({"user": {"gold": 0, "bag": 20},
        "item": {"i1": {"iid": "7002", "num": 1}},
        "can_get_daily_bonus_num": 3, "daily_bonus_num": 0, "new_daily_bonus": [3, 4, 2], "tmp_backpack": {}})");
    for (const char* card : {"3", "4", "2"}) {
        const JsonValue flip = call(std::string(R"(["player.get_daily_bonus_record", ")") + card + "\"]");
        ASSERT_EQ(flip["result"].intOrZero(), 1) << card;
        ASSERT_EQ(view()["tmp_backpack"].size(), 1u) << card;
        const std::string key = view()["tmp_backpack"].objectOrEmpty().begin()->first;
        EXPECT_FALSE(view()["item"].hasMember(key)) << "a new reward takes a key the bag uses: " << key;
        const JsonValue take = call(R"(["tmpbackpack.get", {"0": ")" + key + "\"}]");
        ASSERT_EQ(take["result"].intOrZero(), 1) << card;
    }
    // Bonus 3: 7003 × 1, bonus 4: 5001 × 3, bonus 2: 7002 × 1 (onto the stack
    // the bag held).
    EXPECT_EQ(holdings(), (std::multiset<std::string> {"item:7002x2", "item:7003x1", "item:5001x3"}));

    // A record of before: waiting rewards named like entries of the bag.
    player["tmp_backpack"] = JsonValue::parseString(R"({"i1": {"iid": "7003", "num": 2}})");
    const JsonValue take = call(R"(["tmpbackpack.get", {"0": "i1"}])");
    ASSERT_EQ(take["result"].intOrZero(), 1);
    EXPECT_EQ(view()["item"]["i1"]["iid"].stringOrEmpty(), "7002");
    EXPECT_EQ(holdings().count("item:7003x3"), 1u);
}

// A reward named twice in one request is taken once: the bag gets it, the
// temporary backpack loses it, and nothing is written as null.
TEST_F(LedgerTest, ARewardNamedTwiceIsTakenOnce)
{
    struct {
        const char* picks;
        int result;
        std::multiset<std::string> after;
    } cases[] = {
        {R"({"0": "t1", "1": "t1"})", 1, {"item:7003x2", "tmp_backpack:5001x1"}},
        {R"({"0": "t1", "1": "t2", "2": "t1"})", 1, {"item:7003x2", "item:5001x1"}},
        {R"({"0": "t1", "1": "t9"})", 0, {"tmp_backpack:7003x2", "tmp_backpack:5001x1"}},
        {R"({})", 0, {"tmp_backpack:7003x2", "tmp_backpack:5001x1"}},
        {R"(["t1", "t1"])", 0, {"tmp_backpack:7003x2", "tmp_backpack:5001x1"}},
    };
    for (const auto& c : cases) {
        player = JsonValue::parseString(
            R"({"user": {"bag": 20}, "item": {},
                "tmp_backpack": {"t1": {"iid": "7003", "num": 2}, "t2": {"iid": "5001", "num": 1}}})");
        const JsonValue reply = call(std::string(R"(["tmpbackpack.get", )") + c.picks + "]");
        EXPECT_EQ(reply["result"].intOrZero(), c.result) << c.picks;
        EXPECT_EQ(holdings(), c.after) << c.picks;
        for (const auto& entry : view()["item"].objectOrEmpty())
            EXPECT_TRUE(entry.second.holdsObject()) << c.picks << ": " << entry.first;
    }
}

// Two exchanges of one offer in the same second charge twice and give two:
// two samurai, and the item twice on its stack.
TEST_F(LedgerTest, TwoExchangesOfAnOfferInOneSecondGiveTwo)
{
    player = JsonValue::parseString(
        R"({"user": {"bag": 20}, "samuri": {"s1": {"sid": "9"}}, "item": {}, "city": {"market": {"base": {
        "equip": {"goods": [{"id": 201, "exchange": {"100001": "1"}, "cost": {"a": "30"}}], "user": {"a": 90}},
        "samurai": {"goods": [{"id": 301, "exchange": {"3": "1"}, "cost": {"c": "100"}}], "user": {"c": 250}}}}}})");
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(call(R"(["shop.market_exchange", "301"])")["result"].intOrZero(), 1);
        ASSERT_EQ(call(R"(["shop.market_exchange", "201"])")["result"].intOrZero(), 1);
    }
    EXPECT_EQ(view()["city"]["market"]["base"]["samurai"]["user"]["c"].intOrZero(), 50);
    EXPECT_EQ(view()["city"]["market"]["base"]["equip"]["user"]["a"].intOrZero(), 30);
    EXPECT_EQ(
        holdings(), (std::multiset<std::string> {"samuri:9x0", "samuri:3x0", "samuri:3x0", "item:100001x2"}));
}

// Items of one kind and level share one stack wherever they come from (the
// sign-in, a purchase, a reward taken from the temporary backpack, the
// market), at the level the item table gives: 7003 has none (0), 100001
// level 1. A forged or evolved entry of the kind keeps to itself.
TEST_F(LedgerTest, ItemsOfOneKindAndLevelShareAStackWhereverTheyComeFrom)
{
    player = JsonValue::parseString(R"({"user": {"coin": 100000, "gold": 1000, "kizuna": 1000, "bag": 50},
        "item": {"c1": {"iid": "7003", "num": 3}, "w3": {"iid": "100001", "num": 1, "lv": 3},
                 "we": {"iid": "100001", "num": 1, "lv": 1, "evolution": {"lv": 1}}},
        "can_get_daily_bonus_num": 1, "daily_bonus_num": 0, "new_daily_bonus": [3], "tmp_backpack": {},
        "city": {"market": {"base": {"equip": {"goods": [{"id": 201, "exchange": {"100001": "1"},
            "cost": {"a": "1"}}], "user": {"a": 5}}}}}})");
    // A flip's reward waits at the level the bag will hold it at.
    ASSERT_EQ(call(R"(["player.get_daily_bonus_record", "3"])")["result"].intOrZero(), 1);
    ASSERT_EQ(view()["tmp_backpack"].size(), 1u);
    const auto waiting = *view()["tmp_backpack"].objectOrEmpty().begin();
    EXPECT_EQ(waiting.second["iid"].stringOrEmpty(), "7003");
    EXPECT_EQ(waiting.second["lv"].intOrZero(), 0);
    EXPECT_TRUE(waiting.second["lv"].holdsInt());
    ASSERT_EQ(call(R"(["tmpbackpack.get", {"0": ")" + waiting.first + R"("}])")["result"].intOrZero(), 1);
    EXPECT_EQ(view()["item"]["c1"]["num"].intOrZero(), 4) << "the reward joins the stack the bag holds";

    // The market's arm twice: one new stack at level 1, not on the forged or
    // the evolved entry.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(call(R"(["shop.market_exchange", "201"])")["result"].intOrZero(), 1);
    EXPECT_EQ(view()["item"]["w3"]["num"].intOrZero(), 1);
    EXPECT_EQ(view()["item"]["we"]["num"].intOrZero(), 1);
    EXPECT_EQ(view()["item"].size(), 4u);
    EXPECT_EQ(holdings().count("item:100001x2"), 1u);
    for (const auto& entry : view()["item"].objectOrEmpty())
        if (entry.second["num"].intOrZero() == 2)
            EXPECT_EQ(entry.second["lv"].intOrZero(), 1) << entry.first;
}

// Gold comes from a channel order's check or a receipt, and each credits
// once: an order without a channel is no check's to finish, a row the
// recharge table lacks is never ordered, and a receipt is known by what it
// decodes to.
TEST_F(LedgerTest, GoldIsCreditedOnlyForAPurchaseAndOnce)
{
    player = JsonValue::parseString(R"({"user": {"gold": 0}})");
    auto place = [this](const std::string& parameters) {
        return call(R"(["shop.place_order", )" + parameters + "]");
    };
    auto gold = [this] { return view()["user"]["gold"].intOrZero(); };

    const std::string plain = place(R"("1")")["transaction_id"].stringOrEmpty();
    ASSERT_FALSE(plain.empty());
    struct {
        std::string request;
        int code;
    } refusals[] = {
        {R"(["shop.check_finished_order", ")" + plain + "\"]", 1300},
        {R"(["shop.check_finished_order", "P1"])", 1300},
        {R"(["shop.check_finished_order", ""])", 1300},
        {R"(["shop.place_order", "999"])", 1306},
        {R"(["shop.place_order", "999", "android"])", 1306},
        {R"(["shop.buy_exchange", {"receipt": "!!!!", "transaction_id": ")" + plain + "\"}]", 1002},
    };
    for (const auto& refusal : refusals) {
        const JsonValue before = player;
        const JsonValue reply = call(refusal.request);
        EXPECT_EQ(reply["result"].intOrZero(), 0) << refusal.request;
        EXPECT_EQ(reply["data"].intOrZero(), refusal.code) << refusal.request;
        EXPECT_EQ(player, before) << refusal.request;
    }

    // An order of before for a row the recharge table lacks (the table
    // changed since) is credited nothing, by its check or by a receipt.
    const JsonValue ordered = player;
    player["shop_orders"]["T90"] = "999";
    player["shop_channel_orders"]["P90"] = "T90";
    for (const char* request : {R"(["shop.check_finished_order", "P90"])",
             R"(["shop.buy_exchange", {"receipt": "b2xk", "transaction_id": "T90"}])"}) {
        const JsonValue before = player;
        const JsonValue reply = call(request);
        EXPECT_EQ(reply["result"].intOrZero(), 0) << request;
        EXPECT_EQ(reply["data"].intOrZero(), 1306) << request;
        EXPECT_EQ(player, before) << request;
    }
    player = ordered;

    // A channel order: its first check credits the row's 60 gold.
    const JsonValue channel = place(R"("1", "android")");
    const std::string orderId = channel["order_data"]["order_id"].stringOrEmpty();
    EXPECT_EQ(call(R"(["shop.check_finished_order", ")" + orderId + "\"]")["result"].intOrZero(), 1);
    EXPECT_EQ(gold(), 60);
    EXPECT_EQ(call(R"(["shop.check_finished_order", ")" + orderId + "\"]")["data"].intOrZero(), 1304);
    EXPECT_EQ(gold(), 60);
    // A plug-in's order on a route without a channel type is checked by its transaction.
    const std::string routeless = place(R"("1", "")")["transaction_id"].stringOrEmpty();
    EXPECT_EQ(call(R"(["shop.check_finished_order", ")" + routeless + "\"]")["result"].intOrZero(), 1);
    EXPECT_EQ(gold(), 120);

    // "foobar" is one receipt however it comes: a spelling with a byte
    // outside the Base64 alphabet (a line break, a "!", a padding in the
    // middle) is refused before or after its credit and credits nothing;
    // the proper one is credited once, then answered as that credit.
    const struct {
        const char* receipt;
        int result;
    } spellings[] = {{"Zm9vYmFy\\n", 0}, {"Zm9v\\nYmFy", 0}, {"Zm9vYmFy!", 0}, {"Zm9vYmFy", 1},
        {"Zm9vYmFy\\r\\n", 0}, {"Zm9=YmFy", 0}, {"Zm9vYmF", 0}, {"Zm9vYmFy", 1}};
    for (const auto& spelling : spellings) {
        const std::string order = place(R"("1")")["transaction_id"].stringOrEmpty();
        const JsonValue reply = call(R"(["shop.buy_exchange", {"receipt": ")" +
            std::string(spelling.receipt) + R"(", "transaction_id": ")" + order + "\"}]");
        EXPECT_EQ(reply["result"].intOrZero(), spelling.result) << spelling.receipt;
        if (!spelling.result)
            EXPECT_EQ(reply["err"].intOrZero(), 1002) << spelling.receipt;
    }
    EXPECT_EQ(gold(), 180);

    // A credit never wraps the balance round.
    player["user"]["gold"] = INT_MAX - 10;
    const JsonValue near = place(R"("1", "android")");
    ASSERT_EQ(call(R"(["shop.check_finished_order", ")" + near["order_data"]["order_id"].stringOrEmpty() +
                  "\"]")["result"]
                  .intOrZero(),
        1);
    EXPECT_EQ(gold(), INT_MAX);
}

// A count outside its range is refused before it is used, and changes nothing.
TEST_F(LedgerTest, CountsOutsideTheirRangeAreRefused)
{
    tables.edit("slotsbase") = JsonValue::parseString(R"({"slotsbase": {"slot": [
        {"id": "1", "cost": "10", "costtype": "1", "itemlink": "0", "itemlink2": "0"}]}, "samuri": ["2"]})");
    player = JsonValue::parseString(
        R"({"user": {"coin": 1000}, "city": {"samuri": {"samurai_max": 9}}, "samuri": {}})");
    for (const char* number :
        {"2147483647", "-1", "\"2147483647\"", "\"99999999999\"", "16", "-2147483648"}) {
        const JsonValue before = player;
        const JsonValue reply = call(std::string(R"(["shop.buy_samurai_shop", 1, )") + number + "]");
        EXPECT_EQ(reply["result"].intOrZero(), 0) << number;
        EXPECT_EQ(reply["data"].intOrZero(), 1002) << number;
        EXPECT_EQ(player, before) << number;
    }
    for (const char* number : {"0", "4", "15"})
        EXPECT_EQ(
            call(std::string(R"(["shop.buy_samurai_shop", 1, )") + number + "]")["result"].intOrZero(), 1)
            << number;
    EXPECT_EQ(view()["samuri"].size(), 3u);
}

// A mail is as long as the client's fields allow, the box keeps the newest
// fifty, every mail has an id of its own, and a reply carries the mail that
// changed rather than the box.
TEST_F(LedgerTest, MailIsBoundedAndRepliesCarryTheMailThatChanged)
{
    player = JsonValue::parseString(R"({"mail": [{"mail_id": "1", "title": "a", "content": "b", "reply": "c",
        "reply_time": 1, "is_read": 0}]})");
    const std::string title18 = "关于铁匠铺的建议关于铁匠铺的建议关于";  // 18 characters
    const std::string body200(200, 'x');
    struct {
        std::string title, body;
        int code;
    } refusals[] = {
        {title18 + "x", "body", 1701},
        {"title", body200 + "x", 1701},
        {"title", "😀" + std::string(199, 'x'), 1701},  // a surrogate pair is two units
        {"", "body", 1002},
        {"title", "", 1002},
        {"\xff\xfe", "body", 1005},
    };
    for (const auto& refusal : refusals) {
        const JsonValue before = player;
        JsonValue request = JsonValue::parseString(R"(["mail.send_mail"])");
        request[1] = refusal.title;
        request[2] = refusal.body;
        const JsonValue reply = call(request.toCompactString());
        EXPECT_EQ(reply["data"].intOrZero(), refusal.code) << refusal.title << " / " << refusal.body.size();
        EXPECT_EQ(player, before);
    }

    std::set<std::string> ids;
    for (int i = 0; i < 60; ++i) {
        JsonValue request = JsonValue::parseString(R"(["mail.send_mail"])");
        request[1] = i == 0 ? title18 : "t" + std::to_string(i);
        request[2] = i == 0 ? body200 : "body";
        const JsonValue reply = call(request.toCompactString(), vmtest::kHandlerNow + i / 10);
        ASSERT_EQ(reply["result"].intOrZero(), 1) << i;
        const JsonValue& shown = reply["base_data"]["mail"];
        if (i < 49) {
            // The new mail alone, at its place in the box.
            ASSERT_EQ(shown.size(), 1u) << i;
            EXPECT_EQ(shown[std::to_string(i + 1)]["title"], request[1]) << i;
        } else {
            EXPECT_LE(shown.size(), 50u) << i;
        }
        ids.insert(view()["mail"][view()["mail"].size() - 1]["mail_id"].stringOrEmpty());
    }
    EXPECT_EQ(view()["mail"].size(), 50u);
    EXPECT_EQ(ids.size(), 60u);
    EXPECT_EQ(view()["mail"][49]["title"].stringOrEmpty(), "t59");

    // The list is the box: the mails waiting for their answer are listed
    // too, with nothing to read yet.
    const JsonValue waiting = call(R"(["mail.get_all_mail"])", vmtest::kHandlerNow + 5);
    ASSERT_EQ(waiting["data"].size(), 50u);
    EXPECT_EQ(waiting["data"][49]["reply"].stringOrEmpty(), "");
    EXPECT_EQ(waiting["data"][49]["is_read"].intOrZero(), 1);
    EXPECT_EQ(view()["mail"], waiting["data"]);

    // Once due, the answers come in unread, each carried by the reply.
    const JsonValue list = call(R"(["mail.get_all_mail"])", vmtest::kHandlerNow + 1000);
    ASSERT_EQ(list["data"].size(), 50u);
    EXPECT_EQ(list["base_data"]["mail"].size(), 50u);
    EXPECT_EQ(view()["mail"], list["data"]);
    for (const JsonValue& mail : list["data"].arrayOrEmpty()) {
        EXPECT_FALSE(mail["reply"].stringOrEmpty().empty());
        EXPECT_GT(mail["reply_time"].wholeOrZero(), vmtest::kHandlerNow);
    }
    // Reading one mail sends that mail.
    const std::string read = view()["mail"][10]["mail_id"].stringOrEmpty();
    EXPECT_EQ(list["data"][10]["is_read"].intOrZero(), 0);
    const JsonValue status = call(R"(["mail.set_mail_status", ")" + read + "\"]");
    ASSERT_EQ(status["base_data"]["mail"].size(), 1u);
    EXPECT_EQ(status["base_data"]["mail"]["10"]["is_read"].intOrZero(), 1);
}

// A relation may be helped until the player helps that player: a request
// sent starts helpable, an accept changes only the status, and a help
// spends it.
TEST_F(LedgerTest, ARelationIsHelpableUntilThePlayerHelps)
{
    world =
        JsonValue::parseString(R"({"players": [{"uuid": "30002"}, {"uuid": "30003"}, {"uuid": "30005"}]})");
    player = JsonValue::parseString(R"({"user": {"coin": 1000}, "friends": [
        {"uuid": "30003", "status": 2, "can_help": 1}, {"uuid": "30002", "status": 2, "can_help": 0}]})");
    ASSERT_EQ(call(R"(["friends.send", "30005"])")["result"].intOrZero(), 1);
    EXPECT_EQ(view()["friends"][2]["can_help"].intOrZero(), 1);
    for (const char* uuid : {"30003", "30002"})
        ASSERT_EQ(call(std::string(R"(["friends.accept", ")") + uuid + "\"]")["result"].intOrZero(), 1)
            << uuid;
    EXPECT_EQ(view()["friends"][0]["status"].intOrZero(), 1);
    EXPECT_EQ(view()["friends"][0]["can_help"].intOrZero(), 1);
    EXPECT_EQ(view()["friends"][1]["can_help"].intOrZero(), 0) << "helped before the accept";
    EXPECT_EQ(call(R"(["friends.help", "30002"])")["result"].intOrZero(), 0);
    ASSERT_EQ(call(R"(["friends.help", "30003"])")["result"].intOrZero(), 1);
    EXPECT_EQ(view()["friends"][0]["can_help"].intOrZero(), 0);
}

// A player whose uid a stand-in holds too (an account an older server gave
// it), and who holds a relation with that uid, cannot ask, accept, help,
// cancel or delete himself: each is refused with 9002 in the form its
// panel reads, and no coin is taken, no help counted, no relation changed.
TEST_F(LedgerTest, NoFriendRequestNamesThePlayersOwnUid)
{
    world = JsonValue::parseString(R"({"players": [{"uuid": "30001", "user_name": "Kenshin"}]})");
    const struct {
        const char* request;
        int status;  // of the relation the record holds with its own uid
        const char* form;
    } cases[] = {
        {"friends.send", -1, "err"},
        {"friends.accept", 2, "err"},
        {"friends.help", 1, "data"},
        {"friends.cancel", 0, "data"},
        {"friends.delete", 1, "data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        player =
            JsonValue::parseString(R"({"user": {"uid": "30001", "coin": 5000}, "help_friends_times": 2})");
        if (c.status >= 0) {
            player["friends"][0]["uuid"] = "30001";
            player["friends"][0]["status"] = c.status;
            player["friends"][0]["can_help"] = 1;
        }
        const JsonValue before = player;
        const JsonValue reply = call(std::string(R"([")") + c.request + R"(", "30001"])");
        EXPECT_EQ(reply["result"].intOrZero(), 0) << reply.toCompactString();
        EXPECT_EQ(reply[c.form].intOrZero(), 9002) << reply.toCompactString();
        EXPECT_EQ(player, before);
    }
}

// Orders never exchanged do not pile up in the record.
TEST_F(LedgerTest, WaitingOrdersAreBounded)
{
    player = JsonValue::parseString(R"({"user": {"gold": 0}})");
    std::string first;
    for (int i = 0; i < 500; ++i) {
        const JsonValue reply =
            call(i % 2 ? R"(["shop.place_order", "1", "android"])" : R"(["shop.place_order", "2"])");
        ASSERT_EQ(reply["result"].intOrZero(), 1);
        if (i == 0)
            first = reply["transaction_id"].stringOrEmpty();
    }
    EXPECT_LE(view()["shop_orders"].size(), 50u);
    EXPECT_LE(view()["shop_channel_orders"].size(), 50u);
    EXPECT_LT(view().toCompactString().size(), 8000u);
    // The oldest order was given up: its receipt credits nothing.
    const JsonValue late =
        call(R"(["shop.buy_exchange", {"receipt": "bGF0ZQ==", "transaction_id": ")" + first + "\"}]");
    EXPECT_EQ(late["err"].intOrZero(), 1300);
    EXPECT_EQ(view()["user"]["gold"].intOrZero(), 0);
}

}  // namespace
