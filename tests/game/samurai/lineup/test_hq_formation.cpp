// The headquarters lineup panel: positions laid out by the formation type,
// samurai dragged from the strip and between positions through the menus'
// own drag and drop with frames stepped by hand, the formation switch, the
// save against the in-process development server, the tutorial's pointers,
// and the detail area.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/base/CCString.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/SamuraiFigures.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/net/NetModule.h"
#include "game/samurai/lineup/MHqFormation.h"
#include "game/samurai/samurai_panel_test.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/CityLink.h"
#include "game/ui/lists/HGDroppableMenuItemImage.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGUILayer.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/NUIHud.h"
#include "tools/devserver/DevServer.h"
#include "tools/fixtures/Files.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

class RecordingHud : public NUIHud {
public:
    static RecordingHud* create()
    {
        RecordingHud* hud = new RecordingHud();
        hud->init();
        hud->autorelease();
        return hud;
    }
    void showMessage(const std::string& text) override { messages.push_back(text); }
    void refreshUserInfo() override { ++refreshed; }
    std::vector<std::string> messages;
    int refreshed = 0;
};

class RecordingCity : public CityLink {
public:
    bool isCityHud(CCNode* node) override { return node == hud; }
    bool resumeTutorial(CCNode* node) override
    {
        resumedOn.push_back(node);
        return true;
    }
    CCNode* hud = nullptr;
    std::vector<CCNode*> resumedOn;
};

// Six samurai: k6 shares k1's "NameLink", k4 is on duty elsewhere. Formation
// 2001 places b1 … b7 at 5, 2, 4, 6, 8, 1, 3; the player has five of its
// places open, so 1 and 3 are locked and 7 and 9 lie outside.
const char kHqFormationPlayer[] = R"({
    "samuri": {
        "k1": {"sid": "1", "lv": 3, "exp": 250, "led": 11, "pow": 12, "int": 13, "tid": "1", "duty": ""},
        "k2": {"sid": "2", "lv": 1, "exp": 0, "led": 21, "pow": 22, "int": 23, "tid": "2", "duty": ""},
        "k3": {"sid": "3", "lv": 2, "exp": 100, "led": 31, "pow": 32, "int": 33, "tid": "3", "duty": ""},
        "k4": {"sid": "4", "lv": 1, "exp": 0, "led": 41, "pow": 42, "int": 43, "tid": "1", "duty": "vassal"},
        "k5": {"sid": "5", "lv": 1, "exp": 0, "led": 51, "pow": 52, "int": 53, "tid": "1", "duty": ""},
        "k6": {"sid": "6", "lv": 1, "exp": 0, "led": 61, "pow": 62, "int": 63, "tid": "2", "duty": ""}},
    "formation": {"2001": 5, "2002": 3, "2003": 1},
    "corp": {"formation": "2001", "leader": "k1", "1": "", "2": "k2", "3": "", "4": "k3", "5": "k1",
             "6": "", "7": "", "8": "", "9": ""},
    "tutorial": {"tutorial": 2}})";

