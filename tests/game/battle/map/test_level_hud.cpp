// The level map's HUD: progress, strength and energy with its countdown;
// the story once per level and the pre-battle dialogue in alternating
// boxes; broadcasts that fit; the zoom toggle; the scrolling menu
// remembered across visits; what follows a battle (rewards, the "defeated"
// introduction, the level result popup); the tutorial resumed from the
// city; the menu's panels and the way back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/base/CCClock.h"
#include "engine/base/CCPointExtension.h"
#include "engine/input/CCKeypadDispatcher.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCProgressTimer.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCLayerPanZoom.h"
#include "game/battle/BattleNavigation.h"
#include "game/battle/campaign_test.h"
#include "game/battle/levels/CMLevelList.h"
#include "game/battle/map/CMLevelMain.h"
#include "game/battle/map/CMResult.h"
#include "game/foundation/data/TableLookups.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "support/touch_pad.h"
#include "tools/looks/MapUnderHud.h"

using namespace engine;
using namespace engine::extension;
using namespace campaigntest;
using JsonBox::JsonValue;

namespace {

// Tests fill the player data first and then open the map of level 1, because the HUD under test is
// created with the map and found among its children. Figures that depend on time are worked out
// from now(), which reads the engine's clock and not the machine's.
class LevelHudTest : public CampaignTest {
protected:
    void SetUp() override
    {
        // A failed ASSERT in the base set-up only leaves that function, so the check after it
        // keeps this one from going on with a half-made campaign.
        CampaignTest::SetUp();
        if (HasFatalFailure())
            return;
        // A pinned start makes the elapsed times written into the player data exact, so countdown
        // texts can be compared to the second.
        setClock("2026-12-14 05:00:00");
        // Both flags are static and outlive a HUD and a test. Without the reset, an open menu or a
        // pending tutorial left by one test would change what the next one sees.
        CMLevelMain::scrollMenuClosed() = true;
        CMLevelMain::resumeTutorial() = false;
    }

    // The map of level 1 and its HUD, the story already seen unless asked.
    CMLevelMain* openHud(bool story = false)
    {
        // The flag is written before the map opens, because the HUD reads it while opening; true
        // means that the story is still to be shown.
        CCUserDefault::sharedUserDefault()->setBoolForKey("level_1_showstory", story);
        // A further call replaces the map, so a test must go on with the HUD returned last and not
        // with an earlier pointer.
        map = openMap(1);
        return map ? dynamic_cast<CMLevelMain*>(map->getChildByTag(LevelLayer::kHudTag)) : nullptr;
    }
    static long long now()
    {
        // Steps of the frame clock move this too, so a time taken before stepSeconds is older than
        // one taken after it.
        ccTimeValue time;
        CCClock::now(&time);
        return static_cast<long long>(time.tv_sec);
    }

    // The HUD's child of class `name` added at `tag` (the layout's own
    // corner groups carry small tags too).
    static CCNode* panelAt(CCNode* hud, int tag, const std::string& name)
    {
        // Only direct children are searched, and the first one matching both tag and class wins;
        // null tells the test that no such panel is open.
        for (CCNode* child : vmtest::childrenOf(hud))
            if (child->getTag() == tag && classOf(child) == name)
                return child;
        return nullptr;
    }

