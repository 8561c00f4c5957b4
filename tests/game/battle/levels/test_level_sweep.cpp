// The level sweep against the in-process development server: the warning
// chain and where each accepted warning resumes, the request, the reveal
// one entry a second in key order with tiles, lines and progress, the
// held-back "base_data" merged exactly once, the level list reopened on the
// parent, and the panel going with its scene.
#include <gtest/gtest.h>

#include "engine/base/CCString.h"
#include "engine/hierarchies/CCHierarchiesSprite.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/text/CCLabelBMFont.h"
#include "engine/text/CCLabelTTF.h"
#include "game/battle/level_panel_test.h"
#include "game/battle/levels/CMLevelList.h"
#include "game/battle/levels/CMLevelSweep.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TextTemplate.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/links/CityLink.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGUILayer.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelNodes.h"

using namespace engine;
using namespace leveltest;
using JsonBox::JsonValue;
using vmtest::GatewayRequest;

namespace {

// A HUD that counts its refreshes and keeps its notices.
class CountingHud : public NUIHud {
public:
    // Follows the engine's ownership rule: the object is autoreleased, so it lives on only once a
    // scene or a retain holds it.
    static CountingHud* create()
    {
        CountingHud* hud = new CountingHud();
        hud->init();
        hud->autorelease();
        return hud;
    }
    // Counts without calling the base class, so the number is exactly how often the panel asked
    // for a refresh.
    void refreshUserInfo() override { ++refreshes; }
    void showMessage(const std::string& text) override { messages.push_back(text); }
    int refreshes = 0;
    std::vector<std::string> messages;
};

// Stands in for the city and says whether a node is its HUD. The sweep shows its notice only on
// that HUD, so a test installs this when it expects a message and leaves it out when it expects
// silence.
class CityHudAnswer : public CityLink {
public:
    bool isCityHud(CCNode* node) override { return node == hud; }
    CCNode* hud = nullptr;
};

// The fixture prepares level 3 with three positions and a population cap of 100, and a HUD that
// records what the panel does to it. Opening the panel sends the first sweep by itself, so the
// player, the server and the reply handler have to be ready before openSweep.
class LevelSweepTest : public LevelPanelTest {
protected:
    static constexpr int kPanelTag = 77;

    void SetUp() override
    {
        LevelPanelTest::SetUp();
        if (HasFatalFailure())
            return;
        writeLevel("3", 3, "100");
        DatModule* data = DatModule::sharedDatModule();
        data->_stageList["base"]["base"] = JsonValue::parseString(R"([{"id": "3", "name_sc": "三"}])");
        data->_effects = JsonValue::parseString(description("content/tables/effects.json"));
        // The table is assigned directly, so its id index has to be built here for lookups by id
        // to find the effects.
        DatModule::buildIdIndex(data->_effects);
        writeEffect();
    }
    // The installed link is a local of the test body and is already destroyed at this point. It is
    // taken out first, so that nothing torn down afterwards can ask it.
    void TearDown() override
    {
        CityLinks::install(nullptr);
        LevelPanelTest::TearDown();
    }

    // The sweep effect's files and the sheet the effects view needs, as the
    // content writes them.
    void writeEffect()
    {
        const std::string content = VM_GAME_CONTENT_DIR;
        for (const char* file : {"anim/fx_level_sweep.sprites", "anim/fx_level_sweep.hanims",
                 "anim/fx_level_sweep.png", "ui/programmable.plist", "ui/programmable.png"}) {
            const fixtures::Bytes bytes = fixtures::readFile(content + "/" + file);
            // An empty file fails here with its name, rather than later as an effect that does not
            // appear.
            ASSERT_FALSE(bytes.empty()) << file;
            fixtures::writeFile(dir.file(file), bytes);
        }
    }