class HqFormationTest : public samuraitest::SamuraiPanelTest {
protected:
    void SetUp() override
    {
        SamuraiPanelTest::SetUp();
        if (HasFatalFailure())
            return;
        writeGamePanels("samurai",
            {"menu_form", "menu_form_role_item", "menu_form_samuri_item", "menu_form_formation_item",
                "menu_form_shadow", "menu_form_shadow2"});
        DatModule* data = DatModule::sharedDatModule();
        loadGameTables({{"formation", &data->_formation}, {"skill_base", &data->_skillBase}});
        for (const char* name : {"MHqFormation", "HGMenu", "HGDroppableMenuItemImage"})
            registerPanelLoader(extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), name);
        CityLinks::install(&city);
        hud = RecordingHud::create();
        city.hud = hud;
        run(hud);
    }
    void TearDown() override
    {
        CityLinks::install(nullptr);
        SamuraiPanelTest::TearDown();
    }

    // The panel on the HUD after its first frame; through the development
    // server unless `local`, which puts the player's data in place directly.
    MHqFormation* open(
        const std::string& seed = kHqFormationPlayer, bool tutorial = false, bool local = false)
    {
        if (local) {
            DatModule::sharedDatModule()->_userDataServer = JsonValue::parseString(seed);
        } else {
            seedPlayer(seed);
            startServer();
        }
        return place(tutorial);
    }
    // The panel read and placed on the HUD, after its first frame.
    MHqFormation* place(bool tutorial)
    {
        MHqFormation* panel = loadPanel<MHqFormation>("menu_form.ccbi");
        EXPECT_NE(panel, nullptr) << allLines();
        if (!panel)
            return nullptr;
        panel->setTutorialMode(tutorial);
        hud->addChild(panel, 1000, 1000);
        frames(1);
        return panel;
    }

    // The drop target of the strip's cell for `key`.
    HGDroppableMenuItemImage* cellSlot(const std::string& key)
    {
        CCNode* container = member<HGHList>("m_pHListSamuri")->getContainer();
        for (CCNode* placeholder : vmtest::childrenOf(container)) {
            CCString* text = dynamic_cast<CCString*>(placeholder->getUserObject());
            if (!text || key != text->getCString())
                continue;
            CCNode* cell = samuraitest::SamuraiPanelTest::childAt(placeholder, 0);
            CCNode* menu = cell ? cell->getChildByTag(4) : nullptr;
            return menu ? dynamic_cast<HGDroppableMenuItemImage*>(menu->getChildByTag(5)) : nullptr;
        }
        return nullptr;
    }
    CCNode* cellOf(const std::string& key)
    {
        CCNode* slot = cellSlot(key);
        return slot ? slot->getParent()->getParent() : nullptr;
    }
    // The samurai key a position shows, "" when it is empty.
    static std::string keyAt(MHqFormation* panel, int position)
    {
        CCNode* content = panel->getSpot(position)->getDraggable();
        CCString* text = content ? dynamic_cast<CCString*>(content->getUserObject()) : nullptr;
        return text ? text->getCString() : "";
    }
    static std::string corp(MHqFormation* panel, const std::string& member)
    {
        return panel->getCorp()[member].stringOrEmpty();
    }
    std::string text(const char* memberName)
    {
        CCLabelTTF* label = member<CCLabelTTF>(memberName);
        return label ? label->getString() : "<none>";
    }
    static std::string text(CCNode* node)
    {
        CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(node);
        return label ? label->getString() : "<none>";
    }
    static bool isBlack(CCLabelTTF* label)
    {
        const ccColor3B colour = label->getColor();
        return colour.r == 0 && colour.g == 0 && colour.b == 0;
    }
    static bool isGrey(CCLabelTTF* label)
    {
        const ccColor3B colour = label->getColor();
        return colour.r == 128 && colour.g == 128 && colour.b == 128;
    }
    // The formation list's item for `id`.
    CCNode* formationItem(const std::string& id)
    {
        for (CCNode* item : vmtest::childrenOf(member<HGVList>("m_pVListFormation")->getContainer())) {
            CCString* text = dynamic_cast<CCString*>(item->getUserObject());
            if (text && id == text->getCString())
                return item;
        }
        return nullptr;
    }
    void chooseFormation(const std::string& id)
    {
        CCNode* item = formationItem(id);
        ASSERT_NE(item, nullptr) << id;
        tap(item->getChildByTag(4)->getChildByTag(5));
    }
    void dragTo(CCNode* from, CCNode* to) { drag(from, vmtest::centreOf(to)); }
    // Until the rebuild a drop schedules has run: a timer's first frame only
    // starts its clock, so a timer due at once fires on the second.
    void settle() { frames(2); }
    void saveWithRefusal(const char* refused, const char* leader, const char* five);
    CCNode* confirmButton(MHqFormation* panel)
    {
        for (CCMenuItem* item : vmtest::findAll<CCMenuItem>(panel)) {
            if (item->getPosition().x == 850 && item->getPosition().y == 170)
                return item;
        }
        return nullptr;
    }

    RecordingCity city;
    RecordingHud* hud = nullptr;
};

