// The player card in both modes, its buttons by relation, its friend
// request, and the other player's details it opens: the request, the grid,
// the experience bar and the skill pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/base/CCPointExtension.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/SamuraiFigures.h"
#include "game/social/friends/MFormationUserInfo.h"
#include "game/social/friends/MFriendInfo.h"
#include "game/social/social_panel_test.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/SocialLink.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/text/NameLabels.h"
#include "support/node_search.h"
#include "support/recording_links.h"
#include "support/stand_in_panels.h"
#include "tools/devserver/HandlerKit.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// Fixture for the card and the details form. A test gets a running scene with an empty holder,
// puts a card on it with card() or a filled form with details(), and then reads the panel's parts
// by their member names. Nothing is asked of the server until a test presses a button or calls
// details().
class PlayerCardTest : public socialtest::SocialPanelTest {
protected:
    void SetUp() override
    {
        SocialPanelTest::SetUp();
        // A fatal check in the base SetUp leaves only that function, so the failure has to be
        // looked up here; otherwise the server would be started on a half-built fixture.
        if (HasFatalFailure())
            return;
        // The friend list starts empty, so the relations in these tests come from the status each
        // one writes into the player's data.
        seedPlayer(R"({"friends": []})");
        startServer();
        scene = CCLayer::create();
        holder = CCLayer::create();
        scene->addChild(holder);
        run(scene);
    }
    // Returns a card that has no player yet; each test fills it in the mode it wants. A function
    // with a result cannot use ASSERT, so a failed load is recorded here and null is returned,
    // which callers have to check before going on.
    MFriendInfo* card()
    {
        MFriendInfo* info = loadPanel<MFriendInfo>("menu_friend_info.ccbi", holder);
        EXPECT_NE(info, nullptr) << allLines();
        // The second argument is a z-order, not a tag: the card lies one below the value of
        // kAlertTag and is given no tag here.
        if (info)
            holder->addChild(info, MFriendInfo::kAlertTag - 1);
        return info;
    }
    // The player is set before the form joins the tree, and the replies are delivered last, so the
    // form comes back already filled from the server's answer. The result is null if the layout's
    // root is some other class.
    MFormationUserInfo* details(const std::string& uuid, bool top = false)
    {
        CCNode* form = loadPanel<CCNode>("menu_form_userinfo.ccbi", holder);
        EXPECT_TRUE(SocialLinks::get().setFormationUserInfoPlayer(form, uuid, top)) << allLines();
        holder->addChild(form);
        deliverReplies();
        return dynamic_cast<MFormationUserInfo*>(form);
    }

    CCLayer* scene = nullptr;
    // Parent of the cards, and itself a child of scene, which makes scene the card's grandparent.
    // Loops empty it between their cases.
    CCLayer* holder = nullptr;
};

TEST_F(PlayerCardTest, TheChallengeCardShowsHonourAndSamuraiLevel)
{
    MFriendInfo* info = card();
    ASSERT_NE(info, nullptr);
    const JsonValue player = JsonValue::parseString(R"({"uuid": null, "uid": "30005", "user_name": "Date",
        "hq_level": 16, "reputation": 12000, "samurai_max_level": 25, "formation": "2001", "status": 3,
        "from_arena": 1})");
    // The data name formation 2001, so only the 0 passed here can account for the hidden portrait
    // further down.
    ASSERT_TRUE(SocialLinks::get().setRevoltPlayerInfo(info, player, 0));
    // This mode reuses the labels for rank and wins: their captions change to honour and samurai
    // level, and their values come from reputation and samurai_max_level.
    EXPECT_EQ(text(member("_labelRank")), localized("arena_revolt_honour"));
    EXPECT_EQ(text(member("_labelValueRank")), "12000");
    EXPECT_EQ(text(member("_labelWins")), localized("arena_revolt_samu_lvl"));
    EXPECT_EQ(text(member("_labelValueWins")), "25");
    EXPECT_EQ(text(member("_labelValueLevel")), "16");
    EXPECT_FALSE(visible(member("_portraitFormation"))) << "a flag of 0 hides the formation";
    EXPECT_EQ(info->getPlayerUuid(), "30005") << "no uuid: the uid names the player";
}

