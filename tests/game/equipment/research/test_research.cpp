// Technique research (the list, the detail, the cooldown and its price, the
// requests of the three buildings) and the choice between the temple and
// the church lines.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "engine/base/CCClock.h"
#include "engine/base/CCString.h"
#include "engine/base/CCTime.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "game/equipment/equipment_panel_test.h"
#include "game/equipment/research/MHqChooseTech.h"
#include "game/equipment/research/MTempleTech.h"
#include "game/foundation/data/TableLookups.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/guides/CMTutorialSingleFunc.h"
#include "game/ui/links/EquipmentLink.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelLoading.h"
#include "support/recording_links.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/HandlerKit.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// The laboratory's five techniques 1001 … 1005 (three levels each); 1001
// researched to 2, 1002 to the last level, 3.
const char kResearcher[] = R"({
    "user": {"coin": 12000, "kizuna": 250, "gold": 100},
    "city": {"lab": {"lv": 5, "next_research_time": 0}, "temple": {"lv": 10, "next_research_time": 0},
             "church": {"lv": -1, "next_research_time": 0}},
    "research": {"1001": 2, "1002": 3},
    "tutorial": {"lab": 1}})";

// Fixture for the research panel: SetUp prepares panel files, tables, clock and HUD, while the
// server starts on the first open(). From then on player data lasts until the test ends or seeds
// again, so a panel opened later sees what an earlier one caused.
class ResearchTest : public equipmenttest::EquipmentPanelTest {
protected:
    void SetUp() override
    {
        EquipmentPanelTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the set-up would carry on over a half-prepared base.
        if (HasFatalFailure())
            return;
        writeGamePanels("equipment", {"menu_tech", "menu_tech_item", "menu_choose_tech"});
        writeGamePanels("flow", {"tutorial_single_func"});
        DatModule* data = DatModule::sharedDatModule();
        loadGameTables({{"tech_base", &data->_techBase}});
        // The loaders are registered by class name before any .ccbi is read. The list goes beyond
        // the research panel because opening it, or pressing its button, can bring up the
        // introduction and the question view.
        for (const char* name : {"MTempleTech", "MHqChooseTech", "CMTutorialSingleFunc", "NUIAlertView"})
            registerPanelLoader(extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), name);
        // The clock stands still and moves with the frames.
        CCClock::set(static_cast<long>(std::time(nullptr)), 500000);
        hud = equipmenttest::RecordingHud::create();
        run(hud);
    }

    // The research panel of building `type` as the buildings open it: its
    // type set through the link before it enters the scene.
    MTempleTech* open(int type, const std::string& seed = kResearcher)
    {
        // The seed counts on the first open of a test. With the server already running it is
        // ignored, default included, so a test that needs another player has to call seedPlayer
        // itself before opening.
        if (!server().isRunning()) {
            seedPlayer(seed);
            startServer();
        }
        MTempleTech* panel = loadPanel<MTempleTech>("menu_tech.ccbi", hud);
        EXPECT_NE(panel, nullptr) << allLines();
        // EXPECT_NE lets the function run on, so the null is returned here before the panel is
        // used; callers stop on it with ASSERT_NE.
        if (!panel)
            return nullptr;
        centerPanel(panel);
        EXPECT_TRUE(EquipmentLinks::get().setTechBuildingType(panel, type));
        // Tag 1 is the panel's place on the HUD. Tests that open several panels on one HUD remove
        // the earlier one first.
        hud->addChild(panel, 1, 1);
        frames(1);
        return panel;
    }
    // Flattens the list into one vector, four slots a row, so the cell at row r and tag t has
    // index 4 * r + t: the first cell of the second row is 4. A slot missing from its row would
    // come back as a null entry.
    static std::vector<CCNode*> cells(MTempleTech* panel)
    {
        std::vector<CCNode*> found;
        for (CCNode* row : vmtest::childrenOf(panel->getListTechs()->getContainer()))
            for (int tag = 0; tag < 4; ++tag)
                found.push_back(row->getChildByTag(tag));
        return found;
    }
    static std::string idOf(CCNode* cell)
    {
        // A cell carries its technique's id as a string user object. A blank filler cell has none;
        // the cast then gives null and the id reads as "".
        CCString* id = dynamic_cast<CCString*>(cell->getUserObject());
        return id ? id->getCString() : "";
    }
    void tapCell(MTempleTech* panel, const std::string& id)
    {
        for (CCNode* cell : cells(panel))
            if (idOf(cell) == id) {
                // The button sits two levels down, child 5 of child 4. It is activated directly,
                // with no touch simulated, so a cell scrolled out of view can be chosen too.
                static_cast<CCMenuItem*>(cell->getChildByTag(4)->getChildByTag(5))->activate();
                return;
            }
        // This failure is not fatal: the test goes on with the former selection, so later
        // mismatches in the same test may follow from this one.
        ADD_FAILURE() << "no cell for " << id;
    }
    std::string shown(const char* name, CCNode* panel) { return text(member(name, panel)); }
    static bool isRed(CCNode* node)
    {
        // Red is judged by the red and green channels: 255 with 0 counts, while white, with green
        // at 255, does not. A node that is no CCLabelTTF counts as not red.
        CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(node);
        return label && label->getColor().r == 255 && label->getColor().g == 0;
    }
    // The server's clock as the game reads it.
    static int serverNow()
    {
        // time_diff is how far the device runs ahead of the server, so subtracting it gives server
        // time: a device at 1000 with a difference of 60 reads 940. Cooldown ends are stored in
        // that time, and the tests must build theirs from it.
        ccTimeValue now {};
        ccGetTimeOfDay(&now, nullptr);
        return static_cast<int>(
            now.tv_sec - DatModule::sharedDatModule()->_serverLoginData["time_diff"].intOrZero());
    }

    // The HUD of the running scene. The late-reply tests put a new one here for every case, so
    // their lambdas reach it through the fixture and keep no pointer of their own.
    equipmenttest::RecordingHud* hud = nullptr;
};