    // Kept for the tests that look at the pan-zoom layer or at panels, which are added to the map
    // and not to the HUD.
    LevelLayer* map = nullptr;
};

TEST_F(LevelHudTest, ProgressCountsBeatenPositionsAndAnEmptyLevelIsDone)
{
    struct Case {
        int positions;
        const char* teams;
        int percent;
    };
    // One beaten position of three is 33.3, shown as 33. In the second row statuses 1, 2 and 1 all
    // count as beaten and the absent 10003 does not, giving 3 of 4, or 75. A level without
    // positions counts as complete, which also avoids dividing by zero.
    const Case cases[] = {
        {3, R"({"10001": {"status": 1}, "10002": {"status": 0}})", 33},
        {4, R"({"10001": {"status": 1}, "10002": {"status": 2}, "10004": {"status": 1}})", 75},
        {3, R"({})", 0},
        {0, R"({})", 100},
    };
    for (const Case& c : cases) {
        writeLevel("5", c.positions);
        setPlayer(R"({"instance_attack_list": {"5": {"team_info": )" + std::string(c.teams) + "}}}");
        JsonValue level;
        DatModule::readJsonFile(getDownloadPath("level/5/data.json"), level);
        EXPECT_EQ(CMLevelMain::levelProgress(level, "5"), c.percent) << c.teams;
        // A lookup that inserts missing keys would leave the stored list larger than the same text
        // parsed afresh. The second row would catch it, as 10003 is missing there.
        EXPECT_EQ(playerData()["instance_attack_list"]["5"]["team_info"].size(),
            JsonValue::parseString(c.teams).size())
            << "counting adds no member";
    }
}

TEST_F(LevelHudTest, TheHudShowsTheLevelTheFormationAndTheEnergy)
{
    // Slots "2" and "9" hold "0" and an empty text, which both mean no fighter, so only a and b
    // add up: 200 + 260 of 300 + 260. The growth time lies 200 s back on the pinned clock.
    setPlayer(R"({"user": {"population": 30, "energy": 3, "last_energy_regrow_time": )" +
        std::to_string(now() - 200) +
        R"(}, "corp": {"1": "a", "2": "0", "5": "b", "9": ""},
        "samuri": {"a": {"hp": 200, "mhp": 300}, "b": {"hp": 260, "mhp": 260}},
        "instance_attack_list": {"1": {"team_info": {"10001": {"status": 1, "star": 1, "is_first_attack": 0},
            "10002": {"status": 0, "star": 0, "is_first_attack": 1}}}}})");
    CMLevelMain* hud = openHud();
    ASSERT_NE(hud, nullptr) << allLines();
    EXPECT_EQ(textOf(hud->getLabelLevelName()), "桶狭间");
    EXPECT_EQ(textOf(hud->getLabelLevelProgress()), "33%");
    ASSERT_NE(hud->getProgressBar(), nullptr);
    EXPECT_FLOAT_EQ(hud->getProgressBar()->getPercentage(), 33);
    // 460 of 560, the reserve fills 30 more.
    EXPECT_EQ(textOf(hud->getLabelHP()), "490/560");
    ASSERT_NE(hud->getHpBar(), nullptr);
    // 490 / 560 is 0.875, so the bar includes what the reserve fills and agrees with the text
    // beside it.
    EXPECT_NEAR(hud->getHpBar()->getPercentage(), 87.5, 0.01);

    // 3 energy and 200 s: one point grown, 160 s to the next.
    EXPECT_TRUE(hud->getNodeEnergyStatus1()->isVisible());
    EXPECT_FALSE(hud->getNodeEnergyStatus2()->isVisible());
    std::vector<int> opacity;
    for (int tag = 1; tag <= 5; ++tag)
        opacity.push_back(
            dynamic_cast<CCRGBAProtocol*>(hud->getNodeEnergyStatus1()->getChildByTag(tag))->getOpacity());
    // The stored 3 and the one grown make 4, so the first four icons are at full opacity and the
    // fifth is dimmed.
    EXPECT_EQ(opacity, (std::vector<int> {255, 255, 255, 255, 127}));
    EXPECT_TRUE(hud->getLabelCooldown()->isVisible());
    EXPECT_EQ(textOf(hud->getLabelCooldown()), "02:40");
    // A little more than one second, so that the once-a-second refresh has surely run when the
    // text is read.
    stepSeconds(1.05);  // the clock goes on with the frames
    EXPECT_EQ(textOf(hud->getLabelCooldown()), "02:39");

