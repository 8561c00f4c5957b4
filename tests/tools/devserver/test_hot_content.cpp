// The development server's hot-update files made from the game's content,
// and the shipped seed of them.
#include "tools/devserver/hotcontent/BattleArt.h"
#include "tools/devserver/hotcontent/HotUpdateContent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/hierarchies/CCHierarchiesSpriteAnimation.h"
#include "engine/hierarchies/CCHierarchiesSpriteSheet.h"
#include "engine/platform/CCImage.h"
#include "game/foundation/json/JsonBox.h"
#include "tools/fixtures/DataTables.h"
#include "tools/fixtures/Files.h"

using engine::CCHierarchiesSpriteAnimation;
using engine::CCHierarchiesSpriteSheet;
using engine::CCImage;
using JsonBox::JsonValue;
namespace fs = std::filesystem;

namespace {

std::string read(const std::string& path)
{
    const fixtures::Bytes bytes = fixtures::readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

std::set<std::string> ids(const JsonValue& table)
{
    std::set<std::string> found;
    for (const JsonValue& row : table["base"]["base"].arrayOrEmpty())
        found.insert(row["ID"].stringOrEmpty());
    return found;
}

// The hot-update files made once for the tests that only read them: making
// them draws every picture and sheet of the download folder, seconds under
// the sanitizers, which each test paid again.
class HotContent : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_out = new fixtures::TempDir;
        s_made = hotcontent::writeHotUpdateContent(
            kContent, s_out->file("hot"), s_out->file("seed"), &s_error, &s_written);
    }
    static void TearDownTestSuite()
    {
        delete s_out;
        s_out = nullptr;
        s_written.clear();
    }

    static constexpr const char* kContent = VM_SOURCE_DIR "/content";
    static inline fixtures::TempDir* s_out = nullptr;
    static inline bool s_made = false;
    static inline std::string s_error;
    static inline std::vector<std::string> s_written;
};

