// The replay of a battle record: the phases of each kind of round with the
// HP and texts they show, the watchdog that moves a stalled phase on, the
// opening that drives the first states, and the end.
#include <gtest/gtest.h>

#include <functional>

#include "engine/layout/CCBAnimationManager.h"
#include "engine/layout/CCBSequence.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "game/battle/battle_kit.h"
#include "game/ui/lists/HGHList.h"

using namespace battletest;
using namespace engine;
using engine::extension::CCBAnimationManager;
using fixtures::BattleRound;
using fixtures::BattleUnit;

namespace {

const char kDamage[] = " (229,56,20)";
const char kGain[] = " (9,249,37)";
const char kCastLoss[] = " (249,9,37)";

BattleRound oneRound(std::vector<int> acting, std::vector<int> targets)
{
    BattleRound r;
    r.acting = std::move(acting);
    r.targets = std::move(targets);
    return r;
}

// Two of the player's samurai (unit indices 0 and 1) against one (index 2),
// each of its own kind so that their names tell them apart.
fixtures::BattleDescription threeUnits(std::vector<BattleRound> rounds, int firstHp = 300)
{
    BattleUnit first = unitAtSlot(1, firstHp, "11");
    first.maxHp = 300;
    return scripted({first, unitAtSlot(2, 300, "12")}, {unitAtSlot(1, 300, "13")}, std::move(rounds));
}

// Every main type's fight effect in the effects table becomes `name`.
void setFightEffects(const std::string& name)
{
    JsonBox::JsonValue& fight = DatModule::sharedDatModule()->_effects["base"]["fight"];
    for (auto& entry : fight.objectRef())
        entry.second = JsonBox::JsonValue(name);
}

class BattlePlaybackTest : public BattleTest {
protected:
    // Plays the prepared record to its result, noting phases and texts.
    void play(int limit = 4000)
    {
        seenTexts.clear();
        ASSERT_NE(startBattle(), nullptr);
        playToEnd(limit);
        ASSERT_EQ(core->_state, BattleCore::kStateFinished) << allLines();
    }
    std::vector<int> hpOfUnits()
    {
        std::vector<int> hp;
        for (int i = 0; i < unitCount(); ++i)
            hp.push_back(unit(i)->_hp);
        return hp;
    }
};

TEST_F(BattlePlaybackTest, EachKindOfRoundRunsItsPhasesWithItsFiguresAndTexts)
{
    const std::vector<int> ordinary = {1, 2, 3, 4, 5, 6, 7, 8, 9, 26, 27};
    struct Case {
        const char* name;
        BattleRound round;
        int firstHp;
        std::vector<int> phases;  // every phase a frame saw, in order
        std::vector<int> hp;  // afterwards, by unit index
        std::vector<std::string> texts;  // seen
        std::vector<std::string> unseen;
        std::function<void()> tweakTables;
    };
    std::vector<Case> cases;
    {
        BattleRound r = oneRound({0}, {2});
        r.targetHp = {-30};
        cases.push_back(
            {"ordinary hit", r, 300, ordinary, {300, 300, 270}, {std::string("-30") + kDamage}, {}, {}});
    }
    {
        BattleRound r = oneRound({0}, {2});
        r.teamSkills = {1001, 1006};
        r.targetSkills = {{1002}};
        r.onHitSkills = {1003};
        r.targetHp = {-30};
        r.afterHitHp = {-15};
        cases.push_back({"team, target and on-hit skills", r, 300, {}, {285, 300, 270},
            {"banner: Samurai 11", "line: Rally", "banner: Samurai 13", "line: Brace", "line: Fire Arrows",
                std::string("-30") + kDamage, std::string("-15") + kDamage},
            {"line: Resolve"}, {}});
    }
    {
        // The counter's banner shows the skill table's plain name.
        BattleRound r = oneRound({0}, {2});
        r.counterSkills = {1004};
        r.targetHp = {-30};
        cases.push_back({"a counter skill", r, 300, {}, {300, 300, 270},
            {"banner: Samurai 13", "line: Riposte (plain)"}, {"line: Riposte"}, {}});
    }
    {
        // A target that has fallen does not strike back.
        BattleRound r = oneRound({0}, {2});
        r.counterSkills = {1004};
        r.targetHp = {-300};
        cases.push_back(
            {"no counter from the fallen", r, 300, {}, {300, 300, 0}, {}, {"line: Riposte (plain)"}, {}});
    }
    {
        BattleRound r = oneRound({0}, {2});
        r.targetHp = {-30};
        r.afterHitHp = {25};
        cases.push_back({"c[8] heals the attacker", r, 250, ordinary, {275, 300, 270},
            {std::string("-30") + kDamage, std::string("+25") + kGain}, {}, {}});
    }
    {
        BattleRound r = oneRound({0}, {2});
        r.targetHp = {-400};
        r.afterHitHp = {25};
        cases.push_back({"c[8] waits for a target still standing", r, 250, {}, {250, 300, 0},
            {std::string("-400") + kDamage}, {std::string("+25") + kGain}, {}});
    }
    {
        BattleRound r = oneRound({0, 1}, {0, 1});
        r.playerCasts = {1005};
        r.castHp = {40, -20};
        cases.push_back({"the player's side casts", r, 250, {20, 21, 22, 26, 27}, {290, 280, 300},
            {"line: Mend", std::string("+40") + kGain, std::string("-20") + kCastLoss}, {}, {}});
    }
    {
        BattleRound r = oneRound({2}, {2});
        r.opponentCasts = {1005, 0};
        r.castHp = {0};
        cases.push_back({"the opponent's side casts", r, 300, {23, 24, 25, 26, 27}, {300, 300, 300},
            {"banner: Samurai 13", "line: Mend"}, {std::string("0") + kGain, std::string("-0") + kCastLoss},
            {}});
    }
    {
        BattleRound r = oneRound({0}, {2});
        r.targetHp = {-30};
        cases.push_back({"a fight effect of row 0 lands nothing", r, 300, ordinary, {300, 300, 300}, {},
            {std::string("-30") + kDamage}, [] { setFightEffects("fx_unknown"); }});
        cases.push_back({"a fight effect \"0\" lands nothing", r, 300, ordinary, {300, 300, 300}, {},
            {std::string("-30") + kDamage}, [] { setFightEffects("0"); }});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare(threeUnits({c.round}, c.firstHp));
        if (c.tweakTables)
            c.tweakTables();
        play();
        ASSERT_EQ(phases.rounds.size(), 1u);
        const std::vector<int>& ran = phases.rounds[0];
        if (!c.phases.empty()) {
            EXPECT_EQ(ran, c.phases);
        } else {
            // Reports that close one phase may close the next empty one in
            // the same step; the phases with work run in order all the same.
            std::vector<int> worked;
            for (int p : ran)
                if (p <= 8)
                    worked.push_back(p);
            EXPECT_EQ(worked, std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8}));
            EXPECT_EQ(ran.back(), 27);
        }
        EXPECT_EQ(hpOfUnits(), c.hp);
        for (const std::string& text : c.texts)
            EXPECT_TRUE(saw(text)) << text << " among " << seen();
        for (const std::string& text : c.unseen)
            EXPECT_FALSE(saw(text)) << text << " among " << seen();
    }
}