    // One point grown in 200 s with 160 s left to the next means 180 s a point; the rows below
    // follow from that.
    struct Case {
        int energy;
        int elapsed;
        const char* count;
        bool countdown;
    };
    // 9 with 400 s would grow two points but stops at 10, and a full store has no countdown. 12 is
    // already above that limit and is kept, not cut down. 5 with 200 s becomes 6 and goes on
    // counting. All three show the number in place of the icons.
    for (const Case& c :
        {Case {9, 400, " x 10", false}, Case {12, 50, " x 12", false}, Case {5, 200, " x 6", true}}) {
        // The player data is changed in place and updateEnergy called by hand, so the same HUD has
        // to read the new values again rather than keep those it opened with.
        playerData()["user"]["energy"] = c.energy;
        playerData()["user"]["last_energy_regrow_time"] = static_cast<int>(now() - c.elapsed);
        hud->updateEnergy();
        EXPECT_FALSE(hud->getNodeEnergyStatus1()->isVisible()) << c.energy;
        EXPECT_TRUE(hud->getNodeEnergyStatus2()->isVisible()) << c.energy;
        EXPECT_EQ(textOf(hud->getLabelEnergyValue()), c.count);
        EXPECT_EQ(hud->getLabelCooldown()->isVisible(), c.countdown) << c.energy;
    }
}

TEST_F(LevelHudTest, TheMapsCloudsShowThroughNoneOfTheHudsFiguresNorItsStoryBox)
{
    // 7 energy with a countdown: the counted display and the timer both show.
    setPlayer(R"({"user": {"population": 30, "energy": 7, "last_energy_regrow_time": )" +
        std::to_string(now() - 10) + R"(}, "corp": {"1": "a"}, "samuri": {"a": {"hp": 200, "mhp": 300}}})");
    // The story is asked for here because its box and text are among the nodes checked below.
    CMLevelMain* hud = openHud(true);
    ASSERT_NE(hud, nullptr) << allLines();
    // These three checks come first because a hidden node has nothing for the clouds to show
    // through, and the test would then pass without testing it.
    ASSERT_TRUE(hud->getNodeEnergyStatus2()->isVisible());
    ASSERT_TRUE(hud->getLabelCooldown()->isVisible());
    ASSERT_TRUE(hud->getNodeDialogueStory()->isVisible());
    CCLayerPanZoom* panZoom = map->getPanZoom();
    ASSERT_NE(panZoom, nullptr);
    // A cloud drifts under each figure and text of the HUD.
    for (CCNode* text :
        std::vector<CCNode*> {hud->getLabelLevelName(), hud->getLabelLevelProgress(), hud->getLabelHP(),
            hud->getLabelEnergyValue(), hud->getLabelCooldown(), hud->getLabelDialogueStory()}) {
        CCSprite* cloud = CCSprite::create("campaign/reward_slot.png");
        ASSERT_NE(cloud, nullptr) << allLines();
        // The text's centre is in world coordinates while the cloud is a child of the scaled
        // pan-zoom layer, so the point has to be converted for the cloud to land under the text.
        cloud->setPosition(panZoom->convertToNodeSpace(vmtest::centreOf(text)));
        panZoom->addChild(cloud, 100);
    }
    // Faults are added as non-fatal failures, so one run lists them all.
    for (const PanelFault& fault : checkMapUnderHud(panZoom, hud, CCSize(960, 640)))
        ADD_FAILURE() << describeFault(fault);
    // What backs them is opaque: no cloud is seen through it either.
    const JsonValue images = JsonValue::parseString(description("content/images/campaign.json"));
    // Counting the pictures found keeps the loop from passing on an empty or renamed list.
    int backings = 0;
    for (const JsonValue& image : images["images"].arrayOrEmpty()) {
        const std::string name = image["name"].stringOrEmpty();
        if (name != "campaign/title_board.png" && name != "campaign/story_box.png")
            continue;
        ++backings;
        const std::string colour = image["colour"].stringOrEmpty();
        // A colour of six digits has no alpha part and is opaque; with eight digits the last two
        // are the alpha and must be ff.
        EXPECT_TRUE(colour.size() == 6 || colour.compare(6, 2, "ff") == 0) << name << " " << colour;
    }
    EXPECT_EQ(backings, 2);
}

