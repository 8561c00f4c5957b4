// Entry point of the desktop edition: opens the window (or runs headless when
// there is no display), starts the application and runs frames until quit.
// Headless, it plays the start-up road to the city (or draws the frames
// --frames asks for) and writes a screenshot. After
// the start it prints one "started:" line with the design resolution, frame
// interval, statistics, resource directory, HTTP time-outs and scene count
// the application object set. The headless roads are the rows of
// roads/RoadTable, played by the frame loop of roads/FrameLoop.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/desktop/AppDelegate.h"
#include "app/desktop/AppShell.h"
#include "app/desktop/LaunchOptions.h"
#include "app/desktop/roads/FrameLoop.h"
#include "app/desktop/roads/RoadTable.h"
#include "engine/base/CCSharedLibrary.h"
#include "engine/network/CCHttpClient.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/CCImage.h"
#include "engine/platform/desktop/CCAllocatorTuning.h"
#include "engine/platform/desktop/CCDesktopWindow.h"
#include "engine/platform/desktop/CCDisplayLinkDriver.h"
#include "engine/platform/desktop/CCEGLView.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "engine/render/CCShaderCache.h"
#include "engine/scene/CCDirector.h"
#include "engine/script/CCLuaEngine.h"
#include "game/foundation/device/ParentWatch.h"

using namespace engine;

#if defined(__SANITIZE_ADDRESS__)
#define VM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VM_ASAN 1
#endif
#endif