TEST_F(ResearchTest, TheLaboratoryListsItsTechniquesFourToARow)
{
    MTempleTech* panel = open(1);
    ASSERT_NE(panel, nullptr);
    std::vector<CCNode*> all = cells(panel);
    // Five techniques at four to a row need two rows, and the second is filled up with blanks:
    // 1005 lands at index 4 and indices 5 to 7 stay empty.
    ASSERT_EQ(all.size(), 8u);  // two rows
    EXPECT_EQ(idOf(all[4]), "1005");
    for (int i = 5; i < 8; ++i) {
        EXPECT_EQ(idOf(all[i]), "") << i;
        // A blank cell keeps its child nodes, so what has to be checked is that they are hidden,
        // not that they are absent.
        for (int tag : {2, 3, 6})
            EXPECT_FALSE(all[i]->getChildByTag(tag)->isVisible()) << i << " " << tag;
    }
    EXPECT_EQ(text(all[0]->getChildByTag(3)), "LV.2");
    // 1003 has no entry in the player's research, and a missing entry reads as level 0.
    EXPECT_EQ(text(all[2]->getChildByTag(3)), "LV.0");
    EXPECT_TRUE(all[0]->getChildByTag(6)->isVisible());
    // The first technique is selected and shown.
    EXPECT_EQ(panel->getSelectedTechId(), "1001");
    EXPECT_TRUE(all[0]->getChildByTag(1)->isVisible());
    EXPECT_EQ(shown("m_pLabelName", panel), "[兵法]");
    EXPECT_EQ(shown("m_pLabelLevelCurr", panel), "Lv.2");
    EXPECT_EQ(shown("m_pLabelEffectCurr", panel), "攻击+10%");
    EXPECT_EQ(shown("m_pLabelLevelNext", panel), "Lv.3");
    EXPECT_EQ(shown("m_pLabelEffectNext", panel), "攻击+15%");
    EXPECT_EQ(shown("m_pLabelCostTime", panel), "01:30:00");
    // Level 3 needs the laboratory at 9 (it is 5); 15000 coin (12000 held);
    // 300 kizuna (250 held).
    EXPECT_EQ(shown("m_pLabelTempleLevelRequirement", panel), "Lv.9");
    EXPECT_TRUE(isRed(member("m_pLabelTempleLevelRequirement", panel)));
    EXPECT_TRUE(isRed(member("m_pLabelCostCoin", panel)));
    EXPECT_TRUE(isRed(member("m_pLabelCostKizuna", panel)));
}

