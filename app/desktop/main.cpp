// Entry point of the desktop edition: opens the window (or runs headless when
// there is no display), starts the application and runs frames until quit.
// Headless, it plays the start-up road to the city (or draws the frames
// --frames asks for) and writes a screenshot. After
// the start it prints one "started:" line with the design resolution, frame
// interval, statistics, resource directory, HTTP time-outs and scene count
// the application object set.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <GLES2/gl2.h>
#include <malloc.h>
#include <signal.h>
#include <sys/time.h>

#include "app/desktop/AppDelegate.h"
#include "app/desktop/AppShell.h"
#include "app/desktop/ContactSheet.h"
#include "app/desktop/FaultsRoad.h"
#include "app/desktop/LaunchOptions.h"
#include "app/desktop/RoadDriver.h"
#include "app/desktop/TourOutput.h"
#include "app/desktop/TourReport.h"
#include "engine/base/CCClock.h"
#include "engine/network/CCHttpClient.h"
#include "engine/network/CCHttpRequest.h"
#include "engine/network/CCHttpResponse.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/CCImage.h"
#include "engine/platform/desktop/CCAllocatorTuning.h"
#include "engine/platform/desktop/CCDesktopWindow.h"
#include "engine/platform/desktop/CCDisplayLinkDriver.h"
#include "engine/platform/desktop/CCEGLView.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "engine/render/CCShaderCache.h"
#include "engine/scene/CCDirector.h"
#include "engine/transitions/CCTransition.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/RouterConfig.h"
#include "game/foundation/navigation/SceneFactories.h"

using namespace engine;

#if defined(__SANITIZE_ADDRESS__)
#define VM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VM_ASAN 1
#endif
#endif

