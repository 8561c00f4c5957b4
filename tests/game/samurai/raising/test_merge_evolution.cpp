// The merge panel (candidates, the strip, the preview, the request and its
// aftermath, the ways out), the evolution panel (open recipes in any time
// zone, the result card's timeline, a failure's message) and the samurai
// card detail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "engine/base/CCString.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/SamuraiFigures.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TextTemplate.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/samurai/book/MIllustrationInfo.h"
#include "game/samurai/raising/MMerge.h"
#include "game/samurai/raising/MSEvolution.h"
#include "game/samurai/roster/MSamuriList.h"
#include "game/samurai/samurai_panel_test.h"
#include "game/samurai/vassals/MVassal.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/SamuraiLink.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "support/recording_hud.h"
#include "support/recording_links.h"
#include "tools/devserver/HandlerKit.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// t: the target (kind 3, rank 4). a: rank 3 level 2; b: rank 5 level 10;
// busy is on duty, locked is locked, lined stands in the lineup: none of the
// three may be fed. Short keys, as the run's records have them.
const char kMergeEvolutionPlayer[] = R"({
    "samuri": {
        "t": {"sid": "3", "lv": 4, "exp": 330, "led": 31, "pow": 32, "int": 33},
        "a": {"sid": "1", "lv": 2, "exp": 100, "duty": ""},
        "b": {"sid": "2", "lv": 10, "exp": 900, "duty": ""},
        "busy": {"sid": "1", "lv": 1, "duty": "dojo"},
        "locked": {"sid": "1", "lv": 1, "duty": "", "is_locked": 1},
        "lined": {"sid": "1", "lv": 1, "duty": ""}},
    "corp": {"leader": "lined", "1": "lined", "2": "", "3": "", "4": "", "5": "", "6": "", "7": "", "8": "", "9": ""},
    "tutorial": {"tutorial": 9}})";

// Fixture for the panels that stand on a HUD. SetUp writes the layouts, registers the panel
// classes and runs a recording HUD. A test then seeds a player, starts the server and hangs a
// panel on `hud` under tag 1000, where the ways out put their panels too. Effects and overlays
// move on only when the test steps time, and replies arrive only when it delivers them.
class MergeTest : public samuraitest::SamuraiPanelTest {
protected:
    void SetUp() override
    {
        // A fatal assertion leaves only the function it fails in, so a failure in the base SetUp
        // would otherwise let this one run on with a half-made fixture.
        SamuraiPanelTest::SetUp();
        if (HasFatalFailure())
            return;
        // Drops the shared preferences instance, so the test does not begin with one an earlier
        // test left in memory.
        CCUserDefault::purgeSharedUserDefault();
        writeGamePanels("samurai",
            {"menu_merge", "menu_evolution", "menu_evolution_list_item", "menu_illustration_info",
                "menu_illustration_info_shadow"});
        // The result card is the one the store's reveal shows.
        writeGamePanels("shop", {"samuri_card"});
        // The layout reader looks up a custom class by its name in the shared loader library, so
        // each class must be registered before a layout that names it is loaded.
        for (const char* name : {"MMerge", "MSEvolution", "MIllustrationInfo"})
            registerPanelLoader(engine::extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), name);
        // The HUD has to be running before any panel is placed: placeMerge loads the panel for it
        // and adds the panel as its child.
        hud = vmtest::RecordingHud::create();
        run(hud);
    }
    void TearDown() override
    {
        // The base goes first, so that an instance of the preferences brought back during its
        // teardown is dropped by the purge as well.
        SamuraiPanelTest::TearDown();
        CCUserDefault::purgeSharedUserDefault();
    }

    // Opens the first merge of a test: the record is in place before the server starts and before
    // the panel reads it. A test that needs another merge later calls placeMerge alone, since the
    // server is already up.
    MMerge* openMerge(const std::string& target = "t", const std::string& seed = kMergeEvolutionPlayer)
    {
        seedPlayer(seed);
        startServer();
        return placeMerge(target);
    }
    // The merge on `target` on the HUD, the server already running.
    MMerge* placeMerge(const std::string& target = "t")
    {
        MMerge* merge = loadPanel<MMerge>("menu_merge.ccbi", hud);
        // ASSERT_NE works only in functions that return void, so a failed load is recorded here
        // and handed on as null; the callers assert on it and stop.
        EXPECT_NE(merge, nullptr) << allLines();
        if (!merge)
            return nullptr;
        // The target is set before the panel joins the HUD, and one frame runs afterwards, so that
        // callers find the candidate rows already built.
        merge->setSamurai(target);
        centerPanel(merge);
        hud->addChild(merge, 1000, 1000);
        frames(1);
        return merge;
    }
    // The candidate slot of `uuid`, once its row is built.
    static CCMenuItem* candidate(MMerge* merge, const std::string& uuid)
    {
        // Walks the nodes by tag: each row's content is tag 0, its three slots are tags 0 to 2,
        // and in a slot the menu is tag 4 and the button tag 5. The button's user object holds the
        // samurai's key.
        CCArray* rows = merge->getCandidateList()->getContainer()->getChildren();
        for (unsigned int r = 0; rows && r < rows->count(); ++r) {
            CCNode* content = static_cast<CCNode*>(rows->objectAtIndex(r))->getChildByTag(0);
            for (int k = 0; content && k < 3; ++k) {
                CCNode* slot = content->getChildByTag(k);
                CCNode* menu = slot ? slot->getChildByTag(4) : nullptr;
                CCMenuItem* item = dynamic_cast<CCMenuItem*>(menu ? menu->getChildByTag(5) : nullptr);
                CCString* key = item ? dynamic_cast<CCString*>(item->getUserObject()) : nullptr;
                // A hidden slot does not count, even if its button still holds a key, so null
                // means that the samurai is not on offer.
                if (key && uuid == key->getCString() && slot->isVisible())
                    return item;
            }
        }
        return nullptr;
    }
    // The keys of the chosen materials in the order of the strip's children, read from the user
    // object of each item's button (tag 1, then tag 2). The tests rely on this order to see that
    // the newest choice stands first.
    std::vector<std::string> strip(MMerge* merge)
    {
        std::vector<std::string> keys;
        CCArray* items = merge->getMaterialStrip()->getContainer()->getChildren();
        for (unsigned int i = 0; items && i < items->count(); ++i) {
            CCNode* item = static_cast<CCNode*>(items->objectAtIndex(i))->getChildByTag(1)->getChildByTag(2);
            keys.push_back(static_cast<CCString*>(item->getUserObject())->getCString());
        }
        return keys;
    }
    std::string text(const char* name, CCNode* panel)
    {
        CCLabelTTF* label = member<CCLabelTTF>(name, panel);
        return label ? label->getString() : "<none>";
    }

    // What the HUD says after a success: the text of `key` with the name
    // of samurai kind `sid`, then `figures`.
    static std::string doneText(
        const char* key, const std::string& sid, const std::vector<std::string>& figures = {})
    {
        // The name takes the template's first place and the figures follow in the order given: for
        // a merge the experience, the level before and the level after.
        std::vector<std::string> values = {
            samuraipanels::localized(samuraipanels::rowOf(samuraipanels::samuraiRows(), sid), "Name")};
        values.insert(values.end(), figures.begin(), figures.end());
        return fillTextTemplate(getLocalizedString(key), values);
    }

    // The HUD of the current round. Tests that go through several rounds replace it, so helpers
    // and lambdas must read it when they run and not keep a copy.
    vmtest::RecordingHud* hud = nullptr;
};

