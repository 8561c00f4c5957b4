// The story on the running director, ticked by hand at 1/60 s: the rows of
// the story table in order, taps, the skip button, the tables it cannot
// play, and the story the game ships.
#include "game/flow/boot/StoryScene.h"

#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "game/flow/boot/TitleScene.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/device/SndModule.h"
#include "support/node_search.h"
#include "support/screen_test.h"
#include "support/touch_pad.h"
#include "tools/fixtures/Fixtures.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace engine;
using fixtures::Json;

namespace {

// A line takes 46 + 61 + 46 ticks.
constexpr int kLineTicks = 153;
// Ticks 1 to 45 of a line fade in, so 46 is the first held tick. The hold covers 46 to 106, which
// is 61 ticks.
constexpr int kHoldFrom = 46;
// 46 + 61 = 107. The fade-out covers 107 to 152, and tick 153 is already tick 0 of the next line,
// when no picture is up.
constexpr int kFadeOutFrom = 107;

// `pid` serves twice: it goes into the table as written, and it is the picture's path below the
// resource root.
struct Row {
    const char* pid;
    int width, height;  // of its picture; 0: no picture file
    const char* text;  // the "_sc" caption
};

// The three widths differ, so the content width alone tells which row's picture is on screen.
const std::vector<Row> kThreeRows = {
    {"story/a.png", 400, 200, "第一"},
    {"story/b.png", 300, 150, "第二"},
    {"story/c.png", 500, 250, "第三"},
};

class StoryTest : public vmtest::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only, so the failure has to
        // be asked for here before going on.
        if (HasFatalFailure())
            return;
        // The root moves before the modules are purged, so whatever they load next comes from this
        // test's own directory.
        CCFileUtilsDesktop::setResourceRoot(dir.file("res"));
        DatModule::purgeSharedDatModule();
        SndModule::purgeSharedSndModule();
    }
    void TearDown() override
    {
        // The screen goes down first, while the modules its scenes use still exist. The modules
        // and the file utilities follow, so nothing read from this directory reaches the next
        // test.
        ScreenTest::TearDown();
        SndModule::purgeSharedSndModule();
        DatModule::purgeSharedDatModule();
        CCFileUtils::purgeSharedFileUtils();
        CCFileUtilsDesktop::setResourceRoot("");
    }

    // The story table of these rows (with an English column beside the
    // caption the game shows) and their pictures.
    void writeStory(const std::vector<Row>& rows)
    {
        Json list = Json::array();
        for (size_t i = 0; i < rows.size(); ++i) {
            const Row& row = rows[i];
            list.push(Json::object({{"ID", std::to_string(i + 1)}, {"pid", row.pid}, {"text_en", "English"},
                {"text_sc", row.text}}));
            // Width 0 leaves the row in the table without a file, which is how a missing picture
            // is made. A failed ASSERT leaves just this helper, hence the ASSERT_NO_FATAL_FAILURE
            // around its calls.
            if (row.width)
                ASSERT_TRUE(fixtures::writePng(dir.file("res/") + row.pid,
                    fixtures::Image::solid(row.width, row.height, fixtures::Rgba {90, 60, 30, 255})));
        }
        // The rows sit two levels deep, under "base" and "base" again. With no rows the file is
        // still written, holding an empty array.
        ASSERT_TRUE(fixtures::writeJson(
            dir.file("res/json/story.json"), Json::object({{"base", Json::object({{"base", list}})}})));
    }

    // A new story scene on screen (after the fade still under way), stepped
    // to its first tick.
    void start()
    {
        endTransition();
        // The data module keeps the table it has read. Without the purge, a test that rewrites
        // story.json between cases would play the old rows.
        DatModule::purgeSharedDatModule();
        CCScene* scene = StoryScene::createScene();
        ASSERT_NE(scene, nullptr);
        story = vmtest::findFirst<StoryScene>(scene);
        ASSERT_NE(story, nullptr);
        show(scene);
        tick = 0;
        // The first tick may need a few frames to come. A story that cannot be played goes to the
        // title instead, so that ends the wait as well, and five frames bound it.
        for (int i = 0; i < 5 && story->getTickCount() == 0 && !fadingToTitle(); ++i)
            frame();
        tick = 1;
    }

    void stepTo(int n)
    {
        // Steps go forward only: `n` must not lie before `tick`. After start() has left `tick` at
        // 1, stepTo(46) runs 45 frames. A tap moves the story on but not this count.
        frames(n - tick);
        tick = n;
    }

    // Null between two lines and after the last one. The caption carries the same tag, but as a
    // child of the picture, so it is looked up through this node.
    CCSprite* picture() { return dynamic_cast<CCSprite*>(story->getChildByTag(StoryScene::kLineTag)); }

    // Whether the scene switcher fades to the title.
    bool fadingToTitle() { return dynamic_cast<TitleScene*>(fadingTo()) != nullptr; }

    fixtures::TempDir dir;
    // Borrowed from the scene that start() put on screen; the next start() points it at a new one.
    StoryScene* story = nullptr;
    int tick = 0;
    vmtest::TouchPad pad;
};