namespace {

// The signal that asked a headless run to end, 0 while none has.
volatile std::sig_atomic_t g_endSignal = 0;

extern "C" void noteEndSignal(int signal)
{
    g_endSignal = signal;
}

// In a window, SDL turns SIGTERM and SIGINT into the quit event that closing
// the window sends. Headless, nothing reads the window system's events: the
// frame loops look at this flag instead, and the run ends as a finished one
// does, the director's end flushing the settings and what is still to be
// written.
void catchEndSignals()
{
    struct sigaction action { };
    action.sa_handler = noteEndSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool endSignalled()
{
    return g_endSignal != 0;
}

// The frame just drawn written as a PNG file; its picture also shrunk into
// the next tile of `sheet` when one is given and the file was written.
bool saveScreenshot(CCDesktopWindow* window, const std::string& path, ContactSheet* sheet = nullptr)
{
    const int width = window->getDrawableWidth();
    const int height = window->getDrawableHeight();
    if (width <= 0 || height <= 0)
        return false;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<unsigned char> rows(rowBytes * height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL reads the bottom row first; the image wants the top row first.
    std::vector<unsigned char> rgba(rows.size());
    for (int y = 0; y < height; ++y)
        std::memcpy(&rgba[y * rowBytes], &rows[(height - 1 - y) * rowBytes], rowBytes);
    // The picture is opaque: written as RGB, so alpha left from blending
    // cannot show as holes.
    CCImage image;
    if (!image.initWithPixels(rgba.data(), static_cast<int>(rgba.size()), width, height) ||
        !image.writeToFile(path.c_str(), true))
        return false;
    if (sheet)
        sheet->addPicture(rgba.data(), width, height);
    return true;
}

std::string defaultScreenshotPath()
{
    std::string folder = CCFileUtils::sharedFileUtils()->getWriteablePath();
    if (folder.empty())
        folder = "/tmp/";
    return folder + "screenshot.png";
}

// Where a picture the road takes on its way goes: beside the final
// screenshot, "-<name>" before its extension.
std::string shotPath(const std::string& screenshot, const std::string& name)
{
    const std::string::size_type dot = screenshot.rfind('.');
    const std::string::size_type slash = screenshot.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return screenshot + "-" + name + ".png";
    return screenshot.substr(0, dot) + "-" + name + screenshot.substr(dot);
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

// The tour's end: a line per panel was printed as it went; the count, the
// contact sheet of the screenshots, and 1 when any panel had a fault.
int reportTour(const RoadDriver& road, const std::string& folder, const ContactSheet& sheet)
{
    const TourCount count = countTour(road.tourPanels());
    std::printf("%s\n", tourSummaryLine(count).c_str());
    const std::string path = folder + "/contact-sheet.png";
    int status = count.faults > 0 ? 1 : 0;
    if (sheet.write(path, contactSheetNames(road.tourPanels()))) {
        std::printf("tour: contact sheet %s\n", path.c_str());
    } else {
        std::fprintf(
            stderr, "vastmerel: the tour's contact sheet could not be written to %s\n", path.c_str());
        status = 1;
    }
    std::fflush(stdout);
    return status;
}

// Plays the road against a failing server, case after case, headless
// with the waits leapt; 0 when every failure was answered on screen.
int driveFaults(CCDisplayLinkDriver* driver, int timeLimit)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const char* url = std::getenv("VM_SERVER_URL");
    FaultsRoad faults(url ? url : "");
    // Stalls are cut short: each case waits for a stalled reply at most this long.
    extension::CCHttpClient::sharedHttpClient()->setTransferTimeout(FaultsRoad::kTransferSeconds);
    std::printf("faults: %zu cases against %s (replies time out after %d s)\n", FaultsRoad::cases().size(),
        url ? url : "no server", FaultsRoad::kTransferSeconds);
    std::fflush(stdout);
    constexpr double kLeapSeconds = 0.5;
    driver->setManualMode(true, 0.0);
    for (int frame = 0; !driver->isQuitRequested() && !faults.done(); ++frame) {
        const bool replyDue =
            extension::CCHttpClient::pendingCount() > 0 && extension::CCHttpClient::readyResponseCount() == 0;
        if (replyDue)
            extension::CCHttpClient::waitForReadyResponse(0.005);
        const bool leaping = frame > 0 && !replyDue && extension::CCHttpClient::pendingCount() == 0;
        timeval now;
        gettimeofday(&now, nullptr);
        const long long micros =
            now.tv_usec + std::llround((faults.secondsLeapt() + (leaping ? kLeapSeconds : 0.0)) * 1e6);
        CCClock::set(now.tv_sec + static_cast<long>(micros / 1000000), static_cast<int>(micros % 1000000));
        driver->stepFrame();
        if (leaping)
            faults.leapt(kLeapSeconds, 0);
        faults.afterFrame();
        if (std::chrono::duration<double>(Clock::now() - start).count() > timeLimit) {
            std::fprintf(stderr, "vastmerel: the faults road stopped after %d s\n", timeLimit);
            return 1;
        }
    }
    std::printf("faults: %d cases, %d with a fault\n", faults.casesRun(), faults.faults());
    std::fflush(stdout);
    return faults.faults() > 0 || !faults.done() ? 1 : 0;
}

// The process's resident memory in MB, now and at its peak since the peak
// was last set back (VmRSS, VmHWM); 0 where the system does not say.
void residentMemory(double& now, double& peak)
{
    now = peak = 0;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        const bool rss = line.rfind("VmRSS:", 0) == 0;
        const bool hwm = line.rfind("VmHWM:", 0) == 0;
        if (rss || hwm)
            (rss ? now : peak) = std::atof(line.c_str() + 6) / 1024.0;
    }
}

// The bytes the heap holds in use (the allocator's own count, apart from
// the free pages it keeps): MB.
double heapInUse()
{
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    return (info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
#else
    return 0;
#endif
}

// The peak of the resident memory starts again from what is resident now.
void resetPeakMemory()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

RoadDriver::Road roadOf(LaunchOptions::Road road)
{
    switch (road) {
    case LaunchOptions::kRoadLevel:
        return RoadDriver::Road::kLevel;
    case LaunchOptions::kRoadChapter:
        return RoadDriver::Road::kChapter;
    case LaunchOptions::kRoadTour:
        return RoadDriver::Road::kTour;
    case LaunchOptions::kRoadFaults:
    case LaunchOptions::kRoadCity:
        break;
    }
    return RoadDriver::Road::kCity;
}

// Plays `road` headless frame by frame until it is done; 0 then, 1 when a
// message stopped it or the time ran out (the step it stood at is named).
int playRoad(CCDisplayLinkDriver* driver, CCDesktopWindow* window, int timeLimit, RoadDriver& road,
    bool skipWaits, const std::string& screenshot)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    // The road is timed as a player waits for it: the game's clock follows
    // the real time (each frame sees the moment it starts), so timelines and
    // fades last as long as in a window, while frames run back to back
    // because no display paces them.
    // Skipping the waits, the clock runs ahead of the real time by a leap
    // for each frame that starts with no reply outstanding: what the game
    // then does is done on time, and what it only waits for (timelines,
    // fades, paced bars, the driver's pauses before a tap) passes in a few
    // frames. A reply is never leapt over: waiting for the server is work,
    // and no frame is drawn meanwhile, as none would be needed to wait.
    constexpr double kLeapSeconds = 0.5;
    driver->setManualMode(true, 0.0);
    for (int frame = 0; !driver->isQuitRequested() && !endSignalled(); ++frame) {
        const bool replyDue =
            extension::CCHttpClient::pendingCount() > 0 && extension::CCHttpClient::readyResponseCount() == 0;
        // While a reply is on its way the frames would only spin: wait for
        // it, at most as long as a display's frame interval would, and no
        // longer than it takes to come.
        if (replyDue)
            extension::CCHttpClient::waitForReadyResponse(skipWaits ? 0.005 : 0.002);
        bool leaping = false;
        if (skipWaits) {
            if (replyDue && frame > 0 &&
                std::chrono::duration<double>(Clock::now() - start).count() <= timeLimit) {
                --frame;
                continue;
            }
            leaping = frame > 0 && extension::CCHttpClient::pendingCount() == 0 &&
                extension::CCHttpClient::readyResponseCount() == 0;
            timeval now;
            gettimeofday(&now, nullptr);
            const long long micros =
                now.tv_usec + std::llround((road.secondsLeapt() + (leaping ? kLeapSeconds : 0.0)) * 1e6);
            CCClock::set(
                now.tv_sec + static_cast<long>(micros / 1000000), static_cast<int>(micros % 1000000));
        } else {
            CCClock::useSystemTime();
        }
        // A frame that starts with a finished reply is there to take it.
        const bool takesReply = skipWaits && !leaping && extension::CCHttpClient::readyResponseCount() > 0;
        CCDirector* director = CCDirector::sharedDirector();
        const double drawnBefore = director->getDrawingSeconds();
        driver->stepFrame();
        if (leaping)
            road.leapt(kLeapSeconds, director->getDrawingSeconds() - drawnBefore);
        else if (takesReply)
            road.drewForReply(director->getDrawingSeconds() - drawnBefore);
        if (frame == 0) {
            std::printf("first frame presented\n");
            std::fflush(stdout);
        }
        road.afterFrame();
        const std::string shot = road.takeShot();
        if (!shot.empty() && !screenshot.empty()) {
            const std::string path = shotPath(screenshot, shot);
            if (saveScreenshot(window, path))
                std::printf("screenshot of the %s: %s\n", shot.c_str(), path.c_str());
            else
                std::fprintf(stderr, "vastmerel: could not write the %s's screenshot to %s\n", shot.c_str(),
                    path.c_str());
            std::fflush(stdout);
        }
        if (road.done())
            break;
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (seconds > timeLimit) {
            std::fprintf(stderr, "vastmerel: the road stopped after %d s at the %s step\n", timeLimit,
                road.step().empty() ? "first" : road.step().c_str());
            return 1;
        }
    }
    if (endSignalled())
        return 0;
    if (road.failed()) {
        std::fprintf(stderr, "vastmerel: the road stopped: %s\n", road.failure().c_str());
        return 1;
    }
    return road.done() ? 0 : 1;
}

// Takes the reply of the server's control request.
class ControlReply : public CCObject {
public:
    void onReply(extension::CCHttpClient*, extension::CCHttpResponse* response)
    {
        answered = true;
        status = response->getStatusCode();
        error = response->getErrorText();
    }

    bool answered = false;
    int status = -1;
    std::string error;
};

// Asks the server the game is routed to (its control endpoint beside the
// router address) to make its accounts anew from their start records, and
// steps frames until it answers; empty once it did, else why not.
std::string resetServerAccounts(CCDisplayLinkDriver* driver)
{
    const char* router =
        RouterConfig::sharedRouterConfig()->getString(getRouterFileName().c_str(), "routerURL");
    const std::string address = router ? router : "";
    const std::string::size_type slash = address.rfind('/');
    if (address.rfind("http", 0) != 0 || slash == std::string::npos || slash < address.find("//") + 2)
        return "no server address";
    const std::string url = address.substr(0, slash) + "/_control/reset";
    ControlReply* reply = new ControlReply;
    auto* request = new extension::CCHttpRequest;
    request->setMethod(extension::CCHttpMethodPost);
    request->setRequestUrl(url.c_str());
    request->setCompletionHandler(reply, CC_HTTP_RESPONSE_HANDLER(ControlReply::onReply));
    extension::CCHttpClient::sharedHttpClient()->enqueueRequest(request);
    request->release();
    const auto start = std::chrono::steady_clock::now();
    while (!reply->answered && std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
        extension::CCHttpClient::waitForReadyResponse(0.05);
        driver->stepFrame();
    }
    std::string why;
    if (!reply->answered)
        why = url + " did not answer within 30 s";
    else if (reply->status != 200)
        why = url + " answered " + std::to_string(reply->status) +
            (reply->error.empty() ? "" : " (" + reply->error + ")");
    reply->release();
    return why;
}

// The tour, `rounds` times over: each round from the title (after the first,
// the game goes back to it as after a lost session), its own screenshots and
// contact sheet, and a line with the memory the game holds after it.
int driveTour(CCDesktopWindow* window, CCDisplayLinkDriver* driver, int timeLimit, bool skipWaits,
    const std::string& screenshot, const std::string& tourFolder, int rounds)
{
    std::error_code error;
    std::filesystem::create_directories(tourFolder, error);
    std::printf("tour: screenshots go to %s\n", tourFolder.c_str());
    // The game's own developer output would bury the tour's lines.
    const std::string gameOutput = tourFolder + "/game-output.log";
    TourOutput output;
    if (output.start(gameOutput))
        std::printf("tour: the game's own output goes to %s\n", gameOutput.c_str());
    std::fflush(stdout);
    int status = 0;
    double mostPeak = 0;
    // A round whose road stopped is a fault of the run; the next round
    // still starts from the title, wherever the last one stood.
    for (int round = 1; round <= rounds; ++round) {
        // Screenshots of an earlier tour would mix with this one's.
        for (const auto& entry : std::filesystem::directory_iterator(tourFolder, error))
            if (entry.path().extension() == ".png")
                std::filesystem::remove(entry.path(), error);
        if (round > 1) {
            std::printf("tour: round %d of %d, from the title\n", round, rounds);
            // The last round spent what the tour's actions use (the samurai
            // given up, the advancement card, the coins): each round plays
            // a fresh account made from the same start record.
            const std::string why = resetServerAccounts(driver);
            if (why.empty()) {
                std::printf("tour: the server's accounts made anew from their start records\n");
            } else {
                std::fprintf(
                    stderr, "vastmerel: the server's accounts could not be made anew: %s\n", why.c_str());
                status = 1;
            }
            std::fflush(stdout);
            CCDirector::sharedDirector()->replaceScene(
                CCTransitionFade::create(1.0f, createSceneOfKind(SceneKind::Reload), ccc3(0, 0, 0)));
        }
        resetPeakMemory();
        ContactSheet sheet(4, 320);
        RoadDriver road(RoadDriver::Road::kTour);
        road.setTourOutput(tourFolder,
            [window, &sheet](const std::string& path) { return saveScreenshot(window, path, &sheet); });
        const bool played = playRoad(driver, window, timeLimit, road, skipWaits, screenshot) == 0;
        if (reportTour(road, tourFolder, sheet) != 0 || !played)
            status = 1;
        double now = 0;
        double peak = 0;
        residentMemory(now, peak);
        mostPeak = std::max(mostPeak, peak);
        // The player's record as the server last sent it: what the server
        // keeps for the account grows with it (mail, reports, battles).
        const std::size_t record = DatModule::sharedDatModule()->_userDataServer.toCompactString().size();
        std::printf(
            "tour: memory after round %d: %.1f MB, at most %.1f MB in the round, heap in use %.1f MB; "
            "the player's record %.1f KB\n",
            round, now, peak, heapInUse(), record / 1024.0);
        std::fflush(stdout);
    }
    if (rounds > 1) {
        std::printf("tour: memory at most %.1f MB over the rounds\n", mostPeak);
        std::fflush(stdout);
    }
    return status;
}

// Plays the road to the city headless, or on to a played stage or chapter,
// as `kind` says; 0 once it is done.
int driveRoad(CCDesktopWindow* window, CCDisplayLinkDriver* driver, int timeLimit, RoadDriver::Road kind,
    bool skipWaits, const std::string& screenshot)
{
    RoadDriver road(kind);
    const int status = playRoad(driver, window, timeLimit, road, skipWaits, screenshot);
    if (status != 0 || kind != RoadDriver::Road::kCity)
        return status;
    std::printf("road: done, the city showed for %d frames %s\n", road.cityFrames(), road.moment().c_str());
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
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
    refusal = options.windowRefusal();
    if (!refusal.empty()) {
        std::fprintf(stderr, "vastmerel: %s\n", refusal.c_str());
        return 1;
    }

    std::printf("vastmerel %s\n", VM_VERSION);

    // Nothing writes into the installed game's resources while it runs.
    CCFileUtilsDesktop::rememberBundleLookups(true);

    const std::string writable = CCFileUtils::sharedFileUtils()->getWriteablePath();
    // fontconfig's choices of system fonts are kept between starts, and
    // their files are opened while the GL driver loads.
    CCImage::setFontLookupCache((writable + "fonts.lookup").c_str());
    CCImage::prepareKeptFonts();
    // The splash's picture, which the first frame shows, is decoded meanwhile too.
    AppDelegate::prefetchLaunchPicture();

    CCWindowConfig config;
    config.headless = options.headless;
    CCDesktopWindow* window = CCDesktopWindow::create(config);
    if (!window) {
        std::fprintf(stderr, "vastmerel: no window or GL context could be made\n");
        return 1;
    }
    if (window->isHeadless() && options.headless == 0) {
        // The display was named but could not be opened; the window code
        // fell back to headless, which --window did not ask for.
        std::fprintf(stderr,
            "vastmerel: --window: the display could not be opened (the log line above says why); "
            "leave --window out to run headless\n");
        CCDesktopWindow::destroy();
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
            if (road && options.road == LaunchOptions::kRoadFaults)
                status = driveFaults(driver, options.roadSeconds());
            else if (road && options.road == LaunchOptions::kRoadTour)
                status = driveTour(window, driver, options.roadSeconds(), options.skipWaits, shots,
                    options.tourFolder(argv[0]), options.repeat);
            else if (road)
                status = driveRoad(
                    window, driver, options.roadSeconds(), roadOf(options.road), options.skipWaits, shots);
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
    if (endSignalled()) {
        // The status a shell gives a program its signal ended.
        std::printf("stopped by signal %d\n", static_cast<int>(g_endSignal));
        return 128 + g_endSignal;
    }
    std::printf("stopped\n");
    return status;
}
