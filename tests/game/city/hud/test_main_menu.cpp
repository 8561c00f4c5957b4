// The main form's menu: what each of its twenty buttons opens and where,
// the guard against taps that end a swipe of the pages, the sliding menu
// whose six buttons wait for its timeline, the zoom button, the "new"
// badges at every moment that sets them, the buttons shown by tutorial
// progress and headquarters level, and the unlock and introduction
// one-shots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "city_hud_test.h"
#include "engine/base/CCClock.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/layout/CCBSequence.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSpriteFrame.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/transitions/CCTransition.h"
#include "engine/ui/CCControlButton.h"
#include "engine/ui/CCLayerPanZoom.h"
#include "engine/ui/CCScale9Sprite.h"
#include "game/city/hud/CMMain.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/SndModule.h"
#include "game/ui/lists/HGHPages.h"
#include "game/ui/panels/NUIEffectsView.h"
#include "game/ui/scenes/TransitionScene.h"
#include "support/node_search.h"
#include "tools/fixtures/Audio.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

// The buttons that must be disabled while the menu slides and enabled again once its timeline has
// run out.
const char* const kSix[] = {"m_pButtonStore", "m_pButtonMission", "m_pButtonSamuri", "m_pButtonBag",
    "m_pButtonAchievements", "m_pButtonSocial"};

// Enters the city with chosen player data, then taps, drags and steps frames as a player would. A
// good part of the state lives in singletons and in the static CMMain::scrollMenuClosed, so SetUp
// gives each of them a known value.
class MainMenuTest : public citytest::CityHudTest {
protected:
    void SetUp() override
    {
        // The base class prepares the directory and data used below; if one of its assertions
        // failed, the rest of this SetUp must not run.
        CityHudTest::SetUp();
        if (HasFatalFailure())
            return;
        // The click is a short tone, so a played click has an effect id; the
        // menu's scroll sound has no file and plays nothing.
        ASSERT_TRUE(fixtures::writeFile(dir.file("click.wav"), fixtures::wavBytes(fixtures::sineTone(200))));
        // Points the sfx_click entry at the generated tone. Both files must exist before
        // freshSound loads the table at the end of the preparation.
        ASSERT_TRUE(fixtures::writeFile(dir.file("json/sound.json"),
            std::string(R"({"base": {"base": {"effect": {"sfx_click": ")") + dir.file("click.wav") +
                "\"}}}}"));
        for (const char* file : {"anim/icontanchu.sprites", "anim/icontanchu.hanims", "anim/icontanchu.png",
                 "anim/fx_cash.sprites", "anim/fx_cash.hanims", "anim/fx_cash.png"})
            ASSERT_NO_FATAL_FAILURE(copyContent(file));
        freshSound();

        // Noon of a fixed day, so the events' daily windows are known.
        std::tm noon {};
        // tm_year counts from 1900 and tm_mon from 0, so 5 means the sixth month. A tm_isdst of -1
        // leaves it to mktime to find out whether summer time applies.
        noon.tm_year = 2026 - 1900;
        noon.tm_mon = 5;
        noon.tm_mday = 10;
        noon.tm_hour = 12;
        noon.tm_isdst = -1;
        // The clock is set before openEvents, which writes the current day into the events' rows.
        CCClock::set(static_cast<long>(std::mktime(&noon)), 0);

        DatModule* data = DatModule::sharedDatModule();
        data->_effects = JsonValue::parseString(description("content/tables/effects.json"));
        // A store page not yet visited is one condition of the store's badge. The badge stays
        // hidden by default all the same, because openEvents({}) below closes the events.
        data->_shopPage1 = JsonValue::parseString(R"({"_visited": 0})");
        data->_singIn = JsonValue::parseString("{}");
        data->_broadcastList = JsonValue::parseString("[]");
        data->_backendBroadcast = JsonValue();
        openEvents({});
        // False means the last menu was left open, so a new form plays no timeline on entering and
        // the six buttons can be tapped at once.
        CMMain::scrollMenuClosed = false;
    }
    void TearDown() override
    {
        CityHudTest::TearDown();
        SndModule::purgeSharedSndModule();
        // The flag is static and would carry over into later tests, so a fixed value is put back
        // whatever this test did to it.
        CMMain::scrollMenuClosed = true;
    }

    // Drops the sound module and builds a new one, which also forgets the last effect id. Called
    // just before an action, it makes clicked() speak of that action alone.
    static void freshSound()
    {
        SndModule::purgeSharedSndModule();
        SndModule::sharedSndModule()->loadSoundTable();
    }
    // An id other than 0 means an effect has played since freshSound. The scroll sound has no file
    // here and so does not count as a click.
    static bool clicked() { return SndModule::sharedSndModule()->getLastEffectId() != 0; }

