// The desktop shell's share of the life cycle: focus and low memory as the
// window system queues them reach the director; quit changes nothing.

#include <SDL.h>

#include "app/desktop/AppShell.h"
#include "engine/base/CCPurgeList.h"
#include "engine/scene/CCScene.h"
#include "support/scene_fixture.h"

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

}  // namespace