TEST_F(HqFormationTest, PositionsFollowTheFormationAndCellsShowTheirMarks)
{
    MHqFormation* panel = open(kHqFormationPlayer, false, true);
    ASSERT_NE(panel, nullptr);
    struct {
        int position;
        bool visible;
        bool enabled;
        const char* hint;
        const char* key;
    } cases[] = {{5, true, true, "", "k1"}, {2, true, true, "", "k2"}, {4, true, true, "", "k3"},
        {6, true, true, "", ""}, {8, true, true, "", ""}, {1, true, false, "科技Lv.10", ""},
        {3, true, false, "科技Lv.11", ""}, {7, false, false, "", ""}, {9, false, false, "", ""}};
    CCNode* hints = member("m_pLevelText");
    for (const auto& c : cases) {
        HGDroppableMenuItemImage* spot = panel->getSpot(c.position);
        EXPECT_EQ(spot->isVisible(), c.visible) << c.position;
        if (c.visible)
            EXPECT_EQ(spot->isEnabled(), c.enabled) << c.position;
        EXPECT_EQ(text(hints->getChildByTag(c.position - 1)), c.hint) << c.position;
        EXPECT_EQ(keyAt(panel, c.position), c.key) << c.position;
    }
    // The commander's position wears the commander mark, the others not.
    EXPECT_TRUE(panel->getSpot(5)->getDraggable()->getChildByTag(2)->isVisible());
    EXPECT_FALSE(panel->getSpot(2)->getDraggable()->getChildByTag(2)->isVisible());
    EXPECT_EQ(text(panel->getSpot(2)->getDraggable()->getChildByTag(1)), "Lv.1");

    // Cells: the lineup's and the busy samurai cannot be dragged.
    struct {
        const char* key;
        bool inLineup;
        bool onDuty;
    } cells[] = {{"k1", true, false}, {"k3", true, false}, {"k4", false, true}, {"k5", false, false}};
    for (const auto& c : cells) {
        CCNode* cell = cellOf(c.key);
        ASSERT_NE(cell, nullptr) << c.key;
        EXPECT_EQ(cell->getChildByTag(1)->isVisible(), c.inLineup) << c.key;
        EXPECT_EQ(cell->getChildByTag(6)->isVisible(), c.onDuty) << c.key;
        EXPECT_EQ(cellSlot(c.key)->isEnabled(), !c.inLineup && !c.onDuty) << c.key;
    }
    EXPECT_EQ(text(cellOf("k3")->getChildByTag(2)), "武田信玄");
    EXPECT_EQ(text(cellOf("k3")->getChildByTag(3)), "Lv.2");
    EXPECT_TRUE(cellOf("k3")->getChildByTag(26)->isVisible());
    // Every cell built shows its samurai: the last one built is on show.
    EXPECT_EQ(panel->getCurSamuriKey(), "k6");

    EXPECT_TRUE(formationItem("2001")->getChildByTag(3)->isVisible());
    EXPECT_FALSE(formationItem("2002")->getChildByTag(3)->isVisible());
    EXPECT_EQ(text(formationItem("2002")->getChildByTag(2)), "鹤翼阵");
}

TEST_F(HqFormationTest, OpeningAndSwitchingWriteNothingButTheLog)
{
    testing::internal::CaptureStdout();
    MHqFormation* panel = open(kHqFormationPlayer, false, true);
    if (panel)
        panel->refreshPositions();
    const std::vector<std::string> stray = strayOutput(testing::internal::GetCapturedStdout());
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(stray.empty()) << stray.front();
}

TEST_F(HqFormationTest, WithNoFormationMarkedThePositionsFollowTheFirstFormation)
{
    JsonValue seed = JsonValue::parseString(kHqFormationPlayer);
    seed["corp"]["formation"] = "2099";  // a formation the list does not hold
    seed["formation"] = JsonValue::parseString(R"({"2002": 3})");
    std::string json;
    {
        std::ostringstream out;
        seed.writeCompact(out);
        json = out.str();
    }
    MHqFormation* panel = open(json, false, true);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getSelectedFormationId(), "2001");
    // No place of 2001 is open to the player: all its positions are locked.
    CCNode* hints = member("m_pLevelText");
    EXPECT_FALSE(panel->getSpot(5)->isEnabled());
    EXPECT_EQ(text(hints->getChildByTag(4)), "科技Lv.1");
    EXPECT_EQ(text(hints->getChildByTag(3)), "科技Lv.3");
    EXPECT_FALSE(panel->getSpot(7)->isVisible());
}