TEST_F(ResearchTest, DetailAtTheEndsAndAtTheLimitsOfThePurse)
{
    MTempleTech* panel = open(1);
    ASSERT_NE(panel, nullptr);
    // Never researched: the current level says so, not a blank row; level 1
    // asks 5000 coin and 100 kizuna, which the purse holds (coin above,
    // kizuna above).
    tapCell(panel, "1003");
    EXPECT_EQ(shown("m_pLabelLevelCurr", panel), "Lv.0");
    EXPECT_EQ(shown("m_pLabelEffectCurr", panel), "未研究");
    EXPECT_EQ(shown("m_pLabelLevelNext", panel), "Lv.1");
    EXPECT_FALSE(isRed(member("m_pLabelCostCoin", panel)));
    EXPECT_FALSE(isRed(member("m_pLabelTempleLevelRequirement", panel)));  // 3 against 5
    // Equal amounts are enough.
    DatModule::sharedDatModule()->_userDataServer["user"]["coin"] = 5000;
    // The purse is set to exactly what level 1 of 1003 costs, the boundary of the comparison: a
    // test for "held must exceed cost" would turn both labels red here.
    DatModule::sharedDatModule()->_userDataServer["user"]["kizuna"] = 100;
    // Changing the player's data does not redraw the labels, so the detail is asked for again by
    // hand.
    panel->showTechDetail("1003");
    EXPECT_FALSE(isRed(member("m_pLabelCostCoin", panel)));
    EXPECT_FALSE(isRed(member("m_pLabelCostKizuna", panel)));
    // At the last level the next labels are empty.
    tapCell(panel, "1002");
    EXPECT_EQ(shown("m_pLabelLevelCurr", panel), "Lv.3");
    // 1002 has three levels and stands at the third, so no fourth row exists to describe. The
    // labels have to be emptied, or they would go on showing the next level of 1003, tapped
    // before.
    for (const char* name : {"m_pLabelLevelNext", "m_pLabelEffectNext", "m_pLabelTempleLevelRequirement",
             "m_pLabelCostCoin", "m_pLabelCostKizuna", "m_pLabelCostTime"})
        EXPECT_EQ(shown(name, panel), "") << name;
}

TEST_F(ResearchTest, EachBuildingSendsItsOwnRequestAndTheSelectionSurvivesTheReply)
{
    // The laboratory comes last because the checks after the loop look at its outcome. The server
    // and its player run on through the cases, and no case is seeded afresh.
    struct {
        int type;
        const char* tapped;
        const char* request;
    } cases[] = {
        {2, "2002", R"(["templechurch.research","temple","2002"])"},
        {3, "3001", R"(["templechurch.research","church","3001"])"},
        {1, "1003", R"(["lab.research","1003"])"},
    };
    for (const auto& c : cases) {
        MTempleTech* panel = open(c.type);
        ASSERT_NE(panel, nullptr);
        // The church is not built: its research is refused, the panel stays.
        tapCell(panel, c.tapped);
        server().forgetRequests();
        tap(member("m_pButtonUpgrade", panel));
        // Child 1024 is there from the press until the reply has been handled. It has to go after
        // a refusal as well, which the church's case covers.
        EXPECT_NE(panel->getChildByTag(1024), nullptr) << c.request;
        deliverReplies();
        std::vector<vmtest::GatewayRequest> requests = gatewayRequests();
        ASSERT_EQ(requests.size(), 1u) << c.request;
        JsonValue sent = requests[0].params;
        // Name and parameters are joined into one array text, so that a single comparison covers
        // both: "lab.research" with ["1003"] becomes ["lab.research","1003"].
        std::string whole = "[\"" + requests[0].name + "\"";
        for (const JsonValue& value : sent.arrayOrEmpty())
            whole += "," + value.toCompactString();
        EXPECT_EQ(whole + "]", c.request);
        EXPECT_EQ(panel->getChildByTag(1024), nullptr) << c.request;
        // Handling the reply must not drop the player back to the first technique, so the id
        // compared is the tapped one.
        EXPECT_EQ(panel->getSelectedTechId(), c.tapped) << c.request;
        panel->removeFromParentAndCleanup(true);
    }
    // The laboratory's research went through: 1003 is at level 1, the
    // HUD was refreshed and the cooldown runs.
    EXPECT_EQ(playerData()["research"]["1003"].intOrZero(), 1);
    // One HUD serves the three cases and its count is not reset between them, so this asks for at
    // least one refresh and not an exact number.
    EXPECT_GE(hud->refreshes, 1);
    // A newly loaded panel has no state from the one that sent the request, so the cooldown it
    // shows must come from the player's data.
    MTempleTech* again = open(1);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(member("m_pLabelCooldown", again)->isVisible());
    EXPECT_EQ(text(member("m_pLabelUpgrade", again)), getLocalizedString("item_hint_048"));
}

