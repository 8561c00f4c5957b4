// The evolution panel: its mode by the panel beneath, the candidate list
// narrowed by the slots, drops refused or taken through the menus' own drag
// and drop, the preview, and the evolution request and its reply.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/CCString.h"
#include "engine/text/CCLabelTTF.h"
#include "game/equipment/equipment_panel_test.h"
#include "game/equipment/forge/MProduceEvolution.h"
#include "game/equipment/horses/MHorseList.h"
#include "game/foundation/data/TableLookups.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGDroppableMenuItemImage.h"
#include "game/ui/lists/HGVList.h"
#include "tools/devserver/HandlerKit.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// Swords 虎彻 (rarity 3): e1 level 25 and e2 level 20, never evolved; e3
// level 22 at evolution 2; e4 level 19; e5 evolved to the top. r1 is a
// sword of rarity 2 (its row is added by the test), m1 evolution stones,
// h1 a horse. k1 wears e2.
const char kItems[] = R"({
    "user": {"coin": 2000000, "gold": 1000},
    "item": {
        "e1": {"iid": "100002", "lv": 25},
        "e2": {"iid": "100002", "lv": 20},
        "e3": {"iid": "100002", "lv": 22, "evolution": {"lv": 2, "base": 45}},
        "e4": {"iid": "100002", "lv": 19},
        "e5": {"iid": "100002", "lv": 30, "evolution": {"lv": 3, "base": 90}},
        "h1": {"iid": "200002", "lv": 25},
        "m1": {"iid": "800015", "num": 2},
        "r1": {"iid": "109002", "lv": 30}},
    "samuri": {"k1": {"sid": "1", "lv": 1, "arm": {"1": "e2", "2": "", "3": "", "4": "", "5": ""}}}})";

// The panel under test is read from the game's own panel files and put on a recording HUD, with a
// local server behind it holding kItems. Tests fill the slots by dragging cells, then read the
// slots' uuids, the labels by member name, the alert at child tag 1, the requests the server
// received and what the HUD recorded.
class ProduceEvolutionTest : public equipmenttest::EquipmentPanelTest {
protected:
    void SetUp() override
    {
        // An ASSERT that fails in the base leaves just the base's function, so the failure has to
        // be asked for here before more is built on it.
        EquipmentPanelTest::SetUp();
        if (HasFatalFailure())
            return;
        writeGamePanels("equipment",
            {"menu_produce_evolution", "menu_produce_item", "menu_horse_list", "menu_horse_list_item"});
        // Type 1 makes r1 a sword, so it is listed with the others, and its rarity of 2 is what
        // gets it refused. The row must be in the table before a panel looks up r1's iid.
        DatModule::sharedDatModule()->_itemBase["base"]["base"].arrayRef().push_back(JsonValue::parseString(
            R"({"ID": "109002", "type": "1", "equip": {"rare": "2", "batk": "50"}, "name_sc": "钝刀"})"));
        hud = equipmenttest::RecordingHud::create();
        run(hud);
    }