TEST_F(LevelHudTest, AnEmptyFormationShowsAnEmptyBar)
{
    // The only slot is empty, so the maximum is 0. The reserve of 50 has nobody to heal, and the
    // bar must read 0 and not the result of 0 / 0.
    setPlayer(R"({"user": {"population": 50}, "corp": {"1": "0"}})");
    CMLevelMain* hud = openHud();
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(textOf(hud->getLabelHP()), "0/0");
    EXPECT_FLOAT_EQ(hud->getHpBar()->getPercentage(), 0);
    EXPECT_EQ(textOf(hud->getLabelLevelProgress()), "0%");
}

TEST_F(LevelHudTest, TheStoryPlaysOncePerLevel)
{
    setPlayer("{}");
    CCUserDefault::sharedUserDefault()->setBoolForKey("level_1_showstory", true);
    // The map is opened directly here, as openHud would write the flag again and hide whether the
    // HUD had cleared it.
    map = openMap(1);
    CMLevelMain* hud = dynamic_cast<CMLevelMain*>(map->getChildByTag(1));
    ASSERT_NE(hud, nullptr);
    EXPECT_TRUE(hud->getNodeDialogueStory()->isVisible());
    EXPECT_EQ(textOf(hud->getLabelDialogueStory()), "今川大军压境。");
    // The default given is true, so false can only come from a value the HUD stored.
    EXPECT_FALSE(CCUserDefault::sharedUserDefault()->getBoolForKey("level_1_showstory", true));
    // A line stays 4 s, then the next one follows.
    stepSeconds(4.2);
    EXPECT_EQ(hud->getCurrentDialogueId(), "1000002");
    EXPECT_EQ(textOf(hud->getLabelDialogueStory()), "趁雨突袭本阵！");
    // The second line is the last one, so asking for the next closes the box.
    hud->onButtonNextDialogueStory();
    EXPECT_FALSE(hud->getNodeDialogueStory()->isVisible());

    // The flag is left as the first visit stored it, and that alone keeps the story from playing
    // again.
    map = openMap(1);
    hud = dynamic_cast<CMLevelMain*>(map->getChildByTag(1));
    EXPECT_FALSE(hud->getNodeDialogueStory()->isVisible());
}

TEST_F(LevelHudTest, ThePreBattleLinesAlternateBoxesAndTheLastStartsTheBattle)
{
    setPlayer("{}");
    CMLevelMain* hud = openHud();
    ASSERT_NE(hud, nullptr);
    // The button for the next line stays disabled until a line shows; otherwise a press on the
    // bare map could start a battle.
    EXPECT_FALSE(hud->getMenuItemNextDialogue()->isEnabled());
    // The first line goes to the box tagged 3 and the next to the one tagged 4; in a box, child 2
    // holds the speaker's name and child 3 the text.
    hud->showDialogue("2000001");
    CCNode* first = hud->getChildByTag(3);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(textOf(first->getChildByTag(2)), "今川义元");
    EXPECT_EQ(textOf(first->getChildByTag(3)), "区区尾张小儿！");
    EXPECT_TRUE(hud->getMenuItemNextDialogue()->isEnabled());
    EXPECT_FALSE(hud->getChildByTag(4)->isVisible());

    hud->onButtonNextDialogue();
    EXPECT_TRUE(hud->getChildByTag(4)->isVisible());
    EXPECT_EQ(textOf(hud->getChildByTag(4)->getChildByTag(3)), "人间五十年……");
    EXPECT_TRUE(takeScenes().empty());

    hud->onButtonNextDialogue();  // no next line: the battle
    settleSceneChange();
    EXPECT_EQ(takeScenes(), (std::vector<std::pair<SceneKind, int>> {{SceneKind::Battle, -1}}));
}

