// The title's options menu and what it opens (volumes, help pages, about),
// on the title scene as the player reaches them, from the game's own
// layouts and string table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/platform/SimpleAudioEngine.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControlButton.h"
#include "engine/ui/CCControlSlider.h"
#include "game/flow/boot/TitleLayer.h"
#include "game/flow/flow_test.h"
#include "game/flow/options/AboutLayer.h"
#include "game/flow/options/HelpLayer.h"
#include "game/flow/options/OptionsLayer.h"
#include "game/flow/options/VolumnLayer.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/desktop/DesktopUrlOpener.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoading.h"
#include "support/window_input.h"
#include "tools/fixtures/Files.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

// The menu's buttons in the order the layout lists them.
enum Button { kVolume, kHelp, kAbout, kOtherGame, kClose };

// Each test starts from a title entered through openMenu, taps items of the menu found there and
// then looks at the title's direct children to see which panels came or went. The URL opener is
// static state shared with other tests, so SetUp changes it and TearDown puts it back.
class TitleOptionsTest : public flowtest::FlowTest {
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before going on.
        if (HasFatalFailure())
            return;
        // With the hand-off disabled, a test reads the addresses back from openedUrls. The list is
        // emptied as well, because a test compares it whole.
        DesktopUrlOpener::setHandOff(false);
        DesktopUrlOpener::clearOpenedUrls();
        // The route script has to be in place before openMenu enters the title.
        writeRouter(routerScript());
    }
    void TearDown() override
    {
        // The base goes first, so an address recorded while it tears down is still dropped by the
        // clearing that follows.
        FlowTest::TearDown();
        DesktopUrlOpener::clearOpenedUrls();
        DesktopUrlOpener::setHandOff(true);
    }

    // The title with its options menu open, as its option button opens it.
    OptionsLayer* openMenu()
    {
        // Every call enters the title again, so a test calling this twice must fetch its menu and
        // panels anew. Failures are added without aborting, since ASSERT macros cannot be used in
        // a function that returns a value; callers must check for null themselves.
        TitleLayer* layer = enterTitle();
        if (!layer) {
            ADD_FAILURE() << allLines();
            return nullptr;
        }
        tap(layer->getButtonOption());
        frame();
        // A child under the tag that is not an OptionsLayer also counts as no menu, because the
        // cast then gives null.
        auto* menu = dynamic_cast<OptionsLayer*>(layer->getChildByTag(TitleLayer::kPanelTag));
        if (!menu)
            ADD_FAILURE() << "no options menu\n" << allLines();
        return menu;
    }
    // Picks an image item by its position in the search result, which for the options menu matches
    // the Button enumerators. For other panels the tests pass plain positions. The index must not
    // be negative; one past the end gives null.
    static CCMenuItemImage* button(CCNode* panel, int index)
    {
        const std::vector<CCMenuItemImage*> items = vmtest::findAll<CCMenuItemImage>(panel);
        return index < static_cast<int>(items.size()) ? items[index] : nullptr;
    }
    // What the title holds above its menu, under the panels' tag.
    template <class T> std::vector<T*> above() const
    {
        // Looks at direct children only and keeps their order in the title's array. The menu
        // itself is included when T fits it: with a page open, a search for PanelBinding gives the
        // menu first and the page second, while a search for VolumnLayer gives only the page.
        std::vector<T*> found;
        CCArray* children = title() ? title()->getChildren() : nullptr;
        CCObject* each = nullptr;
        CCARRAY_FOREACH(children, each)
        {
            if (T* typed = dynamic_cast<T*>(each))
                found.push_back(typed);
        }
        return found;
    }
    // The string table as the game's, with the page texts replaced by
    // `pages` (id, text).
    void writePageTexts(const std::vector<std::pair<int, std::string>>& pages)
    {
        // Call this before openMenu, so that the title is entered with the rewritten table. Rows
        // that are not page texts are carried over, since the title and its panels need their
        // strings too.
        const fixtures::Bytes bytes = fixtures::readFile(dir.file("json/stringlist.json"));
        JsonValue strings = JsonValue::parseString(std::string(bytes.begin(), bytes.end()));
        JsonBox::JsonArray kept;
        for (const JsonValue& row : strings["StringList"]["String"].arrayOrEmpty())
            if (row["ID"].stringOrEmpty().rfind("tutorail_", 0) != 0)
                kept.push_back(row);
        for (const auto& page : pages) {
            JsonValue row;
            // The prefix must be spelled exactly as in the table, because rows are both dropped
            // and looked up by it. Page 2003001 becomes "tutorail_2003001".
            row["ID"] = "tutorail_" + std::to_string(page.first);
            row["string_sc"] = page.second;
            kept.push_back(row);
        }
        strings["StringList"]["String"] = JsonValue(kept);
        // A failed write leaves only this helper; the calling test is marked as failed but runs
        // on.
        ASSERT_TRUE(fixtures::writeFile(dir.file("json/stringlist.json"), strings.toCompactString()));
    }
    std::string userDefaultsFile() const
    {
        // Reads the file on disk and not the shared object, so a value that was set but never
        // flushed does not show up here.
        const fixtures::Bytes bytes = fixtures::readFile(writable.path() + "/UserDefault.xml");
        return std::string(bytes.begin(), bytes.end());
    }
};