    // The panel on the HUD, or over a horse list when asked.
    MProduceEvolution* open(bool overHorseList = false)
    {
        // Seeding happens with the first open() alone. A second open() in the same test finds the
        // server running and goes on with the player as he is.
        if (!server().isRunning()) {
            seedPlayer(kItems);
            startServer();
        }
        // The horse list goes on the HUD before the evolution panel is read, because the panel
        // takes its mode from what lies beneath: 1 over a horse list, 0 without one.
        if (overHorseList) {
            MHorseList* list = loadPanel<MHorseList>("menu_horse_list.ccbi", hud);
            EXPECT_NE(list, nullptr) << allLines();
            if (list)
                hud->addChild(list, 1000, 1000);
        }
        MProduceEvolution* panel = loadPanel<MProduceEvolution>("menu_produce_evolution.ccbi", hud);
        // An ASSERT cannot be used in a function that returns a value, so failures are recorded
        // with EXPECT and a null goes back for the caller to assert on.
        EXPECT_NE(panel, nullptr) << allLines();
        if (!panel)
            return nullptr;
        hud->addChild(panel, 1000, 1000);
        frames(1);
        return panel;
    }
    // The list's draggable cell of an item; null when the list has none.
    static HGDroppableMenuItemImage* cellOf(MProduceEvolution* panel, const std::string& uuid)
    {
        return itemCell(panel->getItemList(), uuid);
    }
    // The uuids come in the list's own order, so comparing the whole vector checks the order as
    // well as the content.
    static std::vector<std::string> listed(MProduceEvolution* panel)
    {
        std::vector<std::string> uuids;
        for (const auto& cell : itemCells(panel->getItemList()))
            uuids.push_back(cell.first);
        return uuids;
    }
    // Drags an item from the list onto a slot and lets the preview follow.
    void dropFromList(MProduceEvolution* panel, const std::string& uuid, int slot)
    {
        // The cell is looked up anew for each drag, since filling a slot changes what is listed.
        // When it is missing, the ASSERT leaves this helper but not the test, which goes on to its
        // own slot checks.
        HGDroppableMenuItemImage* cell = cellOf(panel, uuid);
        ASSERT_NE(cell, nullptr) << uuid;
        drag(cell, vmtest::centreOf(panel->slot(slot)));
        stepSeconds(0.6);
    }
    // An empty result stands for no alert as well as for an alert without text, so a comparison
    // means something only against a text known not to be empty.
    static std::string alertText(MProduceEvolution* panel)
    {
        NUIAlert* alert = dynamic_cast<NUIAlert*>(panel->getChildByTag(1));
        return alert && alert->getLabelText() ? alert->getLabelText()->getString() : "";
    }
    std::string shown(const char* name) { return text(member(name)); }

    // Counts the refreshes and keeps the messages the panel sends it. The late reply test puts a
    // new HUD here for each opening.
    equipmenttest::RecordingHud* hud = nullptr;
};

TEST_F(ProduceEvolutionTest, TheModeFollowsThePanelBeneath)
{
    MProduceEvolution* panel = open();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getMode(), 0);
    // The list is chosen by kind of item: e4, e5 and r1 are shown although a drop of them is
    // refused, while the horse and the stones are left out.
    EXPECT_EQ(listed(panel), (std::vector<std::string> {"e1", "e2", "e3", "e4", "e5", "r1"}));
    EXPECT_TRUE(member("m_pLabelArmTitle")->isVisible());
    EXPECT_EQ(text(member("m_pLabelArmTitle")), getLocalizedString("ui_evolve_equipment"));
    // Equipment previews one value. The second pair of labels is for horses, which have both speed
    // and troops.
    EXPECT_FALSE(member("m_pLabelBasePropName1")->isVisible());
    // Only the worn sword carries the mark.
    EXPECT_TRUE(cellOf(panel, "e2")->getParent()->getParent()->getChildByTag(5)->isVisible());
    // The draggable cell sits two levels below the node that holds the row's parts: child 5 is the
    // worn mark, child 2 the level.
    EXPECT_FALSE(cellOf(panel, "e1")->getParent()->getParent()->getChildByTag(5)->isVisible());
    EXPECT_EQ(text(cellOf(panel, "e1")->getParent()->getParent()->getChildByTag(2)), "Lv.25");

    // The first panel is taken off so that the horse list and not this panel lies beneath the next
    // one.
    panel->removeFromParentAndCleanup(true);
    MProduceEvolution* horses = open(true);
    ASSERT_NE(horses, nullptr);
    EXPECT_EQ(horses->getMode(), 1);
    EXPECT_EQ(listed(horses), (std::vector<std::string> {"h1"}));
    EXPECT_FALSE(member("m_pLabelArmTitle", horses)->isVisible());
    EXPECT_TRUE(member("m_pLabelHorseTitle", horses)->isVisible());
    EXPECT_EQ(text(member("m_pLabelHorseTitle", horses)), getLocalizedString("ui_evolve_horse"));
    EXPECT_EQ(text(member("m_pLabelBasePropName", horses)), getLocalizedString("str_lb_build_speed"));
    EXPECT_EQ(text(member("m_pLabelBasePropName1", horses)), getLocalizedString("str_lb_build_soldier"));
    EXPECT_TRUE(member("m_pLabelBasePropName1", horses)->isVisible());
}

