// The splash on the running director, ticked by hand at 1/60 s: its sequence
// with and without a launch picture, taps, the story once per application
// version, and the sound table read on entry.
#include "game/flow/boot/SplashScene.h"

#include "engine/platform/CCFileUtils.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "engine/sprites/CCSprite.h"
#include "game/flow/boot/StoryScene.h"
#include "game/flow/boot/TitleScene.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/device/desktop/DesktopSystem.h"
#include "support/node_search.h"
#include "support/screen_test.h"
#include "support/touch_pad.h"
#include "tools/fixtures/Fixtures.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

using namespace engine;
using fixtures::Json;

namespace {

// Fixture that runs the splash on resources and settings in a temporary directory. Two counters
// matter: the fixture's tick counts on from the splash's first tick, while the splash's own count
// goes back to 0 on a tap.
class SplashTest : public vmtest::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        CCFileUtilsDesktop::setResourceRoot(dir.file("res"));
        CCFileUtilsDesktop::setWritablePath(dir.file("writable"));
        ::mkdir(dir.file("writable").c_str(), 0700);
        // The shared objects are dropped after the paths are set, so that the next use builds them
        // from this test's directories and not from what an earlier test loaded.
        CCUserDefault::purgeSharedUserDefault();
        DatModule::purgeSharedDatModule();
        SndModule::purgeSharedSndModule();
        DesktopSystem::setAppVersion("1.0.3");
        // A table with a single entry, the one soundTableLoaded() looks up.
        ASSERT_TRUE(fixtures::writeJson(dir.file("res/json/sound.json"),
            Json::object({{"base",
                Json::object({{"base",
                    Json::object({{"effect", Json::object({{"sfx_click", "sound/click.wav"}})}})}})}})));
    }
    void TearDown() override
    {
        ScreenTest::TearDown();
        // These objects and settings belong to the process. Left alone, the next test would see
        // this one's sound table, version and paths.
        CCUserDefault::purgeSharedUserDefault();
        DesktopSystem::setAppVersion("");
        SndModule::purgeSharedSndModule();
        DatModule::purgeSharedDatModule();
        CCFileUtils::purgeSharedFileUtils();
        CCFileUtilsDesktop::setResourceRoot("");
        CCFileUtilsDesktop::setWritablePath("");
    }

    // The desktop counts as an iPhone: the official picture.
    void writeLaunchPicture()
    {
        ASSERT_TRUE(fixtures::writePng(dir.file("res/Default-Landscape_official.png"),
            fixtures::Image::solid(96, 64, fixtures::Rgba {200, 40, 40, 255})));
    }

    // A new splash scene on screen (after the fade still under way), stepped
    // to its first tick.
    void start()
    {
        // Tests that loop call start() repeatedly, and the fade from the previous pass may still
        // be running.
        endTransition();
        CCScene* scene = SplashScene::createScene();
        ASSERT_NE(scene, nullptr);
        splash = vmtest::findFirst<SplashScene>(scene);
        ASSERT_NE(splash, nullptr);
        show(scene);
        tick = 0;
        // The first tick may come a few frames after the scene is shown. Stopping on it puts both
        // counters at 1, and the limit of five keeps a splash that does not tick from hanging the
        // test.
        for (int i = 0; i < 5 && splash->getTickCount() == 0; ++i)
            frame();
        ASSERT_EQ(splash->getTickCount(), 1);
        tick = 1;
    }

    // Steps to the splash's tick `n` (counted from its first).
    void stepTo(int n)
    {
        // n must not lie before the current tick. Asking for the current one runs no frames, which
        // the case with two taps at tick 10 relies on.
        frames(n - tick);
        tick = n;
    }

    // The story is searched for inside the scene, whereas the title is the scene itself, hence the
    // cast in isTitle(). Both give false for null.
    static bool isStory(CCScene* scene) { return scene && vmtest::findFirst<StoryScene>(scene); }
    static bool isTitle(CCScene* scene) { return dynamic_cast<TitleScene*>(scene) != nullptr; }

    bool soundTableLoaded()
    {
        const JsonBox::JsonValue& table = SndModule::sharedSndModule()->getSoundTable();
        return table["base"]["base"]["effect"]["sfx_click"].stringOrEmpty() == "sound/click.wav";
    }

    std::string settingsFile() const
    {
        // Reads the file rather than the shared settings object, so it shows what has really been
        // written to disk.
        const fixtures::Bytes bytes = fixtures::readFile(dir.file("writable/UserDefault.xml"));
        return std::string(bytes.begin(), bytes.end());
    }

    fixtures::TempDir dir;
    // Not retained here. Each start() replaces it, and no test reads it after the frames that
    // close a pass.
    SplashScene* splash = nullptr;
    int tick = 0;
    vmtest::TouchPad pad;
};

