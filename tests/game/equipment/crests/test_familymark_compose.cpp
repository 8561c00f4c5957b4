// The crest composing panel: paging through the crest table with the ends
// hidden, what a crest shows (level-one text from the download folder,
// skills, the samurai in black or grey, the owned pieces), the check before
// composing, and the merge against the development server.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>

#include "engine/base/CCClock.h"
#include "engine/hierarchies/CCHierarchiesSprite.h"
#include "engine/layout/CCBAnimationManager.h"
#include "engine/layout/CCBSequence.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControlButton.h"
#include "game/equipment/crests/MFamilyMarkCompose.h"
#include "game/equipment/equipment_panel_test.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/SndModule.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/EquipmentLink.h"
#include "game/ui/panels/PanelLoading.h"
#include "tools/devserver/HandlerKit.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

// Every piece of crest 1, three of crest 2 with the fourth at 0; samurai 1
// (asked for by crest 1) leads corps slot 1.
const char kPieces[] = R"({
    "user": {"coin": 1000, "gold": 10},
    "samuri": {"k1": {"sid": "1", "lv": 1}},
    "corp": {"1": "k1"},
    "family": {},
    "family_piece": {"910101": {"num": 2}, "910102": {"num": 1}, "910103": {"num": 1}, "910104": {"num": 1},
                     "910201": {"num": 1}, "910202": {"num": 1}, "910203": {"num": 1}, "910204": {"num": 0}}})";

// Fixture for the crest panel. SetUp lays out files, tables and the HUD; open() then seeds the
// player, starts the server and builds the panel. A test that starts the server itself calls
// place() instead.
class FamilyMarkComposeTest : public equipmenttest::EquipmentPanelTest {
protected:
    void SetUp() override
    {
        EquipmentPanelTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so this one has to
        // stop by itself; otherwise it would go on without the ground it needs.
        if (HasFatalFailure())
            return;
        writeGamePanels("equipment", {"menu_familymark_compose"});
        DatModule* data = DatModule::sharedDatModule();
        loadGameTables({{"marklist", &data->_markList}, {"samuri_base", &data->_samuriBase},
            {"effects", &data->_effects}});
        // The index is built from the rows, so this must follow loadGameTables.
        for (JsonValue* table : {&data->_samuriBase, &data->_effects})
            DatModule::buildIdIndex(*table);
        // Crest 1's levels in the download folder; crest 2 has none.
        ASSERT_EQ(mkdir(dir.file("writable/download/json").c_str(), 0700), 0);
        // The first paging test expects this dec_sc word for word in m_pLabelBase, so the two
        // change together.
        ASSERT_TRUE(fixtures::writeFile(dir.file("writable/download/json/b1.json"),
            R"({"base": {"base": [{"ID": "1", "dec_sc": "Lv.1：全军攻击+20。"}]}})"));
        // mkdir makes one level and fails on a folder that exists, so nothing earlier in the
        // set-up may create "anim".
        ASSERT_EQ(mkdir(dir.file("anim").c_str(), 0700), 0);
        for (const char* file :
            {"anim/fx_family_compose.sprites", "anim/fx_family_compose.hanims", "anim/fx_family_compose.png"})
            ASSERT_NO_FATAL_FAILURE(copyBuilt(file, dir.file(file)));
        registerPanelLoader(CCNodeLoaderLibrary::sharedLoaderLibrary(), "MFamilyMarkCompose");
        CCClock::set(static_cast<long>(std::time(nullptr)), 500000);
        // The sound module is shared by the whole process. An "update" left by an earlier test
        // would satisfy the compose test's sound check even if this panel played nothing.
        SndModule::sharedSndModule()->clearPlayedEffects();
        hud = equipmenttest::RecordingHud::create();
        run(hud);
    }

    // The panel as the blacksmith opens it: added, then handed its timelines.
    MFamilyMarkCompose* open()
    {
        // The player's record is in place before the server starts.
        seedPlayer(kPieces);
        startServer();
        return place();
    }
    // The same on the HUD, the server already running.
    MFamilyMarkCompose* place()
    {
        CCBAnimationManager* manager = nullptr;
        MFamilyMarkCompose* panel =
            loadPanel<MFamilyMarkCompose>("menu_familymark_compose.ccbi", hud, &manager);
        // gtest's fatal assertions need a void function, so a failed load is reported here and
        // handed back as null; the caller stops with its own ASSERT_NE.
        EXPECT_NE(panel, nullptr) << allLines();
        if (!panel)
            return nullptr;
        centerPanel(panel);
        hud->addChild(panel, 1001, 1001);
        EXPECT_TRUE(EquipmentLinks::get().setFamilyMarkComposeAnimationManager(panel, manager));
        frames(1);
        // Drops whatever opening the panel asked for, so that gatewayRequests() holds only what
        // the test itself sets off: nothing for the refused compose, exactly one for the merge.
        server().forgetRequests();
        return panel;
    }
    // True only for a control button both visible and enabled. Null, another kind of node, a
    // hidden button and a disabled one all give false.
    static bool on(CCNode* node)
    {
        CCControlButton* button = dynamic_cast<CCControlButton*>(node);
        return button && button->isVisible() && button->isEnabledState();
    }
    // The piece slots carry tags from 1, not 0. Inside a slot, tag 1 holds the icon as its child 0
    // and tag 2 is the count label. These helpers don't check for null, so i must be a slot the
    // layout has.
    CCNode* slot(MFamilyMarkCompose* panel, int i) { return member("m_pApartNode", panel)->getChildByTag(i); }
    std::string count(MFamilyMarkCompose* panel, int i) { return text(slot(panel, i)->getChildByTag(2)); }
    bool hasIcon(MFamilyMarkCompose* panel, int i)
    {
        return slot(panel, i)->getChildByTag(1)->getChildByTag(0) != nullptr;
    }
    std::string shown(const char* name, CCNode* panel) { return text(member(name, panel)); }

