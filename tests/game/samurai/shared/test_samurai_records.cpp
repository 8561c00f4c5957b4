// What every samurai panel derives from the player's samurai and the tables:
// the kind a key shows, the crest bonus, the bars, skill locks, the combo
// skill, rarity frames and pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/samurai/samurai_panel_test.h"
#include "game/samurai/shared/SamuraiPanels.h"
#include "tools/fixtures/Files.h"

using JsonBox::JsonValue;
using namespace samuraipanels;

namespace {

class SamuraiRecordsTest : public samuraitest::SamuraiPanelTest {
protected:
    // Replaces the whole player record, so nothing carries over from one case to the next.
    static void setPlayer(const char* json)
    {
        DatModule::sharedDatModule()->_userDataServer = JsonValue::parseString(json);
    }
};

// kindOf looks the key up among the player's samurai first and otherwise treats the key itself as
// a kind id: "k1" gives kind 2 at level 7, "3" gives kind 3 at level 1.
TEST_F(SamuraiRecordsTest, AKeyNamingNoSamuraiIsTakenAsAKindAtLevelOneAndInsertsNothing)
{
    setPlayer(R"({"samuri": {"k1": {"sid": "2", "lv": 7, "exp": 650}}})");
    // A full copy taken before the reads. Indexing a JSON value can create the member asked for,
    // and comparing with the copy at the end shows whether that happened.
    const JsonValue before = DatModule::sharedDatModule()->_userDataServer;
    const SamuraiKind owned = kindOf("k1");
    EXPECT_TRUE(owned.owned);
    EXPECT_EQ(owned.sid, "2");
    EXPECT_EQ(owned.level, 7);
    EXPECT_EQ(owned.exp, 650);
    EXPECT_EQ((*owned.row)["Name_sc"].stringOrEmpty(), "织田信长");

    const SamuraiKind kind = kindOf("3");
    EXPECT_FALSE(kind.owned);
    EXPECT_EQ(kind.level, 1);
    EXPECT_EQ(kind.exp, 0);
    EXPECT_EQ((*kind.row)["Name_sc"].stringOrEmpty(), "武田信玄");
    // A key the table lacks too reads as an empty row, never a crash.
    const SamuraiKind nothing = kindOf("no such key");
    // The row pointer can be followed even for an unknown kind: it leads to a null value, whose
    // texts read as empty and whose rarity converts to 0.
    EXPECT_TRUE(nothing.row->holdsNull());
    EXPECT_EQ(localized(*nothing.row, "Name"), "");
    EXPECT_EQ(std::atoi((*nothing.row)["Rare"].stringOrEmpty().c_str()), 0);
    EXPECT_EQ(DatModule::sharedDatModule()->_userDataServer, before) << "reading left no member behind";
}

// The bonus is found in steps: use_family_mark names an entry in family, that entry's
// family_mark_id picks the bonus file, and its level picks the row, counted from 1. A step that
// fails leaves all three figures at 0.
TEST_F(SamuraiRecordsTest, CrestBonusComesFromTheLevelRowOfTheCrestInUse)
{
    // The list holds one real row and then a null, so level 2 meets a row without content, level 3
    // runs past the end and level 0 falls before the start.
    ASSERT_TRUE(fixtures::writeFile(dir.file("writable/download/json/b1.json"),
        R"({"base": {"base": [{"ubhp": "50", "ubatk": "20", "ubdef": "10"}, null]}})"));
    struct {
        const char* player;
        int hp, attack, defence;
    } cases[] = {
        {R"({})", 0, 0, 0},
        {R"({"use_family_mark": "", "family": {"f1": {"family_mark_id": "1", "level": 1}}})", 0, 0, 0},
        {R"({"use_family_mark": "f1", "family": {"f1": {"family_mark_id": "1", "level": 1}}})", 50, 20, 10},
        {R"({"use_family_mark": "f1", "family": {"f1": {"family_mark_id": "1", "level": 0}}})", 0, 0, 0},
        {R"({"use_family_mark": "f1", "family": {"f1": {"family_mark_id": "1", "level": 2}}})", 0, 0, 0},
        {R"({"use_family_mark": "f1", "family": {"f1": {"family_mark_id": "1", "level": 3}}})", 0, 0, 0},
        {R"({"use_family_mark": "f1", "family": {"f1": {"family_mark_id": "77", "level": 1}}})", 0, 0, 0},
        {R"({"use_family_mark": "gone"})", 0, 0, 0},
    };
    for (const auto& c : cases) {
        setPlayer(c.player);
        const JsonValue before = DatModule::sharedDatModule()->_userDataServer;
        const CrestBonus bonus = crestBonus();
        EXPECT_EQ(bonus.hp, c.hp) << c.player;
        EXPECT_EQ(bonus.attack, c.attack) << c.player;
        EXPECT_EQ(bonus.defence, c.defence) << c.player;
        EXPECT_EQ(DatModule::sharedDatModule()->_userDataServer, before) << c.player;
    }
}

TEST_F(SamuraiRecordsTest, BarsTruncateNeverGoNegativeAndNeverDivideByNothing)
{
    // Widths are cut down, not rounded: 160 * 1 / 3 is 53.33 and gives 53. A negative value or a
    // maximum of zero or less gives an empty bar.
    struct {
        float width;
        int value, maximum, expected;
    } hitPoints[] = {
        {100, 80, 150, 53},  // 53.33 truncated
        {100, 150, 150, 100},
        {100, -5, 150, 0},
        {100, 80, 0, 0},
        {100, 80, -10, 0},
        {160, 1, 3, 53},
    };
    for (const auto& c : hitPoints)
        EXPECT_EQ(hitPointBarWidth(c.width, c.value, c.maximum), c.expected) << c.value << "/" << c.maximum;
    EXPECT_EQ(hitPointPercentage(5, 0), 0.0f);

    // samuri_exp: level n + 1 needs 100 n; the last row is level 20's.
    struct {
        // The factor scales both ends of a level's span. For factor 1.5 at level 2 the span is 1.5
        // * 100 to 1.5 * 200, so 225 lies halfway between 150 and 300 and gives 50.
        float factor;
        int level, exp, expected;
    } experience[] = {
        {1.0f, 1, 0, 0}, {1.0f, 10, 950, 50},  // 900 .. 1000
        {1.0f, 10, 1500, 600},  // not capped above
        {1.0f, 10, 100, 0},  // below the level's floor
        {1.5f, 2, 225, 50},  // 150 .. 300
        {0.0f, 5, 10, 100},  // no span: full
        {1.0f, 19, 1850, 50},  // 1800 .. 1900, the last row
        {1.0f, 20, 5000, 100},  // no row for the next level: full
    };
    // The full width is 100, so the expected numbers can be read as percentages.
    for (const auto& c : experience)
        EXPECT_EQ(experienceBarWidth(100, c.factor, c.level, c.exp), c.expected)
            << c.factor << " lv" << c.level << " exp" << c.exp;
    // Turning a NaN into an int is undefined in C++, so it has to be caught before the conversion.
    // A NaN factor counts as no span and fills the bar, while a NaN width gives 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(experienceBarWidth(100, nan, 3, 10), 100);
    EXPECT_EQ(experienceBarWidth(nan, 1.0f, 3, 250), 0);
    EXPECT_FALSE(std::isnan(experiencePercentage(nan, 3, 10)));
}

TEST_F(SamuraiRecordsTest, SkillsLockBelowTheirLevelAndShowIt)
{
    // Kind 1: skill 2 (102) unlocks at level 5, skill 3 is none.
    const JsonValue& row = rowOf(samuraiRows(), "1");
    // The expected text for a locked skill is its name followed by full-width brackets holding the
    // unlock level, 5, between two localized hints.
    const std::string lockedName = localized(rowOf(skillRows(), "102"), "SkillName") + "（" +
        getLocalizedString("item_hint_134") + "5" + getLocalizedString("item_hint_135") + "）";
    // Places count from 1. Levels 4 and 5 sit on either side of skill 2's limit, which shows that
    // reaching the level is enough. Place 3 names no skill and stays hidden even at level 30.
    struct {
        int place, level;
        bool shown, locked;
        std::string name;
    } cases[] = {
        {2, 4, true, true, lockedName},
        {2, 5, true, false, localized(rowOf(skillRows(), "102"), "SkillName")},
        {1, 1, true, false, localized(rowOf(skillRows(), "101"), "SkillName")},
        {3, 30, false, false, ""},
    };
    for (const auto& c : cases) {
        const SkillLook look = skillLook(row, c.place, c.level);
        EXPECT_EQ(look.shown, c.shown) << c.place << " at " << c.level;
        EXPECT_EQ(look.locked, c.locked) << c.place << " at " << c.level;
        EXPECT_EQ(look.name, c.name) << c.place << " at " << c.level;
    }
    EXPECT_FALSE(lockedName.empty());
}

TEST_F(SamuraiRecordsTest, ComboNeedsTheSamuraiAndEveryPartnerKindInTheFormation)
{
    // Kind 1's combo needs kinds 2 and 3 beside it.
    const char* samurai =
        R"("samuri": {"a": {"sid": "1"}, "b": {"sid": "2"}, "c": {"sid": "3"}, "d": {"sid": "4"}})";
    // Partners are matched by kind and may stand in any slot, while the samurai is matched by its
    // own key and must be in the formation too. The "leader" entry is not a slot and must not
    // disturb the result.
    struct {
        std::string corp;
        const char* key;
        bool active;
    } cases[] = {
        {R"({"1": "a", "2": "b", "3": "c"})", "a", true},
        {R"({"0": "a", "9": "b", "4": "c"})", "a", true},  // slot 0 counts for the combo
        {R"({"1": "a", "2": "b"})", "a", false},  // kind 3 missing
        {R"({"1": "b", "2": "c"})", "a", false},  // partners in, the samurai out
        {R"({"1": "a", "2": "b", "3": "c"})", "b", false},  // kind 2 has no combo
        {R"({"1": "a", "2": "b", "3": "c", "leader": "a"})", "a", true},
    };
    for (const auto& c : cases) {
        // The formation is spliced in beside the same four samurai, so the cases differ only in
        // who stands where and whose combo is asked for.
        setPlayer(("{" + std::string(samurai) + R"(, "corp": )" + c.corp + "}").c_str());
        const JsonValue before = DatModule::sharedDatModule()->_userDataServer;
        EXPECT_EQ(comboActive(c.key, kindOf(c.key).row[0]), c.active) << c.key << " in " << c.corp;
        EXPECT_EQ(DatModule::sharedDatModule()->_userDataServer, before);
    }
}

TEST_F(SamuraiRecordsTest, RarityFramesAndBadges)
{
    // Rarities 5 and 9 share a background but not a badge. An unknown rarity such as 7 falls back
    // to the 99 background and badge, while the small frame still puts the given text into its
    // name, so an empty rarity gives "ui_info_r.png".
    struct {
        const char* rare;
        const char* background;
        const char* badge;
        const char* small;
    } cases[] = {
        {"1", "programmable_info_bg_rare1.png", "ui__info__rare1.png", "ui_info_r1.png"},
        {"3", "programmable_info_bg_rare3.png", "ui__info__rare3.png", "ui_info_r3.png"},
        {"5", "programmable_info_bg_rare5.png", "ui__info__rare5.png", "ui_info_r5.png"},
        {"9", "programmable_info_bg_rare5.png", "ui__info__rare9_sc.png", "ui_info_r9_sc.png"},
        {"99", "programmable_info_bg_rare99.png", "ui__info__rare99_sc.png", "ui_info_r99_sc.png"},
        {"7", "programmable_info_bg_rare99.png", "ui__info__rare99_sc.png", "ui_info_r7.png"},
        {"", "programmable_info_bg_rare99.png", "ui__info__rare99_sc.png", "ui_info_r.png"},
    };
    for (const auto& c : cases) {
        const RarityFrames frames = rarityFrames(c.rare);
        EXPECT_EQ(frames.background, c.background) << c.rare;
        EXPECT_EQ(frames.badge, c.badge) << c.rare;
        EXPECT_EQ(smallRarityFrame(c.rare), c.small) << c.rare;
    }
    // Both paths are built from the kind id alone and lead into the download folder; the small
    // picture differs by its "icon_" prefix.
    EXPECT_EQ(portraitPath("4"), getDownloadPath("char/sa4.png"));
    EXPECT_EQ(smallPicturePath("9"), getDownloadPath("char/icon_sa9.png"));
}

}  // namespace
