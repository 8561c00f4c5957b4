// The city's main form: the figures set at once on loading and counted up
// afterwards with their gold reports, the level milestones and the role
// information told once, the name fitted into its label, the player tip and
// the unread-messages badge.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "city_hud_test.h"
#include "engine/base/CCArray.h"
#include "engine/hierarchies/CCHierarchiesSprite.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/text/CCLabelTTF.h"
#include "game/city/hud/CMMain.h"
#include "game/foundation/plugins/PluginManager.h"
#include "game/foundation/plugins/ProtocolDynamic.h"
#include "game/foundation/plugins/desktop/DesktopAnalytics.h"

using namespace engine;
using namespace engine::plugin;
using JsonBox::JsonValue;

namespace {

// A channel plug-in that keeps what it is told of the player's role.
class RecordingChannel : public ProtocolDynamic {
public:
    // Appends a copy of the map per call, so told.size() counts the calls and told[0] is the first
    // one. A second report of the same role would show up as a second entry.
    void configDeveloperInfo(const StringMap& info) override { told.push_back(info); }
    std::vector<StringMap> told;
};

// Drives the form through the city HUD and checks it from outside, by the text in its labels and
// the calls recorded by DesktopAnalytics.
class MainFormTest : public citytest::CityHudTest {
protected:
    void SetUp() override
    {
        CityHudTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so the failure has
        // to be checked here before going on.
        if (HasFatalFailure())
            return;
        // The recorded calls are static and outlive a test, so they are cleared on both sides:
        // here for this test's counts, in TearDown for whichever test runs next.
        DesktopAnalytics::clear();
    }
    void TearDown() override
    {
        DesktopAnalytics::clear();
        CityHudTest::TearDown();
    }

    // Stores the player's data first, because the form reads it while the city is being entered.
    // Gives null if there is no HUD, or if the child with tag 100 is not a CMMain, so callers
    // assert on the result.
    CMMain* enterForm(const std::string& player)
    {
        setPlayer(player);
        CityHud* hud = enterCity();
        m_hud = hud;
        return hud ? dynamic_cast<CMMain*>(hud->getChildByTag(100)) : nullptr;
    }
    // A reference into the live data, not a copy. Writing through it changes what the next
    // refreshUserInfo reads; the labels do not move until then.
    static JsonValue& user() { return DatModule::sharedDatModule()->_userDataServer["user"]; }

    // The analytics calls of one service, as "operation [argument]…".
    static std::vector<std::string> reports(const std::string& service)
    {
        std::vector<std::string> seen;
        // Drops the setSdkType calls, then cuts the service name and the character after it from
        // the description. For "game" that is five characters, which leaves "onReward [50]
        // [getGold]".
        for (const DesktopAnalytics::Call& call : DesktopAnalytics::calls())
            if (call.service == service && call.operation != "setSdkType")
                seen.push_back(call.describe().substr(service.size() + 1));
        return seen;
    }
    // A missing label gives -1, which no expected figure here equals, while text that is not a
    // number reads as 0.
    static int shown(CCLabelTTF* label) { return label ? std::atoi(label->getString()) : -1; }
    // Adding 0.5 before the cast rounds to the nearest whole frame. With frames of 1/60 s, for
    // example, 0.75 s would be 45 frames.
    void stepSeconds(double seconds) { frames(static_cast<int>(seconds / vmtest::kFrameDelta + 0.5)); }

    CityHud* m_hud = nullptr;
};

TEST_F(MainFormTest, TheFirstRefreshSetsTheFiguresAtOnceAndReportsNothing)
{
    // The headquarters' level sits under "city", apart from the figures under "user". Level 4 is
    // no milestone, so the "cpa" service must stay silent too.
    CMMain* form = enterForm(R"({"user": {"gold": 320, "coin": 5200, "population": 42, "kizuna": 15},
        "city": {"hq": {"lv": 4}}})");
    ASSERT_NE(form, nullptr) << allLines();
    EXPECT_EQ(shown(form->getLabelGold()), 320);
    EXPECT_EQ(shown(form->getLabelCoin()), 5200);
    EXPECT_EQ(shown(form->getLabelPopulation()), 42);
    EXPECT_EQ(shown(form->getLabelKizuna()), 15);
    EXPECT_EQ(shown(form->getLabelLevel()), 4);
    EXPECT_TRUE(reports("game").empty());
    EXPECT_TRUE(reports("cpa").empty()) << "no milestone at level 4";
}

