// The tutorial overlay on the city HUD: the speaking side and text of every
// step with the pop-in, the pointer groups on the screen's corners and their
// pulse, the three request steps against the in-process development server
// with their replies, the end of the tutorial, the buttons that hand over to
// other panels, and the main form's menu on entering.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/actions/CCActionInterval.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/scene/CCDirector.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"
#include "game/city/hud/CMMain.h"
#include "game/city/hud/city_hud_test.h"
#include "game/flow/tutorial/CMTutorial.h"
#include "game/flow/tutorial/TutorialNavigation.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/plugins/desktop/DesktopAnalytics.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/CityLink.h"
#include "game/ui/links/RewardsLink.h"
#include "game/ui/links/SamuraiLink.h"
#include "game/ui/links/ShopLink.h"
#include "game/ui/scenes/TransitionScene.h"

using namespace engine;
using namespace engine::extension;
using citytest::classOf;
using JsonBox::JsonValue;

namespace {

// What the overlay asked of the features it hands over to: (panel class,
// flag) in call order, and the hosts whose store arrow it showed.
struct Handovers {
    // Three recorders append to this one list, so it also keeps the order of calls across
    // different features.
    std::vector<std::pair<std::string, std::string>> flags;
    std::vector<CCNode*> arrows;
};

// Stands in for the store's feature: it answers true as if the panel had taken the mode, and notes
// the call in the fixture's shared list instead of changing the panel.
class RecordingShop : public ShopLink {
public:
    explicit RecordingShop(Handovers& h) : handovers(h) { }
    bool setStoreTutorialPart(CCNode* store, StoreTutorial part) override
    {
        // The enumerator's value is the index, so the names must stay in the order of
        // StoreTutorial: the part with value 0 is noted as "tutorialOpenMode". An enumerator added
        // there needs a name here, or the lookup runs past the array.
        const char* names[] = {"tutorialOpenMode", "tutorialItemMode", "tutorialFiveMode"};
        handovers.flags.emplace_back(classOf(store), names[static_cast<int>(part)]);
        return true;
    }
    bool showStoreTutorialArrow(CCNode* store) override
    {
        handovers.arrows.push_back(store);
        return true;
    }
    bool setBagRewardTutorialMode(CCNode* panel, bool on) override
    {
        // Switching the mode off is answered but not noted, so a test comparing the list sees just
        // the modes that were switched on.
        if (on)
            handovers.flags.emplace_back(classOf(panel), "tutorialMode");
        return true;
    }
    // Held by reference: the list belongs to the fixture and must outlive the recorder.
    Handovers& handovers;
};

// Notes the samurai list's and the formation's modes in the same shared list. The class name
// recorded with each flag tells them apart, since the formation's flag "tutorialMode" is also used
// by other panels.
class RecordingSamurai : public SamuraiLink {
public:
    explicit RecordingSamurai(Handovers& h) : handovers(h) { }
    bool setSamuraiListTutorialMode(CCNode* list, SamuraiListTutorial part) override
    {
        // The first two names differ by one letter and stand for two different parts, so neither
        // spelling may be "corrected" to the other. As in the shop recorder, the order follows the
        // enumerators.
        const char* names[] = {"tutorialSamuraiMode", "tutorialSamuriMode", "tutorialMergeMode"};
        handovers.flags.emplace_back(classOf(list), names[static_cast<int>(part)]);
        return true;
    }
    bool setFormationTutorialMode(CCNode* formation, bool on) override
    {
        if (on)
            handovers.flags.emplace_back(classOf(formation), "tutorialMode");
        return true;
    }
    Handovers& handovers;
};

// Records the achievement panel under the flag "tutorialMode", which the shop recorder also uses
// for the bag reward. Comparing the flag alone would not tell the two panels apart.
class RecordingRewards : public RewardsLink {
public:
    explicit RecordingRewards(Handovers& h) : handovers(h) { }
    bool setAchievementTutorialMode(CCNode* panel, bool on) override
    {
        if (on)
            handovers.flags.emplace_back(classOf(panel), "tutorialMode");
        return true;
    }
    Handovers& handovers;
};

// The city map's units, named by their building keys.
class RecordingCity : public CityLink {
public:
    std::vector<CCNode*> buildingUnits(CCNode* node) override
    {
        // Units are handed out for the core node alone. A caller that passes some other node, such
        // as the HUD, gets an empty list, so a level-up recorded below shows that the right node
        // was asked.
        std::vector<CCNode*> found;
        if (node == core) {
            for (const auto& unit : units)
                found.push_back(unit.first);
        }
        return found;
    }
    std::string buildingKeyOf(CCNode* unit) override
    {
        // Searched by address and in list order. Several units may share one key, but a unit that
        // is not in the list has the empty key.
        for (const auto& entry : units) {
            if (entry.first == unit)
                return entry.second;
        }
        return std::string();
    }
    bool playLevelUpEffect(CCNode* unit) override
    {
        // No effect is played; the order of the calls is what a test compares.
        levelUps.push_back(unit);
        return true;
    }
    // The test must set this to the node its HUD sits on, otherwise buildingUnits finds nothing.
    CCNode* core = nullptr;
    std::vector<std::pair<CCNode*, std::string>> units;
    std::vector<CCNode*> levelUps;
};

// The player of the request steps: every building the tutorial touches is
// due, the headquarters can pay its next level.
const char kTutorialPlayer[] = R"({
    "user": {"coin": 50000, "population": 120},
    "city": {"hq": {"lv": 2, "estimated": 0}, "house": {"lv": 1, "next_collect_time": 0},
             "barrack": {"lv": 3, "next_collect_time": 0}, "temple": {"lv": 1}},
    "tutorial": {"tutorial": 5}})";

