// Seeds of the game's fuzz targets: battle records from the battle fixture
// writer, hot-update lists, account and game-server login replies, and the
// players the development server hands to "player.init".
#include "fuzz/game_seeds.h"

#include <string>
#include <vector>

#include "tools/fixtures/BattleRecords.h"
#include "tools/fixtures/Files.h"

using namespace fixtures;

namespace {

// Collects the result of a whole run: ok starts true, and one failed write turns it false for
// good, so callers need not check each seed.
struct Writer {
    std::string root;
    bool ok = true;
    void operator()(const std::string& target, const std::string& name, const std::string& text)
    {
        // The write stands left of && so that it still runs after an earlier failure; the other
        // way round, the first failure would skip all later seeds.
        ok = writeFile(root + "/" + target + "/" + name, text) && ok;
    }
};

void battleSeeds(Writer& seed)
{
    // One fight serves the intact seed and the damaged ones, so each damaged file starts from the
    // same battle as plain.json.
    const BattleRecord plain = fightBattle(sampleBattle(2, 4, 3));
    seed("fuzz_battle_record", "plain.json", battleRecordText(plain));
    seed("fuzz_battle_record", "three-a-side.json", battleRecordText(fightBattle(sampleBattle(3, 6, 11))));
    // Just two kinds of damage become seeds; the fixture's other variants are passed over.
    for (const BattleDamageVariant& variant : battleDamageVariants())
        if (variant.damage == BattleDamage::StringsForNumbers ||
            variant.damage == BattleDamage::MissingCEntries)
            seed("fuzz_battle_record", std::string(variant.name) + ".json",
                battleRecordText(plain, variant.damage));
}

void listSeeds(Writer& seed)
{
    // Against the installed list below, this one has an equal entry (item_base.json), a changed
    // md5 (a.png) and a new path (new.json). The installed list alone has gone.png, and has it
    // twice.
    const std::string fresh =
        R"({"version": 3, "data": [{"path": "json/item_base.json", "md5": "0cc175b9c0f1b6a831c399e269772661"},
 {"path": "img/a.png", "md5": "92eb5ffee6ae2fec3ad71c777531578f"}, {"path": "json/new.json", "md5": "4a8a08f09d37b73795649038408b5f33"}]})";
    const std::string installed =
        R"({"version": 2, "data": [{"path": "json/item_base.json", "md5": "0cc175b9c0f1b6a831c399e269772661"},
 {"path": "img/a.png", "md5": "8277e0910d750195b448797616e091ad"}, {"path": "img/gone.png", "md5": "e1671797c52e15f763380b45e841ec32"},
 {"path": "img/gone.png", "md5": "e1671797c52e15f763380b45e841ec32"}]})";
    // A zero byte parts the new list from the installed one. It is built with a count because a
    // plain "\0" literal would be read as an empty C string and add nothing.
    seed("fuzz_hot_update_list", "update", fresh + std::string(1, '\0') + installed);
    seed("fuzz_hot_update_list", "first", fresh + std::string(1, '\0'));
    // Entries without md5, one path that is another plus ".part", and one that climbs out with
    // "../". The well-formed list takes the installed side here.
    seed("fuzz_hot_update_list", "hostile",
        R"({"version": 1, "data": [{"path": "x/a.bin"}, {"path": "x/a.bin.part"}, {"path": "../x"}]})" +
            std::string(1, '\0') + fresh);
}

void loginSeeds(Writer& seed)
{
    // The first byte picks the handler: 0 login panel, 1 visitor, 2 social,
    // 3 title (channel), 4 game-server login.
    const std::string account = R"({"result": 1, "data": {"player_data": {"uid": "7", "token": "t"},
 "sns_url": "", "client_upgrade": {"current_version": "1.0.0", "force_upgrade": 0},
 "game_server": [{"server_id": 1, "server_name": "Edo", "server_status": 1, "server_hot": 1,
  "select_token": "a", "game_base_url": "http://127.0.0.1:9/"},
  {"server_id": 2, "server_name": "Kyoto", "server_status": 2, "select_token": "b",
  "game_base_url": "http://127.0.0.1:9/"}, {"server_id": 3, "server_name": "Osaka", "server_status": 0}]}})";
    const std::string upgrade = R"({"result": 1, "data": {"player_data": {"uid": "7"},
 "client_upgrade": {"current_version": "9.9.9", "force_upgrade": 1}, "game_server": []}})";
    // The same reply goes to the first four handlers, as account-0 to account-3, so the seeds
    // differ in the mode byte alone.
    for (char mode : {'\0', '\1', '\2', '\3'})
        seed("fuzz_login_reply", "account-" + std::to_string(int(mode)), std::string(1, mode) + account);
    seed("fuzz_login_reply", "upgrade", std::string(1, '\1') + upgrade);
    seed("fuzz_login_reply", "refused", std::string(1, '\0') + R"({"result": 0, "data": 3})");
    seed(
        "fuzz_login_reply", "game-server", std::string(1, '\4') + R"({"result": 1, "data": {"gmt": 1700000000,
 "resouces": {"file": "http://127.0.0.1:9/hot/hot_update_file.json", "url": "http://127.0.0.1:9/hot/files/"}}})");
    seed("fuzz_login_reply", "game-server-refused", std::string(1, '\4') + R"({"result": 0, "data": 15001})");
}

void playerSeeds(Writer& seed)
{
    for (const char* player : {"road", "default", "10001"}) {
        const Bytes record =
            readFile(std::string(VM_SOURCE_DIR) + "/tools/devserver/content/players/" + player + ".json");
        // A player file that reads as empty fails the run, but the remaining players are still
        // written.
        if (record.empty()) {
            seed.ok = false;
            continue;
        }
        // The record is pasted in as text, not parsed, so the seed is valid JSON only while the
        // player file is.
        seed("fuzz_player_init", player, "{\"response\": " + std::string(record.begin(), record.end()) + "}");
    }
}

}  // namespace

bool writeGameSeeds(const std::string& root)
{
    Writer seed {root};
    battleSeeds(seed);
    listSeeds(seed);
    loginSeeds(seed);
    playerSeeds(seed);
    return seed.ok;
}
