// A feature's introduction: the save request on entering and its reply (kept
// even after closing), paging within the chapter, the defeat page's jumps
// and a page whose picture cannot be read, on the city HUD against the
// in-process development server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "game/city/buildings/hq_panel_test.h"
#include "game/foundation/data/TableLookups.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelNodes.h"

using namespace engine;
using hqtest::HqPanelTest;
using hqtest::standInClass;
using JsonBox::JsonValue;

namespace {

// Drives the feature introduction through its life on the HUD: a test starts the server, show()
// loads the panel, gives it a key and adds it, and that entry sends the save request.
// deliverReplies() then brings the answer, so checks placed before it see the waiting state and
// checks after it the settled one. The page id, text, picture and three buttons are read back
// after entering or after taps, and jump() digs the defeat page's items out of its picture. Tests
// that show several introductions take each one off the HUD, or make a new screen, before the
// next.
class IntroductionTest : public HqPanelTest {
protected:
    // The introduction of `key` as an opener adds it: on the HUD at z and tag 1001.
    CMTutorialSingleFunc* show(const std::string& key)
    {
        CMTutorialSingleFunc* intro = loadPanel<CMTutorialSingleFunc>(CMTutorialSingleFunc::kLayoutFile);
        // EXPECT rather than ASSERT, because a fatal assertion can only stand in a function
        // returning void. The null is handed on, and each caller stops at its own ASSERT_NE.
        EXPECT_NE(intro, nullptr) << allLines();
        if (!intro)
            return nullptr;
        // The key has to be set before addChild, since entering sends the request that names it.
        intro->setFeatureKey(key);
        // Entering sends at once; no frame is stepped, so the reply is still out.
        hud->addChild(intro, 1001, 1001);
        return intro;
    }
    // Matches all three buttons exactly, so a button that is on when it should be off fails as
    // well. On the first of two pages that is (false, true, false), on the last (true, false,
    // true).
    static bool arrows(CMTutorialSingleFunc* intro, bool previous, bool next, bool close)
    {
        return intro->getMenuItemPrevious()->isEnabled() == previous &&
            intro->getMenuItemNext()->isEnabled() == next &&
            intro->getMenuItemCloseForm()->isEnabled() == close;
    }
    // The defeat page's jump under `tag`.
    static CCMenuItem* jump(CMTutorialSingleFunc* intro, int tag)
    {
        CCNode* page = intro->getContentPanel()->getChildByTag(CMTutorialSingleFunc::kPageTag);
        // The holder on the page and the item inside it carry the same tag, hence two lookups with
        // one number. A missing page, a missing holder or a child that is no menu item all give
        // null, which callers must rule out before using the result.
        CCNode* holder = page ? page->getChildByTag(tag) : nullptr;
        return holder ? dynamic_cast<CCMenuItem*>(holder->getChildByTag(tag)) : nullptr;
    }
};

TEST_F(IntroductionTest, EnteringSavesTheFeatureUnderTheOverlayAndTheReplyRecordsIt)
{
    startServer();
    CMTutorialSingleFunc* intro = show("dojo");
    ASSERT_NE(intro, nullptr);
    // The overlay under tag 128 can be seen only before deliverReplies(); the same lookup gives
    // null once the reply is in.
    CCNode* overlay = intro->getChildByTag(128);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->getZOrder(), 1);
    EXPECT_EQ(intro->getPageId(), 2004001);
    EXPECT_EQ(textOf(intro->getLabelDesc()), getLocalizedString("tutorail_2004001"));
    EXPECT_NE(intro->getVList()->getChildByTag(CMTutorialSingleFunc::kPageTag), nullptr);
    EXPECT_TRUE(arrows(intro, false, false, true)) << "a one-page chapter closes at once";

    deliverReplies();
    // Comparing the whole list also proves that entering sent one request and nothing else.
    EXPECT_EQ(sent(), std::vector<std::string> {R"(["tutorial.save_progress",{"dojo":1}])"});
    EXPECT_EQ(intro->getChildByTag(128), nullptr);
    EXPECT_EQ(playerData()["tutorial"]["dojo"].intOrZero(), 1);
}

TEST_F(IntroductionTest, PagesTurnWithinTheChapterOnly)
{
    startServer();
    CMTutorialSingleFunc* intro = show("blacksmith");
    ASSERT_NE(intro, nullptr);
    deliverReplies();
    EXPECT_TRUE(arrows(intro, false, true, false));
    CCNode* first = intro->getVList()->getChildByTag(CMTutorialSingleFunc::kPageTag);
    ASSERT_NE(first, nullptr);
    // Turning the page drops the old picture, so this reference keeps it alive for the getParent()
    // check below. The release() after that check balances it.
    first->retain();
    tap(intro->getMenuItemNext());
    EXPECT_EQ(intro->getPageId(), 2003002);
    EXPECT_EQ(textOf(intro->getLabelDesc()), getLocalizedString("tutorail_2003002"));
    // Closing is enabled on the chapter's last page, not on the first of two.
    EXPECT_TRUE(arrows(intro, true, false, true));
    EXPECT_EQ(first->getParent(), nullptr) << "the previous picture is gone";
    EXPECT_NE(intro->getVList()->getChildByTag(CMTutorialSingleFunc::kPageTag), nullptr);
    first->release();
    tap(intro->getMenuItemPrevious());
    EXPECT_EQ(intro->getPageId(), 2003001);
    EXPECT_TRUE(arrows(intro, false, true, false));
}