TEST_F(SplashTest, ShowsFadesAndLeavesOnTheNinetyThirdTick)
{
    // Without the picture first: the same ticks on an empty screen.
    for (bool picture : {false, true}) {
        SCOPED_TRACE(picture ? "with the launch picture" : "without it");
        if (picture)
            ASSERT_NO_FATAL_FAILURE(writeLaunchPicture());
        ASSERT_NO_FATAL_FAILURE(start());
        CCSprite* sprite = splash->getLaunchSprite();
        ASSERT_EQ(sprite != nullptr, picture);
        EXPECT_TRUE(soundTableLoaded());

        // The picture stands for ticks 1 to 45 and the fade begins on 46. An opacity of 127 after
        // 15 ticks fits a linear fade over 30 (255 * 15 / 30 = 127.5), so it is already 0 at tick
        // 91, though the sprite is hidden only on 92.
        const struct {
            int tick;
            int state;
            int opacity;  // of the picture
            bool visible;
        } samples[] = {
            {1, SplashScene::kStateShow, 255, true},
            {45, SplashScene::kStateShow, 255, true},
            {46, SplashScene::kStateFadeOut, 255, true},
            {46 + 15, SplashScene::kStateFadeOut, 127, true},
            {46 + 45, SplashScene::kStateFadeOut, 0, true},
            {92, SplashScene::kStateLeave, 0, false},
        };
        for (const auto& s : samples) {
            SCOPED_TRACE(s.tick);
            stepTo(s.tick);
            EXPECT_EQ(splash->getSplashState(), s.state);
            // No scene change may be pending at any sample, the last being tick 92. Together with
            // the check on 93 this fixes the exact tick of leaving.
            EXPECT_EQ(fadingTo(), nullptr);
            if (sprite) {
                EXPECT_EQ(sprite->getOpacity(), s.opacity);
                EXPECT_EQ(sprite->isVisible(), s.visible);
            }
        }
        stepTo(93);
        EXPECT_EQ(splash->getSplashState(), SplashScene::kStateGone);
        EXPECT_TRUE(isStory(fadingTo()));
        frames(3);
        // Leaving stores that this version's story was shown. Dropping both the object in memory
        // and the file makes the second pass a first start again, so it too must lead to the
        // story.
        CCUserDefault::purgeSharedUserDefault();
        ::unlink(dir.file("writable/UserDefault.xml").c_str());
    }
}

TEST_F(SplashTest, TapsBlankTheScreenThenLeave)
{
    ASSERT_NO_FATAL_FAILURE(writeLaunchPicture());
    // A tap restarts the splash's count, and the change comes on the 47th tick after it: a tap at
    // 10 leaves at 57, one at 60 at 107. A second tap during the wait leaves on the spot, with no
    // further tick.
    const struct {
        const char* name;
        int tapAt;  // tick of the first tap
        int secondTapAt;  // 0: none
        int leavesAt;  // tick at which the change is pending
    } cases[] = {
        {"tap while shown: 46 empty ticks, then the change", 10, 0, 10 + 47},
        {"tap while fading", 60, 0, 60 + 47},
        {"second tap while waiting: at once", 10, 30, 30},
        {"two quick taps: at once", 10, 10, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(start());
        EXPECT_TRUE(soundTableLoaded());
        stepTo(c.tapAt);
        pad.tap(CCPoint(100, 100));
        EXPECT_EQ(splash->getSplashState(), SplashScene::kStateWait);
        EXPECT_FALSE(splash->getLaunchSprite()->isVisible());
        EXPECT_EQ(splash->getTickCount(), 0);
        if (c.secondTapAt) {
            stepTo(c.secondTapAt);
            pad.tap(CCPoint(100, 100));
        }
        // False after a second tap, when the change is already pending. Otherwise the tick before
        // must still show none, so an early change fails as well as a late one.
        if (c.leavesAt > tick) {
            stepTo(c.leavesAt - 1);
            EXPECT_EQ(fadingTo(), nullptr);
            stepTo(c.leavesAt);
        }
        CCScene* target = fadingTo();
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(splash->getSplashState(), SplashScene::kStateGone);

        // A further tap changes nothing.
        pad.tap(CCPoint(100, 100));
        // The same scene pointer shows that the tap did not start a second change.
        EXPECT_EQ(fadingTo(), target);
        EXPECT_EQ(splash->getSplashState(), SplashScene::kStateGone);
        frames(3);
    }
}

TEST_F(SplashTest, TheStoryOncePerVersion)
{
    // The mark is kept per version, not as the last version seen: going back to 1.0.3 after 1.0.4
    // leads to the title, because the first start already stored its mark.
    const struct {
        const char* version;
        bool story;
    } starts[] = {
        {"1.0.3", true},  // first start of this version
        {"1.0.3", false},
        {"1.0.4", true},  // an update
        {"1.0.4", false},
        {"1.0.3", false},
    };
    for (const auto& s : starts) {
        SCOPED_TRACE(std::string(s.version) + (s.story ? ": story" : ": title"));
        // Another run of the program: the settings come from the file, the
        // sound module is new.
        CCUserDefault::purgeSharedUserDefault();
        SndModule::purgeSharedSndModule();
        DesktopSystem::setAppVersion(s.version);
        ASSERT_NO_FATAL_FAILURE(start());
        EXPECT_TRUE(soundTableLoaded());
        // Two taps leave at once, which spares stepping through the whole sequence in each run.
        pad.tap(CCPoint(10, 10));
        pad.tap(CCPoint(10, 10));
        CCScene* target = fadingTo();
        EXPECT_EQ(isStory(target), s.story);
        EXPECT_EQ(isTitle(target), !s.story);
        // The version is part of the element's name, as in <showstory_1.0.3>. The mark must be in
        // the file by now, since the next pass discards the settings in memory.
        EXPECT_NE(settingsFile().find("<showstory_" + std::string(s.version) + ">true</showstory_"),
            std::string::npos);
        frames(3);
    }
}

}  // namespace
