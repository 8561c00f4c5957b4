// The sweep attack panel against the in-process development server: opened
// from the start panel with its ids, the confirmation and the warning
// chains where each accepted warning leads, the request, the results
// revealed one a second, the close that confirms taken rewards, and the
// level map reopened whenever the panel leaves.
#include <gtest/gtest.h>

#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/ui/CCLayerPanZoom.h"
#include "game/battle/campaign_test.h"
#include "game/battle/map/CMLevelMain.h"
#include "game/battle/map/CMStart.h"
#include "game/battle/map/CMSweepAttack.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TextTemplate.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/lists/HGVList.h"

using namespace engine;
using namespace campaigntest;
using JsonBox::JsonValue;
using vmtest::GatewayRequest;

namespace {

// Opens the sweep panel the way a player reaches it, from the map through the start panel, and
// follows a sweep from its alerts to the revealed results and the closing. seed sets the figures
// that decide which alerts appear, and openSweep keeps the map in the shared member, because the
// panel's alerts and loading overlay lie on that map. The helpers turn requests, result lines and
// button states into plain lists to compare. When the panel leaves, the level scene is asked for
// again, so looping tests settle that change before opening the next map.
class SweepAttackTest : public CampaignTest {
protected:
    void SetUp() override
    {
        CampaignTest::SetUp();
        // An assertion that fails in the base SetUp ends only that function, so the failure is
        // asked about before going on.
        if (HasFatalFailure())
            return;
        CCUserDefault::sharedUserDefault()->setBoolForKey("level_1_showstory", false);
    }

    // The player: level 1's first position beaten, a bag of 20 with one item.
    void seed(const std::string& user)
    {
        // Status 1 marks the position as beaten, which the start panel needs to offer a sweep. The
        // single item matters too: a bag of 1 is then full, while a bag of 20 has room.
        seedPlayer(R"({"user": )" + user + R"(, "item": {"i1": {"iid": "302001", "num": 1}},
            "instance_attack_list": {"1": {"team_info": {"10001": {"status": 1, "star": 3, "is_first_attack": 0}}}}})");
    }

    // The sweep panel, opened from the first position's start panel.
    CMSweepAttack* openSweep()
    {
        map = openMap(1);
        if (!map)
            return nullptr;
        // Tag 0 is the index of the first position. If several children carry it, the last one
        // found is used.
        CCMenuItem* item = nullptr;
        for (CCMenu* menu : vmtest::findAll<CCMenu>(map->getPanZoom()))
            for (CCNode* child : vmtest::childrenOf(menu))
                if (child->getTag() == 0)
                    item = dynamic_cast<CCMenuItem*>(child);
        if (!item)
            return nullptr;
        map->onEnemyTouched(item);
        for (CCNode* child : vmtest::childrenOf(map))
            if (CMStart* start = dynamic_cast<CMStart*>(child))
                start->onButtonSweep();
        // A second pass over the children is needed because the sweep panel joins the map only
        // when the start panel's button is handled.
        for (CCNode* child : vmtest::childrenOf(map))
            if (CMSweepAttack* sweep = dynamic_cast<CMSweepAttack*>(child))
                return sweep;
        return nullptr;
    }
    // Returns the last matching child, not the first. Follow-up alerts reuse tag 3, so this
    // favours the newest one if an accepted alert is still attached.
    NUIAlertView* view(int tag)
    {
        NUIAlertView* found = nullptr;
        for (CCNode* child : vmtest::childrenOf(map))
            if (child->getTag() == tag)
                if (NUIAlertView* typed = dynamic_cast<NUIAlertView*>(child))
                    found = typed;
        return found;
    }
    // Leaves other requests out, so that the counts speak of sweeps only.
    std::vector<GatewayRequest> sweeps()
    {
        std::vector<GatewayRequest> out;
        for (const GatewayRequest& request : gatewayRequests())
            if (request.name == "instance.team_sweep")
                out.push_back(request);
        return out;
    }
    // The texts come in the order of the list's children, so a comparison also checks the order in
    // which the results were added.
    std::vector<std::string> lines(CMSweepAttack* panel)
    {
        std::vector<std::string> out;
        for (HGVList* found : vmtest::findAll<HGVList>(panel))
            for (CCNode* line : vmtest::childrenOf(found->getContainer()))
                out.push_back(textOf(line));
        return out;
    }
    // Gives the enabled states in the order the items are found: five, ten, get-reward, close.
    std::vector<bool> buttons(CMSweepAttack* panel)
    {
        std::vector<bool> out;
        for (CCMenuItem* item : vmtest::findAll<CCMenuItem>(panel))
            out.push_back(item->isEnabled());
        return out;
    }