// On the challenge card the relation's tip is the add button's caption: it
// must stay on the button's picture, in the game's own words and layout.
TEST_F(PlayerCardTest, TheChallengeCardsTipStaysOnItsButton)
{
    // Statuses 0 and 2 are the two relations that have a tip of their own; 1 and 3 have none.
    for (const auto& c : {std::make_pair(0, "item_hint_053"), std::make_pair(2, "item_hint_054")}) {
        SCOPED_TRACE(c.first);
        MFriendInfo* info = card();
        ASSERT_NE(info, nullptr);
        JsonValue player = JsonValue::parseString(R"({"uid": "30005", "from_arena": 1})");
        player["status"] = c.first;
        ASSERT_TRUE(SocialLinks::get().setRevoltPlayerInfo(info, player, 1));
        CCNode* caption = member("_labelButtonAddFriend");
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(text(caption), localized(c.second));
        CCNode* menu = member("_buttonFunc1");
        // The button is the menu's single child. The count is checked first because the next lines
        // take the child at index 0 without looking.
        ASSERT_TRUE(menu && menu->getChildrenCount() == 1);
        ASSERT_TRUE(visible(menu));
        CCNode* button = static_cast<CCNode*>(menu->getChildren()->objectAtIndex(0));
        // boundingBox is relative to a node's own parent, so the two boxes can be compared on x
        // only while the menu and the caption's parent share the same x origin.
        const CCRect box = button->boundingBox();
        const CCRect written = caption->boundingBox();
        // A caption without text would have no width and could pass both edge checks, so the width
        // is checked first.
        EXPECT_GT(written.size.width, 0);
        EXPECT_GE(written.getMinX(), box.getMinX()) << text(caption) << " is wider than its button";
        EXPECT_LE(written.getMaxX(), box.getMaxX()) << text(caption) << " is wider than its button";
        // The card goes before the next pass loads its own, or the holder would carry two of them
        // and a lookup by name could meet the old one.
        holder->removeAllChildrenWithCleanup(true);
    }
}

// The challenge's card by relation: the add button (bearing the relation's
// tip) for all but a friend, the details always, and never a caption left
// without its button nor a button without its caption.
TEST_F(PlayerCardTest, TheChallengeCardsButtonsFollowTheRelationEachWithItsCaption)
{
    for (int status : {0, 1, 2, 3}) {
        SCOPED_TRACE(status);
        MFriendInfo* info = card();
        ASSERT_NE(info, nullptr);
        JsonValue player = JsonValue::parseString(R"({"uid": "30005", "from_arena": 1})");
        player["status"] = status;
        ASSERT_TRUE(SocialLinks::get().setRevoltPlayerInfo(info, player, 1));
        // Status 1 is a friend, so the button is hidden for it alone and shown for 0, 2 and 3.
        EXPECT_EQ(visible(member("_buttonFunc1")), status != 1) << "the add button";
        EXPECT_TRUE(visible(member("_buttonFunc"))) << "the details";
        // Each caption is compared with its button and not with a fixed value, so the pair has to
        // agree whatever the relation makes of the button.
        EXPECT_EQ(visible(member("_labelButtonAddFriend")), visible(member("_buttonFunc1")));
        EXPECT_EQ(visible(member("_labelButtonShowInfo")), visible(member("_buttonFunc")));
        holder->removeAllChildrenWithCleanup(true);
    }
}

