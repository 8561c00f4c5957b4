// The troop tree panel against the in-process development server: the hand-
// over from the samurai detail panel, the tree layout by troop line, slots
// filled after 0.1 s (locks, counts, the pulsing frame), one troop model per
// frame, the conversion request and its replies, the tutorial, the return
// panel by target, and a scene replaced while the panel is open.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/base/CCString.h"
#include "engine/hierarchies/CCHierarchiesSprite.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelBMFont.h"
#include "engine/text/CCLabelTTF.h"
#include "game/city/city_dialog_test.h"
#include "game/city/troops/CMTrooper.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/FlowLink.h"
#include "game/ui/links/SamuraiLink.h"
#include "game/ui/links/TrooperLink.h"
#include "game/ui/lists/HGVList.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// Stands for the panels the tree returns to; its label names its file.
class ReturnPanel : public CCLayer {
public:
    // The count goes up before the panel is built, so it covers panels that never reach the HUD or
    // are already gone from it.
    static ReturnPanel* create()
    {
        ++made;
        return createPanelWithLayerInit<ReturnPanel>();
    }
    // Static because the loader makes the panels and a test has no handle on them; SetUp sets it
    // back to zero, so each test counts its own.
    static int made;
};
int ReturnPanel::made = 0;
PANEL_LOADER(ReturnPanel, engine::extension::CCLayerLoader);

// Stands for the tutorial overlay.
class TutorialStandIn : public CCLayer {
public:
    static TutorialStandIn* create() { return createPanelWithLayerInit<TutorialStandIn>(); }
};
PANEL_LOADER(TutorialStandIn, engine::extension::CCLayerLoader);

// Takes the place of the game's flow while a test runs: it starts no step, only notes what was
// asked and answers true. The two vectors grow together, so steps[i] was asked for overlays[i].
class RecordingFlow : public FlowLink {
public:
    bool runTutorialStep(CCNode* overlay, int step) override
    {
        steps.push_back(step);
        overlays.push_back(overlay);
        return true;
    }
    std::vector<int> steps;
    std::vector<CCNode*> overlays;
};

// Notes the panel handed over for each refresh and answers true, which lets a test compare that
// node with the one it put under the tree.
class RecordingSamurai : public SamuraiLink {
public:
    bool refreshSamuraiList(CCNode* panel) override
    {
        refreshed.push_back(panel);
        return true;
    }
    std::vector<CCNode*> refreshed;
};

// Item 67002 is split over two entries of one each, so its count must be summed (1 + 1 = 2) and
// the entry spent can be told apart by its key. The four of item 100 must not show up in any
// slot's count, and nothing is held for troop 7003.
const char* const kSeed = R"({"samuri": {"s1": {"sid": "11", "tid": "7001"}},
    "item": {"k1": {"iid": "67002", "num": 1}, "k2": {"iid": "67002", "num": 1}, "k9": {"iid": "100", "num": 4}}})";

