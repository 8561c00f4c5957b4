// The advancement panel: its two cards, the materials it offers, the two
// requests it sends and the refill after them, and the way out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/TableLookups.h"
#include "game/samurai/raising/MSamuriAdvanced.h"
#include "game/samurai/roster/MSamuriList.h"
#include "game/samurai/samurai_panel_test.h"
#include "game/samurai/shared/SamuraiPanels.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/HandlerKit.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// t: the target, kind 2 (rarity 5: leadership 89, power 87, intelligence
// 83; its first star adds 8, 10 and 6). m1 and m2 are free samurai of its
// kind; lined stands in the lineup, busy is posted, vas is a vassal, ahead is
// more advanced and other of another kind: none of these may be used up.
// Two advancement-card entries (800014) hold 3 cards; the last in key order
// is "card-z". The troop scroll 61002 is no advancement card.
const char kPlayer[] = R"({
    "samuri": {
        "t": {"sid": "2", "lv": 20, "duty": "", "promotion": 0},
        "m1": {"sid": "2", "lv": 3, "duty": "", "promotion": 0},
        "m2": {"sid": "2", "lv": 4, "duty": "", "is_locked": 1},
        "lined": {"sid": "2", "lv": 1, "duty": ""},
        "busy": {"sid": "2", "lv": 1, "duty": "dojo"},
        "vas": {"sid": "2", "lv": 1, "duty": ""},
        "ahead": {"sid": "2", "lv": 1, "duty": "", "promotion": 1},
        "other": {"sid": "1", "lv": 1, "duty": ""}},
    "corp": {"leader": "lined", "1": "lined", "2": "", "3": "", "4": "", "5": "", "6": "", "7": "", "8": "", "9": ""},
    "vassal": {"pos": {"2": {"sid": "vas"}}},
    "item": {"card-a": {"iid": "800014", "num": 2}, "card-z": {"iid": "800014", "num": 1},
        "scroll": {"iid": "61002", "num": 1}}})";

// Every test in the file runs on this fixture. open() seeds the player, starts the server and puts
// the panel on the HUD, while place() does only the last step, for tests that start the server
// themselves. The helpers below read the panel through its child nodes and their tags, so a
// changed tag in the panel shows up here as a failed expectation.
class AdvancementTest : public samuraitest::SamuraiPanelTest {
protected:
    void SetUp() override
    {
        // An ASSERT in a called function ends only that function, so the base's failure has to be
        // asked for here before the set-up goes on.
        SamuraiPanelTest::SetUp();
        if (HasFatalFailure())
            return;
        writeGamePanels("samurai", {"menu_samuri_advanced"});
        ASSERT_NO_FATAL_FAILURE(copySheets());
        // The layout names its root class as text, so the loader for that class has to be in the
        // shared library before loadPanel reads the file.
        registerPanelLoader(engine::extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), "MSamuriAdvanced");
        hud = CCLayer::create();
        run(hud);
    }

    MSamuriAdvanced* open(const std::string& key = "t", const std::string& seed = kPlayer)
    {
        seedPlayer(seed);
        startServer();
        return place(key);
    }
    // The panel on `key` on the HUD, the server already running.
    MSamuriAdvanced* place(const std::string& key = "t")
    {
        // ASSERT cannot be used in a function that returns a value. The failure is therefore
        // recorded with EXPECT and a null is returned, which the tests check with ASSERT_NE.
        MSamuriAdvanced* panel = loadPanel<MSamuriAdvanced>("menu_samuri_advanced.ccbi", hud);
        EXPECT_NE(panel, nullptr) << allLines();
        if (!panel)
            return nullptr;
        centerPanel(panel);
        // The samurai is set before the panel joins the HUD, and one frame runs after that, so
        // callers get a panel that has already been through a frame. Its tag and its z order are
        // both 1000.
        panel->setSamurai(key);
        hud->addChild(panel, 1000, 1000);
        frames(1);
        return panel;
    }
    // The key that each list entry's button carries, in the order shown. The entry for the
    // advancement cards carries "0" in place of a samurai key. A list without children gives an
    // empty vector.
    static std::vector<std::string> materials(MSamuriAdvanced* panel)
    {
        std::vector<std::string> keys;
        CCArray* items = panel->getMaterialList()->getContainer()->getChildren();
        for (unsigned int i = 0; items && i < items->count(); ++i)
            keys.push_back(samuraipanels::userText(
                samuraipanels::stripButton(static_cast<CCNode*>(items->objectAtIndex(i)))));
        return keys;
    }
    // Null when the index is past the end. The tests pass the result straight on, so an index they
    // use has to exist in the seeded list. With cards in the backpack entry 0 is the card entry
    // and the samurai start at 1.
    static CCNode* entry(MSamuriAdvanced* panel, unsigned int index)
    {
        CCArray* items = panel->getMaterialList()->getContainer()->getChildren();
        return items && index < items->count() ? static_cast<CCNode*>(items->objectAtIndex(index)) : nullptr;
    }
    // Leadership, power and intelligence of a card, and its star count (0
    // without a star picture).
    struct Card {
        std::string led, pow, intelligence;
        // The number of children on the portrait, which is pictures and not stars: a samurai at
        // promotion 5 still gives 1, because one picture stands for all its stars.
        unsigned int starPictures;
    };
    static Card card(CCNode* node)
    {
        auto text = [node](int tag) {
            CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(node->getChildByTag(tag));
            return label ? std::string(label->getString()) : std::string("<none>");
        };
        CCNode* portrait = node->getChildByTag(6)->getChildByTag(0);
        return {text(4), text(3), text(2), portrait->getChildrenCount()};
    }

    // The parent of the panel, and also of the alert (tag 1001) and the samurai list (tag 1000),
    // which the tests look up on it. The late reply test puts a new layer here each time it opens
    // a panel.
    CCLayer* hud = nullptr;
};

