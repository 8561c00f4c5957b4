// The battle's units: corps built from the record's slots, samurai placed
// from the formation table and drawn by soldiers that fall with the HP,
// soldiers' actions and their reports.
#include <gtest/gtest.h>

#include "engine/actions/CCActionInterval.h"
#include "engine/hierarchies/CCHierarchiesSprite.h"
#include "engine/platform/CCTouch.h"
#include "engine/scene/CCActionManager.h"
#include "game/battle/battle_kit.h"
#include "game/battle/replay/SoldierUnit.h"

using namespace battletest;
using namespace engine;
using fixtures::BattleRound;
using JsonBox::JsonValue;

namespace {

// Checks how a battle's units are built, placed and driven. Some tests hand JSON straight to
// CorpUnit or SamuriUnit and read the fields back, so they need the tables that SetUp prepares but
// no running battle. The others prepare a scripted record, start the battle and step frames until
// the units can be used. The formation table lives in the shared DatModule, so a value changed
// there has to be set before the unit that reads it is created.
class BattleUnitsTest : public BattleTest {
protected:
    // Tables and files for samurai "11" … "13" of troop "21", no battle.
    void SetUp() override
    {
        BattleTest::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so without this check the
        // folders would be prepared on a half-built fixture.
        if (HasFatalFailure())
            return;
        fixtures::BattleUnit a = unitAtSlot(1, 300, "11");
        fixtures::BattleUnit b = unitAtSlot(1, 300, "12");
        prepare(scripted({a}, {b}, {}));
    }
    static JsonValue json(const std::string& text) { return JsonValue::parseString(text); }
    static void setSoldiersPerSamurai(int count)
    {
        // Changes the shared table in place; units created earlier keep the soldiers they were
        // built with.
        DatModule::sharedDatModule()->_unitFormation["base"]["base"][1]["param"]["num"] = JsonValue(count);
    }
};

TEST_F(BattleUnitsTest, OnlySlotsWithAPositiveIdBecomeMembers)
{
    // The entries "0" and "-3" exist on purpose: a slot that names them is refused for its id, not
    // because the samurai cannot be found.
    const JsonValue samuri = json(R"({
        "12": {"sid": "11", "tid": "21", "hp": 120, "atk": 9, "def": 4},
        "0": {"sid": "11", "tid": "21", "hp": 50}, "-3": {"sid": "11", "tid": "21", "hp": 50}})");
    struct Case {
        const char* corps;
        int members;
        const char* name;
    };
    // In the first row only slot 5 counts: "0" and "-3" are not positive, and "" and "abc" are not
    // numbers. The second row shows that a username wins over the leader's name. In the third, the
    // id 12 written as a number instead of a text gives no member, and a leader who is not in the
    // corps leaves the name empty.
    const Case cases[] = {
        {R"({"leader": "12", "1": "0", "2": "", "3": "-3", "4": "abc", "5": "12"})", 1, "Samurai 11"},
        {R"({"leader": "12", "5": "12", "username": "Oda"})", 1, "Oda"},
        {R"({"leader": "7", "1": 12, "9": "0"})", 0, ""},
        {"null", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.corps);
        CorpUnit* corps = CorpUnit::create(nullptr);
        EXPECT_EQ(corps->initWithData(json(c.corps), samuri), c.members);
        EXPECT_EQ(corps->_memberCount, c.members);
        EXPECT_EQ(corps->_displayName, c.name);
        if (c.members == 1) {
            // The child's tag is the id as a number, while the unit key keeps it as text.
            SamuriUnit* unit = dynamic_cast<SamuriUnit*>(corps->getChildByTag(12));
            ASSERT_NE(unit, nullptr);
            EXPECT_EQ(unit->getUnitKey(), "12");
            EXPECT_EQ(unit->_hp, 120);
            EXPECT_EQ(corps->_hpTotal, 120);
            // Slot 5 is row 1, column 1.
            EXPECT_EQ(unit->_row, 1);
            EXPECT_EQ(unit->_column, 1);
        }
    }
}