TEST_F(HotContent, TheGamesDownloadFolderIsServedAndPartlyShipped)
{
    ASSERT_TRUE(s_made) << s_error;
    const fixtures::TempDir& out = *s_out;
    const std::string content = kContent;
    const std::vector<std::string>& written = s_written;
    const std::set<std::string> served(written.begin(), written.end());

    // Every table the data module reads from the download folder, and no
    // table it reads from the shipped resources.
    for (const std::string& path : fixtures::gameTablePaths(false))
        EXPECT_TRUE(served.count(path)) << path;
    for (const std::string& path : fixtures::gameTablePaths(true))
        EXPECT_FALSE(served.count(path)) << path;
    EXPECT_TRUE(served.count("ad/ui_update_adv.png"));
    {
        // The update's picture is drawn art, a landscape with its sky's
        // gradient, not a plate naming its file: many colours, not a few.
        const fixtures::Bytes png = fixtures::readFile(out.file("hot/ad/ui_update_adv.png"));
        CCImage image;
        ASSERT_TRUE(image.initWithEncodedData(png.data(), static_cast<int>(png.size()), CCImage::kFormatPNG));
        EXPECT_EQ(image.getPixelWidth(), 560);
        EXPECT_EQ(image.getPixelHeight(), 180);
        const int channels = image.hasAlphaChannel() ? 4 : 3;
        std::set<std::uint32_t> colours;
        const unsigned char* pixels = image.getPixelData();
        for (int i = 0; i < image.getPixelWidth() * image.getPixelHeight(); ++i) {
            const unsigned char* p = pixels + i * channels;
            colours.insert(std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2]);
        }
        EXPECT_GT(colours.size(), 64u);
    }
    EXPECT_TRUE(served.count("json/battle_bg.json"));

    // Each building's level table (made when the content has none), rows
    // keyed by level with the figures the panels read.
    const JsonValue city = JsonValue::parseFile(content + "/tables/city0.json");
    ASSERT_GT(city["base"]["base"].size(), 0u);
    for (const JsonValue& row : city["base"]["base"].arrayOrEmpty()) {
        const std::string path = row["data"].stringOrEmpty();
        SCOPED_TRACE(path);
        ASSERT_TRUE(served.count(path));
        const JsonValue levels = JsonValue::parseString(read(out.file("hot/" + path)));
        ASSERT_GT(levels["base"]["base"].size(), 2u);
        const JsonValue& second = levels["base"]["base"][1];
        EXPECT_EQ(second["ID"].stringOrEmpty(), "2");
        EXPECT_TRUE(second["Cost"].holdsString());
    }
    EXPECT_TRUE(served.count("json/base_hq.json"));

    // The content's own tables win over the fixtures' rows.
    EXPECT_EQ(read(out.file("hot/json/effects.json")), read(content + "/tables/effects.json"));
    const std::set<std::string> effects =
        ids(JsonValue::parseString(read(out.file("hot/json/effects.json"))));
    for (const char* played : {"fx_halo", "fx_cloud", "fx_fish", "fx_water", "fx_watershadow", "fx_bird"})
        EXPECT_TRUE(effects.count(played)) << played;

    // Part of it ships, byte for byte: a first run both seeds and fetches.
    std::size_t shipped = 0;
    for (const std::string& path : written) {
        const std::string seeded = out.file("seed/" + path);
        if (!fs::exists(seeded))
            continue;
        ++shipped;
        EXPECT_EQ(read(seeded), read(out.file("hot/" + path))) << path;
    }
    EXPECT_GT(shipped, 0u);
    EXPECT_LT(shipped, written.size());

    // Made again over a copy of what was made: the same bytes (so digests
    // stay), and a seed file no longer made is removed while others' files
    // stay.
    fixtures::TempDir again;
    std::error_code copied;
    fs::copy(
        out.path(), again.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing, copied);
    ASSERT_FALSE(copied) << copied.message();
    ASSERT_TRUE(fixtures::writeFile(again.file("seed/mine.txt"), "kept"));
    ASSERT_TRUE(fixtures::writeFile(again.file("seed/json/stale.json"), "{}"));
    ASSERT_TRUE(fixtures::writeFile(
        again.file("seed/.hot-seed-files"), read(again.file("seed/.hot-seed-files")) + "json/stale.json\n"));
    const std::string list = written.front();
    const std::string before = read(again.file("hot/" + list));
    std::string error;
    ASSERT_TRUE(hotcontent::writeHotUpdateContent(content, again.file("hot"), again.file("seed"), &error))
        << error;
    EXPECT_EQ(read(again.file("hot/" + list)), before);
    EXPECT_EQ(read(again.file("seed/mine.txt")), "kept");
    EXPECT_FALSE(fs::exists(again.file("seed/json/stale.json")));
}

