// The dojo's garrison: its slots and unlock entry, what an occupied slot
// shows of a stay, the drops between the samurai list and the slots with
// the requests they send, and the replies that rebuild the slots.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/base/CCClock.h"
#include "engine/base/CCTime.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/samurai/samurai_panel_test.h"
#include "game/samurai/stations/MStationDojo.h"
#include "game/samurai/stations/StationList.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGDroppableMenuItemImage.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/HandlerKit.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// The dojo (level 5: a stay earns 300) has three slots; a trains in the
// second. b and c are free, d stands in the formation, e serves the house.
const char kStationDojoPlayer[] = R"({
    "samuri": {
        "a": {"sid": "2", "lv": 5, "exp": 0, "duty": "dojo"},
        "b": {"sid": "3", "lv": 3, "exp": 0, "duty": ""},
        "c": {"sid": "1", "lv": 4, "duty": ""},
        "d": {"sid": "4", "lv": 5, "duty": ""},
        "e": {"sid": "5", "lv": 6, "duty": "house"}},
    "corp": {"leader": "d", "1": "d", "2": "", "3": "", "4": "", "5": "", "6": "", "7": "", "8": "", "9": ""},
    "user": {"coin": 5000},
    "city": {"dojo": {"lv": 5, "exp": 300, "garrison_num": 3, "props": [{}, {"sid": "a", "start": 0}]}}})";