TEST_F(HqFormationTest, DragsPlaceRefuseTakeOverMoveSwapAndRemove)
{
    MHqFormation* panel = open(kHqFormationPlayer, false, true);
    ASSERT_NE(panel, nullptr);

    // k6 shares k1's name link, and k1 stands at 5.
    dragTo(cellSlot("k6"), panel->getSpot(6));
    ASSERT_EQ(hud->messages.size(), 1u);
    EXPECT_EQ(hud->messages[0], getLocalizedString("item_hint_078"));
    EXPECT_EQ(corp(panel, "6"), "");
    EXPECT_NE(cellSlot("k6")->getDraggable(), nullptr) << "the refused node is back in its cell";

    // Onto the very position of that samurai: allowed, and as it was the
    // commander, the newcomer takes over. The lineup changes at once, the
    // position on the next tick.
    dragTo(cellSlot("k6"), panel->getSpot(5));
    EXPECT_EQ(hud->messages.size(), 1u);
    EXPECT_EQ(corp(panel, "5"), "k6");
    EXPECT_EQ(corp(panel, "leader"), "k6");
    EXPECT_EQ(keyAt(panel, 5), "k1");
    EXPECT_NE(cellSlot("k6")->getDraggable(), nullptr);
    settle();
    EXPECT_EQ(keyAt(panel, 5), "k6");
    EXPECT_TRUE(panel->getSpot(5)->getDraggable()->getChildByTag(2)->isVisible());
    EXPECT_FALSE(cellSlot("k6")->isEnabled());
    EXPECT_TRUE(cellSlot("k1")->isEnabled());

    // Onto an empty open position.
    dragTo(cellSlot("k5"), panel->getSpot(6));
    settle();
    EXPECT_EQ(keyAt(panel, 6), "k5");
    EXPECT_EQ(corp(panel, "leader"), "k6");

    EXPECT_EQ(panel->getCurSamuriKey(), "k5") << "the details show the samurai dragged";

    // Swapping two positions; moving the commander, who keeps the title.
    dragTo(panel->getSpot(2), panel->getSpot(4));
    EXPECT_EQ(corp(panel, "2"), "k3");
    EXPECT_EQ(corp(panel, "4"), "k2");
    settle();
    EXPECT_EQ(keyAt(panel, 2), "k3");
    EXPECT_EQ(keyAt(panel, 4), "k2");
    EXPECT_EQ(panel->getCurSamuriKey(), "k2")
        << "the details show the samurai dragged, not the one displaced";
    dragTo(panel->getSpot(5), panel->getSpot(8));
    dragTo(panel->getSpot(6), panel->getSpot(6));  // onto itself: nothing
    settle();
    EXPECT_EQ(keyAt(panel, 8), "k6");
    EXPECT_EQ(keyAt(panel, 5), "");
    EXPECT_EQ(keyAt(panel, 6), "k5");
    EXPECT_EQ(corp(panel, "leader"), "k6");
    EXPECT_TRUE(panel->getSpot(8)->getDraggable()->getChildByTag(2)->isVisible());
    EXPECT_EQ(hud->messages.size(), 1u);

    // Removal: any samurai but the commander.
    CCNode* removal = member("m_pDroppable");
    dragTo(panel->getSpot(8), removal);
    settle();
    EXPECT_EQ(keyAt(panel, 8), "k6");
    EXPECT_EQ(corp(panel, "8"), "k6");
    dragTo(panel->getSpot(6), removal);
    EXPECT_EQ(corp(panel, "6"), "");
    EXPECT_EQ(keyAt(panel, 6), "k5") << "the node goes back until the rebuild";
    settle();
    EXPECT_EQ(keyAt(panel, 6), "");
    EXPECT_TRUE(cellSlot("k5")->isEnabled());
    // A cell's samurai dropped on the removal target or another cell stays.
    dragTo(cellSlot("k5"), removal);
    dragTo(cellSlot("k5"), cellSlot("k1"));
    settle();
    EXPECT_NE(cellSlot("k5")->getDraggable(), nullptr);
    EXPECT_NE(cellSlot("k1")->getDraggable(), nullptr);
    EXPECT_EQ(corp(panel, "6"), "");
}

TEST_F(HqFormationTest, SwitchingFormationRefillsFromTheSavedLineup)
{
    MHqFormation* panel = open(kHqFormationPlayer, false, true);
    ASSERT_NE(panel, nullptr);
    // An unsaved edit, which the switch forgets.
    dragTo(cellSlot("k6"), panel->getSpot(5));
    settle();
    ASSERT_EQ(corp(panel, "leader"), "k6");

    // 2002 opens 8, 4, 6: the commander at 8, then saved positions 2 and 4
    // in order; 5's k1 finds no place left.
    chooseFormation("2002");
    struct {
        int position;
        const char* key;
    } expected[] = {{8, "k6"}, {4, "k2"}, {6, "k3"}, {2, ""}, {5, ""}, {1, ""}};
    for (const auto& e : expected)
        EXPECT_EQ(corp(panel, std::to_string(e.position)), e.key) << e.position;
    EXPECT_EQ(corp(panel, "formation"), "2002");
    EXPECT_EQ(keyAt(panel, 8), "k6");
    EXPECT_FALSE(panel->getSpot(5)->isVisible());
    EXPECT_TRUE(panel->getSpot(1)->isVisible());
    EXPECT_FALSE(panel->getSpot(1)->isEnabled());
    EXPECT_EQ(text(member("m_pLevelText")->getChildByTag(0)), "科技Lv.5");
    EXPECT_TRUE(formationItem("2002")->getChildByTag(3)->isVisible());
    EXPECT_FALSE(formationItem("2001")->getChildByTag(3)->isVisible());
    frames(1);
    EXPECT_FALSE(cellOf("k1")->getChildByTag(1)->isVisible()) << "k1 left the lineup";

    // One open place: the commander alone, at the formation's first place.
    chooseFormation("2003");
    for (int position = 1; position <= 9; ++position)
        EXPECT_EQ(corp(panel, std::to_string(position)), position == 2 ? "k6" : "") << position;

    // Back to the saved formation: every edit goes, the commander's too.
    chooseFormation("2001");
    std::ostringstream mine, saved;
    panel->getCorp().writeCompact(mine);
    playerData()["corp"].writeCompact(saved);
    EXPECT_EQ(mine.str(), saved.str());
    EXPECT_EQ(keyAt(panel, 5), "k1");
    EXPECT_EQ(keyAt(panel, 8), "");
}