// Every file of the download folder that the tables, the levels and a
// battle record name is among the hot-update files: a picture, a sheet or a
// level file missing there is a black field, an empty map or a blank reward
// in the game.
TEST_F(HotContent, EveryDownloadPathTheTablesLevelsAndRecordsNameIsServed)
{
    ASSERT_TRUE(s_made) << s_error;
    const fixtures::TempDir& out = *s_out;
    const std::string content = kContent;
    const std::vector<std::string>& written = s_written;
    const std::set<std::string> served(written.begin(), written.end());

    std::set<std::string> named;
    auto table = [&](const char* name) {
        return JsonValue::parseFile(content + "/tables/" + name + ".json")["base"]["base"].arrayOrEmpty();
    };
    // Columns naming files: the table, the column, the folder it is under.
    const struct {
        const char* table;
        const char* column;
        const char* folder;
    } columns[] = {
        {"battle_bg", "pic", "battle/"},
        {"samuri_base", "Samurai_Ani2", "char/"},
        {"samuri_base", "Samurai_Ani", "char/"},
        {"soldier_base", "Sprites", ""},
        {"soldier_base", "Hanims", ""},
        {"effects", "spr", ""},
        {"effects", "ani", ""},
    };
    for (const auto& c : columns)
        for (const JsonValue& row : table(c.table))
            if (!row[c.column].stringOrEmpty().empty())
                named.insert(c.folder + row[c.column].stringOrEmpty());
    // The rewards show each item's picture.
    for (const JsonValue& row : table("item_base"))
        if (!row["image"]["imageicon"].stringOrEmpty().empty())
            named.insert("item/" + row["image"]["imageicon"].stringOrEmpty());
    // Every level of both lists, and what its data and dialogue name.
    std::vector<std::string> levels;
    for (const char* list : {"stagelist", "event_stagelist"})
        for (const JsonValue& row : table(list))
            levels.push_back(row["id"].stringOrEmpty());
    ASSERT_GE(levels.size(), 6u);
    for (const std::string& id : levels) {
        const std::string folder = "level/" + id + "/";
        for (const char* file : {"data.json", "dialogue.json", "background.png", "icon.png"})
            named.insert(folder + file);
        const JsonValue data = JsonValue::parseFile(out.file("hot/" + folder + "data.json"));
        for (const JsonValue& position : data["EnemyPosList"]["EnemyPos"].arrayOrEmpty()) {
            named.insert("char/" + position["headicon"].stringOrEmpty());
            // The start panel copies the position's background into the record.
            named.insert("battle/" + position["background"].stringOrEmpty());
        }
        const JsonValue dialogue = JsonValue::parseFile(out.file("hot/" + folder + "dialogue.json"));
        for (const JsonValue& line : dialogue["Dialog"]["stagedialog"].arrayOrEmpty())
            if (!line["icon"].stringOrEmpty().empty())
                named.insert("char/" + line["icon"].stringOrEmpty());
    }
    // A sheet names its picture, found beside it.
    std::set<std::string> sheets;
    for (const std::string& path : named)
        if (path.size() > 8 && path.compare(path.size() - 8, 8, ".sprites") == 0)
            sheets.insert(path.substr(0, path.size() - 8) + ".png");
    named.insert(sheets.begin(), sheets.end());

    // A record the server writes for a campaign fight names samurai and
    // troops by id: each is a row of the tables above.
    std::set<std::string> samurai, troops;
    for (const JsonValue& row : table("samuri_base"))
        samurai.insert(row["ID"].stringOrEmpty());
    for (const JsonValue& row : table("soldier_base"))
        troops.insert(row["ID"].stringOrEmpty());
    const JsonValue player =
        JsonValue::parseFile(VM_SOURCE_DIR "/tools/devserver/content/players/chapter.json");
    for (const auto& entry : player["samuri"].objectOrEmpty()) {
        EXPECT_TRUE(samurai.count(entry.second["sid"].stringOrEmpty())) << entry.first;
        EXPECT_TRUE(troops.count(entry.second["tid"].stringOrEmpty())) << entry.first;
    }

    for (const std::string& path : named)
        EXPECT_TRUE(served.count(path)) << "not served: " << path;
    // The served pictures load: a background is a JPEG, a portrait a PNG.
    EXPECT_EQ(read(out.file("hot/battle/battle_bg_01.jpg")).substr(0, 2), "\xff\xd8");
    EXPECT_EQ(read(out.file("hot/char/sa1.png")).substr(1, 3), "PNG");

    // A samurai's battle picture fits the place the battle's stat box keeps
    // for it (the container tagged 121), so it covers none of the figures.
    std::function<const JsonValue*(const JsonValue&)> portraitPlace = [&](const JsonValue& node) {
        for (const JsonValue& property : node["properties"].arrayOrEmpty())
            if (property["name"].stringOrEmpty() == "tag" && property["value"].intOrZero() == 121)
                return &node;
        for (const JsonValue& child : node["children"].arrayOrEmpty())
            if (const JsonValue* found = portraitPlace(child))
                return found;
        return static_cast<const JsonValue*>(nullptr);
    };
    const JsonValue hud = JsonValue::parseFile(content + "/layouts/battle/hud_b.json");
    const JsonValue* place = portraitPlace(hud["root"]);
    ASSERT_NE(place, nullptr);
    long long placeWidth = 0, placeHeight = 0;
    for (const JsonValue& property : (*place)["properties"].arrayOrEmpty())
        if (property["name"].stringOrEmpty() == "contentSize") {
            placeWidth = property["value"][0].intOrZero();
            placeHeight = property["value"][1].intOrZero();
        }
    ASSERT_GT(placeWidth, 0);
    // A PNG's width and height, from its header.
    auto pictureSize = [&](const std::string& path) {
        const std::string picture = read(out.file("hot/" + path));
        EXPECT_GT(picture.size(), 24u) << path;
        auto word = [&](std::size_t at) {
            return picture.size() < at + 4
                ? 0LL
                : static_cast<long long>(static_cast<unsigned char>(picture[at]) << 24 |
                      static_cast<unsigned char>(picture[at + 1]) << 16 |
                      static_cast<unsigned char>(picture[at + 2]) << 8 |
                      static_cast<unsigned char>(picture[at + 3]));
        };
        return std::make_pair(word(16), word(20));
    };
    for (const JsonValue& row : table("samuri_base")) {
        const auto size = pictureSize("char/" + row["Samurai_Ani2"].stringOrEmpty());
        EXPECT_LE(size.first, placeWidth) << row["Samurai_Ani2"].stringOrEmpty();
        EXPECT_LE(size.second, placeHeight) << row["Samurai_Ani2"].stringOrEmpty();
    }

    // A samurai card's picture fills the window the samurai's detail keeps
    // for it (the clipping layer holding the picture), so the samurai shows
    // large on his card, not as a small portrait in its middle.
    auto showsPicture = [](const JsonValue& node) {
        for (const JsonValue& child : node["children"].arrayOrEmpty())
            for (const JsonValue& property : child["properties"].arrayOrEmpty())
                if (property["name"].stringOrEmpty() == "displayFrame" &&
                    property["value"][1].stringOrEmpty() == "samurai/pic_placeholder.png")
                    return true;
        return false;
    };
    std::function<const JsonValue*(const JsonValue&)> cardWindow = [&](const JsonValue& node) {
        if (node["class"].stringOrEmpty() == "HGUILayer" && showsPicture(node))
            return &node;
        for (const JsonValue& child : node["children"].arrayOrEmpty())
            if (const JsonValue* found = cardWindow(child))
                return found;
        return static_cast<const JsonValue*>(nullptr);
    };
    const JsonValue detail = JsonValue::parseFile(content + "/layouts/samurai/menu_info.json");
    const JsonValue* window = cardWindow(detail["root"]);
    ASSERT_NE(window, nullptr);
    long long windowWidth = 0, windowHeight = 0;
    for (const JsonValue& property : (*window)["properties"].arrayOrEmpty())
        if (property["name"].stringOrEmpty() == "contentSize") {
            windowWidth = property["value"][0].intOrZero();
            windowHeight = property["value"][1].intOrZero();
        }
    ASSERT_GT(windowWidth, 2 * placeWidth);
    for (const JsonValue& row : table("samuri_base")) {
        const std::string card = "char/sa" + row["ID"].stringOrEmpty() + ".png";
        EXPECT_EQ(pictureSize(card), std::make_pair(windowWidth, windowHeight)) << card;
    }
}