// The dojo sends its requests at the drop, without a confirming button, so dragOnto here also
// delivers the replies. Slots are counted from 0 in the helpers and from 1 in the requests. The
// client's player data and the server's copy are separate, and startedAgo is the helper that keeps
// the start times of both in step.
class StationDojoTest : public samuraitest::SamuraiPanelTest {
protected:
    void SetUp() override
    {
        SamuraiPanelTest::SetUp();
        // Stops here if the base set-up failed, since its ASSERT leaves only its own function and
        // the tables below depend on it.
        if (HasFatalFailure())
            return;
        // Half a second past the whole one: a countdown read a frame early or
        // late still reads the same second.
        CCClock::set(static_cast<long>(std::time(nullptr)), 500000);
        writeGamePanels("samurai", {"menu_station_dojo", "menu_station_dojo_item", "menu_station_item"});
        registerPanelLoader(engine::extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), "MStationDojo");
        DatModule* data = DatModule::sharedDatModule();
        JsonValue& city = data->_city0;
        loadGameTables({{"city0", &city}});
        DatModule::buildIdIndex(city);
        // The rows for the single levels are in a table of their own, so they are put into the
        // dojo's row here. stayTime() reads its value for level 5 from them, which is why this
        // comes before the startedAgo call that ends the set-up.
        JsonValue& rows = city["base"]["base"];
        // The row is searched for by its ID, so its position in the table does not matter.
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i]["ID"].stringOrEmpty() == "dojo")
                rows[i]["base"] =
                    JsonValue::parseString(description("content/tables/base_dojo.json"))["base"]["base"];
        hud = CCLayer::create();
        run(hud);
        seedPlayer(kStationDojoPlayer);
        startServer();
        // a began half a stay of the game's level-5 dojo ago.
        startedAgo(1, stayTime() / 2);
    }

    // Gives a reference into the client's live player data. A write through it is seen by the
    // panel at its next rebuild but does not reach the server.
    static JsonValue& dojoData() { return playerData()["city"]["dojo"]; }
    // The stay of the dojo's level by the client's table.
    static int stayTime()
    {
        // Level 5 is the dojo's level in the seeded player and has to change along with it. The
        // table keeps the time as text, and an empty text gives 0.
        return std::atoi(
            DatModule::sharedDatModule()->getBuildingLevelRow("dojo", 5)["StayTime"].stringOrEmpty().c_str());
    }
    // Start times are kept in the server's time, so the login's time_diff is taken off the
    // device's clock. With a difference of 10, a device time of 1000 is 990 on the server.
    static int serverNow()
    {
        ccTimeValue now {};
        ccGetTimeOfDay(&now, nullptr);
        return static_cast<int>(
            now.tv_sec - DatModule::sharedDatModule()->_serverLoginData["time_diff"].intOrZero());
    }
    // Post `slot` (from 0) began `seconds` ago, here and on the server.
    void startedAgo(int slot, int seconds)
    {
        const int start = serverNow() - seconds;
        JsonValue& props = dojoData()["props"];
        props[static_cast<size_t>(slot)]["start"] = start;
        // The whole list is written out, not just the changed post, so each post keeps its
        // position: the empty object of the first slot stays in front of a's entry.
        std::string posts = "[";
        for (size_t i = 0; i < props.size(); ++i)
            posts += std::string(i ? "," : "") + props[i].toCompactString();
        seedPlayer(R"({"city": {"dojo": {"props": )" + posts + "]}}}");
    }

    // Returns null after a recorded failure, so callers assert on the result. The panel needs no
    // building set, as it serves the dojo alone.
    MStationDojo* open()
    {
        MStationDojo* dojo = loadPanel<MStationDojo>("menu_station_dojo.ccbi", hud);
        EXPECT_NE(dojo, nullptr) << allLines();
        if (!dojo)
            return nullptr;
        centerPanel(dojo);
        hud->addChild(dojo, 1000, 1000);
        frames(1);
        return dojo;
    }
    // An entry of the slot list carries two views, the post under tag 0 and the unlock under tag
    // 1. This gives the post view, or null where there is no entry.
    static CCNode* slotPart(MStationDojo* dojo, int slot)
    {
        CCNode* entry = dojo->slotEntry(slot);
        return entry ? entry->getChildByTag(0) : nullptr;
    }
    static std::string slotText(MStationDojo* dojo, int slot, int tag)
    {
        CCNode* part = slotPart(dojo, slot);
        CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(part ? part->getChildByTag(tag) : nullptr);
        return label ? label->getString() : "<none>";
    }
    // The unlock entry's price, or "<none>" without an unlock entry.
    static std::string unlockText(MStationDojo* dojo)
    {
        // The unlock, if there is one, is the last entry, so only that one is examined. Each entry
        // sits as the first child of a wrapper in the list's container.
        CCArray* wrappers = dojo->getDojoList()->getContainer()->getChildren();
        if (!wrappers || wrappers->count() == 0)
            return "<none>";
        CCNode* last = static_cast<CCNode*>(wrappers->lastObject());
        CCNode* entry = static_cast<CCNode*>(last->getChildren()->objectAtIndex(0));
        CCNode* unlock = entry->getChildByTag(1);
        // With all nine slots open the last entry is an ordinary post. It is recognised by which
        // of its two views is visible.
        if (entry->getChildByTag(0)->isVisible() || !unlock->isVisible())
            return "<none>";
        return static_cast<CCLabelTTF*>(unlock->getChildByTag(1))->getString();
    }
    // Null means that the samurai is not listed at all, which differs from being listed with its
    // cell disabled.
    static HGDroppableMenuItemImage* listSlot(MStationDojo* dojo, const std::string& key)
    {
        HGDroppableMenuItemImage* found = nullptr;
        stationlist::forEachFilledCell(dojo->getSamuraiList(), [&](CCNode*, HGDroppableMenuItemImage* slot) {
            if (stationlist::slotKey(slot) == key)
                found = slot;
        });
        return found;
    }
    // The drop gets two frames to send its requests, then the replies are delivered, and a last
    // frame lets the rebuilt slots and list settle. On return the panel shows the outcome of the
    // requests.
    void dragOnto(CCNode* from, CCNode* to)
    {
        ASSERT_NE(from, nullptr);
        ASSERT_NE(to, nullptr);
        drag(from, vmtest::centreOf(to));
        frames(2);
        deliverReplies();
        frames(1);
    }
    std::vector<std::string> requestLines()
    {
        std::vector<std::string> lines;
        for (const vmtest::GatewayRequest& request : gatewayRequests())
            lines.push_back(request.name + " " + request.params.toCompactString());
        return lines;
    }

    CCLayer* hud = nullptr;
};