TEST_F(BattleUnitsTest, TheFirstMembersWithoutHpStartWhole)
{
    const JsonValue samuri = json(R"({
        "101": {"sid": "11", "tid": "21", "hp": 0}, "102": {"sid": "11", "tid": "21", "hp": 0},
        "103": {"sid": "11", "tid": "21", "hp": 40}})");
    CorpUnit* corps = CorpUnit::create(nullptr);
    ASSERT_EQ(corps->initWithData(json(R"({"1": "101", "2": "102", "3": "103"})"), samuri), 3);
    // The cast is unchecked; the ASSERT above guarantees three members, so indices 0 to 2 exist.
    // They follow the order of the slots.
    auto member = [&](int i) { return static_cast<SamuriUnit*>(corps->_members->objectAtIndex(i)); };
    EXPECT_EQ(member(0)->_hp, 300);
    // Only the first member is filled up to 300; the second, also recorded with 0, stays at 0.
    EXPECT_EQ(member(1)->_hp, 0);
    EXPECT_EQ(member(2)->_hp, 40);
    EXPECT_EQ(corps->_hpTotal, 340);
    // The corps' maximum is the sum of the HP its members start with, 300 + 0 + 40, and not of
    // their own maxima, which would give 900.
    EXPECT_EQ(corps->_maxHpTotal, 340);
}

TEST_F(BattleUnitsTest, SoldiersStandForTheHpTheyArePaidFor)
{
    struct Case {
        const char* entry;
        int perSamurai;
        int built;
        int standing;  // after matching the soldiers to the HP
    };
    // With 300 HP and five soldiers each one stands for 60 HP, and a part counts as a whole
    // soldier: 1 HP keeps one standing, and 181 HP is three full shares and 1 over, so four stand.
    // A boss has a single soldier whatever the table says, and a negative number in the table
    // builds none.
    const Case cases[] = {
        {R"({"sid": "11", "tid": "21", "hp": 0})", 5, 5, 0},
        {R"({"sid": "11", "tid": "21", "hp": 1})", 5, 5, 1},
        {R"({"sid": "11", "tid": "21", "hp": 181})", 5, 5, 4},
        {R"({"sid": "11", "tid": "21", "hp": 300})", 5, 5, 5},
        {R"({"sid": "11", "tid": "21", "hp": 300, "is_boss_unit": true})", 5, 1, 1},
        {R"({"sid": "11", "tid": "21", "hp": 300})", 8, 5, 5},  // five places at most
        {R"({"sid": "11", "tid": "21", "hp": 300})", -2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " " + std::to_string(c.perSamurai));
        // Has to come before create, which builds the soldiers from this number.
        setSoldiersPerSamurai(c.perSamurai);
        SamuriUnit* unit = SamuriUnit::create(json(c.entry), nullptr);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->_soldierCount, c.built);
        EXPECT_EQ(static_cast<int>(unit->getChildrenCount()), c.built);
        for (int i = 0; i < c.built; ++i)
            EXPECT_NE(unit->soldierAt(i), nullptr);
        unit->updateSoldiers(false);
        EXPECT_EQ(unit->_shownSoldiers, c.standing);
        // Soldiers fall from the highest index down, so the standing ones are 0 to standing - 1.
        // At 181 HP only soldier 4 is dying.
        for (int i = c.standing; i < c.built; ++i)
            EXPECT_EQ(unit->soldierAt(i)->getCurrentAction(), SoldierUnit::kDie);
    }
}

