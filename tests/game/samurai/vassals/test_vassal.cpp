// The vassal panel: positions opened by the headquarters level, attribute
// texts, bonds, the place and re-roll requests against the in-process
// development server, and the re-roll's effect timeline.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/CCPointExtension.h"
#include "engine/hierarchies/CCHierarchiesSprite.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/render/CCProtocols.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/TableLookups.h"
#include "game/samurai/roster/MSamuriInfo.h"
#include "game/samurai/samurai_panel_test.h"
#include "game/samurai/vassals/MVassal.h"
#include "game/samurai/vassals/MVassalList.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/links/CityLink.h"
#include "game/ui/panels/NUIEffectsView.h"
#include "tools/devserver/DevServer.h"
#include "tools/fixtures/Files.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// Stands in for the city behind the panel. It recognises exactly one node as the city's HUD, the
// one a test puts in `hud`, and counts the tutorial resumes so that a test can tell whether
// leaving the panel asked for one.
class VassalRecordingCity : public CityLink {
public:
    bool isCityHud(CCNode* node) override { return node == hud; }
    bool resumeTutorial(CCNode*) override
    {
        ++resumed;
        return true;
    }
    CCNode* hud = nullptr;
    int resumed = 0;
};

// Every test starts with an empty `holder` layer that is run as the screen and is also what the
// city link calls its HUD. Panels, lists and detail panels are looked up as the holder's children
// by tag, so a test that opens several panels has to remove each one first.
class VassalTest : public samuraitest::SamuraiPanelTest {
protected:
    void SetUp() override
    {
        SamuraiPanelTest::SetUp();
        // A fatal failure in the base set-up only returns from that function, so without this
        // check the lines below would go on with a half-built fixture.
        if (HasFatalFailure())
            return;
        // The link gets the address of a fixture member, so TearDown has to take it back before
        // the fixture is destroyed.
        CityLinks::install(&city);
        holder = CCLayer::create();
        city.hud = holder;
        run(holder);
    }
    void TearDown() override
    {
        CityLinks::install(nullptr);
        SamuraiPanelTest::TearDown();
    }

    // Shows a panel for a player described by `seed`. With `viaServer` the seed goes to the
    // development server, which can then answer requests; without it the seed is parsed straight
    // into the client's player data and no server is started, which is enough for tests that only
    // look at the panel. A panel that failed to load comes back as null after recording a failure,
    // so callers assert on the result.
    MVassal* open(const std::string& seed, bool viaServer = true)
    {
        if (viaServer) {
            seedPlayer(seed);
            startServer();
        } else {
            DatModule::sharedDatModule()->_userDataServer = JsonValue::parseString(seed);
        }
        MVassal* panel = loadPanel<MVassal>("menu_vassal.ccbi", holder);
        EXPECT_NE(panel, nullptr) << allLines();
        if (panel) {
            // Depth and tag are both 1000. The tests find the panel, or the list that took its
            // place, with `getChildByTag(1000)`.
            holder->addChild(panel, 1000, 1000);
            frames(1);
        }
        return panel;
    }
    static std::string labelOf(CCNode* node, int tag)
    {
        CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(node ? node->getChildByTag(tag) : nullptr);
        return label ? label->getString() : "<none>";
    }
    // Child 3 covers a locked position, so open means that it is hidden. `index` counts from 0,
    // and the child has to exist because it is used unchecked.
    static bool positionOpen(MVassal* panel, int index)
    {
        CCNode* position = panel->getPositionNode(index);
        return !position->getChildByTag(3)->isVisible();
    }
    // Real opacities run from 0 to 255, so -1 for a node without one can match neither a hidden
    // nor a fully shown node.
    static int opacityOf(CCNode* node)
    {
        CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(node);
        return rgba ? rgba->getOpacity() : -1;
    }