    // The events of those ids are open today; every other one is closed.
    static void openEvents(const std::vector<std::string>& ids)
    {
        // The date takes ten characters and a terminator, which fits in sixteen.
        char date[16];
        ccTimeValue now {};
        ccGetTimeOfDay(&now, nullptr);
        const std::time_t seconds = now.tv_sec;
        std::tm local {};
        localtime_r(&seconds, &local);
        std::strftime(date, sizeof date, "%Y/%m/%d", &local);
        JsonBox::JsonArray rows;
        for (const std::string& id : ids)
            rows.push_back(JsonValue::parseString(R"({"id": ")" + id + R"(", "isOpen": "1", "date": ")" +
                date + R"(", "startTime": "00:00:00", "endTime": "23:59:59"})"));
        // Replaces the whole event table, so ids opened by an earlier call are closed again unless
        // they are listed anew. An empty list closes them all.
        JsonValue events = JsonValue::parseString(R"({"event": {"base": []}})");
        events["event"]["base"] = JsonValue(std::move(rows));
        DatModule::sharedDatModule()->_events = events;
    }

    // A player past the tutorial (progress 11) unless `delta` says otherwise.
    CMMain* enterForm(const std::string& delta)
    {
        // A scene switch the test let go before it ran leaves touches off,
        // as a transition does until it ends.
        CCDirector::sharedDirector()->getTouchDispatcher()->setDispatchEnabled(true);
        // The data must be set before the city is entered, as the new form takes its buttons and
        // badges from it. Both hud and form are replaced, so pointers taken from an earlier form
        // must be fetched again.
        setPlayer(delta);
        hud = enterCity();
        form = hud ? dynamic_cast<CMMain*>(hud->getChildByTag(CityHud::kMainFormTag)) : nullptr;
        return form;
    }
    // The live player data. A change made here reaches most of the form at the next
    // refreshUserInfo, while the achievement timer reads its flag by itself.
    static JsonValue& data() { return DatModule::sharedDatModule()->_userDataServer; }

    CCNode* node(const char* member) const { return form ? form->memberNamed(member) : nullptr; }
    // Asks for a parent as well as visibility, because a button removed from the form is still
    // found as a member. Visibility of the nodes above it is not examined, so a button on a page
    // turned away counts as shown.
    bool shows(const char* member) const
    {
        CCNode* n = node(member);
        return n && n->isVisible() && n->getParent();
    }
    // Compares the displayed title, so callers pass the localized string and not its key. A
    // missing button is recorded as a failure, but the test goes on, and callers have to check for
    // null.
    CCControlButton* titled(const std::string& title) const
    {
        for (CCControlButton* button : vmtest::findAll<CCControlButton>(form)) {
            CCString* shown = button->shownTitle();
            if (shown && title == shown->getCString())
                return button;
        }
        ADD_FAILURE() << "no button " << title;
        return nullptr;
    }
    void stepSeconds(double seconds) { frames(static_cast<int>(seconds / vmtest::kFrameDelta + 0.5)); }
    // Lets a menu timeline run out.
    void timelineDone() { stepSeconds(0.4); }
    // Takes the first image menu item in the form as the toggle. The assertion ends this helper
    // alone, not the test that called it.
    void toggleByTap()
    {
        CCMenuItemImage* toggle = vmtest::findFirst<CCMenuItemImage>(form);
        ASSERT_NE(toggle, nullptr);
        tap(toggle);
    }
    // An empty string stands for no running timeline, so tests can compare names without checking
    // for null.
    const char* runningTimeline() const
    {
        CCBAnimationManager* manager = form->getAnimationManager();
        return manager && manager->runningSequence() ? manager->runningSequence()->name() : "";
    }
    // Whether the badge stands where placeBadge puts it on the button,
    // give or take its bobbing.
    bool placedOn(const char* badge, const char* button) const
    {
        CCNode* b = node(badge);
        CCNode* on = node(button);
        if (!b || !on)
            return false;
        // The badge stands a third of the button's width left of its position. For a button 90
        // wide at x = 200 that is x = 170. Vertically it may be from 0 to 5 above the button's
        // position, which leaves room for the bobbing.
        const float x = on->getPositionX() - on->getContentSize().width / 3;
        const float dy = b->getPositionY() - on->getPositionY();
        return std::abs(b->getPositionX() - x) < 0.01f && dy > -0.01f && dy < 5.01f;
    }
    // Whether the badge, shown, lies over any part of the button's caption.
    bool coversCaption(const char* badge, const char* button) const
    {
        // Converts two opposite corners to world space, since badge and caption have different
        // parents. Taking the minimum and the absolute difference keeps the size positive even if
        // a parent mirrors the node.
        auto worldBox = [](CCNode* n) {
            const CCPoint a = n->convertToWorldSpace(CCPoint(0, 0));
            const CCPoint b =
                n->convertToWorldSpace(CCPoint(n->getContentSize().width, n->getContentSize().height));
            return CCRect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
        };
        CCNode* b = node(badge);
        auto* on = dynamic_cast<CCControlButton*>(node(button));
        CCNode* caption = on ? on->titleNode() : nullptr;
        // A missing badge or caption gives false, the same as no overlap, so the test using this
        // checks with shows and placedOn first.
        if (!b || !caption)
            return false;
        return worldBox(b).intersectsRect(worldBox(caption));
    }

    // Both are set by enterForm; the zoom test, which builds its own scene, sets them by hand.
    CityHud* hud = nullptr;
    CMMain* form = nullptr;
};