// Puts the real overlay on a real HUD, with recorders in place of the shop, samurai and rewards
// features. Tests without requests call enterCity, those with requests startWithPlayer;
// openOverlay then places an overlay at a step, and the test taps its buttons and reads the
// recorders, the HUD or the server's request list.
class TutorialTest : public citytest::CityHudTest {
protected:
    void SetUp() override
    {
        CityHudTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so without this
        // check the setup would carry on with a half-built fixture.
        if (HasFatalFailure())
            return;
        // The wrapper is needed for the same reason: an ASSERT inside copyContent ends
        // copyContent, not SetUp.
        ASSERT_NO_FATAL_FAILURE(copyContent("ui/tutorial.plist"));
        ASSERT_NO_FATAL_FAILURE(copyContent("ui/tutorial.png"));
        writePanel("tutorial.ccbi", description("content/layouts/flow/tutorial.json"));
        writePanel(
            "menu_level_list_shadow.ccbi", description("content/layouts/flow/menu_level_list_shadow.json"));
        registerTutorialNavigation();
        loaders()->registerLoader("CMTutorial", CMTutorialLoader::create());
        // The links keep pointers to members of this fixture, so the recorders must be taken out
        // before the fixture is destroyed.
        ShopLinks::install(&shopLink);
        SamuraiLinks::install(&samuraiLink);
        RewardsLinks::install(&rewardsLink);
    }
    void TearDown() override
    {
        SamuraiLinks::install(nullptr);
        // This flag is static and outlives the test. Tests here close the menu, and the next one
        // expects to find it open.
        CMMain::scrollMenuClosed = false;
        CityHudTest::TearDown();
    }

    // The HUD on a core node, as the city holds it.
    CityHud* enterCity(const std::string& player)
    {
        // The player's data is in place before the HUD is created, so the HUD is built for this
        // player.
        setPlayer(player);
        core = CCNode::create();
        hud = CityHud::create();
        if (!hud)
            return nullptr;
        // The HUD is attached before the core runs, so it enters the stage together with its
        // parent.
        core->addChild(hud, 1, 1);
        run(core);
        return hud;
    }
    // An overlay loaded for the HUD, at `step`, off the stage.
    CMTutorial* loadOverlay(int step)
    {
        // EXPECT with a null check is used because ASSERT returns without a value and so cannot
        // stand in a function that returns a pointer. Callers assert the result themselves.
        CMTutorial* overlay = loadPanel<CMTutorial>("tutorial.ccbi", hud);
        EXPECT_NE(overlay, nullptr) << allLines();
        if (overlay)
            overlay->runStep(step);
        return overlay;
    }
    // The same on `parent`, by default the HUD where it resumes.
    CMTutorial* openOverlay(int step, CCNode* parent = nullptr)
    {
        // The step runs before the overlay is added to its parent. This order matters for the
        // tests on entering: the overlay already has its step when it enters, and sets the main
        // form's menu by it.
        CMTutorial* overlay = loadOverlay(step);
        if (overlay)
            (parent ? parent : hud)->addChild(overlay, CityHud::kTutorialZOrder, CityHud::kTutorialTag);
        return overlay;
    }
    CCNode* group(const char* name, CMTutorial* overlay) { return member(name, overlay); }
    // The nearest and farthest x `node` reaches over `count` frames.
    std::pair<float, float> swing(CCNode* node, int count)
    {
        // Both ends start at the current x and are widened after each frame. A node resting at 200
        // that moves out to 210 and back gives (200, 210). Positions between two frames are not
        // seen, so the ends can be short by one frame's movement.
        std::pair<float, float> range(node->getPositionX(), node->getPositionX());
        for (int i = 0; i < count; ++i) {
            frames(1);
            range.first = std::min(range.first, node->getPositionX());
            range.second = std::max(range.second, node->getPositionX());
        }
        return range;
    }
    // A pulse moves at most this far in one frame (back: 10 points in 15).
    static constexpr float kOneFrame = 0.7f;
    // The button of a pointer group.
    static CCMenuItem* buttonOf(CCNode* group) { return vmtest::findFirst<CCMenuItem>(group); }
    // Null when the HUD has no main form under this tag; the HUD itself must exist.
    CMMain* form() const { return dynamic_cast<CMMain*>(hud->getChildByTag(CityHud::kMainFormTag)); }
    std::vector<std::string> hudMessages() const
    {
        std::vector<std::string> texts;
        // Children of the stack that are not labels are skipped, so the result holds the texts
        // alone, in the order of the children.
        for (CCNode* line : vmtest::childrenOf(hud->getChildByTag(NUIHud::kMessageStackTag))) {
            if (CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(line))
                texts.push_back(label->getString());
        }
        return texts;
    }
    // The server starts with the player's record merged with `json`.
    void startWith(const std::string& json)
    {
        // The record is seeded before the server starts, because the server loads it then. The
        // copy taken afterwards is the player as loaded, before a test's requests change it.
        seedPlayer(json);
        startServer();
        serverPlayer = playerData();
    }
    // A city entered with the player the server loaded.
    void enterWithServerPlayer()
    {
        // The city is entered with an empty record, which replaces the client's player data. That
        // is why the kept copy is put back on the next line, after entering and not before.
        ASSERT_NE(enterCity("{}"), nullptr);
        DatModule::sharedDatModule()->_userDataServer = serverPlayer;
        // Requests recorded up to here are dropped, so a test can count exactly what its own steps
        // sent.
        server().forgetRequests();
    }
    void startWithPlayer(const std::string& json)
    {
        // The two halves are separate so that a test can start the server once and then enter a
        // fresh city several times with the same starting player.
        startWith(json);
        enterWithServerPlayer();
    }