    // The game's effect rows (content/tables/effects.json) and the files they
    // name as the content build wrote them, with the UI sheet an effects view
    // needs: without that sheet the panel has no effects views at all.
    void provideEffects()
    {
        // A failed copy returns from this function alone. The caller therefore wraps the call in
        // ASSERT_NO_FATAL_FAILURE as well, or the test would carry on without its effects.
        for (const char* file : {"ui/programmable.plist", "ui/programmable.png",
                 "anim/fx_family_peichenhuxing.sprites", "anim/fx_family_peichenhuxing.hanims",
                 "anim/fx_family_peichenhuxing.png", "anim/fx_family_peichen.sprites",
                 "anim/fx_family_peichen.hanims", "anim/fx_family_peichen.png"})
            ASSERT_NO_FATAL_FAILURE(copyBuilt(file, dir.file(file)));
        // A reference, so the shared table itself is replaced. The index is built after the
        // assignment because it has to describe the new rows.
        JsonValue& effects = DatModule::sharedDatModule()->_effects;
        effects = JsonValue::parseString(description("content/tables/effects.json"));
        DatModule::buildIdIndex(effects);
    }
    // The animation an effect sprite is playing, by the frame it shows;
    // "waiting" on frame 0, where a sprite sits from its creation until its
    // animation first moves it (every sample below is past the first frame
    // of the animations that start there).
    static std::string playingOf(CCHierarchiesSprite* sprite)
    {
        const int frame = sprite->getCurrentFrame();
        if (frame == 0)
            return "waiting";
        // Both ends of an animation's range count as part of it. A frame outside every range is
        // reported by number below, so a failed comparison shows where the sprite stood.
        for (const auto& animation : sprite->animation()->getAnimations()) {
            if (frame >= animation.second.startFrameIndex && frame <= animation.second.endFrameIndex)
                return animation.first;
        }
        return "frame " + std::to_string(frame);
    }
    // The host's effect sprites.
    static std::vector<CCHierarchiesSprite*> effectSprites(CCNode* host)
    {
        std::vector<CCHierarchiesSprite*> sprites;
        // A null host gives an empty list, and children of other kinds are passed over, so the
        // result holds nothing but sprites.
        for (unsigned int i = 0; host && i < host->getChildrenCount(); ++i) {
            if (CCHierarchiesSprite* sprite = dynamic_cast<CCHierarchiesSprite*>(childAt(host, i)))
                sprites.push_back(sprite);
        }
        return sprites;
    }
    // What the host's effects play, sorted.
    static std::vector<std::string> effectsOn(CCNode* host)
    {
        std::vector<std::string> shown;
        for (CCHierarchiesSprite* sprite : effectSprites(host))
            shown.push_back(playingOf(sprite));
        // Sorting makes the result independent of child order, but it also means that the expected
        // lists must be written in sorted order: "fx7" before "fx8", and "waiting" after both.
        std::sort(shown.begin(), shown.end());
        return shown;
    }
    // The host's effect playing `animation`, or null.
    static CCHierarchiesSprite* showing(CCNode* host, const std::string& animation)
    {
        // Takes the first match. An effect that has ended and left the host gives null, as does
        // one still on frame 0, so tests assert on the result before using it.
        for (CCHierarchiesSprite* sprite : effectSprites(host)) {
            if (playingOf(sprite) == animation)
                return sprite;
        }
        return nullptr;
    }
    using Shown = std::vector<std::string>;

    VassalRecordingCity city;
    CCLayer* holder = nullptr;
};

TEST_F(VassalTest, TheHeadquartersLevelOpensPositions)
{
    // The levels sit on both sides of each threshold: 4 and 5 for the first position, 54 and 55
    // for the fifth. At 54 the first is open while the fifth is still locked, which shows that
    // each position has its own level.
    struct {
        int level;
        bool first;
        bool fifth;
    } cases[] = {{4, false, false}, {5, true, false}, {54, true, false}, {55, true, true}};
    for (const auto& c : cases) {
        // The level is spliced between two pieces of JSON, and the last piece closes all three
        // objects: level 4 gives {"city": {"hq": {"lv": 4}}}.
        MVassal* panel = open(R"({"city": {"hq": {"lv": )" + std::to_string(c.level) + "}}}", false);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(positionOpen(panel, 0), c.first) << c.level;
        EXPECT_EQ(positionOpen(panel, 4), c.fifth) << c.level;
        panel->removeFromParentAndCleanup(true);
    }
}