    // A player who owns level 3 and can sweep it without a warning.
    static std::string player(const std::string& user, const std::string& extra = "")
    {
        // `user` is a JSON object as text; `extra` goes in before the last brace and so has to
        // start with a comma. The sweep counter stands at 1 of 3 free ones, which keeps the paid
        // sweep warning away.
        return R"({"user": )" + user + R"(, "sweep": {"current": 1, "free": 3},
            "instance_attack_list": {"3": {"team_info": {"10001": {"status": 1, "star": 3}}}})" +
            extra + "}";
    }
    // Enough to pass the checks: the population equals the cap of 100 written for level 3, and the
    // player has no items in the bag of 10.
    static const char* enough()
    {
        return R"({"population": 100, "energy": 10, "gold": 50, "bag": 10, "coin": 0})";
    }

    // The sweep panel on a HUD in a running scene; its first sweep starts at once.
    CMLevelSweep* openSweep(const std::string& level = "3")
    {
        CMLevelSweep* panel = loadPanel<CMLevelSweep>("menu_level_sweep.ccbi");
        if (!panel)
            return nullptr;
        // The level id travels as the panel's user object and has to be there before the panel
        // enters the scene, because the sweep that starts on entering reads it.
        panel->setUserObject(CCString::create(level));
        hud = CountingHud::create();
        hud->addChild(panel, 1001, kPanelTag);
        run(hud);
        return panel;
    }

    // Warnings hang on the HUD, not on the panel, with the tag naming the kind: 1 population, 2
    // energy, 3 paid sweep, 4 gold or bag. Needs openSweep first, which sets the HUD.
    NUIAlertView* warning(int tag) { return dynamic_cast<NUIAlertView*>(hud->getChildByTag(tag)); }
    // The texts of the result list from its first line on, one per reward revealed so far.
    std::vector<std::string> lines(CMLevelSweep* panel)
    {
        std::vector<std::string> out;
        for (CCNode* line : vmtest::childrenOf(panel->getResultInfoList()->getContainer()))
            out.push_back(textOf(line));
        return out;
    }
    // Filters the server's record down to sweep requests; it adds up over a test, so a loop has to
    // compare with an earlier count.
    std::vector<GatewayRequest> sweeps()
    {
        std::vector<GatewayRequest> out;
        for (const GatewayRequest& request : gatewayRequests())
            if (request.name == "instance.sweep")
                out.push_back(request);
        return out;
    }

    CountingHud* hud = nullptr;
};

// The reply the tests' handler gives: the rewards of `entries` under the
// level of the request, and base_data setting the energy to 7.
devserver::GatewayHandler sweepReply(const std::string& entries)
{
    // The entries are captured by value because the handler runs later, when the caller's string
    // may be gone.
    return [entries](devserver::GatewayContext& context) {
        JsonValue data;
        data["result"] = 1;
        data["data"]["rewards"][context.request[1].stringOrEmpty()] = JsonValue::parseString(entries);
        // This is the part the panel holds back. The client keeps its old energy until the merge,
        // which is how the tests tell merged from not merged: 10 before, 7 after.
        data["base_data"]["user"]["energy"] = 7;
        data["base_data"]["sweep"]["current"] = 2;
        // The server's own player is changed as well, so that both sides agree once the client has
        // merged.
        context.player["user"]["energy"] = 7;
        return data;
    };
}

