/*
 * Reads the game's JSON tables into the members of one shared DatModule and prepares them for
 * lookup by id. loadDataTables walks kDataTables, reading each file with readJsonFile and, where
 * asked, passing it to buildIdIndex, which adds a "dict" of row positions next to the rows in
 * "base". A lookup then goes from id to position to row, as getBuildingLevelRow does. The string,
 * city and story tables have loaders of their own, so loadCityTable must run before building rows
 * can be found.
 */
#include "game/foundation/data/DatModule.h"

#include "engine/base/CCCommon.h"
#include "engine/platform/CCFileUtils.h"
#include "game/foundation/data/TableLookups.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

using JsonBox::JsonArray;
using JsonBox::JsonValue;

namespace {

// Created on first use and given up by purgeSharedDatModule. No lock guards it, so the first call
// must not run on two threads at once.
DatModule* s_sharedDatModule = nullptr;

// Bundle paths go to the file utilities as written; Download paths are first placed under the
// download folder.
enum class Source { Bundle, Download };

struct TableFile {
    const char* path;
    // A pointer to member lets one loop fill differently named tables, and lets loadDataTables
    // recognise the entries that need extra work.
    JsonValue DatModule::*member;
    Source source;
    bool indexed;
};

// The tables loadDataTables reads, in the order it reads them. The family
// marks follow the mark list; the title table is indexed and ranked once the
// last table has been read.
const TableFile kDataTables[] = {
    {"json/style.json", &DatModule::_style, Source::Bundle, false},
    {"json/unit_formation.json", &DatModule::_unitFormation, Source::Bundle, false},
    {"json/soldier_base.json", &DatModule::_soldierBase, Source::Download, true},
    {"json/stree.json", &DatModule::_stree, Source::Download, false},
    {"json/samuri_base.json", &DatModule::_samuriBase, Source::Download, true},
    {"json/bonus_daily.json", &DatModule::_bonusDaily, Source::Download, true},
    {"json/item_base.json", &DatModule::_itemBase, Source::Download, true},
    {"json/evolution_base.json", &DatModule::_evolutionBase, Source::Download, false},
    {"json/scombo.json", &DatModule::_scombo, Source::Download, true},
    {"json/samuri_exp.json", &DatModule::_samuriExp, Source::Download, true},
    {"json/formation.json", &DatModule::_formation, Source::Bundle, false},
    {"json/ad.json", &DatModule::_ad, Source::Download, false},
    {"json/skill_base.json", &DatModule::_skillBase, Source::Download, true},
    {"json/gskill.json", &DatModule::_gskill, Source::Download, false},
    {"json/tech_base.json", &DatModule::_techBase, Source::Download, true},
    {"json/shoppage1.json", &DatModule::_shopPage1, Source::Download, false},
    {"json/shoppage_new.json", &DatModule::_shopPageNew, Source::Download, false},
    {"json/shoppage2.json", &DatModule::_shopPage2, Source::Download, false},
    {"json/giftdaily.json", &DatModule::_giftDaily, Source::Download, false},
    {"json/mission.json", &DatModule::_mission, Source::Download, false},
    {"json/effects.json", &DatModule::_effects, Source::Download, true},
    {"json/stagelist.json", &DatModule::_stageList, Source::Download, false},
    {"json/event_stagelist.json", &DatModule::_eventStageList, Source::Download, false},
    {"json/leaderboard.json", &DatModule::_leaderboard, Source::Download, false},
    {"json/events.json", &DatModule::_events, Source::Download, false},
    {"json/message.json", &DatModule::_message, Source::Download, false},
    {"json/boardpost.json", &DatModule::_boardPost, Source::Download, false},
    {"json/playerinfo.json", &DatModule::_playerInfo, Source::Download, false},
    {"json/sboard.json", &DatModule::_sboard, Source::Download, false},
    {"json/faq.json", &DatModule::_faq, Source::Download, false},
    {"json/title.json", &DatModule::_title, Source::Download, false},
    {"json/f_recharge.json", &DatModule::_fRecharge, Source::Download, false},
    {"json/task.json", &DatModule::_task, Source::Download, false},
    {"json/marklist.json", &DatModule::_markList, Source::Download, false},
    {"json/markexp.json", &DatModule::_markExp, Source::Download, false},
    {"json/base_push.json", &DatModule::_basePush, Source::Download, false},
    {"json/vassal.json", &DatModule::_vassal, Source::Download, false},
    {"json/vassal_skill.json", &DatModule::_vassalSkill, Source::Download, false},
    {"json/vassal_tree.json", &DatModule::_vassalTree, Source::Download, false},
    {"json/promotion.json", &DatModule::_promotion, Source::Download, true},
    {"json/slotsbase.json", &DatModule::_slotsBase, Source::Download, false},
    {"json/sing_in.json", &DatModule::_singIn, Source::Download, false},
};

// Member by key without inserting anything.
const JsonValue& member(const JsonValue& value, const char* key)
{
    return value[key];
}

}  // namespace

