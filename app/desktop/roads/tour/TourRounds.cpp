#include "app/desktop/TourRounds.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <malloc.h>

#include "app/desktop/ContactSheet.h"
#include "app/desktop/HeadlessRoads.h"
#include "app/desktop/LedgerWatch.h"
#include "app/desktop/ServerControl.h"
#include "app/desktop/TourOutput.h"
#include "app/desktop/TourReport.h"
#include "app/desktop/roads/days/DaysRoad.h"
#include "app/desktop/roads/tour/TourRoad.h"
#include "engine/platform/desktop/CCDisplayLinkDriver.h"
#include "engine/scene/CCDirector.h"
#include "engine/transitions/CCTransition.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/RouterConfig.h"
#include "game/foundation/navigation/SceneFactories.h"

using namespace engine;

namespace {

// The tour's end: a line per panel was printed as it went; the count, the
// contact sheet of the screenshots, and 1 when any panel had a fault.
int reportTour(const VisitingRoad& road, const std::string& folder, const ContactSheet& sheet)
{
    const TourCount count = countTour(road.tourPanels());
    std::printf("%s\n", tourSummaryLine(count).c_str());
    // The ledger's differences are faults of the tour too.
    std::printf("%s\n", runLedger().summary().c_str());
    const std::string path = folder + "/contact-sheet.png";
    int status = count.faults > 0 || runLedger().differences() > 0 ? 1 : 0;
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

// Asks the server the game is routed to (its control endpoint beside the
// router address) to make its accounts anew from their start records; empty
// once it did, else why not.
std::string resetServerAccounts()
{
    const char* router =
        RouterConfig::sharedRouterConfig()->getString(getRouterFileName().c_str(), "routerURL");
    const ServerControl server = ServerControl::ofServer(router ? router : "");
    if (!server.reachable())
        return std::string("no control address in the router address ") + (router ? router : "(none)");
    std::string reply;
    if (!server.post("reset", JsonBox::JsonValue(), &reply))
        return "/_control/reset was refused or did not answer" + (reply.empty() ? "" : ": " + reply);
    return "";
}

}  // namespace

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
            const std::string why = resetServerAccounts();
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
        TourRoad road;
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

int driveDays(CCDesktopWindow* window, CCDisplayLinkDriver* driver, int timeLimit, bool skipWaits,
    const std::string& screenshot, const std::string& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".png")
            std::filesystem::remove(entry.path(), error);
    std::printf("days: pictures go to %s\n", folder.c_str());
    const std::string gameOutput = folder + "/game-output.log";
    TourOutput output;
    if (output.start(gameOutput))
        std::printf("days: the game's own output goes to %s\n", gameOutput.c_str());
    std::fflush(stdout);
    ContactSheet sheet(4, 320);
    DaysRoad road;
    road.setTourOutput(
        folder, [window, &sheet](const std::string& path) { return saveScreenshot(window, path, &sheet); });
    const bool played = playRoad(driver, window, timeLimit, road, skipWaits, screenshot) == 0;
    return reportTour(road, folder, sheet) != 0 || !played ? 1 : 0;
}