// The standard card differs from the challenge's: with status 0 or 2 it hides both buttons and
// shows a tip instead.
TEST_F(PlayerCardTest, TheStandardCardsButtonsFollowTheRelationFromTheArena)
{
    struct Case {
        int status;
        bool func;  // details
        bool func1;  // add friend
        const char* tip;
    };
    // Read by row: status 1 leaves the details alone, status 3 offers both buttons, and neither
    // has a tip; 0 and 2 have a tip and no button.
    const Case cases[] = {{0, false, false, "item_hint_053"}, {1, true, false, ""},
        {2, false, false, "item_hint_054"}, {3, true, true, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        MFriendInfo* info = card();
        ASSERT_NE(info, nullptr);
        JsonValue player =
            JsonValue::parseString(R"({"uuid": "30001", "rank": 0, "rate": 56, "from_arena": 1})");
        player["status"] = c.status;
        // Both buttons are switched on first, yet statuses 0 and 2 must still end with none: the
        // relation read by setPlayerInfo has the last word.
        info->setButtonsVisible(true);
        info->setPlayerInfo(player);
        EXPECT_EQ(visible(member("_buttonFunc")), c.func);
        EXPECT_EQ(visible(member("_buttonFunc1")), c.func1);
        // The first character tells whether a tip is expected, so an empty key is never looked up
        // and the label must then be empty.
        EXPECT_EQ(text(member("_labelTip")), *c.tip ? localized(c.tip) : "");
        // Rank 0 means no rank and is written as N/A, while a rate of 56 is written with two
        // decimals.
        EXPECT_EQ(text(member("_labelValueRank")), "N/A");
        EXPECT_EQ(text(member("_labelValueWins")), "56.00%");
        holder->removeAllChildrenWithCleanup(true);
    }
}

// What a menu item beneath the card hears.
class TapsHeard : public CCObject {
public:
    void onTap(CCObject*) { ++taps; }
    int taps = 0;
};

// The card opens over panels whose menus come before its own touch layer
// (the arena's rows and start button, a board's rows): a tap on its empty
// area must not reach them, one beside it still does.
TEST_F(PlayerCardTest, ATapOnTheCardsEmptyAreaNeverReachesWhatLiesBeneath)
{
    TapsHeard heard;
    CCMenuItem* beneath = CCMenuItem::create(&heard, CC_MENU_HANDLER(TapsHeard::onTap));
    // Centred on (480, 320) and 960 by 640 in size, the item covers x from 0 to 960 and y from 0
    // to 640, so each point tapped below lies on it.
    beneath->setContentSize(CCSize(960, 640));
    beneath->setPosition(ccp(480, 320));
    CCMenu* menu = CCMenu::create();
    // A CCMenu starts at the middle of the window; moved to the origin, it lets the item's
    // position count in the holder's coordinates.
    menu->setPosition(ccp(0, 0));
    menu->addChild(beneath);
    holder->addChild(menu);
    for (bool challenge : {false, true}) {
        SCOPED_TRACE(challenge ? "the challenge's card" : "the standard card");
        heard.taps = 0;
        MFriendInfo* info = card();
        ASSERT_NE(info, nullptr);
        const JsonValue player = JsonValue::parseString(R"({"uid": "30005", "status": 3, "from_arena": 1})");
        if (challenge)
            ASSERT_TRUE(SocialLinks::get().setRevoltPlayerInfo(info, player, 1));
        else
            info->setPlayerInfo(player);
        // The card's picture spans (200, 110) to (760, 530); its buttons lie
        // at (360, 190), (600, 190) and (730, 505).
        const CCPoint empty[] = {ccp(230, 140), ccp(480, 140), ccp(740, 130), ccp(230, 500), ccp(700, 320),
            ccp(480, 250), ccp(620, 420)};
        for (const CCPoint& at : empty) {
            tap(at);
            EXPECT_EQ(heard.taps, 0) << "a tap at (" << at.x << ", " << at.y << ") reached the menu beneath";
            // Cleared after each point, so one tap that gets through is reported once and does not
            // count against the next point.
            heard.taps = 0;
        }
        // The point lies left of 200 and below 110, so outside the picture. It also proves that
        // the menu beneath is listening; without it, the zeros above would mean nothing.
        tap(ccp(100, 60));
        EXPECT_EQ(heard.taps, 1) << "beside the card the menu beneath still hears";
        // The card is closed by its own button here and not by emptying the holder, which would
        // take the menu away before the second pass.
        tap(ccp(730, 505));
        EXPECT_EQ(vmtest::findFirst<MFriendInfo>(holder), nullptr) << "the close button closes the card";
    }
    // The item calls back into heard, a local of this test, so the menu leaves the tree before
    // that object goes out of scope.
    menu->removeFromParentAndCleanup(true);
}

// A board's own row and the statue's celebrity open the player's own card:
// it offers his details, never a friend request to himself.
TEST_F(PlayerCardTest, ThePlayersOwnCardOffersNoFriendRequest)
{
    // The uid may be stored as a number or as a string; either way it becomes the string that goes
    // into uuid below.
    const JsonValue& uid = playerData()["user"]["uid"];
    const std::string self = uid.holdsInt() ? std::to_string(uid.intOrZero()) : uid.stringOrEmpty();
    ASSERT_FALSE(self.empty()) << "the logged-in player's uid";
    for (bool challenge : {false, true}) {
        SCOPED_TRACE(challenge ? "the statue's card" : "a board's card");
        MFriendInfo* info = card();
        ASSERT_NE(info, nullptr);
        // Status 3 is the relation that shows the add button for anyone else, so only the matching
        // identity can hide it here.
        JsonValue player = JsonValue::parseString(R"({"status": 3, "from_arena": 1, "rank": 3, "rate": 50})");
        player["uuid"] = self;
        if (challenge) {
            ASSERT_TRUE(SocialLinks::get().setRevoltPlayerInfo(info, player, 0));
        } else {
            info->setButtonsVisible(true);
            info->setPlayerInfo(player);
            EXPECT_TRUE(visible(member("_buttonFunc"))) << "his own details";
            EXPECT_TRUE(visible(member("_labelButtonShowInfo")));
        }
        EXPECT_FALSE(visible(member("_buttonFunc1")));
        EXPECT_FALSE(visible(member("_labelButtonAddFriend")));
        // Either a hidden label or an empty one will do: in both cases there is no tip to read.
        EXPECT_FALSE(visible(member("_labelTip")) && !text(member("_labelTip")).empty());
        // Earlier requests are dropped, so whatever is counted below was sent by the tap.
        server().forgetRequests();
        // Tapping the place as well as checking visibility shows that the hidden button does not
        // react either.
        tap(ccp(360, 190));  // where the add-friend button stands
        deliverReplies();
        EXPECT_TRUE(gatewayRequests().empty()) << "no request to befriend himself";
        holder->removeAllChildrenWithCleanup(true);
    }
}

TEST_F(PlayerCardTest, AFailedRequestSaysWhyByRelation)
{
    // The server gives the same error 1 in each pass, so any difference in the alert's text comes
    // from the relation.
    handleRequest("friends.send", [](devserver::GatewayContext&) { return devserver::failureWithErr(1); });
    for (int status : {2, 0, 1}) {
        SCOPED_TRACE(status);
        MFriendInfo* info = card();
        ASSERT_NE(info, nullptr);
        JsonValue player = JsonValue::parseString(R"({"uuid": "30002"})");
        player["status"] = status;
        info->setPlayerInfo(player);
        server().forgetRequests();
        // The handler is called directly, so the test does not depend on whether this relation
        // shows the button.
        info->onButtonAddFriend(nullptr);
        deliverReplies();
        ASSERT_EQ(gatewayRequests().size(), 1u);
        EXPECT_EQ(gatewayRequests()[0].params[0].stringOrEmpty(), "30002");
        // The alert is a child of the card's parent, not of the card.
        NUIAlert* alert = dynamic_cast<NUIAlert*>(holder->getChildByTag(MFriendInfo::kAlertTag));
        ASSERT_NE(alert, nullptr);
        const std::string shown = text(alert->getLabelText());
        // Statuses 2 and 0 have texts of their own. Status 1 has none and falls back to the
        // server's reason, whose wording is left open: it must only be there and be neither of the
        // two tips.
        if (status == 2)
            EXPECT_EQ(shown, localized("item_hint_054"));
        else if (status == 0)
            EXPECT_EQ(shown, localized("item_hint_053"));
        else
            EXPECT_TRUE(
                shown != localized("item_hint_054") && shown != localized("item_hint_053") && !shown.empty())
                << "the server's reason: " << shown;
        EXPECT_NE(info->getParent(), nullptr) << "the card stays";
        // This removes the alert too, so the next pass cannot find the old one under the same tag.
        holder->removeAllChildrenWithCleanup(true);
    }
}

TEST_F(PlayerCardTest, TheDetailsReplaceTheCardOnItsGrandparent)
{
    MFriendInfo* info = card();
    ASSERT_NE(info, nullptr);
    info->setPlayerInfo(JsonValue::parseString(R"({"uuid": "30001", "status": 1})"));
    info->onButtonShowUserInfo(nullptr);
    deliverReplies();
    MFormationUserInfo* form =
        dynamic_cast<MFormationUserInfo*>(scene->getChildByTag(MFriendInfo::kDetailsTag));
    ASSERT_NE(form, nullptr) << allLines();
    EXPECT_EQ(form->m_playerUuid, "30001");
    EXPECT_EQ(info->getParent(), nullptr);
    std::vector<vmtest::GatewayRequest> sent = gatewayRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "player.player_detail");
}

