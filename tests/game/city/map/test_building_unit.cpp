// A building on the city map: taps through the touch dispatcher open its
// panel on the HUD, the badges follow the server clock, the label keeps its
// size on screen, and the other features reach the units through the city's
// link. Also the animated model the unit is made from.

#include <GLES2/gl2.h>

#include <string>

#include "engine/base/CCClock.h"
#include "engine/base/CCPointExtension.h"
#include "engine/hierarchies/CCHierarchiesSprite.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/platform/CCTouch.h"
#include "engine/scene/CCLayer.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "game/city/CityNavigation.h"
#include "game/city/city_map_kit.h"
#include "game/city/map/AnimModel.h"
#include "game/foundation/data/RecordReads.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TextTemplate.h"
#include "game/ui/links/CityLink.h"
#include "game/ui/panels/NUIEffectsView.h"
#include "game/ui/panels/PanelLoading.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

class BuildingUnitTest : public citytest::CityMapTest {
protected:
    void SetUp() override
    {
        CityMapTest::SetUp();
        if (HasFatalFailure())
            return;
        // Every building's panel is the stand-in: a bubble (tag 0) to place.
        const std::string standIn = description("tests/game/city/map/layouts/menu_building.json");
        const JsonValue city = readJson("json/city0.json");
        for (const JsonValue& row : city["base"]["base"].arrayOrEmpty())
            writePanel(row["menu"].stringOrEmpty(), standIn);
    }
    void TearDown() override
    {
        CityLinks::install(nullptr);
        CityMapTest::TearDown();
    }

    CityHud* hud() { return core ? core->getHud() : nullptr; }
    CCNode* openPanel()
    {
        return hud() ? hud()->getChildByTag(BuildingUnit::kOpenBuildingPanelTag) : nullptr;
    }
    static long now()
    {
        ccTimeValue time;
        ccGetTimeOfDay(&time, nullptr);
        return time.tv_sec;
    }
    // The effect nodes playing on the unit (its badges).
    static int badgesOn(BuildingUnit* building)
    {
        int count = 0;
        for (int k = 0; k < NUIEffectsView::kMaxEffects; ++k)
            count += building->getChildByTag(NUIEffectsView::kFirstEffectTag + k) != nullptr;
        return count;
    }
};