TEST_F(MainMenuTest, TheTwentyButtonsOpenTheirPanelsOrSwitchScenes)
{
    // One row per button. For a panel, z and tag are its order and tag in the HUD; for a row with
    // an empty class name, tag holds the expected scene type and z is unused.
    const struct {
        const char* selector;
        const char* title;  // the string table's key
        int page;  // -1: not on the pages
        const char* opens;  // the panel's class, or "" for a scene switch
        int z, tag;  // or the scene type
        bool click;
        bool guarded;
    } rows[] = {
        {"onButtonIllustration", "ui_ranks", 0, "CMLeaderboard", 1, 1, true, false},
        {"onButtonSamuri", "ui_samurai", 0, "MSamuriList", 1000, 1000, true, true},
        {"onButtonStore", "ui_store", -1, "CMStore", 1, 1, false, true},
        {"onButtonStoreLottery", "ui_lottery", 1, "CMStore", 1, 1, false, true},
        {"onButtonInfo", "ui_info", 1, "", 0, TransitionScene::kSceneInfo, true, false},
        {"onButtonLevel", "ui_campaign", 0, "CMLevelList", 1000, 1000, true, true},
        {"onButtonLab", "ui_feats", 0, "CMAchievement", 1000, 1000, true, true},
        {"onButtonBag", "ui_bag", 0, "CMBag", 1000, 1000, true, true},
        {"onButtonSocial", "ui_social", 1, "CMFriendList", 1000, 1000, true, true},
        {"onButtonOptions", "ui_options", -1, "CMOptions", 1000, 1000, true, false},
        {"onButtonArena", "ui_arena", 0, "", 0, TransitionScene::kSceneArena, true, false},
        {"onButtonMessage", "ui_messages", 1, "CMMessage", 1000, 1000, true, false},
        {"onButtonBook", "ui_book", 1, "CMIllustration", 1000, 1000, true, false},
        {"onButtonBagReward", "ui_gifts", -1, "CMBagReward", 1000, 1000, true, false},
        {"onButtonAnnouncement", "ui_board", -1, "Announcement", 1000, 1000, false, false},
        {"onButtonVassal", "ui_vassals", 0, "MVassal", 1000, 1000, true, true},
        {"onButtonPushReward", "ui_reward", -1, "CMFeedbackReward", 1000, 1000, false, false},
        {"onButtonFirstPurchase", "ui_offer", -1, "CMFirstPurchase", 1000, 1000, false, false},
        {"onButtonFormation", "ui_formation", 0, "MHqFormation", 1000, 1000, true, true},
    };
    // One word for one meaning: "任务" names the tasks of the achievements
    // panel, and no button of the bar says it.
    for (const auto& row : rows)
        EXPECT_NE(getLocalizedString(row.title), getLocalizedString("ui_tasks")) << row.selector;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.selector);
        // A new form for each row, at level 6, where the level-bound buttons are shown and the
        // pages can be turned. A panel or scene switch left by the row before cannot be mistaken
        // for this one's.
        ASSERT_NE(enterForm(R"({"city": {"hq": {"lv": 6}}})"), nullptr) << allLines();
        // Resolving the selector is checked apart from the tap, so a wrong name in the form's
        // table fails here with the row's name.
        EXPECT_NE(form->resolveControlSelector(form, row.selector), nullptr);
        HGHPages* pages = form->getPages();
        CCControlButton* button = titled(getLocalizedString(row.title));
        ASSERT_NE(button, nullptr);

        // Rows with page -1 lie outside the pages and go straight to the plain tap.
        if (row.page >= 0) {
            // A tap that ends a swipe across the pages.
            pages->setPage(row.page);
            freshSound();
            // Presses on the button and lets go 20 points to the left. That is far enough for the
            // pages to count it as a move, which the next check confirms.
            drag(button, ccpAdd(vmtest::centreOf(button), CCPoint(-20, 0)));
            EXPECT_TRUE(pages->moved);
            // An empty class name has a first character of 0, so such rows look for a pending
            // scene and the others for a child with the panel's tag.
            const bool opened = row.opens[0] ? hud->getChildByTag(row.tag) != nullptr
                                             : CCDirector::sharedDirector()->getNextScene() != nullptr;
            // Whatever its row says, a button on the pages does not open
            // at the end of a swipe that started on it.
            EXPECT_FALSE(opened) << "after a swipe";
            EXPECT_FALSE(clicked());
            if (opened)
                ASSERT_NE(enterForm(R"({"city": {"hq": {"lv": 6}}})"), nullptr);
            // Read again, because the branch above may have replaced the form. The page is set
            // once more and given 0.6 s, since the swipe may have left the pages between
            // positions.
            pages = form->getPages();
            button = titled(getLocalizedString(row.title));
            pages->setPage(row.page);
            stepSeconds(0.6);
        }

        // Forgets the sounds of the swipe, so the click found below belongs to the tap. The shop's
        // record is emptied for the same reason.
        freshSound();
        shop.forget();
        tap(button);
        EXPECT_EQ(clicked(), row.click);
        if (row.opens[0]) {
            CCNode* panel = hud->getChildByTag(row.tag);
            // Both store rows expect CMStore at tag 1; what tells them apart is the tab checked at
            // the end of the loop.
            EXPECT_EQ(citytest::classOf(panel), row.opens);
            EXPECT_EQ(zOf(panel), row.z);
        } else {
            // The pending scene is the fade itself, with the TransitionScene inside it as the
            // incoming scene. The type is therefore read from the inner scene and the duration
            // from the outer.
            CCTransitionFade* fade =
                dynamic_cast<CCTransitionFade*>(CCDirector::sharedDirector()->getNextScene());
            ASSERT_NE(fade, nullptr);
            EXPECT_FLOAT_EQ(fade->getDuration(), 0.01f);
            TransitionScene* next = dynamic_cast<TransitionScene*>(fade->getIncomingScene());
            ASSERT_NE(next, nullptr);
            EXPECT_EQ(next->getNextSceneType(), row.tag);
            EXPECT_EQ(next->getNextSceneParam(), -1);
        }
        // The lottery button must choose tab "2" of the store once. For the other rows the list is
        // empty, so the plain store button must not choose a tab.
        const std::vector<std::pair<std::string, std::string>> tabs =
            std::string(row.selector) == "onButtonStoreLottery"
            ? std::vector<std::pair<std::string, std::string>> {{"CMStore", "2"}}
            : std::vector<std::pair<std::string, std::string>> {};
        EXPECT_EQ(shop.byClass("setStoreTab"), tabs);
    }

    // Only the form's own names, and only for the form.
    ASSERT_NE(enterForm(""), nullptr);
    // There is a member m_pButtonMission, yet this selector is not resolved by the form and gives
    // null.
    EXPECT_EQ(form->resolveControlSelector(form, "onButtonMission"), nullptr);
    // A known name with another target gives null as well, so the form does not answer for nodes
    // that are not itself.
    EXPECT_EQ(form->resolveControlSelector(hud, "onButtonSamuri"), nullptr);
    EXPECT_NE(form->resolveMenuItemSelector(form, "onButtonScroll"), nullptr);
    EXPECT_EQ(form->resolveMenuItemSelector(hud, "onButtonScroll"), nullptr);
    // Control buttons and menu items are resolved by separate methods, and a name known to one is
    // not found by the other.
    EXPECT_EQ(form->resolveMenuItemSelector(form, "onButtonSamuri"), nullptr);
}