TEST_F(PlayerCardTest, TheDetailsRequestDependsOnTheIdentifier)
{
    struct Case {
        const char* uuid;
        bool top;
        const char* request;
        std::vector<std::string> params;
    };
    // An identifier with a prefix and an underscore, such as 3_30001, is asked for through country
    // instead of player. The top flag then adds a second parameter "1"; without it, the identifier
    // is sent alone.
    const Case cases[] = {{"30001", false, "player.player_detail", {"30001"}},
        {"3_30001", false, "country.player_detail", {"3_30001"}},
        {"3_30001", true, "country.player_detail", {"3_30001", "1"}}};
    for (const Case& c : cases) {
        // Each pass adds another form to the holder, but only requests sent after this line are
        // compared.
        server().forgetRequests();
        details(c.uuid, c.top);
        std::vector<vmtest::GatewayRequest> sent = gatewayRequests();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].name, c.request);
        std::vector<std::string> params;
        for (const JsonValue& value : sent[0].params.arrayOrEmpty())
            params.push_back(value.stringOrEmpty());
        EXPECT_EQ(params, c.params);
    }
}

TEST_F(PlayerCardTest, TheGridShowsThePositionsTheFormationUsesUpToItsLevel)
{
    // Formation 2001 uses positions 5, 2, 4, 6, 8, 1, 3 (b1 to b7); learned
    // to level 5, its sixth and seventh positions (1 and 3) show but cannot
    // be touched. A samurai on 9 stands where the formation has no place.
    handleRequest("player.player_detail", [](devserver::GatewayContext&) {
        JsonValue reply = devserver::ok();
        reply["samurai"] =
            JsonValue::parseString(R"({"a": {"sid": "1", "lv": 10}, "b": {"sid": "2", "lv": 12},
            "c": {"sid": "3", "lv": 8}, "d": {"sid": "4", "lv": 5}})");
        // Keys that are digits are positions: a stands on 5, b on 1, c on 2 and d on 9.
        reply["corp"] = JsonValue::parseString(
            R"({"formation": "2001", "leader": "a", "5": "a", "1": "b", "2": "c", "9": "d"})");
        reply["formation"] = JsonValue::parseString(R"({"2001": 5, "2002": 1})");
        reply["family"] = JsonValue("");
        return reply;
    });
    MFormationUserInfo* form = details("30001");
    ASSERT_NE(form, nullptr);
    CCNode* grid = member("m_pMenuFormation", form);
    ASSERT_NE(grid, nullptr);
    // Index f - 1 stands for position f. Position 7 is hidden because the formation does not use
    // it, and 9 because it does not either, although d stands there.
    const bool shown[9] = {true, true, true, true, true, true, false, true, false};
    // Level 5 opens the first five positions: 5, 2, 4, 6 and 8. Of these only 5 and 2 hold a
    // samurai, so only they can be touched. Position 1 holds b but is the seventh, so it stays
    // locked.
    const bool touchable[9] = {false, true, false, false, true, false, false, false, false};
    for (int f = 1; f <= 9; ++f) {
        CCMenuItem* cell = static_cast<CCMenuItem*>(grid->getChildByTag(f - 1));
        EXPECT_EQ(cell->isVisible(), shown[f - 1]) << f;
        EXPECT_EQ(cell->isVisible() && cell->isEnabled(), touchable[f - 1]) << f;
    }
    EXPECT_EQ(form->getSelectedSamurai(), "a") << "the leader is selected";
    EXPECT_EQ(text(member("m_pLabelLevel", form)), "10");
    EXPECT_EQ(member("m_pVListFormation", form)->getChildren()->count() > 0, true);

    // Tag 1 is position 2, where c stands.
    tap(grid->getChildByTag(1));
    EXPECT_EQ(form->getSelectedSamurai(), "c");

    tap(member("closeButton", form));
    EXPECT_EQ(form->getParent(), nullptr) << "closed";
}