    // Replaced by each opening in the late-reply test; place() and the message checks use
    // whichever HUD is current.
    equipmenttest::RecordingHud* hud = nullptr;
};

// Rests on the crest table having exactly three rows: index 0 has no previous, index 2 no next.
TEST_F(FamilyMarkComposeTest, PagingShowsEachCrestAndHidesTheEnds)
{
    MFamilyMarkCompose* panel = open();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getMarkIndex(), 0);
    EXPECT_FALSE(on(member("m_pButtonPrevious", panel)));
    EXPECT_TRUE(on(member("m_pButtonNext", panel)));
    EXPECT_EQ(shown("m_pLabelName", panel), "风林火山");
    EXPECT_EQ(shown("m_pLabelBase", panel), "Lv.1：全军攻击+20。");
    EXPECT_FALSE(shown("m_pLabelSamuriSkillName", panel).empty());
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(hasIcon(panel, i)) << i;
    EXPECT_EQ(count(panel, 1), "2");
    // The samurai asked for: the one in the corps in black, the others grey.
    CCLabelTTF* first = dynamic_cast<CCLabelTTF*>(member("m_pSamuriListNode", panel)->getChildByTag(0));
    // Both labels are looked up once, and the first is read again after paging, so the panel must
    // recolour its labels rather than make new ones.
    CCLabelTTF* second = dynamic_cast<CCLabelTTF*>(member("m_pSamuriListNode", panel)->getChildByTag(1));
    ASSERT_TRUE(first && second);
    // The red channel is enough to tell the two colours apart: 0 for black, 166 for grey. The seed
    // holds only samurai 1, so the second label is grey.
    EXPECT_EQ(first->getColor().r, 0);
    EXPECT_EQ(second->getColor().r, 166);

    // The handlers are called directly, without a touch, so a button's state doesn't hold them
    // back; on() checks that state separately.
    panel->onButtonNext(nullptr, 0);
    EXPECT_EQ(panel->getMarkIndex(), 1);
    EXPECT_TRUE(on(member("m_pButtonPrevious", panel)));
    // No level file: an empty text. Three pieces owned, the fourth at 0.
    EXPECT_EQ(shown("m_pLabelBase", panel), "");
    EXPECT_TRUE(hasIcon(panel, 3));
    // Piece 910204 is in the record with num 0 and must look like one not owned: no icon, and an
    // empty count rather than "0".
    EXPECT_FALSE(hasIcon(panel, 4));
    EXPECT_EQ(count(panel, 4), "");
    EXPECT_EQ(first->getColor().r, 166);  // samurai 4 is not the player's

    panel->onButtonNext(nullptr, 0);
    EXPECT_EQ(panel->getMarkIndex(), 2);
    EXPECT_FALSE(on(member("m_pButtonNext", panel)));
    panel->onButtonPrevious(nullptr, 0);
    panel->onButtonPrevious(nullptr, 0);
    EXPECT_EQ(panel->getMarkIndex(), 0);
    EXPECT_FALSE(on(member("m_pButtonPrevious", panel)));

    // A numbered button shows that text of the crest.
    CCNode* effect = member("effect2", panel);
    ASSERT_NE(effect, nullptr);
    // Unlike the paging calls, this one needs a real sender: the button passed in decides which
    // text is shown.
    panel->onButtonGotoLevel(effect);
    ASSERT_EQ(hud->messages.size(), 1u);
    EXPECT_EQ(hud->messages[0], "风林火山：家纹等级越高，效果越强。");
}