// A locked position's button is disabled and its tap stays with the panel,
// an empty one opens the list, and a tap beside the buttons stays with the
// panel instead of reaching the city behind it.
TEST_F(VassalTest, PositionsAnswerEveryTapAndTheCityBehindHearsNone)
{
    // Claims and counts every touch that gets as far as the layer behind the panel. A count of 0
    // therefore means that the panel kept the tap to itself.
    struct Behind : CCLayer {
        bool touchBegan(CCTouch*, CCEvent*) override
        {
            ++touches;
            return true;
        }
        int touches = 0;
    };
    Behind* behind = new Behind;
    behind->init();
    behind->autorelease();
    holder->addChild(behind, 0);
    // Lower priorities are asked first, so 10000 puts this layer behind the panel's own handlers.
    // It does not swallow touches, so its presence does not keep them from others.
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedHandler(behind, 10000, false);
    struct {
        int position;
        bool locked;  // at headquarters level 10; an open one leads to the vassal list
    } cases[] = {{1, true}, {4, true}, {0, false}};
    // The open position comes last because its tap swaps the panel for the list. The locked ones
    // must leave the panel where it is.
    for (const auto& c : cases) {
        MVassal* panel = open(R"({"city": {"hq": {"lv": 10}}, "user": {"coin": 500}})", false);
        ASSERT_NE(panel, nullptr);
        tap(ccp(480, 600));  // the panel's empty top edge
        EXPECT_EQ(behind->touches, 0);
        // The button lies two levels down, as child 0 of the position's child 0. The static cast
        // below relies on that node being a menu item.
        CCNode* seat = panel->getPositionNode(c.position)->getChildByTag(0)->getChildByTag(0);
        EXPECT_EQ(static_cast<CCMenuItem*>(seat)->isEnabled(), !c.locked) << c.position;
        tap(seat);
        frames(1);
        EXPECT_EQ(behind->touches, 0) << c.position;
        if (c.locked) {
            EXPECT_EQ(panel->getChildByTag(1), nullptr) << c.position;
            EXPECT_EQ(holder->getChildByTag(1000), panel);
            panel->removeFromParentAndCleanup(true);
        } else {
            // The list is found under the tag the panel had, since it takes the panel's place. For
            // the same reason the list, not the panel, is removed at the end of this branch.
            MVassalList* list = dynamic_cast<MVassalList*>(holder->getChildByTag(1000));
            ASSERT_NE(list, nullptr) << allLines();
            EXPECT_EQ(list->getTargetPosition(), 0);
            list->removeFromParentAndCleanup(true);
        }
    }
    // The shared dispatcher outlives this test, so the handler has to be taken out or later tests
    // would still send touches to it.
    CCDirector::sharedDirector()->getTouchDispatcher()->removeHandler(behind);
}

TEST_F(VassalTest, EachButtonOnALockedPositionSaysWhichLevelOpensIt)
{
    // A new player: headquarters level 2, few coins, every position locked.
    MVassal* panel = open(R"({"city": {"hq": {"lv": 2}}, "user": {"coin": 500}})", false);
    ASSERT_NE(panel, nullptr);
    // A braced list in a range-for needs one element type, so each button is cast to the common
    // base.
    for (CCMenuItem* button : {static_cast<CCMenuItem*>(panel->getMenuItemSamuri()),
             static_cast<CCMenuItem*>(panel->getMenuItemInfo()),
             static_cast<CCMenuItem*>(panel->getMenuItemSoul())}) {
        ASSERT_TRUE(button->isEnabled()) << "a disabled button would say nothing";
        tap(button);
        frames(1);
        // No position was chosen, so the first one is selected and the text names its level, 5.
        EXPECT_EQ(alertOn(panel), "本阵达到5级后开放。");
        EXPECT_EQ(holder->getChildByTag(1000), panel) << "no list opened";
        EXPECT_EQ(holder->getChildByTag(1001), nullptr) << "no detail opened";
        // The alert sits on the panel under tag 1. It is removed so that the next button is judged
        // by its own alert, not by this one.
        panel->removeChildByTag(1, true);
    }
}