TEST_F(PlayerCardTest, SkillPagesCycleThroughComboAndFamilyMark)
{
    // Samurai 1 has a combination skill; the player has a family mark.
    MFormationUserInfo* form = details("30002");
    ASSERT_NE(form, nullptr);
    form->selectSamurai("s2");
    ASSERT_EQ(form->skillPage(), 0);
    std::vector<int> pages;
    // Three presses from page 0 give 1, 2 and 0 again: after the last page the button starts over.
    for (int i = 0; i < 3; ++i) {
        form->onButtonSkillRight(nullptr);
        pages.push_back(form->skillPage());
    }
    EXPECT_EQ(pages, (std::vector<int> {1, 2, 0}));
    EXPECT_TRUE(visible(member("m_pNodeSkills", form)));
    // Two more presses lead from page 0 to page 2, the family mark's, where the skills must be
    // hidden.
    form->onButtonSkillRight(nullptr);
    form->onButtonSkillRight(nullptr);
    EXPECT_TRUE(visible(member("m_pNodeFamily", form)));
    EXPECT_FALSE(visible(member("m_pNodeSkills", form)));
}

// Used as a template argument, which needs an object with static storage; hence an array at
// namespace scope and not a local.
constexpr const char* kSamuraiDetail[] = {"MSamuriUserInfo"};