TEST_F(MainMenuTest, TheSocialButtonDoesNothingWhileHidden)
{
    // Level 5 is the last one below the social button's level, and the pages cannot be scrolled by
    // hand yet either.
    ASSERT_NE(enterForm(R"({"city": {"hq": {"lv": 5}}})"), nullptr) << allLines();
    EXPECT_FALSE(shows("m_pButtonSocial"));
    EXPECT_FALSE(form->getPages()->scrollEnabled);
    // Turns the page from code, which works although scrolling is off. The button's place is then
    // on the screen, so the tap fails because the button is hidden and not because of the page.
    form->getPages()->setPage(1);
    freshSound();
    tap(node("m_pButtonSocial"));
    EXPECT_FALSE(clicked());
    // The friend list would have opened with tag 1000.
    EXPECT_EQ(hud->getChildByTag(1000), nullptr);
}

TEST_F(MainMenuTest, TheSixButtonsWaitForTheMenuTimelines)
{
    ASSERT_NE(enterForm(R"({"city": {"hq": {"lv": 6}}})"), nullptr) << allLines();
    HGHPages* pages = form->getPages();
    EXPECT_STREQ(runningTimeline(), "") << "a menu left open plays nothing on entering";
    // Moves away from the first page beforehand, so that the jump back on closing can be seen.
    pages->setPage(1);
    ASSERT_EQ(pages->currentPage, 1);

    toggleByTap();
    EXPECT_FALSE(form->isScrollMenuOpen());
    // The form's own state and the static flag must change together, as the flag is what the next
    // form goes by.
    EXPECT_TRUE(CMMain::scrollMenuClosed);
    EXPECT_EQ(pages->currentPage, 0) << "closing jumps to the first page";
    EXPECT_STREQ(runningTimeline(), "closeScrollMenu");
    for (const char* member : kSix)
        EXPECT_FALSE(static_cast<CCControlButton*>(node(member))->isEnabledState()) << member;
    // 0.1 s is well inside the timeline, which timelineDone gives 0.4 s to finish, so this tap
    // meets a disabled button.
    stepSeconds(0.1);
    tap(node("m_pButtonStore"));
    EXPECT_EQ(hud->getChildByTag(1), nullptr) << "the store ignores taps while the menu slides";
    timelineDone();
    for (const char* member : kSix)
        EXPECT_TRUE(static_cast<CCControlButton*>(node(member))->isEnabledState()) << member;
    tap(node("m_pButtonStore"));
    EXPECT_EQ(citytest::classOf(hud->getChildByTag(1)), "CMStore");
    // Removes the store, so that a child with tag 1 found later can only come from a later tap.
    hud->removeChildByTag(1, true);

    toggleByTap();
    EXPECT_TRUE(form->isScrollMenuOpen());
    EXPECT_FALSE(CMMain::scrollMenuClosed);
    EXPECT_STREQ(runningTimeline(), "openScrollMenu");
    // The same wait applies while the menu opens, not just while it closes.
    tap(node("m_pButtonStore"));
    EXPECT_EQ(hud->getChildByTag(1), nullptr);
    timelineDone();
    tap(node("m_pButtonStore"));
    EXPECT_EQ(citytest::classOf(hud->getChildByTag(1)), "CMStore");

    // A menu left closed: the next form closes it again and opens it.
    toggleByTap();
    timelineDone();
    // The static flag is the one thing that carries the closed menu over to the new form.
    ASSERT_TRUE(CMMain::scrollMenuClosed);
    ASSERT_NE(enterForm(R"({"city": {"hq": {"lv": 6}}})"), nullptr);
    EXPECT_TRUE(form->isScrollMenuOpen());
    EXPECT_FALSE(CMMain::scrollMenuClosed);
    EXPECT_STREQ(runningTimeline(), "openScrollMenu");
    // The timeline played on entering blocks the buttons just like one started by a tap.
    EXPECT_FALSE(static_cast<CCControlButton*>(node("m_pButtonBag"))->isEnabledState());
    timelineDone();
    EXPECT_TRUE(static_cast<CCControlButton*>(node("m_pButtonBag"))->isEnabledState());
}