// Each accepted warning continues with the check after its own, not from the start; otherwise the
// population, still 50 of 100, would be asked about for ever. The request goes out after the fifth
// acceptance and not before.
TEST_F(LevelSweepTest, WarningsComeOneAfterAnotherAndEachResumesAfterItself)
{
    // Population, energy, free sweeps, gold and the bag all short.
    seedPlayer(
        R"({"user": {"population": 50, "energy": 1, "gold": 10, "bag": 1}, "sweep": {"current": 4, "free": 3},
        "item": {"a": {"iid": "7001", "num": 1}},
        "instance_attack_list": {"3": {"team_info": {"10001": {"status": 1, "star": 3}}}}})");
    startServer();
    CMLevelSweep* panel = openSweep();
    ASSERT_NE(panel, nullptr) << allLines();

    struct Step {
        int tag;
        std::string text;
    };
    const Step steps[] = {
        {1, fillTextTemplate(getLocalizedString("item_hint_154"), {"100"})},
        {2, fillTextTemplate(getLocalizedString("item_hint_153"), {"3"})},
        {3, getLocalizedString("item_hint_155")},
        {4, getLocalizedString("town_error003")},  // the gold: after the paid sweep was accepted
        {4, getLocalizedString("item_hint_106")},  // the bag
    };
    for (const Step& step : steps) {
        NUIAlertView* view = warning(step.tag);
        ASSERT_NE(view, nullptr) << step.text << "\n" << allLines();
        EXPECT_NE(vmtest::alertViewText(view).find(step.text), std::string::npos)
            << vmtest::alertViewText(view);
        EXPECT_TRUE(sweeps().empty());
        view->onButtonOk(nullptr);
        // Only the pointers are compared, as the accepted view may already be freed. Asking for an
        // empty tag would be wrong here: the gold and bag warnings share tag 4, so after the gold
        // one a new view stands in its place.
        EXPECT_EQ(hud->getChildByTag(step.tag) == view, false);
    }
    deliverReplies();
    const std::vector<GatewayRequest> sent = sweeps();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].params, JsonValue::parseString(R"(["3"])"));
    // The server has the last word: too little energy.
    EXPECT_NE(dynamic_cast<NUIAlert*>(hud->getChildByTag(1001)), nullptr);
    EXPECT_EQ(panel->getChildByTag(128), nullptr);
}

// The population meets the cap, so the chain begins with the energy warning. Cancelling must
// neither go on to the next check nor send the request.
TEST_F(LevelSweepTest, CancellingAWarningEndsTheAttempt)
{
    seedPlayer(player(R"({"population": 100, "energy": 1, "gold": 50, "bag": 10})"));
    startServer();
    openSweep();
    NUIAlertView* energy = warning(2);
    ASSERT_NE(energy, nullptr) << allLines();
    EXPECT_EQ(warning(1), nullptr);
    energy->onButtonCancel(nullptr);
    deliverReplies();
    EXPECT_EQ(hud->getChildByTag(2), nullptr);
    EXPECT_TRUE(sweeps().empty());
}

// With 3 free sweeps the third is still free: at 3 the charge is shown but nothing is asked, and
// at 4 the warning comes. The counter stops at "3/3" even when 4 is stored. The gold is 0
// throughout, so a free sweep that asked for gold would fail here.
TEST_F(LevelSweepTest, FreeSweepsUsedUpToTheLastNeedNoGold)
{
    struct Case {
        int current;
        bool warned;
        const char* counter;
        bool charge;
    };
    const Case cases[] = {{2, false, "2/3", false}, {3, false, "3/3", true}, {4, true, "3/3", true}};
    startServer();
    handleRequest("instance.sweep", sweepReply("{}"));
    for (const Case& c : cases) {
        seedPlayer(R"({"user": {"population": 100, "energy": 10, "gold": 0, "bag": 10},
            "sweep": {"current": )" +
            std::to_string(c.current) + R"(, "free": 3},
            "instance_attack_list": {"3": {"team_info": {"10001": {"status": 1, "star": 3}}}}})");
        // Requests of earlier cases are still in the record, so what counts is whether the number
        // grows.
        const std::size_t before = sweeps().size();
        CMLevelSweep* panel = openSweep();
        ASSERT_NE(panel, nullptr) << allLines();
        EXPECT_EQ(warning(3) != nullptr, c.warned) << c.current;
        EXPECT_EQ(textOf(member("m_pLabelOverplus")), c.counter) << c.current;
        EXPECT_EQ(member("m_pNodeCharge")->isVisible(), c.charge) << c.current;
        deliverReplies();
        // The case that was warned has not been accepted, so nothing may have been sent; the other
        // two must have sent their sweep.
        EXPECT_EQ(sweeps().size() == before, c.warned) << c.current;
        // Closed so that the next case looks up its labels on its own panel.
        panel->onButtonCloseForm(nullptr);
    }
}