TEST_F(StationDojoTest, SlotsFollowTheOpenCountWithAnUnlockEntryPricedForTheNext)
{
    MStationDojo* dojo = open();
    ASSERT_NE(dojo, nullptr);
    // A row holds the number of open slots and what must follow from it: the entries in the list,
    // the price on the unlock and whether the down sprite is visible.
    struct Case {
        int open;
        unsigned int entries;
        const char* price;
        bool down;
    };
    // There is one entry more than there are open slots until nine are open; then the unlock
    // disappears and the count stays at 9. The prices do not follow one step: 300, 600 and 900 for
    // one to three open slots, but 3000 for eight. The down sprite shows from four entries on.
    const Case cases[] = {{0, 1, "", false}, {1, 2, "300", false}, {2, 3, "600", false}, {3, 4, "900", true},
        {8, 9, "3000", true}, {9, 9, "<none>", true}};
    for (const Case& each : cases) {
        SCOPED_TRACE(each.open);
        // The count is changed only in the client's data, and the same panel is then rebuilt, so
        // each round also checks that the entries of the round before are gone.
        dojoData()["garrison_num"] = each.open;
        dojo->buildDojoSlots();
        EXPECT_EQ(dojo->getDojoList()->getContainer()->getChildrenCount(), each.entries);
        EXPECT_EQ(unlockText(dojo), each.price);
        EXPECT_EQ(member("m_pSpriteDown", dojo)->isVisible(), each.down);
        EXPECT_EQ(dojo->slotDroppable(each.open), nullptr) << "the unlock entry takes no samurai";
        // With no slot open there is no previous slot, and the index would be -1.
        if (each.open > 0)
            EXPECT_NE(dojo->slotDroppable(each.open - 1), nullptr);
    }
}

TEST_F(StationDojoTest, AnOccupiedSlotShowsItsSamuraiAndTheStaySoFar)
{
    // The game's stay at this level, halved by the test's own clock: half
    // the experience, half the time.
    DatModule::sharedDatModule()->getBuildingLevelRow("dojo", 5)["StayTime"] = JsonValue("3600");
    // The stay was just set to 3600 seconds and half of it has passed: 300 * 1800 / 3600 gives 150
    // earned, and the remaining 1800 seconds read as 00:30:00.
    startedAgo(1, 1800);
    MStationDojo* dojo = open();
    ASSERT_NE(dojo, nullptr);
    EXPECT_EQ(slotText(dojo, 1, 5), "150/300");
    EXPECT_EQ(slotText(dojo, 1, 6), "00:30:00");
    EXPECT_EQ(slotText(dojo, 1, 3), "Lv.5");
    EXPECT_EQ(slotText(dojo, 1, 4), "织田信长");
    EXPECT_TRUE(slotPart(dojo, 1)->getChildByTag(2)->isVisible());
    EXPECT_EQ(stationlist::slotKey(dojo->slotDroppable(1)), "a");
    // The first slot is open but vacant: its experience label is there and empty, and the parts
    // that show a samurai are hidden.
    EXPECT_EQ(slotText(dojo, 0, 5), "");
    EXPECT_FALSE(slotPart(dojo, 0)->getChildByTag(2)->isVisible());
    EXPECT_FALSE(slotPart(dojo, 0)->getChildByTag(3)->isVisible());
    EXPECT_EQ(dojo->slotDroppable(0)->getDraggable(), nullptr);
    stepSeconds(2);
    EXPECT_EQ(slotText(dojo, 1, 6), "00:29:58") << "the panel refreshes every second";

    // A level without a stay time counts the stay as complete.
    DatModule::sharedDatModule()->getBuildingLevelRow("dojo", 5)["StayTime"] = JsonValue("0");
    // Refreshing by hand applies the changed table at once, without waiting for the next second.
    dojo->refresh();
    EXPECT_EQ(slotText(dojo, 1, 5), "300/300");
    EXPECT_EQ(slotText(dojo, 1, 6), "00:00:00");
}

TEST_F(StationDojoTest, TheStayIsReckonedInSinglePrecisionAndEndsAtItsTime)
{
    // The first three fields go in, the length of the stay, the seconds passed and the experience
    // of a full stay; the last two are the expected results.
    struct Case {
        float stay;
        int elapsed;
        int experience;
        int remaining;
        int earned;
    };
    // Part of a stay is cut to whole points: 100 * 3 / 7 is 42.86 and gives 42. After 5000 of 3600
    // seconds nothing remains and no more than 300 is earned. A length of zero or less counts as
    // complete. A start 20 seconds in the future leaves 3620 seconds, but the earnings stop at 0
    // and do not become negative.
    const Case cases[] = {{3600, 1800, 300, 1800, 150}, {3600, 0, 300, 3600, 0}, {3600, 5000, 300, 0, 300},
        {7, 3, 100, 4, 42}, {0, 10, 300, 0, 300}, {-5, 10, 300, 0, 300}, {3600, -20, 300, 3620, 0}};
    for (const Case& each : cases) {
        // stayOf is static and gets all it needs as arguments, so no panel is opened here.
        const MStationDojo::Stay stay = MStationDojo::stayOf(each.stay, each.elapsed, each.experience);
        EXPECT_EQ(stay.remaining, each.remaining) << each.stay << " " << each.elapsed;
        EXPECT_EQ(stay.earned, each.earned) << each.stay << " " << each.elapsed;
    }
}