TEST_F(MainMenuTest, TheZoomButtonSwitchesTheMapBetweenItsTwoScales)
{
    // enterForm is not used here, because the zoom button needs a city core with a map in it.
    setPlayer("");
    CityHud* cityHud = CityHud::create();
    ASSERT_NE(cityHud, nullptr) << allLines();
    CCNode* core = CCNode::create();
    // The map becomes the core's child with tag 0 and the HUD the one with tag 1. The limits of
    // 0.25 and 1.5 leave room for both scales the button sets, so neither is clamped.
    CCLayerPanZoom* map = CCLayerPanZoom::create();
    map->setContentSize(CCSize(2400, 1600));
    map->setLowerScaleLimit(0.25f);
    map->setUpperScaleLimit(1.5f);
    map->setScale(0.5f);
    core->addChild(map, 0, 0);
    core->addChild(cityHud, 1, 1);
    // The HUD must know its core before the scene runs.
    cityHud->setCityCore(core);
    run(core);
    // Set by hand, since node() looks its members up through form.
    hud = cityHud;
    form = dynamic_cast<CMMain*>(cityHud->getChildByTag(CityHud::kMainFormTag));
    ASSERT_NE(form, nullptr);

    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    // Finds the picture by comparing the button's image rectangle with the rectangles of the two
    // frames in the cache. Anything else gives a text that equals neither name, so the check fails
    // with a readable message.
    auto picture = [&]() -> std::string {
        const CCRect shown =
            static_cast<CCControlButton*>(node("m_pButtonScale"))->stateBackground(Normal)->getImageRect();
        for (const char* name : {"programmable_scale_0.png", "programmable_scale_1.png"}) {
            CCSpriteFrame* frame = frames->spriteFrameByName(name);
            if (frame && frame->getRect().equals(shown))
                return name;
        }
        return "another picture";
    };
    EXPECT_EQ(picture(), "programmable_scale_1.png") << "zooming in is what the button offers";

    // The map starts at 0.5, goes to 0.85 on the first press and to 0.555 on the second. The
    // second press does not return to the starting scale.
    const struct {
        float scale;
        const char* picture;
    } presses[] = {{0.85f, "programmable_scale_0.png"}, {0.555f, "programmable_scale_1.png"}};
    for (const auto& press : presses) {
        SCOPED_TRACE(press.scale);
        freshSound();
        tap(node("m_pButtonScale"));
        EXPECT_TRUE(clicked());
        EXPECT_EQ(picture(), press.picture);
        // After 0.05 s the scale must still be short of its target, and after 0.15 s in total it
        // must have arrived. Together they show a short animation instead of a jump.
        stepSeconds(0.05);
        EXPECT_NE(map->getScale(), press.scale) << "under way";
        stepSeconds(0.1);
        EXPECT_NEAR(map->getScale(), press.scale, 1e-4);
    }
}

TEST_F(MainMenuTest, BadgesFollowThePlayersDataAtEveryMoment)
{
    DatModule* datModule = DatModule::sharedDatModule();
    // Two level rewards, for levels 3 and 5. The feedback badge is expected while one of them is
    // within reach and not yet taken.
    datModule->_singIn = JsonValue::parseString(
        R"({"base": {"sing": {"up": [{"level": "3", "level_id": "up3"}, {"level": "5", "level_id": "up5"}]}}})");
    openEvents({"1"});
    ASSERT_NE(enterForm(R"({"city": {"hq": {"lv": 3}}, "new_board": 1})"), nullptr) << allLines();

    // Refresh: data, then the badges it shows.
    const struct {
        // The rows build on each other, because each delta is merged into the data left by the one
        // before. At level 3 the badge for up3 shows, and it goes when up3 is taken. Level 5
        // brings it back for up5, until that is taken too. Changing the order would change the
        // expected values.
        const char* delta;
        const char* badge;
        bool shown;
    } refreshes[] = {
        {R"({"tmp_backpack": {}})", "m_pRewardNew", false},
        {R"({"tmp_backpack": {"9001": 1}})", "m_pRewardNew", true},
        {R"({"new_achievement": 1})", "m_pAchievementNew", true},
        {R"({"new_achievement": 0})", "m_pAchievementNew", false},
        {R"({"new_board": 2})", "m_pBoardNew", false},
        {R"({"new_board": 0})", "m_pBoardNew", true},
        {R"({"tutorial": {"tutorial": 9}})", "m_pBoardNew", false},
        {R"({"tutorial": {"tutorial": 11}, "upgrade": {}})", "m_pFeedBackNew", true},
        {R"({"upgrade": {"up3": 1}})", "m_pFeedBackNew", false},
        {R"({"city": {"hq": {"lv": 5}}})", "m_pFeedBackNew", true},
        {R"({"upgrade": {"up5": 1}})", "m_pFeedBackNew", false},
        {R"({"tutorial": {"tutorial": 9}, "upgrade": {"up5": 0}})", "m_pFeedBackNew", false},
        {R"({"tutorial": {"tutorial": 11}})", "m_pStoreNew", true},
    };
    for (const auto& step : refreshes) {
        SCOPED_TRACE(step.delta);
        // Merging touches just the keys named in the delta, so a row can change one condition and
        // leave the others standing.
        DatModule::mergeJson(data(), JsonValue::parseString(step.delta));
        hud->refreshUserInfo();
        EXPECT_EQ(shows(step.badge), step.shown);
    }
    // A null value must count like any number other than 2, and the board's badge shows.
    data()["new_board"] = JsonValue();
    hud->refreshUserInfo();
    EXPECT_TRUE(shows("m_pBoardNew")) << "no value is not 2";
    EXPECT_TRUE(placedOn("m_pStoreNew", "m_pButtonStore"));

    // The store badge: seen store, closed event, or a disabled button.
    datModule->_shopPage1 = JsonValue::parseString(R"({"_visited": 1})");
    hud->refreshUserInfo();
    EXPECT_FALSE(shows("m_pStoreNew"));
    // Not visited again, but now with the event closed, so the hidden badge can be put down to the
    // event.
    datModule->_shopPage1 = JsonValue::parseString(R"({"_visited": 0})");
    openEvents({});
    hud->refreshUserInfo();
    EXPECT_FALSE(shows("m_pStoreNew"));
    openEvents({"1"});
    // Visit and event are both in order again, which leaves the disabled button as the reason. It
    // is enabled afterwards for the steps that follow.
    static_cast<CCControlButton*>(node("m_pButtonStore"))->setEnabledState(false);
    hud->refreshUserInfo();
    EXPECT_FALSE(shows("m_pStoreNew"));
    static_cast<CCControlButton*>(node("m_pButtonStore"))->setEnabledState(true);

    // The achievement timer brings back what the refresh hid.
    DatModule::mergeJson(data(), JsonValue::parseString(R"({"task": {"is_new": 1}, "new_achievement": 0})"));
    hud->refreshUserInfo();
    EXPECT_FALSE(shows("m_pAchievementNew"));
    stepSeconds(0.05);
    // One frame more than 0.05 s, so that rounding to whole frames cannot leave the timer just
    // short of firing.
    frames(1);
    EXPECT_TRUE(shows("m_pAchievementNew"));
    // No refresh follows this change, so it is the timer that hides the badge.
    data()["task"]["is_new"] = 0;
    stepSeconds(0.1);
    EXPECT_FALSE(shows("m_pAchievementNew"));
}

