// The sacrifice panel: its candidates and rows, choosing into the strip and
// the gain, the two requests and what follows them, and the way out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/base/CCString.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/TableLookups.h"
#include "game/samurai/raising/MSacrifice.h"
#include "game/samurai/roster/MSamuriList.h"
#include "game/samurai/samurai_panel_test.h"
#include "game/samurai/shared/SamuraiPanels.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/SamuraiLink.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "support/stand_in_panels.h"
#include "tools/devserver/HandlerKit.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// Namespace scope gives the array static storage, which it needs to be passed as a template
// argument to provideStandIns. The class it lists is the one the store panel written in the
// leaving test asks for.
constexpr const char* kSacrificeStore[] = {"CMStore"};

// Kinds: 1 rarity 3 (500 points), 2 rarity 5 (2000), 7 rarity 1 (100).
// The first key is longer than any fixed width, as a record's key may be.
// busy is posted, locked is locked, lined stands in the lineup and vas is a
// vassal: none of them may be sacrificed.
const char kSacrificePlayer[] = R"({
    "user": {"sore": 40},
    "samuri": {
        "a-samurai-key-longer-than-twenty-four": {"sid": "1", "lv": 3, "duty": ""},
        "b": {"sid": "2", "lv": 9, "duty": ""},
        "c": {"sid": "7", "lv": 1, "duty": ""},
        "d": {"sid": "2", "lv": 2, "duty": ""},
        "busy": {"sid": "7", "lv": 1, "duty": "dojo"},
        "locked": {"sid": "7", "lv": 1, "duty": "", "is_locked": 1},
        "lined": {"sid": "7", "lv": 1, "duty": ""},
        "vas": {"sid": "7", "lv": 1, "duty": ""}},
    "corp": {"leader": "lined", "1": "", "2": "", "3": "lined", "4": "", "5": "", "6": "", "7": "", "8": "", "9": ""},
    "vassal": {"pos": {"1": {"sid": "vas"}}}})";
// Must stay letter for letter the first key of the seed above. It begins with "a", so it also
// sorts ahead of "b", "c" and "d" in the expected orders.
const std::string kLong = "a-samurai-key-longer-than-twenty-four";

// Fixture that puts one sacrifice panel on a bare layer. SetUp prepares the panel file, its loader
// and the layer; open() then seeds, starts the server and calls place(), while a test whose server
// already runs calls place() alone. The static helpers find a samurai's cell by walking the built
// rows through child tags, so they depend on that node layout.
class SacrificeTest : public samuraitest::SamuraiPanelTest {
protected:
    void SetUp() override
    {
        SamuraiPanelTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the rest would run on a half-built fixture.
        if (HasFatalFailure())
            return;
        writeGamePanels("samurai", {"menu_sacrifice"});
        ASSERT_NO_FATAL_FAILURE(copySheets());
        // Has to come before the first loadPanel: the loader library finds a panel's class by its
        // registered name.
        registerPanelLoader(engine::extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), "MSacrifice");
        hud = CCLayer::create();
        run(hud);
    }

    MSacrifice* open(const std::string& seed = kSacrificePlayer)
    {
        // Seeded before the panel is loaded, because the candidates, rows and totals come from the
        // player data.
        seedPlayer(seed);
        startServer();
        return place();
    }
    // The panel on the HUD, the server already running.
    MSacrifice* place()
    {
        MSacrifice* panel = loadPanel<MSacrifice>("menu_sacrifice.ccbi", hud);
        EXPECT_NE(panel, nullptr) << allLines();
        if (!panel)
            return nullptr;
        centerPanel(panel);
        // Draw order and tag are both 1000. The leaving test looks this tag up on the layer to see
        // whether the panel has gone or been replaced.
        hud->addChild(panel, 1000, 1000);
        frames(1);
        return panel;
    }
    // The shown cell of `uuid` in the built rows.
    static CCNode* cell(MSacrifice* panel, const std::string& uuid)
    {
        // Each child of the container is a row, its child 0 holds the content, and content
        // children 0 to 2 are the cells. The array may be null when no row was ever added, hence
        // the check in the loop.
        CCArray* rows = panel->getCandidateList()->getContainer()->getChildren();
        for (unsigned int r = 0; rows && r < rows->count(); ++r) {
            CCNode* content = static_cast<CCNode*>(rows->objectAtIndex(r))->getChildByTag(0);
            for (int k = 0; content && k < 3; ++k) {
                CCNode* found = content->getChildByTag(k);
                // Spare cells of a short row exist but are hidden, so visibility is tested before
                // the key is compared.
                if (found && found->isVisible() &&
                    samuraipanels::userText(samuraipanels::cellButton(found)) == uuid)
                    return found;
            }
        }
        return nullptr;
    }
    // Acts as a toggle: pressing a chosen samurai again takes it out. A missing cell fails the
    // test but returns only from this helper, so the caller carries on.
    static void press(MSacrifice* panel, const std::string& uuid)
    {
        CCNode* found = cell(panel, uuid);
        ASSERT_NE(found, nullptr) << uuid;
        samuraipanels::cellButton(found)->activate();
    }
    // Tag 2 here is the mark inside a cell, not the third cell of a row. A missing cell also gives
    // false, so a false result alone does not prove the cell is still there.
    static bool marked(MSacrifice* panel, const std::string& uuid)
    {
        CCNode* found = cell(panel, uuid);
        return found && found->getChildByTag(2)->isVisible();
    }
    std::string text(const char* name, CCNode* panel)
    {
        CCLabelTTF* label = member<CCLabelTTF>(name, panel);
        return label ? label->getString() : "<none>";
    }

    CCLayer* hud = nullptr;
};

