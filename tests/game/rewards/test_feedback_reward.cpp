// The reward form and its update and sign-in tabs: which tab enters, the
// tab buttons, the rows' states and items, claiming a level's reward, and
// where the tabs put their alerts and the card detail.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/input/CCKeypadDispatcher.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/SndModule.h"
#include "game/rewards/CMFeedbackReward.h"
#include "game/rewards/CMFeedbackRewardSignIn.h"
#include "game/rewards/CMFeedbackRewardUpdate.h"
#include "game/rewards/MPushReward.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/RewardsLink.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelLoading.h"
#include "rewards_panel_test.h"
#include "support/stand_in_panels.h"
#include "support/window_input.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

constexpr const char* kCardDetail[] = {"MIllustrationInfo"};

// Opens the form on the HUD and reads its tabs by tag. In both tabs a row's item slots start at
// tag 0, and in a slot tag 2 is the name, tag 5 the count and tag 1 the holder of the item button.
// The other row tags differ: an update row has its claim menu at 5 and its title at 6, a sign-in
// row its stamp at 4 and its day label at 5.
class FeedbackRewardTest : public rewardstest::RewardsPanelTest {
protected:
    void SetUp() override
    {
        RewardsPanelTest::SetUp();
        // A fatal failure in the base's SetUp only returns from that function, so it has to be
        // checked here before going on.
        if (HasFatalFailure())
            return;
        vmtest::provideStandIns<kCardDetail>();
        writePanel("menu_illustration_info.ccbi",
            R"({"root": {"class": "MIllustrationInfo", "properties": [{"type": "Size", "name": "contentSize", "value": [960, 640]}]}})");
    }
    // The form on the HUD, entered with `type` set through the link.
    CMFeedbackReward* openForm(int type)
    {
        CMFeedbackReward* form = open<CMFeedbackReward>("menu_feedback_reward.ccbi");
        if (!form)
            return nullptr;
        // Set before the form is added to the HUD, so that it enters with the type already stored.
        // EXPECT is used because ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(RewardsLinks::get().setFeedbackRewardStartPage(form, type));
        // Centred, as the main form opens it: its guard keeps its tabs
        // beside the page live.
        centerPanel(form);
        hud->addChild(form, 1000, 1000);
        frames(1);
        return form;
    }
    // In the order update, sign-in, limited. The button of the tab shown is the disabled one, so
    // false marks the current tab.
    std::vector<bool> tabButtons(CMFeedbackReward* form)
    {
        std::vector<bool> enabled;
        for (const char* name : {"m_pMenuUpdate", "m_pMenSignIn", "m_pMenuLimited"})
            enabled.push_back(member<CCMenuItem>(name, form)->isEnabled());
        return enabled;
    }
    // The rows in the container's child order, which the tests use as the row index. An empty
    // container gives an empty vector. The pointers are not retained, so they must be read again
    // after the list is rebuilt.
    static std::vector<CCNode*> rows(HGVList* list)
    {
        std::vector<CCNode*> found;
        CCArray* children = list->getContainer()->getChildren();
        for (unsigned int i = 0; children && i < children->count(); ++i)
            found.push_back(static_cast<CCNode*>(children->objectAtIndex(i)));
        return found;
    }
    static CCMenuItem* claimButton(CCNode* row)
    {
        // The button's tag becomes its row's index: it is the menu's one item.
        CCNode* menu = row->getChildByTag(5);
        CCArray* items = menu ? menu->getChildren() : nullptr;
        // Null unless the menu holds exactly one item, so a row with an extra button fails the
        // test instead of handing back the wrong one.
        return items && items->count() == 1 ? dynamic_cast<CCMenuItem*>(items->objectAtIndex(0)) : nullptr;
    }
    // Icons a slot holds beyond its layout's (the placeholder's parent).
    static int iconsIn(CCNode* slot)
    {
        int icons = 0;
        CCArray* children = slot->getChildren();
        for (unsigned int i = 0; children && i < children->count(); ++i) {
            CCNode* child = static_cast<CCNode*>(children->objectAtIndex(i));
            // A node that was given no tag has -1, so this counts sprites added without a tag and
            // passes over the layout's tagged children.
            icons += child->getTag() == -1 && dynamic_cast<CCSprite*>(child) ? 1 : 0;
        }
        return icons;
    }
};