// Keys are compared as text, so entry 10 comes second, 2 fourth and 3 fifth. An entry makes a tile
// and an item line with stat 0 and a real item id; "0" or an empty id gives the line for nothing
// found. With stat 2 the entry gives another line and no tile, although it names an item.
TEST_F(LevelSweepTest, TheRewardsAreRevealedOneASecondInKeyOrder)
{
    seedPlayer(player(enough()));
    startServer();
    // Eleven entries: "10" sorts before "2"; the line number counts positions.
    std::string entries = "{";
    for (int i = 1; i <= 11; ++i) {
        std::string entry = R"({"stat": 0, "iid": "0", "num": 0})";
        if (i == 10)
            entry = R"({"stat": 0, "iid": "302001", "num": 4})";
        if (i == 2)
            entry = R"({"stat": 2, "iid": "302001", "num": 9})";
        if (i == 3)
            entry = R"({"stat": 0, "iid": "", "num": 5})";
        entries += (i > 1 ? "," : "") + std::string("\"") + std::to_string(i) + "\": " + entry;
    }
    entries += "}";
    handleRequest("instance.sweep", sweepReply(entries));
    CMLevelSweep* panel = openSweep();
    ASSERT_NE(panel, nullptr) << allLines();
    EXPECT_TRUE(dynamic_cast<CCLabelTTF*>(member("m_pLevelNameLabel")) != nullptr);
    // The name is the one in the level's data file; the stage table would give 三.
    EXPECT_EQ(textOf(member("m_pLevelNameLabel")), "关卡3");
    deliverReplies();
    ASSERT_EQ(sweeps().size(), 1u);
    EXPECT_EQ(panel->getChildByTag(128), nullptr);
    CCMenuItem* again = member<CCMenuItem>("m_pButtonSweepAgain");
    ASSERT_NE(again, nullptr);
    // Leaving and sweeping again stay blocked while the lines are being revealed.
    EXPECT_FALSE(again->isEnabled());
    EXPECT_FALSE(member<CCMenuItem>("m_pButtonClose")->isEnabled());
    EXPECT_TRUE(lines(panel).empty());

    // Keys in order: 1, 10, 11, 2, 3, …
    stepSeconds(1.02);
    ASSERT_EQ(lines(panel).size(), 1u);
    EXPECT_EQ(lines(panel)[0], fillTextTemplate(getLocalizedString("item_hint_302"), {"1"}));
    stepSeconds(1.0);
    ASSERT_EQ(lines(panel).size(), 2u);
    // The line says 2, the entry's position, and not its key 10.
    EXPECT_EQ(lines(panel)[1], fillTextTemplate(getLocalizedString("item_hint_301"), {"2", "扫荡卷轴", "4"}));
    CCNode* tiles = panel->getItemList()->getContainer();
    ASSERT_EQ(tiles->getChildrenCount(), 1u);
    CCNode* tile = vmtest::childrenOf(tiles)[0];
    CCLabelBMFont* count = dynamic_cast<CCLabelBMFont*>(tile->getChildByTag(3));
    ASSERT_NE(count, nullptr);
    EXPECT_STREQ(count->getString(), "4");
    EXPECT_TRUE(tile->getChildByTag(2)->isVisible());
    // The button inside the tile carries the item id as its user object, which is where the
    // description below gets it from.
    CCNode* tileButton = tile->getChildByTag(1)->getChildByTag(5);
    CCString* iid = dynamic_cast<CCString*>(tileButton->getUserObject());
    ASSERT_NE(iid, nullptr);
    EXPECT_STREQ(iid->getCString(), "302001");
    // The tile came with the second line, and the level file has three positions: 2 of 3.
    EXPECT_EQ(textOf(member("m_pLabelLevelNum")), "2/3");
    stepSeconds(1.0);
    stepSeconds(1.0);
    ASSERT_EQ(lines(panel).size(), 4u);
    EXPECT_EQ(lines(panel)[3], fillTextTemplate(getLocalizedString("item_hint_304"), {"4"}));
    EXPECT_EQ(textOf(member("m_pLabelLevelNum")), "2/3");  // lines without a tile leave it
    stepSeconds(1.0);
    EXPECT_EQ(lines(panel)[4], fillTextTemplate(getLocalizedString("item_hint_302"), {"5"}));
    EXPECT_EQ(tiles->getChildrenCount(), 1u);

    // Five lines are out and six remain, which takes six ticks; one more tick ends the reveal and
    // gives the buttons back.
    stepSeconds(7.0);
    EXPECT_EQ(panel->getShownResults(), 11);
    EXPECT_TRUE(again->isEnabled());
    EXPECT_TRUE(member<CCMenuItem>("m_pButtonGetReward")->isEnabled());

    // The item's description on its tile.
    tileButton->retain();
    panel->onButtonRewardItem(tileButton);
    tileButton->release();
    NUIAlert* description = dynamic_cast<NUIAlert*>(hud->getChildByTag(1001));
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(textOf(description->getLabelText()), "可跳过一场战斗。");
}