TEST_F(VassalTest, AttributesShowTheirBonusRateAndTotals)
{
    // The server's positions are keyed from "1" while `getPositionNode` counts from 0, so entry
    // "1" is node 0. The rate is in tenths of a percent: 125 is shown as 12.5%, and 100 as 10%
    // without a trailing ".0".
    MVassal* panel = open(R"({"city": {"hq": {"lv": 55}}, "user": {"coin": 12345, "sore": 678},
        "vassal": {"pos": {"1": {"id": 1001, "sid": "", "rate": 125, "val": 30},
                           "2": {"id": 1002, "sid": "", "rate": 100, "val": 7},
                           "3": {"id": 1003, "sid": "", "rate": 0, "val": 0}},
                   "addition": {"1": 30, "2": 7}}})",
        false);
    ASSERT_NE(panel, nullptr);
    const std::string attack = getLocalizedString("effect_atk");
    EXPECT_EQ(labelOf(panel->getPositionNode(0), 6), attack + "+30");
    EXPECT_EQ(labelOf(panel->getPositionNode(0), 7), "(由周身攻击12.5%转化)");
    EXPECT_EQ(labelOf(panel->getPositionNode(1), 7), "(由周身防御10%转化)");
    EXPECT_EQ(labelOf(panel->getPositionNode(2), 7), "(由周身血量0%转化)");
    // Position 4 has no entry, so its attribute label is hidden. That differs from position 3,
    // whose entry has a rate of 0 and still shows its text with 0%.
    EXPECT_FALSE(panel->getPositionNode(3)->getChildByTag(6)->isVisible());
    EXPECT_TRUE(panel->getPositionNode(0)->getChildByTag(4)->isVisible());  // no samurai placed
    EXPECT_EQ(labelOf(panel->getNodeEffects(), 0), "30");
    // The seed gives totals for "1" and "2" only; a total it leaves out reads "0" rather than
    // staying blank.
    EXPECT_EQ(labelOf(panel->getNodeEffects(), 2), "0");
    EXPECT_EQ(labelOf(panel->getNodeSamuriCost(), 1), "10000");
    EXPECT_EQ(labelOf(panel->getNodeSamuriCost(), 3), "12345");
    EXPECT_EQ(labelOf(panel->getNodeSoulCost(), 3), "678");
    EXPECT_FALSE(panel->getNodeAchieved()->isVisible());
    // Nothing was pending: position 1 is selected and nothing is sent.
    EXPECT_EQ(panel->getSelectedPosition(), 0);

    // The suffix changes while the panel is already up, so it takes the refresh to rebuild the
    // texts. The attribute's name then appears in its traditional form, with the number unchanged.
    DatModule::sharedDatModule()->setLanguageSuffix("_tc");
    panel->refresh();
    EXPECT_EQ(labelOf(panel->getPositionNode(0), 7), "(由周身攻擊12.5%转化)");
}

TEST_F(VassalTest, TheFifthAndFirstPositionsJoinAndReRollingAskFirst)
{
    // The arcs form a ring: arc 0 joins positions 1 and 2, and arc 4 closes it from position 5
    // back to position 1. Only that pair forms a bond here, so only arc 4 is lit.
    MVassal* panel = open(R"({"city": {"hq": {"lv": 55}},
        "vassal": {"pos": {"1": {"id": 1012, "sid": ""}, "5": {"id": 1012, "sid": ""},
                           "2": {"id": 1001, "sid": ""}, "3": {"id": 1004, "sid": ""}}}})",
        false);
    ASSERT_NE(panel, nullptr);
    for (int arc = 0; arc < 5; ++arc) {
        EXPECT_EQ(panel->isBondLit(arc), arc == 4) << arc;
        EXPECT_EQ(opacityOf(panel->getArc(arc)), arc == 4 ? 255 : 0) << arc;
    }
    // Positions 5 and 1 touch the lit arc; position 3 holds a top attribute
    // without a bond, which asks with its own text.
    for (int index : {4, 0, 2}) {
        panel->selectPosition(index);
        panel->onButtonSoul(nullptr);
        NUIAlertView* view = nullptr;
        for (unsigned int i = 0; i < panel->getChildrenCount() && !view; ++i)
            view = dynamic_cast<NUIAlertView*>(childAt(panel, i));
        ASSERT_NE(view, nullptr) << index;
        // The question is searched for by type, so it must be gone before the next round or that
        // round would find the old one. It also keeps the check after the loop meaningful.
        view->removeFromParentAndCleanup(true);
    }
    // Position 2 neither touches a bond nor holds a top attribute: no question.
    panel->selectPosition(1);
    panel->onButtonSoul(nullptr);
    for (unsigned int i = 0; i < panel->getChildrenCount(); ++i)
        EXPECT_EQ(dynamic_cast<NUIAlertView*>(childAt(panel, i)), nullptr);
}

TEST_F(VassalTest, ReplacingAPlacedSamuraiNeedsMoreThan9999Coins)
{
    // The two sides of the limit: the replacement costs 10000 coins, so 9999 is refused and
    // exactly 10000 is enough. The samurai key "k1" in the seed is what makes the position taken.
    for (int coins : {9999, 10000}) {
        MVassal* panel = open(R"({"city": {"hq": {"lv": 55}}, "user": {"coin": )" + std::to_string(coins) +
                R"(}, "vassal": {"pos": {"1": {"id": 1001, "sid": "k1"}}}})",
            false);
        ASSERT_NE(panel, nullptr);
        panel->onButtonSamuri(nullptr);
        if (coins == 9999) {
            NUIAlert* alert = dynamic_cast<NUIAlert*>(panel->getChildByTag(1));
            ASSERT_NE(alert, nullptr);
            EXPECT_EQ(alert->getLabelText()->getString(), getLocalizedString("sys_error1100"));
            // A refusal leaves the panel on the holder. In the other branch the list is the
            // holder's single child, which shows that the panel really went.
            EXPECT_EQ(panel->getParent(), holder);
            panel->removeFromParentAndCleanup(true);
        } else {
            MVassalList* list = dynamic_cast<MVassalList*>(holder->getChildByTag(1000));
            ASSERT_NE(list, nullptr) << allLines();
            EXPECT_EQ(list->getTargetPosition(), 0);
            EXPECT_EQ(holder->getChildrenCount(), 1u);
        }
    }
}

