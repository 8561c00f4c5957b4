// What a player, or a client playing one, could mint or break through the
// gateway's handlers: lists that name an entry again and again, figures at
// the top of their range, worn items that leave the bag, texts and names of
// any length or any bytes, and store receipts sent again.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/foundation/json/JsonBox.h"
#include "support/handler_test.h"
#include "support/store_receipt.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/ErrorCodes.h"
#include "tools/devserver/HandlerKit.h"
#include "tools/devserver/InputRules.h"

using JsonBox::JsonArray;
using JsonBox::JsonObject;
using JsonBox::JsonValue;

namespace {

JsonValue contentJson(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return JsonValue::parseString(text.str());
}

JsonValue startRecord(const char* name)
{
    const JsonValue start = contentJson(std::string(VM_DEVSERVER_CONTENT_DIR) + "/players/" + name + ".json");
    return devserver::startingRecord(start, "10001", vmtest::kHandlerNow);
}

// Every whole number of `value` by its path.
void figuresOf(const JsonValue& value, const std::string& path, std::map<std::string, long long>& out)
{
    if (value.holdsInt()) {
        out[path] = value.intOrZero();
    } else if (value.holdsObject()) {
        for (const auto& member : value.objectOrEmpty())
            figuresOf(member.second, path + "/" + member.first, out);
    } else if (value.holdsArray()) {
        const JsonArray& elements = value.arrayOrEmpty();
        for (size_t i = 0; i < elements.size(); ++i)
            figuresOf(elements[i], path + "/" + std::to_string(i), out);
    }
}

// The value at `key` among the members from `at` on (members run in key
// order), `at` moved up to it; null where there is none.
const JsonValue* memberAt(
    JsonObject::const_iterator& at, JsonObject::const_iterator end, std::string_view key)
{
    while (at != end && std::string_view(at->first) < key)
        ++at;
    return at != end && std::string_view(at->first) == key ? &at->second : nullptr;
}

// Calls `visit(path, figure, was, once)` for every whole number of `after`
// by its path, `was` and `once` the values at the same place in two other
// records (null where a record has none there), until a visit gives true,
// which the walk then gives. Records are walked side by side in their keys'
// order, where a table of figures by path (figuresOf) cost most of the sweep.
template <typename Visit>
bool walkFigures(const JsonValue& after, const JsonValue* was, const JsonValue* once, std::string& path,
    const Visit& visit)
{
    if (after.holdsInt())
        return visit(path, after.intOrZero(), was, once);
    const size_t length = path.size();
    bool stopped = false;
    if (after.holdsObject()) {
        static const JsonValue none;
        const JsonObject& wasMembers = (was ? *was : none).objectOrEmpty();
        const JsonObject& onceMembers = (once ? *once : none).objectOrEmpty();
        JsonObject::const_iterator wasAt = wasMembers.begin(), onceAt = onceMembers.begin();
        for (const auto& member : after.objectOrEmpty()) {
            const std::string_view key = member.first;
            path.append("/").append(key.data(), key.size());
            stopped = walkFigures(member.second, memberAt(wasAt, wasMembers.end(), key),
                memberAt(onceAt, onceMembers.end(), key), path, visit);
            path.resize(length);
            if (stopped)
                break;
        }
    } else if (after.holdsArray()) {
        const JsonArray& elements = after.arrayOrEmpty();
        const auto elementOf = [](const JsonValue* value, size_t i) {
            return value && value->holdsArray() && i < value->arrayOrEmpty().size()
                ? &value->arrayOrEmpty()[i]
                : nullptr;
        };
        for (size_t i = 0; i < elements.size() && !stopped; ++i) {
            path += "/" + std::to_string(i);
            stopped = walkFigures(elements[i], elementOf(was, i), elementOf(once, i), path, visit);
            path.resize(length);
        }
    }
    return stopped;
}

long long figureOr(const JsonValue* value, long long otherwise)
{
    return value && value->holdsInt() ? value->intOrZero() : otherwise;
}

// The entries a record holds, all kinds together.
size_t entryCount(const JsonValue& record)
{
    size_t count = 0;
    for (const char* part : {"item", "samuri", "tmp_backpack", "family", "family_piece"})
        count += record[part].objectOrEmpty().size();
    return count;
}

std::vector<std::string> leadingKeys(const JsonValue& object, size_t most)
{
    std::vector<std::string> keys;
    for (const auto& member : object.objectOrEmpty())
        if (keys.size() < most)
            keys.push_back(member.first);
    return keys;
}

std::string jsonText(const std::string& text)
{
    return JsonValue(text).toCompactString();
}

class HostilePlayersTest : public vmtest::HandlerTest {
protected:
    void SetUp() override { world = contentJson(std::string(VM_DEVSERVER_CONTENT_DIR) + "/world.json"); }