TEST_F(BuildingUnitTest, AShortStillTapOpensTheBuildingPanelOnTheHud)
{
    struct Case {
        const char* name;
        int frames;  // held for, at 1/60 s
        float drag;  // points the finger moves the map by
        float zoom;  // change of the map's scale while held
        bool opens;
    } cases[] = {
        {"0.15 s", 9, 0, 0, true},
        {"0.25 s", 15, 0, 0, false},
        {"dragged 2 points", 3, 2, 0, false},
        {"dragged half a point", 3, 0.5f, 0, true},
        {"zoomed by 0.2", 3, 0, 0.2f, false},
        {"zoomed by 0.05", 3, 0, 0.05f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(startCity(), nullptr);
        finishSetup();
        BuildingUnit* barrack = unit("barrack");
        ASSERT_NE(barrack, nullptr);
        const CCPoint at = onPicture(barrack);
        if (c.zoom != 0) {
            // The map zooms about the point under the finger, so the finger
            // stays on the building and the map's position does not change.
            const CCPoint inMap = map()->convertToNodeSpace(at);
            const CCSize& size = map()->getContentSize();
            map()->setAnchorPoint(CCPoint(inMap.x / size.width, inMap.y / size.height));
            const CCPoint drift = ccpSub(at, map()->convertToWorldSpace(inMap));
            map()->setPosition(ccpAdd(map()->getPosition(), drift));
        }

        touch(kCCTouchBegan, at);
        EXPECT_TRUE(barrack->isPressed());
        CCPoint end = at;
        if (c.drag != 0) {
            end = CCPoint(at.x - c.drag, at.y);
            touch(kCCTouchMoved, end);
        }
        if (c.zoom != 0)
            map()->setScale(map()->getScaleX() + c.zoom);
        frames(c.frames);
        touch(kCCTouchEnded, end);
        frame();
        EXPECT_FALSE(barrack->isPressed());

        EXPECT_EQ(openPanel() != nullptr, c.opens);
        EXPECT_EQ(hud()->getChildByTag(kOpenedPanelTag), nullptr);
        if (c.opens) {
            EXPECT_EQ(openPanel()->getZOrder(), kOpenedPanelZOrder);
            EXPECT_NE(openPanel()->getChildByTag(0), nullptr);
        }
        if (c.drag >= 1)
            EXPECT_FLOAT_EQ(map()->getPositionX(), 0.0f - c.drag);  // the map saw the finger too
    }
}

TEST_F(BuildingUnitTest, ASecondTapWhileABuildingPanelIsOpenOpensNothing)
{
    ASSERT_NE(startCity(), nullptr);
    finishSetup();
    tap(onPicture(unit("barrack")));
    CCNode* first = openPanel();
    ASSERT_NE(first, nullptr) << allLines();
    const unsigned int children = hud()->getChildrenCount();

    tap(onPicture(unit("temple")));
    tap(onPicture(unit("barrack")));
    EXPECT_EQ(openPanel(), first);
    EXPECT_EQ(hud()->getChildrenCount(), children);
}

TEST_F(BuildingUnitTest, AnUnbuiltBuildingIgnoresTapsButTheStatueTakesThem)
{
    player()["city"]["barrack"]["lv"] = JsonValue(0);
    player()["city"]["statue"]["lv"] = JsonValue(0);
    ASSERT_NE(startCity(), nullptr);
    finishSetup();
    tap(onPicture(unit("barrack")));
    EXPECT_FALSE(unit("barrack")->isPressed());
    EXPECT_EQ(openPanel(), nullptr);
    // The statue up from under the main form's bottom row.
    map()->setPositionInPanArea(CCPoint(map()->getPositionX(), map()->getPositionY() + 150.0f));
    tap(onPicture(unit("statue")));
    EXPECT_NE(openPanel(), nullptr) << allLines();
}

TEST_F(BuildingUnitTest, BeforeTheHudExistsATapOpensNothing)
{
    ASSERT_NE(startCity(), nullptr);
    ASSERT_EQ(hud(), nullptr);
    const unsigned int children = core->getChildrenCount();
    tap(onPicture(unit("barrack")));
    EXPECT_EQ(core->getChildrenCount(), children);
}

TEST_F(BuildingUnitTest, TheBubbleStaysOnScreenWhenTheTapIsAtTheEdge)
{
    ASSERT_NE(startCity(), nullptr);
    finishSetup();
    // The map as far right as it goes: the temple touches the left edge.
    map()->setPositionInPanArea(CCPoint(-10000.0f, map()->getPositionY()));
    BuildingUnit* temple = unit("temple");
    CCPoint at = onPicture(temple, 0.0f, 0.5f);
    ASSERT_LT(at.x, 2.0f);
    at.x = 2.0f;
    tap(at);
    ASSERT_NE(openPanel(), nullptr) << allLines();
    CCNode* bubble = openPanel()->getChildByTag(0);
    ASSERT_NE(bubble, nullptr);
    const CCPoint left = bubble->convertToWorldSpace(CCPoint(0, 0));
    EXPECT_NEAR(left.x, 0.0f, 0.01f);
    EXPECT_NEAR(left.y + 100.0f, at.y, 0.01f);  // the tap's height, as it fits
    EXPECT_NEAR(temple->getClickPoint().x, 200.0f, 0.01f);
}

TEST_F(BuildingUnitTest, TheBarrackBadgeFollowsTheNextCollectTimeOnTheServerClock)
{
    DatModule::sharedDatModule()->_serverLoginData["time_diff"] = JsonValue(-100);  // the server runs ahead
    player()["city"]["barrack"]["next_collect_time"] = JsonValue(static_cast<int>(now() + 100 + 3));
    ASSERT_NE(startCity(), nullptr);
    finishSetup();
    BuildingUnit* barrack = unit("barrack");
    EXPECT_FALSE(barrack->isTroopBadgeShown());
    EXPECT_EQ(badgesOn(barrack), 0);

    CCClock::advance(3.0);
    frame();
    EXPECT_FALSE(barrack->isTroopBadgeShown()) << "the time itself is not yet a second past";
    CCClock::advance(1.0);
    frames(120);
    EXPECT_TRUE(barrack->isTroopBadgeShown());
    EXPECT_EQ(badgesOn(barrack), 1) << "started once however many frames pass";
    CCNode* badge = barrack->getChildByTag(NUIEffectsView::kFirstEffectTag);
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(badge->getPosition().equals(barrack->getNameLabel()->getPosition()));
    EXPECT_EQ(badgesOn(unit("temple")), 0);
    // The badge keeps its size on screen as the map zooms.
    for (float zoom : {0.5f, 2.0f}) {
        map()->setScale(zoom);
        frame();
        EXPECT_FLOAT_EQ(badge->getScaleX(), 2.0f * 0.384f / zoom) << zoom;
        EXPECT_FLOAT_EQ(badge->getScaleY(), 2.0f * 0.384f / zoom) << zoom;
    }

    // Collected: the next time lies ahead again.
    player()["city"]["barrack"]["next_collect_time"] = JsonValue(static_cast<int>(now() + 100 + 600));
    frame();
    EXPECT_FALSE(barrack->isTroopBadgeShown());
    EXPECT_EQ(badgesOn(barrack), 0);
}

TEST_F(BuildingUnitTest, TheHouseAndHqBadgesFollowTheirOwnTimes)
{
    const int past = static_cast<int>(now() - 10);
    player()["city"]["house"]["next_collect_time"] = JsonValue(past);
    player()["city"]["hq"]["estimated"] = JsonValue(past);
    player()["city"]["barrack"]["next_collect_time"] = JsonValue(past + 1000);
    ASSERT_NE(startCity(), nullptr);
    frames(2);  // the units' frame update starts with the scene
    EXPECT_TRUE(unit("house")->isCoinBadgeShown());
    EXPECT_TRUE(unit("hq")->isUpgradeBadgeShown());
    EXPECT_FALSE(unit("barrack")->isTroopBadgeShown());
    EXPECT_EQ(badgesOn(unit("house")), 1);
    EXPECT_EQ(badgesOn(unit("hq")), 1);
    EXPECT_EQ(badgesOn(unit("temple")), 0);
}

// Upgrades that run out on the map, with no panel open: the server raised
// their levels when their time came, so the map reads the player's record
// once (buildings ending together, and the frames after, make one request)
// and the labels show the levels reached.
class UnattendedEndTest : public BuildingUnitTest {
protected:
    // The headquarters and the barrack at level 2, both upgrading to level
    // 3 and ending in 5 s on the server's clock, which the game's follows;
    // the city shown on the record read at the login.
    void startWithTwoUpgrades()
    {
        ASSERT_NO_FATAL_FAILURE(startServer());
        const long long end = server().server().now() + 5;
        CCClock::set(static_cast<long>(end - 5), 0);
        const std::string upgrading =
            R"({"lv": 2, "upgrade_to": 3, "next_collect_time": 0, "estimated": )" + std::to_string(end) + "}";
        ASSERT_NO_FATAL_FAILURE(seedPlayer(R"({"city": null})"));
        ASSERT_NO_FATAL_FAILURE(seedPlayer(R"({"tutorial": {"tutorial": 11}, "city": {"temple": {"lv": 1},
            "house": {"lv": 2, "next_collect_time": 0}, "hq": )" +
            upgrading + R"(, "barrack": )" + upgrading + "}}"));
        ASSERT_NE(startCity(), nullptr);
        ASSERT_NO_FATAL_FAILURE(finishSetup());
        frames(3);
        ASSERT_NO_FATAL_FAILURE(deliverReplies());
        for (const char* key : {"hq", "barrack"}) {
            EXPECT_NE(label(key).find("Lv.2"), std::string::npos) << label(key);
            EXPECT_TRUE(unit(key)->isUpgradeShown()) << key;
        }
        server().forgetRequests();
    }
    // Both clocks `seconds` on, then frames and the replies they brought.
    void pass(long long seconds)
    {
        ASSERT_TRUE(server().server().advanceClock(seconds));
        CCClock::advance(static_cast<double>(seconds));
        frames(3);
        ASSERT_NO_FATAL_FAILURE(deliverReplies());
        frames(3);
    }
    // The reads of the player's record the server saw.
    std::size_t reads()
    {
        std::size_t count = 0;
        for (const vmtest::GatewayRequest& request : gatewayRequests())
            count += request.name == "player.getinfo" ? 1 : 0;
        return count;
    }
    std::string label(const char* key) { return std::string(unit(key)->getNameLabel()->getString()); }
};