// The boxes sit whole on the screen, clear of each other and of the HUD's
// bars, each text inside its box; a tap anywhere on the screen brings the
// next line, and before a line shows a tap starts nothing.
TEST_F(LevelHudTest, ThePreBattleBoxesSitOnTheScreenAndATapAnywhereAdvancesThem)
{
    setPlayer("{}");
    CMLevelMain* hud = openHud();
    ASSERT_NE(hud, nullptr);
    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    const CCRect screen(0, 0, win.width, win.height);
    // Two opposite corners are converted and then sorted with min and fabs, so the rectangle stays
    // valid for a node that is mirrored by a negative scale.
    auto worldBox = [](CCNode* node) {
        const CCSize size = node->getContentSize();
        const CCPoint a = node->convertToWorldSpace(CCPoint(0, 0));
        const CCPoint b = node->convertToWorldSpace(CCPoint(size.width, size.height));
        return CCRect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
    };
    // Half a unit of slack absorbs the rounding of scaled positions.
    auto inside = [](const CCRect& inner, const CCRect& outer) {
        return inner.getMinX() >= outer.getMinX() - 0.5f && inner.getMaxX() <= outer.getMaxX() + 0.5f &&
            inner.getMinY() >= outer.getMinY() - 0.5f && inner.getMaxY() <= outer.getMaxY() + 0.5f;
    };
    auto describe = [](const CCRect& r) {
        return std::to_string(r.getMinX()) + "," + std::to_string(r.getMinY()) + " " +
            std::to_string(r.size.width) + "x" + std::to_string(r.size.height);
    };

    vmtest::TouchPad pad;
    pad.tap(CCPoint(win.width * 0.5f, win.height * 0.5f));
    EXPECT_TRUE(takeScenes().empty()) << "no line shows: a tap starts no battle";

    hud->showDialogue("2000001");
    pad.tap(CCPoint(win.width * 0.5f, win.height * 0.5f));
    // Fatal, because the box and text measurements below need both lines to have been shown.
    ASSERT_TRUE(hud->getChildByTag(4)->isVisible()) << "a tap mid-screen brought the second line";
    std::vector<CCRect> boxes;
    for (int tag : {3, 4}) {
        SCOPED_TRACE("box " + std::to_string(tag));
        CCNode* box = hud->getChildByTag(tag);
        // The box's picture is its first child, the text its child 3.
        CCNode* picture = vmtest::childrenOf(box).front();
        const CCRect frame = worldBox(picture);
        EXPECT_TRUE(inside(frame, screen)) << describe(frame);
        CCLabelTTF* text = dynamic_cast<CCLabelTTF*>(box->getChildByTag(3));
        ASSERT_NE(text, nullptr);
        EXPECT_FALSE(textOf(text).empty());
        EXPECT_TRUE(inside(worldBox(text), frame)) << describe(worldBox(text)) << " in " << describe(frame);
        EXPECT_TRUE(inside(worldBox(box->getChildByTag(1)), frame)) << "the portrait";
        boxes.push_back(frame);
    }
    EXPECT_FALSE(boxes[0].intersectsRect(boxes[1]));
    // Only the sprites of these two corner groups are compared, since other children may be plain
    // containers whose size says nothing about what is drawn.
    for (int tag : {1, 5})
        for (CCNode* bar : vmtest::childrenOf(hud->getChildByTag(tag)))
            if (dynamic_cast<CCSprite*>(bar))
                for (const CCRect& box : boxes)
                    EXPECT_FALSE(box.intersectsRect(worldBox(bar))) << "a bar of group " << tag;

    pad.tap(CCPoint(12, 12));  // a corner: the last line ends, the battle starts
    settleSceneChange();
    EXPECT_EQ(takeScenes(), (std::vector<std::pair<SceneKind, int>> {{SceneKind::Battle, -1}}));
}

TEST_F(LevelHudTest, AMissingLineStartsTheBattleAtOnce)
{
    setPlayer("{}");
    CMLevelMain* hud = openHud();
    ASSERT_NE(hud, nullptr);
    // No line has this id, so the dialogue is skipped and the battle starts without a tap; the
    // player is not left waiting on an empty box.
    hud->showDialogue("999");
    settleSceneChange();
    EXPECT_EQ(takeScenes(), (std::vector<std::pair<SceneKind, int>> {{SceneKind::Battle, -1}}));
}