    // Filled by startWith and read by enterWithServerPlayer. A test that skips startWith must not
    // call the latter, as it would put an unset record in place.
    JsonValue serverPlayer;
    // Plain pointers without ownership: the running scene keeps the core and the core keeps the
    // HUD, so both dangle once that scene is gone.
    CCNode* core = nullptr;
    CityHud* hud = nullptr;
    // Declared before the three links that refer to it: members are built in this order and
    // destroyed in reverse, so the list exists for as long as they do.
    Handovers handovers;
    RecordingShop shopLink {handovers};
    RecordingSamurai samuraiLink {handovers};
    RecordingRewards rewardsLink {handovers};
};

// ------------------------------------------------------------ the steps

TEST_F(TutorialTest, EveryStepSpeaksOnItsSideWithItsTextAndStepsPastTheTableEndTheTutorial)
{
    startWithPlayer(kTutorialPlayer);
    // The side and text key of steps 0 to 24; every later step is the end,
    // on the left.
    const struct {
        // True when the right side speaks. A null key marks a step that sets no text, and the
        // row's index is the step's number.
        bool right;
        const char* key;
    } table[] = {{false, "tutorail_1001002"}, {false, "tutorail_1001003"}, {false, nullptr},
        {true, "tutorail_1001004"}, {false, nullptr}, {false, "tutorail_1001005"},
        {false, "tutorail_1001005"}, {true, "tutorail_1001006"}, {false, "tutorail_1001007"},
        {true, "tutorail_1001008"}, {true, "tutorail_1001009"}, {false, "tutorail_1001010"},
        {false, "tutorail_1001011"}, {false, "tutorail_1001012"}, {false, "tutorail_1001013"},
        {true, "tutorail_1001014"}, {true, "tutorail_1001015"}, {true, "tutorail_1001016"},
        {true, "tutorail_1001017"}, {true, "tutorail_1001017"}, {true, "tutorail_1001018"},
        {false, "tutorail_1001019"}, {false, "tutorail_1001020"}, {false, "tutorail_1001021"},
        {false, "tutorail_1001022"}};
    // Runs past the 25 rows on purpose: steps 25 to 30 have no row and exercise the end of the
    // tutorial six times.
    for (int step = 0; step <= 30; ++step) {
        SCOPED_TRACE(step);
        // Off the stage, so no step hands over to anything but the links.
        CMTutorial* overlay = loadOverlay(0);
        ASSERT_NE(overlay, nullptr);
        // Step 0 has already run on this new overlay, so its text stands on the left side before
        // the step under test starts.
        overlay->runStep(step);
        EXPECT_EQ(overlay->getStep(), step);
        // The bound is tested first because the table ends at row 24; without it, step 25 would
        // read past the end.
        const bool right = step < 25 && table[step].right;
        CCNode* left = member("m_pNodeDialogueLeft", overlay);
        CCNode* rightNode = member("m_pNodeDialogueRight", overlay);
        ASSERT_TRUE(left && rightNode);
        EXPECT_EQ(rightNode->isVisible(), right);
        EXPECT_EQ(left->isVisible(), !right);
        CCLabelTTF* label = member<CCLabelTTF>(right ? "m_pLabelTextRight" : "m_pLabelTextLeft", overlay);
        ASSERT_NE(label, nullptr);
        // Steps without a text keep the one step 0 gave the left side.
        const char* key = step < 25 && table[step].key ? table[step].key : "tutorail_1001002";
        EXPECT_EQ(std::string(label->getString()), getLocalizedString(key));
    }
    deliverReplies();
    // Each step from 25 on saved the end of the tutorial, and only that.
    const std::vector<vmtest::GatewayRequest> requests = gatewayRequests();
    // One request for each of the steps 25 to 30. A save sent by an earlier step would raise the
    // count.
    ASSERT_EQ(requests.size(), 6u);
    for (const vmtest::GatewayRequest& request : requests) {
        EXPECT_EQ(request.name, "tutorial.save_progress");
        EXPECT_EQ(request.params[0]["tutorial"].intOrZero(), 11);
    }
}

// Checks when the pop-in starts and when it does not: it runs when the speaking side changes, and
// two left steps in a row leave the dialogue at full size with no action on it.
TEST_F(TutorialTest, ASideChangePopsTheDialogueInWhileTwoLeftStepsDoNotReplayIt)
{
    ASSERT_NE(enterCity(""), nullptr);
    CMTutorial* overlay = openOverlay(0);
    ASSERT_NE(overlay, nullptr);
    CCNode* left = member("m_pNodeDialogueLeft", overlay);
    CCNode* right = member("m_pNodeDialogueRight", overlay);
    ASSERT_TRUE(left && right);
    // Read before a frame passes, so this is the scale the step sets at once and from which the
    // growth begins.
    EXPECT_FLOAT_EQ(left->getScale(), CMTutorial::kPopInScale);
    EXPECT_EQ(left->getZOrder(), 1);
    frames(5);
    EXPECT_FLOAT_EQ(left->getScale(), 1.0f);

    overlay->runStep(1);
    EXPECT_FLOAT_EQ(left->getScale(), 1.0f) << "a second left step pops nothing in";
    // The scale alone would not prove it: an action that has just been started might not have
    // changed the scale yet.
    EXPECT_EQ(left->numberOfRunningActions(), 0u);
    EXPECT_EQ(std::string(member<CCLabelTTF>("m_pLabelTextLeft", overlay)->getString()),
        getLocalizedString("tutorail_1001003"));

    overlay->runStep(3);
    EXPECT_FALSE(left->isVisible());
    EXPECT_TRUE(right->isVisible());
    EXPECT_FLOAT_EQ(right->getScale(), CMTutorial::kPopInScale);
    EXPECT_EQ(right->getZOrder(), 1);
    // Sampled twice on purpose. After two frames the dialogue is still smaller than full size,
    // after four it is done, so both a jump to full size and a slow growth would fail.
    frames(2);
    EXPECT_LT(right->getScale(), 1.0f);
    frames(2);
    EXPECT_FLOAT_EQ(right->getScale(), 1.0f) << "grown in 0.05 s";
}