TEST_F(SacrificeTest, CandidatesAreTheFreeUnlockedSamuraiInKeyOrderThreeToARow)
{
    MSacrifice* panel = open();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(MSacrifice::candidates(), (std::vector<std::string> {kLong, "b", "c", "d"}));
    CCArray* rows = panel->getCandidateList()->getContainer()->getChildren();
    // Four candidates at three to a row make two rows, the second holding only "d".
    ASSERT_EQ(rows ? rows->count() : 0u, 2u);
    for (const std::string& uuid : {kLong, std::string("b"), std::string("c"), std::string("d")})
        EXPECT_NE(cell(panel, uuid), nullptr) << uuid << " keeps its whole key";
    // The last row holds one samurai: its other cells are hidden.
    CCNode* last = static_cast<CCNode*>(rows->objectAtIndex(1))->getChildByTag(0);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->getChildByTag(0)->isVisible());
    EXPECT_FALSE(last->getChildByTag(1)->isVisible());
    EXPECT_FALSE(last->getChildByTag(2)->isVisible());
    EXPECT_EQ(static_cast<CCLabelTTF*>(cell(panel, "b")->getChildByTag(6))->getString(), std::string("Lv.9"));
    EXPECT_EQ(text("m_pLabelSacrificeSore", panel), "40");
    EXPECT_EQ(text("m_pLabelSore", panel), "0");
}

TEST_F(SacrificeTest, NoFreeSamuraiNoRowsAndTheListSaysWhy)
{
    // This seed also leaves out the user, corp and vassal sections, so the panel has to open
    // without them.
    MSacrifice* panel = open(R"({"samuri": {"busy": {"sid": "7", "lv": 1, "duty": "dojo"},
        "locked": {"sid": "7", "lv": 1, "duty": "", "is_locked": 1}}})");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getCandidateList()->getContainer()->getChildrenCount(), 0u);
    // Without this, a missing text would let the next comparison pass with both sides empty.
    ASSERT_FALSE(getLocalizedString("sacrifice_list_empty").empty());
    EXPECT_EQ(listSays(panel->getCandidateList()), getLocalizedString("sacrifice_list_empty"));
    // With nothing chosen and no candidates, neither button may send a request or put up child
    // 128.
    panel->onOneButton(nullptr);
    panel->onButtonConfirm(nullptr);
    deliverReplies();
    EXPECT_TRUE(gatewayRequests().empty());
    EXPECT_EQ(panel->getChildByTag(128), nullptr);
}

// The one button uses the last candidate up: once the lists are built
// again the empty list says why, where it said nothing before.
TEST_F(SacrificeTest, TheLastCandidateSacrificedLeavesTheListSayingWhy)
{
    MSacrifice* panel = open(R"({"samuri": {"c": {"sid": "7", "lv": 1, "duty": ""},
        "busy": {"sid": "7", "lv": 1, "duty": "dojo"}}})");
    ASSERT_NE(panel, nullptr);
    // The baseline: one free samurai is enough to keep the list silent.
    EXPECT_EQ(listSays(panel->getCandidateList()), "");
    panel->onOneButton(nullptr);
    deliverReplies();
    ASSERT_FALSE(playerData()["samuri"].hasMember("c"));
    // The lists are rebuilt about two seconds after the reply, so the wait runs just past that.
    stepSeconds(2.1);
    EXPECT_EQ(panel->getCandidateList()->getContainer()->getChildrenCount(), 0u);
    EXPECT_EQ(listSays(panel->getCandidateList()), getLocalizedString("sacrifice_list_empty"));
}