// From the setup on, before any round has marked a unit, each side's stat
// box holds its corps' first samurai; the first round's mark then shows the
// units that act.
TEST_F(BattlePlaybackTest, StatBoxesHoldEachSidesFirstSamuraiUntilTheFirstMark)
{
    BattleRound r = oneRound({1}, {2});
    r.targetHp = {-30};
    prepare(threeUnits({r}));
    ASSERT_NE(startBattle(), nullptr);
    ASSERT_TRUE(stepUntil([&] { return core->_units && core->_units->count() == 3; }, 1000));
    ASSERT_LT(core->_state, BattleCore::kStatePlaying);
    vmtest::BattleFrame opening = vmtest::traceBattle(scene);
    EXPECT_EQ(opening.labels[1221], "Samurai 11");
    EXPECT_EQ(opening.labels[1223], "Troop 21");
    EXPECT_EQ(opening.labels[1225], "300/300");
    EXPECT_EQ(opening.labels[2221], "Samurai 13");
    EXPECT_EQ(opening.labels[2225], "300/300");
    for (int bar : {1222, 2222})
        EXPECT_FLOAT_EQ(opening.bars[bar], 100.0f) << bar;

    ASSERT_TRUE(
        stepUntil([&] { return core->_state == BattleCore::kStatePlaying && core->_phase >= 1; }, 1000));
    EXPECT_EQ(vmtest::traceBattle(scene).labels[1221], "Samurai 12");
}