TEST_F(MergeTest, ThePreviewGainFollowsRankAndLevelInDoublePrecision)
{
    // The 681 is deliberate, like the 289: 3.4 × 200 is 680 on paper, but the double lies a hair
    // above it and the gain is rounded up. Exact arithmetic would give 680 and fail here.
    struct {
        int target, material, level, gain;
    } cases[] = {
        {3, 5, 10, 2952}, {3, 3, 4, 681}, {5, 1, 1, 40}, {3, 3, 1, 200},
        {4, 3, 2, 289},  // 0.8 × 1.8 × 200 lies just above 288
    };
    for (const auto& c : cases)
        EXPECT_EQ(MMerge::experienceGain(c.target, c.material, c.level), c.gain)
            << c.target << " " << c.material << " lv" << c.level;
    // The rank comes in as text and is capped at 5, so "9" and "99" both give 5 while "3" stays as
    // it is.
    EXPECT_EQ(MMerge::previewRank("9"), 5);
    EXPECT_EQ(MMerge::previewRank("99"), 5);
    EXPECT_EQ(MMerge::previewRank("3"), 3);
}

TEST_F(MergeTest, CandidatesAreTheFreeSamuraiFilledFromTheirOwnKeys)
{
    MMerge* merge = openMerge();
    ASSERT_NE(merge, nullptr);
    // Of the six samurai only a and b are free, and a row holds three, so there is a single row.
    EXPECT_EQ(merge->getCandidateList()->getContainer()->getChildrenCount(), 1u);
    EXPECT_NE(candidate(merge, "a"), nullptr);
    EXPECT_NE(candidate(merge, "b"), nullptr);
    // The target is refused along with the three that are tied up: it cannot be fed to itself.
    for (const char* refused : {"t", "busy", "locked", "lined"})
        EXPECT_EQ(candidate(merge, refused), nullptr) << refused;
    EXPECT_EQ(text("m_pLabelExp", merge), "0");
    EXPECT_EQ(text("m_pLabelLevelNext", merge), "Lv.4>Lv.4");
    EXPECT_EQ(text("m_pLabelName", merge), "武田信玄");
    // This label shows the target's led. The record gives led, pow and int the different values
    // 31, 32 and 33, so a mixed-up figure would show.
    EXPECT_EQ(text("m_pLabelDefence", merge), "31");
}