DatModule* DatModule::sharedDatModule()
{
    if (!s_sharedDatModule) {
        // Stored before init() so that init, and whatever it calls, finds
        // this same module.
        s_sharedDatModule = new DatModule();
        s_sharedDatModule->init();
    }
    return s_sharedDatModule;
}

void DatModule::purgeSharedDatModule()
{
    // The static is cleared before the release, so nothing that runs during destruction can fetch
    // the dying module through it.
    DatModule* module = s_sharedDatModule;
    s_sharedDatModule = nullptr;
    if (module)
        module->release();
}

DatModule::DatModule() = default;

DatModule::~DatModule()
{
    // Covers a shared module destroyed by some way other than the purge; destroying any other
    // instance leaves the shared one in place.
    if (s_sharedDatModule == this)
        s_sharedDatModule = nullptr;
}

void DatModule::init()
{
    setLanguageSuffix("_sc");
    _loginRecordBlocked = true;
    _loginRecorded = false;
    _pushRewardCheckRunning = false;
    _pushRewardPosted = false;
    _pushRewardInvalidPosted = false;
}

void DatModule::setLanguageSuffix(const std::string& suffix)
{
    _languageSuffix = suffix;
    // The match is exact, so any suffix but these two, an empty one included, gets the last font.
    if (suffix == "_sc")
        _fontFile = "res_hd/ui/fnt/DFPKanTingLiuW9-GB.ttf";
    else if (suffix == "_jp")
        _fontFile = "res_hd/ui/fnt/DFPKanTeiRyu-XB.ttf";
    else
        _fontFile = "res_hd/ui/fnt/DFPKanTingLiu-B5.ttf";
}

std::string DatModule::getLanguageSuffix()
{
    return _languageSuffix;
}

std::string DatModule::getFontName()
{
    return _fontFile;
}

// Gives the uid as text whether the login data stores it as a string or a number: 12345 and
// "12345" both give "12345". Any other kind of value, or none, gives an empty string.
std::string DatModule::getLoginUid()
{
    // Read without inserting members.
    const JsonValue& uid = static_cast<const JsonValue&>(_loginData)["data"]["player_data"]["uid"];
    if (uid.holdsString())
        return uid.stringOrEmpty();
    return uid.holdsInt() || uid.holdsDouble() ? std::to_string(uid.wholeOrZero()) : "";
}

bool DatModule::readJsonFile(const std::string& path, JsonValue& out)
{
    // When no full path comes back, the path is tried as it was given.
    const char* full = engine::CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(path.c_str());
    out.loadFromFile(full ? std::string(full) : path);
    // Success is judged by the value left in `out`, so a null there is reported as failure.
    return !out.holdsNull();
}

// Maps each id to its row's position, not to a copy: if the row at position 3 has id "a7",
// dict["a7"] is 3. Whoever reorders or replaces the rows must build the index again.
void DatModule::buildIdIndex(JsonValue& table)
{
    static const std::string kUpperId("ID"), kLowerId("id");
    const JsonValue& rows = member(member(table, "base"), "base");
    JsonValue dict;
    const JsonArray& list = rows.arrayOrEmpty();
    if (!list.empty()) {
        // The big tables hold tens of thousands of rows: sorting the ids and
        // filling the index in key order costs far less than inserting them
        // one by one into the ordered index.
        std::vector<std::pair<std::string_view, int>> ids;
        ids.reserve(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            const JsonValue* id = list[i].findMember(kUpperId);
            // "ID" wins over "id" when a row has both, unless it is null. A row with neither is
            // indexed under the empty string.
            if (!id || id->holdsNull())
                id = list[i].findMember(kLowerId);
            ids.emplace_back(id ? id->stringOrEmpty() : JsonBox::JsonText(), static_cast<int>(i));
        }
        // The sort has to be stable: rows 2 and 9 with the same id stay in that order, so the loop
        // below keeps 9.
        std::stable_sort(ids.begin(), ids.end(),
            [](const std::pair<std::string_view, int>& a, const std::pair<std::string_view, int>& b) {
                // This must be the index's own key order, or the hint at end() would be wrong and
                // the gain of filling it in order lost.
                return JsonBox::detail::KeyLess()(a.first, b.first);
            });
        JsonBox::JsonObject& index = dict.objectRef();
        for (std::size_t k = 0; k < ids.size(); ++k) {
            // Of rows with the same id the later one stands: the last of its run.
            if (k + 1 < ids.size() && ids[k + 1].first == ids[k].first)
                continue;
            index.emplace_hint(index.end(), ids[k].first, JsonValue(ids[k].second));
        }
    }
    // Written through member access, as a missing table still becomes
    // {"base": {"base": null}, "dict": null}: screens then find no rows.
    table["base"]["base"];
    // Written after the last use of `rows` and `list`, which refer into the table that these
    // writes change. Without rows, `dict` is still null here.
    table["dict"] = std::move(dict);
}