TEST_F(ProduceEvolutionTest, IneligibleItemsAreRefusedWithTheirOwnText)
{
    MProduceEvolution* panel = open();
    ASSERT_NE(panel, nullptr);
    // Each item fails for one reason: r1 has level 30 but rarity 2, e4 is at level 19 where e2's
    // 20 is accepted elsewhere, and e5 already stands at evolution 3.
    struct {
        const char* uuid;
        const char* key;
    } cases[] = {{"r1", "sys_error7016"}, {"e4", "sys_error7017"}, {"e5", "sys_error7018"}};
    for (const auto& c : cases) {
        dropFromList(panel, c.uuid, 1);
        EXPECT_EQ(panel->slotUuid(1), "") << c.uuid;
        EXPECT_EQ(alertText(panel), getLocalizedString(c.key)) << c.uuid;
        // Without this, a missing text and a missing alert would both be empty and the comparison
        // above would pass.
        EXPECT_FALSE(getLocalizedString(c.key).empty());
        // The alert is removed so that the next case cannot read this one's text at the same tag.
        panel->removeChildByTag(1, true);
    }
    // A sword at another evolution level does not pair.
    dropFromList(panel, "e1", 1);
    // e3 is of e1's kind and at level 22, so what keeps it out is its evolution level of 2 against
    // e1's none.
    dropFromList(panel, "e3", 2);
    EXPECT_EQ(panel->slotUuid(2), "");
    EXPECT_EQ(alertText(panel), getLocalizedString("sys_error7019"));
}

TEST_F(ProduceEvolutionTest, SlotsNarrowTheListAndTheSameItemIsRefusedSilently)
{
    MProduceEvolution* panel = open();
    ASSERT_NE(panel, nullptr);
    dropFromList(panel, "e1", 1);
    ASSERT_EQ(panel->slotUuid(1), "e1") << allLines();
    // The list keeps e1's kind and the stones, in key order.
    EXPECT_EQ(listed(panel), (std::vector<std::string> {"e1", "e2", "e3", "e4", "e5", "m1"}));
    // One filled slot is enough for the preview. e1 stands at 120 without a bonus and the first
    // step adds 15, which gives 135.
    EXPECT_EQ(shown("m_pLabelBasePropCurr"), "120>");
    EXPECT_EQ(shown("m_pLabelBasePropNext"), "135");
    EXPECT_EQ(shown("m_pLabelProduceCost"), "100000");
    EXPECT_EQ(shown("m_pLabelEvolutionGold"), "60");
    EXPECT_EQ(shown("m_pLabelSuccessRate"), "80%");

    // e1 is still listed while it lies in slot 1, so it can be dragged a second time. The refusal
    // leaves slot 2 empty and opens no alert.
    dropFromList(panel, "e1", 2);
    EXPECT_EQ(panel->slotUuid(2), "");
    EXPECT_EQ(panel->getChildByTag(1), nullptr);  // no alert

    // Slot 1's own icon dragged onto slot 2 moves it there.
    drag(panel->slot(1)->getDraggable(), vmtest::centreOf(panel->slot(2)));
    stepSeconds(0.6);
    EXPECT_EQ(panel->slotUuid(1), "");
    EXPECT_EQ(panel->slotUuid(2), "e1");
    // A stone pairs with anything in slot 1.
    dropFromList(panel, "e2", 1);
    EXPECT_EQ(panel->slotUuid(1), "e2");
    // Slot 2 is emptied by hand so that the stone lands on a free slot and not on e1.
    panel->slot(2)->setDraggable(nullptr);
    dropFromList(panel, "m1", 2);
    EXPECT_EQ(panel->slotUuid(2), "m1");
}