TEST_F(AdvancementTest, FiguresAddTheStarsOfTheRarityRow)
{
    struct {
        const char* sid;
        int stars;
        // Power comes first here, then leadership, while the seed's comment and Card put
        // leadership first. For sid 2 the second star adds 12, 10 and 8 in this order: 97 becomes
        // 109, 97 becomes 107 and 89 becomes 97.
        const char *pow, *led, *intelligence;
    } cases[] = {
        {"2", 0, "87", "89", "83"},  // no stars: the table's own texts
        {"2", 1, "97", "97", "89"}, {"2", 2, "109", "107", "97"}, {"2", 5, "166", "154", "135"},
        {"1", 3, "61", "62", "59"},  // rarity 3 has no row
    };
    for (const auto& c : cases) {
        const MSamuriAdvanced::Stats stats = MSamuriAdvanced::getAdvancedStats(c.sid, c.stars);
        EXPECT_EQ(stats.power, c.pow) << c.sid << " " << c.stars;
        EXPECT_EQ(stats.leadership, c.led) << c.sid << " " << c.stars;
        EXPECT_EQ(stats.intelligence, c.intelligence) << c.sid << " " << c.stars;
    }
    EXPECT_NE(MSamuriAdvanced::findPromotionRow("5"), nullptr);
    EXPECT_EQ(MSamuriAdvanced::findPromotionRow("3"), nullptr);
    EXPECT_TRUE(MSamuriAdvanced::isAdvancementCard("800014"));
    EXPECT_FALSE(MSamuriAdvanced::isAdvancementCard("800015"));  // type 8, another subtype
    EXPECT_FALSE(MSamuriAdvanced::isAdvancementCard("61002"));
}