// Keeps the recorders as members, so they live exactly as long as one test, and gathers the
// lookups that find slots, icons and buttons in the tree by tag, user object and position.
class TrooperTest : public citytest::CityDialogTest {
protected:
    void SetUp() override
    {
        CityDialogTest::SetUp();
        // A fatal failure in the base only returns from its own SetUp, so it is checked here
        // before anything is built on top of it.
        if (HasFatalFailure())
            return;
        // Two troop lines with three files each, six copies in all. They go to the download path,
        // where a test can later put a changed animation file beside them.
        for (const char* line : {"troop_line1", "troop_line7"})
            for (const char* kind : {".sprites", ".hanims", ".png"})
                copyBuilt(
                    std::string("anim/") + line + kind, getDownloadPath(std::string("anim/") + line + kind));
        // File names and class names are kept apart on purpose: the layout is found by its file,
        // while the class in it decides which loader builds the root.
        const struct {
            const char* file;
            const char* className;
        } panels[] = {{"menu_samuri_list", "MSamuriList"}, {"menu_vassal", "MVassal"},
            {"menu_vassal_list", "MVassalList"}, {"tutorial", "CMTutorial"}};
        // Each layout is a root of the given class with a single label holding the file's name,
        // for example "menu_vassal". That label is how a test knows which layout was opened.
        for (const auto& panel : panels)
            writePanel(std::string(panel.file) + ".ccbi",
                std::string(R"({"root": {"class": ")") + panel.className +
                    R"(", "children": [{"class": "CCLabelTTF", "properties": [{"type": "Text", "name": "string", "value": ")" +
                    panel.file + R"("}]}]}})");
        for (const char* name : {"MSamuriList", "MVassal", "MVassalList"})
            providePanelLoader<ReturnPanelLoader>(name);
        providePanelLoader<TutorialStandInLoader>("CMTutorial");
        ReturnPanel::made = 0;
        // The links are given the addresses of this fixture's members, so TearDown has to take
        // them out again.
        FlowLinks::install(&flow);
        SamuraiLinks::install(&samurai);
    }
    // The links are cleared before the base tears the rest down, so nothing that runs there can
    // still reach the recorders.
    void TearDown() override
    {
        FlowLinks::install(nullptr);
        SamuraiLinks::install(nullptr);
        CityDialogTest::TearDown();
    }

    // The samurai detail panel (at 1001, over the list at 1000) hands over.
    CMTrooper* open(const std::string& seed = kSeed, bool tutorial = false, int target = -1)
    {
        // The player is seeded anew at every call, but the server is started at the first one
        // only, since some tests open the panel several times in a loop.
        seedPlayer(seed);
        if (!started) {
            startServer();
            started = true;
        }
        CCNode* list = CCLayer::create();
        CCNode* info = CCLayer::create();
        hud->addChild(list, 1000, 1000);
        hud->addChild(info, 1001, 1001);
        EXPECT_TRUE(TrooperLinks::get().openTrooper(info, "s1", tutorial, target)) << allLines();
        CMTrooper* trooper = dynamic_cast<CMTrooper*>(hud->getChildByTag(1001));
        EXPECT_NE(trooper, nullptr) << allLines();
        if (trooper) {
            EXPECT_EQ(trooper->getZOrder(), 1001);
            // One child left means that the list and the detail panel are both gone. This also
            // asks that the HUD was empty before the call, so a test that loops has to clear it
            // between rounds.
            EXPECT_EQ(vmtest::childrenOf(hud).size(), 1u);
        }
        frame();
        return trooper;
    }
    // Until the slots have been filled (0.1 s after the tree was set).
    void fill() { stepSeconds(0.12f); }

    // Slots carry their troop id as tag, such as 7002, so the bound of 1000 drops other menu items
    // in the list. Before the fill the slots may be there without an icon.
    static std::vector<CCMenuItem*> slots(CMTrooper* trooper)
    {
        std::vector<CCMenuItem*> found;
        for (CCMenuItem* item : vmtest::findAll<CCMenuItem>(trooper->getListContent()))
            if (item->getTag() >= 1000)
                found.push_back(item);
        return found;
    }
    // Null when the tree has no slot for that troop; the callers use it for ids the tree is
    // expected to hold.
    static CCMenuItem* slot(CMTrooper* trooper, int tag)
    {
        for (CCMenuItem* item : slots(trooper))
            if (item->getTag() == tag)
                return item;
        return nullptr;
    }
    static std::set<int> slotTags(CMTrooper* trooper)
    {
        std::set<int> tags;
        for (CCMenuItem* item : slots(trooper))
            tags.insert(item->getTag());
        return tags;
    }
    // Two levels up from the item lies the node that holds the slot's other parts: tag 1 is the
    // mark of the selected slot, tag 2 the frame, tag 3 the count.
    static CCNode* containerOf(CCNode* slot) { return slot->getParent()->getParent(); }
    // The icon has no tag to go by; it is the child whose user object is a CCString. Null
    // therefore means that the slot has not been filled yet, which the tests use as their sign for
    // it.
    static CCSprite* iconOf(CCNode* slot)
    {
        for (CCNode* child : vmtest::childrenOf(slot))
            if (dynamic_cast<CCString*>(child->getUserObject()))
                return dynamic_cast<CCSprite*>(child);
        return nullptr;
    }
    // Adds at most one for each slot, however many models its icon holds, so the result can be
    // compared with the number of slots.
    static int modelsShown(CMTrooper* trooper)
    {
        int count = 0;
        for (CCMenuItem* item : slots(trooper))
            if (CCSprite* icon = iconOf(item))
                count += vmtest::findFirst<CCHierarchiesSprite>(icon) ? 1 : 0;
        return count;
    }
    // The panel's own buttons: 0 the title, 1 close, 2 confirm.
    static CCMenuItem* panelButton(CMTrooper* trooper, size_t index)
    {
        // Only menus directly under the panel are read. The slots' items lie deeper, inside the
        // list, and would otherwise shift the indexes. An index past the end gives null.
        std::vector<CCMenuItem*> items;
        for (CCNode* child : vmtest::childrenOf(trooper))
            if (dynamic_cast<CCMenu*>(child))
                for (CCNode* item : vmtest::childrenOf(child))
                    items.push_back(dynamic_cast<CCMenuItem*>(item));
        return index < items.size() ? items[index] : nullptr;
    }
    // A missing label gives a text that no expectation matches, so the check fails with a message
    // instead of crashing.
    static std::string labelOf(CCLabelTTF* label) { return label ? label->getString() : "<none>"; }
    // The panel's own labels, without the captions its buttons carry.
    // The labels the panel fills, in layout order: the buttons' captions and
    // the words the layout writes beside the figures are left out.
    static std::vector<CCLabelTTF*> panelLabels(CCNode* panel)
    {
        // The fixed words are recognised by their localized text, as the labels have nothing else
        // to tell them apart. A filled label that happened to hold one of these words would be
        // dropped as well.
        const std::set<std::string> words = {getLocalizedString("ui_attack"),
            getLocalizedString("ui_defence"), getLocalizedString("str_lb_build_speed")};
        std::vector<CCLabelTTF*> labels;
        for (CCLabelTTF* label : vmtest::findAll<CCLabelTTF>(panel))
            if (!dynamic_cast<CCMenuItem*>(label->getParent()) && !words.count(label->getString()))
                labels.push_back(label);
        return labels;
    }
    std::vector<ReturnPanel*> returnPanels() { return vmtest::findAll<ReturnPanel>(hud); }

    RecordingFlow flow;
    RecordingSamurai samurai;
    // Set by the first open() of a test, so that later calls leave the running server alone.
    bool started = false;
};

