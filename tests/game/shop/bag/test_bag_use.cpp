// The backpack's use and forge buttons by the selected item's kind, the use
// request and its reply (the stack dropped, merged or counted down, the
// success note, the refusal above the bag), and the samurai card revealed
// for a samurai card.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/base/CCString.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/render/CCProtocols.h"
#include "game/foundation/data/TableLookups.h"
#include "game/shop/bag/CMBag.h"
#include "game/shop/shop_test.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/WindowHold.h"
#include "tools/devserver/HandlerKit.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

const char kKey[] = "00000000000000000000u001";
const char kOther[] = "00000000000000000000u002";

class BagUseTest : public shoptest::ShopTest {
protected:
    void SetUp() override
    {
        ShopTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* name : {"MVassalList", "MProduceEvolution", "MProduce", "MHorseList"})
            writePanel(std::string(fileOf(name)), standInLayout(name));
        vmtest::provideStandIns<kUseStandIns>();
    }
    // A name that matches none of the first three falls through to the horse list, so pass just
    // the names in kUseStandIns.
    static const char* fileOf(const std::string& name)
    {
        return name == "MVassalList"      ? "menu_vassal_list.ccbi"
            : name == "MProduceEvolution" ? "menu_produce_evolution.ccbi"
            : name == "MProduce"          ? "menu_produce.ccbi"
                                          : "menu_horse_list.ccbi";
    }

    // The bag over the HUD holding `num` of `iid` (and a spear after it),
    // the first cell selected.
    CMBag* openWith(const std::string& iid, int num = 1)
    {
        // On a second call within a test the server is already up with the earlier items. Setting
        // them to null first keeps those items from mixing with the new seed.
        if (server().isRunning())
            seedPlayer(R"({"item": null})");
        // The JSON is spliced from plain text without escaping, so iid must hold nothing that
        // needs it. The small bag, gold and building figures give the panel a player to read.
        seedPlayer(R"({"user": {"bag": 20, "gold": 10, "sore": 3}, "city": {"blacksmith": {"lv": 3}},
            "item": {")" +
            std::string(kKey) + R"(": {"iid": ")" + iid + R"(", "num": )" + std::to_string(num) +
            R"(, "lv": 1}, ")" + kOther + R"(": {"iid": "100002", "num": 1, "lv": 1}}})");
        // The first call seeds before the server starts, and later calls reuse the running one, so
        // a test may open the bag as often as it likes.
        if (!server().isRunning())
            startServer();
        // The bag, or the panel that replaced it in the previous pass, sits under this tag.
        // Removing it keeps lookups by the tag from finding the old one.
        hud->removeChildByTag(kOpenedPanelTag, true);
        bag = dynamic_cast<CMBag*>(loadCCBPanel(
            "menu_bag.ccbi", hud, engine::extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr));
        EXPECT_NE(bag, nullptr) << allLines();
        if (!bag)
            return nullptr;
        centerPanel(bag);
        hud->addChild(bag, kOpenedPanelZOrder, kOpenedPanelTag);
        frames(2);
        CCNode* first = bag->m_pItemList->getContainer()->getChildByTag(0);
        // The row's holder can still be empty at this point, and its cells are what the next step
        // presses, so the row is built by hand if the frames have not done it.
        if (first && !first->getChildByTag(0))
            bag->buildItemRow(first);
        // The path runs from the row's holder to its row, the first cell, that cell's menu and the
        // button in it. Activating the button selects the cell as a tap would, which the key check
        // below confirms.
        static_cast<CCMenuItem*>(
            first->getChildByTag(0)->getChildByTag(0)->getChildByTag(4)->getChildByTag(5))
            ->activate();
        EXPECT_EQ(bag->getSelectedKey(), kKey);
        // Opening may have sent requests or shown messages of its own. Clearing both lets a test
        // count from zero what its own action causes.
        server().forgetRequests();
        hud->messages.clear();
        return bag;
    }
    // The text of a label of either kind.
    static std::string labelOf(CCNode* node)
    {
        // Both label kinds implement this protocol, so one cast serves for either. A null node, a
        // node that is no label and a null string all come back as the marker, so a failed lookup
        // shows as a text mismatch and not as a crash.
        CCLabelProtocol* label = dynamic_cast<CCLabelProtocol*>(node);
        return label && label->getString() ? label->getString() : "<none>";
    }
    std::string alertText(CCNode* parent, int tag)
    {
        // The marker also serves as the expected value where a test wants no alert at all.
        NUIAlert* alert = dynamic_cast<NUIAlert*>(parent ? parent->getChildByTag(tag) : nullptr);
        return alert && alert->getLabelText() ? alert->getLabelText()->getString() : "<none>";
    }

    // The array is passed as a template argument, which requires an object with static storage, so
    // it cannot be an ordinary member.
    static constexpr const char* kUseStandIns[] = {
        "MVassalList", "MProduceEvolution", "MProduce", "MHorseList"};
    CMBag* bag = nullptr;
    // The recorder lives as long as the fixture, so its calls add up over all the passes of a
    // test's loop.
    vmtest::RecordingLinks links;
};

