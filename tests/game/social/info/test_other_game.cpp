// Our other games: the shown rows of the advertising table, one at a time,
// stepping round at both ends, and the page for the device in use.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine/menus/CCMenuItem.h"
#include "engine/platform/desktop/CCDevice.h"
#include "engine/sprites/CCSprite.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/device/desktop/DesktopUrlOpener.h"
#include "game/social/info/MOtherGame.h"
#include "support/info_screen_test.h"
#include "tools/fixtures/Images.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// Three shown games among rows that hide themselves.
const char kAds[] = R"({"base": {"base": [
    {"ID": "1", "ishide": "0", "pic": "a.png", "iphoneurl": "phone-a", "ipadurl": "pad-a"},
    {"ID": "2", "ishide": "1", "pic": "h.png", "iphoneurl": "phone-h", "ipadurl": "pad-h"},
    {"ID": "3", "ishide": "0", "pic": "b.png", "iphoneurl": "phone-b", "ipadurl": ""},
    {"ID": "4", "ishide": "", "pic": "e.png", "iphoneurl": "phone-e", "ipadurl": "pad-e"},
    {"ID": "5", "ishide": "0", "pic": "c.png", "iphoneurl": "", "ipadurl": "pad-c"}]}})";

// Opens the panel on an advertising table of the test's choosing and tells the games apart by
// picture width. open() writes a picture for every row of kAds, hidden ones included, so a hidden
// row that was shown by mistake would give a width the tests do not expect.
class OtherGameTest : public vmtest::InfoScreenTest {
protected:
    MOtherGame* open(const std::string& ads)
    {
        // The table has to be in place before the panel loads, since the panel takes its games
        // from it.
        DatModule::sharedDatModule()->_ad = JsonValue::parseString(ads);
        // mkdir() makes one level at a time, so download comes before ad. On a second open() both
        // exist already and the calls fail without harm, which is why their results are not
        // checked.
        mkdir(dir.file("writable/download").c_str(), 0700);
        mkdir(dir.file("writable/download/ad").c_str(), 0700);
        // Gives every picture a width of its own, in the order of the list: a 20, b 30, c 40, h
        // 50, e 60.
        int shade = 0;
        for (const char* picture : {"a.png", "b.png", "c.png", "h.png", "e.png"})
            EXPECT_TRUE(fixtures::writePng(dir.file(std::string("writable/download/ad/") + picture),
                fixtures::Image::solid(20 + 10 * shade++, 10, {200, 100, 50, 255})));
        CCLayer* holder = CCLayer::create();
        run(holder);
        MOtherGame* panel = loadPanel<MOtherGame>("menu_other_game.ccbi", holder);
        if (panel)
            holder->addChild(panel);
        return panel;
    }
    // The width of the picture the download button shows: which game it is.
    float shownWidth()
    {
        // A missing item or picture gives -1, which matches none of the widths written by open().
        auto* item = member<CCMenuItemSprite>("m_pMenuItemDownload");
        return item && item->getNormalImage() ? item->getNormalImage()->getContentSize().width : -1;
    }
};

// Of the five rows, the one with ishide "1" and the one with an empty ishide are left out. That
// leaves a, b and c at indexes 0, 1 and 2, with widths 20, 30 and 40.
TEST_F(OtherGameTest, OnlyShownRowsCountAndTheArrowsWrapAtBothEnds)
{
    MOtherGame* panel = open(kAds);
    ASSERT_NE(panel, nullptr) << allLines();
    ASSERT_EQ(panel->getGames().arrayOrEmpty().size(), 3u);
    EXPECT_EQ(panel->getCurrentIndex(), 0);
    EXPECT_EQ(shownWidth(), 20);
    // Previous from the first shows the last; next from the last the first.
    const struct {
        // A pointer to the button's handler, so that one table can mix steps in both directions.
        void (MOtherGame::*step)(CCObject*);
        int index;
        float width;
    } steps[] = {{&MOtherGame::onButtonPrevious, 2, 40}, {&MOtherGame::onButtonNext, 0, 20},
        {&MOtherGame::onButtonNext, 1, 30}, {&MOtherGame::onButtonNext, 2, 40},
        {&MOtherGame::onButtonNext, 0, 20}};
    // The steps build on one another: from index 0 back to 2, forward to 0, then 1, 2 and round to
    // 0 again.
    for (const auto& step : steps) {
        (panel->*step.step)(nullptr);
        EXPECT_EQ(panel->getCurrentIndex(), step.index);
        EXPECT_EQ(shownWidth(), step.width);
    }
}

// With one game both arrows have to land on index 0 again. With none, neither the arrows nor the
// download button may change the picture or open a page.
TEST_F(OtherGameTest, ASingleGameStaysAndNoGameKeepsTheLayoutsPicture)
{
    MOtherGame* panel = open(R"({"base": {"base": [{"ishide": "0", "pic": "b.png", "iphoneurl": "phone-b"},
        {"ishide": "1", "pic": "a.png"}]}})");
    ASSERT_NE(panel, nullptr);
    panel->onButtonNext();
    EXPECT_EQ(panel->getCurrentIndex(), 0);
    panel->onButtonPrevious();
    EXPECT_EQ(panel->getCurrentIndex(), 0);
    EXPECT_EQ(shownWidth(), 30);

    panel = open(R"({"base": {"base": [{"ishide": "1", "pic": "a.png", "iphoneurl": "phone-a"}]}})");
    ASSERT_NE(panel, nullptr);
    // Measured before a button is pressed, so the test need not know which picture the layout
    // brings.
    const float layoutWidth = shownWidth();
    panel->onButtonNext();
    panel->onButtonDownload();
    EXPECT_EQ(shownWidth(), layoutWidth);
    EXPECT_TRUE(DesktopUrlOpener::openedUrls().empty());
}

// The address depends on the device alone and never falls back to the other one: game c has no
// phone address, so the phone opens "" and not "pad-c".
TEST_F(OtherGameTest, DownloadOpensThePageOfTheDeviceInUseEvenWhenTheOtherIsEmpty)
{
    const struct {
        bool pad;
        int index;
        const char* url;
    } cases[] = {{false, 0, "phone-a"}, {false, 1, "phone-b"}, {false, 2, ""}, {true, 0, "pad-a"},
        {true, 1, ""}, {true, 2, "pad-c"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pad ? "pad" : "phone") + " game " + std::to_string(c.index));
        // The device is switched before the panel is opened for this pass.
        if (c.pad)
            useWindow(CCDevice::padProfile(), 1024, 768, 1.0f);
        else
            useWindow(CCDevice::phoneProfile(), 960, 640, 1.0f);
        MOtherGame* panel = open(kAds);
        ASSERT_NE(panel, nullptr);
        panel->showGame(c.index);
        // Drops the addresses that earlier passes opened, so the list compared below is this tap's
        // alone.
        DesktopUrlOpener::clearOpenedUrls();
        tap(member("m_pMenuItemDownload"));
        // An empty address still counts as one opened page: the list holds one empty string and is
        // not itself empty.
        EXPECT_EQ(DesktopUrlOpener::openedUrls(), std::vector<std::string> {c.url});
    }
}

}  // namespace