TEST_F(HqFormationTest, AnUnchangedLineupClosesWithoutARequest)
{
    MHqFormation* panel = open();
    ASSERT_NE(panel, nullptr);
    panel->retain();
    tap(confirmButton(panel));
    deliverReplies();
    EXPECT_TRUE(gatewayRequests().empty());
    EXPECT_EQ(panel->getParent(), nullptr);
    // Leaving the city HUD lets its tutorial go on and refreshes it.
    ASSERT_EQ(city.resumedOn.size(), 1u);
    EXPECT_EQ(city.resumedOn[0], hud);
    EXPECT_EQ(hud->refreshed, 1);
    panel->release();
}

TEST_F(HqFormationTest, ANewCommanderIsSentBeforeTheLineupInOneBatch)
{
    MHqFormation* panel = open();
    ASSERT_NE(panel, nullptr);
    dragTo(cellSlot("k6"), panel->getSpot(5));
    settle();
    tap(confirmButton(panel));
    EXPECT_NE(panel->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
    deliverReplies();

    const std::vector<vmtest::GatewayRequest> requests = gatewayRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].name, "samuraibase.set_commander");
    EXPECT_EQ(requests[0].params[0].stringOrEmpty(), "k6");
    EXPECT_EQ(requests[1].name, "hq.set_lineup");
    EXPECT_EQ(requests[1].params[0].stringOrEmpty(), "2001");
    EXPECT_EQ(requests[1].params[1]["5"].stringOrEmpty(), "k6");
    EXPECT_EQ(requests[1].params[1].size(), 9u);
    const std::vector<std::string> bodies = server().server().gatewayBodies();
    ASSERT_EQ(bodies.size(), 1u) << "one batch";

    EXPECT_EQ(hud->getChildByTag(1000), nullptr) << "closed after the batch";
    EXPECT_EQ(playerData()["corp"]["leader"].stringOrEmpty(), "k6");
    EXPECT_EQ(playerData()["corp"]["5"].stringOrEmpty(), "k6");
}

// The commander changes and `refused` of the batch fails: the panel stays
// with the server's text and without its overlay, and the player's data
// holds exactly the part that succeeded.
void HqFormationTest::saveWithRefusal(const char* refused, const char* leader, const char* five)
{
    handleRequest(refused,
        [](devserver::GatewayContext&) { return JsonValue::parseString(R"({"result": 0, "data": 1002})"); });
    MHqFormation* panel = open();
    ASSERT_NE(panel, nullptr);
    dragTo(cellSlot("k6"), panel->getSpot(5));
    settle();
    tap(confirmButton(panel));
    deliverReplies();
    EXPECT_EQ(gatewayRequests().size(), 2u);
    EXPECT_EQ(hud->getChildByTag(1000), panel) << "the panel stays for a retry";
    NUIAlert* alert = dynamic_cast<NUIAlert*>(panel->getChildByTag(MHqFormation::kAlertTag));
    ASSERT_NE(alert, nullptr);
    JsonValue refusal = JsonValue::parseString(R"({"data": 1002})");
    EXPECT_EQ(alert->getLabelText()->getString(), NetModule::getErrorText(refusal, ""));
    EXPECT_EQ(panel->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
    EXPECT_EQ(playerData()["corp"]["leader"].stringOrEmpty(), leader);
    EXPECT_EQ(playerData()["corp"]["5"].stringOrEmpty(), five);
    EXPECT_EQ(corp(panel, "leader"), "k6") << "the edits stay";
}

// A save the server carried out, its replies spoilt on the way: the panel
// keeps the edits under the words that the save may have gone through, and
// once the player's data is read again they are what the server holds, so
// confirming closes the panel without sending them again.
TEST_F(HqFormationTest, ASaveWhoseReplyWasSpoiltClosesOnConfirmWithoutSendingAgain)
{
    MHqFormation* panel = open();
    ASSERT_NE(panel, nullptr);
    dragTo(cellSlot("k6"), panel->getSpot(5));
    settle();
    ASSERT_TRUE(server().server().setFault("gateway", devserver::Fault::OtherReply, 1, {"hq.set_lineup"}));
    tap(confirmButton(panel));
    deliverReplies();
    EXPECT_EQ(server().server().faultsFired(), 1);
    server().server().clearFaults();
    JsonValue record;
    ASSERT_TRUE(server().server().playerSnapshot(vmtest::GameServer::kPlayerUid, record));
    ASSERT_EQ(record["corp"]["5"].stringOrEmpty(), "k6") << "the server did not save it";
    EXPECT_EQ(hud->getChildByTag(1000), panel);
    NUIAlert* alert = dynamic_cast<NUIAlert*>(panel->getChildByTag(MHqFormation::kAlertTag));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getLabelText()->getString(), getLocalizedString("net_reply_unread_reread"));
    EXPECT_EQ(corp(panel, "5"), "k6") << "the edits stay";
    EXPECT_EQ(playerData()["corp"]["5"].stringOrEmpty(), "k6") << "the data read again";

    panel->removeChildByTag(MHqFormation::kAlertTag, true);
    server().forgetRequests();
    tap(confirmButton(panel));
    deliverReplies();
    EXPECT_TRUE(gatewayRequests().empty());
    EXPECT_EQ(hud->getChildByTag(1000), nullptr);
}