TEST_F(PlayerCardTest, TheSamuraiButtonHandsTheDetailsToTheSamuraiPanelAndHidesBehindIt)
{
    vmtest::provideStandIns<kSamuraiDetail>();
    writePanel("menu_info_userinfo.ccbi", R"({"root": {"class": "MSamuriUserInfo", "properties": [
        {"type": "Size", "name": "contentSize", "value": [960, 640]}]}})");
    vmtest::Installed<vmtest::RecordingSamuraiLink> samurai;
    MFormationUserInfo* form = details("30002");
    ASSERT_NE(form, nullptr);
    form->selectSamurai("s2");
    form->onButtonSamuriInfo(nullptr);
    CCNode* panel = holder->getChildByTag(MFormationUserInfo::kSamuraiPanelTag);
    ASSERT_NE(panel, nullptr) << allLines();
    EXPECT_EQ(vmtest::classOf(panel), "MSamuriUserInfo");
    // The data first, the samurai once the panel has entered, then the way back.
    EXPECT_EQ(samurai.operations(),
        (std::vector<std::string> {"setUserInfoSamuraiData", "setUserInfoItemData", "setUserInfoFamilyData",
            "setUserInfoCorpData", "showUserInfoSamurai", "setUserInfoParentForm"}));
    EXPECT_EQ(samurai.callsOf("showUserInfoSamurai")[0].values, (std::vector<std::string> {"s2"}));
    // Only the quoted id is searched for in the recorded text, so the rest of the samurai data may
    // change without breaking this check.
    EXPECT_NE(samurai.callsOf("setUserInfoSamuraiData")[0].values[0].find("\"s2\""), std::string::npos);
    EXPECT_EQ(samurai.callsOf("setUserInfoParentForm")[0].objects,
        (std::vector<CCObject*> {panel, static_cast<CCObject*>(form)}));
    EXPECT_FALSE(form->isVisible());

    // Without the samurai feature nothing would show the form again: it stays.
    holder->removeChildByTag(MFormationUserInfo::kSamuraiPanelTag, true);
    // The first press hid the form. It is shown again here, so that the check at the end tells
    // whether the second press hides it.
    form->setVisible(true);
    // Only this one operation is made to answer false, and that alone must keep the form visible.
    samurai.answer("showUserInfoSamurai", false);
    form->onButtonSamuriInfo(nullptr);
    EXPECT_TRUE(form->isVisible());
}