TEST_F(FeedbackRewardTest, TheStoredTypeEntersItsTabOnceWithItsButtonMarked)
{
    struct Case {
        int type;
        // Only whether it is null matters: that decides if one tab and one sound are expected or
        // none. The casts below check the class itself.
        const char* panelClass;
        std::vector<bool> buttons;
    } cases[] = {
        {0, "CMFeedbackRewardUpdate", {false, true, true}},
        {1, "CMFeedbackRewardSignIn", {true, false, true}}, {2, "MPushReward", {true, true, false}},
        {5, nullptr, {true, true, true}},  // no tab: the layout's states
    };
    DatModule::sharedDatModule()->_userDataServer = JsonValue::parseString(R"({"city": {"hq": {"lv": 4}}})");
    for (const Case& c : cases) {
        // Cleared for each case, so that the count below holds only the sounds of this opening.
        SndModule::sharedSndModule()->clearPlayedEffects();
        CMFeedbackReward* form = openForm(c.type);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->getType(), c.type);
        CCNode* tab = form->currentTab();
        EXPECT_EQ(form->getTabContents()->getChildrenCount(), c.panelClass ? 1u : 0u) << c.type;
        if (c.type == 0)
            EXPECT_NE(dynamic_cast<CMFeedbackRewardUpdate*>(tab), nullptr);
        if (c.type == 1)
            EXPECT_NE(dynamic_cast<CMFeedbackRewardSignIn*>(tab), nullptr);
        if (c.type == 2)
            EXPECT_NE(dynamic_cast<MPushReward*>(tab), nullptr);
        // For type 5 no tab is entered and no button is marked, so all three stay enabled.
        EXPECT_EQ(tabButtons(form), c.buttons) << c.type;
        // One sound for a tab entered, none without a tab: entering the same tab twice would show
        // up here as two.
        EXPECT_EQ(SndModule::sharedSndModule()->getPlayedEffects().size(), c.panelClass ? 1u : 0u) << c.type;
        form->removeFromParentAndCleanup(true);
    }
    // The link answers only for a form.
    EXPECT_FALSE(RewardsLinks::get().setFeedbackRewardStartPage(hud, 2));
}

// A tab's panel lies over the form: Escape closes the form with it, on
// every tab.
TEST_F(FeedbackRewardTest, EscapeClosesTheFormOnEveryTab)
{
    DatModule::sharedDatModule()->_userDataServer = JsonValue::parseString(R"({"city": {"hq": {"lv": 4}}})");
    for (int type : {0, 1, 2}) {
        SCOPED_TRACE(type);
        ASSERT_NE(openForm(type), nullptr);
        frames(2);
        // Sent through the dispatcher, as a key press arrives, so whichever layer answers first
        // has to end in the whole form leaving, not just its tab.
        CCDirector::sharedDirector()->getKeypadDispatcher()->dispatchKeypadMSG(kTypeBackClicked);
        EXPECT_EQ(hud->getChildByTag(1000), nullptr);
    }
}

TEST_F(FeedbackRewardTest, SwitchingReloadsTheTabAndRemovesOnlyTheOldTabsChild)
{
    DatModule::sharedDatModule()->_userDataServer = JsonValue::parseString(R"({"city": {"hq": {"lv": 4}}})");
    CMFeedbackReward* form = openForm(0);
    ASSERT_NE(form, nullptr);
    CCNode* stranger = CCNode::create();
    // Tag 7 is outside the tabs' own tags, 0 to 2. A switch that cleared the whole container,
    // rather than the old tab's child, would take this node too.
    form->getTabContents()->addChild(stranger, 0, 7);
    CCNode* update = form->currentTab();
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(static_cast<CMFeedbackRewardUpdate*>(update)->getParentForm(), form);

    tap(member("m_pMenSignIn", form));
    EXPECT_EQ(form->getType(), 1);
    // A tab sits in the container under its type as tag, so the update tab's place, 0, must be
    // empty once sign-in stands at 1.
    EXPECT_EQ(form->getTabContents()->getChildByTag(0), nullptr);
    EXPECT_NE(dynamic_cast<CMFeedbackRewardSignIn*>(form->getTabContents()->getChildByTag(1)), nullptr);
    EXPECT_EQ(form->getTabContents()->getChildByTag(7), stranger);
    EXPECT_EQ(tabButtons(form), (std::vector<bool> {true, false, true}));

    tap(member("m_pMenuLimited", form));
    EXPECT_NE(dynamic_cast<MPushReward*>(form->getTabContents()->getChildByTag(2)), nullptr);
    // The limited tab and the stranger: the sign-in tab went with the second switch.
    EXPECT_EQ(form->getTabContents()->getChildrenCount(), 2u);

    tap(member("close", form));
    EXPECT_EQ(hud->getChildByTag(1000), nullptr);
}