TEST_F(TrooperTest, TheTreeLayoutFollowsTheTroopLineAndItsSlotsFillAfterATenthOfASecond)
{
    // Troop 1002 is in the middle of its line, so its own id is not the first slot; 7001 has a
    // shorter tree of three slots with no locks.
    const struct {
        const char* tid;
        std::set<int> slots;  // after filling
        std::set<int> locked;
    } cases[] = {{"7001", {7001, 7002, 7003}, {}}, {"1002", {1001, 1002, 1003, 1004, 1005}, {1003, 1005}},
        {"3001", {3001, 3002, 3003, 3004, 3005}, {3004, 3005}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tid);
        CMTrooper* trooper = open(std::string(R"({"samuri": {"s1": {"tid": ")") + c.tid + "\"}}}");
        ASSERT_NE(trooper, nullptr);
        EXPECT_EQ(trooper->getCurrentTroopId(), c.tid);
        // Any slot that exists at this point must still be empty, which shows that the fill waits
        // for its delay.
        for (CCMenuItem* item : slots(trooper))
            EXPECT_EQ(iconOf(item), nullptr) << "filled before its time: " << item->getTag();
        fill();
        EXPECT_EQ(slotTags(trooper), c.slots);
        for (CCMenuItem* item : slots(trooper)) {
            SCOPED_TRACE(item->getTag());
            EXPECT_NE(iconOf(item), nullptr);
            EXPECT_EQ(item->getTarget(), trooper);
            // One frame node serves two purposes, the current troop and the locks. For 1002 it
            // shows on 1002, 1003 and 1005 and stays hidden on 1001 and 1004.
            CCNode* frame = containerOf(item)->getChildByTag(2);
            const bool current = std::to_string(item->getTag()) == c.tid;
            EXPECT_EQ(frame->isVisible(), current || c.locked.count(item->getTag()) > 0);
            // The picture and the single running action, the pulse, set the current troop's frame
            // apart from the frame of a locked slot.
            if (current) {
                CCSpriteFrame* selected = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(
                    "programmable_box_selected.png");
                EXPECT_TRUE(static_cast<CCSprite*>(frame)->isFrameDisplayed(selected));
                EXPECT_EQ(frame->numberOfRunningActions(), 1u);
            }
        }
        // The HUD is emptied for the next case, as open() expects to find the tree as its only
        // child.
        trooper->removeFromParentAndCleanup(true);
        hud->removeAllChildrenWithCleanup(true);
        frame();
    }
}