// No handler is set here, so the reply is the development server's own. The test follows one sweep
// from the request to the merge and the reopened level list.
TEST_F(LevelSweepTest, TheDevelopmentServerSweepsAWonLevel)
{
    seedPlayer(player(enough()));
    startServer();
    CityHudAnswer city;
    CityLinks::install(&city);
    CMLevelSweep* panel = openSweep();
    ASSERT_NE(panel, nullptr) << allLines();
    // The HUD is created inside openSweep, so the link can learn of it only now. It is asked when
    // the player leaves, which comes later.
    city.hud = hud;
    // The effect plays mirrored while the panel waits.
    CCHierarchiesSprite* effect = vmtest::findFirst<CCHierarchiesSprite>(panel);
    ASSERT_NE(effect, nullptr) << allLines();
    EXPECT_TRUE(effect->isFlipX());
    deliverReplies();
    ASSERT_EQ(sweeps().size(), 1u);
    EXPECT_EQ(sweeps()[0].params, JsonValue::parseString(R"(["3"])"));
    const JsonValue rewards = panel->getSweepRewards();
    ASSERT_EQ(rewards.size(), 3u) << rewards.toCompactString();
    // The sweep has been answered but its cost is not yet in the client's data.
    EXPECT_EQ(playerData()["user"]["energy"].intOrZero(), 10);

    stepSeconds(3.05);
    EXPECT_EQ(panel->getShownResults(), 3);
    EXPECT_EQ(lines(panel).size(), 3u);
    EXPECT_EQ(panel->getItemList()->getContainer()->getChildrenCount(), 1u);
    EXPECT_EQ(textOf(member("m_pLabelLevelNum")), "2/3");
    // The fourth tick finds nothing left to reveal and enables the buttons.
    stepSeconds(1.05);
    EXPECT_TRUE(member<CCMenuItem>("m_pButtonClose")->isEnabled());
    EXPECT_NE(vmtest::findFirst<CCHierarchiesSprite>(panel), nullptr);  // the closing loop

    panel->onButtonGetReward(nullptr);
    EXPECT_EQ(playerData()["user"]["energy"].intOrZero(), 7);
    EXPECT_EQ(playerData()["sweep"]["current"].intOrZero(), 2);
    EXPECT_EQ(playerData()["user"]["coin"].intOrZero(), 0) << "nothing is paid that no line shows";
    bool scroll = false;
    // The keys of the item table are not known beforehand, so the sweep item is searched for by
    // its "iid".
    for (const auto& entry : playerData()["item"].objectOrEmpty())
        scroll = scroll || entry.second["iid"].stringOrEmpty() == "302001";
    EXPECT_TRUE(scroll);
    EXPECT_EQ(hud->messages.size(), 1u);
    EXPECT_NE(dynamic_cast<CMLevelList*>(hud->getChildByTag(1000)), nullptr);
}