TEST_F(SacrificeTest, TheLatestChoiceLeadsTheStripAndUnchoosingGlidesItBack)
{
    MSacrifice* panel = open();
    ASSERT_NE(panel, nullptr);
    press(panel, "c");
    press(panel, kLong);
    press(panel, "b");
    EXPECT_EQ(
        samuraipanels::stripKeys(panel->getChosenStrip()), (std::vector<std::string> {"b", kLong, "c"}));
    EXPECT_TRUE(marked(panel, kLong));
    // 100 for "c", 500 for the long key and 2000 for "b" make 2600.
    EXPECT_EQ(text("m_pLabelSore", panel), "2600");

    CCNode* container = panel->getChosenStrip()->getContainer();
    // Moved off its origin so that the glide back to 0 can be seen.
    container->setPosition(CCPoint(-50, 0));
    press(panel, kLong);  // chosen again in the rows: out
    EXPECT_FALSE(marked(panel, kLong));
    EXPECT_EQ(text("m_pLabelSore", panel), "2100");
    EXPECT_EQ(container->getPosition().x, -50.0f) << "the strip keeps its place until it glides";
    stepSeconds(0.4);
    EXPECT_EQ(container->getPosition().x, 0.0f);

    // Out through the strip's own button.
    CCArray* items = container->getChildren();
    // Fatal, since the next line indexes the array. Item 0 is "b", the latest choice still in, and
    // removing it takes the gain from 2100 to 100.
    ASSERT_EQ(items->count(), 2u);
    samuraipanels::stripButton(static_cast<CCNode*>(items->objectAtIndex(0)))->activate();
    EXPECT_EQ(samuraipanels::stripKeys(panel->getChosenStrip()), (std::vector<std::string> {"c"}));
    EXPECT_FALSE(marked(panel, "b"));
    EXPECT_EQ(text("m_pLabelSore", panel), "100");
}

TEST_F(SacrificeTest, ConfirmSacrificesTheStripAndTheListsFollowTwoSecondsLater)
{
    MSacrifice* panel = open();
    ASSERT_NE(panel, nullptr);
    press(panel, "c");
    press(panel, "b");
    panel->onButtonConfirm(nullptr);
    // Child 128 goes up with the request, before any reply has been delivered.
    EXPECT_NE(panel->getChildByTag(128), nullptr);
    deliverReplies();
    const std::vector<vmtest::GatewayRequest> requests = gatewayRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].name, "samuraibase.samurai_sacrifice");
    // The indexes follow the strip, latest choice first, so "b" is 0 although "c" was pressed
    // before it.
    EXPECT_EQ(requests[0].params[0], JsonValue::parseString(R"({"0": "b", "1": "c"})"));
    // 40 held plus 2000 and 100 gained.
    EXPECT_EQ(text("m_pLabelSacrificeSore", panel), "2140") << "the new total shows at once";
    EXPECT_FALSE(playerData()["samuri"].hasMember("b"));
    EXPECT_FALSE(playerData()["samuri"].hasMember("c"));
    EXPECT_NE(panel->getChildByTag(128), nullptr) << "kept through the effects";
    EXPECT_EQ(samuraipanels::stripKeys(panel->getChosenStrip()).size(), 2u);
    stepSeconds(2.1);
    EXPECT_EQ(panel->getChildByTag(128), nullptr);
    EXPECT_TRUE(samuraipanels::stripKeys(panel->getChosenStrip()).empty());
    EXPECT_EQ(text("m_pLabelSore", panel), "0");
    EXPECT_EQ(cell(panel, "b"), nullptr);
    EXPECT_EQ(cell(panel, "c"), nullptr);
    EXPECT_NE(cell(panel, "d"), nullptr);
}

TEST_F(SacrificeTest, OneButtonTakesTheLowRaritiesAndOnlyTheChosenHighOnesEachOnce)
{
    MSacrifice* panel = open();
    ASSERT_NE(panel, nullptr);
    // "b" and "d" are both rarity 5. Only "d" is chosen, so "b" has to survive the request.
    press(panel, "d");
    press(panel, kLong);  // rarity 3: sent once although chosen
    panel->onOneButton(nullptr);
    deliverReplies();
    const std::vector<vmtest::GatewayRequest> requests = gatewayRequests();
    ASSERT_EQ(requests.size(), 1u);
    // Low rarities come first in key order, then the chosen high one. The long key appears once,
    // though it qualifies both by rarity and by choice.
    JsonValue expected;
    expected["0"] = JsonValue(kLong);
    expected["1"] = JsonValue("c");
    expected["2"] = JsonValue("d");
    EXPECT_EQ(requests[0].params[0], expected);
    EXPECT_TRUE(playerData()["samuri"].hasMember("b"));
    EXPECT_EQ(playerData()["user"]["sore"].intOrZero(), 40 + 500 + 100 + 2000);
}