TEST_F(TrooperTest, SlotsCountTheNeededItemOverEveryEntryAndModelsComeOnePerFrame)
{
    CMTrooper* trooper = open();
    ASSERT_NE(trooper, nullptr);
    // The details model is built at once.
    EXPECT_NE(vmtest::findFirst<CCHierarchiesSprite>(trooper->getNodeIcon()), nullptr);
    // Frame by frame until the slots are filled: no model comes with them.
    for (int i = 0; i < 30 && !iconOf(slot(trooper, 7002)); ++i)
        frame();
    ASSERT_NE(iconOf(slot(trooper, 7002)), nullptr);
    // The frame that fills the slots may already build the first model, so one is allowed here,
    // but not more.
    EXPECT_LE(modelsShown(trooper), 1);
    const auto countOf = [&](int tag) {
        CCLabelBMFont* label =
            dynamic_cast<CCLabelBMFont*>(containerOf(slot(trooper, tag))->getChildByTag(3));
        return label ? std::string(label->getString()) : "<none>";
    };
    // The two entries of item 67002 hold one each and give 2; no entry matches the item for 7003,
    // so its slot shows 0 rather than nothing.
    EXPECT_EQ(countOf(7002), "2");
    EXPECT_EQ(countOf(7003), "0");
    int shown = modelsShown(trooper);
    const int total = static_cast<int>(slots(trooper).size());
    // With three slots this runs for six frames at most. The limit makes a queue that stalls end
    // in the failed comparison below instead of a loop without end.
    for (int i = 0; i < 2 * total && shown < total; ++i) {
        frame();
        const int now = modelsShown(trooper);
        EXPECT_LE(now - shown, 1) << "more than one model in a frame";
        shown = now;
    }
    EXPECT_EQ(shown, total);
    EXPECT_EQ(trooper->getIconQueue()->count(), 0u);
}