TEST_F(UnattendedEndTest, UpgradesThatRunOutOnTheMapReadTheRecordOnceAndShowTheLevelsReached)
{
    ASSERT_NO_FATAL_FAILURE(startWithTwoUpgrades());
    ASSERT_NO_FATAL_FAILURE(pass(6));
    ASSERT_EQ(reads(), 1u) << allLines();
    for (const char* key : {"hq", "barrack"}) {
        EXPECT_EQ(player()["city"][key]["lv"].intOrZero(), 3) << key;
        EXPECT_NE(label(key).find("Lv.3"), std::string::npos) << label(key);
        EXPECT_FALSE(unit(key)->isUpgradeShown()) << key;
    }
    // Read once: the seconds after ask nothing more.
    ASSERT_NO_FATAL_FAILURE(pass(RecordReads::kQuietSeconds + 10));
    EXPECT_EQ(reads(), 1u);
}

TEST_F(UnattendedEndTest, AReadThatFailsIsAskedAgainOnlyAfterAWhile)
{
    ASSERT_NO_FATAL_FAILURE(startWithTwoUpgrades());
    // Refused as the server refuses: no player's data, which the game's
    // record must not be replaced with.
    handleRequest("player.getinfo",
        [](devserver::GatewayContext&) { return JsonValue::parseString(R"({"result": 0, "data": 1002})"); });
    ASSERT_NO_FATAL_FAILURE(pass(6));
    EXPECT_EQ(reads(), 1u) << allLines();
    EXPECT_EQ(player()["city"]["hq"]["lv"].intOrZero(), 2) << "the record kept";
    EXPECT_NE(label("hq").find("Lv.2"), std::string::npos) << "nothing read: " << label("hq");
    // Not every frame, nor every second, while the read keeps failing.
    frames(120);
    ASSERT_NO_FATAL_FAILURE(pass(RecordReads::kQuietSeconds / 2));
    EXPECT_EQ(reads(), 1u);
    ASSERT_NO_FATAL_FAILURE(pass(RecordReads::kQuietSeconds / 2 + 1));
    EXPECT_EQ(reads(), 2u) << "asked again once the quiet time passed";
}