TEST_F(LevelHudTest, TheScrollingMenuIsRememberedAcrossVisits)
{
    setPlayer("{}");
    CMLevelMain* hud = openHud();
    ASSERT_NE(hud, nullptr);
    EXPECT_FALSE(hud->isScrollMenuOpen()) << "closed on the first visit";
    hud->toggleScrollMenu();
    EXPECT_TRUE(hud->isScrollMenuOpen());
    // The choice is stored inverted and statically, which is how the HUD made by the next openHud
    // learns of it.
    EXPECT_FALSE(CMLevelMain::scrollMenuClosed());
    hud = openHud();
    EXPECT_TRUE(hud->isScrollMenuOpen());
    // A level seen the first time shows its intro with the menu folded; the
    // next visit has it open again.
    hud = openHud(true);
    EXPECT_FALSE(hud->isScrollMenuOpen()) << "the menu stayed open under the intro";
    // Folding the menu for the intro must not touch the remembered choice, or the following visit
    // would find it closed.
    EXPECT_FALSE(CMLevelMain::scrollMenuClosed());
    hud = openHud();
    EXPECT_TRUE(hud->isScrollMenuOpen());
    hud->toggleScrollMenu();
    hud = openHud();
    EXPECT_FALSE(hud->isScrollMenuOpen());
}

TEST_F(LevelHudTest, TheZoomButtonTogglesBetweenCoverScaleAndTheUpperLimit)
{
    setPlayer("{}");
    CMLevelMain* hud = openHud();
    ASSERT_NE(hud, nullptr);
    CCLayerPanZoom* panZoom = map->getPanZoom();
    // 0.64 is the scale at which the map just covers the screen, and 1.5 the upper limit; the
    // button moves between these two.
    EXPECT_FLOAT_EQ(panZoom->getScaleX(), 0.64f);
    hud->onButtonScale();
    // The zoom is animated, so the scale is read only after it has had time to finish.
    stepSeconds(0.3);
    EXPECT_FLOAT_EQ(panZoom->getScaleX(), 1.5f);
    hud->onButtonScale();
    stepSeconds(0.3);
    EXPECT_FLOAT_EQ(panZoom->getScaleX(), 0.64f);
}

TEST_F(LevelHudTest, ABroadcastThatFitsIsShownOnceAndOneThatDoesNotIsDropped)
{
    setPlayer("{}");
    DatModule* data = DatModule::sharedDatModule();
    // The middle entry is 400 wide letters, far too long for the frame, and stands between two
    // that fit.
    data->_broadcastList = JsonValue::parseString(
        R"([{"content": "Hello"}, {"content": ")" + std::string(400, 'W') + R"("}, {"content": "Later"}])");
    CMLevelMain* hud = openHud();
    ASSERT_NE(hud, nullptr);
    CCNode* line = hud->getNodeBoardcast();
    EXPECT_FALSE(line->isVisible());
    stepSeconds(1.05);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(textOf(line->getChildByTag(0)), "Hello");
    // An entry leaves the list as it is taken for showing, so three become two.
    EXPECT_EQ(data->_broadcastList.size(), 2u);
    hud->updateBroadcast();
    EXPECT_EQ(data->_broadcastList.size(), 2u) << "nothing more while one shows";
    stepSeconds(7.05);
    EXPECT_FALSE(line->isVisible()) << "hidden after 7 s";

    // Actions left from the first part could hide or move the line during the direct calls below,
    // so they are stopped first.
    line->stopAllActions();
    data->_broadcastList =
        JsonValue::parseString(R"([{"content": ")" + std::string(400, 'W') + R"("}, {"content": "Later"}])");
    hud->updateBroadcast();
    // One update takes one entry, whether it fits or not: the wide one is gone, nothing shows, and
    // "Later" has to wait for the next call.
    EXPECT_EQ(data->_broadcastList.size(), 1u);
    EXPECT_FALSE(line->isVisible()) << "too wide for its frame";
    hud->updateBroadcast();
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(textOf(line->getChildByTag(0)), "Later");
    EXPECT_EQ(data->_broadcastList.size(), 0u);
}