// Follows one merge from the choice to the end of its effects. The seeded tutorial stands at 9,
// and this is why the confirm also sends a save of step 10.
TEST_F(MergeTest, ChosenMaterialsLeadTheStripAndTheMergeGoesWithTheTutorialSave)
{
    MMerge* merge = openMerge();
    ASSERT_NE(merge, nullptr);
    candidate(merge, "a")->activate();
    candidate(merge, "b")->activate();
    EXPECT_EQ(strip(merge), (std::vector<std::string> {"b", "a"}));
    // b: rank 5 on rank 4, level 10: 1.4 × 8.2 × 200 gives 2296; a: rank 3, level 2, 289.
    EXPECT_EQ(text("m_pLabelExp", merge), "2585");
    // The expected level comes from the experience table: the 330 the target already has plus the
    // 2585 previewed. A change to the table therefore does not break this line.
    EXPECT_EQ(text("m_pLabelLevelNext", merge),
        "Lv.4>Lv." + std::to_string(getSamuraiLevelForExp("3", 330 + 2585)));
    candidate(merge, "a")->activate();  // chosen again: out
    EXPECT_EQ(strip(merge), (std::vector<std::string> {"b"}));
    // Choosing a again puts it in front of b, which is why the request below lists a as "0" and b
    // as "1", the reverse of the strip seen first.
    candidate(merge, "a")->activate();

    merge->onButtonConfirm(nullptr);
    // The overlay goes up with the press itself, before any reply has been delivered.
    EXPECT_NE(merge->getChildByTag(128), nullptr);
    deliverReplies();
    const std::vector<vmtest::GatewayRequest> requests = gatewayRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].name, "samuraibase.samurai_merge");
    EXPECT_EQ(requests[0].params[0].stringOrEmpty(), "t");
    // The materials travel as an object keyed by position in the strip, not as an array.
    EXPECT_EQ(requests[0].params[1], JsonValue::parseString(R"({"0": "a", "1": "b"})"));
    EXPECT_EQ(requests[1].name, "tutorial.save_progress");
    EXPECT_EQ(requests[1].params[0]["tutorial"].intOrZero(), 10);
    // Merge and tutorial save are two calls in one HTTP body, so they reach the server together.
    EXPECT_EQ(server().server().gatewayBodies().size(), 1u) << "one envelope";
    EXPECT_FALSE(playerData()["samuri"].hasMember("a"));
    EXPECT_FALSE(playerData()["samuri"].hasMember("b"));
    EXPECT_EQ(playerData()["samuri"]["t"]["exp"].intOrZero(), 330 + 2585);
    // The merge says what it did: the samurai fed, the experience the
    // server gave, its level before and after.
    const std::string reached = std::to_string(playerData()["samuri"]["t"]["lv"].intOrZero());
    // Without a level gained, the figures before and after would be equal, and a message that
    // mixed them up would still pass.
    ASSERT_GT(playerData()["samuri"]["t"]["lv"].intOrZero(), 4);
    EXPECT_EQ(
        hud->messages, (std::vector<std::string> {doneText("ui_merge_done", "3", {"2585", "4", reached})}));
    // The expected message is built with the same template code as doneText uses. If the template
    // had no place for the experience, both sides would lack it and still match, so the figure is
    // looked for by itself.
    EXPECT_NE(hud->messages[0].find("2585"), std::string::npos) << hud->messages[0];
    EXPECT_NE(merge->getChildByTag(128), nullptr) << "kept through the effects";
    stepSeconds(2.1);
    EXPECT_EQ(merge->getChildByTag(128), nullptr);
    EXPECT_TRUE(strip(merge).empty());
    // No row is left: a and b are used up, and the target and the three tied-up samurai are still
    // not on offer.
    EXPECT_EQ(merge->getCandidateList()->getContainer()->getChildrenCount(), 0u);
    // So does the preview's place, until something is chosen again.
    EXPECT_EQ(text("m_pLabelExp", merge), "2585");
    EXPECT_EQ(text("m_pLabelLevelNext", merge), "Lv.4>Lv." + reached);
}