// The HUD shows each unit's figures as the round marks it, and the corps
// totals; soldiers fall with the HP.
TEST_F(BattlePlaybackTest, StatPanelsAndCorpsBarsFollowTheHp)
{
    BattleRound r = oneRound({0}, {2});
    r.targetHp = {-150};
    prepare(threeUnits({r}));
    ASSERT_NE(startBattle(), nullptr);
    ASSERT_TRUE(
        stepUntil([&] { return core->_state == BattleCore::kStatePlaying && core->_phase >= 1; }, 1000));
    vmtest::BattleFrame marked = vmtest::traceBattle(scene);
    // Box 1 shows the acting unit, box 2 the target; corps totals above them.
    EXPECT_EQ(marked.labels[111], "Samurai 11");  // the corps is named after its leader
    EXPECT_EQ(marked.labels[113], "600/600");
    EXPECT_EQ(marked.labels[1221], "Samurai 11");
    EXPECT_EQ(marked.labels[1223], "Troop 21");
    EXPECT_EQ(marked.labels[1225], "300/300");
    EXPECT_EQ(marked.labels[213], "300/300");
    EXPECT_EQ(marked.labels[2221], "Samurai 13");
    for (int bar : {112, 212, 1222, 2222})
        EXPECT_FLOAT_EQ(marked.bars[bar], 100.0f) << bar;
    for (const vmtest::BattleUnitFrame& u : marked.units)
        EXPECT_EQ(u.standing, 5);

    playToEnd(2000);
    vmtest::BattleFrame after = vmtest::traceBattle(scene);
    EXPECT_EQ(after.labels[213], "150/300");
    EXPECT_EQ(after.labels[2225], "150/300");
    EXPECT_FLOAT_EQ(after.bars[212], 50.0f);
    EXPECT_FLOAT_EQ(after.bars[2222], 50.0f);
    EXPECT_EQ(after.units[2].standing, 3);  // ceil(150 / 300 × 5)
    EXPECT_EQ(after.units[0].standing, 5);
}