// Each drop and the requests it sends; the real handlers answer.
TEST_F(StationDojoTest, DropsSendTheGarrisonRequestsWithSlotsCountedFromOne)
{
    // slot1 and slot2 are the keys expected in the first two slots after the replies; an empty key
    // is a vacant slot.
    struct Case {
        const char* name;
        std::function<void(MStationDojo*)> gesture;
        std::vector<std::string> requests;
        const char* slot1;
        const char* slot2;
    };
    // Slot index 1 on the panel is 2 in the request. A drop on an occupied slot first ends the
    // stay of the one there and then posts the new one. Moving a between slots, or dropping b on
    // the unload slot or another list cell, sends nothing and leaves the slots as they were.
    const std::vector<Case> cases = {
        {"b onto the occupied second slot",
            [this](MStationDojo* dojo) { dragOnto(listSlot(dojo, "b"), dojo->slotDroppable(1)); },
            {"dojo.finish_garrison [\"a\",2]", "dojo.garrison [\"b\",2]"}, "", "b"},
        {"b onto the free first slot",
            [this](MStationDojo* dojo) { dragOnto(listSlot(dojo, "b"), dojo->slotDroppable(0)); },
            {"dojo.garrison [\"b\",1]"}, "b", "a"},
        {"a onto the unload slot",
            [this](MStationDojo* dojo) { dragOnto(dojo->slotDroppable(1), dojo->getUnload()); },
            {"dojo.finish_garrison [\"a\",2]"}, "", ""},
        {"a back onto the list",
            [this](MStationDojo* dojo) { dragOnto(dojo->slotDroppable(1), listSlot(dojo, "c")); },
            {"dojo.finish_garrison [\"a\",2]"}, "", ""},
        {"a onto another slot",
            [this](MStationDojo* dojo) { dragOnto(dojo->slotDroppable(1), dojo->slotDroppable(0)); }, {}, "",
            "a"},
        {"b onto the unload slot",
            [this](MStationDojo* dojo) { dragOnto(listSlot(dojo, "b"), dojo->getUnload()); }, {}, "", "a"},
        {"b onto another list cell",
            [this](MStationDojo* dojo) { dragOnto(listSlot(dojo, "b"), listSlot(dojo, "c")); }, {}, "", "a"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        seedPlayer(kStationDojoPlayer);
        // The seed puts a's start at 0, so it has to be moved to half a stay ago again after each
        // seeding.
        startedAgo(1, stayTime() / 2);
        MStationDojo* dojo = open();
        ASSERT_NE(dojo, nullptr);
        // a and b are listed; d (formation) and e (house) are not.
        EXPECT_EQ(listSlot(dojo, "d"), nullptr);
        EXPECT_EQ(listSlot(dojo, "e"), nullptr);
        ASSERT_NE(listSlot(dojo, "a"), nullptr);
        // A training samurai stays listed, but its cell is disabled so that it cannot be posted a
        // second time.
        EXPECT_FALSE(listSlot(dojo, "a")->isEnabled());
        each.gesture(dojo);
        EXPECT_EQ(requestLines(), each.requests);
        EXPECT_EQ(stationlist::slotKey(dojo->slotDroppable(0)), each.slot1);
        EXPECT_EQ(stationlist::slotKey(dojo->slotDroppable(1)), each.slot2);
        EXPECT_EQ(dojo->getChildByTag(128), nullptr) << "the loading overlay is gone";
        // b is the only free samurai that these gestures move, so whether its cell is enabled
        // shows if the list was rebuilt from the new duties.
        const bool bPosted = std::string(each.slot1) == "b" || std::string(each.slot2) == "b";
        EXPECT_EQ(listSlot(dojo, "b")->isEnabled(), !bPosted) << "the list follows the duties";
        hud->removeAllChildrenWithCleanup(true);
    }
}

TEST_F(StationDojoTest, AFinishedStayGrantsHalfTheExperienceHalfWay)
{
    MStationDojo* dojo = open();
    ASSERT_NE(dojo, nullptr);
    dragOnto(dojo->slotDroppable(1), dojo->getUnload());
    // Exactly one request must have gone out; otherwise the experience read below would not be the
    // result of a single finish.
    ASSERT_EQ(requestLines().size(), 1u);
    // Level 5: 300 for a full stay.
    EXPECT_NEAR(playerData()["samuri"]["a"]["exp"].intOrZero(), 150, 1);
    EXPECT_EQ(playerData()["samuri"]["a"]["duty"].stringOrEmpty(), "");
}

TEST_F(StationDojoTest, UnlockingAddsASlotAndGarrisonRepliesKeepTheSlotListsScroll)
{
    MStationDojo* dojo = open();
    ASSERT_NE(dojo, nullptr);
    CCArray* wrappers = dojo->getDojoList()->getContainer()->getChildren();
    CCNode* unlockEntry =
        static_cast<CCNode*>(static_cast<CCNode*>(wrappers->lastObject())->getChildren()->objectAtIndex(0));
    // The button lies three levels down: the unlock view, its menu and the menu's first item.
    CCNode* button = unlockEntry->getChildByTag(1)->getChildByTag(0)->getChildByTag(0);
    // Activating the item runs its callback without a touch, so the entry does not have to be
    // scrolled into view first.
    static_cast<CCMenuItem*>(button)->activate();
    EXPECT_NE(dojo->getChildByTag(128), nullptr) << "the unlock is paid: the overlay holds the window";
    deliverReplies();
    frames(1);
    EXPECT_EQ(dojo->getChildByTag(128), nullptr);
    EXPECT_EQ(requestLines(), (std::vector<std::string> {"dojo.unlock []"}));
    // Three open slots become four and the price of 900 is taken from the coins, leaving 4100. The
    // list then has five entries, four posts and the next unlock.
    EXPECT_EQ(dojoData()["garrison_num"].intOrZero(), 4);
    EXPECT_EQ(playerData()["user"]["coin"].intOrZero(), 5000 - 900);
    EXPECT_EQ(dojo->getDojoList()->getContainer()->getChildrenCount(), 5u);
    EXPECT_EQ(unlockText(dojo), "1200");

    CCNode* container = dojo->getDojoList()->getContainer();
    // The list is moved 40 away from its resting place, so a rebuild that put the scroll back
    // would show up as a different position.
    container->setPositionY(container->getPositionY() + 40);
    const float y = container->getPositionY();
    // Written by hand in the form the handler reads: the request comes back with its name, the
    // samurai and the slot counted from 1, so 3 is the third slot.
    JsonValue reply = JsonValue::parseString(
        R"({"request": ["dojo.garrison", "b", 3], "response": {"result": 1, "base_data": {}}})");
    dojo->onGarrisonReply(nullptr, reply);
    EXPECT_EQ(container->getPositionY(), y);
}

// An unlock the server carried out, its reply spoilt on the way: the
// player's data is read again and the slots and the next price are the
// server's, under the words that it may have gone through.
TEST_F(StationDojoTest, AnUnlockWhoseReplyWasSpoiltShowsTheSlotsTheServerKeeps)
{
    MStationDojo* dojo = open();
    ASSERT_NE(dojo, nullptr);
    CCArray* wrappers = dojo->getDojoList()->getContainer()->getChildren();
    CCNode* unlockEntry =
        static_cast<CCNode*>(static_cast<CCNode*>(wrappers->lastObject())->getChildren()->objectAtIndex(0));
    // The button is fetched before the fault is set, and the reply rebuilds the entries, so
    // neither the button nor its entry is used again after the replies arrive.
    CCNode* button = unlockEntry->getChildByTag(1)->getChildByTag(0)->getChildByTag(0);
    // The fault applies once and to the unlock request alone, so reading the player's data again
    // afterwards is answered normally.
    ASSERT_TRUE(server().server().setFault("gateway", devserver::Fault::OtherReply, 1, {"dojo.unlock"}));
    static_cast<CCMenuItem*>(button)->activate();
    deliverReplies();
    frames(1);
    // Proves that the reply was really spoilt; without it the test would pass on an ordinary
    // unlock.
    EXPECT_EQ(server().server().faultsFired(), 1);
    server().server().clearFaults();
    JsonValue record;
    // The server's own record is checked first. If the unlock had not been carried out there, the
    // slots on the panel would say nothing about the second reading.
    ASSERT_TRUE(server().server().playerSnapshot(vmtest::GameServer::kPlayerUid, record));
    ASSERT_EQ(record["city"]["dojo"]["garrison_num"].intOrZero(), 4) << "the server did not unlock";
    EXPECT_EQ(dojo->getDojoList()->getContainer()->getChildrenCount(), 5u) << "four slots and the unlock";
    EXPECT_EQ(unlockText(dojo), "1200");
    NUIAlert* alert = dynamic_cast<NUIAlert*>(dojo->getChildByTag(1));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getLabelText()->getString(), getLocalizedString("net_reply_unread_reread"));
}