TEST_F(TutorialTest, PointerGroupsSitOnTheScreensCornersOfAWideOverlayAndPulseByTenPoints)
{
    ASSERT_NE(enterCity(""), nullptr);
    CMTutorial* overlay = openOverlay(0);
    // The groups must follow the visible window, not the overlay's own edges. The overlay is
    // widened after loading, and each step run below places its group anew from the new size.
    ASSERT_NE(overlay, nullptr);
    // 88 points wider than the window on each side, as on a wide screen.
    overlay->setContentSize(CCSize(1136.0f, 640.0f));

    overlay->runStep(6);
    CCNode* formation = group("m_pNodeForceFormation", overlay);
    ASSERT_NE(formation, nullptr);
    EXPECT_TRUE(formation->isVisible());
    // The window's right edge in the overlay's coordinates: 1136 - 88 = 1048. A group placed on
    // the overlay's own corner would be at 1136.
    EXPECT_FLOAT_EQ(formation->getPositionX(), 1048.0f);
    EXPECT_FLOAT_EQ(formation->getPositionY(), 0.0f);

    overlay->runStep(12);
    EXPECT_FALSE(formation->isVisible());
    CCNode* hq = group("m_pNodeForceHQ", overlay);
    ASSERT_NE(hq, nullptr);
    EXPECT_TRUE(hq->isVisible());
    // The top left corner of the window: 88 points in from the overlay's left edge, and the full
    // height of 640.
    EXPECT_FLOAT_EQ(hq->getPositionX(), 88.0f);
    EXPECT_FLOAT_EQ(hq->getPositionY(), 640.0f);
    // Step 12 waits for the group's own button, so the button for the next step must not be on
    // offer.
    EXPECT_FALSE(member("m_pNodeNext", overlay)->isVisible());

    // The dialogues pop in at the screen's edges too.
    overlay->runStep(15);
    EXPECT_FLOAT_EQ(member("m_pNodeDialogueRight", overlay)->getPositionX(), 1048.0f);
    overlay->runStep(21);
    EXPECT_FLOAT_EQ(member("m_pNodeDialogueLeft", overlay)->getPositionX(), 88.0f);

    overlay->runStep(15);
    CCNode* pointer = group("m_pNodeForceHouse", overlay)->getChildByTag(0);
    ASSERT_NE(pointer, nullptr);
    // The rest position is read before a frame passes, while the pulse has not moved the pointer
    // yet.
    const float rest = pointer->getPositionX();
    const std::pair<float, float> range = swing(pointer, 90);
    // The pointer is seen once a frame, so the sampled ends may miss the true ones by one frame's
    // movement: 10 points in 15 frames is about 0.67, just under kOneFrame. Going beyond the far
    // end is held to the much tighter 0.001.
    EXPECT_NEAR(range.first, rest, kOneFrame);
    EXPECT_NEAR(range.second, rest + CMTutorial::kPulseDistance, kOneFrame);
    EXPECT_LE(range.second, rest + CMTutorial::kPulseDistance + 0.001f);
    // Shown again, the group keeps its one pulse.
    overlay->runStep(15);
    // A second pulse on top of the first would add its movement and carry the pointer past the far
    // end.
    EXPECT_LE(swing(pointer, 90).second, rest + CMTutorial::kPulseDistance + 0.001f);
}

// ------------------------------------------------------------ the request steps

TEST_F(TutorialTest, RequestStepsSendTheGameRequestAndTheProgressInOneBatchBehindTheLoadingOverlay)
{
    // Each row gives the step, the group whose button is tapped, the request it sends, that
    // request's single parameter (null for none) and the progress saved with it. Row one: step 13
    // sends "hq.upgrade" without parameters, then saves 6.
    const struct {
        int step;
        const char* group;
        const char* request;
        const char* parameter;
        int progress;
    } rows[] = {
        {13, "m_pNodeForceUpgrade", "hq.upgrade", nullptr, 6},
        {16, "m_pNodeForceHouseCollect", "house.collect", nullptr, 7},
        {19, "m_pNodeForceBarrackCollect", "barrack.collect", "free", 8},
    };
    startWithPlayer(kTutorialPlayer);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.request);
        // The server is shared by the rows, so the requests of the previous row must go before
        // this row's two are counted.
        server().forgetRequests();
        CMTutorial* overlay = openOverlay(row.step);
        ASSERT_NE(overlay, nullptr);
        // One frame passes with the overlay on the stage before its button is tapped.
        frames(1);
        CCNode* button = buttonOf(group(row.group, overlay));
        ASSERT_NE(button, nullptr);
        tap(button);
        // Looked up before the replies are delivered, since they take the loading overlay away
        // again.
        CCNode* loading = overlay->getChildByTag(LoadingLayer::kLoadingOverlayTag);
        ASSERT_NE(dynamic_cast<LoadingLayer*>(loading), nullptr);
        EXPECT_EQ(loading->getZOrder(), 1);
        EXPECT_FLOAT_EQ(loading->getPositionX(), 0.0f);
        EXPECT_FLOAT_EQ(loading->getPositionY(), 0.0f);

        deliverReplies();
        const std::vector<vmtest::GatewayRequest> requests = gatewayRequests();
        // Exactly two, and their order counts: the game's request comes first and the save second,
        // so the indices below are fixed.
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].name, row.request);
        EXPECT_EQ(requests[0].params.arrayOrEmpty().size(), row.parameter ? 1u : 0u);
        if (row.parameter)
            EXPECT_EQ(requests[0].params[0].stringOrEmpty(), row.parameter);
        EXPECT_EQ(requests[1].name, "tutorial.save_progress");
        EXPECT_EQ(requests[1].params[0]["tutorial"].intOrZero(), row.progress);
        EXPECT_EQ(overlay->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
        EXPECT_EQ(overlay->getChildByTag(CMTutorial::kAlertTag), nullptr) << "both succeeded";
        // The replies move the overlay one step on, for example from 13 to 14. This number is not
        // the saved progress, which is 6 for the same row.
        EXPECT_EQ(overlay->getStep(), row.step + 1);
        EXPECT_EQ(playerData()["tutorial"]["tutorial"].intOrZero(), row.progress);
        // Each row opens its overlay under the same tag on the HUD, so the old one has to leave
        // first.
        overlay->removeFromParentAndCleanup(true);
    }
}