// What the merge tells follows the server's figures, not the preview's.
TEST_F(MergeTest, TheReportFollowsTheServersFiguresUntilSomethingIsChosenAgain)
{
    MMerge* merge = openMerge();
    ASSERT_NE(merge, nullptr);
    // This reply gives the target 340 experience where it had 330 and leaves its level alone. The
    // gain is then 10, far from the 289 the panel previewed, so the two sources cannot be
    // confused.
    handleRequest("samuraibase.samurai_merge", [](devserver::GatewayContext& context) {
        devserver::Changes changes(context);
        changes.set({"samuri", "t", "exp"}, 340);
        changes.remove({"samuri", "a"});
        return changes.reply();
    });
    candidate(merge, "a")->activate();
    EXPECT_EQ(text("m_pLabelExp", merge), "289") << "the preview";
    merge->onButtonConfirm(nullptr);
    deliverReplies();
    EXPECT_EQ(hud->messages, (std::vector<std::string> {doneText("ui_merge_done", "3", {"10", "4", "4"})}));
    stepSeconds(2.1);
    EXPECT_EQ(text("m_pLabelExp", merge), "10");
    // The level did not move, so the report reads 4 to 4, though it comes from the merge and not
    // from an empty strip.
    EXPECT_EQ(text("m_pLabelLevelNext", merge), "Lv.4>Lv.4");
    // A choice brings the preview back, and taking it out again leaves it.
    candidate(merge, "b")->activate();
    EXPECT_EQ(text("m_pLabelExp", merge), std::to_string(MMerge::experienceGain(4, 5, 10)));
    candidate(merge, "b")->activate();
    // Back to 0 and not to the 10 reported before: once something has been chosen, the report of
    // the last merge is gone for good.
    EXPECT_EQ(text("m_pLabelExp", merge), "0");
}

// The server refuses a target at the top level, which the experience would
// not raise: the merge says so, and the material stays.
TEST_F(MergeTest, ATargetAtTheTopLevelIsRefusedWithWordsSayingSo)
{
    JsonValue seeded = JsonValue::parseString(kMergeEvolutionPlayer);
    // Only the level is changed, to the top one; the experience stays at 330. The refusal thus
    // rests on the level.
    seeded["samuri"]["t"]["lv"] = 19;
    MMerge* merge = openMerge("t", seeded.toCompactString());
    ASSERT_NE(merge, nullptr);
    candidate(merge, "b")->activate();
    merge->onButtonConfirm(nullptr);
    deliverReplies();
    NUIAlert* alert = dynamic_cast<NUIAlert*>(merge->getChildByTag(1));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getLabelText()->getString(), getLocalizedString("sys_error5008"));
    EXPECT_TRUE(hud->messages.empty());
    EXPECT_TRUE(playerData()["samuri"].hasMember("b"));
    EXPECT_EQ(strip(merge), (std::vector<std::string> {"b"}));
}

TEST_F(MergeTest, NothingChosenSendsNothingAndAFailureKeepsTheStrip)
{
    MMerge* merge = openMerge();
    ASSERT_NE(merge, nullptr);
    merge->onButtonConfirm(nullptr);
    deliverReplies();
    EXPECT_TRUE(gatewayRequests().empty());
    // Replaces the server's own answer from here on. The error number picks the text: 1100 is
    // shown as the table's sys_error1100.
    handleRequest(
        "samuraibase.samurai_merge", [](devserver::GatewayContext&) { return devserver::failure(1100); });
    candidate(merge, "b")->activate();
    merge->onButtonConfirm(nullptr);
    deliverReplies();
    NUIAlert* alert = dynamic_cast<NUIAlert*>(merge->getChildByTag(1));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getLabelText()->getString(), getLocalizedString("sys_error1100"));
    // A failure takes the overlay down as soon as the reply is in. No time is stepped here, unlike
    // after a success, where the effects hold it for about two seconds.
    EXPECT_EQ(merge->getChildByTag(128), nullptr);
    EXPECT_EQ(strip(merge), (std::vector<std::string> {"b"}));
}

TEST_F(MergeTest, TheEmptyStripSaysWhereMaterialComesFromAndNoCandidateSaysWhy)
{
    // The merge buttons send nothing without material (above): the empty
    // strip says how to give it some, while there are candidates to give.
    const std::string choose = "点选上方的武将作为材料；\n「一键合成」放入三星及以下的武将。";
    MMerge* merge = openMerge();
    ASSERT_NE(merge, nullptr);
    EXPECT_EQ(listSays(merge->getMaterialStrip()), choose);
    EXPECT_EQ(listSays(merge->getCandidateList()), "");
    candidate(merge, "a")->activate();
    EXPECT_EQ(listSays(merge->getMaterialStrip()), "");
    candidate(merge, "a")->activate();
    EXPECT_EQ(listSays(merge->getMaterialStrip()), choose);
    // The first panel has to leave before the next is placed, since both would stand on the HUD
    // under tag 1000.
    merge->removeFromParentAndCleanup(true);

    // a and b locked too: nobody may be fed, and the list says why.
    seedPlayer(R"({"samuri": {"a": {"is_locked": 1}, "b": {"is_locked": 1}}})");
    merge = placeMerge();
    ASSERT_NE(merge, nullptr);
    EXPECT_EQ(listSays(merge->getCandidateList()),
        "没有可作为材料的武将：编队中、驻守中、任家臣或已锁定的武将不能作为材料。");
    // With nobody to choose, the strip's advice to tap a samurai above would be useless, so it
    // stays blank and only the candidate list speaks.
    EXPECT_EQ(listSays(merge->getMaterialStrip()), "");
}

