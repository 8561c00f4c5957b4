#include "app/desktop/AppShell.h"

#include <SDL.h>

#include "engine/scene/CCDirector.h"

using namespace engine;

namespace {

bool g_installed = false;

int watchEvent(void*, SDL_Event* event)
{
    AppShell::handleEvent(*event);
    return 0;
}

}  // namespace

void AppShell::install()
{
    if (g_installed)
        return;
    // A watch sees every event as it is queued, so the window's own event
    // loop keeps consuming them unchanged.
    SDL_AddEventWatch(watchEvent, nullptr);
    g_installed = true;
}

void AppShell::uninstall()
{
    if (!g_installed)
        return;
    SDL_DelEventWatch(watchEvent, nullptr);
    g_installed = false;
}

void AppShell::handleEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            applicationWillResignActive();
        else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
            applicationDidBecomeActive();
        break;
    case SDL_APP_LOWMEMORY:
        applicationDidReceiveMemoryWarning();
        break;
    case SDL_QUIT:
        applicationWillTerminate();
        break;
    default:
        break;
    }
}

void AppShell::applicationWillResignActive()
{
    if (CCDirector::hasSharedDirector())
        CCDirector::sharedDirector()->pause();
}

void AppShell::applicationDidBecomeActive()
{
    if (CCDirector::hasSharedDirector())
        CCDirector::sharedDirector()->resume();
}

void AppShell::applicationDidReceiveMemoryWarning()
{
    if (CCDirector::hasSharedDirector())
        CCDirector::sharedDirector()->purgeCachedData();
}

void AppShell::applicationWillTerminate()
{ }
