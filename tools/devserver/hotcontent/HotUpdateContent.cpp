#include "tools/devserver/hotcontent/HotUpdateContent.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "game/foundation/json/JsonBox.h"
#include "tools/content/Art.h"
#include "tools/content/GameContent.h"
#include "tools/devserver/hotcontent/BattleArt.h"
#include "tools/fixtures/CampaignLevels.h"
#include "tools/fixtures/DataTables.h"
#include "tools/fixtures/Files.h"
#include "tools/fixtures/Images.h"
#include "tools/fixtures/Placeholders.h"

namespace hotcontent {

namespace fs = std::filesystem;
using fixtures::Json;
using JsonBox::JsonValue;

namespace {

// Content tables the game reads from its shipped resources even though they
// are no bundle table of the fixtures: they stay out of the download folder.
const char* const kShippedOnly[] = {"json/sound.json", "json/town0.json"};
const int kBuildingLevels = 20;
const char* const kSeedManifest = ".hot-seed-files";
// The battle's samurai pictures fill the stat box's portrait place and sit
// inside the round portraits' frames (content/layouts/battle).
const int kBattlePortraitSize = 64;
// A samurai card's picture fills the card's picture window
// (content/layouts/samurai/menu_info.json): the samurai standing whole.
const int kCardPictureWidth = 180;
const int kCardPictureHeight = 240;

bool readBytes(const fs::path& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// A level table as the city core copies it: rows keyed by level, figures as
// text; the headquarters' rows also carry the message of reaching the level.
std::string levelTable(const std::string& building)
{
    Json rows = Json::array();
    for (int lv = 1; lv <= kBuildingLevels; ++lv) {
        Json row = Json::object({
            {"ID", std::to_string(lv)},
            {"Cost", std::to_string(200 * lv * lv)},
            {"TroopersCost", std::to_string(5 + lv)},
            {"TrooperFree", std::to_string(5 * lv)},
            {"TroopersLimit", std::to_string(20 * lv)},
            {"MoneyProduct", std::to_string(50 * lv)},
            {"MoneyLimit", std::to_string(1000 * lv)},
        });
        if (building == "hq")
            row.set("message_sc", "本阵" + std::to_string(lv) + "级：开放新的建筑。");
        rows.push(std::move(row));
    }
    return Json::object({{"base", Json::object({{"base", std::move(rows)}})}}).text();
}

std::vector<std::string> markIds(const fs::path& tables)
{
    std::vector<std::string> ids;
    const JsonValue list = JsonValue::parseFile((tables / "marklist.json").string());
    for (const JsonValue& mark : list["base"]["mark"].arrayOrEmpty())
        if (!mark["id"].stringOrEmpty().empty())
            ids.push_back(mark["id"].stringOrEmpty());
    return ids;
}

// The rows of a content table, empty when it has none.
JsonBox::JsonArray tableRows(const fs::path& tables, const char* name)
{
    const JsonValue table = JsonValue::parseFile((tables / (std::string(name) + ".json")).string());
    return table["base"]["base"].arrayOrEmpty();
}

// How the content's hierarchy descriptions (content/hierarchies) draw each
// sheet they name, by stem ("troop_line1"): the template and its parameters.
struct SheetLook {
    std::string art, kind, colour;
    int size = 0;
    // An effect shown in places (its "places", "drift", "fade"): drawn at
    // its own size with its own frames and animations.
    MapEffectLook map;
};

// The looks the hierarchy descriptions give their sheets, by stem, read as
// the game's own content writer reads them.
bool sheetLooks(const fs::path& contentDir, std::map<std::string, SheetLook>* looks, std::string* error)
{
    std::vector<content::HierarchyRow> rows;
    if (!content::readHierarchyRows(contentDir.string(), &rows, error))
        return false;
    for (const content::HierarchyRow& row : rows) {
        if (row.name.compare(0, 5, "anim/") != 0)
            continue;
        SheetLook look;
        look.art = row.art;
        look.kind = row.kind;
        look.colour = row.colour;
        look.size = row.width;
        if (!row.timing.motion.places.empty())
            look.map = {row.width, row.height, row.timing.frameRate, row.timing.frames, row.timing.animations,
                row.timing.motion};
        (*looks)[row.name.substr(5)] = look;
    }
    return true;
}

// The effect template's kind for an effect the descriptions do not draw,
// by the words of its name; a spark for the rest (the fights' and skills').
std::string effectKind(const std::string& stem)
{
    static const char* const kWords[][2] = {{"shadow", "shadow"}, {"cloud", "cloud"}, {"fish", "fish"},
        {"water", "water"}, {"bird", "bird"}, {"smoke", "smoke"}, {"halo", "ring"}, {"badge", "glow"},
        {"sweep", "rays"}, {"cash", "glow"}};
    for (const auto& word : kWords)
        if (stem.find(word[0]) != std::string::npos)
            return word[1];
    return "spark";
}

// The other games' pictures ("ad/<pic>" of the advertising table): a
// landscape of its own for each, the size of the download button.
bool addAdvertPictures(const fs::path& tables, std::map<std::string, std::string>& files, std::string* error)
{
    content::ArtLibrary art;
    if (!art.load((tables.parent_path() / "art").string(), error))
        return false;
    // The update's own picture, which the next update screen shows in place
    // of the shipped one: the castle at dusk where the shipped one has the sea.
    if (!files.count("ad/ui_update_adv.png")) {
        fixtures::Image update;
        if (!art.draw("landscape", R"({"scene": "castle", "sky": "c8844a", "land": "3a3422"})", 560, 180,
                &update, error)) {
            *error = "ad/ui_update_adv.png: " + *error;
            return false;
        }
        const fixtures::Bytes bytes = fixtures::pngBytes(update);
        files["ad/ui_update_adv.png"] = std::string(bytes.begin(), bytes.end());
    }
    const char* scenes[] = {"sea", "mountains", "village", "castle", "plain"};
    int index = 0;
    for (const JsonValue& row : tableRows(tables, "ad")) {
        const std::string path = "ad/" + row["pic"].stringOrEmpty();
        if (row["pic"].stringOrEmpty().empty() || files.count(path))
            continue;
        // No caption: text would load the font configuration, which this tool
        // otherwise never needs.
        const std::string parameters = std::string("{\"scene\": \"") + scenes[index++ % 5] + "\"}";
        fixtures::Image picture;
        if (!art.draw("landscape", parameters, 360, 200, &picture, error)) {
            *error = path + ": " + *error;
            return false;
        }
        const fixtures::Bytes bytes = fixtures::pngBytes(picture);
        files[path] = std::string(bytes.begin(), bytes.end());
    }
    return true;
}

// What the battle and its rewards draw from the download folder that the
// content's tables name and nothing else makes: the backgrounds, the
// samurai's portraits, the items' pictures, and the troops' and the
// effects' animated sheets, drawn from the content's art templates; and
// the campaign's maps, icons and heads drawn over the level writer's.
bool addBattlePictures(const fs::path& tables, std::map<std::string, std::string>& files, std::string* error)
{
    content::ArtLibrary art;
    if (!art.load((tables.parent_path() / "art").string(), error))
        return false;
    int index = 0;
    for (const JsonValue& row : tableRows(tables, "battle_bg")) {
        const std::string& picture = row["pic"].stringOrEmpty();
        if (picture.empty() || files.count("battle/" + picture))
            continue;
        if (!addBattleBackground(art, picture, index++, files, error))
            return false;
    }
    // The samurai's small pictures (the battle's and the list rows',
    // "Samurai_Ani2") and the lists' portraits ("char/isa<ID>.png"): a
    // samurai in the frame of his rarity, drawn from the content's portrait
    // template. The card's picture ("char/sa<ID>.png", the store's
    // "Samurai_Ani") shows him standing whole, without a frame of its own:
    // the card draws the rarity's.
    const char* armour[] = {"8a2a2a", "3a5a8a", "4a6a3a", "6a4a8a", "7a6a3a"};
    struct Picture {
        std::string path;
        int width, height;
        bool card;
    };
    for (const JsonValue& row : tableRows(tables, "samuri_base")) {
        const std::string id = row["ID"].stringOrEmpty();
        if (id.empty())
            continue;
        std::string rarity = row["Rare"].stringOrEmpty();
        if (rarity.empty())
            rarity = "1";
        const std::string colour = armour[std::hash<std::string> {}(id) % 5];
        const std::string framed = "{\"rarity\": \"" + rarity + "\", \"colour\": \"" + colour + "\"}";
        const std::string standing = "{\"rarity\": \"" + rarity + "\", \"colour\": \"" + colour +
            "\", \"figure\": \"full\", \"frame\": \"plain\", \"back\": \"clear\"}";
        const std::string battle = row["Samurai_Ani2"].stringOrEmpty();
        const Picture pictures[] = {{"char/sa" + id + ".png", kCardPictureWidth, kCardPictureHeight, true},
            {battle.empty() ? std::string() : "char/" + battle, kBattlePortraitSize, kBattlePortraitSize,
                false},
            {"char/isa" + id + ".png", 84, 84, false}};
        for (const Picture& picture : pictures) {
            if (picture.path.empty() || files.count(picture.path))
                continue;
            fixtures::Image portrait;
            if (!art.draw("portrait", picture.card ? standing : framed, picture.width, picture.height,
                    &portrait, error)) {
                *error = picture.path + ": " + *error;
                return false;
            }
            const fixtures::Bytes bytes = fixtures::pngBytes(portrait);
            files[picture.path] = std::string(bytes.begin(), bytes.end());
        }
    }
    // Each kind's small picture: the item drawn by its kind, on a plate of
    // its rarity's colour.
    for (const JsonValue& row : tableRows(tables, "item_base")) {
        const std::string picture = row["image"]["imageicon"].stringOrEmpty();
        if (picture.empty() || picture == "0" || files.count("item/" + picture))
            continue;
        // Equipment, horses, gems and food by their kind; the rest by the
        // words of the picture's name.
        const std::string type = row["type"].stringOrEmpty();
        const std::string subtype = row["equip"]["subtype"].stringOrEmpty();
        const char* kind = type == "20" ? "horse"
            : type == "1"               ? (subtype == "2" ? "armour" : "weapon")
            : type == "8"               ? "gem"
            : type == "5"               ? "food"
                                        : "";
        static const char* const plates[] = {"5a5a5a", "6a8a5a", "4a6aa0", "8a4aa0", "c0902a", "c04a2a"};
        const int rarity = std::atoi(row["equip"]["rare"].stringOrEmpty().c_str());
        if (!addItemPicture(
                art, picture, kind, plates[rarity >= 0 && rarity <= 5 ? rarity : 0], files, error))
            return false;
    }
    // The store's samurai slots ("shop/<slotimage>"), each a banner in its
    // currency's colour naming the way it recruits (the card names its price
    // beside it).
    const JsonValue slotTable = JsonValue::parseFile((tables / "slotsbase.json").string());
    const char* currency[] = {"b08a30", "b04a6a", "c9a020", "6a4a9a"};
    const char* recruits[] = {"铜钱招募", "羁绊招募", "元宝招募", "武魂招募"};
    for (const JsonValue& row : slotTable["slotsbase"]["slot"].arrayOrEmpty()) {
        const std::string picture = row["slotimage"].stringOrEmpty();
        if (picture.empty() || files.count("shop/" + picture))
            continue;
        const int kind = ((std::atoi(row["costtype"].stringOrEmpty().c_str()) + 3) % 4 + 4) % 4;
        const std::string parameters =
            std::string("{\"colour\": \"") + currency[kind] + "\", \"label\": \"" + recruits[kind] + "\"}";
        fixtures::Image banner;
        if (!art.draw("banner", parameters, 160, 110, &banner, error)) {
            *error = "shop/" + picture + ": " + *error;
            return false;
        }
        const fixtures::Bytes bytes = fixtures::pngBytes(banner);
        files["shop/" + picture] = std::string(bytes.begin(), bytes.end());
    }
    // The crests' pictures, one per level band of each kind.
    const JsonValue marks = JsonValue::parseFile((tables / "marklist.json").string());
    static const char* const crestColours[] = {"c04a2a", "3a5a8a", "4a7a3a", "8a4aa0"};
    int band = 0;
    for (const JsonValue& mark : marks["base"]["mark"].arrayOrEmpty()) {
        for (const JsonValue& image : mark["image"].arrayOrEmpty()) {
            const std::string path = "item/" + image.stringOrEmpty();
            if (image.stringOrEmpty().empty() || files.count(path))
                continue;
            fixtures::Image crest;
            const std::string parameters =
                std::string("{\"kind\": \"crest\", \"plate\": \"round\", \"colour\": \"") +
                crestColours[band++ % 4] + "\", \"back\": \"f0e4c8\"}";
            if (!art.draw("item", parameters, 80, 80, &crest, error)) {
                *error = path + ": " + *error;
                return false;
            }
            const fixtures::Bytes bytes = fixtures::pngBytes(crest);
            files[path] = std::string(bytes.begin(), bytes.end());
        }
    }
    // A horse's large picture for its detail ("item/ho<ID>.png").
    for (const JsonValue& row : tableRows(tables, "item_base")) {
        const std::string id = row["ID"].stringOrEmpty();
        const std::string path = "item/ho" + id + ".png";
        if (row["type"].stringOrEmpty() != "20" || id.empty() || files.count(path))
            continue;
        fixtures::Image horse;
        if (!art.draw("item",
                "{\"kind\": \"horse\", \"colour\": \"8a6a4a\", \"back\": \"e8dcc0\", \"plate\": \"round\"}",
                200, 200, &horse, error)) {
            *error = path + ": " + *error;
            return false;
        }
        const fixtures::Bytes bytes = fixtures::pngBytes(horse);
        files[path] = std::string(bytes.begin(), bytes.end());
    }
    if (!drawCampaignPictures(art, files, error))
        return false;
    // Sheets come in threes (picture, sheet, animation) under "anim/".
    std::set<std::string> troops, effects;
    auto addStem = [&](std::set<std::string>& stems, const std::string& path) {
        const std::string prefix = "anim/";
        const std::size_t dot = path.rfind('.');
        if (path.compare(0, prefix.size(), prefix) == 0 && dot != std::string::npos && dot > prefix.size() &&
            !files.count(path))
            stems.insert(path.substr(prefix.size(), dot - prefix.size()));
    };
    for (const JsonValue& row : tableRows(tables, "soldier_base")) {
        addStem(troops, row["Sprites"].stringOrEmpty());
        addStem(troops, row["Hanims"].stringOrEmpty());
    }
    for (const JsonValue& row : tableRows(tables, "effects")) {
        addStem(effects, row["spr"].stringOrEmpty());
        addStem(effects, row["ani"].stringOrEmpty());
    }
    std::map<std::string, SheetLook> looks;
    if (!sheetLooks(tables.parent_path(), &looks, error))
        return false;
    for (const std::string& stem : troops) {
        TroopLook look;
        const auto described = looks.find(stem);
        if (described != looks.end() && described->second.art == "soldier") {
            look.kind = described->second.kind;
            look.colour = described->second.colour;
        }
        if (!addTroopSheet(art, stem, look, files, error))
            return false;
    }
    for (const std::string& stem : effects) {
        if (troops.count(stem))
            continue;
        std::string kind = effectKind(stem), colour = "ffe08ad0";
        int size = 96;
        const auto described = looks.find(stem);
        if (described != looks.end() && described->second.art == "effect" &&
            !described->second.map.motion.places.empty()) {
            if (!addMapEffectSheet(art, stem, described->second.kind, described->second.colour,
                    described->second.map, files, error))
                return false;
            continue;
        }
        if (described != looks.end() && described->second.art == "effect") {
            kind = described->second.kind;
            colour = described->second.colour;
            size = std::max(size, described->second.size);
        }
        if (!addEffectSheet(art, stem, kind, colour, size, files, error))
            return false;
    }
    return true;
}

bool writeAll(const fs::path& root, const std::map<std::string, std::string>& files,
    const std::vector<std::string>& paths, std::string* error)
{
    for (const std::string& path : paths) {
        if (!fixtures::writeFile((root / path).string(), files.at(path))) {
            *error = "cannot write " + (root / path).string();
            return false;
        }
    }
    return true;
}

}  // namespace

bool writeHotUpdateContent(const std::string& contentDir, const std::string& hotDir,
    const std::string& seedDir, std::string* error, std::vector<std::string>* written)
{
    std::string ignored;
    if (!error)
        error = &ignored;
    const fs::path tables = fs::path(contentDir) / "tables";
    const JsonValue city = JsonValue::parseFile((tables / "city0.json").string());
    if (!city["base"]["base"].holdsArray()) {
        *error = (tables / "city0.json").string() + " holds no building rows";
        return false;
    }

    // The fixtures' complete set of download tables, made in a scratch folder.
    std::map<std::string, std::string> files;
    {
        fixtures::TempDir scratch;
        fixtures::GameTableOptions options;
        options.markIds = markIds(tables);
        if (fixtures::writeGameTables(scratch.file("res"), scratch.file("w"), options) == 0) {
            *error = "the table fixtures could not be written";
            return false;
        }
        const fs::path download = fs::path(scratch.file("w")) / "download";
        std::error_code failure;
        for (fs::recursive_directory_iterator it(download, failure), end; !failure && it != end;
             it.increment(failure)) {
            if (!it->is_regular_file())
                continue;
            std::string bytes;
            if (!readBytes(it->path(), bytes)) {
                *error = "cannot read " + it->path().string();
                return false;
            }
            files[fs::relative(it->path(), download).generic_string()] = bytes;
        }
    }

    // The content's own tables win; those the game reads from the bundle stay out.
    std::set<std::string> shipped(std::begin(kShippedOnly), std::end(kShippedOnly));
    for (const std::string& path : fixtures::gameTablePaths(true))
        shipped.insert(path);
    std::error_code failure;
    for (fs::recursive_directory_iterator it(tables, failure), end; !failure && it != end;
         it.increment(failure)) {
        if (!it->is_regular_file() || it->path().extension() != ".json")
            continue;
        const std::string path = "json/" + fs::relative(it->path(), tables).generic_string();
        if (shipped.count(path))
            continue;
        if (!readBytes(it->path(), files[path])) {
            *error = "cannot read " + it->path().string();
            return false;
        }
    }

    // Each building's level table, unless the content has its own.
    for (const JsonValue& row : city["base"]["base"].arrayOrEmpty()) {
        const std::string path = row["data"].stringOrEmpty();
        if (!path.empty() && !files.count(path))
            files[path] = levelTable(row["ID"].stringOrEmpty());
    }
    if (!files.count("json/base_hq.json"))
        files["json/base_hq.json"] = levelTable("hq");

    // The campaign's levels: their data, dialogue and pictures.
    for (const auto& level : fixtures::campaignLevelFiles())
        files[level.first] = level.second;
    if (!addBattlePictures(tables, files, error) || !addAdvertPictures(tables, files, error))
        return false;

    std::vector<std::string> paths;
    for (const auto& file : files)
        paths.push_back(file.first);

    // The served folder is made afresh: a file no longer made must not be listed.
    fs::remove_all(hotDir, failure);
    if (!writeAll(hotDir, files, paths, error))
        return false;

    std::vector<std::string> seed;
    for (std::size_t i = 0; i < paths.size(); i += 2)
        seed.push_back(paths[i]);
    // Only what this writer put in the seed folder is removed from it.
    std::string manifest;
    readBytes(fs::path(seedDir) / kSeedManifest, manifest);
    std::istringstream earlier(manifest);
    for (std::string line; std::getline(earlier, line);)
        if (!line.empty() && std::find(seed.begin(), seed.end(), line) == seed.end())
            fs::remove(fs::path(seedDir) / line, failure);
    if (!writeAll(seedDir, files, seed, error))
        return false;
    std::string list;
    for (const std::string& path : seed)
        list += path + "\n";
    if (!fixtures::writeFile((fs::path(seedDir) / kSeedManifest).string(), list)) {
        *error = "cannot write the seed's list in " + seedDir;
        return false;
    }
    if (written)
        *written = paths;
    return true;
}

}  // namespace hotcontent