// A troop's sheet as the battle plays it: every frame of the animations
// the soldiers play shows a drawn soldier (not an empty or a plain
// rectangle), the moves differ from standing, and the soldier wears his
// side's colour: the player's troops blue, the enemies' red.
TEST_F(HotContent, TroopSheetsShowASoldierOnEveryFrameTheBattlePlaysInHisSidesColour)
{
    ASSERT_TRUE(s_made) << s_error;
    const fixtures::TempDir& out = *s_out;
    const std::string content = kContent;

    // The stems of the soldier table, with the side the world's enemy list
    // gives them; a player's troop has a red twin under "9" + its id that the
    // other side of a fight between players wears.
    const JsonValue world = JsonValue::parseFile(VM_SOURCE_DIR "/tools/devserver/content/world.json");
    std::set<std::string> enemyTroops;
    for (const JsonValue& id : world["instance"]["enemy_troops"].arrayOrEmpty())
        enemyTroops.insert(id.stringOrEmpty());
    ASSERT_FALSE(enemyTroops.empty());
    std::map<std::string, bool> stems;  // stem -> an enemy's
    const JsonValue soldiers = JsonValue::parseFile(content + "/tables/soldier_base.json");
    std::set<std::string> ids;
    for (const JsonValue& row : soldiers["base"]["base"].arrayOrEmpty())
        ids.insert(row["ID"].stringOrEmpty());
    for (const std::string& id : ids)
        if (!enemyTroops.count(id) && ids.count("9" + id))
            enemyTroops.insert("9" + id);
    for (const JsonValue& row : soldiers["base"]["base"].arrayOrEmpty()) {
        std::string stem = row["Sprites"].stringOrEmpty();
        stem = stem.substr(0, stem.rfind('.'));
        const bool enemy = enemyTroops.count(row["ID"].stringOrEmpty()) > 0;
        EXPECT_TRUE(!stems.count(stem) || stems[stem] == enemy) << stem << " is drawn for both sides";
        stems[stem] = enemy;
    }
    ASSERT_GE(stems.size(), 5u);

    for (const auto& entry : stems) {
        const std::string& stem = entry.first;
        SCOPED_TRACE(stem);
        const std::string sheetText = read(out.file("hot/" + stem + ".sprites"));
        const std::string animText = read(out.file("hot/" + stem + ".hanims"));
        CCHierarchiesSpriteSheet sheet;
        sheet.readData(reinterpret_cast<const unsigned char*>(sheetText.data()), sheetText.size());
        CCHierarchiesSpriteAnimation animation;
        animation.readData(reinterpret_cast<const unsigned char*>(animText.data()), animText.size());
        const fixtures::Bytes png = fixtures::readFile(out.file("hot/anim/" + sheet.getImageName()));
        CCImage image;
        ASSERT_TRUE(image.initWithEncodedData(png.data(), static_cast<int>(png.size()), CCImage::kFormatPNG));
        const int width = image.getPixelWidth();
        const unsigned char* pixels = image.getPixelData();

        // The opaque pixels of the picture a frame shows, and how many of them are blue or red.
        struct Shown {
            int symbol = -1, opaque = 0, blue = 0, red = 0;
        };
        auto shown = [&](unsigned frame) {
            Shown s;
            std::vector<std::vector<CCHierarchiesSpriteAnimation::Element>> layers;
            if (animation.getFrameElements(frame, layers) != 1)
                return s;
            s.symbol = layers[0][0].symbolIndex;
            const CCHierarchiesSpriteAnimation::Symbol* symbol = animation.findSymbol(s.symbol);
            const CCHierarchiesSpriteAnimation::Item* item =
                symbol ? animation.findItem(symbol->defaultItemIndex) : nullptr;
            const CCHierarchiesSpriteSheet::SpriteDefinition* rect =
                item ? sheet.findSpriteDefinition(item->name) : nullptr;
            if (!rect || rect->x + rect->w > width || rect->y + rect->h > image.getPixelHeight())
                return s;
            for (int y = rect->y; y < rect->y + rect->h; ++y)
                for (int x = rect->x; x < rect->x + rect->w; ++x) {
                    const unsigned char* p = pixels + (std::size_t(y) * width + x) * 4;
                    if (p[3] < 128)
                        continue;
                    ++s.opaque;
                    // Coats and banners; skin, wood and horses are neither.
                    s.blue += p[2] > p[0] + 60 && p[2] > p[1] + 30;
                    s.red += p[0] > p[1] + 80 && p[0] > p[2] + 80;
                }
            return s;
        };
        int blue = 0, red = 0;
        for (const char* name : {"idle", "atk", "hit", "die", "run"}) {
            SCOPED_TRACE(name);
            CCHierarchiesSpriteAnimation::AnimationInfo range;
            ASSERT_TRUE(animation.getAnimation(name, range));
            ASSERT_LT(range.startFrameIndex, range.endFrameIndex);
            std::set<int> symbols;
            for (int frame = range.startFrameIndex; frame <= range.endFrameIndex; ++frame) {
                const Shown s = shown(static_cast<unsigned>(frame));
                ASSERT_GE(s.symbol, 0) << "frame " << frame << " shows no picture of the sheet";
                // A figure, not an empty cell nor a filled one.
                const int cell = hotcontent::kSoldierFrameSize * hotcontent::kSoldierFrameSize;
                EXPECT_GT(s.opaque, cell / 12) << "frame " << frame;
                EXPECT_LT(s.opaque, cell * 2 / 3) << "frame " << frame;
                symbols.insert(s.symbol);
                blue += s.blue;
                red += s.red;
            }
            // Every move is a sequence of poses, not one still picture.
            EXPECT_GT(symbols.size(), 2u);
        }
        if (entry.second)
            EXPECT_GT(red, 3 * blue) << "an enemy troop in red";
        else
            EXPECT_GT(blue, 3 * red) << "a troop of the player's in blue";
    }
}