// Takes the three ways out one after another. The HUD is emptied between them, so that what is
// found under a tag comes from the way just taken.
TEST_F(MergeTest, ClosingOpensTheReturnPanelNothingAfterEvolutionAndStepTwentyThreeInTheTutorial)
{
    // Records the calls made through the flow link while this object lives, so the tutorial step
    // is noted rather than run.
    vmtest::Installed<vmtest::RecordingFlowLink> flow;
    // A bare layer is enough for the tutorial's layout: the test only asks which node is handed to
    // the flow link.
    writePanel("tutorial.ccbi", R"({"root": {"class": "CCLayer"}})");
    MMerge* merge = openMerge();
    ASSERT_NE(merge, nullptr);
    // -2 stands for the vassal panel, which has to appear in the merge's place, at the same tag
    // and z-order.
    merge->setReturnPanel(-2);
    merge->onButtonCloseForm(nullptr);
    CCNode* back = hud->getChildByTag(1000);
    EXPECT_NE(dynamic_cast<MVassal*>(back), nullptr) << allLines();
    EXPECT_EQ(back ? back->getZOrder() : 0, 1000);
    hud->removeAllChildrenWithCleanup(true);

    merge = loadPanel<MMerge>("menu_merge.ccbi", hud);
    ASSERT_NE(merge, nullptr);
    merge->setSamurai("t");
    hud->addChild(merge, 1000, 1000);
    frames(1);
    merge->onButtonEvolution(nullptr);
    MSEvolution* evolution = dynamic_cast<MSEvolution*>(hud->getChildByTag(1000));
    ASSERT_NE(evolution, nullptr) << "nothing but the evolution panel";
    // The evolution panel is told which samurai it was opened from through its user object, which
    // holds the key.
    EXPECT_STREQ(static_cast<CCString*>(evolution->getUserObject())->getCString(), "t");
    // One child means that the merge has left and that no return panel was opened beside the
    // evolution.
    EXPECT_EQ(hud->getChildrenCount(), 1u);
    // The evolution panel's way out is the samurai list.
    evolution->onButtonCloseForm(nullptr);
    EXPECT_NE(dynamic_cast<MSamuriList*>(hud->getChildByTag(1000)), nullptr);
    hud->removeAllChildrenWithCleanup(true);

    merge = loadPanel<MMerge>("menu_merge.ccbi", hud);
    ASSERT_NE(merge, nullptr);
    merge->setSamurai("t");
    // Set before the panel joins the HUD, like the target, so that the first frame already shows
    // the tutorial's pointer node.
    merge->setTutorialMode(true);
    hud->addChild(merge, 1000, 1000);
    frames(1);
    EXPECT_TRUE(member("m_pNodeTutorial0", merge)->isVisible());
    merge->onButtonCloseForm(nullptr);
    CCNode* tutorial = hud->getChildByTag(1);
    ASSERT_NE(tutorial, nullptr);
    ASSERT_EQ(flow.count("runTutorialStep"), 1u);
    EXPECT_EQ(flow.calls()[0].objects[0], tutorial);
    EXPECT_EQ(flow.calls()[0].values[0], "23");
}

// Adds the care of the TZ variable to the merge fixture, whose HUD and layouts the evolution tests
// share. One test changes the zone of the whole process, which would otherwise carry over into the
// tests after it.
class EvolutionTest : public MergeTest {
protected:
    void TearDown() override
    {
        if (zone.empty())
            unsetenv("TZ");
        else
            setenv("TZ", zone.c_str(), 1);
        // Changing the variable is not enough: tzset makes the C library take up the restored
        // zone.
        tzset();
        MergeTest::TearDown();
    }
    void SetUp() override
    {
        // Copied into a string, because the pointer from getenv may not survive a later setenv. It
        // is saved before the base SetUp, so TearDown has the right value even if that fails.
        const char* tz = std::getenv("TZ");
        zone = tz ? tz : "";
        MergeTest::SetUp();
    }
    std::string zone;
};