    // The reply to `request` sent against `record`; `after` the record then.
    JsonValue send(const JsonValue& record, const std::string& request, JsonValue& after)
    {
        player = record;
        const JsonValue reply = call(request);
        after = std::move(player);
        return reply;
    }
};

// One sweep over every request: each is sent with a list naming one entry
// once and again with the same entry named sixteen times (as an object and
// as an array, alone, after a target and before a companion), and no figure
// of the record may rise further, nor more entries appear, for the sixteen.
TEST_F(HostilePlayersTest, NoRequestCountsAnEntryNamedTwiceTwice)
{
    const std::vector<std::string> names = table.names();
    ASSERT_GT(names.size(), 50u);
    int compared = 0;
    for (const char* start : {"veteran", "road"}) {
        const JsonValue record = startRecord(start);
        std::string path;
        std::vector<std::string> keys;
        for (const char* part : {"samuri", "tmp_backpack", "family"})
            for (const std::string& key : leadingKeys(record[part], 2))
                keys.push_back(key);
        // Stacks of more than one: a key named twice could spend two.
        int stacks = 0;
        for (const auto& item : record["item"].objectOrEmpty())
            if (item.second["num"].intOrZero() > 1 && stacks++ < 4)
                keys.push_back(item.first);
        ASSERT_FALSE(keys.empty()) << start;
        std::vector<std::string> targets = {""};
        for (const char* part : {"samuri", "family"})
            for (const std::string& key : leadingKeys(record[part], 1))
                targets.push_back(jsonText(key) + ", ");
        for (const std::string& name : names) {
            for (const std::string& key : keys) {
                for (bool asArray : {false, true}) {
                    auto list = [&](int times) {
                        std::string text = asArray ? "[" : "{";
                        for (int i = 0; i < times; ++i)
                            text += (i ? ", " : "") + (asArray ? "" : jsonText(std::to_string(i)) + ": ") +
                                jsonText(key);
                        return text + (asArray ? "]" : "}");
                    };
                    for (const std::string& target : targets) {
                        for (const char* tail : {"", ", \"2\"", ", \"v1\""}) {
                            const std::string often =
                                "[" + jsonText(name) + ", " + target + list(16) + tail + "]";
                            JsonValue afterOften;
                            send(record, often, afterOften);
                            ++compared;
                            if (afterOften == record)
                                continue;  // nothing rose
                            // Only a figure above the record's own, or more
                            // entries than it held, can have risen further
                            // for the sixteen than for the one.
                            const bool rose = entryCount(afterOften) > entryCount(record) ||
                                walkFigures(afterOften, &record, nullptr, path,
                                    [](const std::string&, long long figure, const JsonValue* was,
                                        const JsonValue*) { return figure > figureOr(was, 0); });
                            if (!rose)
                                continue;
                            JsonValue afterOnce;
                            send(record, "[" + jsonText(name) + ", " + target + list(1) + tail + "]",
                                afterOnce);
                            walkFigures(afterOften, &record, &afterOnce, path,
                                [&](const std::string& at, long long figure, const JsonValue* was,
                                    const JsonValue* once) {
                                    const long long before = figureOr(was, 0);
                                    const long long one = figureOr(once, before);
                                    if (figure > before && figure > one)
                                        ADD_FAILURE()
                                            << start << " " << often << ": " << at << " rose to " << figure
                                            << ", named once to " << one << " (from " << before << ")";
                                    return false;
                                });
                            EXPECT_LE(
                                entryCount(afterOften), std::max(entryCount(afterOnce), entryCount(record)))
                                << start << " " << often;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(compared, 5000);
}

// The figures that grow, each one step from the top of an int.
void raiseToTheCap(JsonValue& value, const std::string& name)
{
    static const char* const growing[] = {"coin", "gold", "kizuna", "sore", "reputation", "exp", "atk", "def",
        "hp", "mhp", "score", "today_score", "success", "failure", "series_success", "num", "current",
        "population", "lv"};
    if (value.holdsInt()) {
        for (const char* member : growing)
            if (name == member && (name != "lv" || value.intOrZero() > 18))
                value = INT_MAX - 1;
        return;
    }
    if (value.holdsObject())
        for (auto& member : value.objectRef())
            raiseToTheCap(member.second, member.first);
    if (value.holdsArray())
        for (JsonValue& element : value.arrayRef())
            raiseToTheCap(element, name);
}

// Every request against records whose growing figures stand one below the
// top of an int: no sum wraps round below zero (and, under the sanitizers,
// none overflows on the way).
TEST_F(HostilePlayersTest, EveryRequestAtTheCapsHoldsItsSums)
{
    const std::vector<std::string> names = table.names();
    int checked = 0;
    for (const char* start : {"veteran", "road"}) {
        JsonValue record = startRecord(start);
        raiseToTheCap(record, "");
        // Everything due, so that collections and sweeps pay out.
        record["city"]["house"]["next_collect_time"] = 0;
        record["city"]["barrack"]["next_collect_time"] = 0;
        record["user"]["energy"] = 200;
        std::vector<std::string> lists = {"", ", \"1\"", ", 1, 1", ", \"1\", \"1\", \"1\"", ", \"1\", \"2\""};
        std::map<std::string, long long> was;
        figuresOf(record, "", was);
        for (const char* part : {"item", "samuri", "family", "tmp_backpack"})
            for (const std::string& key : leadingKeys(record[part], 2)) {
                lists.push_back(", " + jsonText(key));
                lists.push_back(", {\"0\": " + jsonText(key) + "}");
                lists.push_back(", " + jsonText(key) + ", \"1\"");
                lists.push_back(", " + jsonText(key) + ", \"2\"");
                lists.push_back(", " + jsonText(key) + ", {\"0\": \"f2\", \"1\": \"f3\"}, \"2\"");
                lists.push_back(", {\"0\": " + jsonText(key) + "}, \"v1\"");
                lists.push_back(", \"v1\", {\"0\": " + jsonText(key) + "}");
            }
        for (const std::string& name : names) {
            for (const std::string& parameters : lists) {
                const std::string request = "[" + jsonText(name) + parameters + "]";
                JsonValue after;
                send(record, request, after);
                ++checked;
                if (after == record)
                    continue;
                std::map<std::string, long long> now;
                figuresOf(after, "", now);
                for (const auto& figure : now)
                    if (figure.second < 0 && (!was.count(figure.first) || was[figure.first] != figure.second))
                        ADD_FAILURE()
                            << start << " " << request << ": " << figure.first << " = " << figure.second;
            }
        }
    }
    EXPECT_GT(checked, 3000);
}

// The cases the sweep stands for, with their figures: collecting the house
// at the top, smelting one crest named sixteen times, sacrificing and
// merging at the top.
TEST_F(HostilePlayersTest, TheKnownMintsAndWrapsAreGone)
{
    player = startRecord("veteran");
    player["user"]["coin"] = 2147483637;
    player["city"]["house"]["next_collect_time"] = 0;
    ASSERT_EQ(call(R"(["house.collect"])")["result"].intOrZero(), 1);
    EXPECT_EQ(view()["user"]["coin"].intOrZero(), INT_MAX);

    // A crest of level 5 and one material crest named sixteen times: the
    // material counts once.
    player = startRecord("veteran");
    player["user"]["gold"] = 100000;
    player["family"]["f2"]["level"] = 5;
    player["family"]["f2"]["exp"] = 700;
    world["family"]["outcome"] = "success";
    const JsonValue start = player;
    ASSERT_EQ(call(R"(["family.family_mark_upgrade", "f2", {"0": "f3"}, "2"])")["result"].intOrZero(), 1);
    const JsonValue once = player;
    player = start;
    std::string often = R"(["family.family_mark_upgrade", "f2", {)";
    for (int i = 0; i < 16; ++i)
        often += (i ? ", " : "") + jsonText(std::to_string(i)) + ": \"f3\"";
    ASSERT_EQ(call(often + "}, \"2\"]")["result"].intOrZero(), 1);
    EXPECT_EQ(view()["family"]["f2"]["exp"], once["family"]["f2"]["exp"]);
    EXPECT_EQ(view()["family"]["f2"]["level"], once["family"]["f2"]["level"]);
    EXPECT_FALSE(view()["family"].hasMember("f3"));

    // Experience cards: one card of an entry, however often it is named.
    player = startRecord("veteran");
    std::string card;
    for (const auto& item : view()["item"].objectOrEmpty())
        if (tables.figure("item_base", devserver::textOf(item.second["iid"]), "exchange") > 0 &&
            item.second["num"].intOrZero() > 1)
            card = item.first;
    if (!card.empty()) {
        const int held = view()["item"][card]["num"].intOrZero();
        ASSERT_EQ(call("[\"backpack.use_expcard\", {\"0\": " + jsonText(card) + ", \"1\": " + jsonText(card) +
                      "}, \"v1\"]")["result"]
                      .intOrZero(),
            1);
        EXPECT_EQ(view()["item"][card]["num"].intOrZero(), held - 1);
    }

    player = startRecord("veteran");
    player["user"]["sore"] = INT_MAX - 1;
    std::string spare;
    for (const std::string& key : leadingKeys(view()["samuri"], 100))
        if (spare.empty() &&
            call("[\"samuraibase.samurai_sacrifice\", {\"0\": " + jsonText(key) + "}]")["result"]
                    .intOrZero() == 1)
            spare = key;
    ASSERT_FALSE(spare.empty());
    EXPECT_EQ(view()["user"]["sore"].intOrZero(), INT_MAX);
}

// A worn item leaves with its figures: sold, or used up as evolution
// material, it is taken off first and its wearer loses what it gave; forged
// or evolved while worn, its wearer's figures follow it.
// A samurai's fighting figures, as one text.
std::string figuresOfSamurai(const JsonValue& samurai)
{
    return std::to_string(samurai["atk"].intOrZero()) + "/" + std::to_string(samurai["def"].intOrZero()) +
        "/" + std::to_string(samurai["mhp"].intOrZero()) + "/" + std::to_string(samurai["hp"].intOrZero());
}

TEST_F(HostilePlayersTest, AWornItemLeavesWithItsFigures)
{
    JsonValue veteran = startRecord("veteran");
    ASSERT_EQ(veteran["samuri"]["v1"]["arm"]["1"].stringOrEmpty(), "5f3a9c0e71b24d8a90c70013");
    veteran["samuri"]["v1"]["def"] = 500;  // all it wears and more
    // The samurai's figures with its sword taken off by the game's own request.
    player = veteran;
    ASSERT_EQ(call(R"(["samurai.samurai_unload", "v1", "1"])")["result"].intOrZero(), 1);
    const JsonValue bare = view()["samuri"]["v1"];
    ASSERT_NE(figuresOfSamurai(bare), figuresOfSamurai(veteran["samuri"]["v1"]))
        << "the worn sword gives figures";

    player = veteran;
    const JsonValue sold = call(R"(["backpack.delete", "5f3a9c0e71b24d8a90c70013"])");
    ASSERT_EQ(sold["result"].intOrZero(), 1);
    EXPECT_FALSE(view()["item"].hasMember("5f3a9c0e71b24d8a90c70013"));
    EXPECT_EQ(view()["samuri"]["v1"]["arm"]["1"].stringOrEmpty(), "");
    EXPECT_EQ(figuresOfSamurai(view()["samuri"]["v1"]), figuresOfSamurai(bare));
    EXPECT_EQ(sold["base_data"]["samuri"]["v1"]["def"], bare["def"]) << "the game is told";

    // Five times bought, worn and sold: the samurai ends as it began.
    player = veteran;
    for (int round = 0; round < 5; ++round) {
        ASSERT_EQ(
            call(R"(["samurai.samurai_equip", "v1", "1", "5f3a9c0e71b24d8a90c70013"])")["result"].intOrZero(),
            1);
        JsonValue copy = view()["item"]["5f3a9c0e71b24d8a90c70013"];
        ASSERT_EQ(call(R"(["backpack.delete", "5f3a9c0e71b24d8a90c70013"])")["result"].intOrZero(), 1);
        player["item"]["5f3a9c0e71b24d8a90c70013"] = copy;  // bought again
    }
    EXPECT_EQ(figuresOfSamurai(view()["samuri"]["v1"]), figuresOfSamurai(bare));

    // Evolution: a worn item used up as the second of a pair leaves its
    // wearer with its figures.
    player = veteran;
    world["evolution"]["outcome"] = "success";
    player["user"]["gold"] = 100000;
    const std::string iid = devserver::textOf(view()["item"]["5f3a9c0e71b24d8a90c70013"]["iid"]);
    JsonValue first = view()["item"]["5f3a9c0e71b24d8a90c70013"];
    first["lv"] = 20;
    player["item"]["x1"] = first;
    player["item"]["5f3a9c0e71b24d8a90c70013"]["lv"] = 20;
    player["samuri"]["v1"] = bare;
    ASSERT_EQ(
        call(R"(["samurai.samurai_equip", "v1", "1", "5f3a9c0e71b24d8a90c70013"])")["result"].intOrZero(), 1);
    const JsonValue wearing = view()["samuri"]["v1"];
    const JsonValue evolved =
        call(R"(["backpack.evolution", {"0": "x1", "1": "5f3a9c0e71b24d8a90c70013"}, "gold"])");
    if (evolved["result"].intOrZero() == 1) {
        EXPECT_FALSE(view()["item"].hasMember("5f3a9c0e71b24d8a90c70013"));
        EXPECT_EQ(view()["samuri"]["v1"]["arm"]["1"].stringOrEmpty(), "");
        EXPECT_EQ(figuresOfSamurai(view()["samuri"]["v1"]), figuresOfSamurai(bare));
    } else {
        ADD_FAILURE() << "evolution of " << iid << " refused: " << evolved;
    }

    // Evolved while worn: the wearer gains what the item gains, and taking
    // it off gives back the samurai without it.
    player = veteran;
    player["user"]["gold"] = 100000;
    player["item"]["5f3a9c0e71b24d8a90c70013"]["lv"] = 20;
    player["item"]["x1"] = first;
    player["samuri"]["v1"] = bare;
    ASSERT_EQ(
        call(R"(["samurai.samurai_equip", "v1", "1", "5f3a9c0e71b24d8a90c70013"])")["result"].intOrZero(), 1);
    ASSERT_EQ(
        call(R"(["backpack.evolution", {"0": "5f3a9c0e71b24d8a90c70013", "1": "x1"}, "gold"])")["result"]
            .intOrZero(),
        1);
    EXPECT_GT(view()["samuri"]["v1"]["def"].intOrZero(), wearing["def"].intOrZero()) << "gains what it gains";
    // Put on again, it sits in the slot of its kind.
    ASSERT_EQ(view()["samuri"]["v1"]["arm"]["2"].stringOrEmpty(), "5f3a9c0e71b24d8a90c70013");
    ASSERT_EQ(call(R"(["samurai.samurai_unload", "v1", "2"])")["result"].intOrZero(), 1);
    EXPECT_EQ(figuresOfSamurai(view()["samuri"]["v1"]), figuresOfSamurai(bare)) << "no figure left behind";

    // Forged while worn, the same.
    player = veteran;
    player["user"]["gold"] = 100000;
    ASSERT_EQ(call(R"(["blacksmith.forge", "5f3a9c0e71b24d8a90c70013", "2"])")["result"].intOrZero(), 1);
    ASSERT_EQ(call(R"(["samurai.samurai_unload", "v1", "1"])")["result"].intOrZero(), 1);
    EXPECT_EQ(figuresOfSamurai(view()["samuri"]["v1"]), figuresOfSamurai(bare)) << "no figure left behind";
}

// Texts the server keeps are strict UTF-8 within their bounds, and the
// tutorial's save takes only the members the game sends.
TEST_F(HostilePlayersTest, KeptTextsAreBoundedAndStrict)
{
    const struct {
        const char* text;
        long long units;
    } texts[] = {
        {"abc", 3},
        {"\xe5\x90\x8d\xe5\x89\x8d", 2},
        {"\xf0\x9f\x98\x80", 2},
        {"\xc0\xaf", -1},  // overlong '/'
        {"\xe0\x80\xaf", -1},  // overlong, three bytes
        {"\xed\xa0\x80", -1},  // a surrogate
        {"\xf4\x90\x80\x80", -1},  // past U+10FFFF
        {"\xe5\x90", -1},  // cut short
        {"\x80", -1},
    };
    for (const auto& t : texts)
        EXPECT_EQ(devserver::strictUtf16Length(t.text), t.units) << t.text;
    EXPECT_EQ(devserver::strictUtf16Length(std::string("a\0b", 3)), -1) << "a NUL";

    player = startRecord("road");
    const JsonValue before = player;
    const struct {
        std::string request;
        int code;
    } refused[] = {
        {"[\"player.set_user_name\", " + jsonText(std::string(25, 'n')) + "]", devserver::kErrorNameTooLong},
        {"[\"player.set_user_name\", " + jsonText(std::string(3900000, 'n')) + "]",
            devserver::kErrorNameTooLong},
        {R"(["player.set_user_name", "a\u0000b"])", devserver::kErrorBadText},
        {"[\"tutorial.save_progress\", {\"x" + std::string(1000, 'y') + "\": 1}]",
            devserver::kErrorBadRequest},
        {R"(["tutorial.save_progress", {"tutorial": 3, "anything": 1}])", devserver::kErrorBadRequest},
    };
    for (const auto& r : refused) {
        const JsonValue reply = call(r.request);
        EXPECT_EQ(reply["result"].intOrZero(), 0) << r.request.substr(0, 80);
        EXPECT_EQ(reply["data"].intOrZero(), r.code) << r.request.substr(0, 80);
    }
    EXPECT_EQ(player, before);
    // Mail bodies coded as overlong or surrogate bytes never reach the JSON
    // reader as text; sent raw, they are refused as above.
    player["mail"] = JsonValue(JsonArray());
    JsonValue mail = JsonValue::parseString(R"(["mail.send_mail", "t", "x"])");
    for (const char* body : {"\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80"}) {
        mail[2] = std::string(body);
        devserver::GatewayContext context {player, world, mail, vmtest::kHandlerNow, tables};
        EXPECT_EQ((*table.find("mail.send_mail"))(context)["data"].intOrZero(), devserver::kErrorBadText);
    }
    EXPECT_EQ(call(R"(["player.set_user_name", "蜂须贺小六正胜八字"])")["result"].intOrZero(), 0)
        << "27 bytes: past the name entry's 24";
    EXPECT_EQ(call(R"(["player.set_user_name", "蜂须贺小六正胜八"])")["result"].intOrZero(), 1);
    EXPECT_EQ(call(R"(["tutorial.save_progress", {"dojo": 1, "tutorial": 4}])")["result"].intOrZero(), 1);
}

// Texts other players or the game show as written hold no control
// character: a name, a mail's title or its body with ESC (a terminal's
// escape sequence), another C0 control, DEL or a C1 control is refused as
// bad text and nothing is kept; a mail's body keeps its line breaks, a
// title and a name hold none.
TEST_F(HostilePlayersTest, ShownTextsHoldNoControlCharactersButABodyKeepsItsLines)
{
    enum Where { Name, Title, Body };
    const struct {
        Where where;
        std::string text;
        bool kept;
    } cases[] = {
        {Name, "Kenshin", true},
        {Name, "\x1b[2J\x1b[31mKenshin", false},
        {Name, "Ken\tshin", false},
        {Name, "Ken\nshin", false},
        {Name, "Ken\x7fshin", false},
        {Name, "Ken\xc2\x9bshin", false},  // U+009B, the one-character escape opener
        {Name, "Ken\xc2\xa0shin", true},  // U+00A0 is no control
        {Title, "Hello", true},
        {Title, "\x1b]0;pwned\x07Hello", false},
        {Title, "Hel\nlo", false},
        {Title, "Hel\rlo", false},
        {Title, "Hel\x01lo", false},
        {Title, "Hel\x7flo", false},
        {Title, "Hel\xc2\x85lo", false},  // U+0085, the next line
        {Title, "\xe6\x96\x87\xe5\xad\x97", true},
        {Body, "one line\nanother\n\nand a third", true},
        {Body, "\n", true},
        {Body, "colour \x1b[31mred", false},
        {Body, "line\r\nbreak", false},
        {Body, "tab\there", false},
        {Body, "bell\x07", false},
        {Body, "del\x7f", false},
        {Body, "c1 \xc2\x80", false},
        {Body, "c1 \xc2\x9f", false},
        {Body, "latin \xc2\xa9 \xc3\xa9", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(JsonValue(c.text).toCompactString());
        player = startRecord("road");
        player["mail"] = JsonValue(JsonArray());
        const JsonValue before = player;
        JsonValue request = JsonValue::parseString(
            c.where == Name ? R"(["player.set_user_name", ""])" : R"(["mail.send_mail", "title", "body"])");
        request[c.where == Body ? 2 : 1] = c.text;
        const JsonValue reply = call(request.toCompactString());
        if (!c.kept) {
            EXPECT_EQ(reply["result"].intOrZero(), 0);
            EXPECT_EQ(reply["data"].intOrZero(), devserver::kErrorBadText);
            EXPECT_EQ(player, before);
            continue;
        }
        ASSERT_EQ(reply["result"].intOrZero(), 1) << reply;
        if (c.where == Name)
            EXPECT_EQ(view()["user"]["username"].stringOrEmpty(), c.text);
        else
            EXPECT_EQ(view()["mail"][0][c.where == Body ? "content" : "title"].stringOrEmpty(), c.text);
    }
    // The rule itself: a line break counts one unit where it is kept.
    EXPECT_EQ(devserver::shownTextLength("a\nb", devserver::LineBreaks::Kept), 3);
    EXPECT_EQ(devserver::shownTextLength("a\nb", devserver::LineBreaks::Refused), -1);
    EXPECT_EQ(devserver::shownTextLength("\xc0\xaf", devserver::LineBreaks::Kept), -1) << "still strict";
}

// A receipt is remembered by a digest of fixed size whatever its id, and
// sent again (the game stopped before it had the answer) it is answered as
// the credit it was: result 1, no second credit, the new order closed.
TEST_F(HostilePlayersTest, ReceiptsAreKeptByDigestAndASecondSendingReadsAsCredited)
{
    player = JsonValue::parseString(R"({"user": {"gold": 10}})");
    auto exchange = [this](const std::string& receipt) {
        const std::string order = call(R"(["shop.place_order", "1"])")["transaction_id"].stringOrEmpty();
        return call(R"(["shop.buy_exchange", {"receipt": ")" + receipt + R"(", "transaction_id": ")" + order +
            R"("}])");
    };
    // {"product-id":"com.vastmerel.gold60","transaction-id":"t-1"}
    const std::string receipt =
        "eyJwcm9kdWN0LWlkIjoiY29tLnZhc3RtZXJlbC5nb2xkNjAiLCJ0cmFuc2FjdGlvbi1pZCI6InQtMSJ9";
    ASSERT_EQ(exchange(receipt)["result"].intOrZero(), 1);
    EXPECT_EQ(view()["user"]["gold"].intOrZero(), 70);
    const JsonValue again = exchange(receipt);
    EXPECT_EQ(again["result"].intOrZero(), 1) << again;
    EXPECT_FALSE(again.hasMember("err"));
    EXPECT_EQ(view()["user"]["gold"].intOrZero(), 70) << "credited once";
    EXPECT_EQ(again["base_data"]["user"]["gold"].intOrZero(), 70);
    EXPECT_TRUE(view()["shop_orders"].objectOrEmpty().empty()) << "the new order is closed";

    // A receipt naming a 20 KB id (as far as the receipt bound lets it).
    const std::string longId(6000, '7');
    ASSERT_EQ(exchange(vmtest::storeReceipt(longId))["result"].intOrZero(), 1);
    ASSERT_EQ(receipts.added().size(), 2u);
    for (const auto& kept : receipts.added())
        EXPECT_EQ(kept.first.size(), 64u) << "a digest, not the id";
    EXPECT_FALSE(view().hasMember("credited_receipts")) << "kept by the server, not in the record";
    EXPECT_EQ(exchange(std::string(devserver::kMaxReceiptBytes + 4, 'A'))["result"].intOrZero(), 0)
        << "a receipt past its bound";
}

}  // namespace