TEST_F(BattleUnitsTest, NamesFiguresAndTheTableForm)
{
    struct Case {
        const char* entry;
        const char* name;
        int hp, maxHp, atk, def;
        const char* samurai;
        const char* troop;
    };
    // A null name falls back to the samurai table, and "name_sc" wins over "name". Recorded HP
    // above the table's 300 raises the maximum with it, as 900 shows. The form with "ID", "Leader"
    // and "Member" ignores its "hp" and "atk" and starts whole. An id may be a number, but figures
    // written as text read as 0.
    const Case cases[] = {
        {R"({"sid": "12", "tid": "21", "hp": 120, "atk": 30, "def": 8, "name": null})", "Samurai 12", 120,
            300, 30, 8, "12", "21"},
        {R"({"sid": "12", "tid": "21", "hp": 120, "name": "x", "name_sc": "Nobunaga"})", "Nobunaga", 120, 300,
            0, 0, "12", "21"},
        {R"({"sid": "12", "tid": "21", "hp": 900})", "Samurai 12", 900, 900, 0, 0, "12", "21"},
        {R"({"ID": "5", "Leader": "11", "Member": "21", "hp": 12, "atk": 50})", "Samurai 11", 300, 300, 0, 0,
            "11", "21"},
        {R"({"sid": "404", "tid": "404", "hp": 20})", "Ronin", 20, 100, 0, 0, "404", "404"},  // row 0
        {R"({"sid": 12, "tid": "21", "hp": "120", "atk": "3"})", "Samurai 12", 0, 300, 0, 0, "12", "21"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        SamuriUnit* unit = SamuriUnit::create(json(c.entry), nullptr);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->_displayName, c.name);
        EXPECT_EQ(unit->_hp, c.hp);
        EXPECT_EQ(unit->_maxHp, c.maxHp);
        EXPECT_EQ(unit->_attack, c.atk);
        EXPECT_EQ(unit->_defence, c.def);
        EXPECT_EQ(unit->_samuraiId, c.samurai);
        EXPECT_EQ(unit->_soldierTypeId, c.troop);
        // Troop "21" has main type 1, attack 25 and defence 13 in the table.
        if (std::string(c.troop) == "21") {
            // The troop's own figures are kept apart from the record's: the first case has an
            // attack of 30 and still a base attack of 25.
            EXPECT_EQ(unit->_baseAttack, 25);
            EXPECT_EQ(unit->_baseDefence, 13);
            EXPECT_EQ(unit->_soldierMainType, 1);
        }
    }
}

// The opponent's formation is the mirror image of the player's: X' = W − X
// and the soldiers turned round.
TEST_F(BattleUnitsTest, TheOpponentStandsMirrored)
{
    for (const CCDeviceProfile& device : {CCDevice::phoneProfile(), CCDevice::padProfile()}) {
        SCOPED_TRACE(device.width);
        useWindow(device, device.width, device.height, 1.0f);
        const JsonValue entry = json(R"({"sid": "11", "tid": "21", "hp": 300})");
        SamuriUnit* player = SamuriUnit::create(entry, nullptr);
        SamuriUnit* opponent = SamuriUnit::create(entry, nullptr);
        // The same two units are moved through the nine places, so each placement must replace the
        // one before and not add to it.
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                player->placePlayerSide(row, column);
                opponent->placeOpponentSide(row, column);
                // From the table: ax 0.6 and ay 0.3; phone uw 70, uh 80, ox 40; pad 90, 100, 50.
                const bool pad = device.width > 1000;
                // Row 0, column 0 on the phone is 288 + 70 - 40 = 318 left of the centre; row 2,
                // column 2 is 288 - 70 + 40 = 258 left of it. Each further row stands lower and
                // further out.
                const double x = device.width / 2.0 - 480 * 0.6 + (pad ? 90 : 70) * (column - 1) +
                    (pad ? 50 : 40) * (1 - row);
                const double y = 0.3 * device.height + (pad ? 100 : 80) * (1 - row);
                EXPECT_EQ(player->_screenX, static_cast<int>(x));
                EXPECT_EQ(player->_screenY, static_cast<int>(y));
                // Mirrored first and cut to a whole number last. With a width of 960 and x = 162.5
                // this gives 797, while cutting x first would give 798.
                EXPECT_EQ(opponent->_screenX, static_cast<int>(device.width - x));
                EXPECT_EQ(opponent->_screenY, player->_screenY);
            }
        }
        for (int i = 0; i < 5; ++i) {
            SoldierUnit* mine = player->soldierAt(i);
            SoldierUnit* theirs = opponent->soldierAt(i);
            ASSERT_TRUE(mine && theirs);
            EXPECT_FLOAT_EQ(mine->getScaleX(), 2.0f);
            EXPECT_FLOAT_EQ(theirs->getScaleX(), -2.0f);
            // Both the place and the picture are turned: negating the scale alone would flip each
            // soldier but leave the group unmirrored.
            EXPECT_FLOAT_EQ(theirs->getPositionX(), -mine->getPositionX());
            EXPECT_FLOAT_EQ(theirs->getPositionY(), mine->getPositionY());
        }
    }
}