TEST_F(VassalTest, APendingChangeIsSentOnEntryAndIgnoredOutOfRange)
{
    seedPlayer(R"({"city": {"hq": {"lv": 20}}, "user": {"coin": 500},
        "samuri": {"k1": {"sid": "2", "lv": 3, "duty": ""}}})");
    startServer();
    MVassal* ignored = loadPanel<MVassal>("menu_vassal.ccbi", holder);
    ASSERT_NE(ignored, nullptr);
    // The change has to be set before the panel is added, because entering is what sends it. Index
    // 7 lies beyond the five positions, so the panel falls back to the first one.
    ignored->setPendingVassal("k1", 7);
    holder->addChild(ignored);
    frames(1);
    EXPECT_EQ(ignored->getSelectedPosition(), 0);
    ignored->removeFromParentAndCleanup(true);

    MVassal* panel = loadPanel<MVassal>("menu_vassal.ccbi", holder);
    ASSERT_NE(panel, nullptr);
    panel->setPendingVassal("k1", 1);
    // The capture starts before the panel enters and ends after the reply, so anything printed
    // during the whole exchange is caught.
    testing::internal::CaptureStdout();
    holder->addChild(panel, 1000, 1000);
    // Sampled before the replies are delivered: the overlay under tag 128 is there only while the
    // request is out, and is expected to be gone further down.
    const bool overlaid = panel->getChildByTag(128) != nullptr;
    deliverReplies();
    const std::vector<std::string> stray = strayOutput(testing::internal::GetCapturedStdout());
    // The message is evaluated only when the check fails, so `front()` is not called on an empty
    // list.
    EXPECT_TRUE(stray.empty()) << "the reply went to standard output: " << stray.front();
    EXPECT_TRUE(overlaid);
    // The server was already running when the first panel entered, so a request for index 7 would
    // make this two.
    ASSERT_EQ(gatewayRequests().size(), 1u);
    EXPECT_EQ(gatewayRequests()[0].name, "vassal.change");
    // The panel's index 1 goes out as "2", the server's key for the same position, followed by the
    // samurai's key.
    EXPECT_EQ(gatewayRequests()[0].params[0].stringOrEmpty(), "2");
    EXPECT_EQ(gatewayRequests()[0].params[1].stringOrEmpty(), "k1");
    EXPECT_EQ(panel->getChildByTag(128), nullptr);
    EXPECT_FALSE(panel->getPositionNode(1)->getChildByTag(4)->isVisible());  // a samurai stands there
    EXPECT_EQ(playerData()["samuri"]["k1"]["duty"].stringOrEmpty(), "vassal");
}

// A new vassal the server placed, its reply spoilt on the way: the player's
// data is read again and the position shows the samurai the server put
// there, under the words that it may have gone through.
TEST_F(VassalTest, ANewVassalWhoseReplyWasSpoiltShowsThePositionTheServerKeeps)
{
    seedPlayer(R"({"city": {"hq": {"lv": 20}}, "user": {"coin": 500},
        "samuri": {"k1": {"sid": "2", "lv": 3, "duty": ""}}})");
    startServer();
    MVassal* panel = loadPanel<MVassal>("menu_vassal.ccbi", holder);
    ASSERT_NE(panel, nullptr);
    panel->setPendingVassal("k1", 1);
    // Armed before the panel enters, since entering sends the request. The fault is limited to one
    // reply to `vassal.change`, so the read of the player's data that follows gets through.
    ASSERT_TRUE(server().server().setFault("gateway", devserver::Fault::OtherReply, 1, {"vassal.change"}));
    holder->addChild(panel, 1000, 1000);
    deliverReplies();
    EXPECT_EQ(server().server().faultsFired(), 1);
    server().server().clearFaults();
    JsonValue record;
    // The record is taken from the server, not from the client's copy. It shows that the change
    // was carried out although its reply could not be read, without which the checks on the panel
    // would prove little.
    ASSERT_TRUE(server().server().playerSnapshot(vmtest::GameServer::kPlayerUid, record));
    ASSERT_EQ(record["vassal"]["pos"]["2"]["sid"].stringOrEmpty(), "k1") << "the server did not place it";
    EXPECT_FALSE(panel->getPositionNode(1)->getChildByTag(4)->isVisible()) << "a samurai stands there";
    NUIAlert* alert = dynamic_cast<NUIAlert*>(panel->getChildByTag(1));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getLabelText()->getString(), getLocalizedString("net_reply_unread_reread"));
    EXPECT_EQ(panel->getChildByTag(128), nullptr);
}