TEST_F(FeedbackRewardTest, UpdateRowsAreLockedClaimableOrClaimed)
{
    // Rows: up3, up5, up8 (item 2 "0"), up10. Headquarters 8: up10 is
    // locked, up8 open at exactly its level, up5 claimed, up3 claimed too.
    DatModule::sharedDatModule()->_userDataServer =
        JsonValue::parseString(R"({"city": {"hq": {"lv": 8}}, "upgrade": {"up3": 1, "up5": 1, "up8": 0}})");
    // The flag up8 is present but 0, which counts as not claimed, and level 8 meets its
    // requirement exactly, so it is the one row that can be claimed.
    CMFeedbackReward* form = openForm(0);
    ASSERT_NE(form, nullptr);
    auto* update = dynamic_cast<CMFeedbackRewardUpdate*>(form->currentTab());
    ASSERT_NE(update, nullptr);
    const std::vector<CCNode*> shown = rows(update->getItemList());
    ASSERT_EQ(shown.size(), 4u);
    const std::string claimed = getLocalizedString("item_hint_235");
    // A claimed row shows the claimed text in place of its title, while a locked one keeps its
    // title and only loses its button. The gold named is 80 for level 8 and 100 for level 10.
    const struct {
        bool enabled;
        std::string title;
    } expected[] = {{false, claimed}, {false, claimed}, {true, "本阵8级奖励\n另得元宝×80"},
        {false, "本阵10级奖励\n另得元宝×100"}};
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(claimButton(shown[i])->isEnabled(), expected[i].enabled) << i;
        // The tag is the row's index, so each button can be traced to its reward from the sender
        // alone.
        EXPECT_EQ(claimButton(shown[i])->getTag(), static_cast<int>(i));
        EXPECT_EQ(textOf(shown[i]->getChildByTag(6)), expected[i].title) << i;
    }
    // up8's second item is "0": its slot stays empty, the others fill.
    CCNode* row = shown[2];
    EXPECT_EQ(iconsIn(row->getChildByTag(0)), 1);
    EXPECT_EQ(textOf(row->getChildByTag(0)->getChildByTag(2)), "大经验卡");
    EXPECT_EQ(textOf(row->getChildByTag(0)->getChildByTag(5)), "1");
    // An empty slot has neither icon nor name, and the slot after it keeps its own place instead
    // of moving up.
    EXPECT_EQ(iconsIn(row->getChildByTag(1)), 0);
    EXPECT_EQ(textOf(row->getChildByTag(1)->getChildByTag(2)), "");
    EXPECT_EQ(iconsIn(row->getChildByTag(2)), 1);
    EXPECT_EQ(textOf(row->getChildByTag(2)->getChildByTag(5)), "5");

    // The item button tells the item's description on the form's parent.
    auto* itemButton = dynamic_cast<CCMenuItem*>(row->getChildByTag(0)->getChildByTag(1)->getChildByTag(5));
    ASSERT_NE(itemButton, nullptr);
    // Runs the button's callback directly, without a touch, so where the row is scrolled to does
    // not matter.
    itemButton->activate();
    // Looked up on the HUD, the form's parent, so an alert placed on the form or the tab would not
    // be found.
    auto* alert = dynamic_cast<NUIAlert*>(hud->getChildByTag(CMFeedbackRewardUpdate::kAlertTag));
    ASSERT_NE(alert, nullptr);
    EXPECT_STREQ(alert->getLabelText()->getString(), "大量武将经验。");
}