TEST_F(BagUseTest, UseAndForgeFollowTheItemsKind)
{
    // The same iid can appear twice with different outcomes: using 7001 opens the vassal list in
    // its "expcard" mode, while forging it gives just a message. Each row sets either message or
    // opened, and the loop branches on which one it is.
    struct {
        const char* iid;
        bool forge;
        const char* message;  // the HUD's message; null when a panel takes over
        const char* opened;  // the class that replaces the bag
        const char* mode;  // its user object
    } cases[] = {
        {"301002", false, "item_hint_041", nullptr, nullptr},
        {"302001", false, "item_hint_040", nullptr, nullptr},
        {"61002", false, "item_hint_039", nullptr, nullptr},
        {"100002", false, "item_hint_038", nullptr, nullptr},
        {"200002", false, "item_hint_038", nullptr, nullptr},
        {"5001", false, "bag_use_elsewhere", nullptr, nullptr},  // an energy potion says why not
        {"910101", false, "bag_use_elsewhere", nullptr, nullptr},
        {"7001", false, nullptr, "MVassalList", "expcard"},
        {"800015", false, nullptr, "MProduceEvolution", nullptr},
        {"7001", true, "item_hint_037", nullptr, nullptr},
        {"100002", true, nullptr, "MProduce", nullptr},
        {"200002", true, nullptr, "MHorseList", nullptr},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.iid) + (c.forge ? " forge" : " use");
        ASSERT_NE(openWith(c.iid), nullptr) << what;
        // Held here: a bag that hands over leaves its parent.
        bag->retain();
        // Both handlers return nothing, so the conditional serves purely to choose the call. The
        // frame after it gives a panel change time to take place.
        c.forge ? bag->onButtonProduce() : bag->onButtonUse();
        frames(1);
        // The parent is read before the release, because that release may free a bag that has
        // already left the HUD.
        const bool left = bag->getParent() == nullptr;
        bag->release();
        // None of these kinds goes to the server from the button itself: the bag answers with a
        // message or hands over to another panel.
        EXPECT_TRUE(gatewayRequests().empty()) << what;
        if (c.message) {
            ASSERT_EQ(hud->messages.size(), 1u) << what;
            EXPECT_EQ(hud->messages[0], getLocalizedString(c.message)) << what;
            // A missing string would be empty on both sides of the comparison above and pass it,
            // so the text is also required to exist.
            EXPECT_FALSE(hud->messages[0].empty()) << what;
            EXPECT_FALSE(left) << what;
            continue;
        }
        // The replacement takes over the bag's own tag, so finding a panel here is not enough; its
        // class has to be checked and the bag must have lost its parent.
        CCNode* opened = hud->getChildByTag(kOpenedPanelTag);
        EXPECT_EQ(vmtest::classOf(opened), c.opened) << what;
        EXPECT_TRUE(left) << what;
        CCString* mode = opened ? dynamic_cast<CCString*>(opened->getUserObject()) : nullptr;
        EXPECT_EQ(mode ? std::string(mode->getCString()) : "", c.mode ? c.mode : "") << what;
    }
    // The forge panel got the item through the equipment link.
    ASSERT_EQ(links.equipment.count("setProduceItem"), 1u);
    // Of the twelve cases just the forging of 100002 goes through this link, which is why one call
    // is expected for the whole loop, carrying the key of the selected item.
    EXPECT_EQ(links.equipment.callsOf("setProduceItem")[0].value(), kKey);
}

