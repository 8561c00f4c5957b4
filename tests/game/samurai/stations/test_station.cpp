// The garrison post of the barrack and the house: who may be posted, the
// figures the post shows, the drags between the list and the post, and the
// one batch the station button sends.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/samurai/samurai_panel_test.h"
#include "game/samurai/stations/MStation.h"
#include "game/samurai/stations/StationList.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/SamuraiLink.h"
#include "game/ui/lists/HGDroppableMenuItemImage.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "tools/devserver/HandlerKit.h"
#include "tools/fixtures/Files.h"
#include "tools/fixtures/Images.h"
#include "tools/fixtures/Placeholders.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// a is posted in the house, c in the barrack, d stands in the formation;
// b, e, f and g are free. Kind 50 is a plain kind of intelligence 50
// without skills.
const char kStationPlayer[] = R"({
    "samuri": {
        "a": {"sid": "50", "lv": 10, "duty": "house"},
        "b": {"sid": "2", "lv": 3, "duty": ""},
        "c": {"sid": "3", "lv": 4, "duty": "barrack"},
        "d": {"sid": "4", "lv": 5, "duty": ""},
        "e": {"sid": "5", "lv": 6, "duty": ""},
        "f": {"sid": "1", "lv": 7},
        "g": {"sid": "7", "lv": 8, "duty": ""}},
    "corp": {"leader": "d", "1": "d", "2": "", "3": "", "4": "", "5": "", "6": "", "7": "", "8": "", "9": ""},
    "city": {"house": {"lv": 3, "props": [{"sid": "a"}]}, "barrack": {"lv": 3, "props": [{"sid": "c"}]}}})";