TEST_F(MainFormTest, LaterRefreshesCountUpAndReportGoldGainedOrSpent)
{
    CMMain* form = enterForm(R"({"user": {"gold": 100, "coin": 1000}})");
    ASSERT_NE(form, nullptr) << allLines();
    // Each step starts from the gold the one before it left: 100 to 150 is a reward of 50, 150 to
    // 120 a purchase of one item for 30, and 120 to 120 no report at all.
    const struct {
        int gold;
        std::vector<std::string> reported;
    } steps[] = {
        {150, {"onReward [50] [getGold]"}},
        {120, {"onPurchase [costGold] [1] [30]"}},
        {120, {}},
    };
    int coins = 1000;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.gold);
        DesktopAnalytics::clear();
        // Read from the label, not from the table, so it is the figure the count starts from.
        const int from = shown(form->getLabelGold());
        user()["gold"] = step.gold;
        coins += 200;
        user()["coin"] = coins;
        m_hud->refreshUserInfo();
        // The report is expected right after the refresh, before the count has run, so it is made
        // from the data and not from the moving label.
        EXPECT_EQ(reports("game"), step.reported);
        stepSeconds(0.75);
        const int halfway = shown(form->getLabelGold());
        // The last step leaves the gold at 120, so there is no value between to look for. The
        // coins rise by 200 in every step and are checked each time.
        if (step.gold != from) {
            EXPECT_NE(halfway, from);
            EXPECT_NE(halfway, step.gold);
        }
        EXPECT_GT(shown(form->getLabelCoin()), coins - 200);
        EXPECT_LT(shown(form->getLabelCoin()), coins);
        // Brings the time since the refresh to about 1.55 s, by which the count must have ended on
        // the exact figures.
        stepSeconds(0.8);
        EXPECT_EQ(shown(form->getLabelGold()), step.gold);
        EXPECT_EQ(shown(form->getLabelCoin()), coins);
    }
}

TEST_F(MainFormTest, LevelMilestonesAreReportedOncePerInstallation)
{
    CMMain* form = enterForm(R"({"city": {"hq": {"lv": 2}}})");
    ASSERT_NE(form, nullptr) << allLines();
    EXPECT_EQ(reports("cpa"), std::vector<std::string> {"custom [1]"});
    EXPECT_TRUE(CCUserDefault::sharedUserDefault()->getBoolForKey("isleveltwo", false));
    m_hud->refreshUserInfo();
    // The analytics are not cleared before this entry, so the single report expected below covers
    // the first entry, the refresh and the second form together.
    enterForm(R"({"city": {"hq": {"lv": 2}}})");
    EXPECT_EQ(reports("cpa").size(), 1u) << "not on later refreshes or entries";

    // Levels 3 and 11 lie beside milestones without being one. Together with level 2 above, the
    // events are 2 to "custom [1]", 5 to "custom [2]" and 10 to "custom [3]".
    const struct {
        int level;
        const char* event;
    } others[] = {{3, nullptr}, {5, "custom [2]"}, {10, "custom [3]"}, {11, nullptr}};
    for (const auto& other : others) {
        SCOPED_TRACE(other.level);
        DesktopAnalytics::clear();
        enterForm(R"({"city": {"hq": {"lv": )" + std::to_string(other.level) + "}}}");
        EXPECT_EQ(reports("cpa"),
            other.event ? std::vector<std::string> {other.event} : std::vector<std::string> {});
    }
}

TEST_F(MainFormTest, TheRoleInformationGoesToTheChannelOncePerForm)
{
    // The factory is registered before getPlugin asks for the name. The cast then reaches the
    // recording object itself, whose list the checks read.
    PluginManager::sharedPluginManager()->registerPlugin(
        "RecordingChannel", []() -> PluginProtocol* { return new RecordingChannel(); });
    auto* channel =
        dynamic_cast<RecordingChannel*>(PluginManager::sharedPluginManager()->getPlugin("RecordingChannel"));
    ASSERT_NE(channel, nullptr);
    // The router file names the channel by its registered name and must be in place before the
    // form is entered.
    ASSERT_TRUE(fixtures::writeFile(dir.file("router.lua"), "ProtocolType = \"RecordingChannel\"\n"));
    // The server's id is a number here, while the map handed to the channel holds strings, so "2"
    // is expected as the zone id.
    DatModule::sharedDatModule()->_currentServer =
        JsonValue::parseString(R"({"server_id": 2, "server_name": "s2-Inabayama"})");

    CMMain* form = enterForm(R"({"user": {"uid": "10001", "username": "Nobu"}, "city": {"hq": {"lv": 7}}})");
    ASSERT_NE(form, nullptr) << allLines();
    m_hud->refreshUserInfo();
    ASSERT_EQ(channel->told.size(), 1u);
    EXPECT_EQ(channel->told[0],
        (StringMap {{"roleId", "10001"}, {"roleName", "Nobu"}, {"roleLevel", "7"}, {"zoneId", "2"},
            {"zoneName", "s2-Inabayama"}}));
    EXPECT_TRUE(form->wasRoleInfoSent());
    enterForm(R"({"city": {"hq": {"lv": 7}}})");
    EXPECT_EQ(channel->told.size(), 2u) << "a new form tells it again";
}