TEST_F(VassalTest, AReRollLightingTwoArcsPlaysItsTimelineAndFreesTheSoulButtonAt4s)
{
    // The effects have to be in place before the panel is loaded, or it would have no effects
    // views to test.
    ASSERT_NO_FATAL_FAILURE(provideEffects());
    // The reply lights arcs 0 and 1 (positions 1-2 and 2-3) and achieves a skill.
    handleRequest("vassal.randAttr", [](devserver::GatewayContext& context) {
        // The re-roll turns position 2 from 1001 into 1008. Between 1004 on position 1 and 1012 on
        // position 3, that completes a bond on each side, hence arcs 0 and 1.
        JsonValue data = JsonValue::parseString(R"({"result": 1, "base_data": {"vassal": {
            "pos": {"2": {"id": 1008, "sid": "", "rate": 100, "val": 1}}, "skill": [1]}}})");
        context.player["vassal"]["skill"] = data["base_data"]["vassal"]["skill"];
        return data;
    });
    MVassal* panel = open(R"({"city": {"hq": {"lv": 55}}, "user": {"sore": 1000},
        "vassal": {"pos": {"1": {"id": 1004, "sid": ""}, "2": {"id": 1001, "sid": ""},
                           "3": {"id": 1012, "sid": ""}}}})");
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->getEffectsTop(), nullptr) << allLines();
    ASSERT_NE(panel->getEffectsBottom(), nullptr) << allLines();
    CCNode* top = panel->getEffectsTop()->getHost();
    CCNode* bottom = panel->getEffectsBottom()->getHost();
    panel->selectPosition(1);
    panel->onButtonSoul(nullptr);
    // Disabled as soon as the request goes out, before any reply, so a second tap cannot send
    // another re-roll. Position 2 touches no bond yet, so no question comes first.
    EXPECT_FALSE(panel->getMenuItemSoul()->isEnabled());
    deliverReplies();
    ASSERT_EQ(gatewayRequests().size(), 1u);
    EXPECT_EQ(gatewayRequests()[0].params[0].stringOrEmpty(), "2");
    EXPECT_TRUE(panel->isBondLit(0));
    EXPECT_TRUE(panel->isBondLit(1));
    EXPECT_TRUE(panel->getNodeAchieved()->isVisible());
    EXPECT_EQ(panel->getChildByTag(128), nullptr);
    // Every one-shot effect is on its host from the reply on, waiting for its
    // delay; the skill's loop is not among them yet.
    EXPECT_EQ(effectsOn(bottom), Shown({"waiting", "waiting"}));
    // The four are the two arcs' upper bursts, the all-arcs burst and the skill's burst. The lower
    // host holds just one burst for each arc.
    EXPECT_EQ(effectsOn(top), Shown({"waiting", "waiting", "waiting", "waiting"}));
    EXPECT_EQ(panel->getSkillEffectTag(), -1);

    // Arc 0 bursts at 0 s and lights at 0.5 s, arc 1 at 1 s and 1.5 s; both
    // blink from 2 s; the all-arcs burst plays at 2.5 s; the skill's burst
    // and its text at 3.5 s; its loop and the soul button come at 4 s. Each
    // burst lasts a second (24 frames at 24 a second) and then goes.
    CCNode* skillText = panel->getNodeAchieved()->getChildByTag(1);
    EXPECT_EQ(opacityOf(skillText), 0);
    // The steps add up, and the samples are taken between the events instead of on them, so a
    // frame more or less does not change what is seen.
    stepSeconds(0.25f);
    EXPECT_EQ(effectsOn(bottom), Shown({"fx1", "waiting"}));
    EXPECT_EQ(effectsOn(top), Shown({"fx1-1", "waiting", "waiting", "waiting"}));
    ASSERT_NE(showing(top, "fx1-1"), nullptr);
    const int early = showing(top, "fx1-1")->getCurrentFrame();
    stepSeconds(0.35f);  // 0.6 s
    EXPECT_EQ(opacityOf(panel->getArc(0)), 255);
    EXPECT_EQ(opacityOf(panel->getArc(1)), 0);
    ASSERT_NE(showing(top, "fx1-1"), nullptr);
    EXPECT_GT(showing(top, "fx1-1")->getCurrentFrame(), early);
    stepSeconds(0.65f);  // 1.25 s
    // Arc 0's burst began at 0 s and has gone after its second, while arc 1's has been running
    // since 1 s.
    EXPECT_EQ(effectsOn(bottom), Shown({"fx2"}));
    EXPECT_EQ(effectsOn(top), Shown({"fx2-2", "waiting", "waiting"}));
    stepSeconds(0.35f);  // 1.6 s
    EXPECT_EQ(opacityOf(panel->getArc(1)), 255);
    stepSeconds(0.6f);  // 2.2 s: fading out, no burst yet
    // Only checked to be below 255, because the exact value in the middle of a fade depends on the
    // frame it is sampled on.
    EXPECT_LT(opacityOf(panel->getArc(0)), 255);
    EXPECT_EQ(effectsOn(bottom), Shown());
    EXPECT_EQ(effectsOn(top), Shown({"waiting", "waiting"}));
    stepSeconds(0.55f);  // 2.75 s
    EXPECT_EQ(effectsOn(top), Shown({"fx6", "waiting"}));
    stepSeconds(0.65f);  // 3.4 s
    EXPECT_EQ(opacityOf(panel->getArc(0)), 255);
    EXPECT_EQ(opacityOf(skillText), 0);
    // The all-arcs burst is 0.9 s into its second, and the skill's burst still has 0.1 s to wait.
    EXPECT_EQ(effectsOn(top), Shown({"fx6", "waiting"}));
    EXPECT_FALSE(panel->getMenuItemSoul()->isEnabled());
    stepSeconds(0.5f);  // 3.9 s
    EXPECT_EQ(opacityOf(skillText), 255);
    EXPECT_EQ(effectsOn(top), Shown({"fx7"}));
    EXPECT_FALSE(panel->getMenuItemSoul()->isEnabled());
    stepSeconds(0.2f);  // 4.1 s
    EXPECT_TRUE(panel->getMenuItemSoul()->isEnabled());
    // The two overlap: the skill's burst runs from 3.5 s to 4.5 s and the loop starts at 4 s.
    EXPECT_EQ(effectsOn(top), Shown({"fx7", "fx8"}));
    stepSeconds(0.65f);  // 4.75 s: the loop alone stays, under the panel's tag
    EXPECT_EQ(effectsOn(top), Shown({"fx8"}));
    CCHierarchiesSprite* loop = showing(top, "fx8");
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->getTag(), panel->getSkillEffectTag());
    const int late = loop->getCurrentFrame();
    stepSeconds(0.5f);  // 5.25 s: started over
    // The same sprite on a lower frame than before means that the animation wrapped round and was
    // not replaced by a new sprite.
    EXPECT_EQ(showing(top, "fx8"), loop);
    EXPECT_LT(loop->getCurrentFrame(), late);
}