TEST_F(IntroductionTest, TheResearchChaptersNextButtonLeadsToTheirSecondPage)
{
    // Both pages of each chapter need their layouts written before show(), or the picture checks
    // below would find nothing under the page tag.
    writeGamePanels("title",
        {"tutorial_item2002001", "tutorial_item2002002", "tutorial_item2005001", "tutorial_item2005002"});
    startServer();
    for (const char* key : {"lab", "templechurch"}) {
        SCOPED_TRACE(key);
        CMTutorialSingleFunc* intro = show(key);
        ASSERT_NE(intro, nullptr);
        deliverReplies();
        const int first = intro->getPageId();
        EXPECT_TRUE(arrows(intro, false, true, false));
        tap(intro->getMenuItemNext());
        // Page ids within a chapter are consecutive, so a first page 2002001 leads to 2002002.
        EXPECT_EQ(intro->getPageId(), first + 1);
        EXPECT_FALSE(textOf(intro->getLabelDesc()).empty());
        EXPECT_NE(intro->getVList()->getChildByTag(CMTutorialSingleFunc::kPageTag), nullptr);
        EXPECT_TRUE(arrows(intro, true, false, true));
        // Closing takes the introduction off the HUD, which frees tag 1001 for the next key.
        tap(intro->getMenuItemCloseForm());
        EXPECT_EQ(intro->getParent(), nullptr);
    }
}

TEST_F(IntroductionTest, ThePagesTextsLeadEvenWhereAPictureCannotBeRead)
{
    startServer();
    // The arena's page has a text but no layout file here.
    CMTutorialSingleFunc* intro = show("arena");
    ASSERT_NE(intro, nullptr);
    // No reply is delivered here: the page, its text and the buttons are set on entering, without
    // waiting for the save.
    EXPECT_EQ(intro->getPageId(), 2006001);
    EXPECT_EQ(intro->getVList()->getChildByTag(CMTutorialSingleFunc::kPageTag), nullptr);
    EXPECT_EQ(textOf(intro->getLabelDesc()), getLocalizedString("tutorail_2006001"));
    EXPECT_TRUE(arrows(intro, false, false, true));
}

TEST_F(IntroductionTest, TheDefeatPagesJumpsFollowTheBuildings)
{
    startServer();
    // A building counts from level 1: in the second case the blacksmith at level 0 leaves the
    // forge jump (tag 40) off, while the lab at level 2 turns the research jump (tag 50) on. An
    // absent building counts as not built.
    const struct {
        const char* city;
        bool forge;
        bool research;
    } cases[] = {
        {R"({})", false, false},
        {R"({"blacksmith": {"lv": 0}, "lab": {"lv": 2}})", false, true},
        {R"({"blacksmith": {"lv": 1}})", true, false},
    };
    for (const auto& c : cases) {
        // Replaces the whole city, so no building is left over from the case before, and does so
        // before show() builds the page.
        playerData()["city"] = JsonValue::parseString(c.city);
        CMTutorialSingleFunc* intro = show("defeated");
        ASSERT_NE(intro, nullptr);
        deliverReplies();
        EXPECT_EQ(intro->getPageId(), CMTutorialSingleFunc::kDefeatPage);
        EXPECT_EQ(textOf(intro->getTitle()), getLocalizedString("str_lb_death_info"));
        EXPECT_FALSE(intro->getMenuItemPrevious()->isEnabled()) << "its page number is 0";
        ASSERT_NE(jump(intro, 40), nullptr) << allLines();
        ASSERT_NE(jump(intro, 50), nullptr);
        EXPECT_EQ(jump(intro, 40)->isEnabled(), c.forge) << c.city;
        EXPECT_EQ(jump(intro, 50)->isEnabled(), c.research) << c.city;
        // This jump stays on in every case, even with an empty city.
        EXPECT_TRUE(jump(intro, 10)->isEnabled());
        intro->removeFromParentAndCleanup(true);
    }
}