    // Set by openSweep, and null before it and after the map has been freed.
    LevelLayer* map = nullptr;
};

TEST_F(SweepAttackTest, TheStartPanelHandsItsPositionOver)
{
    seed(R"({"population": 100, "energy": 10, "gold": 100, "bag": 20})");
    startServer();
    CMSweepAttack* panel = openSweep();
    ASSERT_NE(panel, nullptr) << allLines();
    EXPECT_EQ(panel->getLevelId(), "1");
    EXPECT_EQ(panel->getEnemyPosId(), "10001");
    // Stays true only if none of the map's children is a start panel, as one match turns it false
    // for good.
    bool startLeft = true;
    for (CCNode* child : vmtest::childrenOf(map))
        startLeft = startLeft && !dynamic_cast<CMStart*>(child);
    EXPECT_TRUE(startLeft);
    // Five, ten and close on, get-reward off.
    EXPECT_EQ(buttons(panel), (std::vector<bool> {true, true, false, true}));
}

TEST_F(SweepAttackTest, EachAcceptedWarningLeadsWhereItShould)
{
    // One alert in a chain. The text is needed beside the tag, since different alerts share tag 3.
    struct Step {
        int tag;
        std::string text;
    };
    struct Case {
        const char* name;
        const char* user;
        bool ten;
        std::vector<Step> steps;
    };
    // Without a value the text is returned as it stands; with one, the value fills the template,
    // as "5" does for the energy warning.
    auto hint = [](const char* key, const std::string& value = "") {
        return value.empty() ? getLocalizedString(key) : fillTextTemplate(getLocalizedString(key), {value});
    };
    // An accepted energy or population warning leads on to the gold question: energy 4 for five
    // sweeps goes from tag 3 to 2 and back to 3, and population 5 for ten goes 3, 1, 3. Gold that
    // is short by itself raises no alert beyond the first. The last two cases both have a full
    // bag, but only the one with enough gold is asked about it.
    const Case cases[] = {
        {"energy short, then gold short: the confirmation again, then the bag",
            R"({"population": 100, "energy": 4, "gold": 24, "bag": 20})", false,
            {{3, hint("item_hint_157")}, {2, hint("item_hint_153", "5")}, {3, hint("item_hint_157")}}},
        {"population short, then gold short", R"({"population": 5, "energy": 10, "gold": 49, "bag": 20})",
            true, {{3, hint("item_hint_158")}, {1, hint("item_hint_154", "10")}, {3, hint("item_hint_155")}}},
        {"gold short alone sends at once, bag full or not",
            R"({"population": 100, "energy": 10, "gold": 0, "bag": 1})", true, {{3, hint("item_hint_158")}}},
        {"a full bag", R"({"population": 100, "energy": 10, "gold": 100, "bag": 1})", false,
            {{3, hint("item_hint_157")}, {3, hint("item_hint_106")}}},
    };
    startServer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seed(c.user);
        server().forgetRequests();
        CMSweepAttack* panel = openSweep();
        ASSERT_NE(panel, nullptr) << allLines();
        if (c.ten)
            panel->onButtonSweepByTen();
        else
            panel->onButtonSweepByfive();
        for (const Step& step : c.steps) {
            NUIAlertView* shown = view(step.tag);
            ASSERT_NE(shown, nullptr) << step.text;
            EXPECT_NE(vmtest::alertViewText(shown).find(step.text), std::string::npos)
                << vmtest::alertViewText(shown) << " / " << step.text;
            EXPECT_EQ(shown->getZOrder(), 1001);
            // No alert in the chain may send the sweep early; the request belongs to the OK of the
            // last one.
            EXPECT_TRUE(sweeps().empty());
            shown->onButtonOk(nullptr);
        }
        deliverReplies();
        const std::vector<GatewayRequest> sent = sweeps();
        ASSERT_EQ(sent.size(), 1u);
        // The third parameter is the kind of sweep, not the number of fights: "1" for five and "2"
        // for ten.
        EXPECT_EQ(sent[0].params,
            JsonValue::parseString(c.ten ? R"(["1", "10001", "2"])" : R"(["1", "10001", "1"])"));
        for (int tag : {1, 2, 3})
            EXPECT_EQ(view(tag), nullptr) << tag;
        // Leaving asks for the map again; it replaces this one before the next case.
        panel->removeFromParentAndCleanup(true);
        settleSceneChange();
        EXPECT_EQ(takeScenes(), (std::vector<std::pair<SceneKind, int>> {{SceneKind::Level, 1}}));
    }
}