TEST_F(EvolutionTest, ARecipeOpensAtItsFirstSecondInAnyTimeZone)
{
    // 2024-03-01 12:00:00 in UTC+8 is 04:00:00 UTC.
    const std::time_t now = 1709265600;
    // Recipe times are read as UTC+8 whatever the machine's zone. Read as local time under "UTC",
    // a noon opening would lie eight hours after `now` and the first check would fail.
    for (const char* tz : {"UTC", "America/New_York", "Asia/Tokyo"}) {
        setenv("TZ", tz, 1);
        tzset();
        // Both ends belong to the open span: a recipe is open in its first second and still in its
        // last. One second outside either end it is closed.
        EXPECT_TRUE(MSEvolution::isOpen("2024-03-01 12:00:00", "2024-03-02 00:00:00", now)) << tz;
        EXPECT_TRUE(MSEvolution::isOpen("2024-02-01 00:00:00", "2024-03-01 12:00:00", now)) << tz;
        EXPECT_FALSE(MSEvolution::isOpen("2024-03-01 12:00:01", "2024-03-02 00:00:00", now)) << tz;
        EXPECT_FALSE(MSEvolution::isOpen("2024-02-01 00:00:00", "2024-03-01 11:59:59", now)) << tz;
        // A time that cannot be parsed closes the recipe.
        EXPECT_FALSE(MSEvolution::isOpen("not a time", "2024-03-02 00:00:00", now)) << tz;
    }
}

// Walks through one evolution on its timeline: the card is up shortly after 2 s, the overlay gone
// by 3.05 s, the card gone by 3.65 s. The message comes last.
TEST_F(EvolutionTest, OnlyOpenRecipesAreListedAndTheResultCardComesAndGoes)
{
    seedPlayer(R"({"samuri": {"m1": {"sid": "1", "lv": 10}, "m2": {"sid": "3", "lv": 10}},
        "user": {"coin": 9000}})");
    startServer();
    // The recipes come from the test's table and not from the player's record, so this must be set
    // before the panel is loaded.
    DatModule::sharedDatModule()->_scombo = JsonValue::parseString(description("content/tables/scombo.json"));
    MSEvolution* evolution = loadPanel<MSEvolution>("menu_evolution.ccbi", hud);
    ASSERT_NE(evolution, nullptr) << allLines();
    hud->addChild(evolution, 1000, 1000);
    frames(1);
    ASSERT_EQ(evolution->getRecipes().size(), 2u) << "the 2019 recipe is closed";
    EXPECT_EQ(evolution->getRecipes()[0]["id"].stringOrEmpty(), "1");
    ASSERT_NE(evolution->getSelectedRow(), nullptr);
    // The recipe's price. Taken from the seeded 9000 coins, it leaves the 4000 checked after the
    // reply.
    EXPECT_EQ(text("m_pLabelCoin", evolution), "5000");

    evolution->onButtonEvolution(nullptr);
    deliverReplies();
    ASSERT_EQ(gatewayRequests().size(), 1u);
    EXPECT_EQ(gatewayRequests()[0].name, "samurai.samurai_evolution");
    EXPECT_EQ(gatewayRequests()[0].params[0].stringOrEmpty(), "1");
    EXPECT_EQ(playerData()["user"]["coin"].intOrZero(), 4000);
    EXPECT_FALSE(playerData()["samuri"].hasMember("m1"));
    EXPECT_EQ(hud->refreshes, 1);
    EXPECT_EQ(evolution->getRecipes().size(), 2u) << "the recipe stays listed";
    EXPECT_NE(evolution->getChildByTag(128), nullptr);
    stepSeconds(2.05);
    EXPECT_NE(evolution->resultCard(), nullptr) << "the card at 2 s";
    EXPECT_NE(evolution->getChildByTag(128), nullptr);
    stepSeconds(1.0);
    EXPECT_EQ(evolution->getChildByTag(128), nullptr) << "the overlay goes at 3 s";
    EXPECT_TRUE(hud->messages.empty()) << "nothing is said over the card";
    stepSeconds(0.6);
    EXPECT_EQ(evolution->resultCard(), nullptr) << "the card is gone after 3.5 s";
    // Then the HUD names what the evolution gave.
    EXPECT_EQ(hud->messages, (std::vector<std::string> {doneText("ui_evolution_done", "5")}));
}