TEST_F(StationDojoTest, ARefusedPostLeavesTheSlotsAndShowsWhy)
{
    // Only the posting is refused. The drop goes onto a free slot, so no finish precedes it and
    // the refused request is the only one sent.
    handleRequest("dojo.garrison", [](devserver::GatewayContext&) { return devserver::failure(3021); });
    MStationDojo* dojo = open();
    ASSERT_NE(dojo, nullptr);
    dragOnto(listSlot(dojo, "b"), dojo->slotDroppable(0));
    EXPECT_EQ(requestLines(), (std::vector<std::string> {"dojo.garrison [\"b\",1]"}));
    EXPECT_NE(dynamic_cast<NUIAlert*>(dojo->getChildByTag(1)), nullptr) << allLines();
    EXPECT_EQ(dojo->getChildByTag(128), nullptr);
    EXPECT_EQ(hud->getChildByTag(1000), dojo) << "the panel stays";
    // The slot is filled from the garrison data and not at the drop, so after a refusal it is
    // still vacant and b can be dragged again.
    EXPECT_EQ(dojo->slotDroppable(0)->getDraggable(), nullptr);
    EXPECT_TRUE(listSlot(dojo, "b")->isEnabled());
}

TEST_F(StationDojoTest, TheUnloadSlotTappedSaysHowAStayEndsOrThatNobodyTrains)
{
    // a trains in the second slot: the tap says to drag; once a has left,
    // that nobody trains. Neither sends anything nor closes the panel.
    for (const char* said : {"把训练位上的武将拖到「卸下」上，\n即可结束修行。", "道场里没有修行的武将。"}) {
        SCOPED_TRACE(said);
        // The second text needs a dojo where nobody trains. A post with an empty sid counts as
        // vacant, just like an empty object.
        if (std::string(said) == "道场里没有修行的武将。")
            seedPlayer(R"({"city": {"dojo": {"props": [{}, {"sid": ""}]}}})");
        MStationDojo* dojo = open();
        ASSERT_NE(dojo, nullptr);
        // Clears the log, so that what is found after the tap can only have come from the tap.
        server().forgetRequests();
        tap(dojo->getUnload());
        frames(1);
        EXPECT_EQ(alertOn(dojo), said);
        EXPECT_TRUE(gatewayRequests().empty());
        EXPECT_EQ(hud->getChildByTag(1000), dojo) << "the panel stays";
        // Takes the panel away before the next round opens another under the same tag, which would
        // otherwise make the lookup by tag ambiguous.
        dojo->removeFromParentAndCleanup(true);
    }
}

