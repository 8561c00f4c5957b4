// The battle's panels: the control panel (skip for an item or free, speed,
// the portrait queue, dialogue), the HUD's bars, stat panels and floating
// texts, and the result panel with the routes out of the battle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/menus/CCMenuItem.h"
#include "engine/particles/CCParticleSystemQuad.h"
#include "engine/scene/CCScene.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/battle/battle_kit.h"
#include "game/battle/hud/BMResult.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "tools/fixtures/DataTables.h"

using namespace battletest;
using namespace engine;
using fixtures::BattleRound;
using JsonBox::JsonValue;

namespace {

// The skip label is yellow when a skip can be had and white otherwise; the hint shown without a
// skip item is yellow too.
const ccColor3B kYellow = {255, 255, 0};
const ccColor3B kWhite = {255, 255, 255};

// An expectation built on this reports just true or false, so a failure does not say which
// component differed.
bool sameColour(const ccColor3B& a, const ccColor3B& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// A test prepares a battle, sets the bag if it matters, and then starts the battle with
// startBattle() or toPlaying(). The bag has to be in place before the start, because the panel and
// the hint are checked against it as the battle opens.
class BattlePanelsTest : public BattleTest {
protected:
    // One round of one samurai a side; `type` is the battle kind.
    void prepareBattle(int type = 3, int rounds = 1)
    {
        std::vector<BattleRound> list;
        // The rounds are all alike, so a higher count only makes the battle longer. Tests that act
        // in the middle of a battle ask for 4 or 6, so that rounds are still left when they tap.
        for (int i = 0; i < rounds; ++i) {
            BattleRound r;
            r.acting = {0};
            r.targets = {1};
            r.targetHp = {-10};
            list.push_back(r);
        }
        fixtures::BattleDescription d =
            scripted({unitAtSlot(1, 300, "11")}, {unitAtSlot(1, 300, "12")}, list);
        d.type = type;
        // The level id also names the folder of the level's files: the dialogue test writes its
        // lines to download/level/1.
        d.levelId = "1";
        prepare(d);
    }
    // Replaces the whole bag instead of adding to it. The outer keys name the entries and "iid"
    // tells which item an entry holds, so one item may stand under several keys.
    void setBag(const std::string& items)
    {
        DatModule::sharedDatModule()->_userDataServer["item"] = JsonValue::parseString(items);
    }
    // A failed assertion here leaves only this helper, and the calling test runs on. The wait also
    // accepts a state of higher value than playing, so a test that needs the playing state itself
    // asserts it again afterwards.
    void toPlaying()
    {
        ASSERT_NE(startBattle(), nullptr);
        ASSERT_TRUE(stepUntil([&] { return core->_state >= BattleCore::kStatePlaying; }, 1000));
    }
};

TEST_F(BattlePanelsTest, TheSkipButtonFollowsTheBagAndTheKindOfBattle)
{
    struct Case {
        const char* name;
        int type;
        const char* bag;
        bool enabled;
        const char* count;
    };
    // The count comes from one entry and is no sum: entries of 5 and 3 show "5", not "8". An entry
    // with 0 left is treated like a missing one, with the button off and an empty count instead of
    // "0".
    const Case cases[] = {
        {"no skip item", 3, R"({"a": {"iid": "100", "num": 9}})", false, ""},
        {"two entries: the first counts", 3,
            R"({"k1": {"iid": "302001", "num": 5}, "k2": {"iid": "302001", "num": 3}, "a": {"iid": "1", "num": 1}})",
            true, "5"},
        {"an entry spent out", 3, R"({"k1": {"iid": "302001", "num": 0}})", false, ""},
        {"a history replay skips for free", 5, "{}", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepareBattle(c.type);
        setBag(c.bag);
        ASSERT_NE(startBattle(), nullptr);
        // Off until the start effect has ended.
        EXPECT_FALSE(panel()->m_pMenuItemSkip->isEnabled());
        ASSERT_TRUE(stepUntil([&] { return core->_state >= BattleCore::kStatePlaying; }, 1000));
        EXPECT_EQ(panel()->m_pMenuItemSkip->isEnabled(), c.enabled);
        EXPECT_EQ(textOf(panel()->m_pLabelItemCount), c.count);
        EXPECT_TRUE(sameColour(panel()->m_pLabelSkip->getColor(), c.enabled ? kYellow : kWhite));
    }
}

// Without a skip item a yellow hint rises from 61.8 % of the window height.
TEST_F(BattlePanelsTest, WithoutASkipItemAHintRises)
{
    // The empty bag must raise the hint. The second bag holds a single skip item and is the
    // counter-check, where no label may stand under the hint's tag.
    for (const char* bag : {"{}", R"({"k": {"iid": "302001", "num": 1}})"}) {
        SCOPED_TRACE(bag);
        prepareBattle();
        setBag(bag);
        ASSERT_NE(startBattle(), nullptr);
        ASSERT_TRUE(stepUntil([&] { return unitCount() == 2; }, 200));
        CCLabelTTF* hint = dynamic_cast<CCLabelTTF*>(hud()->getChildByTag(BattleHud::kTextTag));
        if (std::string(bag) != "{}") {
            EXPECT_EQ(hint, nullptr);
            continue;
        }
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(textOf(hint), getLocalizedString("item_hint_022"));
        EXPECT_FALSE(textOf(hint).empty());
        EXPECT_TRUE(sameColour(hint->getColor(), kYellow));
        // The text is set one point left and one point up from its base place: x is 480 - 1 = 479
        // and y is 395.52 + 1 = 396.52. The black shadow is a label of its own, found by another
        // tag.
        EXPECT_FLOAT_EQ(hint->getPositionX(), 480 - 1);
        EXPECT_FLOAT_EQ(hint->getPositionY(), 640 * 0.618f + 1);
        CCLabelTTF* shadow = dynamic_cast<CCLabelTTF*>(hud()->getChildByTag(BattleHud::kTextShadowTag));
        ASSERT_NE(shadow, nullptr);
        EXPECT_TRUE(sameColour(shadow->getColor(), ccColor3B {0, 0, 0}));
    }
}

// Skipping spends one item of the first entry through the server, then the
// battle ends at normal speed; the button stays off: one skip a battle.
TEST_F(BattlePanelsTest, SkippingSpendsOneItemAndEndsTheBattle)
{
    // Both entries hold the skip item, so the test can tell which one is spent: k1 must fall from
    // 5 to 4 while k2 keeps its 3.
    seedPlayer(R"({"item": {"k1": {"iid": "302001", "num": 5}, "k2": {"iid": "302001", "num": 3}}})");
    startServer();
    prepareBattle(3, 4);
    toPlaying();
    ASSERT_EQ(core->_state, BattleCore::kStatePlaying);
    // The tap turns the button off at once, before the reply is in, so a second tap cannot send a
    // second request. The overlay stays up until the reply has been handled.
    tap(panel()->m_pMenuItemSkip);
    EXPECT_FALSE(panel()->m_pMenuItemSkip->isEnabled());
    EXPECT_NE(panel()->getChildByTag(128), nullptr);  // the loading overlay
    deliverReplies();
    ASSERT_EQ(gatewayRequests().size(), 1u);
    EXPECT_EQ(gatewayRequests()[0].name, "backpack.use_item");
    // The request names the entry's key in the bag, "k1", and not the item's id 302001, which two
    // entries share here.
    EXPECT_EQ(gatewayRequests()[0].params.toCompactString(), R"(["k1"])");
    EXPECT_EQ(panel()->getChildByTag(128), nullptr);
    EXPECT_EQ(playerData()["item"]["k1"]["num"].intOrZero(), 4);
    EXPECT_EQ(playerData()["item"]["k2"]["num"].intOrZero(), 3);
    EXPECT_EQ(textOf(panel()->m_pLabelItemCount), "4");
    // Four items are left, yet the button stays off and its label white: the skip already made
    // counts here, not the bag.
    EXPECT_FALSE(panel()->m_pMenuItemSkip->isEnabled());
    EXPECT_TRUE(sameColour(panel()->m_pLabelSkip->getColor(), kWhite));
    EXPECT_FLOAT_EQ(timeScale(), 1.0f);
    // The reply has put the speed back to normal, but the battle reaches its finished state in the
    // tick that follows, so one frame has to pass first.
    frame();
    EXPECT_EQ(core->_state, BattleCore::kStateFinished);
    // With four rounds the index may stand at the round count, 4, but not beyond it.
    EXPECT_LT(core->_roundIndex + 0, 5);
    EXPECT_NE(hud()->getChildByTag(BattleHud::kResultTag), nullptr);
}

TEST_F(BattlePanelsTest, ARefusedSkipShowsTheErrorAndTheBattleGoesOn)
{
    seedPlayer(R"({"item": {"k1": {"iid": "302001", "num": 1}}})");
    // This handler answers the request in the test's own way: "result" 0 marks the refusal and
    // "data" carries the error code, 77, which the alert must print. It is set up before the
    // server starts.
    handleRequest("backpack.use_item",
        [](devserver::GatewayContext&) { return JsonValue::parseString(R"({"result": 0, "data": 77})"); });
    startServer();
    prepareBattle(3, 4);
    toPlaying();
    tap(panel()->m_pMenuItemSkip);
    deliverReplies();
    // The alert is the panel's child tagged 1, beside the layout's box 1.
    NUIAlert* alert = vmtest::findFirst<NUIAlert>(panel());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getTag(), 1);
    // A code the string table lacks reads as unknown.
    EXPECT_EQ(textOf(alert->getLabelText()), "Unknown Error Code 77!");
    EXPECT_EQ(panel()->getChildByTag(128), nullptr);
    // The refusal does not give the button back, though the item is still in the bag with its
    // count of 1.
    EXPECT_FALSE(panel()->m_pMenuItemSkip->isEnabled());
    EXPECT_EQ(playerData()["item"]["k1"]["num"].intOrZero(), 1);
    // An accepted skip finishes the battle in the very next frame, so five frames that leave it
    // playing show that the refused one set nothing in motion.
    frames(5);
    EXPECT_EQ(core->_state, BattleCore::kStatePlaying);
}

TEST_F(BattlePanelsTest, AHistoryReplaySkipsWithoutARequest)
{
    // Kind 5 is the history replay. The bag is empty and no server is started, so the skip can
    // come neither from an item nor from a reply: the tap alone has to end the battle.
    prepareBattle(5, 4);
    setBag("{}");
    toPlaying();
    ASSERT_TRUE(panel()->m_pMenuItemSkip->isEnabled());
    tap(panel()->m_pMenuItemSkip);
    EXPECT_EQ(panel()->getChildByTag(128), nullptr);
    EXPECT_FLOAT_EQ(timeScale(), 1.0f);
    frame();
    EXPECT_EQ(core->_state, BattleCore::kStateFinished);
    // The skip moves the index to the end of the list, 4 of 4, instead of leaving it at the round
    // where the tap came.
    EXPECT_EQ(core->_roundIndex, core->_roundCount);
}

// A skip before the start effect has ended finishes at the next tick; the
// effect's end leaves the battle finished, and a second skip changes nothing.
TEST_F(BattlePanelsTest, ASkipBeforeTheStartStaysFinished)
{
    prepareBattle(5, 2);
    ASSERT_NE(startBattle(), nullptr);
    // The wait asks for exactly the starting state, unlike toPlaying(), because the skip must come
    // while the start effect is still running.
    ASSERT_TRUE(stepUntil([&] { return core->_state == BattleCore::kStateStarting; }, 1000));
    // The core is called directly, since the panel's button is still off at this point. The call
    // only marks the battle as finishing; the next tick finishes it.
    core->skipToEnd();
    EXPECT_EQ(core->_state, BattleCore::kStateFinishing);
    frame();
    EXPECT_EQ(core->_state, BattleCore::kStateFinished);
    // These frames let the start effect run out. Its end normally moves the battle on to playing,
    // and it must not do so to a battle that has finished.
    frames(60);
    EXPECT_EQ(core->_state, BattleCore::kStateFinished);
    EXPECT_FALSE(panel()->m_pMenuItemSkip->isEnabled());
    core->skipToEnd();
    EXPECT_EQ(core->_state, BattleCore::kStateFinished);
    // The HUD's children are counted by type because a lookup by tag returns one child and would
    // hide a second result panel.
    unsigned int results = 0;
    for (CCNode* child : vmtest::childrenOf(hud()))
        results += dynamic_cast<BMResult*>(child) != nullptr;
    EXPECT_EQ(results, 1u);
}

// Speed toggles between double and normal with the mask; leaving the battle
// at double speed leaves the game at normal speed.
TEST_F(BattlePanelsTest, SpeedTogglesAndLeavingPutsTheGameBackToNormal)
{
    prepareBattle(3, 6);
    toPlaying();
    EXPECT_FLOAT_EQ(timeScale(), 2.0f);
    // The speed button is found by elimination: it is the image item of the panel that is neither
    // the skip button nor the next-dialogue button. Another image item added to the panel's layout
    // could be picked up here instead.
    CCMenuItem* speed = nullptr;
    for (CCMenuItemImage* item : vmtest::findAll<CCMenuItemImage>(panel()))
        if (item != panel()->m_pMenuItemSkip && item != panel()->m_pMenuItemNextDialogue)
            speed = item;
    ASSERT_NE(speed, nullptr);
    tap(speed);
    EXPECT_FLOAT_EQ(timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(core->getSpeed(), 1.0f);
    // The mask marks normal speed: it shows at 1 and is hidden at 2, the speed at which the battle
    // starts.
    EXPECT_TRUE(panel()->_buttonForwardMask->isVisible());
    tap(speed);
    EXPECT_FLOAT_EQ(timeScale(), 2.0f);
    EXPECT_FALSE(panel()->_buttonForwardMask->isVisible());

    run(nullptr);  // another screen replaces the battle mid-round
    frame();
    EXPECT_FLOAT_EQ(timeScale(), 1.0f);
}

TEST_F(BattlePanelsTest, SkillBannersShareLinesPerUnit)
{
    prepareBattle();
    toPlaying();
    BattleHud* h = hud();
    // The banner is looked up afresh on each call, because a new name puts another label under the
    // same tag. Keeping the pointer would miss that change.
    auto banner = [&] { return dynamic_cast<CCLabelTTF*>(h->getChildByTag(BattleHud::kSkillBannerTag)); };
    const CCPoint at(300, 200);
    h->showSkillName("Oda", "Rally", at, 5.0f);
    CCLabelTTF* first = banner();
    ASSERT_NE(first, nullptr);
    // The banner stands 80 points above the place it is given: 200 + 80 = 280.
    EXPECT_FLOAT_EQ(first->getPositionY(), 280.0f);
    h->showSkillName("Oda", "Brace", at, 5.0f);
    h->showSkillName("Oda", "Mend", at, 5.0f);
    // A banner holds three lines. This fourth skill of the same unit is dropped: it neither pushes
    // out an older line nor opens a new banner.
    h->showSkillName("Oda", "Fourth", at, 5.0f);
    EXPECT_EQ(banner(), first);
    ASSERT_EQ(first->getChildrenCount(), 3u);
    std::vector<std::string> lines;
    float lastY = 1e9f;
    for (CCNode* line : vmtest::childrenOf(first)) {
        lines.push_back(textOf(line));
        EXPECT_LT(line->getPositionY(), lastY);  // each below the one before
        lastY = line->getPositionY();
    }
    EXPECT_EQ(lines, std::vector<std::string>({"Rally", "Brace", "Mend"}));

    // Another unit's name opens a banner of its own, with the name as its text and the skill as
    // its first line, although the place is the same.
    h->showSkillName("Takeda", "Riposte", at, 5.0f);
    ASSERT_NE(banner(), first);
    EXPECT_EQ(textOf(banner()), "Takeda");
    EXPECT_EQ(banner()->getChildrenCount(), 1u);
    // Units without a name cannot be told apart, so they share no banner: the second call must
    // give a new label with one line, not add a line to the first. In the first pass the
    // comparison with null only checks that a banner is there.
    CCLabelTTF* unnamed = nullptr;
    for (int i = 0; i < 2; ++i) {
        h->showSkillName("", "Nameless", at, 5.0f);
        EXPECT_NE(banner(), unnamed);
        unnamed = banner();
        EXPECT_EQ(unnamed->getChildrenCount(), 1u);
    }
}

// Bars without a maximum stand at 0 %; a side other than 0 or 1 moves no
// bar; a unit without a portrait shows the missing-picture sign.
TEST_F(BattlePanelsTest, BarsAndStatPanelsTakeOddFigures)
{
    prepareBattle();
    toPlaying();
    BattleHud* h = hud();
    // A path lists the tags from the panel downwards, one level each: box 1, then its part 11,
    // then the bar 112. A change of tags in the layout breaks these paths.
    CCNode* corpsBar = nodeAt(panel(), {1, 11, 112});
    CCNode* unitBar = nodeAt(panel(), {1, 12, 122, 1222});
    h->showCorpsHp(JsonValue::parseString(R"({"side": 0, "leader": "Oda", "hp": 5, "hpmax": 0})"));
    // With a maximum of 0 there is no ratio to divide out, so the bar is empty, while the text
    // still shows the figures as they came, "5/0".
    EXPECT_EQ(barOf(corpsBar), 0);
    EXPECT_EQ(textOf(nodeAt(panel(), {1, 11, 113})), "5/0");
    h->showUnitStats(JsonValue::parseString(
        R"({"side": 0, "hp": 7, "hpmax": 0, "atk": 1, "def": 2, "atkBase": 3, "defBase": 4, "sid": "A", "tid": "B", "img": ""})"));
    EXPECT_EQ(barOf(unitBar), 0);
    CCSprite* portrait = dynamic_cast<CCSprite*>(nodeAt(panel(), {1, 12, 121, 1211}));
    ASSERT_NE(portrait, nullptr);
    EXPECT_FLOAT_EQ(portrait->getContentSize().width, 64.0f);  // missing-texture.png
    // The base figure stands plain and the other in brackets: "atkBase" 3 gives "3" and "atk" 1
    // gives "(1)". Defence does the same, with "def" 2 as "(2)".
    EXPECT_EQ(textOf(nodeAt(panel(), {1, 12, 122, 1227})), "3");
    EXPECT_EQ(textOf(nodeAt(panel(), {1, 12, 122, 1228})), "(1)");
    EXPECT_EQ(textOf(nodeAt(panel(), {1, 12, 122, 12210})), "(2)");
    // The bracketed figure stands 32 points after its base figure's place.
    EXPECT_FLOAT_EQ(nodeAt(panel(), {1, 12, 122, 1228})->getPositionX(),
        nodeAt(panel(), {1, 12, 122, 1227})->getPositionX() + 32.0f);

    h->showCorpsHp(JsonValue::parseString(R"({"side": 0, "leader": "Oda", "hp": 30, "hpmax": 120})"));
    // The bar is read in thousandths: 30 of 120 is a quarter, so 250.
    EXPECT_EQ(barOf(corpsBar), 250);
    // Side 2 belongs to neither box. Had it reached this one, the bar would have dropped to about
    // 8 (1 of 120) and the name to "X"; both must keep the values of the call before.
    h->showCorpsHp(JsonValue::parseString(R"({"side": 2, "leader": "X", "hp": 1, "hpmax": 120})"));
    EXPECT_EQ(barOf(corpsBar), 250);
    EXPECT_EQ(textOf(nodeAt(panel(), {1, 11, 111})), "Oda");
}

// Until a unit's figures come, its side's stat box shows none: no "0/0"
// or "(0)" a player would take for the unit's.
TEST_F(BattlePanelsTest, TheStatBoxesShowNoFiguresBeforeAUnitsCome)
{
    // The battle is started but not stepped on to playing, so the labels are seen before a unit
    // has given its figures.
    prepareBattle();
    ASSERT_NE(startBattle(), nullptr);
    for (int box : {1, 2})
        for (int label : {3, 5, 7, 8, 9, 10}) {
            // Tags b·1000+22x, and b·10000+2210 for the last.
            const int tag = label == 10 ? box * 10000 + 2210 : box * 1000 + 220 + label;
            // For box 2 and label 3 the path is 2, 22, 222, 2223; for label 10 it ends in 22210.
            CCNode* node = nodeAt(panel(), {box, box * 10 + 2, box * 100 + 22, tag});
            ASSERT_NE(node, nullptr) << tag;
            EXPECT_EQ(textOf(node), "") << tag;
        }
}

// Each side's figures and captions stand clear of its unit's portrait and
// of each other, a few points apart, with small figures and with three
// digits in brackets ("(102)" before the next caption).
TEST_F(BattlePanelsTest, TheStatBoxesFiguresStandClearOfThePortrait)
{
    prepareBattle();
    toPlaying();
    // Widened by a point on the left and the right: two boxes on a line
    // must keep two points apart.
    auto worldBox = [](CCNode* node) {
        const CCSize size = node->getContentSize();
        // Two opposite corners are converted and then sorted by the minimum and the absolute
        // difference, so a mirrored node still gives a box of positive size. A node from x 10 to
        // 50 becomes a box from 9 to 51.
        const CCPoint a = node->convertToWorldSpace(CCPoint(0, 0));
        const CCPoint b = node->convertToWorldSpace(CCPoint(size.width, size.height));
        return CCRect(
            std::min(a.x, b.x) - 1.0f, std::min(a.y, b.y), std::fabs(b.x - a.x) + 2.0f, std::fabs(b.y - a.y));
    };
    // The sets differ in width where it matters: the first has the short brackets "(17)" and
    // "(3)", the second the long ones "(212)" and "(102)", which reach furthest towards the next
    // caption.
    const char* const figureSets[] = {
        R"("atk": 17, "def": 3, "atkBase": 124, "defBase": 95)",
        R"("atk": 212, "def": 102, "atkBase": 147, "defBase": 110)",
    };
    for (int box : {1, 2})
        for (const char* figureSet : figureSets) {
            SCOPED_TRACE("box " + std::to_string(box) + ", " + figureSet);
            hud()->showUnitStats(JsonValue::parseString("{\"side\": " + std::to_string(box - 1) +
                R"(, "hp": 1060, "hpmax": 1060, "sid": "Tokugawa", "tid": "Guns", "img": "", )" + figureSet +
                "}"));
            const CCRect portrait = worldBox(nodeAt(panel(), {box, box * 10 + 2, box * 100 + 21}));
            CCNode* unit = nodeAt(panel(), {box, box * 10 + 2, box * 100 + 22});
            ASSERT_NE(unit, nullptr);
            std::vector<std::pair<std::string, CCRect>> figures;
            for (int label : {3, 5, 7, 8, 9, 10}) {
                const int tag = label == 10 ? box * 10000 + 2210 : box * 1000 + 220 + label;
                CCNode* node = unit->getChildByTag(tag);
                ASSERT_NE(node, nullptr) << tag;
                // An empty label has no width to speak of and would pass the overlap checks
                // without proving anything, so each must hold text first.
                ASSERT_NE(textOf(node), "") << tag;
                figures.push_back({textOf(node), worldBox(node)});
            }
            // The captions the layout writes (attack, defence).
            for (unsigned int i = 0; i < unit->getChildrenCount(); ++i) {
                auto* caption = static_cast<CCNode*>(unit->getChildren()->objectAtIndex(i));
                // The captions carry no tag in the layout, which sets them apart from the six
                // tagged figures. The type check leaves out other untagged nodes, such as a bar's
                // picture.
                if (caption->getTag() == kCCNodeTagInvalid && dynamic_cast<CCLabelTTF*>(caption))
                    figures.push_back({textOf(caption), worldBox(caption)});
            }
            // Six figures and two captions make eight, which gives 28 pairs to compare. A caption
            // that gained a tag would drop out of the list and be noticed here.
            ASSERT_EQ(figures.size(), 8u);
            for (std::size_t i = 0; i < figures.size(); ++i) {
                EXPECT_FALSE(figures[i].second.intersectsRect(portrait))
                    << figures[i].first << " over the portrait";
                for (std::size_t j = i + 1; j < figures.size(); ++j)
                    EXPECT_FALSE(figures[i].second.intersectsRect(figures[j].second))
                        << figures[i].first << " / " << figures[j].first;
            }
        }
}

TEST_F(BattlePanelsTest, DialogueLinesFollowTheirChainInTwoBoxes)
{
    prepareBattle();
    // The lines are written before the battle starts, so that the panel finds them. The second id
    // is the number 2 while the first line's "nextid" is the text "2": the lookup has to match
    // them all the same.
    ASSERT_TRUE(fixtures::writeJson(
        writable() + "/download/level/1/dialogue.json", fixtures::Json::raw(R"({"Dialog": {"stagedialog": [
            {"id": "1", "name_sc": "Oda", "dialog_sc": "Forward!", "icon": "sam_11.png", "nextid": "2"},
            {"id": 2, "name_sc": "Takeda", "dialog_sc": "Hold!", "icon": "gone.png", "nextid": "0"}]}})")));
    toPlaying();
    BMMain* p = panel();
    EXPECT_TRUE(p->findDialogue("9").holdsNull());
    EXPECT_FALSE(p->m_pMenuItemNextDialogue->isEnabled());
    // An id that is not in the file opens no box, so a wrong id in a battle leaves the screen as
    // it was.
    p->showDialogue("9");
    EXPECT_FALSE(p->getChildByTag(6)->isVisible());

    p->showDialogue("1");
    EXPECT_TRUE(p->getChildByTag(6)->isVisible());
    EXPECT_FALSE(p->getChildByTag(7)->isVisible());
    EXPECT_EQ(textOf(nodeAt(p, {6, 2})), "Oda");
    EXPECT_EQ(textOf(nodeAt(p, {6, 3})), "Forward!");
    // The portrait takes the picture's frame: 48 points wide, not the layout's 72.
    EXPECT_FLOAT_EQ(nodeAt(p, {6, 1})->getContentSize().width, 48.0f);
    EXPECT_TRUE(p->m_pMenuItemNextDialogue->isEnabled());

    // The handler is called directly, with no sender. The first line stood in box 6 and the next
    // one goes to box 7, so the two boxes take turns.
    p->onButtonNextDialogue(nullptr);
    EXPECT_TRUE(p->getChildByTag(7)->isVisible());
    EXPECT_EQ(textOf(nodeAt(p, {7, 2})), "Takeda");
    EXPECT_EQ(textOf(nodeAt(p, {7, 3})), "Hold!");
    EXPECT_FLOAT_EQ(nodeAt(p, {7, 1})->getContentSize().width, 72.0f);  // its picture is missing
    EXPECT_EQ(p->_currentDialogueId, "2");
    p->onButtonNextDialogue(nullptr);  // "0" ends the chain
    // The count stays at the two lines shown, and box 6 still holds the first speaker: the end of
    // the chain writes no third line.
    EXPECT_EQ(p->_dialogueCount, 2);
    EXPECT_EQ(textOf(nodeAt(p, {6, 2})), "Oda");
}

TEST_F(BattlePanelsTest, ASkipsReplyAfterTheBattleLeftTouchesNothingFreed)
{
    seedPlayer(R"({"item": {"k1": {"iid": "302001", "num": 5}}})");
    startServer();
    // Each run needs a fresh battle and a full entry, since a skip that gets through spends an
    // item; so the player is seeded again here. The return type is written out because the panel
    // has to be handed on as a plain node.
    const auto playing = [this]() -> CCNode* {
        seedPlayer(R"({"item": {"k1": {"iid": "302001", "num": 5}}})");
        prepareBattle(3, 4);
        toPlaying();
        return panel();
    };
    const auto skip = [this](CCNode* main) { tap(static_cast<BMMain*>(main)->m_pMenuItemSkip); };
    // The battle screen gone, with nothing of the test holding its core.
    const auto gone = [this](CCNode*) {
        // The fixture's own pointers are cleared before the scene goes, so that nothing in the
        // test reaches into the battle once it is freed.
        phases.stop();
        core = nullptr;
        scene = nullptr;
        run(nullptr);
    };
    // A row gives a label, the request whose reply comes late, and three steps: build the screen,
    // send the request, leave the screen. The reply then arrives with the panel that asked for it
    // already gone.
    sweepLateReplies({
        {"a skip, the screen gone", "backpack.use_item", playing, skip, gone},
    });
}

// --- The result panel ---------------------------------------------------------

class BattleResultTest : public BattleTest {
protected:
    // Loads a new panel on each call, so the cases of a test do not see each other's pictures. It
    // may return null after a failed load, with the log in the message, and callers check for that
    // before use.
    BMResult* loadResult()
    {
        loaders()->registerLoader("BMResult", BMResultLoader::create());
        BMResult* result = loadPanel<BMResult>("b_result.ccbi");
        EXPECT_NE(result, nullptr) << allLines();
        return result;
    }
    // The lookup reads the shared cache by name, so the sheet with the picture must already be
    // loaded; the cache gives null for a name it lacks.
    static CCSpriteFrame* frameNamed(const char* name)
    {
        return CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name);
    }
};

TEST_F(BattleResultTest, TheResultShowsOutcomeRankStarsAndFigures)
{
    struct Case {
        const char* result;
        const char* title;
        const char* rank;
        int stars;
        bool won;
    };
    // A result of 1 is a win, -1 a defeat, and 0 or a missing figure a draw. The small "a" must
    // find the same picture as a capital would, and an empty, missing or unknown rank leaves the
    // layout's D. Five stars light the three there are.
    const Case cases[] = {
        {R"({"result": 1, "rank": "S", "star": 3, "lost": 12, "kill": 340})", "ui__b_result__win_sc.png",
            "ui__b_result__rank_s_sc.png", 3, true},
        {R"({"result": -1, "rank": "a", "star": 1, "lost": 0, "kill": 0})", "ui__b_result__lose_sc.png",
            "ui__b_result__rank_a_sc.png", 1, false},
        {R"({"result": 0, "rank": "", "star": 0, "lost": 7, "kill": 2})", "ui__b_result__draw_sc.png",
            "ui__b_result__rank_d_sc.png", 0, false},
        // A rank without a picture keeps the layout's; stars beyond the layout's are none.
        {R"({"result": 1, "rank": "Z", "star": 5, "lost": 1, "kill": 1})", "ui__b_result__win_sc.png",
            "ui__b_result__rank_d_sc.png", 3, true},
        {"{}", "ui__b_result__draw_sc.png", "ui__b_result__rank_d_sc.png", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        BMResult* panel = loadResult();
        ASSERT_NE(panel, nullptr);
        const JsonValue result = JsonValue::parseString(c.result);
        panel->setResult(result);

        // The title has no member of its own: setResult() puts it on the background as the last
        // child, so it can only be fetched after that call.
        CCSprite* title = dynamic_cast<CCSprite*>(vmtest::childrenOf(panel->_frameBg).back());
        ASSERT_NE(title, nullptr);
        EXPECT_TRUE(title->isFrameDisplayed(frameNamed(c.title)));
        // Anchored at its top edge and placed at the background's full height, the banner hangs
        // down from the middle of the upper border, whatever its own size.
        EXPECT_FLOAT_EQ(title->getAnchorPoint().y, 1.0f);
        EXPECT_FLOAT_EQ(title->getPositionX(), panel->_frameBg->getContentSize().width / 2);
        EXPECT_FLOAT_EQ(title->getPositionY(), panel->_frameBg->getContentSize().height);
        EXPECT_TRUE(panel->_spriteRank->isFrameDisplayed(frameNamed(c.rank)));
        // The stars are tagged 1 to 3 and light up from the first: with one star, tag 1 shows and
        // tags 2 and 3 are hidden.
        for (int tag = 1; tag <= 3; ++tag)
            EXPECT_EQ(panel->getChildByTag(tag)->isVisible(), tag <= c.stars) << tag;
        EXPECT_EQ(panel->m_pParticleLight->isVisible(), c.won);
        if (c.won)
            EXPECT_TRUE(panel->m_pSpriteHalo->isFrameDisplayed(frameNamed("ui__b_result__halo.png")));
        else
            EXPECT_TRUE(panel->m_pSpriteHalo->isFrameDisplayed(frameNamed("ui__par__lose_light.png")));
        // A missing figure reads as 0, so the empty result must show "0" for both counts and not
        // keep the layout's text.
        EXPECT_EQ(textOf(panel->_labelLostCount), std::to_string(result["lost"].intOrZero()));
        EXPECT_EQ(textOf(panel->_labelKillCount), std::to_string(result["kill"].intOrZero()));
    }
}

// What a player reads on the result stands apart: the banner, each star,
// the caption, the rank, the counts and OK overlap nothing else of them,
// and all of it lies inside the panel's frame.
TEST_F(BattleResultTest, TheBannerStarsRankCountsAndOkStandApart)
{
    // The captions in the game's language, as the game reads them.
    DatModule* data = DatModule::sharedDatModule();
    // The id index belongs to the table it was built from, so it is built again right after the
    // table is replaced; lookups by id would otherwise not find the new strings.
    data->_stringList = JsonValue::parseFile(VM_SOURCE_DIR "/content/tables/stringlist.json");
    DatModule::buildIdIndex(data->_stringList);
    BMResult* panel = loadResult();
    ASSERT_NE(panel, nullptr);
    run(panel);
    // Figures of four and five digits make the counts wide, which is where they would first run
    // into their neighbours.
    panel->setResult(
        JsonValue::parseString(R"({"result": 1, "rank": "S", "star": 3, "lost": 1200, "kill": 34000})"));
    auto worldBox = [](CCNode* node) {
        const CCSize size = node->getContentSize();
        const CCPoint a = node->convertToWorldSpace(CCPoint(0, 0));
        const CCPoint b = node->convertToWorldSpace(CCPoint(size.width, size.height));
        return CCRect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
    };
    std::vector<CCMenuItemImage*> items = vmtest::findAll<CCMenuItemImage>(panel);
    ASSERT_EQ(items.size(), 2u);
    // The list is made after setResult(), which adds the banner as the last child. The caption of
    // OK is left out because it is meant to overlap its button, and it is checked by itself at the
    // end.
    const std::vector<std::pair<std::string, CCNode*>> parts = {
        {"banner", vmtest::childrenOf(panel->_frameBg).back()},
        {"star 1", panel->getChildByTag(1)},
        {"star 2", panel->getChildByTag(2)},
        {"star 3", panel->getChildByTag(3)},
        {"caption", panel->_labelTitle},
        {"rank", panel->_spriteRank},
        {"lost", panel->_labelLost},
        {"lost count", panel->_labelLostCount},
        {"kills", panel->_labelKill},
        {"kill count", panel->_labelKillCount},
        {"OK", items[1]},
    };
    const CCRect frame = worldBox(panel->_frameBg);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        ASSERT_NE(parts[i].second, nullptr) << parts[i].first;
        const CCRect box = worldBox(parts[i].second);
        // The boxes lie square to the screen, so a part is inside the frame when its lower left
        // and upper right corners both are.
        EXPECT_TRUE(
            frame.containsPoint(box.origin) && frame.containsPoint(CCPoint(box.getMaxX(), box.getMaxY())))
            << parts[i].first << " inside the frame";
        for (std::size_t j = i + 1; j < parts.size(); ++j)
            EXPECT_FALSE(box.intersectsRect(worldBox(parts[j].second)))
                << parts[i].first << " / " << parts[j].first;
    }
    // The OK caption lies on its button.
    EXPECT_TRUE(worldBox(items[1]).containsPoint(
        panel->_labelButtonOk->convertToWorldSpace(CCPoint(panel->_labelButtonOk->getContentSize().width / 2,
            panel->_labelButtonOk->getContentSize().height / 2))));
}

// What the result panel's OK opened, through the scene factories.
struct Opened {
    static SceneKind kind;
    static int parameter;
    static int count;
    // A factory is a plain function that gets only the parameter, so the kind is fixed by the
    // template and the record is kept in static members. These hold the last scene opened, and a
    // test resets the count before each case.
    template <SceneKind K> static CCScene* make(int param)
    {
        kind = K;
        parameter = param;
        ++count;
        return CCScene::create();
    }
};
SceneKind Opened::kind = SceneKind::Title;
int Opened::parameter = 0;
int Opened::count = 0;

TEST_F(BattleResultTest, OkLeadsWhereTheKindOfBattleBelongs)
{
    installSceneFactory(SceneKind::Arena, &Opened::make<SceneKind::Arena>);
    installSceneFactory(SceneKind::Level, &Opened::make<SceneKind::Level>);
    installSceneFactory(SceneKind::City, &Opened::make<SceneKind::City>);
    installSceneFactory(SceneKind::Title, &Opened::make<SceneKind::Title>);
    struct Case {
        int type;
        bool leaves;
        SceneKind kind;
        int parameter;
        const char* back = "";  // the screen a replay names, as a member of "data"
    };
    // Kind 5 alone comes with a screen to return to: 3 leads to the city, while 9 or no value
    // falls back to the arena with parameter 4. Kinds 0 and 7 lie outside the known range and open
    // nothing.
    const Case cases[] = {
        {5, true, SceneKind::City, -1, R"(, "back_to_scene": 3)"},
        {5, true, SceneKind::Arena, 4, R"(, "back_to_scene": 9)"},
        {1, true, SceneKind::Arena, 1},
        {2, true, SceneKind::Arena, 2},
        {3, true, SceneKind::Level, -1},
        {4, true, SceneKind::Arena, 3},
        {5, true, SceneKind::Arena, 4},
        {6, true, SceneKind::City, -1},
        {0, false, SceneKind::Title, 0},
        {7, false, SceneKind::Title, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The route is read from the battle data and not from the result, so the data is set
        // before the tap. The first row builds {"data": {"type": 5, "back_to_scene": 3}}.
        DatModule::sharedDatModule()->_battleData =
            JsonValue::parseString(R"({"data": {"type": )" + std::to_string(c.type) + c.back + "}}");
        BMResult* panel = loadResult();
        ASSERT_NE(panel, nullptr);
        run(panel);
        // The game is left at double speed on purpose, as after a fast battle, so that the check
        // after the tap shows OK itself putting it back. That holds for the kinds that open no
        // scene as well.
        director->getScheduler()->setTimeScale(2.0f);
        Opened::count = 0;
        std::vector<CCMenuItemImage*> items = vmtest::findAll<CCMenuItemImage>(panel);
        ASSERT_EQ(items.size(), 2u);
        tap(items[1]);
        EXPECT_FLOAT_EQ(timeScale(), 1.0f);
        // The next scene is not asked for within the tap, so some frames pass before the count is
        // read. The same wait gives the kinds that lead nowhere time to open something by mistake.
        frames(10);
        EXPECT_EQ(Opened::count, c.leaves ? 1 : 0);
        if (c.leaves) {
            EXPECT_EQ(Opened::kind, c.kind);
            EXPECT_EQ(Opened::parameter, c.parameter);
        }
    }
    // The factories outlive the test, so they are cleared here; a later test would otherwise have
    // its scenes made and counted by this record.
    clearSceneFactories();
}

}  // namespace