TEST_F(LevelHudTest, AfterABattleTheRewardsOrTheDefeatedIntroductionShow)
{
    setPlayer("{}");
    DatModule* data = DatModule::sharedDatModule();
    // The rewards name an item, so the HUD opens the rewards panel; the battle data must remain
    // afterwards, unlike in the last part of this test.
    data->_battleData = JsonValue::parseString(
        R"({"data": {"type": 3}, "base": {"rewards": {"iid": "302001", "num": 1, "coin": 50}}})");
    CMLevelMain* hud = openHud();
    ASSERT_NE(hud, nullptr);
    EXPECT_NE(panelAt(hud, 1, "MRewards"), nullptr);
    ASSERT_EQ(rewards.count("setBattleRewards"), 1u);
    const vmtest::LinkCall given = rewards.callsOf("setBattleRewards")[0];
    EXPECT_EQ(given.classes[0], "MRewards");
    EXPECT_EQ(JsonValue::parseString(given.value())["iid"].stringOrEmpty(), "302001");
    EXPECT_NE(given.object(1), nullptr) << "the rewards' timelines handed over";
    EXPECT_FALSE(data->_battleData.holdsNull());

    // The rewards panel's close asks for the level result through the link.
    registerBattleNavigation();
    EXPECT_TRUE(BattleLinks::get().showLevelResult(hud));
    bool result = false;
    for (CCNode* child : vmtest::childrenOf(hud))
        result = result || (child->getTag() == 2 && dynamic_cast<CMResult*>(child));
    EXPECT_TRUE(result) << allLines();
    // The link accepts the HUD only; given the map it reports false.
    EXPECT_FALSE(BattleLinks::get().showLevelResult(map));

    // With no item and no coins there is nothing to draw, so the "defeated" introduction takes the
    // panel's place and the battle data is cleared, which keeps the next visit from repeating it.
    data->_battleData = JsonValue::parseString(R"({"data": {"type": 3}, "base": {"rewards": {"coin": 0}}})");
    hud = openHud();
    CMTutorialSingleFunc* intro = dynamic_cast<CMTutorialSingleFunc*>(hud->getChildByTag(1001));
    ASSERT_NE(intro, nullptr) << allLines();
    EXPECT_EQ(intro->getFeatureKey(), "defeated");
    EXPECT_TRUE(data->_battleData.holdsNull()) << "shown once";
    hud = openHud();
    EXPECT_EQ(hud->getChildByTag(1001), nullptr);
}

// The chest of the map's menu draws a battle's reward; without one it says
// why rather than opening an empty draw that cannot be closed.
TEST_F(LevelHudTest, TheChestWithoutABattlesRewardSaysSo)
{
    setPlayer("{}");
    DatModule* data = DatModule::sharedDatModule();
    data->_battleData = JsonValue();
    CMLevelMain* hud = openHud();
    ASSERT_NE(hud, nullptr);
    hud->openRewardsView(hud);
    EXPECT_EQ(panelAt(hud, 1, "MRewards"), nullptr);
    // The map's own layout has children tagged 1 too: the alert is the one that is an alert.
    NUIAlert* alert = nullptr;
    CCObject* child = nullptr;
    CCARRAY_FOREACH(hud->getChildren(), child)
    {
        if (auto* found = dynamic_cast<NUIAlert*>(child); found && found->getTag() == 1)
            alert = found;
    }
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(std::string(alert->getLabelText()->getString()), getLocalizedString("ui_no_battle_reward"));
    EXPECT_TRUE(data->_battleData.holdsNull()) << "looking changed nothing";
    EXPECT_EQ(rewards.count("setBattleRewards"), 0u);
}

TEST_F(LevelHudTest, TheCityResumesTheTutorialOnTheMap)
{
    setPlayer(
        R"({"instance_attack_list": {"1": {"team_info": {"10001": {}}}, "2": {"team_info": {"10001": {}}}}})");
    registerBattleNavigation();
    // The request is made before the map opens, because the HUD takes it up while opening and uses
    // it up.
    EXPECT_TRUE(BattleLinks::get().setResumeTutorialOnLevelMap(true));
    CMLevelMain* hud = openHud();
    ASSERT_NE(hud, nullptr);
    EXPECT_NE(panelAt(hud, 1, "CMTutorial"), nullptr);
    EXPECT_EQ(flow.byClass("runTutorialStep"),
        (std::vector<std::pair<std::string, std::string>> {{"CMTutorial", "8"}}));
    // The set-up left the menu closed and no one toggled it, so resuming the tutorial is what
    // opened it.
    EXPECT_TRUE(hud->isScrollMenuOpen());
    EXPECT_TRUE(hud->getMissionNew()->isVisible()) << "a level with one position, not entered yet";
    hud = openHud();
    EXPECT_EQ(flow.count("runTutorialStep"), 1u) << "once";
}