TEST_F(TrooperTest, ConfirmingUsesTheLaterEntryAndOnSuccessShowsTheNewTroop)
{
    CMTrooper* trooper = open();
    ASSERT_NE(trooper, nullptr);
    fill();
    tap(slot(trooper, 7002));
    EXPECT_EQ(trooper->getSelectedTroopId(), "7002");
    EXPECT_TRUE(containerOf(slot(trooper, 7002))->getChildByTag(1)->isVisible());
    EXPECT_FALSE(containerOf(slot(trooper, 7001))->getChildByTag(1)->isVisible());
    tap(panelButton(trooper, 2));
    // The child with tag 128 covers the panel while the request is out, and it has to be gone
    // again once the reply is in.
    ASSERT_NE(trooper->getChildByTag(128), nullptr);
    deliverReplies();
    ASSERT_EQ(gatewayRequests().size(), 1u);
    const vmtest::GatewayRequest request = gatewayRequests()[0];
    EXPECT_EQ(request.name, "backpack.use_item");
    // Both k1 and k2 would do; the panel sends the later one. The reply then has to remove k2 and
    // leave k1 as it was.
    EXPECT_EQ(request.params[0].stringOrEmpty(), "k2");
    EXPECT_EQ(request.params[1]["samurai_uuid"].stringOrEmpty(), "s1");

    EXPECT_FALSE(playerData()["item"]["k2"].holdsObject());
    EXPECT_TRUE(playerData()["item"]["k1"].holdsObject());
    EXPECT_EQ(playerData()["samuri"]["s1"]["tid"].stringOrEmpty(), "7002");
    ASSERT_FALSE(hud->messages.empty());
    EXPECT_EQ(hud->messages.back(), getLocalizedString("item_hint_069"));
    EXPECT_EQ(trooper->getCurrentTroopId(), "7002");
    EXPECT_EQ(trooper->getChildByTag(128), nullptr);
    // The new troop sets the tree anew, so its slots need the delay again. From 7002 on the line
    // shows 7002 and 7003 only; 7001 is no longer in it.
    fill();
    EXPECT_EQ(slotTags(trooper), (std::set<int> {7002, 7003}));
    EXPECT_EQ(labelOf(panelLabels(trooper)[0]), "忍者 2");
}

TEST_F(TrooperTest, AResultOfTwoIsAFailureAndTheTreeStaysAsItWas)
{
    // The samurai already is a 7001 and holds the item for that troop, so the request does go out
    // and the failure arrives with the reply.
    CMTrooper* trooper =
        open(R"({"samuri": {"s1": {"tid": "7001"}}, "item": {"k5": {"iid": "67001", "num": 1}}})");
    ASSERT_NE(trooper, nullptr);
    fill();
    tap(slot(trooper, 7001));
    tap(panelButton(trooper, 2));
    deliverReplies();
    frame();
    ASSERT_EQ(gatewayRequests().size(), 1u);
    // Found by type and not by tag, as the alert uses 1001, the same tag as the tree that stays
    // open under it.
    const auto alerts = vmtest::findAll<NUIAlert>(hud);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->getTag(), 1001);
    EXPECT_EQ(alerts[0]->getZOrder(), 1001);
    EXPECT_EQ(alerts[0]->getLabelText()->getString(), getLocalizedString("item_hint_096"));
    EXPECT_EQ(trooper->getParent(), hud);
    EXPECT_EQ(trooper->getCurrentTroopId(), "7001");
    EXPECT_TRUE(playerData()["item"]["k5"].holdsObject());
    EXPECT_EQ(trooper->getChildByTag(128), nullptr);
}

TEST_F(TrooperTest, WithoutTheItemTheHudSaysSoAndNothingIsSent)
{
    CMTrooper* trooper = open();
    ASSERT_NE(trooper, nullptr);
    fill();
    // The seed holds nothing for 7003, so the panel itself turns the player down: a message on the
    // HUD and no request.
    tap(slot(trooper, 7003));
    tap(panelButton(trooper, 2));
    frame();
    EXPECT_TRUE(gatewayRequests().empty());
    ASSERT_EQ(hud->messages.size(), 1u);
    EXPECT_EQ(hud->messages[0], getLocalizedString("item_hint_094"));
}