TEST_F(SacrificeTest, AFailureKeepsStripMarksAndGain)
{
    MSacrifice* panel = open();
    ASSERT_NE(panel, nullptr);
    // Replaces the reply for this request with error 1100, so the player data stays as seeded.
    handleRequest(
        "samuraibase.samurai_sacrifice", [](devserver::GatewayContext&) { return devserver::failure(1100); });
    press(panel, "c");
    panel->onButtonConfirm(nullptr);
    deliverReplies();
    NUIAlert* alert = dynamic_cast<NUIAlert*>(panel->getChildByTag(1));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getLabelText()->getString(), getLocalizedString("sys_error1100"));
    // On failure child 128 goes at once, where a success keeps it through the effects.
    EXPECT_EQ(panel->getChildByTag(128), nullptr);
    // Waits past the two seconds a success takes, to show that no delayed rebuild clears the
    // choice.
    stepSeconds(2.1);
    EXPECT_EQ(samuraipanels::stripKeys(panel->getChosenStrip()), (std::vector<std::string> {"c"}));
    EXPECT_TRUE(marked(panel, "c"));
    EXPECT_EQ(text("m_pLabelSore", panel), "100");
    EXPECT_TRUE(playerData()["samuri"].hasMember("c"));
}

TEST_F(SacrificeTest, LeavingReopensTheStoreOrANewSamuraiList)
{
    vmtest::provideStandIns<kSacrificeStore>();
    writePanel("menu_store.ccbi", R"({"root": {"class": "CMStore"}})");
    MSacrifice* panel = open();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(SamuraiLinks::get().setSacrificeFromStore(panel, true));
    // The link accepts only a sacrifice panel: given the plain layer it reports false.
    EXPECT_FALSE(SamuraiLinks::get().setSacrificeFromStore(hud, true));
    tap(member("m_pButtonClose", panel));
    CCNode* store = hud->getChildByTag(1);
    EXPECT_EQ(vmtest::classOf(store), "CMStore");
    EXPECT_EQ(store ? store->getZOrder() : 0, 1);
    EXPECT_EQ(hud->getChildByTag(1000), nullptr);

    // Frees the store and anything else on the layer. The old panel pointer is not used again
    // before it is reassigned.
    hud->removeAllChildrenWithCleanup(true);
    // A fresh panel without the store link set, so closing it takes the other way out.
    panel = loadPanel<MSacrifice>("menu_sacrifice.ccbi", hud);
    ASSERT_NE(panel, nullptr);
    hud->addChild(panel, 1000, 1000);
    frames(1);
    panel->onButtonCloseForm(nullptr);
    CCNode* list = hud->getChildByTag(1000);
    // The new list takes the same tag 1000 the panel had, so only the cast tells the two apart.
    EXPECT_NE(dynamic_cast<MSamuriList*>(list), nullptr) << allLines();
    EXPECT_EQ(list ? list->getZOrder() : 0, 1000);
}

TEST_F(SacrificeTest, AReplyAfterThePanelLeftTouchesNothingFreed)
{
    seedPlayer(kSacrificePlayer);
    startServer();
    // Makes a fresh start for each round: a sacrifice may have removed "c" from the player data,
    // and the layer may have gone with its scene. It calls place() because the server is already
    // running.
    const auto opened = [this]() -> CCNode* {
        seedPlayer(kSacrificePlayer);
        hud = CCLayer::create();
        run(hud);
        return place();
    };
    const auto sacrificed = [](CCNode* node) {
        auto* panel = static_cast<MSacrifice*>(node);
        press(panel, "c");
        panel->onButtonConfirm(nullptr);
    };
    const auto close = [](CCNode* panel) { static_cast<MSacrifice*>(panel)->onButtonCloseForm(nullptr); };
    // The same request is left pending in both cases. One closes only the panel, the other leaves
    // the whole scene.
    sweepLateReplies({
        {"a sacrifice, the panel closed", "samuraibase.samurai_sacrifice", opened, sacrificed, close},
        {"a sacrifice, the screen gone", "samuraibase.samurai_sacrifice", opened, sacrificed, leaveScene()},
    });
}

}  // namespace