// Checks by position on screen that a reader can tell the two fractions apart: each needs its
// caption close by and not overlapping.
TEST_F(LevelSweepTest, TheProgressAndTheSweepCounterSayWhatTheyCount)
{
    seedPlayer(player(enough()));
    startServer();
    CMLevelSweep* panel = openSweep();
    ASSERT_NE(panel, nullptr) << allLines();
    // Each figure has its caption beside it on its left, or just above it.
    const struct {
        const char* figure;
        const char* caption;
    } figures[] = {{"m_pLabelLevelNum", "ui_sweep_battles"}, {"m_pLabelOverplus", "ui_sweep_count"}};
    for (const auto& f : figures) {
        SCOPED_TRACE(f.figure);
        CCNode* figure = member(f.figure);
        ASSERT_NE(figure, nullptr);
        CCNode* caption = nullptr;
        for (CCNode* label : vmtest::findAll<CCLabelTTF>(panel))
            if (textOf(label) == getLocalizedString(f.caption))
                caption = label;
        ASSERT_NE(caption, nullptr) << "no caption " << getLocalizedString(f.caption);
        EXPECT_TRUE(caption->isVisible());
        const CCRect figureBox = panelcheck::screenBox(figure);
        const CCRect captionBox = panelcheck::screenBox(caption);
        EXPECT_FALSE(panelcheck::touches(figureBox, captionBox));
        // Beside it means that the caption ends before the figure begins and its middle height
        // lies within the figure's height.
        const bool leftOnItsRow = captionBox.getMaxX() <= figureBox.getMinX() &&
            captionBox.getMidY() > figureBox.getMinY() && captionBox.getMidY() < figureBox.getMaxY();
        // With y growing upward, above means that the caption's lower edge is at or over the
        // figure's upper edge, with a gap under 80, and that it does not begin to the right of the
        // figure.
        const bool above = captionBox.getMinY() >= figureBox.getMaxY() &&
            captionBox.getMinY() - figureBox.getMaxY() < 80 && captionBox.getMinX() <= figureBox.getMaxX();
        EXPECT_TRUE(leftOnItsRow || above)
            << panelcheck::formatRect(captionBox) << " for " << panelcheck::formatRect(figureBox);
    }
}

// The reply's "base_data" waits in the panel so that the HUD does not give the outcome away during
// the reveal. Leaving merges it, refreshes the HUD once, shows the notice and puts the level list
// in the panel's place.
TEST_F(LevelSweepTest, TheHeldBackDataIsMergedOnceWhenThePlayerLeaves)
{
    seedPlayer(player(enough()));
    startServer();
    handleRequest("instance.sweep", sweepReply(R"({"1": {"stat": 0, "iid": "302001", "num": 1}})"));
    CityHudAnswer city;
    CityLinks::install(&city);
    CMLevelSweep* panel = openSweep();
    ASSERT_NE(panel, nullptr) << allLines();
    city.hud = hud;
    deliverReplies();
    // Not merged while the result is shown.
    EXPECT_EQ(playerData()["user"]["energy"].intOrZero(), 10);
    // Still the counter from before the sweep; the reply's value of 2 is among the data held back.
    EXPECT_EQ(textOf(member("m_pLabelOverplus")), "1/3");
    EXPECT_TRUE(panel->getPendingBaseData().holdsObject());
    stepSeconds(2.1);
    EXPECT_EQ(panel->getShownResults(), 1);

    panel->onButtonGetReward(nullptr);
    EXPECT_EQ(playerData()["user"]["energy"].intOrZero(), 7);
    EXPECT_EQ(playerData()["sweep"]["current"].intOrZero(), 2);
    EXPECT_EQ(hud->refreshes, 1);
    EXPECT_EQ(hud->messages, std::vector<std::string> {getLocalizedString("item_hint_101")});
    // Gone, and the level list is open on the HUD in its place.
    EXPECT_EQ(panel->getParent(), nullptr);
    CCNode* reopened = hud->getChildByTag(1000);
    EXPECT_NE(dynamic_cast<CMLevelList*>(reopened), nullptr) << allLines();
    EXPECT_EQ(reopened ? reopened->getZOrder() : 0, 1000);
    // A later change of the player's data is not overwritten by a second merge.
    playerData()["user"]["energy"] = 5;
    frames(3);
    EXPECT_EQ(playerData()["user"]["energy"].intOrZero(), 5);
    EXPECT_EQ(hud->refreshes, 1);
}