TEST_F(TutorialTest, OnlyHouseResultOneCollectsWhileSaveResultTwoCountsAsSavedAndTextsAreNoFormats)
{
    startWithPlayer(kTutorialPlayer);
    // A text of the table with markers printf would misread.
    DatModule* data = DatModule::sharedDatModule();
    // The loaded table is changed in memory, through a reference to its rows; a copy would leave
    // the lookup with the old text.
    for (JsonValue& row : data->_stringList["StringList"]["String"].arrayRef()) {
        if (row["ID"].stringOrEmpty() == "item_hint_074")
            row["string_sc"] = "%s took %d coins, 100%% of %x";
    }
    // Rebuilt after the rows were changed and before the overlay looks the text up by its id.
    DatModule::buildIdIndex(data->_stringList);

    CMTutorial* overlay = openOverlay(16);
    ASSERT_NE(overlay, nullptr);
    frames(1);
    tap(buttonOf(group("m_pNodeForceHouseCollect", overlay)));
    deliverReplies();
    // Of the markers, %d takes the 100 coins collected and %% becomes a single %, while %s and %x
    // stay as they are. Passing the text to printf would read arguments that do not exist.
    EXPECT_EQ(hudMessages(), std::vector<std::string> {"%s took 100 coins, 100% of %x"});
    EXPECT_EQ(overlay->getChildByTag(CMTutorial::kAlertTag), nullptr);
    EXPECT_EQ(overlay->getStep(), 17);

    // Replaces the server's own answer from here on. The reply still carries coins, so it is the
    // result of 2, and not missing data, that must stop the collection.
    handleRequest("house.collect", [](devserver::GatewayContext&) {
        return JsonValue::parseString(R"({"result": 2, "data": {"coin": 500}})");
    });
    handleRequest("tutorial.save_progress",
        [](devserver::GatewayContext&) { return JsonValue::parseString(R"({"result": 2})"); });
    // The first collection left this overlay at step 17; it is put back to 16 to send the same
    // pair of requests again.
    overlay->runStep(16);
    tap(buttonOf(group("m_pNodeForceHouseCollect", overlay)));
    deliverReplies();
    EXPECT_NE(dynamic_cast<NUIAlert*>(overlay->getChildByTag(CMTutorial::kAlertTag)), nullptr)
        << "a result of 2 collects nothing";
    // Still the one message of the first collection: the refused one adds none.
    EXPECT_EQ(hudMessages().size(), 1u);
    EXPECT_EQ(overlay->getStep(), 17) << "the tutorial goes on all the same";
    // The save answered 2: taken as saved, the progress merged from the
    // request (the server's record was not touched).
    EXPECT_EQ(playerData()["tutorial"]["tutorial"].intOrZero(), 7);
}

TEST_F(TutorialTest, ABarrackCollectionShowsTheRecruitsMovesToStep20AndOpensTheMenu)
{
    startWithPlayer(kTutorialPlayer);
    ASSERT_NE(form(), nullptr);
    // The menu starts open, so it is closed first; otherwise the last check would pass without the
    // overlay doing anything.
    form()->toggleScrollMenu();
    ASSERT_FALSE(form()->isScrollMenuOpen());
    CMTutorial* overlay = openOverlay(19);
    ASSERT_NE(overlay, nullptr);
    frames(1);
    tap(buttonOf(group("m_pNodeForceBarrackCollect", overlay)));
    deliverReplies();
    // The player starts with 120, so the collection brought 30 soldiers, the same number the
    // message names.
    EXPECT_EQ(playerData()["user"]["population"].intOrZero(), 150);
    EXPECT_EQ(hudMessages(), std::vector<std::string> {"新招募了30名士兵。"});
    EXPECT_EQ(overlay->getStep(), 20);
    EXPECT_TRUE(form()->isScrollMenuOpen());
}