// A research the server carried out, its reply spoilt on the way: the
// player's data is read again and the technique's level, its detail and the
// cool-down it started are the server's, under the words that it may have
// gone through.
TEST_F(ResearchTest, AResearchWhoseReplyWasSpoiltShowsTheLevelTheServerKeeps)
{
    MTempleTech* panel = open(1);
    ASSERT_NE(panel, nullptr);
    tapCell(panel, "1003");
    // The fault is tied to lab.research by name, so the request that reads the player again
    // afterwards gets through unspoilt.
    ASSERT_TRUE(server().server().setFault("gateway", devserver::Fault::OtherReply, 1, {"lab.research"}));
    tap(member("m_pButtonUpgrade", panel));
    deliverReplies();
    // Shows that the spoilt reply really took place; without it the checks below would pass just
    // as well after an ordinary research.
    EXPECT_EQ(server().server().faultsFired(), 1);
    server().server().clearFaults();
    JsonValue record;
    // The record is taken from the server itself, not from the game's copy, so the panel is
    // compared with what was truly carried out.
    ASSERT_TRUE(server().server().playerSnapshot(vmtest::GameServer::kPlayerUid, record));
    ASSERT_EQ(record["research"]["1003"].intOrZero(), 1) << "the server did not research it";
    std::string level;
    // The cells are gathered after the reply and found by id. If 1003 were missing from the list,
    // level would stay empty and the comparison below would fail.
    for (CCNode* cell : cells(panel))
        if (idOf(cell) == "1003")
            level = text(cell->getChildByTag(3));
    EXPECT_EQ(level, "LV.1");
    EXPECT_EQ(panel->getSelectedTechId(), "1003");
    EXPECT_TRUE(member("m_pLabelCooldown", panel)->isVisible());
    EXPECT_EQ(text(member("m_pLabelUpgrade", panel)), getLocalizedString("item_hint_048"));
    auto* alert = dynamic_cast<NUIAlert*>(panel->getChildByTag(1));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(text(alert->getLabelText()), getLocalizedString("net_reply_unread_reread"));
    EXPECT_EQ(panel->getChildByTag(1024), nullptr);
}

TEST_F(ResearchTest, WithoutASelectionNothingIsSent)
{
    MTempleTech* panel = open(2, R"({"city": {"temple": {"lv": 1}}, "research": {}})");
    ASSERT_NE(panel, nullptr);
    // No row: the techniques of another type are left out of an unknown one.
    DatModule::sharedDatModule()->_techBase["base"]["base"] = JsonValue(JsonBox::JsonArray());
    // Opening the panel had selected a technique. Refilling from the emptied table leaves nothing
    // to select, so the press that follows has no id to send and must not put up the loading
    // overlay either.
    panel->fillTechList();
    server().forgetRequests();
    panel->onButtonUpgrade(nullptr);
    deliverReplies();
    EXPECT_TRUE(gatewayRequests().empty());
    EXPECT_EQ(panel->getChildByTag(1024), nullptr);
}