// A running upgrade shows under the building's name with the time it has
// left on the server's clock, counts down as the seconds pass, keeps its
// size on screen, and goes when the upgrade ends; a building without one
// shows nothing.
TEST_F(BuildingUnitTest, ARunningUpgradeShowsItsTimeLeftUnderTheNameUntilItEnds)
{
    DatModule::sharedDatModule()->_serverLoginData["time_diff"] = JsonValue(-100);  // the server runs ahead
    player()["city"]["barrack"]["estimated"] = JsonValue(static_cast<int>(now() + 100 + 3725));
    player()["city"]["house"]["estimated"] = JsonValue(static_cast<int>(now() + 100 - 5));
    ASSERT_NE(startCity(), nullptr);
    finishSetup();
    BuildingUnit* barrack = unit("barrack");
    const auto says = [barrack] {
        return barrack->getUpgradeLabel() ? std::string(barrack->getUpgradeLabel()->getString()) : "<none>";
    };
    const auto upgrading = [](const char* time) {
        return fillTextTemplate(getLocalizedString("city_upgrading"), {time});
    };
    ASSERT_EQ(upgrading("01:02:05"), "升级中 01:02:05");
    EXPECT_TRUE(barrack->isUpgradeShown());
    EXPECT_EQ(says(), upgrading("01:02:05"));
    for (const char* key : {"house", "hq", "temple", "statue"})
        EXPECT_FALSE(unit(key)->isUpgradeShown()) << key;

    // Under the name, its text on the plate, at the name's scale whatever the zoom.
    CCLayerColor* plate = barrack->getUpgradePlate();
    CCLabelTTF* name = barrack->getNameLabel();
    const CCRect nameBox = name->boundingBox();
    const CCRect plateBox = plate->boundingBox();
    EXPECT_LE(plateBox.getMaxY(), nameBox.getMinY());
    EXPECT_NEAR(plateBox.getMidX(), nameBox.getMidX(), 0.5f);
    const CCSize text = barrack->getUpgradeLabel()->getContentSize();
    EXPECT_GT(plate->getContentSize().width, text.width);
    map()->setScale(0.5f);
    frame();
    EXPECT_FLOAT_EQ(plate->getScaleX(), name->getScaleX());
    EXPECT_FLOAT_EQ(plate->getScaleY(), name->getScaleY());

    CCClock::advance(5.0);
    frame();
    EXPECT_EQ(says(), upgrading("01:02:00"));
    CCClock::advance(3720.0);
    frame();
    EXPECT_FALSE(barrack->isUpgradeShown()) << "the upgrade has ended";

    // Sped up to its end by a reply: gone at once.
    player()["city"]["hq"]["estimated"] = JsonValue(static_cast<int>(now() + 100 + 60));
    frame();
    EXPECT_TRUE(unit("hq")->isUpgradeShown());
    player()["city"]["hq"]["estimated"] = JsonValue(static_cast<int>(now() + 100));
    frame();
    EXPECT_FALSE(unit("hq")->isUpgradeShown());
}