namespace {

std::string defaultScreenshotPath()
{
    std::string folder = CCFileUtils::sharedFileUtils()->getWriteablePath();
    if (folder.empty())
        folder = "/tmp/";
    return folder + "screenshot.png";
}

// One line for the developer: what the application object configured.
void printStartSettings()
{
    CCDirector* director = CCDirector::sharedDirector();
    const CCEGLView* view = CCEGLView::sharedGLView();
    const CCSize& design = view->getSize();
    const extension::CCHttpClient* http = extension::CCHttpClient::sharedHttpClient();
    std::printf("started: design %.0fx%.0f policy %d, interval %.6f, stats %s, resources '%s', "
                "http timeouts %d/%d, scenes %u\n",
        design.width, design.height, static_cast<int>(view->getResolutionPolicy()),
        director->getAnimationInterval(), director->isDisplayStats() ? "on" : "off",
        CCFileUtils::sharedFileUtils()->getResourceDirectory().c_str(), http->getConnectTimeout(),
        http->getTransferTimeout(), director->getSceneStackCount());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    holdEndSignals();
    ccTuneAllocator();
    LaunchOptions options;
    std::string refusal;
    switch (options.parse(argc, argv, refusal)) {
    case LaunchOptions::kHelp:
        std::fputs(LaunchOptions::usage().c_str(), stdout);
        return 0;
    case LaunchOptions::kRefused:
        std::fprintf(stderr, "vastmerel: %s (vastmerel --help lists the options)\n", refusal.c_str());
        return 1;
    case LaunchOptions::kRun:
        break;
    }
    if (options.parentPid != 0 && !endWithParent(options.parentPid)) {
        std::fprintf(stderr, "vastmerel: %s\n", parentGoneRefusal(options.parentPid, "the game").c_str());
        return 1;
    }
    refusal = options.windowRefusal();
    if (!refusal.empty()) {
        std::fprintf(stderr, "vastmerel: %s\n", refusal.c_str());
        return 1;
    }

    std::printf("vastmerel %s\n", VM_VERSION);

    // Nothing writes into the installed game's resources while it runs.
    CCFileUtilsDesktop::rememberBundleLookups(true);

    const std::string writable = CCFileUtils::sharedFileUtils()->getWriteablePath();
    // fontconfig's choices of system fonts are kept between starts; their
    // files are opened once the first frame, which shows no text, is out.
    CCImage::setFontLookupCache((writable + "fonts.lookup").c_str());
    // The splash's picture, which the first frame shows, is decoded while
    // the GL driver loads, and the Lua state the route configuration is
    // read with at launch is opened meanwhile.
    AppDelegate::prefetchLaunchPicture();
    CCLuaEngine::prepareSharedEngine();

    CCWindowConfig config;
    config.headless = options.headless;
    CCDesktopWindow* window = CCDesktopWindow::create(config);
    if (!window) {
        std::fprintf(stderr, "vastmerel: no window or GL context could be made\n");
        // What was started on threads meanwhile ends before the exit handlers run.
        ccWaitForLibraryPreparations();
        return 1;
    }
    if (window->isHeadless() && options.headless == 0) {
        // The display was named but could not be opened; the window code
        // fell back to headless, which --window did not ask for.
        std::fprintf(stderr,
            "vastmerel: --window: the display could not be opened (the log line above says why); "
            "leave --window out to run headless\n");
        CCDesktopWindow::destroy();
        ccWaitForLibraryPreparations();
        return 1;
    }
    // Built-in shader programs are kept as the driver's binaries between
    // starts: later starts load them instead of compiling.
    {
        const std::string shaders = writable + "shaders";
        std::error_code error;
        std::filesystem::create_directories(shaders, error);
        if (!error)
            CCShaderCache::setBinaryDirectory(shaders);
    }
    const bool headless = window->isHeadless();
    if (headless) {
        std::printf("no display: running headless (%s)\n", window->getVideoDriver());
        catchEndSignals();
    }
    releaseEndSignals();

    CCDisplayLinkDriver* driver = CCDisplayLinkDriver::sharedDriver();
    // Headless frames are stepped one fixed delta at a time (the road
    // switches to the real time when it starts).
    if (headless)
        driver->setManualMode(true, 1.0 / 60.0);

    int status = 0;
    {
        AppDelegate app;
        AppShell::install();
        AppShell::applicationDidFinishLaunching();
        printStartSettings();

        const bool road = headless && options.frames < 0;
        const bool stepped = headless || options.frames >= 0;
        if (stepped) {
            const std::string shots =
                options.screenshot.empty() ? defaultScreenshotPath() : options.screenshot;
            if (road) {
                RoadRun run;
                run.window = window;
                run.driver = driver;
                run.timeLimit = options.roadSeconds();
                run.skipWaits = options.skipWaits;
                run.screenshot = shots;
                run.tourFolder = options.tourFolder(argv[0]);
                run.repeat = options.repeat;
                status = playRoadOf(options.road, run);
            }
            const int frames = road ? 0 : options.frames;
            for (int i = 0; i < frames && !driver->isQuitRequested() && !endSignalled(); ++i) {
                if (!headless && !window->pumpEvents())
                    break;
                driver->stepFrame();
                // The start-up benchmark times the process up to this line.
                if (i == 0) {
                    std::printf("first frame presented\n");
                    std::fflush(stdout);
                }
            }
            std::string path = options.screenshot;
            if (path.empty() && headless)
                path = defaultScreenshotPath();
            // A run ended early has no screenshot of its end to show.
            if (!path.empty() && !endSignalled()) {
                if (saveScreenshot(window, path)) {
                    std::printf("screenshot: %s\n", path.c_str());
                } else {
                    std::fprintf(stderr, "vastmerel: could not write the screenshot to %s\n", path.c_str());
                    status = 1;
                }
            }
        } else {
            driver->runMainLoop();
        }

        // The director's end runs at its next frame: scenes, dispatchers and
        // caches are released and the view is closed.
        CCDirector* director = CCDirector::sharedDirector();
        director->end();
        director->runFrame();
        AppShell::uninstall();
    }
#ifndef VM_ASAN
    // Under the address sanitizer the GL driver is left loaded: unloading it
    // at exit hides the stacks of its own one-time allocations from the leak
    // report.
    CCDesktopWindow::destroy();
#endif
    // A library still being readied on its own thread must finish before the
    // libraries' exit handlers run.
    ccWaitForLibraryPreparations();
    if (endSignalled()) {
        // The status a shell gives a program its signal ended.
        std::printf("stopped by signal %d\n", endSignal());
        return 128 + endSignal();
    }
    std::printf("stopped\n");
    return status;
}