TEST_F(ResearchTest, TheCooldownIsPricedByStartedFiveMinutesAndClearedForGold)
{
    MTempleTech* panel = open(1);
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(member("m_pLabelCooldown", panel)->isVisible());
    EXPECT_EQ(text(member("m_pLabelUpgrade", panel)), "研究");
    // A reference into the player's data, not a copy: writing through it changes what the panel
    // reads at its next updateCooldown().
    JsonValue& lab = DatModule::sharedDatModule()->_userDataServer["city"]["lab"];
    // The price is 5 for each five minutes begun, (remaining / 300 + 1) * 5 in whole numbers: 299
    // gives 0 + 1, so 5; 300 gives 1 + 1, so 10; 3600 gives 12 + 1, so 65. An exact multiple of
    // 300 already counts the next step.
    struct {
        int remaining;
        const char* price;
    } cases[] = {{299, "5"}, {300, "10"}, {3600, "65"}};
    for (const auto& c : cases) {
        lab["next_research_time"] = serverNow() + c.remaining;
        // The panel is told to read the new end time at once. The button acts on it: during a
        // cooldown a press asks about clearing it and sends no research.
        panel->updateCooldown();
        EXPECT_TRUE(member("m_pLabelCooldown", panel)->isVisible());
        panel->onButtonUpgrade(nullptr);
        const std::string expected =
            getLocalizedString("item_hint_035") + c.price + getLocalizedString("item_hint_046");
        EXPECT_EQ(vmtest::alertViewText(vmtest::findFirst<NUIAlertView>(panel)), expected) << c.remaining;
        // The question is taken away before the next case, or findFirst could return this one
        // again with its old price.
        vmtest::findFirst<NUIAlertView>(panel)->removeFromParentAndCleanup(true);
    }
    // OK sends the clear request; the server's record has the same cooldown.
    const int end = serverNow() + 299;
    lab["next_research_time"] = end;
    // This handler does nothing but set the end time to 0 and report that change. The label's
    // vanishing below therefore depends on the panel applying the reply.
    handleRequest("lab.clear_research_cd", [](devserver::GatewayContext& context) {
        devserver::Changes changes(context);
        changes.set({"city", "lab", "next_research_time"}, 0);
        return changes.reply();
    });
    server().forgetRequests();
    panel->onButtonUpgrade(nullptr);
    NUIAlertView* view = vmtest::findFirst<NUIAlertView>(panel);
    ASSERT_NE(view, nullptr);
    view->onButtonOk(nullptr);
    EXPECT_NE(panel->getChildByTag(1024), nullptr);
    deliverReplies();
    ASSERT_EQ(gatewayRequests().size(), 1u);
    EXPECT_EQ(gatewayRequests()[0].name, "lab.clear_research_cd");
    // The request carries no parameters: its name alone says which building's cooldown is meant.
    EXPECT_TRUE(gatewayRequests()[0].params.arrayOrEmpty().empty());
    EXPECT_FALSE(member("m_pLabelCooldown", panel)->isVisible());
    EXPECT_EQ(text(member("m_pLabelUpgrade", panel)), "研究");

    // A cooldown that ends on its own: the caption comes back within a second.
    lab["next_research_time"] = serverNow() + 2;
    panel->updateCooldown();
    EXPECT_TRUE(member("m_pLabelCooldown", panel)->isVisible());
    // Two seconds of cooldown, up to one more for the one-second tick that notices the end, and a
    // little over.
    stepSeconds(3.1);
    EXPECT_FALSE(member("m_pLabelCooldown", panel)->isVisible());
    EXPECT_EQ(text(member("m_pLabelUpgrade", panel)), "研究");
}

TEST_F(ResearchTest, TheTempleAndChurchClearTheirOwnCooldown)
{
    MTempleTech* panel = open(3);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(text(member("m_pLabelType", panel)), getLocalizedString("building_title9"));
    // The cooldown is written to the church's entry, the one type 3 must read, and to the game's
    // copy alone. The server's record does not matter here, since the test ends at the name of the
    // request.
    DatModule::sharedDatModule()->_userDataServer["city"]["church"]["next_research_time"] = serverNow() + 100;
    panel->updateCooldown();
    server().forgetRequests();
    panel->onButtonUpgrade(nullptr);
    vmtest::findFirst<NUIAlertView>(panel)->onButtonOk(nullptr);
    deliverReplies();
    ASSERT_EQ(gatewayRequests().size(), 1u);
    EXPECT_EQ(gatewayRequests()[0].name, "templechurch.clear_research_cd");
}