// The second sweep has to start from the first one's result, so the held-back data goes in before
// the new request. No city link is installed, hence the HUD is refreshed but gets no notice.
TEST_F(LevelSweepTest, SweepingAgainMergesFirstAndAnotherHudHearsNoMessage)
{
    seedPlayer(player(enough()));
    startServer();
    handleRequest("instance.sweep", sweepReply(R"({"1": {"stat": 0, "iid": "302001", "num": 1}})"));
    CMLevelSweep* panel = openSweep();
    ASSERT_NE(panel, nullptr) << allLines();
    deliverReplies();
    stepSeconds(2.1);
    panel->onButtonSweepAgain(nullptr);
    // Checked before the second reply is delivered, so the 7 can only come from the first one.
    EXPECT_EQ(playerData()["user"]["energy"].intOrZero(), 7);
    EXPECT_EQ(hud->refreshes, 1);
    deliverReplies();
    EXPECT_EQ(sweeps().size(), 2u);
    stepSeconds(2.1);
    panel->onButtonGetReward(nullptr);
    EXPECT_EQ(hud->refreshes, 2);
    EXPECT_TRUE(hud->messages.empty());  // not the city's HUD
}

// A reply with result 0 carries an error code in "data"; 1100 becomes the text key
// "sys_error1100". The panel stays open with its button enabled, so the player can try again.
TEST_F(LevelSweepTest, AFailedSweepKeepsThePanelReady)
{
    seedPlayer(player(enough()));
    startServer();
    handleRequest("instance.sweep", [](devserver::GatewayContext&) {
        JsonValue data;
        data["result"] = 0;
        data["data"] = 1100;
        return data;
    });
    CMLevelSweep* panel = openSweep();
    ASSERT_NE(panel, nullptr) << allLines();
    deliverReplies();
    NUIAlert* alert = dynamic_cast<NUIAlert*>(hud->getChildByTag(1001));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(textOf(alert->getLabelText()), getLocalizedString("sys_error1100"));
    EXPECT_TRUE(member<CCMenuItem>("m_pButtonSweepAgain")->isEnabled());
    EXPECT_EQ(panel->getChildByTag(128), nullptr);
    EXPECT_EQ(panel->getShownResults(), 0);
}

// The bar is a clip layer over a full picture, and its width is the share of battles shown, cut to
// a whole number. The panel is never put into a scene here, so no sweep starts and no server is
// needed.
TEST_F(LevelSweepTest, TheProgressBarNeverOutgrowsItsPicture)
{
    DatModule::sharedDatModule()->_userDataServer = JsonValue::parseString(player(enough()));
    CMLevelSweep* panel = loadPanel<CMLevelSweep>("menu_level_sweep.ccbi");
    ASSERT_NE(panel, nullptr) << allLines();
    HGUILayer* clip = panel->getLayerLevelNum();
    ASSERT_NE(clip, nullptr);
    // Child 0 is the bar's picture; its width is the most the clip may reach.
    const float full = clip->getChildByTag(0)->getContentSize().width;
    struct Case {
        const char* level;
        int shown;
        const char* label;
        float width;
    };
    const Case cases[] = {
        {"3", 0, "0/3", 0}, {"3", 2, "2/3", static_cast<float>(static_cast<int>(2 * full / 3))},
        {"3", 3, "3/3", full}, {"404", 2, "2/0", 0},  // no data file: no battles, no bar
    };
    for (const Case& c : cases) {
        // updateBattleProgress takes the level from the user object, so it is set before each
        // call.
        panel->setUserObject(CCString::create(c.level));
        panel->updateBattleProgress(c.shown);
        EXPECT_EQ(textOf(member("m_pLabelLevelNum")), c.label);
        EXPECT_FLOAT_EQ(clip->getContentSize().width, c.width) << c.label;
    }
}