TEST_F(BagUseTest, AUsedConsumableCountsDownOrLeavesTheGridAndShowsTheNote)
{
    // No handler is installed for this first use, so the development server's own one answers: a
    // stack of 3 becomes 2, both in the player's data and on the cell's count label.
    ASSERT_NE(openWith("900060", 3), nullptr);
    bag->onButtonUse();
    // The loading overlay goes up with the request and comes down with the reply, so it is checked
    // on both sides of the delivery.
    ASSERT_NE(bag->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
    deliverReplies();
    ASSERT_EQ(gatewayRequests().size(), 1u) << allLines();
    EXPECT_EQ(gatewayRequests()[0].name, "backpack.use_item");
    EXPECT_EQ(gatewayRequests()[0].params.toCompactString(), std::string("[\"") + kKey + "\"]");
    EXPECT_EQ(bag->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
    EXPECT_EQ(playerData()["item"][kKey]["num"].intOrZero(), 2);
    CCNode* cell = bag->getSelectedCell();
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(labelOf(cell->getChildByTag(8)), "2");
    // The reply carries the player's soul stones: the note names the item.
    EXPECT_EQ(alertText(bag, CMBag::kAlertTag), "60元宝使用成功，一小袋元宝，含60元宝。");
    EXPECT_EQ(hud->refreshes, 1);

    // The last one leaves the grid; the spear is selected in its place.
    ASSERT_NE(openWith("900060", 1), nullptr);
    // This reply carries the removal and nothing else, unlike the first one, and the bag then
    // shows no note. The handler stands in for the server's so that the reply's content is exactly
    // known.
    handleRequest("backpack.use_item", [](devserver::GatewayContext& context) {
        devserver::Changes changes(context);
        changes.remove({"item", kKey});
        return changes.reply();
    });
    bag->onButtonUse();
    deliverReplies();
    EXPECT_TRUE(playerData()["item"][kKey].holdsNull());
    // The selection must move on when its stack goes, or the next press would act on a key that is
    // no longer there.
    EXPECT_EQ(bag->getSelectedKey(), kOther);
    EXPECT_EQ(alertText(bag, CMBag::kAlertTag), "<none>");
}

TEST_F(BagUseTest, ARefusalShowsTheTextOfItsCodeAboveTheBag)
{
    // Each pass opens a new bag with a full stack of 2, so a refusal that wrongly took an item
    // would show in that pass and not be carried into the next.
    for (const vmtest::RefusalText& c : vmtest::refusalTexts(getLocalizedString("item_hint_008"))) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(openWith("900060", 2), nullptr);
        // The handler captures its own copy, because it stays installed after this pass's loop
        // variable has gone.
        const JsonValue refusal = c.reply;
        handleRequest("backpack.use_item", [refusal](devserver::GatewayContext&) { return refusal; });
        bag->onButtonUse();
        deliverReplies();
        // The refusal hangs on the HUD and not on the bag, with 1001 as both tag and z-order. The
        // bag keeps a pointer to the same node, which refusalShown returns.
        EXPECT_EQ(alertText(hud, 1001), c.text);
        ASSERT_NE(hud->getChildByTag(1001), nullptr);
        EXPECT_EQ(hud->getChildByTag(1001)->getZOrder(), 1001);
        EXPECT_EQ(bag->refusalShown(), hud->getChildByTag(1001));
        EXPECT_EQ(bag->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
        EXPECT_EQ(playerData()["item"][kKey]["num"].intOrZero(), 2);
        // Opening the next bag does not clear this alert from the HUD. Left in place, it would be
        // found under the same tag and could be taken for the next pass's refusal.
        hud->removeChildByTag(1001, true);
    }
}

TEST_F(BagUseTest, ASamuraiCardRevealsTheNewSamuraiAtTheStatedTimes)
{
    ASSERT_NE(openWith("400901", 1), nullptr);
    // This has to be a copy, since a reference would change along with the player's data when the
    // reply is merged.
    const JsonValue before = playerData()["samuri"];
    bag->onButtonUse();
    deliverReplies();
    // The card shows the samurai the server's reply added, with its figures.
    std::string added;
    // The new samurai's key is chosen by the server, so it is found as the one that was absent
    // before. The size check below makes sure that exactly one was added.
    for (const auto& samurai : playerData()["samuri"].objectOrEmpty())
        if (!before.hasMember(samurai.first))
            added = samurai.first;
    ASSERT_FALSE(added.empty()) << "the server added no samurai";
    EXPECT_EQ(playerData()["samuri"].size(), before.size() + 1);
    const JsonValue& record = playerData()["samuri"][added];
    // The record's sid leads to the table row that holds the name and rarity, while the figures
    // come from the record itself. The const cast picks the read-only access to the shared table.
    const JsonValue* kind =
        getRowById(static_cast<const JsonValue&>(DatModule::sharedDatModule()->_samuriBase)["base"]["base"],
            record["sid"].stringOrEmpty());
    ASSERT_NE(kind, nullptr) << record.toCompactString();
    const JsonValue& card = bag->getCardInfo();
    EXPECT_EQ(card["Name_sc"].stringOrEmpty(), (*kind)["Name_sc"].stringOrEmpty()) << card.toCompactString();
    EXPECT_EQ(card["rare"].stringOrEmpty(), (*kind)["Rare"].stringOrEmpty());
    // The card holds its figures as text under other names than the record's: led becomes lead,
    // pow becomes power and int becomes intel.
    EXPECT_EQ(card["lead"].stringOrEmpty(), std::to_string(record["led"].intOrZero()));
    EXPECT_EQ(card["power"].stringOrEmpty(), std::to_string(record["pow"].intOrZero()));
    EXPECT_EQ(card["intel"].stringOrEmpty(), std::to_string(record["int"].intOrZero()));
    // Missing fields would read as 0 on both sides and agree, so one figure must also be non-zero.
    EXPECT_NE(std::atoi(card["lead"].stringOrEmpty().c_str()), 0);
    CCNode* effect = bag->getChildByTag(RevealEffects::kFirstTag);
    ASSERT_NE(effect, nullptr) << allLines();
    EXPECT_EQ(effect->getZOrder(), RevealEffects::kFirstTag);
    EXPECT_EQ(bag->revealedCard(), nullptr);
    // The overlay has gone; the reveal holds the window until its effect has.
    EXPECT_TRUE(windowHeld()) << "the bag answers before its card is shown";
    // "run1" is 18 frames at 24 a second; the card then fades in.
    stepSeconds(0.8);
    // 18 frames at 24 a second last 0.75 s, so a step of 0.8 s lands just after the point where
    // the card is added.
    CCNode* shown = bag->revealedCard();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getZOrder(), CMBag::kCardTag);
    EXPECT_EQ(labelOf(shown->getChildByTag(2)->getChildByTag(1)), card["Name_sc"].stringOrEmpty());
    EXPECT_EQ(labelOf(shown->getChildByTag(2)->getChildByTag(2)), card["lead"].stringOrEmpty());
    EXPECT_EQ(labelOf(shown->getChildByTag(2)->getChildByTag(3)), card["power"].stringOrEmpty());
    EXPECT_EQ(labelOf(shown->getChildByTag(2)->getChildByTag(4)), card["intel"].stringOrEmpty());
    EXPECT_EQ(bag->getChildByTag(CMBag::kAlertTag), nullptr) << "the use's words wait for the samurai";
    // "run2" (1 s) and 0.8 s more: the effect has gone, and the card with its fades.
    stepSeconds(1.9);
    // The whole reveal takes 0.75 + 1 + 0.8 = 2.55 s, and 0.8 + 1.9 = 2.7 s have been stepped by
    // now, so the effect, the card and the hold on the window must all have ended.
    EXPECT_EQ(bag->getChildByTag(RevealEffects::kFirstTag), nullptr);
    EXPECT_EQ(bag->revealedCard(), nullptr);
    EXPECT_FALSE(windowHeld());
    // The success note follows the reveal, and is read once it has gone.
    CCNode* note = bag->getChildByTag(CMBag::kAlertTag);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->getZOrder(), 1);
    EXPECT_NE(alertText(bag, CMBag::kAlertTag).find("使用成功"), std::string::npos);
}