// A fight lands its damage only through a fight effect of a row above the
// table's first (row 0 is no effect at all): every main type of the soldier
// table has one, drawn and served; the battle's opening effects have rows.
TEST_F(HotContent, TheBattlesEffectsAreRowsOfTheirOwnAndServed)
{
    ASSERT_TRUE(s_made) << s_error;
    const std::string content = kContent;
    const std::vector<std::string>& written = s_written;
    const std::set<std::string> served(written.begin(), written.end());
    const JsonValue effects = JsonValue::parseFile(content + "/tables/effects.json");
    const JsonBox::JsonArray& rows = effects["base"]["base"].arrayOrEmpty();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0]["spr"].stringOrEmpty(), "") << "row 0 shows nothing";
    const JsonValue soldiers = JsonValue::parseFile(content + "/tables/soldier_base.json");
    for (const JsonValue& troop : soldiers["base"]["base"].arrayOrEmpty()) {
        const std::string mainType = troop["MainType"].stringOrEmpty();
        SCOPED_TRACE("troop " + troop["ID"].stringOrEmpty() + ", main type " + mainType);
        const std::string name = effects["base"]["fight"][mainType].stringOrEmpty();
        ASSERT_FALSE(name.empty());
        std::size_t row = 0;
        while (row < rows.size() && rows[row]["ID"].stringOrEmpty() != name)
            ++row;
        ASSERT_LT(row, rows.size()) << name;
        EXPECT_GE(row, 1u) << name;
        EXPECT_TRUE(served.count(rows[row]["spr"].stringOrEmpty())) << name;
        EXPECT_TRUE(served.count(rows[row]["ani"].stringOrEmpty())) << name;
    }
    // The opening's effects are rows of their own too (row 0 would show
    // nothing), their files the game's shipped ones.
    for (const char* opening : {"fx_transition", "fx_start"}) {
        std::size_t row = 0;
        while (row < rows.size() && rows[row]["ID"].stringOrEmpty() != opening)
            ++row;
        ASSERT_LT(row, rows.size()) << opening;
        EXPECT_GE(row, 1u) << opening;
    }
}