namespace {

// An id that goes into a file name: letters, digits, "_" and "-" only, so a
// table from the server can make no path outside the download folder.
bool isPlainTableId(const std::string& id)
{
    // Refuses an empty id and one over 32 characters; the character test below refuses "../x" for
    // its dots and slash.
    if (id.empty() || id.size() > 32)
        return false;
    for (char c : id)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-')
            return false;
    return true;
}

}  // namespace

void DatModule::loadDataTables()
{
    for (const TableFile& file : kDataTables) {
        const std::string path = file.source == Source::Download ? getDownloadPath(file.path) : file.path;
        JsonValue& table = this->*file.member;
        readJsonFile(path, table);
        if (file.indexed)
            buildIdIndex(table);

        // The mark list names further files, so they are read as soon as it is in. A mark with id
        // "3" loads json/b3.json from the download folder into _markTables["3"].
        if (file.member == &DatModule::_markList) {
            for (const JsonValue& mark : member(member(_markList, "base"), "mark").arrayOrEmpty()) {
                const std::string id = member(mark, "id").stringOrEmpty();
                // One bad id costs only its own mark; the loop goes on with the rest.
                if (!isPlainTableId(id)) {
                    engine::CCConsoleLog("Family mark id \"%s\" names no table file; skipped", id.c_str());
                    continue;
                }
                readJsonFile(getDownloadPath("json/b" + id + ".json"), _markTables[id]);
            }
        } else if (file.member == &DatModule::_vassalTree) {
            // Hangs on the vassal tree's entry, so title.json must stay ahead of vassal_tree.json
            // in kDataTables. In the other order the index and ranks would be built before the
            // titles are read.
            buildIdIndex(_title);
            // Holds one score for each title row, in row order, so a position from the title
            // "dict" fits "rank" as well. Text that does not start with a number counts as 0.
            JsonArray rank;
            for (const JsonValue& row : member(member(_title, "base"), "base").arrayOrEmpty())
                rank.push_back(JsonValue(std::atoi(member(row, "score").stringOrEmpty().c_str())));
            _title["rank"] = JsonValue(std::move(rank));
        }
    }
}

void DatModule::loadStringTable()
{
    // Set before reading, so ensureStringTable does not try again after a failed read; a direct
    // call still reads the file anew.
    _stringListRead = true;
    readJsonFile("json/stringlist.json", _stringList);
    buildIdIndex(_stringList);
}

void DatModule::ensureStringTable()
{
    // A string table that already holds something is left alone, even if loadStringTable never
    // ran.
    if (!_stringListRead && _stringList.holdsNull())
        loadStringTable();
}

void DatModule::loadCityTable()
{
    readJsonFile("json/city0.json", _city0);
    buildIdIndex(_city0);
}

void DatModule::loadStoryTable()
{
    readJsonFile("json/story.json", _story);
    buildIdIndex(_story);
}

// Finds a building by name through the index, then its row for a level counted from 1: position 2
// and level 3 lead to base.base[2].base[2]. The result refers into _city0, so it must not be kept
// across another loadCityTable. Failures return the shared null value, which callers must not
// write to.
JsonValue& DatModule::getBuildingLevelRow(const std::string& name, int level)
{
    const int building = _city0["dict"][name].intOrZero();
    JsonValue& buildings = _city0["base"]["base"];
    if (!buildings.holdsArray() || building < 0 || static_cast<std::size_t>(building) >= buildings.size())
        return sharedNullValue();
    JsonValue& row = buildings.arrayRef()[static_cast<std::size_t>(building)];
    // Tested before the member access below, which could otherwise add an empty "base" to the row.
    if (!row.holdsObject() || !row.hasMember("base"))
        return sharedNullValue();
    JsonValue& levels = row["base"];
    // Level 0 and a level past the last row both give the null value; the last valid level equals
    // the size.
    if (!levels.holdsArray() || level < 1 || static_cast<std::size_t>(level) > levels.size())
        return sharedNullValue();
    return levels.arrayRef()[static_cast<std::size_t>(level - 1)];
}

// `buffer` needs 12 bytes, enough for the longest int: "-2147483648" is 11 characters and the
// terminator. The caller's buffer is returned, so the call can stand inside an expression.
char* DatModule::intToString(int value, char* buffer)
{
    std::snprintf(buffer, 12, "%d", value);
    return buffer;
}

// Joins the parts without checking them, so the writable path has to end in a separator and `name`
// has to be relative, such as "json/ad.json". Names built from table data are tested with
// isPlainTableId first.
std::string getDownloadPath(const std::string& name)
{
    return engine::CCFileUtils::sharedFileUtils()->getWriteablePath() + "download/" + name;
}