TEST_F(TutorialTest, AFailedOrRefusedRequestShowsItsAlertAndStillAdvances)
{
    startWithPlayer(kTutorialPlayer);
    // Both requests of the batch are refused, which shows that each reply is handled for itself
    // and that one failure does not hide the other.
    handleRequest("hq.upgrade",
        [](devserver::GatewayContext&) { return JsonValue::parseString(R"({"result": 0, "data": 1100})"); });
    handleRequest("tutorial.save_progress",
        [](devserver::GatewayContext&) { return JsonValue::parseString(R"({"result": 0, "data": 1100})"); });
    CMTutorial* overlay = openOverlay(13);
    ASSERT_NE(overlay, nullptr);
    frames(1);
    tap(buttonOf(group("m_pNodeForceUpgrade", overlay)));
    deliverReplies();
    EXPECT_EQ(overlay->getStep(), 14);
    EXPECT_EQ(overlay->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
    // All alerts are gathered because a lookup by tag returns a single child and could not tell
    // one alert from two.
    EXPECT_EQ(vmtest::findAll<NUIAlert>(overlay).size(), 2u) << "one for the upgrade, one for the save";
    // The refused save leaves the progress the player started with.
    EXPECT_EQ(playerData()["tutorial"]["tutorial"].intOrZero(), 5);
}

TEST_F(TutorialTest, AnHqUpgradePlaysTheLevelUpOnTheHqUnitsAndTellsTheAnalyticsTheAccount)
{
    startWithPlayer(kTutorialPlayer);
    DatModule* data = DatModule::sharedDatModule();
    // The server list holds a null entry, which the search must pass over, and the id 3 twice, so
    // that the expected name shows which of the two is taken: the first, "Kyoto".
    data->_loginData = JsonValue::parseString(R"({"data": {"player_data": {"uid": "10001"},
        "game_server": [null, {"server_id": 2, "server_name": "Edo"}, {"server_id": 3, "server_name": "Kyoto"},
                        {"server_id": 3, "server_name": "Osaka"}]}})");
    data->_accountInfo = JsonValue::parseString(R"({"is_visitor": false})");
    // This id picks the entry from the list above.
    CCUserDefault::sharedUserDefault()->setIntegerForKey("sever_id_last_used", 3);
    CCUserDefault::sharedUserDefault()->setStringForKey("username", "nobu@example.com");
    RecordingCity city;
    city.core = core;
    CCNode* units[] = {CCNode::create(), CCNode::create(), CCNode::create()};
    // Two units share the key "hq" with a house between them, so the effect must reach each
    // matching unit and not stop at the first.
    city.units = {{units[0], "hq"}, {units[1], "house"}, {units[2], "hq"}};
    CityLinks::install(&city);
    // Cleared after the city was entered, so reports made on entering are not counted.
    DesktopAnalytics::clear();

    CMTutorial* overlay = openOverlay(13);
    ASSERT_NE(overlay, nullptr);
    frames(1);
    tap(buttonOf(group("m_pNodeForceUpgrade", overlay)));
    deliverReplies();
    EXPECT_EQ(city.levelUps, (std::vector<CCNode*> {units[0], units[2]}));
    std::vector<std::string> calls;
    // The main form's own reports (gold counted up) are not the account's.
    for (const DesktopAnalytics::Call& call : DesktopAnalytics::calls()) {
        // Searching backwards from position 0 can match at the start alone, so this keeps
        // operations whose name begins with "set".
        if (call.service == "game" && call.operation.rfind("set", 0) == 0)
            calls.push_back(call.describe());
    }
    // The expected level is read from the player's data after the reply, so the check compares the
    // report with the level the upgrade really gave.
    const int level = playerData()["city"]["hq"]["lv"].intOrZero();
    EXPECT_EQ(calls,
        (std::vector<std::string> {"game setAccount [10001]", "game setAccountType [10001] [1]",
            "game setAccountName [10001] [nobu@example.com]",
            "game setLevel [10001] [" + std::to_string(level) + "]", "game setGameServer [10001] [Kyoto]"}));
    EXPECT_EQ(overlay->getStep(), 14);
    // The recorder is local to this test, so the link is taken out before the recorder goes out of
    // scope.
    CityLinks::install(nullptr);
}

// ------------------------------------------------------------ the end

TEST_F(TutorialTest, TheEndUpdatesTheMenuSavesElevenWithoutOverlayAndItsReplyContinuesTheChain)
{
    startWith(kTutorialPlayer);
    for (int step : {25, 30}) {
        SCOPED_TRACE(step);
        // Each round starts from the record kept by startWith, with progress 5, although the
        // server has already stored 11 after the first round.
        enterWithServerPlayer();
        CMTutorial* overlay = openOverlay(0);
        ASSERT_NE(overlay, nullptr);
        // The reply takes the overlay off the HUD, which would free it. The extra reference keeps
        // it alive for the getParent check that follows.
        overlay->retain();
        const int entryStep = hud->getEntryStep();
        overlay->runStep(step);
        // The reward panel is already up before a reply has come, while the overlay stays on the
        // HUD until the save is answered.
        EXPECT_EQ(classOf(hud->getChildByTag(1000)), "CMFeedbackReward");
        EXPECT_EQ(overlay->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
        EXPECT_EQ(overlay->getParent(), hud);
        deliverReplies();
        const std::vector<vmtest::GatewayRequest> requests = gatewayRequests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].name, "tutorial.save_progress");
        EXPECT_EQ(requests[0].params[0]["tutorial"].intOrZero(), 11);
        EXPECT_EQ(playerData()["tutorial"]["tutorial"].intOrZero(), 11);
        EXPECT_EQ(overlay->getParent(), nullptr);
        EXPECT_GT(hud->getEntryStep(), entryStep) << "the entry chain went on";
        // Gives back the reference taken above; the overlay has left its parent by then.
        overlay->release();
    }
}

// ------------------------------------------------------------ handing over