// The scene goes while one of two lines is revealed. The held-back data still has to reach the
// player, or the client would keep the old energy although the server has counted the sweep.
TEST_F(LevelSweepTest, ReplacingTheSceneMergesWhatWasHeldBack)
{
    seedPlayer(player(enough()));
    startServer();
    handleRequest("instance.sweep", sweepReply(R"({"1": {"stat": 0, "iid": "302001", "num": 1},
        "2": {"stat": 0, "iid": "302001", "num": 1}})"));
    CMLevelSweep* panel = openSweep();
    ASSERT_NE(panel, nullptr) << allLines();
    deliverReplies();
    stepSeconds(1.02);  // revealing, the timer running
    EXPECT_EQ(playerData()["user"]["energy"].intOrZero(), 10);
    // Replacing the scene drops its hold on the HUD; without this the checks below would read
    // freed memory.
    hud->retain();  // kept to be asked afterwards
    CCDirector::sharedDirector()->replaceScene(CCScene::create());
    frames(5);
    EXPECT_EQ(playerData()["user"]["energy"].intOrZero(), 7);
    // A HUD on its way out is not refreshed, and gets no new panel.
    EXPECT_EQ(hud->refreshes, 0);
    EXPECT_EQ(hud->getChildByTag(1000), nullptr);
    hud->release();
    // Runs on after the HUD is released, so that a timer still pointing at it or the panel would
    // show itself.
    frames(5);
}

// Two ways to lose the panel while its request is under way: the panel alone is removed, or the
// whole scene goes. The reply that comes afterwards must not reach either object.
TEST_F(LevelSweepTest, ASweepsReplyAfterThePanelOrItsHudLeftTouchesNothingFreed)
{
    seedPlayer(player(enough()));
    startServer();
    CityHudAnswer city;
    CityLinks::install(&city);
    // The first sweep is asked for as the panel opens.
    const auto opened = [&]() -> CCNode* {
        // Seeded again on each opening, so that a sweep counted in one run cannot bring up a
        // warning in the next and stop the request.
        seedPlayer(player(enough()));
        CMLevelSweep* panel = openSweep();
        city.hud = hud;
        return panel;
    };
    // Does nothing, as opening the panel has already sent the request.
    const auto asked = [](CCNode*) {};
    sweepLateReplies({
        {"the panel taken away", "instance.sweep", opened, asked,
            [](CCNode* panel) { panel->removeFromParentAndCleanup(true); }},
        {"the screen gone", "instance.sweep", opened, asked, leaveScene()},
    });
}

// Eight entries that each carry an item give eight tiles, which take eight ticks and one to
// finish. The drag runs sideways because the tiles lie in a horizontal list, and it starts on a
// tile's button, which has to leave the touch to the list.
TEST_F(LevelSweepTest, ADragThatStartsOnARewardsTileScrollsTheTiles)
{
    seedPlayer(player(enough()));
    startServer();
    std::string entries = "{";
    for (int i = 1; i <= 8; ++i)
        entries += (i > 1 ? "," : "") + std::string("\"") + std::to_string(i) +
            R"(": {"stat": 0, "iid": "302001", "num": 1})";
    entries += "}";
    handleRequest("instance.sweep", sweepReply(entries));
    CMLevelSweep* panel = openSweep();
    ASSERT_NE(panel, nullptr) << allLines();
    deliverReplies();
    stepSeconds(9.0);
    ASSERT_EQ(panel->getItemList()->getContainer()->getChildrenCount(), 8u);
    expectRowButtonDragsList(panel->getItemList(), CCPoint(100, 0));
}

}  // namespace