TEST_F(StoryTest, RowsPlayInOrderThenTheTitle)
{
    ASSERT_NO_FATAL_FAILURE(writeStory(kThreeRows));
    ASSERT_NO_FATAL_FAILURE(start());
    const CCSize window = director->getWinSize();
    EXPECT_EQ(SndModule::sharedSndModule()->getCurrentMusic(), "battlebgm");

    // Ticks must ascend, as stepTo() cannot go back. The opacities fit a linear fade of 30 ticks
    // with the fraction cut: 255 * 1 / 30 gives 8 and 255 * 15 / 30 gives 127. The remaining ticks
    // of each fade stay at the end value.
    const struct {
        int at;  // tick within the line
        int state;
        int opacity;
    } samples[] = {
        {1, StoryScene::kStateFadeIn, 8},
        {15, StoryScene::kStateFadeIn, 127},
        {45, StoryScene::kStateFadeIn, 255},
        {kHoldFrom, StoryScene::kStateHold, 255},
        {kFadeOutFrom - 1, StoryScene::kStateHold, 255},
        {kFadeOutFrom, StoryScene::kStateFadeOut, 255},
        {kFadeOutFrom + 15, StoryScene::kStateFadeOut, 127},
        {kFadeOutFrom + 45, StoryScene::kStateFadeOut, 0},
    };
    for (size_t line = 0; line < kThreeRows.size(); ++line) {
        SCOPED_TRACE("line " + std::to_string(line));
        const Row& row = kThreeRows[line];
        for (const auto& s : samples) {
            SCOPED_TRACE(s.at);
            stepTo(static_cast<int>(line) * kLineTicks + s.at);
            EXPECT_EQ(story->getLineIndex(), static_cast<int>(line));
            EXPECT_EQ(story->getStoryState(), s.state);
            CCSprite* shown = picture();
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->getOpacity(), s.opacity);
            EXPECT_FALSE(fadingToTitle());
        }
        // The row's picture hangs from the top edge, its caption under it.
        CCSprite* shown = picture();
        // The last sample was tick 152, where the picture is fully transparent but still a child,
        // so its layout can be read.
        EXPECT_EQ(shown->getContentSize().width, row.width);
        EXPECT_EQ(shown->getPosition().x, window.width * 0.5f);
        // The anchor is at the bottom edge, so a picture 200 high placed 200 below the window's
        // top just touches it.
        EXPECT_EQ(shown->getPosition().y, window.height - row.height);
        EXPECT_EQ(shown->getAnchorPoint().y, 0.0f);
        auto* caption = dynamic_cast<CCLabelTTF*>(shown->getChildByTag(StoryScene::kLineTag));
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(std::string(caption->getString()), row.text);
        EXPECT_EQ(caption->getDimensions().width, row.width - 80);
        EXPECT_EQ(caption->getPosition().x, 5);
        EXPECT_EQ(caption->getPosition().y, -10);
    }
    // 3 x 153 ticks: the title.
    stepTo(3 * kLineTicks - 1);
    // Tick 458 is the last one of the third line; the fade to the title starts on 459 and not
    // earlier.
    EXPECT_FALSE(fadingToTitle());
    stepTo(3 * kLineTicks);
    EXPECT_TRUE(fadingToTitle());
    EXPECT_EQ(story->getStoryState(), StoryScene::kStateFinished);
    EXPECT_EQ(picture(), nullptr);
}