TEST_F(ProduceEvolutionTest, AnItemAtEvolutionTwoPreviewsTheLastStep)
{
    MProduceEvolution* panel = open();
    ASSERT_NE(panel, nullptr);
    dropFromList(panel, "e3", 1);
    EXPECT_EQ(shown("m_pLabelBasePropName"), getLocalizedString("item_hint_034"));
    EXPECT_EQ(shown("m_pLabelBasePropCurr"), "165>");  // 120 + 45
    EXPECT_EQ(shown("m_pLabelBasePropNext"), "210");  // + row 3003's 45
    // The price and the chance follow the item's evolution level: 600000 coins or 300 gold at 40%
    // here, against 100000, 60 and 80% for e1's first step.
    EXPECT_EQ(shown("m_pLabelProduceCost"), "600000");
    EXPECT_EQ(shown("m_pLabelEvolutionGold"), "300");
    EXPECT_EQ(shown("m_pLabelSuccessRate"), "40%");
}

TEST_F(ProduceEvolutionTest, GoldEvolutionSendsThePairAndASuccessEmptiesTheSlots)
{
    MProduceEvolution* panel = open();
    ASSERT_NE(panel, nullptr);
    panel->onButtonEvolutionGold(nullptr);  // a slot empty: nothing
    dropFromList(panel, "e1", 1);
    dropFromList(panel, "e2", 2);
    ASSERT_EQ(panel->slotUuid(2), "e2");
    // The log is emptied just before the tap, so the single request counted below is the tap's
    // own.
    server().forgetRequests();
    tap(member("m_pButtonEvolutionGold"));
    // The loading overlay stands from the tap until the reply, and is checked again as gone once
    // the reply is delivered.
    ASSERT_NE(panel->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
    deliverReplies();
    std::vector<vmtest::GatewayRequest> requests = gatewayRequests();
    ASSERT_EQ(requests.size(), 1u) << allLines();
    EXPECT_EQ(requests[0].name, "backpack.evolution");
    // The first parameter maps "0" and "1" to the items of slots 1 and 2, and the second names the
    // way of paying.
    EXPECT_EQ(requests[0].params.toCompactString(), R"([{"0":"e1","1":"e2"},"gold"])");
    EXPECT_EQ(panel->slotUuid(1), "");
    EXPECT_EQ(panel->slotUuid(2), "");
    EXPECT_EQ(panel->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
    EXPECT_EQ(hud->refreshes, 1);
    const JsonValue& items = playerData()["item"];
    // The reply's changes have reached the player's data: e1 gains the previewed 15 as its bonus,
    // e2 is used up, and the gold falls from 1000 by the previewed 60 to 940.
    EXPECT_EQ(items["e1"]["evolution"]["lv"].intOrZero(), 1);
    EXPECT_EQ(items["e1"]["evolution"]["base"].intOrZero(), 15);
    EXPECT_TRUE(items["e2"].holdsNull());
    EXPECT_EQ(playerData()["user"]["gold"].intOrZero(), 940);
    // The labels keep the last preview.
    EXPECT_EQ(shown("m_pLabelProduceCost"), "100000");
}

TEST_F(ProduceEvolutionTest, AFailedCoinEvolutionKeepsTheSlotsAndTellsTheHud)
{
    MProduceEvolution* panel = open();
    ASSERT_NE(panel, nullptr);
    // The reply is scripted so that the outcome does not hang on the 80% chance. The coins drop
    // from 2000000 by the previewed 100000, and an upgrade of 0 marks the failure.
    handleRequest("backpack.evolution", [](devserver::GatewayContext& context) {
        devserver::Changes changes(context);
        changes.set({"user", "coin"}, 1900000);
        JsonValue reply = changes.reply();
        reply["data"]["upgrade"] = 0;
        return reply;
    });
    dropFromList(panel, "e1", 1);
    dropFromList(panel, "m1", 2);
    panel->onButtonEvolution(nullptr);
    deliverReplies();
    EXPECT_EQ(panel->slotUuid(1), "e1");
    EXPECT_EQ(panel->slotUuid(2), "m1");
    ASSERT_EQ(hud->messages.size(), 1u);
    EXPECT_EQ(hud->messages[0], getLocalizedString("item_hint_047"));
    // A failed attempt has still cost coins, so the HUD is refreshed as after a success.
    EXPECT_EQ(hud->refreshes, 1);
    EXPECT_EQ(playerData()["user"]["coin"].intOrZero(), 1900000);

    // A refusal shows its code's text over the panel.
    handleRequest("backpack.evolution", [](devserver::GatewayContext&) {
        JsonValue reply = devserver::failure(7017);
        // The panel finds the text by appending this number to "sys_error", so 7017 gives the same
        // text as the drop of e4.
        reply["error"] = 7017;
        return reply;
    });
    // The failure left the pair in the slots, so the request can be sent again without new drops.
    panel->onButtonEvolution(nullptr);
    deliverReplies();
    EXPECT_EQ(alertText(panel), getLocalizedString("sys_error7017"));
    EXPECT_EQ(panel->slotUuid(1), "e1");
}

TEST_F(ProduceEvolutionTest, AReplyUnderAPlainParentRefreshesNoHud)
{
    seedPlayer(kItems);
    startServer();
    // open() puts the panel straight on the HUD, so this test builds its own chain, with a plain
    // layer as the panel's parent and the HUD one step further up.
    CCLayer* plain = CCLayer::create();
    hud->addChild(plain);
    MProduceEvolution* panel = loadPanel<MProduceEvolution>("menu_produce_evolution.ccbi", plain);
    ASSERT_NE(panel, nullptr);
    plain->addChild(panel, 1000, 1000);
    frames(1);
    dropFromList(panel, "e1", 1);
    dropFromList(panel, "e2", 2);
    panel->onButtonEvolutionGold(nullptr);
    deliverReplies();
    // The emptied slot proves that the reply was handled, so the zero refreshes below are not just
    // a reply that never came.
    EXPECT_EQ(panel->slotUuid(1), "");
    EXPECT_EQ(hud->refreshes, 0);
}

TEST_F(ProduceEvolutionTest, AnEvolutionsReplyAfterThePanelLeftTouchesNothingFreed)
{
    const auto opened = [this]() -> CCNode* {
        // An earlier round may have used up e2, and open() does not seed again once the server
        // runs, so the player is restored here. The first round leaves the seeding to open().
        if (server().isRunning())
            seedPlayer(kItems);
        hud = equipmenttest::RecordingHud::create();
        run(hud);
        return open();
    };
    // A pair in the slots, evolved for gold.
    const auto evolved = [this](CCNode* node) {
        // The sweep hands the node over as a plain CCNode. The cast holds because the opening step
        // returns what open() gave.
        auto* panel = static_cast<MProduceEvolution*>(node);
        dropFromList(panel, "e1", 1);
        dropFromList(panel, "e2", 2);
        panel->onButtonEvolutionGold(nullptr);
    };
    const auto close = [](CCNode* panel) {
        static_cast<MProduceEvolution*>(panel)->onButtonCloseForm(nullptr);
    };
    // Each row names the case and the request to hold back, then gives the steps that open, send
    // and leave. The two rows differ in how the panel goes: by its own close button or with its
    // whole scene.
    sweepLateReplies({
        {"an evolution, the panel closed", "backpack.evolution", opened, evolved, close},
        {"an evolution, the screen gone", "backpack.evolution", opened, evolved, leaveScene()},
    });
}

}  // namespace