TEST_F(HqFormationTest, ARefusedLineupIsNotClaimedWhileTheCommanderIsKept)
{
    // The commander came from outside the lineup, so the server's own
    // answer puts it in the old commander's position.
    saveWithRefusal("hq.set_lineup", "k6", "k6");
}

TEST_F(HqFormationTest, ARefusedCommanderIsNotClaimedWhileTheLineupIsKept)
{
    saveWithRefusal("samuraibase.set_commander", "k1", "k6");
}

TEST_F(HqFormationTest, TheTutorialSavesItsStepAndPointsTheWay)
{
    std::string seed = kHqFormationPlayer;
    seed.replace(seed.find(R"("4": "k3")"), 9, R"("4": "")");
    MHqFormation* panel = open(seed, true);
    ASSERT_NE(panel, nullptr);
    CCNode* pointer = panel->getChildByTag(MHqFormation::kPointerTag);
    ASSERT_NE(pointer, nullptr);
    EXPECT_LT(pointer->getChildByTag(0)->getPositionX(), 300) << "the first pointer shows the strip";
    EXPECT_FALSE(panel->getSpot(5)->isEnabled());
    // Only the third samurai of the strip can be dragged.
    EXPECT_TRUE(cellSlot("k3")->isEnabled());
    EXPECT_FALSE(cellSlot("k5")->isEnabled());
    EXPECT_FALSE(cellSlot("k6")->isEnabled());

    // The first drop onto a position moves the pointer, refused or not.
    dragTo(panel->getSpot(2), panel->getSpot(6));
    pointer = panel->getChildByTag(MHqFormation::kPointerTag);
    ASSERT_NE(pointer, nullptr);
    EXPECT_GT(pointer->getChildByTag(0)->getPositionX(), 330) << "the second pointer shows a position";
    settle();
    EXPECT_FALSE(panel->getSpot(5)->isEnabled()) << "still out of play after the rebuild";

    tap(confirmButton(panel));
    deliverReplies();
    const std::vector<vmtest::GatewayRequest> requests = gatewayRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].name, "hq.set_lineup");
    EXPECT_EQ(requests[1].name, "tutorial.save_progress");
    EXPECT_EQ(requests[1].params[0]["tutorial"].intOrZero(), 3);
    EXPECT_EQ(playerData()["tutorial"]["tutorial"].intOrZero(), 3);
    EXPECT_EQ(playerData()["corp"]["6"].stringOrEmpty(), "k2");
    EXPECT_EQ(hud->getChildByTag(1000), nullptr);
    EXPECT_EQ(city.resumedOn.size(), 1u);
}