TEST_F(StoryTest, TapsHurryThePicture)
{
    ASSERT_NO_FATAL_FAILURE(writeStory(kThreeRows));
    // A tap during either of the first two states jumps to the next state and restarts its count.
    // During the fade-out it counts as one extra tick: 20 becomes 21, and at 45 it completes the
    // line.
    const struct {
        const char* name;
        int tapAt;  // tick of the first line
        int state;  // after the tap
        int count;
        int line;
    } cases[] = {
        {"fading in: held at once", 10, StoryScene::kStateHold, 0, 0},
        {"held: fading out at once", 60, StoryScene::kStateFadeOut, 0, 0},
        {"fading out: one tick more", kFadeOutFrom + 20, StoryScene::kStateFadeOut, 21, 0},
        {"fading out, last tick: the next line", kFadeOutFrom + 45, StoryScene::kStateFadeIn, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(start());
        stepTo(c.tapAt);
        // Read before the tap, because a fade-in cut short must leave the picture as transparent
        // as it was.
        const int opacity = picture()->getOpacity();
        pad.tap(CCPoint(200, 300));
        EXPECT_EQ(story->getStoryState(), c.state);
        EXPECT_EQ(story->getTickCount(), c.count);
        EXPECT_EQ(story->getLineIndex(), c.line);
        if (c.line == 1)
            EXPECT_EQ(picture(), nullptr);
        else
            EXPECT_EQ(picture()->getOpacity(), opacity);  // a picture caught fading in keeps its opacity
        EXPECT_FALSE(fadingToTitle());
    }
}

TEST_F(StoryTest, SkipLeadsToTheTitleAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(writeStory(kThreeRows));
    // One moment in each state of the first line, its first tick, and one in the second line (tick
    // 158).
    for (int at : {1, 30, 60, kFadeOutFrom + 10, kLineTicks + 5}) {
        SCOPED_TRACE(at);
        ASSERT_NO_FATAL_FAILURE(start());
        CCMenu* menu = story->getSkipMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->getPosition().x, director->getWinSize().width - 80);
        EXPECT_EQ(menu->getPosition().y, 20);
        auto* label = vmtest::findFirst<CCLabelTTF>(menu);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(std::string(label->getString()), "全部跳过>>");
        // The whole button inside the window, clear of its edges.
        auto* button = vmtest::findFirst<CCMenuItemLabel>(menu);
        // The button's lower left corner in window coordinates; adding its content size gives the
        // right edge.
        const CCPoint low = button->convertToWorldSpace(CCPoint(0, 0));
        const CCSize size = button->getContentSize();
        EXPECT_GE(low.y, 4);
        EXPECT_LE(low.x + size.width, director->getWinSize().width - 4);

        stepTo(at);
        pad.tap(vmtest::centreOf(vmtest::findFirst<CCMenuItemLabel>(menu)));
        EXPECT_TRUE(fadingToTitle());
        // Skipping moves the index past the last row, so with three rows it reads 3 whichever line
        // was playing.
        EXPECT_EQ(story->getLineIndex(), 3);
        frames(3);
    }
}

TEST_F(StoryTest, WhatCannotBePlayedGoesStraightToTheTitle)
{
    const struct {
        const char* name;
        std::vector<Row> rows;
        bool table;
        // 1 means the fade has begun by the time start() returns. A missing second picture lets
        // the first line play out: 153 + 1 = 154. The third row is not reached, although its
        // picture exists.
        int titleAt;  // tick
    } cases[] = {
        {"no table", {}, false, 1},
        {"no rows", {}, true, 1},
        {"the first picture is missing", {{"story/none.png", 0, 0, "无"}}, true, 1},
        {"the second picture is missing", {kThreeRows[0], {"story/none.png", 0, 0, "无"}, kThreeRows[2]},
            true, kLineTicks + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(dir.file("res/json/story.json").c_str());
        if (c.table)
            ASSERT_NO_FATAL_FAILURE(writeStory(c.rows));
        ASSERT_NO_FATAL_FAILURE(start());
        if (c.titleAt > 1) {
            stepTo(c.titleAt - 1);
            EXPECT_FALSE(fadingToTitle());
            stepTo(c.titleAt);
        }
        EXPECT_TRUE(fadingToTitle());
        EXPECT_EQ(story->getStoryState(), StoryScene::kStateFinished);
        frames(3);
    }
}

TEST_F(StoryTest, TheShippedStoryPlaysToTheTitle)
{
    CCFileUtilsDesktop::setResourceRoot(VM_GAME_CONTENT_DIR);
    ASSERT_NO_FATAL_FAILURE(start());
    const JsonBox::JsonValue& table = DatModule::sharedDatModule()->_story;
    // A missing or misshapen table counts as zero rows here, and the next check stops the test.
    const int rows = static_cast<int>(table["base"]["base"].arrayOrEmpty().size());
    ASSERT_GT(rows, 0);
    // Every row has its picture and a caption: nothing cuts the story short.
    for (int line = 0; line < rows; ++line) {
        // Tick 2 lies inside each line's fade-in and is ahead of the tick start() leaves. A row
        // without its picture would end the story, so picture() would be null and the message
        // names the line.
        stepTo(line * kLineTicks + 2);
        ASSERT_NE(picture(), nullptr) << "line " << line;
        auto* caption = dynamic_cast<CCLabelTTF*>(picture()->getChildByTag(StoryScene::kLineTag));
        ASSERT_NE(caption, nullptr);
        EXPECT_STRNE(caption->getString(), "") << "line " << line;
    }
    stepTo(rows * kLineTicks);
    EXPECT_TRUE(fadingToTitle());
}

}  // namespace