// A boss that falls ends the battle in that round: no pause, no further round,
// normal speed.
TEST_F(BattlePlaybackTest, ABossDefeatEndsTheBattleAtOnce)
{
    BattleUnit boss = unitAtSlot(1, 300, "13");
    boss.boss = true;
    BattleRound r = oneRound({0}, {1});
    r.targetHp = {-301};
    BattleRound next = oneRound({1}, {0});
    next.targetHp = {-50};
    prepare(scripted({unitAtSlot(1, 300, "11")}, {boss}, {r, next}));
    ASSERT_NE(startBattle(), nullptr);
    ASSERT_TRUE(stepUntil([&] { return core->_state == BattleCore::kStatePlaying; }, 1000));
    EXPECT_FLOAT_EQ(timeScale(), 2.0f);
    ASSERT_LT(playToEnd(2000), 2000);
    EXPECT_FLOAT_EQ(timeScale(), 1.0f);
    EXPECT_EQ(core->_roundIndex, core->_roundCount);
    ASSERT_EQ(phases.rounds.size(), 1u);
    EXPECT_EQ(phases.rounds[0], std::vector<int>({1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(unit(0)->_hp, 300);  // the second round never played
    EXPECT_EQ(unit(1)->_hp, 0);
    EXPECT_EQ(unit(1)->_soldierCount, 1);
    EXPECT_GT(core->_shakeTime, 0.0f);
}

// A phase whose animations never report is moved on once its tick count
// exceeds 120 divided by the time scale: a round without an acting unit
// waits in phase 5 (attack) for nothing.
TEST_F(BattlePlaybackTest, TheWatchdogMovesAStalledPhaseOnAfter121TicksOr61AtDoubleSpeed)
{
    for (float speed : {1.0f, 2.0f}) {
        SCOPED_TRACE(speed);
        BattleRound r = oneRound({}, {2});
        r.targetHp = {-30};
        prepare(threeUnits({r}));
        ASSERT_NE(startBattle(), nullptr);
        ASSERT_TRUE(stepUntil([&] { return core->_state == BattleCore::kStatePlaying; }, 1000));
        if (speed == 1.0f)
            panel()->onButtonSpeed(nullptr);
        ASSERT_FLOAT_EQ(timeScale(), speed);
        int ticksInAttack = 0;
        for (int i = 0; i < 400 && core->_phase <= 5; ++i) {
            frame();
            ticksInAttack += core->_phase == 5;
        }
        EXPECT_EQ(ticksInAttack, speed == 1.0f ? 121 : 61);
        EXPECT_EQ(core->_phase, 6);
        // Nobody launched a fight effect, so the hit lands nothing; the round
        // still ends.
        playToEnd(2000);
        EXPECT_EQ(core->_state, BattleCore::kStateFinished);
        EXPECT_EQ(unit(2)->_hp, 300);
    }
}

// The opening: the transition effect builds the corps when "run3" ends and
// hands over (state 3) after "run2"; the core starts the record and the
// start effect; when that ends the rounds play at double speed.
TEST_F(BattlePlaybackTest, TheOpeningDrivesTheFirstStates)
{
    BattleRound r = oneRound({0}, {2});
    r.targetHp = {-30};
    prepare(threeUnits({r}));
    ASSERT_NE(startBattle(), nullptr);
    EXPECT_EQ(core->_state, BattleCore::kStateWaiting);
    ASSERT_NE(hud()->getChildByTag(BattleHud::kFirstEffectTag), nullptr);  // the transition
    EXPECT_EQ(core->_corps->count(), 0u);

    // "run3" is 8 frames at 24 per second: a third of a second.
    int frames = 1;
    while (core->_corps->count() == 0 && frames < 200) {
        frame();
        ++frames;
    }
    EXPECT_NEAR(frames, 20, 2);
    EXPECT_EQ(core->_state, BattleCore::kStateWaiting);
    EXPECT_EQ(unitCount(), 3);

    // Half a second and "run2" later the transition is over.
    const int built = frames;
    while (core->_state == BattleCore::kStateWaiting && frames < 400) {
        frame();
        ++frames;
    }
    EXPECT_NEAR(frames - built, 50, 2);
    EXPECT_EQ(core->_state, BattleCore::kStateStarting);  // 3 was seen by the next tick
    EXPECT_EQ(core->_roundCount, 1);
    ASSERT_NE(hud()->getChildByTag(BattleHud::kFirstEffectTag), nullptr);  // the start effect, same slot
    EXPECT_FLOAT_EQ(timeScale(), 1.0f);

    // The portrait queue arrived with its "startAdd" timeline, which hands
    // over to "endAdd" when it ends (0.3 s).
    CCBAnimationManager* timelines = panel()->mAnimationManager;
    ASSERT_NE(timelines, nullptr);
    ASSERT_NE(timelines->runningSequence(), nullptr);
    EXPECT_STREQ(timelines->runningSequence()->name(), "startAdd");

    const int started = frames;
    while (core->_state == BattleCore::kStateStarting && frames < 600) {
        frame();
        ++frames;
    }
    EXPECT_NEAR(frames - started, 20, 2);
    EXPECT_EQ(core->_state, BattleCore::kStatePlaying);
    EXPECT_EQ(hud()->getChildByTag(BattleHud::kFirstEffectTag), nullptr);
    EXPECT_FLOAT_EQ(timeScale(), 2.0f);
    EXPECT_FLOAT_EQ(core->getSpeed(), 2.0f);
    EXPECT_FALSE(panel()->_buttonForwardMask->isVisible());
    ASSERT_NE(timelines->runningSequence(), nullptr);
    EXPECT_STREQ(timelines->runningSequence()->name(), "endAdd");
}

// Effects that cannot be shown end at once: the opening, the start effect,
// skill and fight effects and soldiers' animations whose files or
// animations are missing still let the battle reach its result.
TEST_F(BattlePlaybackTest, MissingEffectsAndAnimationsEndAtOnce)
{
    BattleRound r = oneRound({0}, {2});
    r.teamSkills = {1001};
    r.counterSkills = {1004};
    r.targetHp = {-30};
    struct Case {
        const char* name;
        fixtures::BattleContentOptions options;
    };
    std::vector<Case> cases(4);
    cases[0].name = "opening files that do not load";
    cases[0].options.unloadable = {"fx_transition", "fx_start"};
    cases[1].name = "opening animations missing";
    cases[1].options.missingAnimations = {{"fx_transition", {"run3", "run2"}}, {"fx_start", {"atk"}}};
    cases[2].name = "skill, fight and soldier animations missing";
    cases[2].options.missingAnimations = {{"fx_skill_1001", {"run"}}, {"fx_skill_1004", {"run"}},
        {"fx_fight_1", {"run", "atk"}}, {"soldier_21", {"atk", "hit", "die", "idle"}}};
    cases[3].name = "skill and fight effects that do not load";
    cases[3].options.unloadable = {"fx_skill_1001", "fx_skill_1004", "fx_fight_1"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare(threeUnits({r}), fixtures::BattleDamage::None, c.options);
        ASSERT_NE(startBattle(), nullptr);
        // Without waits for effects the battle takes little more than its
        // phases' ticks; a stalled phase would cost two seconds each.
        const int frames = playToEnd(3000);
        EXPECT_EQ(core->_state, BattleCore::kStateFinished);
        EXPECT_LT(frames, 240) << allLines();
        for (int tag : core->_effectTags)
            EXPECT_EQ(tag, -1);
    }
}

TEST_F(BattlePlaybackTest, ARecordWithoutRoundsShowsTheResultAtOnce)
{
    prepare(threeUnits({}));
    ASSERT_NE(startBattle(), nullptr);
    // The tick that sees the rounds start finds none left.
    ASSERT_TRUE(stepUntil([&] { return core->_state >= BattleCore::kStatePlaying; }, 1000));
    EXPECT_EQ(core->_state, BattleCore::kStateFinishing);
    frame();
    EXPECT_EQ(core->_state, BattleCore::kStateFinished);
    EXPECT_NE(hud()->getChildByTag(BattleHud::kResultTag), nullptr);
}

// One round, then half a second of pause, then the result; the portrait
// queue moves by the finished round's portrait.
TEST_F(BattlePlaybackTest, RoundsEndWithAPauseAndTheQueueMoves)
{
    BattleRound a = oneRound({0}, {2});
    a.targetHp = {-10};
    BattleRound cast = oneRound({2}, {2});
    cast.opponentCasts = {1005};
    BattleRound b = oneRound({1}, {2});
    b.targetHp = {-10};
    prepare(threeUnits({a, cast, b}));
    ASSERT_NE(startBattle(), nullptr);
    ASSERT_TRUE(stepUntil([&] { return core->_state == BattleCore::kStatePlaying; }, 1000));
    CCNode* queue = panel()->_samuriQueue->getContainer();
    ASSERT_EQ(queue->getChildrenCount(), 3u);
    const float first = queue->getChildByTag(0)->getContentSize().width;
    EXPECT_GT(first, 0.0f);
    EXPECT_EQ(queue->getChildByTag(1)->getContentSize().width, 0.0f);  // a cast round has no portrait

    ASSERT_TRUE(stepUntil([&] { return core->_roundFinished && core->_roundIndex == 0; }, 1000));
    // The pause: 0.5 s at double speed is 15 ticks.
    int paused = 0;
    while (core->_roundIndex == 0 && paused < 100) {
        frame();
        ++paused;
    }
    EXPECT_NEAR(paused, 15, 1);
    frames(20);
    EXPECT_FLOAT_EQ(queue->getPositionX(), -first);
    // The cast round's entry has no width; the last round's moves on as the others.
    playToEnd(2000);
    EXPECT_FLOAT_EQ(queue->getPositionX(), -2 * first);
}

}  // namespace