TEST_F(AdvancementTest, TheCardsShowNowAndOneLevelHigherAndTheMaterialsFollowTheRules)
{
    MSamuriAdvanced* panel = open();
    ASSERT_NE(panel, nullptr);
    const Card left = card(member("m_pNodeLeft", panel));
    const Card right = card(member("m_pNodeRight", panel));
    EXPECT_EQ(left.led + " " + left.pow + " " + left.intelligence, "89 87 83");
    EXPECT_EQ(left.starPictures, 0u);
    // The first star on top of the left card: 89 + 8, 87 + 10 and 83 + 6.
    EXPECT_EQ(right.led + " " + right.pow + " " + right.intelligence, "97 97 89");
    EXPECT_EQ(right.starPictures, 1u);
    // m2 is offered although it is locked. The other five samurai in the seed are left out, each
    // for the reason given there.
    EXPECT_EQ(materials(panel), (std::vector<std::string> {"0", "m1", "m2"}));
    EXPECT_EQ(panel->getCardItemKey(), "card-z");
    // The label with tag 3 depends on the entry: the card entry shows the cards of both backpack
    // entries together, 2 + 1, and a samurai shows its level.
    EXPECT_EQ(static_cast<CCLabelTTF*>(entry(panel, 0)->getChildByTag(3))->getString(), std::string("3"));
    EXPECT_EQ(static_cast<CCLabelTTF*>(entry(panel, 1)->getChildByTag(3))->getString(), std::string("Lv.3"));
}

TEST_F(AdvancementTest, FullyAdvancedShowsFiveStarsOnBothCards)
{
    MSamuriAdvanced* panel =
        open("t", R"({"samuri": {"t": {"sid": "2", "lv": 20, "duty": "", "promotion": 5}}})");
    ASSERT_NE(panel, nullptr);
    const Card left = card(member("m_pNodeLeft", panel));
    const Card right = card(member("m_pNodeRight", panel));
    // There is no sixth star to preview, so the right card repeats the left one.
    EXPECT_EQ(left.led + left.pow + left.intelligence, right.led + right.pow + right.intelligence);
    EXPECT_EQ(left.led, "154");
    EXPECT_EQ(left.starPictures, 1u);
    EXPECT_EQ(right.starPictures, 1u);
    // The seed holds neither another samurai nor a backpack, so there is nothing to choose and the
    // button below must send nothing.
    EXPECT_TRUE(materials(panel).empty());
    panel->onButtonAdvanced(nullptr);
    // Gives a wrongly sent request the chance to reach the gateway; without it the check for no
    // requests could pass too early.
    deliverReplies();
    EXPECT_TRUE(gatewayRequests().empty()) << "nothing chosen";
}

TEST_F(AdvancementTest, TheCardEntryAdvancesThroughTheBackpackAndTheCardsRefillTwoSecondsLater)
{
    MSamuriAdvanced* panel = open();
    ASSERT_NE(panel, nullptr);
    panel->onButtonAdvanced(nullptr);
    deliverReplies();
    EXPECT_TRUE(gatewayRequests().empty()) << "nothing chosen";

    samuraipanels::stripButton(entry(panel, 1))->activate();
    samuraipanels::stripButton(entry(panel, 0))->activate();  // the last choice counts
    // The child with tag 4 is the mark of the chosen entry. Choosing entry 0 takes it off entry 1,
    // so one material at most is sent.
    EXPECT_EQ(entry(panel, 1)->getChildByTag(4), nullptr);
    EXPECT_NE(entry(panel, 0)->getChildByTag(4), nullptr);
    panel->onButtonAdvanced(nullptr);
    // The overlay with tag 128 is up as soon as the button is pressed, before any reply, and stays
    // until the effects are over.
    EXPECT_NE(panel->getChildByTag(128), nullptr);
    deliverReplies();
    const std::vector<vmtest::GatewayRequest> requests = gatewayRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].name, "backpack.use_item");
    EXPECT_EQ(requests[0].params[0].stringOrEmpty(), "card-z");
    EXPECT_EQ(requests[0].params[1], JsonValue::parseString(R"({"samurai_uuid": "t"})"));
    EXPECT_EQ(playerData()["samuri"]["t"]["promotion"].intOrZero(), 1);
    // The entry held a single card, so using it removes the whole entry and not just one from its
    // number.
    EXPECT_FALSE(playerData()["item"].hasMember("card-z"));
    EXPECT_EQ(card(member("m_pNodeRight", panel)).starPictures, 1u);
    // The player's data is already at promotion 1 here, but the cards still show the state before
    // the advance. They are filled again only when the effects end.
    EXPECT_EQ(card(member("m_pNodeLeft", panel)).starPictures, 0u) << "until the effects end";
    // Just over the two seconds after which the panel refills.
    stepSeconds(2.1);
    EXPECT_EQ(panel->getChildByTag(128), nullptr);
    EXPECT_EQ(card(member("m_pNodeLeft", panel)).led, "97");
    EXPECT_EQ(card(member("m_pNodeLeft", panel)).starPictures, 1u);
    EXPECT_EQ(card(member("m_pNodeRight", panel)).led, "107");
    // ahead (promotion 1) now qualifies; the cards left count 2, in card-a.
    EXPECT_EQ(materials(panel), (std::vector<std::string> {"0", "ahead", "m1", "m2"}));
    EXPECT_EQ(panel->getCardItemKey(), "card-a");
}