TEST_F(ResearchTest, TheLaboratoryIntroducesItselfUntilSeen)
{
    MTempleTech* panel = open(1, R"({"tutorial": {"lab": 0}})");
    ASSERT_NE(panel, nullptr);
    // The introduction hangs on the HUD and not on the panel, so it outlives the panel's removal
    // and has to be removed separately before the next opening.
    CMTutorialSingleFunc* introduction = dynamic_cast<CMTutorialSingleFunc*>(hud->getChildByTag(1001));
    ASSERT_NE(introduction, nullptr) << allLines();
    EXPECT_EQ(introduction->getZOrder(), 1001);
    panel->removeFromParentAndCleanup(true);
    introduction->removeFromParentAndCleanup(true);
    // The server is running, so the default seed is not applied and the player stays the one
    // seeded above. The temple must open without an introduction.
    MTempleTech* temple = open(2);
    ASSERT_NE(temple, nullptr);
    EXPECT_EQ(hud->getChildByTag(1001), nullptr);
}

TEST_F(ResearchTest, AResearchsReplyAfterThePanelLeftTouchesNothingFreed)
{
    // The server is started here so that the openers below can seed the player themselves; open()
    // then leaves their seed alone.
    seedPlayer(kResearcher);
    startServer();
    const auto laboratory = [this]() -> CCNode* {
        // A case before this one may have left 1003 researched and its cooldown running. The
        // upgrade button would then ask its question instead of sending the request this case
        // waits for, so the player is put back first.
        seedPlayer(kResearcher);
        // The case before may have ended by leaving the scene, so each opening gets its own HUD
        // and scene.
        hud = equipmenttest::RecordingHud::create();
        run(hud);
        return open(1);
    };
    const auto temple = [this]() -> CCNode* {
        seedPlayer(kResearcher);
        hud = equipmenttest::RecordingHud::create();
        run(hud);
        return open(2);
    };
    const auto research = [this](CCNode* panel) {
        tapCell(static_cast<MTempleTech*>(panel), "1003");
        tap(member("m_pButtonUpgrade", panel));
    };
    const auto templeResearch = [this](CCNode* panel) {
        tapCell(static_cast<MTempleTech*>(panel), "2002");
        tap(member("m_pButtonUpgrade", panel));
    };
    // The building's cooldown cleared for gold, confirmed in its question.
    const auto clearCooldown = [](const char* building) {
        // Returns the action for one building. The name is captured by value, as the outer call
        // has ended by the time the sweep runs this; the pointer stays good because it refers to a
        // string literal.
        return [building](CCNode* node) {
            auto* panel = static_cast<MTempleTech*>(node);
            // The end has to lie ahead of the server's clock when the button is pressed, or no
            // question comes up and no clearing is sent.
            DatModule::sharedDatModule()->_userDataServer["city"][building]["next_research_time"] =
                serverNow() + 299;
            panel->updateCooldown();
            panel->onButtonUpgrade(nullptr);
            if (NUIAlertView* question = vmtest::findFirst<NUIAlertView>(panel))
                question->onButtonOk(nullptr);
        };
    };
    const auto close = [](CCNode* panel) { static_cast<MTempleTech*>(panel)->onButtonCloseForm(nullptr); };
    // A row gives the case's name, the request whose reply comes late, how the panel is opened,
    // what sends the request, and how the panel goes away. Closing removes the panel but leaves
    // the HUD standing; leaving the scene takes both, so a reply meets two different states.
    sweepLateReplies({
        {"the panel closed", "lab.research", laboratory, research, close},
        {"the screen gone", "lab.research", laboratory, research, leaveScene()},
        {"the temple's, the panel closed", "templechurch.research", temple, templeResearch, close},
        {"the temple's, the screen gone", "templechurch.research", temple, templeResearch, leaveScene()},
        {"a cooldown cleared, the panel closed", "lab.clear_research_cd", laboratory, clearCooldown("lab"),
            close},
        {"a cooldown cleared, the screen gone", "lab.clear_research_cd", laboratory, clearCooldown("lab"),
            leaveScene()},
        {"the temple's cooldown, the screen gone", "templechurch.clear_research_cd", temple,
            clearCooldown("temple"), leaveScene()},
    });
}