TEST_F(BuildingUnitTest, TheLabelKeepsItsScreenSizeAndShowsTheLevel)
{
    player()["city"]["barrack"]["lv"] = JsonValue(3);
    ASSERT_NE(startCity(), nullptr);
    BuildingUnit* barrack = unit("barrack");
    map()->setScale(0.5f);
    frames(2);  // the units' frame update starts with the scene
    CCLabelTTF* label = barrack->getNameLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_FLOAT_EQ(label->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(label->getScaleY(), 1.5f);
    EXPECT_STREQ(label->getString(), "兵营 Lv.3");
    CCLabelTTF* light = dynamic_cast<CCLabelTTF*>(label->getChildByTag(1));
    ASSERT_NE(light, nullptr);
    EXPECT_STREQ(light->getString(), "兵营 Lv.3");
    EXPECT_EQ(label->getZOrder(), BuildingUnit::kNameLabelTag);

    map()->setScale(1.0f);
    player()["city"]["barrack"]["lv"] = JsonValue(0);
    frame();
    EXPECT_FLOAT_EQ(label->getScaleX(), 0.75f);
    EXPECT_STREQ(label->getString(), "兵营");
    EXPECT_STREQ(light->getString(), "兵营");
}

TEST_F(BuildingUnitTest, OtherFeaturesRevealAndCelebrateUnitsThroughTheCityLink)
{
    player()["city"]["lab"]["lv"] = JsonValue(0);
    registerCityNavigation();
    ASSERT_NE(startCity(), nullptr);
    finishSetup();
    CityLink& city = CityLinks::get();
    std::vector<CCNode*> units = city.buildingUnits(core);
    ASSERT_EQ(units.size(), static_cast<std::size_t>(citytest::kBuildingCount));
    CCNode* lab = nullptr;
    for (CCNode* node : units)
        if (city.buildingKeyOf(node) == "lab")
            lab = node;
    ASSERT_EQ(lab, unit("lab"));
    EXPECT_EQ(city.buildingKeyOf(core), "");

    // The picture's rectangle, around the unit's origin by the anchor.
    CCRect rect;
    ASSERT_TRUE(city.getSpriteRect(lab, &rect));
    CCSprite* picture = unit("lab")->getImage();
    EXPECT_FLOAT_EQ(rect.size.width, picture->getContentSize().width);
    EXPECT_FLOAT_EQ(rect.origin.x, -picture->getContentSize().width * picture->getAnchorPoint().x);
    EXPECT_FLOAT_EQ(rect.origin.y, -picture->getContentSize().height * picture->getAnchorPoint().y);
    EXPECT_FALSE(city.getSpriteRect(core, &rect));

    // The chosen research building fades in and only then takes taps.
    ASSERT_FALSE(lab->isVisible());
    ASSERT_TRUE(city.playRevealAnimation(lab));
    EXPECT_TRUE(lab->isVisible());
    EXPECT_EQ(unit("lab")->getSprite()->getOpacity(), 127);
    EXPECT_FALSE(unit("lab")->isClickable());
    frames(61);
    EXPECT_EQ(unit("lab")->getSprite()->getOpacity(), 255);
    frames(60);  // the click animation, once
    EXPECT_TRUE(unit("lab")->isClickable());

    // The level-up flash over the picture, with its sound, gone after a second.
    const unsigned int effects = SndModule::sharedSndModule()->getLastEffectId();
    ASSERT_TRUE(city.playLevelUpEffect(unit("barrack")));
    CCHierarchiesSprite* flash = dynamic_cast<CCHierarchiesSprite*>(
        unit("barrack")->getImage()->getChildByTag(BuildingUnit::kLevelUpEffectTag));
    ASSERT_NE(flash, nullptr) << allLines();
    EXPECT_EQ(flash->getBlendFunc().src, static_cast<GLenum>(GL_ONE));
    EXPECT_EQ(flash->getBlendFunc().dst, static_cast<GLenum>(GL_ONE_MINUS_SRC_COLOR));
    EXPECT_NE(SndModule::sharedSndModule()->getLastEffectId(), effects);
    frames(30);
    EXPECT_NE(unit("barrack")->getImage()->getChildByTag(BuildingUnit::kLevelUpEffectTag), nullptr);
    frames(40);
    EXPECT_EQ(unit("barrack")->getImage()->getChildByTag(BuildingUnit::kLevelUpEffectTag), nullptr);
    EXPECT_FALSE(city.playLevelUpEffect(core));
}

// A model that notes the touches it is given.
class NotingModel : public AnimModel {
public:
    bool touchBegan(CCTouch* touch, CCEvent* event) override
    {
        ++began;
        return AnimModel::touchBegan(touch, event);
    }
    void touchEnded(CCTouch*, CCEvent*) override { ++ended; }
    int began = 0;
    int ended = 0;
};

// A handler behind the models: it sees only what they leave.
class Behind : public CCObject, public CCTouchDelegate {
public:
    bool touchBegan(CCTouch*, CCEvent*) override
    {
        ++began;
        return true;
    }
    int began = 0;
};

TEST_F(BuildingUnitTest, AnAnimatedModelSwallowsTouchesOnlyWhileOnStage)
{
    NotingModel* model = new NotingModel();
    ASSERT_TRUE(model->init());
    Behind behind;
    director->getTouchDispatcher()->addTargetedHandler(&behind, AnimModel::kTouchPriority + 1, false);
    run(model);
    tap(CCPoint(100, 100));
    EXPECT_EQ(model->began, 1);
    EXPECT_EQ(model->ended, 1);
    EXPECT_EQ(behind.began, 0);

    model->retain();
    model->removeFromParentAndCleanup(true);
    tap(CCPoint(100, 100));
    EXPECT_EQ(model->began, 1);
    EXPECT_EQ(behind.began, 1);
    director->getTouchDispatcher()->removeHandler(&behind);
    model->release();
    model->release();
}

}  // namespace