TEST_F(VassalTest, TheInfoButtonPutsTheDetailPanelAboveWithThePositionsSamurai)
{
    MVassal* panel = open(R"({"city": {"hq": {"lv": 55}}, "samuri": {"k1": {"sid": "2", "lv": 3}},
        "vassal": {"pos": {"1": {"id": 1001, "sid": "k1"}}}})",
        false);
    ASSERT_NE(panel, nullptr);
    panel->selectPosition(0);
    EXPECT_TRUE(panel->getMenuItemInfo()->isEnabled());
    tap(panel->getMenuItemInfo());
    MSamuriInfo* info = dynamic_cast<MSamuriInfo*>(holder->getChildByTag(1001));
    ASSERT_NE(info, nullptr) << allLines();
    // One above the panel's 1000, so the detail is drawn over it. The panel is only hidden and
    // stays on the holder, which lets closing the detail bring it back.
    EXPECT_EQ(info->getZOrder(), 1001);
    EXPECT_EQ(info->getSamuraiKey(), "k1");
    EXPECT_EQ(info->getReturnPanel(), -2);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(holder->getChildByTag(1000), panel);
    // No list under it: nothing to browse.
    EXPECT_FALSE(info->getNextArrow()->isVisible());
    EXPECT_FALSE(info->getPreviousArrow()->isVisible());
    info->onButtonCloseForm(nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(holder->getChildByTag(1001), nullptr);
}

