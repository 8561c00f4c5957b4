// The player records new accounts start from (tools/devserver/content/players):
// every id they hold names a row of the game's tables and every figure
// agrees with them, and the veteran has every feature open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "game/foundation/json/JsonBox.h"
#include "tools/devserver/GameTables.h"
#include "tools/devserver/HandlerKit.h"
#include "tools/devserver/StartRecords.h"
#include "tools/devserver/handlers/TaskProgress.h"

using devserver::intOf;
using devserver::textOf;
using JsonBox::JsonValue;

namespace {

namespace fs = std::filesystem;

const devserver::GameTables& tables()
{
    return devserver::GameTables::game();
}

// The records new accounts start from: the players folder's files that are
// not numbered (numbered ones are accounts' own records).
std::vector<std::string> startRecords()
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(VM_DEVSERVER_CONTENT_DIR) / "players")) {
        const std::string stem = entry.path().stem().string();
        if (entry.path().extension() == ".json" && stem.find_first_not_of("0123456789") != std::string::npos)
            names.push_back(stem);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The record as the server starts accounts from it (a grown one grown).
JsonValue record(const std::string& name)
{
    return devserver::loadStartRecord(VM_DEVSERVER_CONTENT_DIR, name, tables());
}

bool hasRow(const std::string& table, const std::string& id)
{
    return !tables().row(table, id).holdsNull();
}

TEST(PlayerRecords, EveryIdNamesATableRowAndEveryFigureAgreesWithTheTables)
{
    const std::vector<std::string> names = startRecords();
    for (const char* expected : {"default", "road", "veteran", "veteran_scale"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;

    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const JsonValue player = record(name);
        ASSERT_TRUE(player.holdsObject());
        // The headquarters' second level opens the samurai base, whose
        // maximum bounds what the store may recruit: a record without it
        // can recruit no samurai at all.
        if (intOf(player["city"]["hq"]["lv"]) >= 2) {
            const JsonValue& base = player["city"]["samuri"];
            EXPECT_GE(intOf(base["lv"]), 1) << "no samurai base";
            EXPECT_GT(intOf(base["samurai_max"]), static_cast<int>(player["samuri"].objectOrEmpty().size()))
                << "no room for one more samurai";
        }

        // The collection book lists every kind the player holds: the book
        // counts a kind by its entry alone.
        for (const auto& entry : player["samuri"].objectOrEmpty()) {
            bool listed = false;
            for (const auto& page : player["samurai_collect"].objectOrEmpty())
                listed = listed || textOf(page.second["sid"]) == textOf(entry.second["sid"]);
            EXPECT_TRUE(listed) << "kind " << textOf(entry.second["sid"]) << " of " << entry.first
                                << " has no entry in the collection book";
        }

        for (const auto& entry : player["samuri"].objectOrEmpty()) {
            const JsonValue& samurai = entry.second;
            const std::string sid = textOf(samurai["sid"]), tid = textOf(samurai["tid"]);
            EXPECT_TRUE(hasRow("samuri_base", sid)) << entry.first << " is of kind " << sid;
            EXPECT_TRUE(hasRow("soldier_base", tid)) << entry.first << " leads troop " << tid;
            // The troop is one of the troop tree's, with its figures and
            // skill; the samurai shows every figure a panel shows.
            EXPECT_TRUE(hasRow("stree", tid)) << entry.first << " leads troop " << tid << ", not of the tree";
            EXPECT_FALSE(textOf(tables().row("soldier_base", tid)["SkillID"]).empty()) << entry.first;
            for (const char* figure : {"atk", "def", "led", "pow", "int", "mhp"})
                EXPECT_GE(intOf(samurai[figure]), 1) << entry.first << "'s " << figure;
            EXPECT_EQ(intOf(samurai["lv"]), tables().samuraiLevel(sid, intOf(samurai["exp"])))
                << entry.first << "'s level and experience";
            EXPECT_LE(intOf(samurai["hp"]), intOf(samurai["mhp"])) << entry.first;
            // What a samurai wears is an item the player holds: a missing
            // one shows as an empty slot and an icon-less drag.
            for (const auto& slot : samurai["arm"].objectOrEmpty()) {
                const std::string worn = textOf(slot.second);
                if (!worn.empty() && worn != "0")
                    EXPECT_TRUE(player["item"].hasMember(worn))
                        << entry.first << "'s slot " << slot.first << " holds " << worn;
            }
        }
        for (const auto& entry : player["item"].objectOrEmpty()) {
            const std::string iid = textOf(entry.second["iid"]);
            EXPECT_TRUE(hasRow("item_base", iid)) << entry.first << " holds item " << iid;
            EXPECT_GE(intOf(entry.second["num"]), 1) << entry.first;
            // The bag reads its rows' keys back from one text, 24 characters
            // a key: a shorter key shows as a nameless "0 / Lv.0" tile.
            EXPECT_EQ(entry.first.size(), 24u) << entry.first;
        }
        EXPECT_LE(player["item"].size(), static_cast<std::size_t>(intOf(player["user"]["bag"])));
        // 400 slots are the most the bag shows and lets a player unlock.
        EXPECT_LE(intOf(player["user"]["bag"]), 400);

        const JsonValue& city = player["city"];
        for (const auto& building : city.objectOrEmpty()) {
            const int level = intOf(building.second["lv"]);
            if (level < 1 || tables().buildingTable(building.first).empty() ||
                tables().table(tables().buildingTable(building.first)).holdsNull())
                continue;
            EXPECT_LE(level, tables().topLevel(building.first)) << building.first;
        }
        const int hq = intOf(city["hq"]["lv"]);
        EXPECT_LE(intOf(player["user"]["population"]), tables().levelFigure("hq", hq, "TroopersLimit"));

        // The lineup holds samurai the player owns, in a formation the player
        // has; an empty position is "", as the formation panel writes it.
        const JsonValue& corp = player["corp"];
        for (int slot = 1; slot <= 9; ++slot) {
            const std::string key = textOf(corp[std::to_string(slot)]);
            if (!key.empty())
                EXPECT_TRUE(player["samuri"].hasMember(key)) << "slot " << slot << " holds " << key;
        }
        const std::string leader = textOf(corp["leader"]);
        EXPECT_TRUE(leader.empty() || player["samuri"].hasMember(leader)) << "leader " << leader;
        const std::string formation = textOf(corp["formation"]);
        if (!formation.empty()) {
            EXPECT_TRUE(hasRow("formation", formation)) << formation;
            EXPECT_TRUE(player["formation"].hasMember(formation)) << formation;
        }
        // Every samurai of the lineup stands on an open place of the
        // formation, so the formation panel lets the player move it.
        const int open = intOf(player["formation"][formation]);
        for (int slot = 1; slot <= 9; ++slot) {
            const std::string key = textOf(corp[std::to_string(slot)]);
            if (key.empty())
                continue;
            bool onOpenPlace = false;
            for (int place = 1; place <= open; ++place)
                onOpenPlace = onOpenPlace ||
                    intOf(tables().row("formation", formation)["b" + std::to_string(place)]) == slot;
            EXPECT_TRUE(onOpenPlace) << "slot " << slot << " holds " << key << " outside formation \""
                                     << formation << "\"'s " << open << " open places";
        }
        for (const auto& owned : player["formation"].objectOrEmpty())
            EXPECT_TRUE(hasRow("formation", owned.first)) << owned.first;

        for (const auto& position : player["vassal"]["pos"].objectOrEmpty()) {
            const std::string sid = textOf(position.second["sid"]);
            EXPECT_TRUE(sid.empty() || player["samuri"].hasMember(sid)) << "vassal " << position.first;
            EXPECT_TRUE(hasRow("vassal", textOf(position.second["id"]))) << "vassal " << position.first;
        }
        // The tasks measured on the record (the house's level) agree with it:
        // none is finished, or waits, against its condition.
        {
            JsonValue copy = player;
            const JsonValue none;
            devserver::GatewayContext context {copy, none, none, 0, tables()};
            devserver::Changes changes(context);
            devserver::measureTaskProgress(changes, tables());
            EXPECT_FALSE(changes.baseData().hasMember("task")) << copy["task"].toCompactString();
        }
        // Every task of the table is listed (its go-to needs the entry), and
        // one starts done only where the record shows the player did it.
        for (const JsonValue& row : tables().table("task")["TaskList"]["task"].arrayOrEmpty()) {
            const std::string id = textOf(row["ID"]), target = textOf(row["target"]);
            const JsonValue* entry = nullptr;
            for (const JsonValue& listed : player["task"]["list"].arrayOrEmpty())
                entry = textOf(listed["id"]) == id ? &listed : entry;
            ASSERT_NE(entry, nullptr) << "task " << id << " is not listed";
            if (intOf((*entry)["status"]) == 0 || target == "zt")
                continue;
            int shown = -1;  // what the record shows of the task's action; -1 nothing
            if (target == "zy") {
                shown = 0;
                for (const auto& level : player["instance_attack_list"].objectOrEmpty())
                    for (const auto& position : level.second["team_info"].objectOrEmpty())
                        shown += intOf(position.second["status"]) == 1 ? 1 : 0;
            } else if (target == "sh") {
                shown = intOf(player["arena"]["success"]) + intOf(player["arena"]["failure"]);
            } else if (target == "dz") {
                shown = 0;
                for (const auto& item : player["item"].objectOrEmpty())
                    shown +=
                        intOf(item.second["lv"]) > devserver::itemLevel(tables(), textOf(item.second["iid"]))
                        ? 1
                        : 0;
            } else if (target == "sy") {
                shown = intOf(player["user"]["bag"]) > 20 ? 1 : 0;  // a slot bought in the bag
            }
            EXPECT_GE(shown, intOf(row["Var"])) << "task " << id << " (" << target << ") starts done";
        }
        for (const auto& crest : player["family"].objectOrEmpty())
            EXPECT_TRUE(hasRow("marklist", textOf(crest.second["family_mark_id"]))) << crest.first;
        const std::string crest = textOf(player["use_family_mark"]);
        EXPECT_TRUE(crest.empty() || player["family"].hasMember(crest)) << crest;
    }
}

TEST(PlayerRecords, TheVeteranHasEveryFeatureOpen)
{
    const JsonValue veteran = record("veteran");
    const JsonValue& city = veteran["city"];

    // The headquarters at its top level opens every building, button and
    // the family marks; every building of the town stands, those without a
    // level table (the market, the statue) too: the town hides a building
    // below level 1, and nothing could tap it.
    EXPECT_EQ(intOf(city["hq"]["lv"]), tables().topLevel("hq"));
    for (const JsonValue& row : tables().rows("city0")) {
        const std::string key = textOf(row["ID"]);
        EXPECT_GE(intOf(city[key]["lv"]), 1) << key << " stands";
    }
    EXPECT_EQ(veteran["tutorial"]["tutorial"].intOrZero(), 11) << "past the tutorial";

    std::set<std::string> rarities, owned;
    for (const JsonValue& row : tables().rows("samuri_base"))
        rarities.insert(textOf(row["Rare"]));
    for (const auto& samurai : veteran["samuri"].objectOrEmpty())
        owned.insert(textOf(tables().row("samuri_base", textOf(samurai.second["sid"]))["Rare"]));
    EXPECT_EQ(owned, rarities) << "a samurai of every rarity";

    std::set<std::string> kinds, held;
    for (const JsonValue& row : tables().rows("item_base"))
        kinds.insert(textOf(row["type"]));
    for (const auto& item : veteran["item"].objectOrEmpty())
        held.insert(textOf(tables().row("item_base", textOf(item.second["iid"]))["type"]));
    EXPECT_EQ(held, kinds) << "an item of every kind";
    EXPECT_TRUE(held.count("20")) << "a horse";

    EXPECT_FALSE(veteran["family"].objectOrEmpty().empty()) << "crests";
    for (const char* list : {"friends", "mail", "messages"})
        EXPECT_FALSE(veteran[list].arrayOrEmpty().empty()) << list;
    EXPECT_TRUE(veteran["task"].holdsObject());
    EXPECT_GE(intOf(veteran["arena"]["rank"]), 1) << "an arena standing";
    EXPECT_GE(intOf(veteran["helped_friends_times"]), 1) << "a help report to close on entry";
}

// The veteran at scale is the veteran grown: everything the veteran holds
// kept, the bag and the samurai at the sizes the record asks for, and no
// key given twice (a samurai's key among the bag's would make a worn item
// of a samurai).
TEST(PlayerRecords, TheVeteranAtScaleIsTheVeteranGrownWithoutRepeatingAKey)
{
    const JsonValue veteran = record("veteran");
    const JsonValue grown = record("veteran_scale");
    ASSERT_TRUE(grown.holdsObject());
    EXPECT_EQ(grown["item"].size(), 380u);
    EXPECT_EQ(grown["samuri"].size(), 200u);
    for (const char* list : {"item", "samuri"})
        for (const auto& entry : veteran[list].objectOrEmpty())
            EXPECT_EQ(grown[list][entry.first], entry.second) << list << " " << entry.first;
    for (const auto& entry : grown["item"].objectOrEmpty())
        EXPECT_FALSE(grown["samuri"].hasMember(entry.first)) << entry.first;
    // New keys have the server's shape: the bag passes its keys on joined,
    // one to every 24 characters.
    for (const char* list : {"item", "samuri"})
        for (const auto& entry : grown[list].objectOrEmpty())
            if (!veteran[list].hasMember(entry.first))
                EXPECT_EQ(entry.first.size(), 24u) << list << " " << entry.first;
    EXPECT_EQ(grown["corp"], veteran["corp"]);

    // Growing never takes away, and asks nothing of the record's own size.
    const JsonValue same = devserver::grownRecord(veteran, 1, 1, tables());
    EXPECT_EQ(same["item"], veteran["item"]);
    EXPECT_EQ(same["samuri"], veteran["samuri"]);
}

}  // namespace