// One press, one evolution: a second press on 进化, or on the other recipe,
// while the evolution is awaited or its card revealed sends nothing and
// chooses nothing, and the card shown is the recipe's the press evolved.
TEST_F(EvolutionTest, ASecondPressWhileAnEvolutionIsAwaitedOrRevealedDoesNothing)
{
    const char* const record = R"({"samuri": {"m1": {"sid": "1", "lv": 10}, "m2": {"sid": "3", "lv": 10}},
        "user": {"coin": 9000}})";
    seedPlayer(record);
    startServer();
    DatModule::sharedDatModule()->_scombo = JsonValue::parseString(description("content/tables/scombo.json"));
    for (const vmtest::SecondPress& press : vmtest::secondPresses()) {
        SCOPED_TRACE(press.what);
        // Each round spends m1 and 5000 coins, so the record is seeded afresh; the new HUD drops
        // the last round's panel and messages.
        seedPlayer(record);
        hud = vmtest::RecordingHud::create();
        run(hud);
        MSEvolution* evolution = loadPanel<MSEvolution>("menu_evolution.ccbi", hud);
        ASSERT_NE(evolution, nullptr) << allLines();
        hud->addChild(evolution, 1000, 1000);
        frames(1);
        CCArray* rows = evolution->getList()->getContainer()->getChildren();
        ASSERT_EQ(rows->count(), 2u);
        CCNode* chosen = evolution->getSelectedRow();
        // The first recipe is selected without a tap, so a change to the second could only come
        // from the second press.
        ASSERT_EQ(chosen, rows->objectAtIndex(0));
        CCNode* other = static_cast<CCNode*>(rows->objectAtIndex(1))->getChildByTag(0)->getChildByTag(4);
        // The server runs on through all rounds, so earlier requests are cleared to make the count
        // of one hold for this round alone.
        server().forgetRequests();
        pressTwice(vmtest::centreOf(member("m_pButtonEvolution", evolution)),
            vmtest::centreOf(other->getChildByTag(5)), press);
        EXPECT_EQ(evolution->getSelectedRow(), chosen) << "the other recipe was chosen";
        // The time until the second press has already passed, so it is taken off: each round looks
        // at 2.5 s after the first press, when the card is up and not yet gone.
        ASSERT_NO_FATAL_FAILURE(stepSecondsWithReplies(2.5 - press.after));
        CCNode* card = evolution->resultCard();
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(dynamic_cast<CCLabelTTF*>(card->getChildByTag(2)->getChildByTag(1))->getString(),
            samuraipanels::localized(samuraipanels::rowOf(samuraipanels::samuraiRows(), "5"), "Name"))
            << "the first recipe's result";
        // Brings the round to 4.5 s, well past the end of the card, so that a late second request
        // or message would have shown itself.
        ASSERT_NO_FATAL_FAILURE(stepSecondsWithReplies(2.0));
        const std::vector<vmtest::GatewayRequest> sent = gatewayRequests();
        EXPECT_EQ(sent.size(), 1u);
        for (const vmtest::GatewayRequest& request : sent)
            EXPECT_EQ(request.params[0].stringOrEmpty(), "1") << "the other recipe evolved";
        EXPECT_EQ(playerData()["user"]["coin"].intOrZero(), 4000);
        EXPECT_EQ(hud->messages, (std::vector<std::string> {doneText("ui_evolution_done", "5")}));
    }
}

TEST_F(EvolutionTest, AFailedTransferKeepsTheLiteralMessage)
{
    seedPlayer(R"({"samuri": {}})");
    startServer();
    DatModule::sharedDatModule()->_scombo = JsonValue::parseString(description("content/tables/scombo.json"));
    // A reply with result 0 and err -1. The panel answers it with its own fixed sentence, so the
    // text is compared with a literal and not with a sys_error entry.
    handleRequest("samurai.samurai_evolution",
        [](devserver::GatewayContext&) { return JsonValue::parseString(R"({"result": 0, "err": -1})"); });
    MSEvolution* evolution = loadPanel<MSEvolution>("menu_evolution.ccbi", hud);
    ASSERT_NE(evolution, nullptr);
    hud->addChild(evolution, 1000, 1000);
    frames(1);
    evolution->onButtonEvolution(nullptr);
    deliverReplies();
    NUIAlert* alert = dynamic_cast<NUIAlert*>(evolution->getChildByTag(1));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getLabelText()->getString(), std::string("进化失敗，請稍後再試"));
    EXPECT_EQ(evolution->getChildByTag(128), nullptr);
}

// The two counts have different sources. Owned is the number of kind 1 records in the player's
// samurai: x, y and z make 3, while w is kind 2. Got is read from the collection and is 7 from c1,
// not the sum of 9 with c2.
TEST_F(MergeTest, TheCardCountsOwnedSamuraiAndItsCloseResumesTheStore)
{
    vmtest::Installed<vmtest::RecordingShopLink> shop;
    seedPlayer(R"({"samuri": {"x": {"sid": "1"}, "y": {"sid": "1"}, "z": {"sid": "1"}, "w": {"sid": "2"}},
        "samurai_collect": {"c1": {"sid": "1", "num": 7}, "c2": {"sid": "1", "num": 2}}})");
    startServer();
    MIllustrationInfo* card = loadPanel<MIllustrationInfo>("menu_illustration_info.ccbi", hud);
    ASSERT_NE(card, nullptr) << allLines();
    // The store setting is made before the card is added, and the kind to show is given only once
    // the card stands on the HUD.
    ASSERT_TRUE(SamuraiLinks::get().setSamuraiCardStoreTutorial(card, false, true));
    hud->addChild(card, 1, 1);
    ASSERT_TRUE(SamuraiLinks::get().showSamuraiCard(card, "1"));
    frames(1);
    EXPECT_EQ(text("m_plabelCntOwn", card), "3");
    EXPECT_EQ(text("m_plabelCntGot", card), "7") << "the first entry in key order";
    EXPECT_EQ(text("m_pLabelName", card), "今川义元");
    EXPECT_FALSE(member("m_pLabelSkill3", card)->isVisible()) << "kind 1 has no third skill";
    card->onButtonCloseForm(nullptr);
    EXPECT_EQ(shop.operations(), (std::vector<std::string> {"showStoreTutorialShadow"}));
    // The store's shadow is asked for on the HUD that held the card, and the card itself has left
    // it.
    EXPECT_EQ(shop.calls()[0].objects[0], hud);
    EXPECT_EQ(hud->getChildByTag(1), nullptr);
}