TEST_F(HqFormationTest, AFailedTutorialSaveShowsTheServersTextAndDropsTheOverlay)
{
    handleRequest("tutorial.save_progress",
        [](devserver::GatewayContext&) { return JsonValue::parseString(R"({"result": 0, "data": 1002})"); });
    MHqFormation* panel = open(kHqFormationPlayer, true);
    ASSERT_NE(panel, nullptr);
    tap(confirmButton(panel));
    deliverReplies();
    ASSERT_EQ(gatewayRequests().size(), 1u);
    EXPECT_EQ(gatewayRequests()[0].name, "tutorial.save_progress");
    NUIAlert* alert = dynamic_cast<NUIAlert*>(panel->getChildByTag(MHqFormation::kAlertTag));
    ASSERT_NE(alert, nullptr);
    JsonValue refusal = JsonValue::parseString(R"({"data": 1002})");
    EXPECT_EQ(alert->getLabelText()->getString(), NetModule::getErrorText(refusal, "操作失敗"));
    EXPECT_EQ(panel->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
    EXPECT_EQ(playerData()["tutorial"]["tutorial"].intOrZero(), 2);
    EXPECT_EQ(hud->getChildByTag(1000), panel);
}

TEST_F(HqFormationTest, ALineupsReplyAfterTheScreenWentTouchesNothingFreed)
{
    seedPlayer(kHqFormationPlayer);
    startServer();
    const auto onNewScreen = [this](bool tutorial) {
        return [this, tutorial]() -> CCNode* {
            seedPlayer(kHqFormationPlayer);
            hud = RecordingHud::create();
            city.hud = hud;
            run(hud);
            return place(tutorial);
        };
    };
    const auto opened = onNewScreen(false);
    // In the tutorial, an unchanged lineup confirmed saves the tutorial's step.
    const auto confirmStep = [this](CCNode* panel) { tap(confirmButton(static_cast<MHqFormation*>(panel))); };
    // A new commander and the lineup, sent together as the panel confirms.
    const auto confirm = [this](CCNode* node) {
        auto* panel = static_cast<MHqFormation*>(node);
        dragTo(cellSlot("k6"), panel->getSpot(5));
        settle();
        tap(confirmButton(panel));
    };
    sweepLateReplies({
        {"a commander, the screen gone", "samuraibase.set_commander", opened, confirm, leaveScene()},
        {"a lineup, the screen gone", "hq.set_lineup", opened, confirm, leaveScene()},
        {"the tutorial's step, the screen gone", "tutorial.save_progress", onNewScreen(true), confirmStep,
            leaveScene()},
    });
}

class HqFormationDetailsTest : public HqFormationTest {
protected:
    MHqFormation* openLocal(const std::string& seed = kHqFormationPlayer) { return open(seed, false, true); }
    static JsonValue& samurai(const std::string& key) { return playerData()["samuri"][key]; }
};

TEST_F(HqFormationDetailsTest, SkillsAreBlackFromTheirUnlockLevel)
{
    MHqFormation* panel = openLocal();
    ASSERT_NE(panel, nullptr);
    // Samurai 1: skill 1 from level 1, skill 2 from level 5, no third skill.
    struct {
        int level;
        bool secondBlack;
    } cases[] = {{4, false}, {5, true}, {6, true}};
    for (const auto& c : cases) {
        samurai("k1")["lv"] = c.level;
        panel->showSamuraiDetails("k1");
        CCLabelTTF* second = member<CCLabelTTF>("m_pLabelSkill2");
        EXPECT_EQ(second->getString(), std::string("铁壁"));
        EXPECT_TRUE(second->isVisible());
        EXPECT_EQ(isBlack(second), c.secondBlack) << c.level;
        EXPECT_EQ(isGrey(second), !c.secondBlack) << c.level;
        EXPECT_TRUE(isBlack(member<CCLabelTTF>("m_pLabelSkill1")));
        EXPECT_FALSE(member<CCLabelTTF>("m_pLabelSkill3")->isVisible());
    }
    EXPECT_EQ(text("m_pLabelName"), "今川义元");
    EXPECT_EQ(text("m_pLabelLevel"), "6");
    EXPECT_EQ(text("m_pLabelDefence"), "11");
    EXPECT_EQ(text("m_pLabelIntelligent"), "13");
    EXPECT_EQ(text("m_pLabelTrooper"), "足轻");
    EXPECT_EQ(text("m_pLabelSkillTitle"), getLocalizedString("skill_title001"));
}

TEST_F(HqFormationDetailsTest, TotalsIncludeTheFamilyMarkBonusOfItsLevel)
{
    ASSERT_TRUE(fixtures::writeFile(dir.file("writable/download/json/b1.json"),
        R"({"base": {"base": [{"ubatk": "20", "ubdef": "10"}, {"ubatk": "40", "ubdef": "25"}]}})"));
    MHqFormation* panel = openLocal();
    ASSERT_NE(panel, nullptr);
    panel->showSamuraiDetails("k2");
    EXPECT_EQ(
        text("m_pLabelAtkAdd"), "(" + std::to_string(getTroopBaseAtk("k2") + getAtkWithoutTroop("k2")) + ")");
    EXPECT_EQ(text("m_pLabelAtk"), std::to_string(getTroopBaseAtk("k2")));

    playerData()["use_family_mark"] = "f1";
    struct {
        int level;
        int attack;
        int defence;
    } cases[] = {{0, 0, 0}, {1, 20, 10}, {2, 40, 25}, {3, 0, 0}};
    for (const auto& c : cases) {
        playerData()["family"]["f1"] =
            JsonValue::parseString(R"({"family_mark_id": "1", "level": )" + std::to_string(c.level) + "}");
        panel->showSamuraiDetails("k2");
        EXPECT_EQ(text("m_pLabelAtkAdd"),
            "(" + std::to_string(getTroopBaseAtk("k2") + getAtkWithoutTroop("k2") + c.attack) + ")")
            << c.level;
        EXPECT_EQ(text("m_pLabelDefAdd"),
            "(" + std::to_string(getTroopBaseDef("k2") + getDefWithoutTroop("k2") + c.defence) + ")")
            << c.level;
    }
}

TEST_F(HqFormationDetailsTest, SkillPagesCycleAndSkipTheMissingOnes)
{
    MHqFormation* panel = openLocal();
    ASSERT_NE(panel, nullptr);
    CCNode* button = member("m_pButtonSkillRight");
    CCNode* family = member("m_pNodeFamily");
    CCNode* skills = member("m_pNodeSkills");

    // No family mark: samurai 2 has no combination skill, so no pages at all.
    panel->showSamuraiDetails("k2");
    EXPECT_FALSE(button->isVisible());
    panel->onButtonSkillRight(nullptr);
    EXPECT_EQ(panel->getSkillPage(), 0);

    // Samurai 1 has one: skills, combination, skills.
    panel->showSamuraiDetails("k1");
    EXPECT_TRUE(button->isVisible());
    panel->onButtonSkillRight(nullptr);
    EXPECT_EQ(panel->getSkillPage(), 1);
    EXPECT_EQ(text("m_pLabelSkill1"), "三英合击");
    EXPECT_FALSE(member("m_pLabelSkill2")->isVisible());
    // k1, k2 (samurai 2) and k3 (samurai 3) all stand in the saved lineup.
    EXPECT_TRUE(isBlack(member<CCLabelTTF>("m_pLabelSkill1")));
    EXPECT_EQ(text("m_pLabelSkillTitle"), getLocalizedString("skill_title002"));
    panel->onButtonSkillRight(nullptr);
    EXPECT_EQ(panel->getSkillPage(), 0);
    EXPECT_EQ(text("m_pLabelSkill1"), "突击");
    EXPECT_TRUE(member("m_pLabelSkill2")->isVisible());

    // Without the samurai itself in the saved lineup the combination is grey.
    playerData()["corp"]["5"] = "";
    panel->onButtonSkillRight(nullptr);
    EXPECT_TRUE(isGrey(member<CCLabelTTF>("m_pLabelSkill1")));
    panel->onButtonSkillRight(nullptr);

    // With a family mark: skills, combination, family, skills; a samurai
    // without a combination goes straight to the family page.
    playerData()["use_family_mark"] = "f1";
    playerData()["family"]["f1"] = JsonValue::parseString(R"({"family_mark_id": "1", "level": 2})");
    panel->showSamuraiDetails("k1");
    std::vector<int> pages;
    for (int press = 0; press < 3; ++press) {
        panel->onButtonSkillRight(nullptr);
        pages.push_back(panel->getSkillPage());
        if (pages.back() == 2) {
            EXPECT_TRUE(family->isVisible());
            EXPECT_FALSE(skills->isVisible());
            EXPECT_FALSE(member("m_pVListFormation")->isVisible());
            EXPECT_EQ(text(family->getChildByTag(3)), "风林火山");
            EXPECT_EQ(text(family->getChildByTag(4)), "Lv. 2");
        }
    }
    EXPECT_EQ(pages, (std::vector<int> {1, 2, 0}));
    EXPECT_TRUE(skills->isVisible());
    EXPECT_FALSE(family->isVisible());
    panel->showSamuraiDetails("k2");
    EXPECT_TRUE(button->isVisible());
    pages.clear();
    for (int press = 0; press < 2; ++press) {
        panel->onButtonSkillRight(nullptr);
        pages.push_back(panel->getSkillPage());
    }
    EXPECT_EQ(pages, (std::vector<int> {1, 0}));
}

TEST_F(HqFormationDetailsTest, TheExperienceBarSpansTheLevel)
{
    MHqFormation* panel = openLocal();
    ASSERT_NE(panel, nullptr);
    HGUILayer* layer = member<HGUILayer>("m_pLayerExp");
    const float full = layer->getChildByTag(0)->getContentSize().width;
    // Samurai 1's level 3 spans 200 to 300 experience.
    struct {
        int level;
        int exp;
        float width;
    } cases[] = {{3, 200, 0}, {3, 250, full / 2}, {3, 150, 0},
        {25, 99999, full}};  // beyond the table the span is nothing: a full bar
    for (const auto& c : cases) {
        samurai("k1")["lv"] = c.level;
        samurai("k1")["exp"] = c.exp;
        panel->showSamuraiDetails("k1");
        EXPECT_TRUE(layer->isClippingEnabled());
        EXPECT_EQ(layer->getContentSize().width, c.width) << c.level << " " << c.exp;
    }
}

TEST_F(HqFormationDetailsTest, AKeyNamingNoSamuraiShowsNothingAndInsertsNothing)
{
    MHqFormation* panel = openLocal();
    ASSERT_NE(panel, nullptr);
    panel->showSamuraiDetails("nobody");
    EXPECT_EQ(text("m_pLabelName"), "");
    EXPECT_EQ(text("m_pLabelAtkAdd"), "");
    EXPECT_FALSE(member("m_pLabelSkill1")->isVisible());
    EXPECT_FALSE(member("m_pButtonSkillRight")->isVisible());
    EXPECT_FALSE(playerData()["samuri"].hasMember("nobody"));
    EXPECT_EQ(panel->getCurSamuriKey(), "nobody");
}

TEST_F(HqFormationTest, ADragThatStartsOnAFormationScrollsTheFormations)
{
    MHqFormation* panel = open();
    ASSERT_NE(panel, nullptr);
    expectRowButtonDragsList(member<HGVList>("m_pVListFormation", panel), CCPoint(0, 100));
}

}  // namespace