// Each test starts from a fresh layer, a seeded player and a running server. open() hangs one
// panel on the layer under tag 1000, and the static helpers read its list and post through
// stationlist, so expectations can be written in samurai keys such as "a" instead of nodes.
class StationTest : public samuraitest::SamuraiPanelTest {
protected:
    void SetUp() override
    {
        SamuraiPanelTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so without this check
        // the lines below would run on a half-built fixture.
        if (HasFatalFailure())
            return;
        writeGamePanels("samurai", {"menu_station", "menu_station_item"});
        registerPanelLoader(engine::extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), "MStation");
        DatModule* data = DatModule::sharedDatModule();
        data->_samuriBase["base"]["base"].arrayRef().push_back(JsonValue::parseString(
            R"({"ID": "50", "Name_sc": "学者", "Rare": "1", "ExpAdd": "1.0", "Int": "50", "Samurai_Ani2": "sa50.png",
                "Skill1": "0", "Skill2": "0", "Skill3": "0", "Skill4": "0"})"));
        // The index is built after the push, because it is made from the table's rows and has to
        // cover kind 50, the kind of samurai a.
        DatModule::buildIdIndex(data->_samuriBase);
        // Only kind 2 has its small picture; the others fall back to the
        // missing-texture picture.
        ASSERT_TRUE(fixtures::writeFile(dir.file("writable/download/char/icon_sa2.png"),
            fixtures::pngBytes(fixtures::placeholderImage(84, 84, fixtures::Rgba {90, 40, 40, 255}, "sa2"))));
        // This picture is 64 pixels wide and the one of kind 2 is 84, so a test can tell by width
        // alone which of them a cell shows.
        ASSERT_TRUE(fixtures::writeFile(dir.file("missing-texture.png"),
            fixtures::pngBytes(fixtures::placeholderImage(64, 64, fixtures::Rgba {255, 0, 255, 255}, "?"))));
        hud = CCLayer::create();
        run(hud);
        seedPlayer(kStationPlayer);
        startServer();
    }

    // Loads the panel, tells it its building and hangs it on the layer. It returns null after a
    // recorded failure, since ASSERT cannot be used in a function that returns a value; callers
    // therefore assert on the result before they use it.
    MStation* open(const std::string& building)
    {
        MStation* station = loadPanel<MStation>("menu_station.ccbi", hud);
        EXPECT_NE(station, nullptr) << allLines();
        if (!station)
            return nullptr;
        centerPanel(station);
        // The building is set before addChild, so the panel already knows whose garrison it serves
        // when it enters the scene and the first frame runs.
        EXPECT_TRUE(SamuraiLinks::get().setStationBuildingType(station, building));
        hud->addChild(station, 1000, 1000);
        frames(1);
        return station;
    }
    // Looks for the tag that open() gives the panel, so it turns false once the panel has taken
    // itself off the layer.
    bool isOpen() const { return hud->getChildByTag(1000) != nullptr; }

    // The listed samurai keys in list order, and the droppable of one.
    static std::vector<std::string> listed(MStation* station)
    {
        std::vector<std::string> keys;
        stationlist::forEachFilledCell(station->getList(),
            [&](CCNode*, HGDroppableMenuItemImage* slot) { keys.push_back(stationlist::slotKey(slot)); });
        return keys;
    }
    // Returns null when no filled cell holds the key, which is how a samurai left out of the list
    // appears. The walk does not stop at a match, so with duplicates the last cell would win.
    static HGDroppableMenuItemImage* cellSlot(MStation* station, const std::string& key)
    {
        HGDroppableMenuItemImage* found = nullptr;
        stationlist::forEachFilledCell(station->getList(), [&](CCNode*, HGDroppableMenuItemImage* slot) {
            if (stationlist::slotKey(slot) == key)
                found = slot;
        });
        return found;
    }
    // A cell without a mark child counts as unmarked, just like one whose mark is hidden. The mark
    // belongs to the cell and not to the slot, hence the step through cellOf.
    static bool marked(HGDroppableMenuItemImage* slot)
    {
        CCNode* mark = stationlist::cellOf(slot)->getChildByTag(stationlist::kCellMark);
        return mark && mark->isVisible();
    }
    std::string text(const char* name, CCNode* panel) const
    {
        CCLabelTTF* label = member<CCLabelTTF>(name, panel);
        return label ? label->getString() : "<none>";
    }
    // The two frames matter: a samurai taken off the post is cleared on the tick after the drop,
    // so a check made straight after the drag would still find it there. The ASSERTs end only this
    // helper, and the calling test runs on after them.
    void dragOnto(CCNode* from, CCNode* to)
    {
        ASSERT_NE(from, nullptr);
        ASSERT_NE(to, nullptr);
        drag(from, vmtest::centreOf(to));
        frames(2);
    }
    // A drag alone sends nothing here; the tap on the station button does. The replies are then
    // delivered and one more frame runs, so the panel has already closed or raised its alert when
    // this returns.
    void confirm(MStation* station)
    {
        tap(member("m_pButtonStation", station));
        deliverReplies();
        frames(1);
    }
    // Writes each request as its name, a space and its parameters as compact JSON, for example
    // house.garrison ["b"], in the order of the log. Comparing these lines checks names, arguments
    // and order at once.
    static std::vector<std::string> requestLines(const std::vector<vmtest::GatewayRequest>& requests)
    {
        std::vector<std::string> lines;
        for (const vmtest::GatewayRequest& request : requests)
            lines.push_back(request.name + " " + request.params.toCompactString());
        return lines;
    }

    // Parent of the panel under test. The late-reply test replaces it for each opening, so helpers
    // read this member and keep no pointer of their own.
    CCLayer* hud = nullptr;
};

TEST_F(StationTest, ListsFreeAndOwnSamuraiThreeToARowWithTheOnePostedHereMarked)
{
    MStation* house = open("house");
    ASSERT_NE(house, nullptr);
    EXPECT_FALSE(house->getList()->dragOutsideEnabled);
    // c serves the barrack and d the formation; f has no duty member at all.
    EXPECT_EQ(listed(house), (std::vector<std::string> {"a", "b", "e", "f", "g"}));
    CCArray* rows = house->getList()->getContainer()->getChildren();
    // Five samurai at three to a row make two rows, a b e and f g. In the second row the cell with
    // tag 1 therefore holds g, and the cell with tag 2 has nobody and is hidden.
    ASSERT_EQ(rows->count(), 2u);
    CCNode* second = static_cast<CCNode*>(rows->objectAtIndex(1));
    EXPECT_TRUE(second->getChildByTag(1)->isVisible());
    EXPECT_FALSE(second->getChildByTag(2)->isVisible());
    EXPECT_TRUE(marked(cellSlot(house, "a")));
    // The samurai already on the post stays in the list but its cell is disabled, while the free
    // ones around it remain enabled.
    EXPECT_FALSE(cellSlot(house, "a")->isEnabled());
    EXPECT_FALSE(marked(cellSlot(house, "b")));
    EXPECT_TRUE(cellSlot(house, "b")->isEnabled());
    EXPECT_EQ(stationlist::slotKey(house->getStation()), "a");
    EXPECT_EQ(text("m_pLabelLevel", house), "Lv.10");
    hud->removeAllChildrenWithCleanup(true);

    MStation* barrack = open("barrack");
    ASSERT_NE(barrack, nullptr);
    // The same player seen from the other building: c now appears because it serves here, and a
    // drops out because it serves the house.
    EXPECT_EQ(listed(barrack), (std::vector<std::string> {"b", "c", "e", "f", "g"}));
    EXPECT_TRUE(marked(cellSlot(barrack, "c")));
}

