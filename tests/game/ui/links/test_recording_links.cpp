// The tests' recording links: one per link header, reached through the
// link slots as the features reach them, recording each operation with its
// arguments, answering as configured, and putting back what was installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/CCNode.h"
#include "support/recording_links.h"

using namespace engine;
using JsonBox::JsonValue;
using vmtest::LinkCall;
using vmtest::LinkRecord;

namespace {

// Every header of game/ui/links/ but the base has its recorder.
TEST(RecordingLinks, EveryLinkHeaderHasARecorder)
{
    // The expected names come from the directory on disk rather than from a list kept here, so a
    // link header added without an entry in kRecordedLinks fails the test, and so does an entry
    // whose header is gone.
    std::vector<std::string> headers;
    for (const auto& entry :
        std::filesystem::directory_iterator(std::string(VM_SOURCE_DIR) + "/game/ui/links")) {
        const std::string stem = entry.path().stem().string();
        // The extension check keeps a source file standing beside its header from adding the same
        // stem a second time.
        if (entry.path().extension() == ".h" && stem != "FeatureLink")
            headers.push_back(stem);
    }
    // directory_iterator gives its entries in no specified order, so both lists are sorted before
    // they are compared. The comparison goes element by element, so a name entered twice in
    // kRecordedLinks fails too.
    std::sort(headers.begin(), headers.end());
    std::vector<std::string> recorded(std::begin(vmtest::kRecordedLinks), std::end(vmtest::kRecordedLinks));
    std::sort(recorded.begin(), recorded.end());
    EXPECT_EQ(headers, recorded);
}

// A table drives one loop. Each row makes its call twice through the slot: once with the default
// answer, to check what was logged, and once after that operation has been told to answer no.
TEST(RecordingLinks, EachOperationIsRecordedWithItsArgumentsThroughTheSlots)
{
    // Has to stay alive for the whole test: the calls find the recorders through the slots, and
    // the rows keep pointers to its members.
    vmtest::RecordingLinks links;
    // Made with new and not autoreleased, so the test owns one reference to each node and gives it
    // up at the end. Two nodes let a row show that the order of the object arguments is kept.
    CCNode* a = new CCNode();
    CCNode* b = new CCNode();
    struct Case {
        const char* operation;
        // Deferred, so building the table records nothing. The lambdas capture the nodes and the
        // JSON by reference and must run while those are alive.
        std::function<bool()> call;  // through the slot; what it answered
        // Several rows share one recorder, so its log grows from row to row and the loop has to
        // compare against the size before the call.
        const LinkRecord* record;
        // Object arguments in the order they were passed, with a null kept in its place:
        // setBattleRewards(a, json, nullptr) gives {a, nullptr}, and openAnnouncement(b, a, ...)
        // gives {b, a}.
        std::vector<CCObject*> objects;
        // The remaining arguments as text, in order: true becomes "true", 0.5f becomes "0.5", and
        // an enumerator is written as its number, so SamuraiListTutorial::Merge is expected as
        // "2".
        std::vector<std::string> values;
    };
    // The source has spaces that the expected {"iid":3,"num":[1,2]} lacks, so the rows check the
    // value written out again in compact form, not the text it was parsed from.
    const JsonValue json = JsonValue::parseString(R"({"iid": 3, "num": [1, 2]})");
    const Case cases[] = {
        {"setResumeTutorialOnLevelMap", [] { return BattleLinks::get().setResumeTutorialOnLevelMap(true); },
            &links.battle, {}, {"true"}},
        {"showLevelResult", [&] { return BattleLinks::get().showLevelResult(a); }, &links.battle, {a}, {}},
        {"openPanel", [] { return CityLinks::get().openPanel("menu_bag.ccbi"); }, &links.city, {},
            {"menu_bag.ccbi"}},
        {"isCityHud", [&] { return CityLinks::get().isCityHud(a); }, &links.city, {a}, {}},
        {"resumeTutorial", [&] { return CityLinks::get().resumeTutorial(a); }, &links.city, {a}, {}},
        {"showNextEntryDialog", [&] { return CityLinks::get().showNextEntryDialog(a); }, &links.city, {a},
            {}},
        {"refreshMainForm", [&] { return CityLinks::get().refreshMainForm(a, false); }, &links.city, {a},
            {"false"}},
        {"layoutUsername", [&] { return CityLinks::get().layoutUsername(a); }, &links.city, {a}, {}},
        {"hideNewBadge", [&] { return CityLinks::get().hideNewBadge(a); }, &links.city, {a}, {}},
        {"playLevelUpEffect", [&] { return CityLinks::get().playLevelUpEffect(a); }, &links.city, {a}, {}},
        {"playRevealAnimation", [&] { return CityLinks::get().playRevealAnimation(a); }, &links.city, {a},
            {}},
        {"unlockMainFormButton", [&] { return CityLinks::get().unlockMainFormButton(a, 4, 0.5f); },
            &links.city, {a}, {"4", "0.5"}},
        {"refreshBuildingTimers", [&] { return CityLinks::get().refreshBuildingTimers(a); }, &links.city, {a},
            {}},
        {"setAccelerateBuildingKey",
            [&] { return EquipmentLinks::get().setAccelerateBuildingKey(a, "house"); }, &links.equipment, {a},
            {"house"}},
        {"setTechBuildingType", [&] { return EquipmentLinks::get().setTechBuildingType(a, 3); },
            &links.equipment, {a}, {"3"}},
        {"setFamilyMarkComposeAnimationManager",
            [&] { return EquipmentLinks::get().setFamilyMarkComposeAnimationManager(a, nullptr); },
            &links.equipment, {a, nullptr}, {}},
        {"runTutorialStep", [&] { return FlowLinks::get().runTutorialStep(a, 12); }, &links.flow, {a},
            {"12"}},
        {"setTutorialHostPanel", [&] { return FlowLinks::get().setTutorialHostPanel(a, b); }, &links.flow,
            {a, b}, {}},
        {"setAchievementTutorialMode",
            [&] { return RewardsLinks::get().setAchievementTutorialMode(a, true); }, &links.rewards, {a},
            {"true"}},
        {"setFeedbackRewardStartPage", [&] { return RewardsLinks::get().setFeedbackRewardStartPage(a, 2); },
            &links.rewards, {a}, {"2"}},
        {"setBattleRewards", [&] { return RewardsLinks::get().setBattleRewards(a, json, nullptr); },
            &links.rewards, {a, nullptr}, {R"({"iid":3,"num":[1,2]})"}},
        {"setSamuraiListTutorialMode",
            [&] { return SamuraiLinks::get().setSamuraiListTutorialMode(a, SamuraiListTutorial::Merge); },
            &links.samurai, {a}, {"2"}},
        {"setFormationTutorialMode", [&] { return SamuraiLinks::get().setFormationTutorialMode(a, true); },
            &links.samurai, {a}, {"true"}},
        {"setStationBuildingType", [&] { return SamuraiLinks::get().setStationBuildingType(a, "barrack"); },
            &links.samurai, {a}, {"barrack"}},
        {"refreshSamuraiList", [&] { return SamuraiLinks::get().refreshSamuraiList(a); }, &links.samurai, {a},
            {}},
        {"setUserInfoCorpData", [&] { return SamuraiLinks::get().setUserInfoCorpData(a, json); },
            &links.samurai, {a}, {R"({"iid":3,"num":[1,2]})"}},
        {"setUserInfoParentForm", [&] { return SamuraiLinks::get().setUserInfoParentForm(a, b); },
            &links.samurai, {a, b}, {}},
        {"setStoreTutorialPart",
            [&] { return ShopLinks::get().setStoreTutorialPart(a, StoreTutorial::Item); }, &links.shop, {a},
            {"1"}},
        {"showStoreTutorialArrow", [&] { return ShopLinks::get().showStoreTutorialArrow(a); }, &links.shop,
            {a}, {}},
        {"setBagRewardTutorialMode", [&] { return ShopLinks::get().setBagRewardTutorialMode(a, false); },
            &links.shop, {a}, {"false"}},
        {"setStoreTutorialMode", [&] { return ShopLinks::get().setStoreTutorialMode(a, true); }, &links.shop,
            {a}, {"true"}},
        {"setStoreTab", [&] { return ShopLinks::get().setStoreTab(a, 2); }, &links.shop, {a}, {"2"}},
        {"openAnnouncement", [&] { return SocialLinks::get().openAnnouncement(b, a, 7, 8, json, "News", 1); },
            &links.social, {b, a}, {"7", "8", R"({"iid":3,"num":[1,2]})", "News", "1"}},
        {"setAnnouncementBoardId", [&] { return SocialLinks::get().setAnnouncementBoardId(a, "b12"); },
            &links.social, {a}, {"b12"}},
        {"setRevoltPlayerInfo", [&] { return SocialLinks::get().setRevoltPlayerInfo(a, json, 0); },
            &links.social, {a}, {R"({"iid":3,"num":[1,2]})", "0"}},
        {"openTrooper", [&] { return TrooperLinks::get().openTrooper(a, "s_07", true, -2); }, &links.trooper,
            {a}, {"s_07", "true", "-2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        // For example, openPanel starts with an empty city log, while isCityHud, the next city
        // row, starts with the two calls openPanel left there.
        const size_t before = c.record->calls().size();
        // With nothing configured for the operation, a recorder answers yes.
        EXPECT_TRUE(c.call());
        // Fatal, because back() on an empty log would be undefined.
        ASSERT_EQ(c.record->calls().size(), before + 1);
        // Inspected before the operation is called again, since another entry may move the log's
        // storage and leave this reference dangling.
        const LinkCall& call = c.record->calls().back();
        EXPECT_EQ(call.operation, c.operation);
        EXPECT_EQ(call.objects, c.objects);
        EXPECT_EQ(call.values, c.values);
        // The configured answer, for this operation only.
        const_cast<LinkRecord*>(c.record)->answer(c.operation, false);
        // The refusal stays with the named operation: later rows on the same recorder still expect
        // yes from their first call.
        EXPECT_FALSE(c.call());
        // A call that is answered no is logged like the others, hence two entries.
        EXPECT_EQ(c.record->count(c.operation), 2u);
    }
    // Gives up the references taken by new, after the last lambda that uses the nodes has run.
    a->release();
    b->release();
}

TEST(RecordingLinks, TheAnswersThatAreNoYesOrNoComeFromTheLinksMembers)
{
    vmtest::RecordingLinks links;
    CCNode* core = new CCNode();
    CCNode* unit = new CCNode();
    // The null entry shows that the list is handed back as it was set, without dropping empty
    // places.
    links.city.units[core] = {unit, nullptr};
    links.city.keys[unit] = "dojo";
    // One rectangle serves the recorder as a whole; unlike the units and keys, it is not looked up
    // by node.
    links.city.spriteRect = CCRect(1, 2, 30, 40);

    EXPECT_EQ(CityLinks::get().buildingUnits(core), (std::vector<CCNode*> {unit, nullptr}));
    // A node without an entry gives an empty list, and below an empty key, rather than a failure.
    EXPECT_TRUE(CityLinks::get().buildingUnits(unit).empty());
    EXPECT_EQ(CityLinks::get().buildingKeyOf(unit), "dojo");
    EXPECT_EQ(CityLinks::get().buildingKeyOf(core), "");
    CCRect rect;
    EXPECT_TRUE(CityLinks::get().getSpriteRect(unit, &rect));
    EXPECT_TRUE(rect.equals(CCRect(1, 2, 30, 40)));
    // Told to answer no, it leaves the caller's rectangle alone.
    links.city.answer("getSpriteRect", false);
    CCRect untouched(9, 9, 9, 9);
    // The return value is what tells the caller whether the rectangle was filled in; the odd
    // starting value would reveal a write.
    EXPECT_FALSE(CityLinks::get().getSpriteRect(unit, &untouched));
    EXPECT_TRUE(untouched.equals(CCRect(9, 9, 9, 9)));
    // Lookups that missed and the refused getSpriteRect are logged too, in call order, which makes
    // six entries.
    EXPECT_EQ(links.city.operations(),
        (std::vector<std::string> {"buildingUnits", "buildingUnits", "buildingKeyOf", "buildingKeyOf",
            "getSpriteRect", "getSpriteRect"}));
    // callsOf keeps the order of the calls, so index 0 is the lookup for unit and not the later
    // one for core.
    EXPECT_EQ(links.city.callsOf("buildingKeyOf")[0].node(), unit);
    links.city.forget();
    EXPECT_TRUE(links.city.calls().empty());
    core->release();
    unit->release();
}

TEST(RecordingLinks, TheLinkInstalledBeforeComesBack)
{
    // The baseline for the check at the end: this test relies on earlier ones having emptied the
    // slot.
    EXPECT_FALSE(CityLinks::isInstalled());
    {
        // Fills the city slot alone, so the scope inside can show both cases: a slot that was
        // occupied and slots that were empty.
        vmtest::Installed<vmtest::RecordingCityLink> outer;
        EXPECT_EQ(&CityLinks::get(), &outer);
        {
            vmtest::RecordingLinks links;
            EXPECT_EQ(&CityLinks::get(), &links.city);
            EXPECT_EQ(&TrooperLinks::get(), &links.trooper);
            // Goes to the inner recorder. The outer log, found empty afterwards, proves that an
            // installed link replaces the earlier one instead of passing calls on to it.
            CityLinks::get().hideNewBadge(nullptr);
        }
        EXPECT_EQ(&CityLinks::get(), &outer);
        EXPECT_TRUE(outer.calls().empty());
        // Nothing was in the trooper slot before the inner scope, so putting back what was there
        // leaves it empty.
        EXPECT_FALSE(TrooperLinks::isInstalled());
    }
    EXPECT_FALSE(CityLinks::isInstalled());
}

}  // namespace