TEST_F(MainMenuTest, TheMenuTimelinesHideAndShowTheMenuBadges)
{
    // Event "1" is what opens the store's badge; the instance with a team_info in the delta is
    // what shows the mission's.
    openEvents({"1"});
    ASSERT_NE(enterForm(R"({"city": {"hq": {"lv": 6}}, "new_achievement": 1,
        "instance_attack_list": {"7": {"team_info": {"a": 1}}}})"),
        nullptr)
        << allLines();
    // Entering: the mission and store badges shown and all three placed.
    for (const auto& pair : {std::make_pair("m_pAchievementNew", "m_pButtonAchievements"),
             std::make_pair("m_pMissionNew", "m_pButtonMission"),
             std::make_pair("m_pStoreNew", "m_pButtonStore")}) {
        EXPECT_TRUE(shows(pair.first)) << pair.first;
        EXPECT_TRUE(placedOn(pair.first, pair.second)) << pair.first;
        EXPECT_FALSE(coversCaption(pair.first, pair.second)) << pair.first << " over the caption";
    }

    // Closes the menu. The mission and store badges stay hidden afterwards, as no timer brings
    // them back.
    toggleByTap();
    timelineDone();
    for (const char* badge : {"m_pMissionNew", "m_pStoreNew"})
        EXPECT_FALSE(shows(badge)) << badge;
    // The achievement badge goes too, but its own timer brings it back
    // within 0.05 s while the player's data still says it is new.
    EXPECT_TRUE(shows("m_pAchievementNew"));
    // Calls the end of the closing timeline directly, to see the achievement badge hidden before
    // the next timer tick shows it again.
    form->sequenceDidComplete("closeScrollMenu");
    EXPECT_FALSE(shows("m_pAchievementNew"));
    stepSeconds(0.05);
    frames(1);
    EXPECT_TRUE(shows("m_pAchievementNew"));
    // Both sources must be cleared. With is_new left at 1 the timer would bring the badge back,
    // and with new_achievement at 1 the opening timeline would.
    data()["task"]["is_new"] = 0;
    data()["new_achievement"] = 0;
    toggleByTap();
    timelineDone();
    EXPECT_FALSE(shows("m_pAchievementNew")) << "by new_achievement";
    EXPECT_TRUE(shows("m_pMissionNew"));
    EXPECT_TRUE(shows("m_pStoreNew"));
    EXPECT_TRUE(placedOn("m_pMissionNew", "m_pButtonMission"));
    EXPECT_TRUE(placedOn("m_pStoreNew", "m_pButtonStore"));

    // Without an unfinished instance or an open store event they stay hidden.
    DatModule::sharedDatModule()->_shopPage1 = JsonValue::parseString(R"({"_visited": 1})");
    // A new form without the instance and with a visited store. Closing and opening the menu
    // afterwards shows that the timeline checks the conditions again instead of just showing the
    // badges.
    ASSERT_NE(enterForm(R"({"city": {"hq": {"lv": 6}}})"), nullptr);
    EXPECT_FALSE(shows("m_pMissionNew"));
    EXPECT_FALSE(shows("m_pStoreNew"));
    toggleByTap();
    timelineDone();
    toggleByTap();
    timelineDone();
    EXPECT_FALSE(shows("m_pMissionNew"));
    EXPECT_FALSE(shows("m_pStoreNew"));
}

TEST_F(MainMenuTest, BoughtGoldRemovesTheFirstPurchaseButtonWithItsEffect)
{
    ASSERT_NE(enterForm(R"({"city": {"hq": {"lv": 4}}, "user": {"is_buy_gold": 0}})"), nullptr) << allLines();
    CCNode* button = node("m_pButtonFirstPurchase");
    ASSERT_NE(button, nullptr);
    // Kept now, because the button has no parent once it is removed, and the effect must be looked
    // for in the old one.
    CCNode* parent = button->getParent();
    ASSERT_NE(parent, nullptr);
    EXPECT_TRUE(button->isVisible());
    CCNode* effects = parent->getChildByTag(125);
    ASSERT_NE(effects, nullptr);
    // The effect is a sibling of the button, not its child, so it has to be removed separately.
    EXPECT_EQ(effects, form->getCashEffectsView());
    EXPECT_EQ(zOf(effects), 125);

    data()["user"]["is_buy_gold"] = 1;
    hud->refreshUserInfo();
    // The button is still reachable as a member after its removal, and its missing parent is the
    // sign that it has left the form.
    EXPECT_EQ(button->getParent(), nullptr);
    EXPECT_EQ(parent->getChildByTag(125), nullptr);
    hud->refreshUserInfo();  // nothing left to remove

    // Bought before the city: the button never shows.
    ASSERT_NE(enterForm(R"({"city": {"hq": {"lv": 4}}, "user": {"is_buy_gold": 1}})"), nullptr);
    EXPECT_EQ(node("m_pButtonFirstPurchase")->getParent(), nullptr);
}