// A new player's samurai all stand in the formation: the list is empty and
// says why, for either building, and says nothing once a samurai is free.
TEST_F(StationTest, AnEmptyListSaysWhyItIsEmpty)
{
    const std::string why = getLocalizedString("station_list_empty");
    // An empty text would make the comparisons below pass on a list that says nothing.
    ASSERT_FALSE(why.empty());
    // Both samurai have an empty duty and are kept out of the list only by their places in corp, a
    // in place 1 and b in place 2.
    setPlayer(R"({"samuri": {"a": {"sid": "2", "lv": 1, "duty": ""}, "b": {"sid": "3", "lv": 1, "duty": ""}},
        "corp": {"leader": "a", "1": "a", "2": "b", "3": "", "4": "", "5": "", "6": "", "7": "", "8": "", "9": ""},
        "city": {"house": {"lv": 1}, "barrack": {"lv": 1}}})");
    for (const char* building : {"house", "barrack"}) {
        MStation* station = open(building);
        ASSERT_NE(station, nullptr);
        EXPECT_TRUE(listed(station).empty()) << building;
        EXPECT_EQ(listSays(station->getList()), why) << building;
        hud->removeAllChildrenWithCleanup(true);
    }

    // Emptying place 2 frees b but leaves a in place 1. The change is made in the client's data,
    // and the panel opened next reads it there.
    playerData()["corp"]["2"] = JsonValue("");
    MStation* house = open("house");
    ASSERT_NE(house, nullptr);
    EXPECT_EQ(listed(house), (std::vector<std::string> {"b"}));
    EXPECT_EQ(listSays(house->getList()), "");
}

TEST_F(StationTest, ThePostShowsTheBuildingsCaptionsAndTruncatedFigures)
{
    MStation* house = open("house");
    ASSERT_NE(house, nullptr);
    // Level 10 and intelligence 50: the house's rate is 5.5 %, shown as 5.
    EXPECT_EQ(text("m_pLabelKey1", house), getLocalizedString("item_hint_025"));
    EXPECT_EQ(text("m_pLabelKey2", house), getLocalizedString("item_hint_026"));
    EXPECT_EQ(text("m_pLabelVal1", house), "+5%");
    EXPECT_EQ(text("m_pLabelVal2", house), "-0%");
    EXPECT_EQ(text("m_pLabelVal3", house), "");
    EXPECT_TRUE(member("m_pSpriteLevelBg", house)->isVisible());
    // The same panel is switched to the barrack. The figures are redrawn by showSamurai, so the
    // building has to be set first for the captions to follow it.
    house->setBuildingType("barrack");
    house->showSamurai("a");
    EXPECT_EQ(text("m_pLabelKey1", house), getLocalizedString("item_hint_027"));
    EXPECT_EQ(text("m_pLabelKey2", house), getLocalizedString("item_hint_028"));
    EXPECT_EQ(text("m_pLabelVal1", house).substr(0, 1), "+");
    // An empty key means nobody is on the post: the level background is hidden and the labels are
    // emptied, not left with the figures of the samurai shown before.
    house->showSamurai("");
    EXPECT_FALSE(member("m_pSpriteLevelBg", house)->isVisible());
    for (const char* name : {"m_pLabelLevel", "m_pLabelKey1", "m_pLabelVal1", "m_pLabelKey2", "m_pLabelVal2"})
        EXPECT_EQ(text(name, house), "") << name;

    // The figure is cut towards zero, not rounded, so 5.99 gives 5. The sign comes from the first
    // argument alone: -0.5 with "-" gives "-0%", with no second minus.
    EXPECT_EQ(stationFigure("+", 5.99f), "+5%");
    EXPECT_EQ(stationFigure("-", -0.5f), "-0%");
}