TEST_F(TutorialTest, PanelButtonsOpenTheirPanelWithItsFlagAndTheOverlayGoes)
{
    const struct {
        int step;  // -1: the group is one the steps never show
        const char* group;
        const char* panelClass;
        const char* flag;
    } rows[] = {
        {8, "m_pNodeForceSamurai", "MSamuriList", "tutorialSamuraiMode"},
        {-1, "m_pNodeForceSamuri", "MSamuriList", "tutorialSamuriMode"},
        {22, "m_pNodeForceMerge", "MSamuriList", "tutorialMergeMode"},
        {-1, "m_pNodeForceItem", "CMStore", "tutorialItemMode"},
        {20, "m_pNodeForceStoreFive", "CMStore", "tutorialFiveMode"},
        {-1, "m_pNodeForceAchievement", "CMAchievement", "tutorialMode"},
        {-1, "m_pNodeForceReward", "CMBagReward", "tutorialMode"},
    };
    ASSERT_NE(enterCity(""), nullptr);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.group);
        // The list is shared by the rows, and the comparison below expects exactly one entry.
        handovers.flags.clear();
        // A row with -1 has no step that shows its group, so the overlay starts at step 0 and the
        // group is made visible by hand below.
        CMTutorial* overlay = openOverlay(row.step >= 0 ? row.step : 0);
        ASSERT_NE(overlay, nullptr);
        frames(1);
        // The steps only hide these groups: their buttons are reached when
        // the layout shows them.
        if (row.step < 0)
            group(row.group, overlay)->setVisible(true);
        tap(buttonOf(group(row.group, overlay)));
        CCNode* panel = hud->getChildByTag(CMTutorial::kPanelTag);
        EXPECT_EQ(classOf(panel), row.panelClass);
        // The null check keeps a panel that did not open from ending the run with a crash: -1 is
        // compared instead and the remaining rows still run.
        EXPECT_EQ(panel ? panel->getZOrder() : -1, CMTutorial::kPanelZOrder);
        EXPECT_EQ(
            handovers.flags, (std::vector<std::pair<std::string, std::string>> {{row.panelClass, row.flag}}));
        EXPECT_EQ(hud->getChildByTag(CityHud::kTutorialTag), nullptr) << "the overlay removed itself";
        // The next row looks its panel up under the same tag and would otherwise find this one.
        if (panel)
            panel->removeFromParentAndCleanup(true);
    }
}

// Three buttons that do not follow the common pattern of panel tag and flag: the formation is
// opened without that tag, the level list brings a separate shadow with a pointer, and the city
// button changes the scene.
TEST_F(TutorialTest, FormationLevelListAndCityButtonsHandOverTheirOwnWay)
{
    ASSERT_NE(enterCity(""), nullptr);
    CMTutorial* overlay = openOverlay(6);
    ASSERT_NE(overlay, nullptr);
    frames(1);
    tap(buttonOf(group("m_pNodeForceFormation", overlay)));
    CCNode* formation = nullptr;
    // The formation is searched by its class among the HUD's children, since this test has no tag
    // to find it by.
    for (CCNode* child : vmtest::childrenOf(hud)) {
        if (classOf(child) == "MHqFormation")
            formation = child;
    }
    ASSERT_NE(formation, nullptr);
    EXPECT_EQ(formation->getZOrder(), 1);
    EXPECT_EQ(handovers.flags,
        (std::vector<std::pair<std::string, std::string>> {{"MHqFormation", "tutorialMode"}}));
    EXPECT_EQ(hud->getChildByTag(CityHud::kTutorialTag), nullptr);

    overlay = openOverlay(7);
    ASSERT_NE(overlay, nullptr);
    frames(1);
    tap(buttonOf(group("m_pNodeForceLevel", overlay)));
    CCNode* list = hud->getChildByTag(1000);
    EXPECT_EQ(classOf(list), "CMLevelList");
    EXPECT_EQ(list ? list->getZOrder() : -1, 1000);
    CCNode* shadow = hud->getChildByTag(CMTutorial::kShadowTag);
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->getZOrder(), CMTutorial::kShadowZOrder);
    CCNode* pointer = shadow->getChildByTag(0);
    ASSERT_NE(pointer, nullptr);
    const float rest = pointer->getPositionX();
    // Just the far end is checked here, again within one frame's movement, because the pointer is
    // sampled once a frame.
    EXPECT_NEAR(swing(pointer, 45).second, rest + CMTutorial::kPulseDistance, kOneFrame);
    EXPECT_EQ(hud->getChildByTag(CityHud::kTutorialTag), nullptr);

    overlay = openOverlay(10);
    ASSERT_NE(overlay, nullptr);
    frames(1);
    tap(buttonOf(group("m_pNodeForceCity", overlay)));
    // The director holds the replacing scene as its next one until it takes over, so it is read
    // here before another frame runs.
    CCTransitionFade* fade = dynamic_cast<CCTransitionFade*>(CCDirector::sharedDirector()->getNextScene());
    ASSERT_NE(fade, nullptr);
    EXPECT_FLOAT_EQ(fade->getDuration(), 0.01f);
    // The fade wraps the scene that was asked for, so the type has to be read from the incoming
    // scene and not from the fade.
    TransitionScene* next = dynamic_cast<TransitionScene*>(fade->getIncomingScene());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->getNextSceneType(), TransitionScene::kSceneCity);
}

TEST_F(TutorialTest, Step2OpensTheStoreToBuyAndStep4ShowsTheHostsArrowAndEmptiesTheOverlay)
{
    ASSERT_NE(enterCity(""), nullptr);
    CMTutorial* overlay = openOverlay(1);
    ASSERT_NE(overlay, nullptr);
    frames(1);
    // Tapping moves the overlay from step 1 to 2, and it is step 2 that opens the store and
    // removes the overlay.
    tap(buttonOf(member("m_pNodeNext", overlay)));
    CCNode* store = hud->getChildByTag(CMTutorial::kStoreTag);
    EXPECT_EQ(classOf(store), "CMStore");
    EXPECT_EQ(store ? store->getZOrder() : -1, CMTutorial::kStoreZOrder);
    EXPECT_EQ(handovers.flags,
        (std::vector<std::pair<std::string, std::string>> {{"CMStore", "tutorialOpenMode"}}));
    EXPECT_EQ(hud->getChildByTag(CityHud::kTutorialTag), nullptr);

    // The store's own overlay, at step 3, on the store's parent.
    overlay = openOverlay(3);
    ASSERT_NE(overlay, nullptr);
    // The host must be set before the tap: step 4 shows the arrow on this panel.
    FlowLinks::get().setTutorialHostPanel(overlay, store);
    EXPECT_EQ(overlay->getHostPanel(), store);
    frames(1);
    tap(buttonOf(member("m_pNodeNext", overlay)));
    EXPECT_EQ(overlay->getStep(), 4);
    // The arrow was asked for once, and on the store given as host, not on the HUD the overlay
    // sits on.
    EXPECT_EQ(handovers.arrows, std::vector<CCNode*> {store});
    EXPECT_EQ(overlay->getChildrenCount(), 0u);
    EXPECT_EQ(overlay->getParent(), hud) << "the empty overlay stays";
}