// A soldier asked again for what it is doing does not start over, and one
// attack brings one report from the whole samurai.
TEST_F(BattleUnitsTest, ASoldierIgnoresARepeatedActionAndTheSamuraiReportsOnce)
{
    BattleRound r;
    // Indices count across both sides: 0 is the player's only unit and 1 the opponent's.
    r.acting = {0};
    r.targets = {1};
    prepare(scripted({unitAtSlot(1, 300, "11")}, {unitAtSlot(1, 300, "12")}, {r}));
    ASSERT_NE(startBattle(), nullptr);
    ASSERT_TRUE(stepUntil([&] { return core->_state == BattleCore::kStatePlaying; }, 1000));
    core->_state = BattleCore::kStateFinished;  // the record stops here; the test drives the unit
    SamuriUnit* samurai = unit(0);
    SoldierUnit* soldier = samurai->soldierAt(0);
    CCActionManager* actions = director->getActionManager();

    // Three leaves room to see the difference: one report for the samurai gives 2, while one from
    // each soldier would take off more.
    core->_pendingCount = 3;
    samurai->playAction(SamuriUnit::kAttack);
    // Puts the soldier in the middle of its attack, so that the next call is a true repeat.
    frames(3);
    soldier->playAction(SoldierUnit::kAttack);
    // The repeated call must not put a second animation on the sprite beside the running one.
    EXPECT_EQ(actions->numberOfRunningActionsInTarget(soldier->getSprite()), 1u);
    // "atk" is 8 frames at 24 a second; the report comes once.
    frames(30);
    EXPECT_EQ(core->_pendingCount, 2);
    EXPECT_EQ(soldier->getCurrentAction(), SoldierUnit::kIdle);
    EXPECT_FALSE(samurai->_actionReportPending);
}

// A touch inside a samurai is claimed by it and goes no further.
TEST_F(BattleUnitsTest, ATouchOnASamuraiIsSwallowed)
{
    BattleRound r;
    prepare(scripted({unitAtSlot(1, 300, "11")}, {unitAtSlot(1, 300, "12")}, {r}));
    ASSERT_NE(startBattle(), nullptr);
    // Units are not there as soon as the battle starts, so frames are stepped until both exist;
    // unit(0) is used only after that.
    ASSERT_TRUE(stepUntil([&] { return unitCount() == 2; }, 200));
    SamuriUnit* samurai = unit(0);
    const CCPoint at = samurai->getParent()->convertToWorldSpace(samurai->getPosition());
    CCTouch inside;
    // Touches count y from the top of the 640 high window and the world counts it from the bottom,
    // hence the subtraction. This point is 50 right of the samurai's position and 40 above it.
    inside.setTouchInfo(0, at.x + 50, 640 - (at.y + 40));
    EXPECT_TRUE(samurai->touchBegan(&inside, nullptr));
    CCTouch outside;
    // Level with the samurai's position but 70 to the right, which is past the edge of its touch
    // area.
    outside.setTouchInfo(0, at.x + 70, 640 - at.y);
    EXPECT_FALSE(samurai->touchBegan(&outside, nullptr));
}

// A soldier whose files do not load is not built: the samurai keeps its
// place with the soldiers it has (none here), and the battle still ends.
TEST_F(BattleUnitsTest, SoldiersThatCannotBeBuiltAreSkipped)
{
    BattleRound r;
    r.acting = {0};
    r.targets = {1};
    // A change and not a new value: 300 - 100 leaves the 200 checked at the end.
    r.targetHp = {-100};
    fixtures::BattleContentOptions options;
    options.unloadable = {"soldier_21"};
    prepare(scripted({unitAtSlot(1, 300, "11")}, {unitAtSlot(1, 300, "12")}, {r}),
        fixtures::BattleDamage::None, options);
    ASSERT_NE(startBattle(), nullptr);
    playToEnd(3000);
    EXPECT_EQ(core->_state, BattleCore::kStateFinished);
    for (int i = 0; i < unitCount(); ++i) {
        EXPECT_EQ(unit(i)->getChildrenCount(), 0u);
        // The count says how many soldiers the samurai should have, not how many children exist,
        // so a loop up to it can meet places without a soldier.
        EXPECT_EQ(unit(i)->_soldierCount, 5);
    }
    // The hit is still taken off although the target has no soldier to show it.
    EXPECT_EQ(unit(1)->_hp, 200);
}

}  // namespace