TEST_F(StationTest, ASamuraiWithoutItsPictureIsListedWithTheMissingPictureAndCanBeDragged)
{
    MStation* house = open("house");
    ASSERT_NE(house, nullptr);
    // b is of kind 2 and has its own picture; e is of kind 5 and has none, so its draggable is
    // made from the fallback.
    CCNode* own = cellSlot(house, "b")->getDraggable();
    CCNode* missing = cellSlot(house, "e")->getDraggable();
    ASSERT_NE(own, nullptr);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(own->getContentSize().width, 84);
    EXPECT_EQ(missing->getContentSize().width, 64);
    EXPECT_TRUE(cellSlot(house, "e")->isEnabled());
    dragOnto(cellSlot(house, "e"), house->getStation());
    EXPECT_EQ(stationlist::slotKey(house->getStation()), "e");
}

// Each gesture on the house's post (a posted) and the batch the station
// button then sends.
TEST_F(StationTest, TheStationButtonSendsWhatChangedInOneBatchOrClosesWhenNothingDid)
{
    // One row holds a gesture, the exact requests the button must then send, and the key left on
    // the post in the player's data. An empty key means that nobody is posted.
    struct Case {
        const char* name;
        std::function<void(MStation*)> gesture;
        std::vector<std::string> requests;
        const char* postedAfter;
    };
    // Where both requests are expected, the finish comes before the new garrison, so the post is
    // vacated before b takes it. Dropping a back on its own post counts as no change and expects
    // an empty request list.
    const std::vector<Case> cases = {
        {"nothing moved", [](MStation*) {}, {}, "a"},
        {"a dropped back on its own post",
            [this](MStation* station) { dragOnto(station->getStation(), station->getStation()); }, {}, "a"},
        {"b replaces a",
            [this](MStation* station) { dragOnto(cellSlot(station, "b"), station->getStation()); },
            {"house.finish_garrison [\"a\"]", "house.garrison [\"b\"]"}, "b"},
        {"a taken out onto the unload slot",
            [this](MStation* station) { dragOnto(station->getStation(), station->getUnload()); },
            {"house.finish_garrison [\"a\"]"}, ""},
        {"a taken out onto a list cell",
            [this](MStation* station) { dragOnto(station->getStation(), cellSlot(station, "g")); },
            {"house.finish_garrison [\"a\"]"}, ""},
        {"a taken out with a tap on the unload slot",
            [this](MStation* station) {
                // Tapping the unload slot has the same effect as dragging the posted samurai onto
                // it; the frame lets the post clear before the button is pressed.
                tap(station->getUnload());
                frames(1);
            },
            {"house.finish_garrison [\"a\"]"}, ""},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // The previous round's replies changed the player's garrison, so each round starts again
        // with a in the house.
        seedPlayer(kStationPlayer);
        MStation* station = open("house");
        ASSERT_NE(station, nullptr);
        each.gesture(station);
        confirm(station);
        EXPECT_EQ(requestLines(gatewayRequests()), each.requests);
        EXPECT_FALSE(isOpen());
        const JsonValue& props = playerData()["city"]["house"]["props"];
        // After a finish without a new garrison the list of posts is empty, and reading element 0
        // has to be avoided; the empty string then stands for a vacant post.
        const std::string posted = props.arrayOrEmpty().empty() ? "" : props[0]["sid"].stringOrEmpty();
        EXPECT_EQ(posted, each.postedAfter);
        hud->removeAllChildrenWithCleanup(true);
    }
}

TEST_F(StationTest, TheUnloadSlotTappedWithNobodyOnThePostSaysSoAndStaysOpen)
{
    MStation* house = open("house");
    ASSERT_NE(house, nullptr);
    // The button is not pressed after this drag, so the player's data still has a in the house.
    // The alert below thus shows that the tap goes by what is on the panel's post, not by the
    // stored garrison.
    dragOnto(house->getStation(), house->getUnload());
    ASSERT_EQ(house->getStation()->getDraggable(), nullptr);
    tap(house->getUnload());
    frames(1);
    EXPECT_EQ(alertOn(house), "驻守位上没有武将，无需卸下。");
    EXPECT_TRUE(isOpen());
    EXPECT_TRUE(gatewayRequests().empty());
}