TEST_F(VassalTest, TheInfoAndSoulButtonsWithNobodyThereSayWhy)
{
    // At headquarters level 20 position 1 holds an attribute without a
    // samurai and position 2 nothing.
    const char* nobody = "这个家臣位还没有武将。点「武将」选一名武将任家臣。";
    const char* noAttribute = "这个家臣位还没有属性：点「武将」任命家臣后，才能用武魂重洗属性。";
    // Position 2 appears twice because the two buttons give different reasons for the same empty
    // position: the info button misses a samurai, the soul button an attribute.
    struct {
        int position;
        bool soul;
        const char* said;
    } cases[] = {
        {0, false, nobody},
        {1, false, nobody},
        {1, true, noAttribute},
    };
    MVassal* panel =
        open(R"({"city": {"hq": {"lv": 20}}, "vassal": {"pos": {"1": {"id": 1001, "sid": ""}}}})", false);
    ASSERT_NE(panel, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.position) + (c.soul ? " soul" : " info"));
        panel->selectPosition(static_cast<unsigned int>(c.position));
        // Both branches are cast to the base class because the conditional operator needs one
        // common type.
        CCMenuItem* button = c.soul ? static_cast<CCMenuItem*>(panel->getMenuItemSoul())
                                    : static_cast<CCMenuItem*>(panel->getMenuItemInfo());
        ASSERT_TRUE(button->isEnabled()) << "a disabled button would say nothing";
        tap(button);
        frames(1);
        EXPECT_EQ(alertOn(panel), c.said);
        EXPECT_EQ(holder->getChildByTag(1001), nullptr) << "no empty detail panel";
        EXPECT_TRUE(panel->isVisible());
        panel->removeChildByTag(1, true);
    }
}

TEST_F(VassalTest, LeavingResumesTheCityTutorialAndASceneChangeEndsCleanly)
{
    MVassal* panel = open(R"({"city": {"hq": {"lv": 55}}})", false);
    ASSERT_NE(panel, nullptr);
    // Closing takes the panel off the holder, so `panel` must not be used after this call.
    panel->onButtonCloseView(nullptr);
    EXPECT_EQ(city.resumed, 1);
    EXPECT_EQ(holder->getChildrenCount(), 0u);

    MVassal* again = open(R"({"city": {"hq": {"lv": 55}}, "user": {"sore": 1000}})");
    ASSERT_NE(again, nullptr);
    again->selectPosition(0);
    // Called directly, past the soul button and any question it might ask, so that the request is
    // certain to be out when the screen goes.
    again->requestRandomAttribute(nullptr);
    run(nullptr);  // the screen goes while the request is out
    // Nothing is checked after this: the test passes if the late reply and a further second of
    // frames run without a crash. `again` and `holder` are left alone because their screen is
    // gone.
    deliverReplies();
    stepSeconds(1.0f);
}

TEST_F(VassalTest, RepliesAfterThePanelLeftTouchNothingFreed)
{
    const char* const seed = R"({"city": {"hq": {"lv": 55}}, "user": {"sore": 1000},
        "samuri": {"k1": {"sid": "2", "lv": 3, "duty": ""}},
        "vassal": {"pos": {"1": {"id": 1004, "sid": ""}, "2": {"id": 1001, "sid": ""},
                           "3": {"id": 1012, "sid": ""}}}})";
    seedPlayer(seed);
    startServer();
    // The panel placed with a samurai waiting for position 2, which it asks
    // for as it enters, or without.
    const auto opened = [this, seed](bool pending) {
        return [this, seed, pending]() -> CCNode* {
            seedPlayer(seed);
            holder = CCLayer::create();
            city.hud = holder;
            run(holder);
            MVassal* panel = loadPanel<MVassal>("menu_vassal.ccbi", holder);
            if (!panel)
                return nullptr;
            if (pending)
                panel->setPendingVassal("k1", 1);
            holder->addChild(panel, 1000, 1000);
            frames(1);
            return panel;
        };
    };
    // Nothing to do: a panel with a pending samurai sends its request on entering.
    const auto entered = [](CCNode*) {};
    // Position 2 holds 1001 and touches no lit arc, so the soul button sends the re-roll without
    // asking first.
    const auto reRoll = [](CCNode* node) {
        auto* panel = static_cast<MVassal*>(node);
        panel->selectPosition(1);
        panel->onButtonSoul(nullptr);
    };
    const auto close = [](CCNode* panel) { static_cast<MVassal*>(panel)->onButtonCloseView(nullptr); };
    // Each row gives a name, the request whose reply comes late, the builder, the step that sends
    // the request and the way out. The two rows cover both ways of leaving: the panel closing
    // itself while the screen stays, and the whole screen going.
    sweepLateReplies({
        {"a new vassal, the panel closed", "vassal.change", opened(true), entered, close},
        {"a re-roll, the screen gone", "vassal.randAttr", opened(false), reRoll, leaveScene()},
    });
}

}  // namespace