// Adds to the research fixture the choice between the two sides and recorded links, through which
// a test sets what the city answers and reads what it was asked to do.
class ChooseTechTest : public ResearchTest {
protected:
    // The parent is the caller's to choose, because what happens after a choice or a close depends
    // on whether the city link calls that parent a city HUD.
    MHqChooseTech* openChoice(CCNode* parent)
    {
        if (!server().isRunning()) {
            // Level -1 on both sides is a player who has yet to choose. As in open(), this is
            // seeded just once, so a second opening meets the outcome of the first.
            seedPlayer(R"({"city": {"temple": {"lv": -1}, "church": {"lv": -1}}})");
            startServer();
        }
        MHqChooseTech* panel = loadPanel<MHqChooseTech>("menu_choose_tech.ccbi", parent);
        EXPECT_NE(panel, nullptr) << allLines();
        if (!panel)
            return nullptr;
        centerPanel(panel);
        // The tests look for tag 1000 on the parent to tell whether the panel has closed itself.
        parent->addChild(panel, 1000, 1000);
        frames(1);
        // The introduction the panel opens saves that it was seen: its
        // request is answered before the test counts its own.
        deliverReplies();
        return panel;
    }
    vmtest::RecordingLinks links;
};

TEST_F(ChooseTechTest, TheSideWhoseMarkShowsIsSentAndOnlyItsBuildingIsRevealed)
{
    // The HUD on a city core holding a temple and a church unit.
    CCLayer* core = CCLayer::create();
    CCNode* temple = CCNode::create();
    CCNode* church = CCNode::create();
    core->addChild(temple);
    core->addChild(church);
    run(core);
    equipmenttest::RecordingHud* cityHud = equipmenttest::RecordingHud::create();
    core->addChild(cityHud);
    // The unit list has an empty slot between the two buildings, so the walk that looks for the
    // chosen one has to pass over a null.
    links.city.units[core] = {temple, nullptr, church};
    links.city.keys[temple] = "temple";
    links.city.keys[church] = "church";
    links.city.answer("isCityHud", true);

    MHqChooseTech* panel = openChoice(cityHud);
    ASSERT_NE(panel, nullptr);
    // The introduction on every entry, over the panel: the player reads it
    // to its last page and closes it.
    auto* introduction = dynamic_cast<CMTutorialSingleFunc*>(cityHud->getChildByTag(1001));
    ASSERT_NE(introduction, nullptr);
    // The bound of ten pages keeps the test from looping without end should hasNextPage() stay
    // true.
    for (int page = 0; page < 10 && introduction->hasNextPage(); ++page)
        tap(introduction->getMenuItemNext());
    tap(introduction->getMenuItemCloseForm());
    EXPECT_EQ(cityHud->getChildByTag(1001), nullptr);
    EXPECT_EQ(text(member("m_pLabelInfo", panel)), getLocalizedString("item_hint_076"));
    panel->onButtonShowInfoChurch(nullptr);
    EXPECT_EQ(text(member("m_pLabelInfo", panel)), getLocalizedString("item_hint_077"));
    EXPECT_EQ(std::string(panel->chosenSide()), "church");
    panel->onButtonShowInfoTemple(nullptr);
    // The menu left visible belongs to the side not chosen: with the temple picked, the church's
    // is the one still on offer.
    EXPECT_TRUE(member("m_pMenuChurch", panel)->isVisible());
    EXPECT_FALSE(member("m_pMenuTemple", panel)->isVisible());
    server().forgetRequests();
    tap(member("m_pButtonChoose", panel));
    deliverReplies();
    ASSERT_EQ(gatewayRequests().size(), 1u);
    EXPECT_EQ(gatewayRequests()[0].name, "templechurch.set_templechurch_type");
    EXPECT_EQ(gatewayRequests()[0].params.toCompactString(), R"(["temple"])");
    EXPECT_EQ(playerData()["city"]["temple"]["lv"].intOrZero(), 1);
    EXPECT_EQ(cityHud->refreshes, 1);
    // One call in total, and it names the temple's node, so the church's unit was not revealed
    // along with it.
    ASSERT_EQ(links.city.count("playRevealAnimation"), 1u);
    EXPECT_EQ(links.city.callsOf("playRevealAnimation")[0].node(), temple);
    EXPECT_EQ(cityHud->getChildByTag(1000), nullptr);
    ASSERT_EQ(links.city.count("showNextEntryDialog"), 1u);
    EXPECT_EQ(links.city.callsOf("showNextEntryDialog")[0].node(), cityHud);
}