TEST_F(TrooperTest, LeavingOpensTheReturnPanelByTargetAndRefreshesTheListBelow)
{
    // A target of -1 leads to the samurai list, -2 to the vassal panel and 3, an index rather than
    // a marker, to the vassal list.
    const struct {
        int target;
        const char* file;
    } cases[] = {{-1, "menu_samuri_list"}, {-2, "menu_vassal"}, {3, "menu_vassal_list"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        CMTrooper* trooper = open(kSeed, false, c.target);
        ASSERT_NE(trooper, nullptr);
        fill();
        // Added after open(), which expects the list to have been taken away. It stands at tag
        // 1000, where the panel looks for a list to refresh as it leaves.
        CCNode* below = CCLayer::create();
        hud->addChild(below, 1000, 1000);
        // The recorder lives through all the cases, so it is emptied for the count of one below to
        // hold in each round.
        samurai.refreshed.clear();
        tap(panelButton(trooper, 1));
        frame();
        EXPECT_TRUE(vmtest::findAll<CMTrooper>(hud).empty());
        ASSERT_EQ(samurai.refreshed.size(), 1u);
        EXPECT_EQ(samurai.refreshed[0], below);
        const auto panels = returnPanels();
        ASSERT_EQ(panels.size(), 1u);
        EXPECT_EQ(panels[0]->getTag(), 1000);
        EXPECT_EQ(panels[0]->getZOrder(), 1000);
        EXPECT_EQ(labelOf(vmtest::findFirst<CCLabelTTF>(panels[0])), c.file);
        EXPECT_TRUE(flow.steps.empty());
        hud->removeAllChildrenWithCleanup(true);
        frame();
    }
}

TEST_F(TrooperTest, InTheTutorialPointersGuideAndAnyReplyLeavesForStepTwentyThree)
{
    CMTrooper* trooper = open(R"({"samuri": {"s1": {"tid": "7001"}}})", true, -1);
    ASSERT_NE(trooper, nullptr);
    fill();
    // In the tutorial tag 128 is already taken before any request: it holds the pointer, its child
    // with tag 0, which one action keeps moving.
    CCNode* shadow = trooper->getChildByTag(128);
    ASSERT_NE(shadow, nullptr);
    ASSERT_NE(shadow->getChildByTag(0), nullptr);
    EXPECT_EQ(shadow->getChildByTag(0)->numberOfRunningActions(), 1u);
    // The list is held still so that the slot the pointer shows cannot be scrolled away from under
    // it.
    EXPECT_FALSE(trooper->getListContent()->scrollEnabled);
    // Choosing the slot puts a new node in place of the first, now with the pointer for the next
    // thing to tap.
    tap(slot(trooper, 7002));
    CCNode* second = trooper->getChildByTag(128);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, shadow);
    EXPECT_EQ(second->getChildByTag(0)->numberOfRunningActions(), 1u);
    // No item is held, but the tutorial sends anyway, and the refusal closes
    // the panel all the same.
    tap(panelButton(trooper, 2));
    deliverReplies();
    frame();
    ASSERT_EQ(gatewayRequests().size(), 1u);
    EXPECT_EQ(gatewayRequests()[0].params[0].stringOrEmpty(), "");
    EXPECT_TRUE(vmtest::findAll<CMTrooper>(hud).empty());
    // The overlay takes tag and z-order 1, and it must be the very node that is passed on with
    // step 23.
    TutorialStandIn* tutorial = dynamic_cast<TutorialStandIn*>(hud->getChildByTag(1));
    ASSERT_NE(tutorial, nullptr);
    EXPECT_EQ(tutorial->getZOrder(), 1);
    ASSERT_EQ(flow.steps.size(), 1u);
    EXPECT_EQ(flow.steps[0], 23);
    EXPECT_EQ(flow.overlays[0], tutorial);
    // Target -1 would open the samurai list outside the tutorial; here the tutorial takes its
    // place and no return panel is opened.
    EXPECT_TRUE(returnPanels().empty());
}