TEST_F(BagUseTest, ARevealWhoseEffectCannotBeMadeStillShowsTheCardAndFreesItsSlot)
{
    // The item does not matter here: the test calls the card's methods directly and sends no use.
    ASSERT_NE(openWith("7001"), nullptr);
    // The effect's row names an animation file that is not there.
    JsonValue& effects = DatModule::sharedDatModule()->_effects;
    // The dictionary turns the effect's name into an index into the base rows. The row is copied
    // before it is altered, so that the same table can serve the second, working reveal.
    const std::size_t row = static_cast<std::size_t>(effects["dict"]["fx_get_card"].intOrZero());
    const JsonValue kept = effects["base"]["base"][row];
    effects["base"]["base"][row]["ani"] = "anim/missing.hanims";
    // The reply's form is a map from samurai key to record. The led of 51 is the figure looked for
    // on the card's second label below.
    bag->fillCardInfo(JsonValue::parseString(R"({"z": {"sid": "1", "led": 51, "pow": 52, "int": 53}})"));
    bag->playCardEffect("fx_get_card", CCPoint(480, 320), bag->getCardInfo());
    // All the slots are searched, not just the first, so an effect left half made under a later
    // tag would be caught too.
    for (int tag = RevealEffects::kFirstTag; tag < RevealEffects::kFirstTag + RevealEffects::kSlots; ++tag)
        EXPECT_EQ(bag->getChildByTag(tag), nullptr) << tag;
    CCNode* shown = bag->revealedCard();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(labelOf(shown->getChildByTag(2)->getChildByTag(2)), "51");
    // The slot is free again: the next reveal takes the first one.
    effects["base"]["base"][row] = kept;
    bag->playCardEffect("fx_get_card", CCPoint(480, 320), bag->getCardInfo());
    EXPECT_NE(bag->getChildByTag(RevealEffects::kFirstTag), nullptr);
}

TEST_F(BagUseTest, AUsesReplyAfterTheBagLeftTouchesNothingFreed)
{
    // A consumable of gold, on a fresh HUD screen.
    const auto opened = [this]() -> CCNode* {
        // Each sweep needs a new screen, since the pass before it may have closed the bag or torn
        // down the whole scene.
        runFreshHud();
        return openWith("900060", 3);
    };
    // The helper passes plain nodes around. The downcast is valid because the node comes from the
    // opening step above, which returns a CMBag.
    const auto use = [](CCNode* panel) { static_cast<CMBag*>(panel)->onButtonUse(); };
    const auto close = [](CCNode* panel) { static_cast<CMBag*>(panel)->onButtonCloseForm(); };
    // The two cases differ in what disappears while the request is under way: the bag alone, or
    // the scene with the HUD that holds it.
    sweepLateReplies({
        {"a use, the bag closed", "backpack.use_item", opened, use, close},
        {"a use, the screen gone", "backpack.use_item", opened, use, leaveScene()},
    });
}

}  // namespace