TEST_F(ChooseTechTest, UnderAnotherParentNothingIsWalkedAndClosingSendsNothing)
{
    CCLayer* outer = CCLayer::create();
    run(outer);
    CCLayer* plain = CCLayer::create();
    outer->addChild(plain);
    // The link denies that this parent is a city HUD. The choice is still sent and the panel still
    // closes, but neither the reveal nor the next entry dialog may follow.
    links.city.answer("isCityHud", false);
    MHqChooseTech* panel = openChoice(plain);
    ASSERT_NE(panel, nullptr);
    server().forgetRequests();
    panel->onButtonChoose(nullptr);
    deliverReplies();
    EXPECT_EQ(links.city.count("playRevealAnimation"), 0u);
    EXPECT_EQ(plain->getChildByTag(1000), nullptr);
    EXPECT_EQ(links.city.count("showNextEntryDialog"), 0u);

    // Closing unchosen sends nothing and lets the entry dialogs go on.
    links.city.answer("isCityHud", true);
    MHqChooseTech* again = openChoice(plain);
    ASSERT_NE(again, nullptr);
    server().forgetRequests();
    again->onButtonClose(nullptr);
    frames(1);
    EXPECT_TRUE(gatewayRequests().empty());
    // The count was 0 after the first panel, so this one call comes from closing the second.
    EXPECT_EQ(links.city.count("showNextEntryDialog"), 1u);
}

TEST_F(ChooseTechTest, ARefusedChoiceShowsItsAlertOnTheParentAndCloses)
{
    handleRequest("templechurch.set_templechurch_type",
        [](devserver::GatewayContext&) { return devserver::failure(1107); });
    MHqChooseTech* panel = openChoice(hud);
    ASSERT_NE(panel, nullptr);
    panel->onButtonChoose(nullptr);
    deliverReplies();
    EXPECT_EQ(hud->getChildByTag(1000), nullptr);
    // The alert belongs on the parent because the panel closes on a refusal, and an alert hung on
    // the panel would go with it.
    NUIAlert* alert = vmtest::findFirst<NUIAlert>(hud);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getParent(), hud);
    EXPECT_EQ(alert->getTag(), 1001);
    EXPECT_EQ(alert->getZOrder(), 1001);
    EXPECT_EQ(hud->refreshes, 0);
}

TEST_F(ChooseTechTest, AChoicesReplyAfterThePanelLeftTouchesNothingFreed)
{
    links.city.answer("isCityHud", true);
    const auto opened = [this]() -> CCNode* {
        // On the first case the server is not up yet and openChoice() seeds it. Later cases need
        // both sides back at -1, since the choice before may have been carried out.
        if (server().isRunning())
            seedPlayer(R"({"city": {"temple": {"lv": -1}, "church": {"lv": -1}}})");
        hud = equipmenttest::RecordingHud::create();
        run(hud);
        return openChoice(hud);
    };
    const auto chosen = [](CCNode* panel) { static_cast<MHqChooseTech*>(panel)->onButtonChoose(nullptr); };
    const auto close = [](CCNode* panel) { static_cast<MHqChooseTech*>(panel)->onButtonClose(nullptr); };
    sweepLateReplies({
        {"a side chosen, the panel closed", "templechurch.set_templechurch_type", opened, chosen, close},
        {"a side chosen, the screen gone", "templechurch.set_templechurch_type", opened, chosen,
            leaveScene()},
    });
}

TEST_F(ResearchTest, ADragThatStartsOnATechniqueScrollsTheList)
{
    MTempleTech* panel = open(1);
    ASSERT_NE(panel, nullptr);
    // The drag begins on a technique's button and moves 100 points along y. The button must not
    // keep the touch to itself, or a list covered with buttons could hardly be scrolled.
    expectRowButtonDragsList(panel->getListTechs(), CCPoint(0, 100));
}

}  // namespace