TEST_F(EvolutionTest, RepliesAfterTheirPanelLeftTouchNothingFreed)
{
    seedPlayer(kMergeEvolutionPlayer);
    startServer();
    DatModule::sharedDatModule()->_scombo = JsonValue::parseString(description("content/tables/scombo.json"));
    // Every run ends with its panel or its whole screen gone, so each one starts with a new record
    // and a new HUD.
    const auto fresh = [this](const char* seed) {
        seedPlayer(seed);
        hud = vmtest::RecordingHud::create();
        run(hud);
    };
    const auto merge = [this, fresh]() -> CCNode* {
        fresh(kMergeEvolutionPlayer);
        return placeMerge();
    };
    const auto evolution = [this, fresh]() -> CCNode* {
        fresh(R"({"samuri": {"m1": {"sid": "1", "lv": 10}, "m2": {"sid": "3", "lv": 10}},
            "user": {"coin": 9000}})");
        MSEvolution* panel = loadPanel<MSEvolution>("menu_evolution.ccbi", hud);
        if (panel) {
            hud->addChild(panel, 1000, 1000);
            frames(1);
        }
        return panel;
    };
    // Two materials, merged; the tutorial's save goes with it.
    const auto merged = [](CCNode* node) {
        // The sweep passes the opened panel as a plain node. The cast is right because each row of
        // the table pairs this step with the opener that builds a merge.
        auto* panel = static_cast<MMerge*>(node);
        candidate(panel, "a")->activate();
        candidate(panel, "b")->activate();
        panel->onButtonConfirm(nullptr);
    };
    const auto evolved = [](CCNode* panel) { static_cast<MSEvolution*>(panel)->onButtonEvolution(nullptr); };
    const auto closeMerge = [](CCNode* panel) { static_cast<MMerge*>(panel)->onButtonCloseForm(nullptr); };
    const auto closeEvolution = [](CCNode* panel) {
        static_cast<MSEvolution*>(panel)->onButtonCloseForm(nullptr);
    };
    // Each row gives a label, the request whose reply is to come late, how to open the panel, what
    // sends the request and how to leave. The second row needs the seeded tutorial at 9, for only
    // then does the merge send a save.
    sweepLateReplies({
        {"a merge, the panel closed", "samuraibase.samurai_merge", merge, merged, closeMerge},
        {"a merge's tutorial save, the screen gone", "tutorial.save_progress", merge, merged, leaveScene()},
        {"an evolution, the panel closed", "samurai.samurai_evolution", evolution, evolved, closeEvolution},
        {"an evolution, the screen gone", "samurai.samurai_evolution", evolution, evolved, leaveScene()},
    });
}

// The candidates (the sacrifice's and the experience cards' rows too) and
// the strip of chosen materials hear a drag that starts on a button.
TEST_F(MergeTest, ADragThatStartsOnACandidateOrAMaterialScrollsItsList)
{
    MMerge* merge = openMerge();
    ASSERT_NE(merge, nullptr);
    // The candidates scroll up and down, so the drag is vertical; the strip below lies flat and is
    // dragged sideways.
    expectRowButtonDragsList(merge->getCandidateList(), CCPoint(0, 100));

    // The strip has no buttons until something is chosen, so two materials are put in for the drag
    // to start on.
    candidate(merge, "a")->activate();
    candidate(merge, "b")->activate();
    ASSERT_EQ(strip(merge).size(), 2u);
    expectRowButtonDragsList(merge->getMaterialStrip(), CCPoint(-100, 0));
}

TEST_F(EvolutionTest, ADragThatStartsOnARecipeScrollsTheList)
{
    seedPlayer(R"({"samuri": {"m1": {"sid": "1", "lv": 10}}, "user": {"coin": 9000}})");
    startServer();
    DatModule::sharedDatModule()->_scombo = JsonValue::parseString(description("content/tables/scombo.json"));
    MSEvolution* evolution = loadPanel<MSEvolution>("menu_evolution.ccbi", hud);
    ASSERT_NE(evolution, nullptr) << allLines();
    hud->addChild(evolution, 1000, 1000);
    frames(2);
    // The drag begins on a recipe's button and must move the list rather than be kept by the
    // button.
    expectRowButtonDragsList(evolution->getList(), CCPoint(0, 100));
}

}  // namespace