// Whoever drives the form from outside (the tour) asks from which level a
// button can be reached: shown by the headquarters' level, or on the second
// page, which the menu turns to from level 6 only.
TEST_F(MainMenuTest, EachButtonSaysFromWhichHeadquartersLevelItCanBeReached)
{
    // levelToReach gives 0 for a button that can be reached now, and otherwise the level needed.
    // The arena button, with level 4 in this table, gives 4 at level 3 and 0 from level 4 on.
    const struct {
        const char* title;  // the string table's key
        int level;  // the headquarters' level from which it is reached
    } buttons[] = {
        {"ui_samurai", 0},  // first page
        {"ui_bag", 0},
        {"ui_store", 0},  // not on the pages
        {"ui_gifts", 0},  // not on the pages: the temporary backpack from the first day
        {"ui_ranks", 3},  // first page, shown from level 3
        {"ui_arena", 4},  // first page, shown from level 4
        {"ui_social", 6},  // second page, shown from level 6
        {"ui_info", 6},  // second page
        {"ui_messages", 6},
    };
    // Goes through the levels one by one, so both sides of the borders at 3, 4 and 6 are covered.
    for (int hq : {1, 2, 3, 4, 5, 6, 7}) {
        ASSERT_NE(enterForm("{\"city\": {\"hq\": {\"lv\": " + std::to_string(hq) + "}}}"), nullptr)
            << allLines();
        for (const auto& button : buttons) {
            SCOPED_TRACE(std::string(button.title) + " at level " + std::to_string(hq));
            CCControlButton* shown = titled(getLocalizedString(button.title));
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(form->levelToReach(shown), hq < button.level ? button.level : 0);
        }
        // A page turned by other means does not make the second page reachable.
        form->getPages()->setPage(1);
        EXPECT_EQ(form->levelToReach(titled(getLocalizedString("ui_info"))), hq < 6 ? 6 : 0) << hq;
    }
}