TEST_F(TitleOptionsTest, ThePortalOpensAndTheMenuStays)
{
    OptionsLayer* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    tap(button(menu, kOtherGame));
    // Comparing the whole list also proves that a single tap opens the address just once.
    EXPECT_EQ(DesktopUrlOpener::openedUrls(), std::vector<std::string> {OptionsLayer::kPortalUrl});
    EXPECT_EQ(title()->getChildByTag(TitleLayer::kPanelTag), menu);
    // The start button stays disabled as long as the menu is open, so opening the portal must not
    // bring it back.
    EXPECT_FALSE(title()->getButtonStart()->isEnabledState());
}

TEST_F(TitleOptionsTest, CloseGivesTheTitleItsButtonsBackOnlyUnderTheTitle)
{
    OptionsLayer* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    tap(button(menu, kClose));
    EXPECT_EQ(title()->getChildByTag(TitleLayer::kPanelTag), nullptr);
    EXPECT_TRUE(title()->getButtonStart()->isEnabledState());
    EXPECT_TRUE(title()->getButtonOption()->isEnabledState());

    // Under another parent it only goes.
    title()->hideStartButtons();
    // The first half left the title's buttons enabled, so they are hidden again before this part.
    // Otherwise the last check could not tell whether closing this second panel had touched the
    // title.
    CCLayer* host = CCLayer::create();
    scene()->addChild(host, 5);
    CCNode* other =
        loadCCBPanel("cm_options.ccbi", host, CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr);
    ASSERT_NE(dynamic_cast<OptionsLayer*>(other), nullptr);
    host->addChild(other);
    frame();
    tap(button(other, kClose));
    // The panel has left its host, yet the title's start button is still disabled: the close
    // handler gives buttons back only when its parent is the title.
    EXPECT_EQ(host->getChildrenCount(), 0u);
    EXPECT_FALSE(title()->getButtonStart()->isEnabledState());
}

TEST_F(TitleOptionsTest, TheVolumeLayerSavesOnlyThroughItsCloseButton)
{
    SimpleAudioEngine* audio = SimpleAudioEngine::sharedEngine();
    // Both volumes start at 0.5, a value the panel does not use, so the 1.0 found later can only
    // come from opening it.
    audio->setBackgroundMusicVolume(0.5f);
    audio->setEffectsVolume(0.5f);
    OptionsLayer* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    tap(button(menu, kVolume));
    std::vector<VolumnLayer*> opened = above<VolumnLayer>();
    ASSERT_EQ(opened.size(), 1u) << allLines();
    VolumnLayer* volumes = opened[0];
    EXPECT_EQ(volumes->getZOrder(), menu->getZOrder() + 1);
    EXPECT_EQ(volumes->getTag(), OptionsLayer::kPanelTag);
    EXPECT_EQ(title()->getChildByTag(TitleLayer::kPanelTag) != nullptr, true);
    ASSERT_NE(volumes->getSliderMusic(), nullptr);
    ASSERT_NE(volumes->getSliderSound(), nullptr);
    // The sliders do not take over the engine's 0.5. Opening the panel sets them to 1.0 and pushes
    // that value into the engine as well.
    EXPECT_FLOAT_EQ(volumes->getSliderMusic()->sliderValue(), 1.0f);
    EXPECT_FLOAT_EQ(volumes->getSliderSound()->sliderValue(), 1.0f);
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 1.0f);
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 1.0f);
    // Setting a slider's value is enough to change the engine's volume at once; no confirming tap
    // is involved.
    volumes->getSliderMusic()->setSliderValue(0.3f);
    volumes->getSliderSound()->setSliderValue(0.6f);
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 0.3f);
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 0.6f);

    // Left with the title: in effect, not saved.
    enterTitle();
    frame();
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 0.3f);
    EXPECT_EQ(userDefaultsFile().find("effect_volumn"), std::string::npos);
    // The default of -1 lies outside the volume range, so getting it back means that the key is
    // absent and not that some volume was stored.
    EXPECT_FLOAT_EQ(CCUserDefault::sharedUserDefault()->getFloatForKey("effect_volumn", -1.0f), -1.0f);

    // Its close button saves.
    menu = openMenu();
    ASSERT_NE(menu, nullptr);
    tap(button(menu, kVolume));
    opened = above<VolumnLayer>();
    ASSERT_EQ(opened.size(), 1u);
    volumes = opened[0];
    // Only the sound slider is moved this time. The earlier 0.3 for music was never saved, so
    // reopening the panel has put music back to 1.0, and 1.0 is what the close button stores for
    // it.
    volumes->getSliderSound()->setSliderValue(0.4f);
    tap(button(volumes, 1));  // under its "OK"
    EXPECT_TRUE(above<VolumnLayer>().empty());
    EXPECT_EQ(title()->getChildByTag(TitleLayer::kPanelTag), menu) << "the menu stays underneath";
    EXPECT_NE(userDefaultsFile().find("effect_volumn"), std::string::npos);
    // Dropping the shared object forces the next read to load the file, so the values below are
    // known to have been written and not just held in memory.
    CCUserDefault::purgeSharedUserDefault();
    EXPECT_FLOAT_EQ(CCUserDefault::sharedUserDefault()->getFloatForKey("effect_volumn", -1.0f), 0.4f);
    EXPECT_FLOAT_EQ(
        CCUserDefault::sharedUserDefault()->getFloatForKey("background_music_volumn", -1.0f), 1.0f);
}