TEST_F(StationDojoTest, TheFinishReplyClearsOnlyAPostThatExists)
{
    MStationDojo* dojo = open();
    ASSERT_NE(dojo, nullptr);
    // The reply names the seventh post while the list has two. It must neither lengthen the list
    // nor touch a's entry.
    JsonValue beyond = JsonValue::parseString(
        R"({"request": ["dojo.finish_garrison", "x", 7], "response": {"result": 1, "base_data": {}}})");
    dojo->onFinishGarrisonReply(nullptr, beyond);
    EXPECT_EQ(dojoData()["props"].size(), 2u);
    EXPECT_EQ(dojoData()["props"][1]["sid"].stringOrEmpty(), "a");
    // The base_data of the reply is empty, so the clearing has to come from the slot number in the
    // returned request: 2 is element 1.
    JsonValue second = JsonValue::parseString(
        R"({"request": ["dojo.finish_garrison", "a", 2], "response": {"result": 1, "base_data": {}}})");
    dojo->onFinishGarrisonReply(nullptr, second);
    EXPECT_EQ(dojoData()["props"].size(), 2u);
    // The entry is set to null and not removed. Removing it would move later posts one place
    // forward, and their numbers in the requests would no longer fit.
    EXPECT_TRUE(dojoData()["props"][1].holdsNull());
    EXPECT_EQ(dojo->slotDroppable(1)->getDraggable(), nullptr);
}