TEST_F(MainMenuTest, MenuButtonsByTutorialProgressAndHeadquartersLevel)
{
    const char* const levelButtons[] = {"m_pButtonIllustration", "m_pButtonArena", "m_pButtonSocial"};
    const struct {
        // Progress 5 hides the level's buttons even at level 6, while paging follows the level
        // alone. The marker needs both the arena button and the open event: events at level 3 do
        // not show it, nor does level 5 without events.
        int progress, hq;
        bool events;
        bool illustration, arena, social, marker, pushReward, paging;
    } rows[] = {
        {5, 6, true, false, false, false, false, false, true},
        {11, 2, true, false, false, false, false, true, false},
        {11, 3, true, true, false, false, false, true, false},
        {11, 4, true, true, true, false, true, true, false},
        {11, 5, false, true, true, false, false, true, false},
        {11, 6, false, true, true, true, false, true, true},
        {11, 6, true, true, true, true, true, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(
            std::to_string(row.progress) + " / " + std::to_string(row.hq) + (row.events ? " events" : ""));
        openEvents(row.events ? std::vector<std::string> {"4"} : std::vector<std::string> {});
        ASSERT_NE(enterForm("{\"tutorial\": {\"tutorial\": " + std::to_string(row.progress) +
                      "}, \"city\": {\"hq\": {\"lv\": " + std::to_string(row.hq) + "}}}"),
            nullptr)
            << allLines();
        // In the same order as levelButtons, as the loop pairs them by index.
        const bool expected[] = {row.illustration, row.arena, row.social};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(shows(levelButtons[i]), expected[i]) << levelButtons[i];
        EXPECT_EQ(form->getArenaEventTag()->isVisible(), row.marker);
        EXPECT_EQ(shows("m_pButtonPushReward"), row.pushReward);
        EXPECT_EQ(form->getNodeAnnouncement()->isVisible(), row.pushReward);
        EXPECT_EQ(form->getPages()->scrollEnabled, row.paging);
        // Neither progress 5 nor 11 plays the introduction; the next test uses 10 and 12, which
        // do.
        EXPECT_FALSE(form->wasIntroPlayed());
    }
}

TEST_F(MainMenuTest, TheIntroductionPlaysItsThreeOneShotsOnce)
{
    for (int progress : {10, 12}) {
        SCOPED_TRACE(progress);
        ASSERT_NE(enterForm("{\"tutorial\": {\"tutorial\": " + std::to_string(progress) +
                      "}, \"city\": {\"hq\": {\"lv\": 6}}}"),
            nullptr)
            << allLines();
        EXPECT_TRUE(form->wasIntroPlayed());
        CCNode* announcement = form->getNodeAnnouncement();
        EXPECT_FALSE(announcement->isVisible());
        EXPECT_FALSE(shows("m_pButtonPushReward"));
        EXPECT_FALSE(shows("m_pButtonSocial")) << "the level's buttons wait";

        // The one-shots come about half a second apart. The checks at 0.55, 1.05 and 1.55 s each
        // fall shortly after one of them, with the next button still hidden where that is checked.
        stepSeconds(0.55);
        EXPECT_TRUE(announcement->isVisible());
        EXPECT_LT(announcement->getScale(), 1.0f) << "bouncing in";
        // More than one child means that the effect was added to the button next to what it
        // already holds.
        EXPECT_EQ(node("m_pButtonAnnouncement")->getChildrenCount() > 1, true) << "the pop-up plays on it";
        EXPECT_FALSE(shows("m_pButtonPushReward"));
        stepSeconds(0.5);
        EXPECT_TRUE(shows("m_pButtonPushReward"));
        EXPECT_FALSE(shows("m_pButtonFirstPurchase"));
        stepSeconds(0.5);
        EXPECT_TRUE(shows("m_pButtonFirstPurchase"));
        ASSERT_NE(form->getCashEffectsView(), nullptr);
        // The effect exists at this point but has no parent, unlike in the first purchase test,
        // where it stands beside its button.
        EXPECT_EQ(form->getCashEffectsView()->getParent(), nullptr) << "kept, not added";
        stepSeconds(1.0);
        EXPECT_FLOAT_EQ(announcement->getScale(), 1.0f);

        // Once per form.
        form->updateMenuButtons();
        EXPECT_FALSE(shows("m_pButtonPushReward"));
        stepSeconds(1.6);
        EXPECT_FALSE(shows("m_pButtonPushReward"));
    }
}

TEST_F(MainMenuTest, AnUnlockAtLevelSixOpensTheMenuAndScrollsToTheSecondPage)
{
    // Opens event "3", which is enough for the arena's marker checked after the loop; the test of
    // the menu buttons does the same with "4".
    openEvents({"3"});
    ASSERT_NE(enterForm(R"({"city": {"hq": {"lv": 2}}})"), nullptr) << allLines();
    // Closes the menu first, so that finding it open at the end is the work of the unlocks.
    toggleByTap();
    timelineDone();
    ASSERT_FALSE(form->isScrollMenuOpen());

    const struct {
        int level;
        const char* button;
        const char* badge;
    } unlocks[] = {{3, "m_pButtonIllustration", "m_pRankNew"}, {4, "m_pButtonArena", "m_pArenaNew"},
        {6, "m_pButtonSocial", "m_pSocialNew"}};
    for (const auto& unlock : unlocks) {
        SCOPED_TRACE(unlock.level);
        // The data is raised before the unlock, one level after another on the same form, without
        // a refresh in between.
        data()["city"]["hq"]["lv"] = unlock.level;
        // Hidden by hand, so that a visible badge afterwards comes from the unlock.
        node(unlock.badge)->setVisible(false);
        EXPECT_TRUE(CityLinks::get().unlockMainFormButton(form, unlock.level, 1.5f));
        // The delay is 1.5 s. The button is still hidden at 1.4 s, is shown and growing at 1.6 s,
        // and has its full size by 2.6 s.
        stepSeconds(1.4);
        EXPECT_FALSE(shows(unlock.button));
        stepSeconds(0.2);
        EXPECT_TRUE(shows(unlock.button));
        EXPECT_TRUE(shows(unlock.badge));
        EXPECT_LT(node(unlock.button)->getScale(), 1.0f) << "bouncing in";
        stepSeconds(1.0);
        EXPECT_FLOAT_EQ(node(unlock.button)->getScale(), 1.0f);
    }
    EXPECT_TRUE(form->getArenaEventTag()->isVisible());
    EXPECT_TRUE(placedOn("m_pSocialNew", "m_pButtonSocial"));
    EXPECT_TRUE(form->isScrollMenuOpen()) << "the closed menu opened";
    EXPECT_TRUE(form->getPages()->scrollEnabled);
    EXPECT_EQ(form->getPages()->currentPage, 1);
    // Level 5 opens no button, so the link reports false.
    EXPECT_FALSE(CityLinks::get().unlockMainFormButton(form, 5, 1.5f));
}

TEST_F(MainMenuTest, EachButtonTheHeadquartersOpensHasItsOwnUnlockEntry)
{
    const struct {
        // Pointers to the three methods, so one loop can call them on whichever form is current.
        void (CMMain::*unlock)(float);
        const char* button;
        const char* badge;
    } entries[] = {{&CMMain::unlockIllustrationButton, "m_pButtonIllustration", "m_pRankNew"},
        {&CMMain::unlockArenaButton, "m_pButtonArena", "m_pArenaNew"},
        {&CMMain::unlockSocialButton, "m_pButtonSocial", "m_pSocialNew"}};
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.button);
        // At level 2 all three buttons are hidden. The level is not raised before the call, so the
        // entry shows its button without asking for the level.
        ASSERT_NE(enterForm(R"({"city": {"hq": {"lv": 2}}})"), nullptr) << allLines();
        for (const char* button : {"m_pButtonIllustration", "m_pButtonArena", "m_pButtonSocial"})
            ASSERT_FALSE(shows(button));
        (form->*entry.unlock)(1.5f);
        stepSeconds(1.4);
        EXPECT_FALSE(shows(entry.button));
        stepSeconds(0.2);
        // Its own button and badge, and no other.
        for (const char* button : {"m_pButtonIllustration", "m_pButtonArena", "m_pButtonSocial"})
            EXPECT_EQ(shows(button), std::string(button) == entry.button) << button;
        EXPECT_TRUE(shows(entry.badge));
    }
}

}  // namespace