TEST_F(TrooperTest, ATroopWithoutRowsShowsEmptyTextsAndTheRankZeroFrameAndAStillModelStandsStill)
{
    // No table row exists for 9999, yet the tree still opens: the unknown id takes the first slot,
    // followed by 7002 and 7003.
    CMTrooper* trooper = open(R"({"samuri": {"s1": {"tid": "9999"}}})");
    ASSERT_NE(trooper, nullptr);
    fill();
    EXPECT_EQ(slotTags(trooper), (std::set<int> {9999, 7002, 7003}));
    CCSpriteFrame* rankZero =
        CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("item___rare0.png");
    ASSERT_NE(rankZero, nullptr);
    EXPECT_TRUE(iconOf(slot(trooper, 9999))->isFrameDisplayed(rankZero));
    const auto labels = panelLabels(trooper);
    // Six labels are needed before the loop and the check after it may index them.
    ASSERT_GE(labels.size(), 6u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(labelOf(labels[i]), "") << i;
    // Without a skill the skill line says there is none.
    EXPECT_EQ(labelOf(labels[5]), "技能：无");
    EXPECT_EQ(vmtest::findFirst<CCHierarchiesSprite>(trooper->getNodeIcon()), nullptr);

    // A model whose animations have no "idle" shows, standing still.
    const fixtures::Bytes bytes = fixtures::readFile(getDownloadPath("anim/troop_line7.hanims"));
    // Both names are six characters long with their quotes, so the file keeps its length. The
    // search goes on from the replaced spot, which no longer matches, so the loop moves forward
    // and ends.
    std::string text(bytes.begin(), bytes.end());
    for (size_t at = text.find("\"idle\""); at != std::string::npos; at = text.find("\"idle\"", at))
        text.replace(at, 6, "\"walk\"");
    ASSERT_TRUE(fixtures::writeFile(getDownloadPath("anim/troop_still.hanims"), text));
    // The row is changed in the loaded table itself, so the next showTroop("7003") reads the
    // altered animation file.
    JsonValue* row = getRowById(DatModule::sharedDatModule()->_soldierBase["base"]["base"], "7003");
    ASSERT_NE(row, nullptr);
    (*row)["Hanims"] = "anim/troop_still.hanims";
    trooper->showTroop("7003");
    CCHierarchiesSprite* model = vmtest::findFirst<CCHierarchiesSprite>(trooper->getNodeIcon());
    ASSERT_NE(model, nullptr) << allLines();
    // The model is still built and shown, but without an "idle" to play it has no action running.
    EXPECT_EQ(model->numberOfRunningActions(), 0u);
    frames(3);
}

TEST_F(TrooperTest, ReplacingTheSceneWhileARequestIsOutEndsCleanly)
{
    CMTrooper* trooper = open();
    ASSERT_NE(trooper, nullptr);
    fill();
    tap(slot(trooper, 7002));
    tap(panelButton(trooper, 2));
    // The scene is replaced between the request and its reply, so the reply comes in when the
    // panel's screen is no longer the running one.
    run(CCLayer::create());
    deliverReplies();
    frames(3);
    // The counter is used here instead of a search under the HUD, which left with the old scene.
    EXPECT_EQ(ReturnPanel::made, 0);
    EXPECT_TRUE(flow.steps.empty());
}

TEST_F(TrooperTest, AnItemsReplyAfterThePanelLeftTouchesNothingFreed)
{
    // Each way of leaving needs a fresh HUD in a scene of its own, as the round before may have
    // ended with its scene replaced.
    const auto opened = [this]() -> CCNode* {
        hud = citytest::HudStandIn::make();
        run(hud);
        return open();
    };
    // The later entry chosen and confirmed.
    const auto confirmed = [this](CCNode* panel) {
        auto* trooper = static_cast<CMTrooper*>(panel);
        fill();
        tap(slot(trooper, 7002));
        tap(panelButton(trooper, 2));
    };
    // Calls the close handler directly, with no sender, while the request from the confirm is
    // still waiting for its reply.
    const auto close = [](CCNode* panel) { static_cast<CMTrooper*>(panel)->onButtonCloseForm(nullptr); };
    sweepLateReplies({
        {"an item used, the panel closed", "backpack.use_item", opened, confirmed, close},
        {"an item used, the screen gone", "backpack.use_item", opened, confirmed, leaveScene()},
    });
}

TEST_F(TrooperTest, ADragThatStartsOnASlotScrollsTheTree)
{
    CMTrooper* trooper = open();
    ASSERT_NE(trooper, nullptr);
    fill();
    // The drag has to be tried outside the tutorial, where the list's scrolling is switched off.
    expectRowButtonDragsList(trooper->getListContent(), CCPoint(0, 100));
}

}  // namespace