// ------------------------------------------------------------ the link

TEST_F(TutorialTest, TheHudResumesTheRealOverlayThroughTheFlowsLinkWhichDrivesOnlyOverlays)
{
    // The saved progress and the overlay's step are counted differently: progress 5 resumes at
    // step 11, as checked below.
    ASSERT_NE(enterCity(R"({"tutorial": {"tutorial": 5}})"), nullptr);
    EXPECT_TRUE(hasPanelLoader("CMTutorial"));
    // Makes sure that the closed menu seen later is the overlay's doing.
    ASSERT_TRUE(form()->isScrollMenuOpen());
    ASSERT_TRUE(hud->resumeTutorial());
    CMTutorial* overlay = dynamic_cast<CMTutorial*>(hud->getChildByTag(CityHud::kTutorialTag));
    ASSERT_NE(overlay, nullptr) << allLines();
    EXPECT_EQ(overlay->getZOrder(), static_cast<int>(CityHud::kTutorialZOrder));
    EXPECT_EQ(overlay->getStep(), 11);
    EXPECT_FALSE(form()->isScrollMenuOpen()) << "step 11 closes the menu as it enters";

    FlowLink& flow = FlowLinks::get();
    EXPECT_TRUE(flow.runTutorialStep(overlay, 12));
    EXPECT_EQ(overlay->getStep(), 12);
    // A plain node is not an overlay, so the link must refuse it and answer false instead of
    // treating it as one.
    CCNode* stranger = CCNode::create();
    EXPECT_FALSE(flow.runTutorialStep(stranger, 3));
    EXPECT_FALSE(flow.setTutorialHostPanel(stranger, overlay));
    // The real overlay was passed as the panel in the refused call, so it must not have gained a
    // host from it.
    EXPECT_EQ(overlay->getHostPanel(), nullptr);
}

// ------------------------------------------------------------ entering

TEST_F(TutorialTest, EnteringSetsTheMainFormsMenuForItsStepAndSkipsItWithoutAForm)
{
    // Steps 7 and 23 open the menu and 11, 14 and 17 close it, while 12 leaves it as it was. Rows
    // that begin in the wanted state, such as 7 with an open menu, catch code that toggles without
    // looking.
    const struct {
        int step;
        bool openBefore;
        bool openAfter;
    } rows[] = {{7, false, true}, {7, true, true}, {23, false, true}, {11, true, false}, {14, true, false},
        {17, true, false}, {17, false, false}, {12, false, false}, {12, true, true}};
    ASSERT_NE(enterCity(""), nullptr);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.step);
        // Toggling is the way the form is driven here, so it is done just when the state differs
        // from the one the row starts with.
        if (form()->isScrollMenuOpen() != row.openBefore)
            form()->toggleScrollMenu();
        CMTutorial* overlay = openOverlay(row.step);
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(form()->isScrollMenuOpen(), row.openAfter);
        overlay->removeFromParentAndCleanup(true);
    }

    // A parent without the main form.
    CCNode* bare = CCLayer::create();
    hud->addChild(bare);
    // Entering looks for the main form on the parent, and this layer has none; the overlay must
    // keep its step and stay where it was added.
    CMTutorial* overlay = openOverlay(7, bare);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->getStep(), 7);
    EXPECT_EQ(overlay->getParent(), bare);
}

// ------------------------------------------------------------ late replies

TEST_F(TutorialTest, RepliesAfterTheCityLeftTouchNothingFreed)
{
    // The server starts once for the whole sweep, and each opener below enters a new city on it.
    startWith(kTutorialPlayer);
    // The overlay at `step` over a new city screen.
    const auto atStep = [this](int step) {
        // The step is captured by value because the returned function runs later, when atStep has
        // long returned.
        return [this, step]() -> CCNode* {
            enterWithServerPlayer();
            CMTutorial* overlay = openOverlay(step);
            frames(1);
            return overlay;
        };
    };
    const auto tapGroup = [this](const char* name) {
        return [this, name](CCNode* overlay) {
            // A group without a button is passed over here instead of tapping null.
            if (CCNode* button = buttonOf(group(name, static_cast<CMTutorial*>(overlay))))
                tap(button);
        };
    };
    // The last step ends the tutorial and saves it.
    const auto ended = [](CCNode* overlay) { static_cast<CMTutorial*>(overlay)->runStep(25); };
    // Each row gives a label, the request whose reply comes late, how to build the screen, the
    // action that sends the request, and how the screen is left before the reply. Row one opens
    // step 13, taps the upgrade and leaves the scene, so the reply to "hq.upgrade" finds neither
    // the overlay nor its HUD.
    sweepLateReplies({
        {"the headquarters' upgrade, the city gone", "hq.upgrade", atStep(13),
            tapGroup("m_pNodeForceUpgrade"), leaveScene()},
        {"the house's collection, the city gone", "house.collect", atStep(16),
            tapGroup("m_pNodeForceHouseCollect"), leaveScene()},
        {"the barrack's collection, the city gone", "barrack.collect", atStep(19),
            tapGroup("m_pNodeForceBarrackCollect"), leaveScene()},
        {"the end saved, the city gone", "tutorial.save_progress", atStep(0), ended, leaveScene()},
    });
}

}  // namespace