// The share is computed by a static function, so a plain TEST without scene or server is enough.
// With a growth of 0 the share is set to 1 instead of being divided.
TEST(ExperienceShare, IsFullWhenTheNextLevelNeedsNoMore)
{
    EXPECT_FLOAT_EQ(MFormationUserInfo::experienceShare(100, 1.0f, 1000), 1.0f);
    EXPECT_FLOAT_EQ(MFormationUserInfo::experienceShare(0, 0.0f, 5), 1.0f)
        << "no growth: nothing to divide by";
}

TEST_F(PlayerCardTest, NameFittingStopsAtTheSmallestSize)
{
    // Four hundred wide letters do not fit into 140 points even at the smallest size, so the
    // fitting has to end at its lower limit and not at a width.
    CCLabelTTF* label = CCLabelTTF::create(std::string(400, 'W').c_str(), "Helvetica", 30);
    ASSERT_NE(label, nullptr);
    EXPECT_FLOAT_EQ(fitLabelWidth(label, 140.0f), kSmallestNameFontSize);
    CCLabelTTF* card = CCLabelTTF::create("WWWWWWWWWWWW", "Helvetica", 30);
    // Here the step is 3 and the first step 6, so from 30 the sizes tried are 24, 21, 18 and so
    // on.
    const float fitted = fitLabelWidth(card, 140.0f, 3.0f, 6.0f);
    EXPECT_LE(card->getContentSize().width, 140.0f);
    // Each size reached lies a multiple of 3 below 30: a result of 21, for example, leaves 9, and
    // 9 % 3 is 0.
    EXPECT_EQ(static_cast<int>(30.0f - fitted) % 3, 0);
    EXPECT_LE(fitted, 24.0f) << "the first step takes six points";
}

TEST_F(PlayerCardTest, ADragThatStartsOnAFormationScrollsTheFormations)
{
    handleRequest("player.player_detail", [](devserver::GatewayContext&) {
        JsonValue reply = devserver::ok();
        reply["samurai"] = JsonValue::parseString(R"({"a": {"sid": "1", "lv": 10}})");
        reply["corp"] = JsonValue::parseString(R"({"formation": "2001", "leader": "a", "5": "a"})");
        reply["formation"] = JsonValue::parseString(R"({"2001": 5, "2002": 1, "2003": 2, "2004": 1})");
        reply["family"] = JsonValue("");
        return reply;
    });
    MFormationUserInfo* form = details("30001");
    ASSERT_NE(form, nullptr);
    // details() has already delivered the reply, so the list holds the rows of the four formations
    // before the drag begins.
    expectRowButtonDragsList(member<HGVList>("m_pVListFormation", form), CCPoint(0, 100));
}

}  // namespace