// Each page the menu opens is a dialog over it: a click on the menu's 关闭
// where it shows beside the page does nothing; Escape closes the page, and
// the next one the menu.
TEST_F(TitleOptionsTest, APageOverTheMenuHoldsTheWindowAndEscapeClosesItFirst)
{
    const struct {
        const char* page;
        Button opens;
        bool closeBeside;  // the menu's 关闭 shows beside the page
    } pages[] = {{"音量", kVolume, true}, {"帮助", kHelp, false}, {"关于", kAbout, false}};
    // Each pass gets a fresh title and menu from openMenu, so nothing the previous page did
    // carries over.
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        OptionsLayer* menu = openMenu();
        ASSERT_NE(menu, nullptr);
        tap(button(menu, p.opens));
        // Searching for the common panel type catches any panel on the title, so a size of 2 means
        // the menu and one page with nothing else opened.
        const std::vector<PanelBinding*> opened = above<PanelBinding>();
        ASSERT_EQ(opened.size(), 2u) << allLines();
        ASSERT_EQ(dynamic_cast<CCNode*>(opened[0]), menu);
        CCPoint beside;
        // The function tells whether part of the close button is left uncovered by the page, and
        // gives a point there. The point is used only when the result is true.
        ASSERT_EQ(vmtest::pointBeside(button(menu, kClose), dynamic_cast<CCNode*>(opened[1]), beside),
            p.closeBeside);
        if (p.closeBeside) {
            vmtest::mouseClick(beside);
            frame();
            // The same pointers in the same order show that neither panel was closed, nor closed
            // and opened again.
            EXPECT_EQ(above<PanelBinding>(), opened) << "关闭 beside the page closed something";
        }
        vmtest::pressEscape();
        frame();
        // One press may close one panel only. If it reached both, the list would already be empty
        // here and not still hold the menu.
        EXPECT_EQ(above<PanelBinding>(), std::vector<PanelBinding*> {opened[0]}) << "Escape closes the page";
        vmtest::pressEscape();
        frame();
        EXPECT_TRUE(above<PanelBinding>().empty()) << "then the menu";
    }
}