TEST_F(LevelHudTest, TheNewMissionMarkTellsOfALevelNotEnteredYetAndOpensTheLevelList)
{
    struct Case {
        const char* name;
        const char* levels;
        bool secondEntered;  // the map of level 2 opened before
        bool storyOfThisLevel;  // the map on screen (level 1) opens for the first time
        bool shown;
    };
    // A level counts as new while its team list has a single position and its map has not been
    // opened. In the first two rows level 1 has two positions and level 2 has one, so only the
    // stored flag of level 2 decides between them.
    const Case cases[] = {
        {"a new level waits",
            R"({"1": {"team_info": {"10001": {}, "10002": {}}}, "2": {"team_info": {"10001": {}}}})", false,
            false, true},
        {"the new level entered before", R"({"1": {"team_info": {"10001": {}, "10002": {}}},
            "2": {"team_info": {"10001": {}}}})",
            true, false, false},
        {"the new level is this one, entered now", R"({"1": {"team_info": {"10001": {}}}})", false, true,
            false},
        {"every level finished", R"({"1": {"team_info": {"10001": {}, "10002": {}}}})", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setPlayer(std::string(R"({"instance_attack_list": )") + c.levels + "}");
        // The stored flag says that the story is still to come, so it is the reverse of having
        // entered the level.
        CCUserDefault::sharedUserDefault()->setBoolForKey("level_2_showstory", !c.secondEntered);
        CMLevelMain* hud = openHud(c.storyOfThisLevel);
        ASSERT_NE(hud, nullptr);
        ASSERT_EQ(hud->getMissionNew()->isVisible(), c.shown);
        const CCPoint at = vmtest::centreOf(hud->getMissionNew());
        // The tap is made where the mark lies even when it is hidden, to prove that a hidden mark
        // does not open the list.
        tap(at);
        frames(1);
        EXPECT_EQ(dynamic_cast<CMLevelList*>(map->getChildByTag(1000)) != nullptr, c.shown) << allLines();
        map->removeChildByTag(1000, true);
        // Once the new level's map has opened, the mark is gone from every map.
        if (c.shown) {
            // Opening a map clears its own flag; writing the value directly has the same effect
            // for level 2 without leaving level 1.
            CCUserDefault::sharedUserDefault()->setBoolForKey("level_2_showstory", false);
            hud = openHud();
            ASSERT_NE(hud, nullptr);
            EXPECT_FALSE(hud->getMissionNew()->isVisible());
        }
    }
}

TEST_F(LevelHudTest, TheMenuOpensItsPanelsOnTheMapAndLeadsBackToTheCity)
{
    setPlayer("{}");
    CMLevelMain* hud = openHud();
    ASSERT_NE(hud, nullptr);
    hud->onButtonLevel();
    EXPECT_NE(dynamic_cast<CMLevelList*>(map->getChildByTag(1000)), nullptr) << allLines();
    // The back key closes it as its close button would.
    director->getKeypadDispatcher()->dispatchKeypadMSG(kTypeBackClicked);
    // One frame is run so that the closing has taken effect before the child is looked up.
    frames(1);
    EXPECT_EQ(map->getChildByTag(1000), nullptr);
    hud->onButtonLevel();
    ASSERT_NE(map->getChildByTag(1000), nullptr);
    // The list and the store share one tag, so the list is removed first and the lookup below can
    // find only the store.
    map->removeChildByTag(1000, true);
    hud->onButtonStore();
    EXPECT_EQ(classOf(map->getChildByTag(1000)), "CMStore");
    hud->onButtonBack();
    settleSceneChange();
    EXPECT_EQ(takeScenes(), (std::vector<std::pair<SceneKind, int>> {{SceneKind::City, -1}}));
}

}  // namespace