TEST_F(IntroductionTest, TheDefeatPagesFiveJumpsStandApartOnItsPictureAndShowWhenTheyAreOff)
{
    startServer();
    playerData()["city"] = JsonValue::parseString(R"({"lab": {"lv": 1}})");
    CMTutorialSingleFunc* intro = show("defeated");
    ASSERT_NE(intro, nullptr);
    deliverReplies();
    CCNode* page = intro->getContentPanel()->getChildByTag(CMTutorialSingleFunc::kPageTag);
    ASSERT_NE(page, nullptr) << allLines();
    const CCRect picture = panelcheck::largestPicture(page);
    // Without a real picture to measure against, the inside checks below would say nothing about
    // the layout.
    ASSERT_GT(picture.size.width, 0.0f);
    const int tags[] = {10, 20, 30, 40, 50};
    std::vector<CCRect> boxes;
    for (int tag : tags) {
        CCMenuItem* item = jump(intro, tag);
        ASSERT_NE(item, nullptr) << tag;
        boxes.push_back(panelcheck::screenBox(item));
        EXPECT_TRUE(panelcheck::inside(boxes.back(), picture))
            << tag << " " << panelcheck::formatRect(boxes.back()) << " outside "
            << panelcheck::formatRect(picture);
    }
    // Starting b at a + 1 compares each pair once and no box with itself: five boxes make ten
    // pairs.
    for (std::size_t a = 0; a < boxes.size(); ++a)
        for (std::size_t b = a + 1; b < boxes.size(); ++b)
            EXPECT_FALSE(panelcheck::touches(boxes[a], boxes[b]))
                << tags[a] << " " << panelcheck::formatRect(boxes[a]) << " over " << tags[b] << " "
                << panelcheck::formatRect(boxes[b]);
    // The forge's jump is off without a blacksmith, and looks it.
    CCMenuItemImage* forge = dynamic_cast<CCMenuItemImage*>(jump(intro, 40));
    ASSERT_NE(forge, nullptr);
    EXPECT_FALSE(forge->isEnabled());
    EXPECT_NE(forge->getDisabledImage(), nullptr);
    // The null test is repeated because the EXPECT above does not stop the test.
    EXPECT_TRUE(forge->getDisabledImage() && forge->getDisabledImage()->isVisible());
    EXPECT_FALSE(forge->getNormalImage()->isVisible());
}

TEST_F(IntroductionTest, TheResearchJumpOpensTheLaboratorysResearchInItsPlace)
{
    startServer();
    // Level 1 is enough to turn the research jump on, so the tap below is answered.
    playerData()["city"]["lab"]["lv"] = 1;
    CMTutorialSingleFunc* intro = show("defeated");
    ASSERT_NE(intro, nullptr);
    deliverReplies();
    ASSERT_NE(jump(intro, 50), nullptr);
    tap(jump(intro, 50));
    // The research panel takes over the introduction's tag and z order, so the lookup that would
    // have found the introduction now finds its successor.
    CCNode* research = hud->getChildByTag(1001);
    ASSERT_EQ(standInClass(research), "MTempleTech") << allLines();
    EXPECT_EQ(research->getZOrder(), 1001);
    ASSERT_EQ(hqEquipment.techTypes.size(), 1u);
    // The one recorded call must name the very node now on the HUD, together with type 1.
    EXPECT_EQ(hqEquipment.techTypes[0].first, research);
    EXPECT_EQ(hqEquipment.techTypes[0].second, 1);
    EXPECT_EQ(intro->getParent(), nullptr);
}

TEST_F(IntroductionTest, ARefusedSaveShowsTheErrorAndLeavesTheRecordUnset)
{
    startServer();
    // The refusing handler is set before show(), because entering already sends the request.
    handleRequest("tutorial.save_progress",
        [](devserver::GatewayContext&) { return JsonValue::parseString(R"({"result": 0})"); });
    CMTutorialSingleFunc* intro = show("lab");
    ASSERT_NE(intro, nullptr);
    deliverReplies();
    // The error box is a child of the introduction itself, not of the HUD, so the introduction is
    // still there beneath it.
    NUIAlert* box = dynamic_cast<NUIAlert*>(intro->getChildByTag(1));
    ASSERT_NE(box, nullptr) << allLines();
    EXPECT_EQ(box->getZOrder(), 1);
    EXPECT_EQ(textOf(box->getLabelText()), getLocalizedString("item_hint_008"));
    // A refusal has to lift the overlay just as a success does, or the introduction would stay
    // covered.
    EXPECT_EQ(intro->getChildByTag(128), nullptr);
    EXPECT_EQ(playerData()["tutorial"]["lab"].intOrZero(), 0);
}

TEST_F(IntroductionTest, ASavesReplyAfterTheIntroductionLeftTouchesNothingFreed)
{
    startServer();
    // Entering sends: the introduction is placed on a new screen.
    const auto shown = [this]() -> CCNode* {
        // Each run gets its own screen, since the one before may have been left or its
        // introduction closed.
        makeScreen();
        return show("dojo");
    };
    // Nothing is left to do at this step: showing the introduction has already sent the request.
    const auto entered = [](CCNode*) {};
    const auto close = [](CCNode* intro) {
        // Calls the close handler directly, so closing does not depend on a tap reaching the
        // button while the reply is still out.
        static_cast<CMTutorialSingleFunc*>(intro)->onButtonCloseForm(nullptr);
    };
    // Two ways to lose the introduction before its reply: it closes while the screen stays, or the
    // whole screen goes with it.
    sweepLateReplies({
        {"the feature seen, the introduction closed", "tutorial.save_progress", shown, entered, close},
        {"the feature seen, the screen gone", "tutorial.save_progress", shown, entered, leaveScene()},
    });
}

}  // namespace