TEST_F(AdvancementTest, ASamuraiMaterialIsUsedUpAndARefusalAlertsOnTheParent)
{
    MSamuriAdvanced* panel = open();
    ASSERT_NE(panel, nullptr);
    // Entry 1 is m1, since entry 0 belongs to the cards.
    samuraipanels::stripButton(entry(panel, 1))->activate();
    panel->onButtonAdvanced(nullptr);
    deliverReplies();
    std::vector<vmtest::GatewayRequest> requests = gatewayRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].name, "samurai.advance");
    EXPECT_EQ(requests[0].params[0].stringOrEmpty(), "t");
    EXPECT_EQ(requests[0].params[1].stringOrEmpty(), "m1");
    EXPECT_FALSE(playerData()["samuri"].hasMember("m1"));
    EXPECT_EQ(playerData()["samuri"]["t"]["promotion"].intOrZero(), 1);
    stepSeconds(2.1);
    // m1 is used up and ahead now has the same promotion as the target. No card was spent, so the
    // card entry "0" is still there.
    EXPECT_EQ(materials(panel), (std::vector<std::string> {"0", "ahead", "m2"}));

    // From here on the server refuses the advance with code 1100, which is also the end of the
    // text key expected in the alert.
    handleRequest("samurai.advance", [](devserver::GatewayContext&) { return devserver::failure(1100); });
    samuraipanels::stripButton(entry(panel, 1))->activate();
    panel->onButtonAdvanced(nullptr);
    deliverReplies();
    NUIAlert* alert = dynamic_cast<NUIAlert*>(hud->getChildByTag(1001));
    ASSERT_NE(alert, nullptr);
    // One above the panel's 1000, so the alert is drawn over it.
    EXPECT_EQ(alert->getZOrder(), 1001);
    EXPECT_EQ(alert->getLabelText()->getString(), getLocalizedString("sys_error1100"));
    // No time is stepped after the refusal: without effects to wait for, the overlay goes with the
    // reply.
    EXPECT_EQ(panel->getChildByTag(128), nullptr);
    EXPECT_NE(entry(panel, 1)->getChildByTag(4), nullptr) << "the choice stays";
}