TEST_F(SweepAttackTest, TheResultsAreRevealedOneASecondAndTheCloseConfirmsTheRewards)
{
    seed(R"({"population": 100, "energy": 10, "gold": 100, "bag": 20})");
    startServer();
    CMSweepAttack* panel = openSweep();
    ASSERT_NE(panel, nullptr);
    panel->onButtonSweepByfive();
    view(3)->onButtonOk(nullptr);
    // Read after the confirmation but before the reply is delivered, so a later difference could
    // only come from the reply.
    const int coinBefore = playerData()["user"]["coin"].intOrZero();
    deliverReplies();
    ASSERT_EQ(sweeps().size(), 1u);
    EXPECT_EQ(map->getChildByTag(128), nullptr);
    // Five sweeps cost five energy: 10 - 5 = 5.
    EXPECT_EQ(playerData()["user"]["energy"].intOrZero(), 5) << "the reply's figures merged";
    // All four buttons, the close included, stay off while the results are being revealed, and the
    // first line appears only after a second.
    EXPECT_EQ(buttons(panel), (std::vector<bool> {false, false, false, false}));
    EXPECT_TRUE(lines(panel).empty());

    // Five sweeps; every second one brings the skip item.
    const std::string item = "扫荡卷轴";
    std::vector<std::string> expected;
    for (int n = 1; n <= 5; ++n)
        expected.push_back(n % 2 == 0
                ? fillTextTemplate(getLocalizedString("item_hint_301"), {std::to_string(n), item, "1"})
                : fillTextTemplate(getLocalizedString("item_hint_302"), {std::to_string(n)}));
    for (int shown = 1; shown <= 5; ++shown) {
        stepSeconds(1.0);
        EXPECT_EQ(lines(panel).size(), static_cast<std::size_t>(shown));
    }
    EXPECT_EQ(lines(panel), expected);
    EXPECT_TRUE(panel->hasReceivedRewards());
    // What the lines name is all that was paid.
    EXPECT_EQ(playerData()["user"]["coin"].intOrZero(), coinBefore);
    // The buttons come back one second after the fifth line, so six seconds pass in all.
    stepSeconds(1.0);
    EXPECT_EQ(buttons(panel), (std::vector<bool> {true, true, true, true}));

    panel->onButtonGetReward();
    // With rewards taken, the button opens an alert on the panel itself and the panel stays until
    // that alert is accepted.
    NUIAlert* confirm = nullptr;
    for (CCNode* child : vmtest::childrenOf(panel))
        if (NUIAlert* alert = dynamic_cast<NUIAlert*>(child))
            confirm = alert;
    ASSERT_NE(confirm, nullptr) << "item_hint_156 first";
    EXPECT_EQ(panel->getParent(), map);
    forgetSounds();
    confirm->onButtonOk(nullptr);
    frame();
    // Only the pointer's value is compared with the children still on the map. The panel may be
    // freed by now, so it must not be called.
    bool gone = true;
    for (CCNode* child : vmtest::childrenOf(map))
        gone = gone && child != panel;
    EXPECT_TRUE(gone);
    EXPECT_TRUE(soundAsked("sfx_startstage1"));
    settleSceneChange();
    EXPECT_EQ(takeScenes(), (std::vector<std::pair<SceneKind, int>> {{SceneKind::Level, 1}}));
}

