// The desktop shell's share of the life cycle: focus and low memory as the
// window system queues them reach the director; quit changes nothing;
// minimise and restore reach the application object around the login
// record; the launch notes the notification that started the program.

#include <SDL.h>

#include "app/desktop/AppShell.h"
#include "engine/base/CCPurgeList.h"
#include "engine/platform/desktop/CCDesktopWindow.h"
#include "engine/scene/CCScene.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/device/DeviceHelper.h"
#include "game/foundation/plugins/desktop/DesktopAnalytics.h"
#include "support/scene_fixture.h"

#include <string>
#include <vector>

using namespace engine;

namespace {

class AppShellTest : public vmtest::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        if (HasFatalFailure())
            return;
        director->runWithScene(CCScene::create());
        frame();
        AppShell::install();
    }
    void TearDown() override
    {
        AppShell::uninstall();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SceneTest::TearDown();
    }

    // Queued as the window system does; the shell hears it at once.
    static void queue(Uint32 type, Uint8 windowEvent = 0)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = type;
        event.window.event = windowEvent;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
};

TEST_F(AppShellTest, FocusPausesAndResumesTheDirector)
{
    queue(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_TRUE(director->isPaused());
    queue(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_FALSE(director->isPaused());

    // Other window events and quit leave it running.
    queue(SDL_WINDOWEVENT, SDL_WINDOWEVENT_MOVED);
    queue(SDL_QUIT);
    EXPECT_FALSE(director->isPaused());

    // Once uninstalled, the shell no longer listens.
    AppShell::uninstall();
    queue(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_FALSE(director->isPaused());
}

int g_trims = 0;
void countTrim()
{
    ++g_trims;
}
// The entry stays for the process: its purge has nothing to let go of.
void purgeNothing()
{ }

TEST_F(AppShellTest, LowMemoryTrimsTheSharedCaches)
{
    CCPurgeList::add(1, purgeNothing, countTrim);
    g_trims = 0;
    queue(SDL_APP_LOWMEMORY);
    EXPECT_EQ(g_trims, 1);
}

// Notes what the login record held when the shell called it.
class RecordingApplication : public CCApplication {
public:
    bool didFinishLaunching() override { return true; }
    void didEnterBackground() override { seen.push_back(step("background")); }
    void willEnterForeground() override { seen.push_back(step("foreground")); }

    static std::string step(const char* name)
    {
        return std::string(name) +
            (DatModule::sharedDatModule()->_loginRecorded ? " (login open)" : " (login closed)");
    }
    std::vector<std::string> seen;
};

TEST_F(AppShellTest, MinimiseAndRestoreWrapTheApplicationInTheLoginRecord)
{
    RecordingApplication app;
    DatModule::purgeSharedDatModule();
    DatModule* data = DatModule::sharedDatModule();
    data->_loginRecordBlocked = false;
    data->recordLogin();
    ASSERT_TRUE(data->_loginRecorded);
    CCDesktopWindow* window = CCDesktopWindow::sharedWindow();
    ASSERT_NE(window, nullptr);

    // The online time is reported before the application goes; the new
    // period opens once it is back.
    queue(SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED);
    window->pumpEvents();
    EXPECT_EQ(AppShell::applicationState(), AppShell::kStateBackground);
    queue(SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESTORED);
    window->pumpEvents();
    EXPECT_EQ(AppShell::applicationState(), AppShell::kStateInactive);
    EXPECT_TRUE(data->_loginRecorded);
    EXPECT_EQ(
        app.seen, (std::vector<std::string> {"background (login closed)", "foreground (login closed)"}));

    // The focus may come back before the window reports the restore.
    queue(SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED);
    window->pumpEvents();
    queue(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED);
    queue(SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESTORED);
    window->pumpEvents();
    EXPECT_EQ(AppShell::applicationState(), AppShell::kStateActive);

    // Without the shell the window calls the application alone.
    AppShell::uninstall();
    app.seen.clear();
    queue(SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED);
    window->pumpEvents();
    queue(SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESTORED);
    window->pumpEvents();
    EXPECT_EQ(app.seen, (std::vector<std::string> {"background (login open)", "foreground (login open)"}));
    DatModule::purgeSharedDatModule();
}

TEST_F(AppShellTest, LaunchNotesTheNotificationThatStartedTheProgram)
{
    const struct {
        const char* type;
        bool reward;
        bool verify;
    } cases[] = {
        {"", false, false},
        {"PUSH_REWARD", true, false},
        {"PUSH_VERIFY", false, true},
        {"OTHER", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        RecordingApplication app;
        DesktopAnalytics::clear();
        // A reward flag left from before is cleared; nothing else is.
        rewardNotificationOpened = true;
        verifyNotificationOpened = false;
        AppShell::applicationDidFinishLaunching(c.type);
        EXPECT_EQ(rewardNotificationOpened, c.reward);
        EXPECT_EQ(verifyNotificationOpened, c.verify);
        EXPECT_EQ(AppShell::applicationState(), AppShell::kStateActive);

        const auto& calls = DesktopAnalytics::calls();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].service, "conversion");
        EXPECT_EQ(calls[0].operation, "init");
        ASSERT_EQ(calls[0].arguments.size(), 1u);
        EXPECT_EQ(calls[0].arguments[0].size(), 32u);
        EXPECT_EQ(calls[1].operation, "reportDownloadGoal");
    }
    rewardNotificationOpened = verifyNotificationOpened = false;
}

}  // namespace