TEST_F(StationTest, DraggingMovesTheMarkAndTakingOutClearsThePostOnTheNextTick)
{
    MStation* house = open("house");
    ASSERT_NE(house, nullptr);
    dragOnto(cellSlot(house, "b"), house->getStation());
    EXPECT_EQ(stationlist::slotKey(house->getStation()), "b");
    EXPECT_FALSE(marked(cellSlot(house, "a")));
    EXPECT_TRUE(cellSlot(house, "a")->isEnabled());
    EXPECT_TRUE(marked(cellSlot(house, "b")));
    EXPECT_FALSE(cellSlot(house, "b")->isEnabled());
    EXPECT_EQ(text("m_pLabelLevel", house), "Lv.3");

    // Called directly because dragOnto runs two frames after the drop and would hide the moment
    // checked next, when the post still holds b although the list has accepted it.
    house->acceptIntoList(house->getStation(), house->getStation()->getDraggable(), cellSlot(house, "a"));
    EXPECT_EQ(stationlist::slotKey(house->getStation()), "b") << "cleared on the next tick";
    frames(2);
    EXPECT_EQ(house->getStation()->getDraggable(), nullptr);
    EXPECT_EQ(text("m_pLabelLevel", house), "");
    EXPECT_FALSE(marked(cellSlot(house, "b")));
    EXPECT_TRUE(cellSlot(house, "b")->isEnabled());
}

TEST_F(StationTest, ARefusedGarrisonAfterAnAcceptedFinishKeepsThePanelWithTheAlert)
{
    // Only the garrison request is refused; the finish that goes before it keeps its usual
    // handler. This splits the batch into one accepted half and one refused half.
    handleRequest("house.garrison", [](devserver::GatewayContext&) { return devserver::failure(3021); });
    MStation* house = open("house");
    ASSERT_NE(house, nullptr);
    dragOnto(cellSlot(house, "b"), house->getStation());
    confirm(house);
    ASSERT_EQ(gatewayRequests().size(), 2u);
    EXPECT_TRUE(isOpen());
    EXPECT_NE(dynamic_cast<NUIAlert*>(house->getChildByTag(1)), nullptr) << allLines();
    EXPECT_EQ(house->getChildByTag(128), nullptr) << "the loading overlay is gone";
    // The accepted half is kept: a has left the house and its duty is blank, while b, whose
    // posting was refused, has no duty either. The post ends up vacant instead of going back to a.
    EXPECT_TRUE(playerData()["city"]["house"]["props"].arrayOrEmpty().empty()) << "a was finished";
    EXPECT_EQ(playerData()["samuri"]["a"]["duty"].stringOrEmpty(), "");
    EXPECT_EQ(playerData()["samuri"]["b"]["duty"].stringOrEmpty(), "");
}

TEST_F(StationTest, PostRepliesAfterThePanelLeftTouchNothingFreed)
{
    // Returns an opener bound to one building. The inner function copies the pointer to the name,
    // since it runs after this one has returned. Every opening builds a new layer, because a case
    // may have taken the whole screen away.
    const auto opened = [this](const char* building) {
        return [this, building]() -> CCNode* {
            seedPlayer(kStationPlayer);
            hud = CCLayer::create();
            run(hud);
            return open(building);
        };
    };
    // b onto the post, then the station button: the old one's finish and b's post.
    const auto post = [this](CCNode* node) {
        // Unlike confirm(), this delivers no replies: they have to be still on their way when the
        // panel or the screen goes.
        auto* station = static_cast<MStation*>(node);
        dragOnto(cellSlot(station, "b"), station->getStation());
        tap(member("m_pButtonStation", station));
    };
    const auto close = [](CCNode* station) { static_cast<MStation*>(station)->onButtonCloseForm(nullptr); };
    // Each row names the request whose reply comes late. Replacing the posted samurai sends a
    // finish and a garrison, so the same gesture serves for both, in the barrack with c as the one
    // replaced.
    sweepLateReplies({
        {"the house's finish, the panel closed", "house.finish_garrison", opened("house"), post, close},
        {"the house's post, the screen gone", "house.garrison", opened("house"), post, leaveScene()},
        {"the barrack's finish, the screen gone", "barrack.finish_garrison", opened("barrack"), post,
            leaveScene()},
        {"the barrack's post, the panel closed", "barrack.garrison", opened("barrack"), post, close},
    });
}

}  // namespace