TEST_F(SweepAttackTest, StatusesAndFailures)
{
    seed(R"({"population": 100, "energy": 10, "gold": 100, "bag": 20})");
    startServer();
    handleRequest("instance.team_sweep", [](devserver::GatewayContext& context) {
        JsonValue data;
        data["result"] = 1;
        // The answer is filed under the level id and the position id taken from the request,
        // entries 1 and 2, so the panel finds its results under the ids it sent.
        data["data"]["rewards"][context.request[1].stringOrEmpty()][context.request[2].stringOrEmpty()] =
            JsonValue::parseString(
                R"([{"stat": 1}, {"stat": 2}, {"stat": 3}, {"stat": 7}, {"stat": 0, "iid": "0"}])");
        return data;
    });
    CMSweepAttack* panel = openSweep();
    ASSERT_NE(panel, nullptr);
    panel->onButtonSweepByTen();
    view(3)->onButtonOk(nullptr);
    deliverReplies();
    // Ten sweeps were asked for but the answer holds five results, so five seconds reveal them
    // all: the lines follow the reply and not the request.
    stepSeconds(5.0);
    std::vector<std::string> expected;
    // In the order of the results above: statuses 1, 2 and 3 have texts of their own, 7 gets the
    // one for other values, and 0 with the item id "0" reads as a fight without a reward.
    const char* keys[] = {
        "item_hint_303", "item_hint_304", "item_hint_305", "item_hint_306", "item_hint_302"};
    for (int i = 0; i < 5; ++i)
        expected.push_back(fillTextTemplate(getLocalizedString(keys[i]), {std::to_string(i + 1)}));
    EXPECT_EQ(lines(panel), expected);
    EXPECT_TRUE(panel->hasReceivedRewards()) << "the last one has status 0";

    // A refused sweep leaves the panel as it was.
    handleRequest("instance.team_sweep", [](devserver::GatewayContext&) {
        JsonValue data;
        data["result"] = 0;
        data["err"] = 1105;
        return data;
    });
    panel->onButtonSweepByfive();
    view(3)->onButtonOk(nullptr);
    deliverReplies();
    // The failure is reported on the map under tag 1001, not on the panel. The earlier lines stay
    // in the list and the overlay goes.
    NUIAlert* failure = nullptr;
    for (CCNode* child : vmtest::childrenOf(map))
        if (child->getTag() == 1001)
            failure = dynamic_cast<NUIAlert*>(child);
    EXPECT_NE(failure, nullptr);
    EXPECT_EQ(lines(panel), expected);
    EXPECT_EQ(map->getChildByTag(128), nullptr);
}

TEST_F(SweepAttackTest, WithoutRewardsTheCloseIsImmediateAndTheMapIsReopened)
{
    seed(R"({"population": 100, "energy": 10, "gold": 100, "bag": 20})");
    startServer();
    CMSweepAttack* panel = openSweep();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->hasReceivedRewards());
    // No sweep has brought rewards, so one frame is enough for the panel to go without an alert in
    // between.
    panel->onButtonCloseForm();
    frame();
    bool gone = true;
    for (CCNode* child : vmtest::childrenOf(map))
        gone = gone && !dynamic_cast<CMSweepAttack*>(child);
    EXPECT_TRUE(gone);
    settleSceneChange();
    EXPECT_EQ(takeScenes(), (std::vector<std::pair<SceneKind, int>> {{SceneKind::Level, 1}}));
}

TEST_F(SweepAttackTest, ASweepsReplyAfterThePanelLeftTouchesNothingFreed)
{
    seed(R"({"population": 100, "energy": 10, "gold": 100, "bag": 20})");
    startServer();
    // Seeds again on each opening, as a sweep whose reply was merged leaves less energy and the
    // next run would then meet a warning instead of sending.
    const auto opened = [this]() -> CCNode* {
        seed(R"({"population": 100, "energy": 10, "gold": 100, "bag": 20})");
        return openSweep();
    };
    // Five sweeps, confirmed.
    const auto swept = [this](CCNode* panel) {
        static_cast<CMSweepAttack*>(panel)->onButtonSweepByfive();
        NUIAlertView* confirm = view(3);
        // This returns from the lambda only, which is enough to keep the next line from using a
        // null alert.
        ASSERT_NE(confirm, nullptr);
        confirm->onButtonOk(nullptr);
    };
    const auto close = [](CCNode* panel) { static_cast<CMSweepAttack*>(panel)->onButtonCloseForm(); };
    // The map the panel and its overlay lie on taken off the screen and freed.
    const auto mapGone = [this](CCNode*) {
        // Frees the map together with the panel and the overlay on it; the member is cleared so
        // that it does not point at the freed map.
        map->removeFromParentAndCleanup(true);
        map = nullptr;
    };
    // Both rows delay the same reply. In the first the map is still there when it arrives, in the
    // second neither the panel nor its map is.
    sweepLateReplies({
        {"five sweeps, the panel closed", "instance.team_sweep", opened, swept, close},
        {"five sweeps, the map gone", "instance.team_sweep", opened, swept, mapGone},
    });
}

}  // namespace