TEST_F(MainFormTest, ANameWithAFourByteCharacterBecomesOneLabelPerCharacter)
{
    CMMain* form = enterForm(R"({"user": {"username": "A\u00e9\ud83d\ude00B"}})");
    ASSERT_NE(form, nullptr) << allLines();
    CCLabelTTF* name = form->getLabelUsername();
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name->getString(), "");
    std::vector<std::string> characters;
    std::vector<bool> black;
    CCArray* children = name->getChildren();
    ASSERT_NE(children, nullptr);
    // Starts far to the left, so the first label passes the comparison and each later one must lie
    // right of its neighbour.
    float x = -1e9f;
    for (unsigned int i = 0; i < children->count(); ++i) {
        CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(static_cast<CCNode*>(children->objectAtIndex(i)));
        ASSERT_NE(label, nullptr);
        characters.push_back(label->getString());
        const ccColor3B colour = label->getColor();
        black.push_back(colour.r == 0 && colour.g == 0 && colour.b == 0);
        EXPECT_GT(label->getPositionX(), x) << "left to right";
        x = label->getPositionX();
        EXPECT_FLOAT_EQ(label->getAnchorPoint().y, 1.0f);
        EXPECT_FLOAT_EQ(label->getFontSize(), name->getFontSize());
    }
    EXPECT_EQ(characters, (std::vector<std::string> {"A", "\xc3\xa9", "\xf0\x9f\x98\x80", "B"}));
    // The four-byte character is the one label not coloured black.
    EXPECT_EQ(black, (std::vector<bool> {true, true, false, true}));

    // A name of three-byte characters at most keeps its one label.
    form = enterForm(R"({"user": {"username": "\u7e54\u7530"}})");
    EXPECT_STREQ(form->getLabelUsername()->getString(), "\xe7\xb9\x94\xe7\x94\xb0");
    EXPECT_EQ(form->getLabelUsername()->getChildrenCount(), 0u);
}

TEST_F(MainFormTest, AnOverLongNameShrinksInThreePointStepsAndStops)
{
    const float start = 24.0f;  // the layout's size
    const struct {
        const char* name;
        bool fits;
    } names[] = {
        {"Nobu", true},
        {"Oda Kazusanosuke Nobunaga", true},
        {"Oda Kazusanosuke Saburo Nobunaga no Kami of Owari and Mino and beyond the sea of clouds", false},
    };
    for (const auto& c : names) {
        SCOPED_TRACE(c.name);
        CMMain* form = enterForm(std::string(R"({"user": {"username": ")") + c.name + "\"}}");
        ASSERT_NE(form, nullptr) << allLines();
        CCLabelTTF* label = form->getLabelUsername();
        const float size = label->getFontSize();
        // The sizes reachable from 24 are 21, 18, 15, 12, 9 and 6, so the distance from the start
        // divides by 3 without remainder.
        EXPECT_FLOAT_EQ(std::fmod(start - size, 3.0f), 0.0f) << size;
        EXPECT_GE(size, 6.0f);
        EXPECT_EQ(label->getContentSize().width <= 140.0f, c.fits) << label->getContentSize().width;
        // Measures the same text one step larger. It must exceed 140, which shows that the
        // shrinking stopped at the first size that fits.
        if (c.fits && size < start) {
            // One step less would not have fitted.
            CCLabelTTF* larger = CCLabelTTF::create(c.name, label->getFontName(), size + 3.0f);
            EXPECT_GT(larger->getContentSize().width, 140.0f);
        }
        if (!c.fits)
            EXPECT_FLOAT_EQ(size, 6.0f);
    }
}

TEST_F(MainFormTest, ThePlayerTipAndTheUnreadBadge)
{
    // One message with status 0 counts as unread and shows the badge; status 1 further down does
    // not.
    CMMain* form = enterForm(R"({"messages": [{"status": 0}]})");
    ASSERT_NE(form, nullptr) << allLines();
    CCNode* host = form->getLayerColorUsername()->getChildByTag(0);
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(host->getChildrenCount(), 1u);
    CCHierarchiesSprite* tip =
        dynamic_cast<CCHierarchiesSprite*>(static_cast<CCNode*>(host->getChildren()->objectAtIndex(0)));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->getZOrder(), -1);
    EXPECT_FLOAT_EQ(tip->getPositionX(), host->getContentSize().width / 2);
    EXPECT_TRUE(form->getBadgeNew()->isVisible());
    // Hides the badge through the link other code uses, without changing the message's status.
    EXPECT_TRUE(CityLinks::get().hideNewBadge(m_hud));
    EXPECT_FALSE(form->getBadgeNew()->isVisible());

    // Set before the next form is entered, since the tip is added during that. The host node with
    // tag 0 still exists, but without children.
    CCUserDefault::sharedUserDefault()->setBoolForKey("show_player_tip", false);
    form = enterForm(R"({"messages": [{"status": 1}]})");
    EXPECT_EQ(form->getLayerColorUsername()->getChildByTag(0)->getChildrenCount(), 0u);
    EXPECT_FALSE(form->getBadgeNew()->isVisible());
}

}  // namespace