TEST_F(StationDojoTest, RepliesAfterTheDojoLeftTouchNothingFreed)
{
    // Each case gets a new layer, a new player and a new panel, since the one before may have left
    // the whole scene.
    const auto opened = [this]() -> CCNode* {
        seedPlayer(kStationDojoPlayer);
        hud = CCLayer::create();
        run(hud);
        return open();
    };
    // Presses the unlock by way of the last entry, looked up afresh because the panel is a new one
    // in every case.
    const auto unlock = [](CCNode* panel) {
        CCArray* wrappers = static_cast<MStationDojo*>(panel)->getDojoList()->getContainer()->getChildren();
        CCNode* entry = static_cast<CCNode*>(
            static_cast<CCNode*>(wrappers->lastObject())->getChildren()->objectAtIndex(0));
        static_cast<CCMenuItem*>(entry->getChildByTag(1)->getChildByTag(0)->getChildByTag(0))->activate();
    };
    // b dropped onto the free first slot.
    const auto post = [this](CCNode* panel) {
        auto* dojo = static_cast<MStationDojo*>(panel);
        // Uses the bare drag, because dragOnto would deliver the replies before the panel has been
        // closed.
        drag(listSlot(dojo, "b"), vmtest::centreOf(dojo->slotDroppable(0)));
    };
    // a, posted at the second slot, taken off onto the unload target.
    const auto takeOff = [this](CCNode* panel) {
        auto* dojo = static_cast<MStationDojo*>(panel);
        drag(dojo->slotDroppable(1), vmtest::centreOf(dojo->getUnload()));
    };
    const auto close = [](CCNode* panel) { static_cast<MStationDojo*>(panel)->onButtonCloseForm(nullptr); };
    // Every request the dojo sends is paired with both ways of leaving, closing the panel and
    // leaving the scene. The post goes onto a free slot, so its garrison request is the only one
    // under way.
    sweepLateReplies({
        {"an unlock, the dojo closed", "dojo.unlock", opened, unlock, close},
        {"an unlock, the screen gone", "dojo.unlock", opened, unlock, leaveScene()},
        {"a post, the dojo closed", "dojo.garrison", opened, post, close},
        {"a post, the screen gone", "dojo.garrison", opened, post, leaveScene()},
        {"a post ended, the dojo closed", "dojo.finish_garrison", opened, takeOff, close},
        {"a post ended, the screen gone", "dojo.finish_garrison", opened, takeOff, leaveScene()},
    });
}

TEST_F(StationDojoTest, ADragThatStartsOnAPostOrTheUnlockScrollsThePosts)
{
    MStationDojo* dojo = open();
    ASSERT_NE(dojo, nullptr);
    HGVList* posts = dojo->getDojoList();
    CCNode* wrapper = static_cast<CCNode*>(posts->getContainer()->getChildren()->lastObject());
    CCNode* unlockEntry = static_cast<CCNode*>(wrapper->getChildren()->objectAtIndex(0));
    // With three slots open the last entry must be the unlock. The check ensures that the button
    // fetched next is one a player can see.
    ASSERT_TRUE(unlockEntry->getChildByTag(1)->isVisible());
    CCMenuItem* unlock =
        static_cast<CCMenuItem*>(unlockEntry->getChildByTag(1)->getChildByTag(0)->getChildByTag(0));
    // Both kinds of button would take the touch for themselves. A drag that starts on either has
    // to move the list, here by 100 upwards, or the list could not be scrolled from its own
    // entries.
    for (CCMenuItem* button : {rowButton(posts), unlock}) {
        SCOPED_TRACE(button == unlock ? "the unlock" : "a post");
        expectRowButtonDragsList(posts, CCPoint(0, 100), button);
    }
}

}  // namespace