TEST_F(FamilyMarkComposeTest, AMissingPieceRefusesAndAFullSetComposes)
{
    MFamilyMarkCompose* panel = open();
    ASSERT_NE(panel, nullptr);
    panel->onButtonNext(nullptr, 0);
    panel->onButtonCompose(nullptr, 0);
    frames(1);
    // Crest 2 lacks its fourth piece, so the panel refuses by itself and the server hears nothing.
    EXPECT_TRUE(gatewayRequests().empty());
    int alerts = 0;
    // This alert hangs on the HUD, while the one for a server's refusal is looked for on the panel
    // under tag 1.
    for (CCNode* child : vmtest::childrenOf(hud))
        if (NUIAlert* alert = dynamic_cast<NUIAlert*>(child)) {
            ++alerts;
            EXPECT_EQ(std::string(alert->getLabelText()->getString()), getLocalizedString("family_title001"));
            EXPECT_EQ(alert->getZOrder(), 1001);
        }
    EXPECT_EQ(alerts, 1);

    panel->onButtonPrevious(nullptr, 0);
    panel->onButtonCompose(nullptr, 0);
    // The compose effect plays before the request goes out.
    EXPECT_EQ(vmtest::findAll<CCHierarchiesSprite>(panel).size(), 1u);
    // The overlay is up as soon as compose is pressed, while the effect still plays, and must be
    // gone once the reply is handled.
    ASSERT_NE(panel->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
    deliverReplies();
    ASSERT_EQ(gatewayRequests().size(), 1u) << allLines();
    EXPECT_EQ(gatewayRequests()[0].name, "family.merge_family_mark");
    // The crest goes out as its ID "1", a string, not as the page index, which is 0 here.
    EXPECT_EQ(gatewayRequests()[0].params.toCompactString(), R"(["1","all"])");
    EXPECT_EQ(panel->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
    // One of each piece went into a new crest of that kind.
    EXPECT_EQ(count(panel, 1), "1");
    // Piece 910101 went from 2 to 1 and keeps its icon; 910102 had only one, so its icon goes and
    // its record reads as null, not as a num of 0.
    EXPECT_FALSE(hasIcon(panel, 2));
    EXPECT_TRUE(playerData()["family_piece"]["910102"].holdsNull());
    ASSERT_EQ(playerData()["family"].objectOrEmpty().size(), 1u);
    // The seed's family was empty, so the single entry is the new crest; it is reached through
    // begin() because the test doesn't know its key.
    EXPECT_EQ(playerData()["family"].objectOrEmpty().begin()->second["family_mark_id"].stringOrEmpty(), "1");
    const std::vector<std::string> played = SndModule::sharedSndModule()->getPlayedEffects();
    EXPECT_NE(std::find(played.begin(), played.end(), "update"), played.end());
    ASSERT_NE(panel->getAnimationManager()->runningSequence(), nullptr);
    EXPECT_EQ(std::string(panel->getAnimationManager()->runningSequence()->name()), "ShowFinish");
    // The piece effects join the compose effect.
    EXPECT_EQ(vmtest::findAll<CCHierarchiesSprite>(panel).size(), 5u);

    // A refusal leaves everything as it was.
    handleRequest(
        "family.merge_family_mark", [](devserver::GatewayContext&) { return devserver::failure(1111); });
    seedPlayer(R"({"family_piece": {"910102": {"num": 1}}})");
    // Seeding changes the player's data, not what is drawn, so the panel is told to show the crest
    // again.
    panel->showCurrentMark();
    const std::string before = playerData()["family_piece"].toCompactString();
    panel->onButtonCompose(nullptr, 0);
    deliverReplies();
    EXPECT_NE(dynamic_cast<NUIAlert*>(panel->getChildByTag(1)), nullptr);
    EXPECT_EQ(playerData()["family_piece"].toCompactString(), before);
    EXPECT_EQ(count(panel, 2), "1");
}

TEST_F(FamilyMarkComposeTest, AComposesReplyAfterThePanelLeftTouchesNothingFreed)
{
    // The server is started once here, so the openings below use place(); open() would start it
    // again.
    seedPlayer(kPieces);
    startServer();
    const auto opened = [this]() -> CCNode* {
        seedPlayer(kPieces);
        hud = equipmenttest::RecordingHud::create();
        run(hud);
        return place();
    };
    // The sweep hands every step a plain CCNode; the cast holds because `opened` returns the panel
    // that place() made.
    const auto composed = [](CCNode* panel) {
        static_cast<MFamilyMarkCompose*>(panel)->onButtonCompose(nullptr, 0);
    };
    const auto close = [](CCNode* panel) {
        static_cast<MFamilyMarkCompose*>(panel)->onButtonCloseForm(nullptr);
    };
    // The same request with two ways of leaving: the panel closes itself, or the whole screen
    // goes. Each opening seeds the pieces again, since a merge uses up the single ones and the
    // next compose would be refused before any request.
    sweepLateReplies({
        {"a crest composed, the panel closed", "family.merge_family_mark", opened, composed, close},
        {"a crest composed, the screen gone", "family.merge_family_mark", opened, composed, leaveScene()},
    });
}

}  // namespace