TEST_F(FeedbackRewardTest, ClaimingMergesRebuildsAndTellsTheCityHud)
{
    // Here up8 is missing altogether, which leaves its row as claimable as a 0 does.
    seedPlayer(R"({"city": {"hq": {"lv": 8}}, "upgrade": {"up3": 1, "up5": 1}, "user": {"gold": 10},
        "item": {}})");
    startServer();
    CMFeedbackReward* form = openForm(0);
    ASSERT_NE(form, nullptr);
    auto* update = dynamic_cast<CMFeedbackRewardUpdate*>(form->currentTab());
    ASSERT_NE(update, nullptr);
    // The row names the gold the claim pays besides its items.
    const std::string title = textOf(rows(update->getItemList())[2]->getChildByTag(6));
    CCMenuItem* claim = claimButton(rows(update->getItemList())[2]);
    claim->activate();
    // The overlay covers the form from the claim until its reply, and has to be gone again after
    // it.
    EXPECT_NE(form->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
    deliverReplies();
    // The gold goes from 10 to 90, so the title must have named 80: what the row promises is
    // compared with what the server really paid.
    EXPECT_NE(title.find("元宝×" + std::to_string(playerData()["user"]["gold"].intOrZero() - 10)),
        std::string::npos)
        << title;
    ASSERT_EQ(gatewayRequests().size(), 1u);
    // The reward is asked for by its key, which for the third row is up8.
    EXPECT_EQ(gatewayRequests()[0].params[size_t(0)].stringOrEmpty(), "up8");
    EXPECT_EQ(form->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
    EXPECT_EQ(playerData()["upgrade"]["up8"].intOrZero(), 1);
    EXPECT_EQ(playerData()["user"]["gold"].intOrZero(), 90);
    // Read afresh, since the claim rebuilds the list and the rows found before it may no longer
    // exist.
    const std::vector<CCNode*> rebuilt = rows(update->getItemList());
    ASSERT_EQ(rebuilt.size(), 4u);
    EXPECT_FALSE(claimButton(rebuilt[2])->isEnabled());
    EXPECT_EQ(textOf(rebuilt[2]->getChildByTag(6)), getLocalizedString("item_hint_235"));
    EXPECT_EQ(hud->refreshes, 1);
    EXPECT_EQ(hud->messages, (std::vector<std::string> {getLocalizedString("item_hint_101")}));

    // The server refuses a second claim: the alert goes on the form's
    // parent and the rows stay.
    server().forgetRequests();
    // The button is disabled by now and would not pass a press on, so the handler is called
    // directly to get a second request to the server.
    update->onButtonGetUpgradeAward(claimButton(rebuilt[2]));
    deliverReplies();
    EXPECT_NE(dynamic_cast<NUIAlert*>(hud->getChildByTag(CMFeedbackRewardUpdate::kAlertTag)), nullptr);
    // Still the one message from the first claim: a refusal does not announce a reward.
    EXPECT_EQ(hud->messages.size(), 1u);
    EXPECT_EQ(form->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
}

// The stamps need a comparison of numbers. As text "10" sorts before "9", so a count of 9 would
// stamp day 10 as well, and a count of 10 would leave days 2 to 7 unstamped.
TEST_F(FeedbackRewardTest, SignInStampsDaysAsNumbersAndShowsTheExtraReward)
{
    // Stamp days 1, 2, 3, 5, 7, 10.
    struct Case {
        const char* player;
        const char* count;
        std::vector<bool> stamped;
    } cases[] = {
        {R"({})", "0", {false, false, false, false, false, false}},
        {R"({"signin": {"num": 2}})", "2", {true, true, false, false, false, false}},
        {R"({"signin": {"num": 9}})", "9", {true, true, true, true, true, false}},
        {R"({"signin": {"num": 10}})", "10", {true, true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        DatModule::sharedDatModule()->_userDataServer = JsonValue::parseString(c.player);
        CMFeedbackReward* form = openForm(1);
        ASSERT_NE(form, nullptr);
        auto* signIn = dynamic_cast<CMFeedbackRewardSignIn*>(form->currentTab());
        ASSERT_NE(signIn, nullptr);
        const std::vector<CCNode*> shown = rows(signIn->getItemList());
        // One row for each stamp day, not for each day up to ten, hence six.
        ASSERT_EQ(shown.size(), c.stamped.size());
        std::vector<bool> stamped;
        for (CCNode* row : shown)
            stamped.push_back(row->getChildByTag(4)->isVisible());
        EXPECT_EQ(stamped, c.stamped) << c.player;
        EXPECT_EQ(textOf(shown[0]->getChildByTag(5)), "签到1天");
        EXPECT_EQ(textOf(signIn->getCountLabel()), c.count);
        // The same text for every count, from none to all ten days, since it tells the goal and
        // not the progress.
        EXPECT_EQ(textOf(signIn->getDescLabel()), "累计签到10天可获得稀有武将。");
        form->removeFromParentAndCleanup(true);
    }
}

TEST_F(FeedbackRewardTest, SignInSlotsAndTheirAlertsAndTheCardDetailGoToTheCityHud)
{
    DatModule::sharedDatModule()->_userDataServer = JsonValue::parseString(R"({"signin": {"num": 3}})");
    // The form sits one level deeper than a form put straight on the HUD:
    // the tab still finds the city HUD above it.
    CCNode* holder = CCNode::create();
    // With this node in between, the form's parent is no longer the HUD, so a tab that simply took
    // the form's parent would put its alert on the wrong node.
    hud->addChild(holder);
    CMFeedbackReward* form = open<CMFeedbackReward>("menu_feedback_reward.ccbi");
    ASSERT_NE(form, nullptr);
    // Set on the form itself rather than through the link, but likewise before the form enters.
    form->setType(1);
    holder->addChild(form, 1000, 1000);
    frames(1);
    auto* signIn = dynamic_cast<CMFeedbackRewardSignIn*>(form->currentTab());
    ASSERT_NE(signIn, nullptr);
    // Day 7: items 800014, "0", 7002, 5001.
    CCNode* row = rows(signIn->getItemList())[4];
    EXPECT_EQ(iconsIn(row->getChildByTag(0)), 1);
    EXPECT_EQ(iconsIn(row->getChildByTag(1)), 0);
    EXPECT_EQ(textOf(row->getChildByTag(1)->getChildByTag(2)), "");
    EXPECT_EQ(textOf(row->getChildByTag(2)->getChildByTag(2)), "中经验卡");
    EXPECT_EQ(textOf(row->getChildByTag(3)->getChildByTag(5)), "3");
    // The count draws over the icon.
    EXPECT_GT(row->getChildByTag(0)->getChildByTag(5)->getZOrder(),
        row->getChildByTag(0)->getChildByTag(4)->getZOrder());

    auto* itemButton = dynamic_cast<CCMenuItem*>(row->getChildByTag(0)->getChildByTag(1)->getChildByTag(5));
    ASSERT_NE(itemButton, nullptr);
    itemButton->activate();
    auto* alert = dynamic_cast<NUIAlert*>(hud->getChildByTag(CMFeedbackRewardSignIn::kInfoTag));
    ASSERT_NE(alert, nullptr);
    EXPECT_STREQ(alert->getLabelText()->getString(), "武将进阶所需。");
    // The card detail uses the same tag as this alert, so the alert has to leave first or the
    // lookup below could find it instead.
    alert->removeFromParentAndCleanup(true);

    signIn->onButtonMergeInfo(nullptr);
    CCNode* detail = hud->getChildByTag(CMFeedbackRewardSignIn::kInfoTag);
    EXPECT_EQ(vmtest::classOf(detail), "MIllustrationInfo");
    ASSERT_EQ(links.samurai.count("showSamuraiCard"), 1u);
    // The link must be handed the very node that was put on the HUD, together with the id of the
    // card to show.
    EXPECT_EQ(links.samurai.callsOf("showSamuraiCard")[0].node(), detail);
    EXPECT_EQ(links.samurai.callsOf("showSamuraiCard")[0].value(), "4");
}

TEST_F(FeedbackRewardTest, AClaimsReplyAfterTheFormLeftTouchesNothingFreed)
{
    seedPlayer(R"({"city": {"hq": {"lv": 8}}, "upgrade": {"up3": 1, "up5": 1}, "user": {"gold": 10},
        "item": {}})");
    startServer();
    // Each case starts from a new screen, since the one before may have been torn down. The
    // recorded city HUD is moved along with it, so that it does not go on pointing at the old one.
    // The tab is handed back rather than the form, as the claim is made on the tab.
    const auto form = [this]() -> CCNode* {
        hud = rewardstest::TestHud::create();
        city.hud = hud;
        run(hud);
        CMFeedbackReward* opened = openForm(0);
        return opened ? opened->currentTab() : nullptr;
    };
    const auto claim = [](CCNode* tab) {
        auto* update = dynamic_cast<CMFeedbackRewardUpdate*>(tab);
        update->onButtonGetUpgradeAward(claimButton(rows(update->getItemList())[2]));
    };
    // The steps below are given the tab, so the form is looked up again by its tag on the current
    // HUD at the moment it is needed.
    const auto formOf = [this] { return dynamic_cast<CMFeedbackReward*>(hud->getChildByTag(1000)); };
    // The claim's reply arrives after its tab has gone in three ways: with the whole form, alone
    // while the form stays open on another tab, and with the entire scene. The second matters
    // because the form is still there to receive the reply while the tab that asked is not.
    sweepLateReplies({
        {"the form closed", "present.getUpgradeAward", form, claim,
            [&](CCNode*) { formOf()->onButtonCloseView(nullptr); }},
        {"the sign-in tab shown", "present.getUpgradeAward", form, claim,
            [&](CCNode*) { formOf()->onSwitchTypeSignIn(nullptr); }},
        {"the screen gone", "present.getUpgradeAward", form, claim, leaveScene()},
    });
}

TEST_F(FeedbackRewardTest, ADragThatStartsOnARowsButtonScrollsTheTabsList)
{
    // One set of data serves both tabs: the upgrade part fills the first list, the sign-in part
    // the second.
    DatModule::sharedDatModule()->_userDataServer =
        JsonValue::parseString(R"({"city": {"hq": {"lv": 8}}, "upgrade": {"up3": 0}, "signin": {"num": 3}})");
    for (int type : {0, 1}) {
        SCOPED_TRACE(type == 0 ? "the upgrade rewards" : "the sign-in days");
        CMFeedbackReward* form = openForm(type);
        ASSERT_NE(form, nullptr);
        CCNode* tab = form->currentTab();
        // The form hands its tab back as a plain node, so the type opened decides which class the
        // cast may use.
        HGVList* list = type == 0 ? static_cast<CMFeedbackRewardUpdate*>(tab)->getItemList()
                                  : static_cast<CMFeedbackRewardSignIn*>(tab)->getItemList();
        expectRowButtonDragsList(list, CCPoint(0, 100));
        form->removeFromParentAndCleanup(true);
    }
}

// The upgrade rewards' four rows of 124 in a list of 440 leave 56 points
// below the view. A click through the window on a row's title, at the
// list's top or at its end, leaves the rows where they stood.
TEST_F(FeedbackRewardTest, AClickOnARowsTitleMovesNoRow)
{
    DatModule::sharedDatModule()->_userDataServer = JsonValue::parseString(R"({"city": {"hq": {"lv": 3}}})");
    CMFeedbackReward* form = openForm(0);
    ASSERT_NE(form, nullptr);
    HGVList* list = static_cast<CMFeedbackRewardUpdate*>(form->currentTab())->getItemList();
    const std::vector<CCNode*> shown = rows(list);
    ASSERT_EQ(shown.size(), 4u);
    CCNode* title = shown[1]->getChildByTag(6);
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix and ignores the line about gold after it. It also makes sure the second row is the
    // one clicked.
    ASSERT_EQ(textOf(title).rfind("本阵5级奖励", 0), 0u) << textOf(title);
    CCNode* container = list->getContainer();
    const CCRect clip = list->getClippingRect();
    const struct {
        const char* where;
        std::function<void()> before;
        // Four rows of 124 make 496, and 440 - 496 = -56 is where the container stands with the
        // first row at the top of the view. Scrolled to the end it stands at 0.
        float y;  // where the rows stand
    } cases[] = {
        {"at the top", [] {}, -56},
        {"at the end, after the wheel",
            [&] { vmtest::mouseWheel(CCPoint(clip.getMidX(), clip.getMidY()), -3); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        c.before();
        // Lets any scrolling from the step before come to rest, so that the position read next is
        // a settled one.
        stepSeconds(1.0);
        // Fatal, because a list that is not at the expected end to begin with would make the check
        // after the click meaningless.
        ASSERT_FLOAT_EQ(container->getPositionY(), c.y);
        // The centre is taken at the time of the click, since the wheel has moved the title in the
        // second case.
        vmtest::mouseClick(vmtest::centreOf(title));
        // Another second, so that a movement that the click only starts has time to show.
        stepSeconds(1.0);
        EXPECT_FLOAT_EQ(container->getPositionY(), c.y) << "the rows moved under a click";
    }
}

}  // namespace