// An advance the server carried out, its reply spoilt on the way: the
// player's data is read again and the cards and the materials are the
// server's, under the words that the advance may have gone through.
TEST_F(AdvancementTest, AnAdvanceWhoseReplyWasSpoiltShowsTheSamuraiTheServerKeeps)
{
    const struct {
        const char* request;
        unsigned int entry;  // 0: the advancement cards, then the samurai
        std::vector<std::string> materials;
    } cases[] = {
        {"backpack.use_item", 0, {"0", "ahead", "m1", "m2"}},
        {"samurai.advance", 1, {"0", "ahead", "m2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        // Clears the last round's panel and its alert; an alert left behind would be found under
        // tag 1001 and could pass for the new one.
        hud->removeAllChildrenWithCleanup(true);
        // The round before advanced t and spent a material, so each round starts from the same
        // player again.
        seedPlayer(kPlayer);
        if (!server().isRunning())
            startServer();
        MSamuriAdvanced* panel = place();
        ASSERT_NE(panel, nullptr);
        // Set only once the panel is open, for one reply and for this request alone, so the later
        // reading of the player's data gets through.
        ASSERT_TRUE(server().server().setFault("gateway", devserver::Fault::OtherReply, 1, {c.request}));
        samuraipanels::stripButton(entry(panel, c.entry))->activate();
        panel->onButtonAdvanced(nullptr);
        deliverReplies();
        EXPECT_EQ(server().server().faultsFired(), 1);
        server().server().clearFaults();
        JsonValue record;
        // Asks the server itself, not the client's copy. Only if the advance really happened there
        // do the checks on the cards below prove that the data was read again.
        ASSERT_TRUE(server().server().playerSnapshot(vmtest::GameServer::kPlayerUid, record));
        ASSERT_EQ(record["samuri"]["t"]["promotion"].intOrZero(), 1) << "the server did not advance it";
        // The cards are right straight after the replies, with no two seconds to wait as after a
        // normal advance.
        EXPECT_EQ(card(member("m_pNodeLeft", panel)).starPictures, 1u);
        EXPECT_EQ(card(member("m_pNodeLeft", panel)).led, "97");
        EXPECT_EQ(card(member("m_pNodeRight", panel)).led, "107");
        EXPECT_EQ(materials(panel), c.materials);
        NUIAlert* alert = dynamic_cast<NUIAlert*>(hud->getChildByTag(1001));
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->getLabelText()->getString(), getLocalizedString("net_reply_unread_reread"));
        EXPECT_EQ(panel->getChildByTag(128), nullptr);
    }
}

TEST_F(AdvancementTest, LeavingOpensTheSamuraiList)
{
    MSamuriAdvanced* panel = open();
    ASSERT_NE(panel, nullptr);
    tap(member("m_pButtonClose", panel));
    CCNode* list = hud->getChildByTag(1000);
    // The list takes over the panel's tag and z order, both 1000, so finding a child there is not
    // enough and the cast has to tell which of the two it is.
    EXPECT_NE(dynamic_cast<MSamuriList*>(list), nullptr) << allLines();
    EXPECT_EQ(list ? list->getZOrder() : 0, 1000);
}

TEST_F(AdvancementTest, RepliesAfterThePanelLeftTouchNothingFreed)
{
    seedPlayer(kPlayer);
    startServer();
    const auto opened = [this]() -> CCNode* {
        // Seeded for each opening, because a run may already have advanced t and spent its
        // material. The server is started just once, above.
        seedPlayer(kPlayer);
        hud = CCLayer::create();
        run(hud);
        return place();
    };
    // The card entry (first) or the first samurai, chosen and advanced.
    const auto advanceWith = [](unsigned int index) {
        // The index is captured by value, as the returned function is called after advanceWith has
        // ended.
        return [index](CCNode* node) {
            auto* panel = static_cast<MSamuriAdvanced*>(node);
            samuraipanels::stripButton(entry(panel, index))->activate();
            panel->onButtonAdvanced(nullptr);
        };
    };
    // The close button's own handler: a tap on it would not reach it while
    // the overlay holds the window.
    const auto close = [](CCNode* panel) {
        static_cast<MSamuriAdvanced*>(panel)->onButtonCloseForm(nullptr);
    };
    // The two rows cover both requests and both ways out: in the first the panel closes itself, in
    // the second the whole scene goes.
    sweepLateReplies({
        {"a card's advance, the panel closed", "backpack.use_item", opened, advanceWith(0), close},
        {"a samurai's advance, the screen gone", "samurai.advance", opened, advanceWith(1), leaveScene()},
    });
}

}  // namespace