TEST_F(TitleOptionsTest, HelpPagesFollowTheChapterOrder)
{
    OptionsLayer* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    tap(button(menu, kHelp));
    std::vector<HelpLayer*> opened = above<HelpLayer>();
    ASSERT_EQ(opened.size(), 1u) << allLines();
    HelpLayer* help = opened[0];
    // With scrolling and paging both off, the buttons are what turns the pages in this test.
    EXPECT_FALSE(help->getList()->scrollEnabled);
    EXPECT_FALSE(help->getList()->pagingEnabled);

    // Every page the buttons reach, in order, from the first; the game has
    // pictures for some of them only.
    const std::vector<int> order = {2003001, 2003002, 2005001, 2005002, 2002001, 2002002, 2004001, 2007001,
        2006001, 3001001, 3003001, 3002001, 4001001, 4001002};
    // Three pages of the order are missing here: 3001001, 3003001 and 3002001. For them the list
    // must hold no child under the page tag, which also shows that the previous page's picture was
    // removed.
    const std::vector<int> pictured = {
        2003001, 2003002, 2005001, 2005002, 2002001, 2002002, 2004001, 2007001, 2006001, 4001001, 4001002};
    for (std::size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(order[i]);
        // This one is fatal because the later checks of the pass, and every later pass, rely on
        // being at this position. At the first page only next is enabled, at the last only
        // previous.
        ASSERT_EQ(help->getPageId(), order[i]);
        EXPECT_EQ(std::string(help->getLabelDesc()->getString()),
            getLocalizedString("tutorail_" + std::to_string(order[i])));
        const bool hasPicture = std::find(pictured.begin(), pictured.end(), order[i]) != pictured.end();
        EXPECT_EQ(help->getList()->getChildByTag(HelpLayer::kPageTag) != nullptr, hasPicture);
        EXPECT_EQ(help->getMenuItemPrevious()->isEnabled(), i > 0);
        EXPECT_EQ(help->getMenuItemNext()->isEnabled(), i + 1 < order.size());
        if (i + 1 < order.size())
            tap(help->getMenuItemNext());
    }
    // A disabled button does nothing.
    tap(help->getMenuItemNext());
    EXPECT_EQ(help->getPageId(), 4001002);
    // Back across chapters: each chapter's last page.
    for (auto it = order.rbegin() + 1; it != order.rend(); ++it) {
        // The walk skips the last page, which is already showing, so the first tap leads from
        // 4001002 to 4001001. Going back from 2002001 must land on 2005002, not on 2005001.
        tap(help->getMenuItemPrevious());
        EXPECT_EQ(help->getPageId(), *it);
    }
    // Already at the first page, so this tap must neither move nor wrap round to the end.
    tap(help->getMenuItemPrevious());
    EXPECT_EQ(help->getPageId(), 2003001);

    tap(help->getMenuItemNext());
    tap(help->getMenuItemNext());
    EXPECT_EQ(help->getPageId(), 2005001) << "after the blacksmith comes the temple, not the dojo";
    tap(button(help, 3));  // close
    EXPECT_TRUE(above<HelpLayer>().empty());
}

TEST_F(TitleOptionsTest, AChapterWhoseFirstPageHasNoTextIsStillReached)
{
    // Neither 2005001 nor 2005002 gets a text. The first is still visited, with an empty
    // description and its picture, while the second is passed over: next leads from 2005001
    // straight to 2002001, and previous leads from there back to 2005001.
    writePageTexts({{2003001, "forge"}, {2003002, "more forge"}, {2002001, "lab"}, {4001001, "town"}});
    OptionsLayer* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    tap(button(menu, kHelp));
    ASSERT_EQ(above<HelpLayer>().size(), 1u) << allLines();
    HelpLayer* help = above<HelpLayer>()[0];
    EXPECT_EQ(std::string(help->getLabelDesc()->getString()), "forge");
    tap(help->getMenuItemNext());
    tap(help->getMenuItemNext());
    EXPECT_EQ(help->getPageId(), 2005001);
    EXPECT_EQ(std::string(help->getLabelDesc()->getString()), "");
    EXPECT_NE(help->getList()->getChildByTag(HelpLayer::kPageTag), nullptr);
    EXPECT_TRUE(help->getMenuItemPrevious()->isEnabled());
    tap(help->getMenuItemNext());
    EXPECT_EQ(help->getPageId(), 2002001);
    tap(help->getMenuItemPrevious());
    EXPECT_EQ(help->getPageId(), 2005001);
    tap(help->getMenuItemPrevious());
    EXPECT_EQ(help->getPageId(), 2003002);
}

TEST_F(TitleOptionsTest, TheAboutPanelFramesItsTextAndCloses)
{
    OptionsLayer* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    tap(button(menu, kAbout));
    std::vector<AboutLayer*> opened = above<AboutLayer>();
    ASSERT_EQ(opened.size(), 1u) << allLines();
    AboutLayer* about = opened[0];
    EXPECT_EQ(about->getZOrder(), menu->getZOrder() + 1);
    ASSERT_NE(about->getList(), nullptr);
    // The text list has no knob, does not scroll and clips what it holds to its own frame.
    EXPECT_EQ(about->getList()->getKnobImage(), nullptr);
    EXPECT_TRUE(about->getList()->isClippingEnabled());
    EXPECT_FALSE(about->getList()->scrollEnabled);
    tap(button(about, 1));
    EXPECT_TRUE(above<AboutLayer>().empty());
    // Closing the page takes away just that page; the same menu object is still under the title.
    EXPECT_EQ(title()->getChildByTag(TitleLayer::kPanelTag), menu);
}

}  // namespace