// The city map's ambient effects show a small picture in places around the
// map's middle (on the river, in the sky). The hot update serves them as the
// game's own copy shows them: the picture at its described size, not
// stretched to a square, and the described loop of copies, not the battle's
// swelling effect, so that the game shows the same wherever it reads them.
TEST_F(HotContent, TheCityMapsEffectsAreServedAsTheGamesOwnCopiesShowThem)
{
    ASSERT_TRUE(s_made) << s_error;
    const fixtures::TempDir& out = *s_out;
    const std::string content = kContent;
    const JsonValue city = JsonValue::parseFile(content + "/hierarchies/city.json");
    int placed = 0;
    for (const JsonValue& entry : city["hierarchies"].arrayOrEmpty()) {
        if (entry["places"].arrayOrEmpty().empty())
            continue;
        ++placed;
        const std::string name = entry["name"].stringOrEmpty();
        SCOPED_TRACE(name);
        const std::string stem = name.substr(name.rfind('/') + 1);

        const fixtures::Bytes png = fixtures::readFile(out.file("hot/" + name + ".png"));
        CCImage image;
        ASSERT_TRUE(image.initWithEncodedData(png.data(), static_cast<int>(png.size()), CCImage::kFormatPNG));
        EXPECT_EQ(image.getPixelWidth(), entry["size"][0].intOrZero());
        EXPECT_EQ(image.getPixelHeight(), entry["size"][1].intOrZero());
        EXPECT_EQ(png, fixtures::readFile(std::string(VM_GAME_CONTENT_DIR "/") + name + ".png"));

        const std::string animText = read(out.file("hot/" + name + ".hanims"));
        CCHierarchiesSpriteAnimation animation;
        animation.readData(reinterpret_cast<const unsigned char*>(animText.data()), animText.size());
        CCHierarchiesSpriteAnimation::AnimationInfo run;
        ASSERT_TRUE(animation.getAnimation("run", run));
        EXPECT_EQ(run.startFrameIndex, 0);
        EXPECT_EQ(run.endFrameIndex, entry["frames"].intOrZero() - 1);
        // The same frames as the game's copy, which names its picture after
        // itself.
        std::string own = read(std::string(VM_GAME_CONTENT_DIR "/") + name + ".hanims");
        const std::string ownItem = "name=\"" + stem + "\"";
        ASSERT_NE(own.find(ownItem), std::string::npos);
        own.replace(own.find(ownItem), ownItem.size(), "name=\"effect.png\"");
        EXPECT_EQ(animText, own);

        // Each copy stays by its place and shows in its turn.
        const JsonBox::JsonArray& places = entry["places"].arrayOrEmpty();
        std::vector<float> strongest(places.size(), 0.0f);
        for (int frame = run.startFrameIndex; frame <= run.endFrameIndex; ++frame) {
            std::vector<std::vector<CCHierarchiesSpriteAnimation::Element>> layers;
            ASSERT_EQ(animation.getFrameElements(static_cast<unsigned>(frame), layers),
                static_cast<int>(places.size()));
            for (std::size_t k = 0; k < places.size(); ++k) {
                const CCHierarchiesSpriteAnimation::Element& e = layers[k][0];
                const auto coordinate = [](const JsonValue& v) {
                    return static_cast<float>(v.holdsInt() ? v.intOrZero() : v.doubleOrZero());
                };
                EXPECT_NEAR(e.x, coordinate(places[k][0]), 40.0f) << "copy " << k << ", frame " << frame;
                EXPECT_NEAR(-e.y, coordinate(places[k][1]), 40.0f) << "copy " << k << ", frame " << frame;
                strongest[k] = std::max(strongest[k], e.alphaPercent);
            }
        }
        for (std::size_t k = 0; k < places.size(); ++k)
            EXPECT_GT(strongest[k], 0.9f) << "copy " << k;
    }
    EXPECT_EQ(placed, 4) << "clouds, fish, ripples and light on the water";
}

}  // namespace
