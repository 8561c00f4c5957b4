// The tour played round after round in one process (`--road tour
// --repeat N`): each round from the title on a fresh account, its
// screenshots, contact sheet and count, and a line with the memory the game
// holds after it.
#include "app/desktop/roads/RoadTable.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <malloc.h>
#include <sys/resource.h>

#include "app/desktop/roadkit/ContactSheet.h"
#include "app/desktop/roadkit/LedgerWatch.h"
#include "app/desktop/roadkit/OutputSorter.h"
#include "app/desktop/roadkit/ServerControl.h"
#include "app/desktop/roads/tour/TourRoad.h"
#include "app/desktop/roads/visiting/VisitingRun.h"
#include "engine/platform/desktop/CCDisplayLinkDriver.h"
#include "engine/scene/CCDirector.h"
#include "engine/transitions/CCTransition.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/RouterConfig.h"
#include "game/foundation/navigation/SceneFactories.h"

using namespace engine;

namespace {

// The process's resident memory in MiB, now and at its peak since the peak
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
// the free pages it keeps): MiB.
double heapInUse()
{
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    return (info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
#else
    return 0;
#endif
}

// The processor time the process has used so far, its own and the
// kernel's on its behalf, over all its threads (the GL driver's among
// them): seconds.
double processorSeconds()
{
    rusage usage {};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
        (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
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

int playTourRounds(const RoadRun& run)
{
    const std::string& tourFolder = run.tourFolder;
    const int rounds = run.repeat;
    makeFolder(tourFolder);
    std::printf("tour: screenshots go to %s\n", tourFolder.c_str());
    OutputSorter output;
    sortGameOutput(tourFolder, "tour", output);
    int status = 0;
    double mostPeak = 0;
    // A round whose road stopped is a fault of the run; the next round
    // still starts from the title, wherever the last one stood.
    for (int round = 1; round <= rounds; ++round) {
        // Screenshots of an earlier tour would mix with this one's.
        removePictures(tourFolder);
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
        const double processorBefore = processorSeconds();
        ContactSheet sheet(4, 320);
        TourRoad road;
        road.setTourOutput(tourFolder, [window = run.window, &sheet](const std::string& path) {
            return saveScreenshot(window, path, &sheet);
        });
        const bool played = playRoad(run, road) == 0;
        if (reportVisits(road, tourFolder, sheet) != 0 || !played)
            status = 1;
        double now = 0;
        double peak = 0;
        residentMemory(now, peak);
        mostPeak = std::max(mostPeak, peak);
        // The player's record as the server last sent it: what the server
        // keeps for the account grows with it (mail, reports, battles).
        const std::size_t record = DatModule::sharedDatModule()->_userDataServer.toCompactString().size();
        std::printf(
            "tour: memory after round %d: %.1f MiB, at most %.1f MiB in the round, heap in use %.1f MiB; "
            "the player's record %.1f KiB; %.1f s of processor time in the round\n",
            round, now, peak, heapInUse(), record / 1024.0, processorSeconds() - processorBefore);
        std::fflush(stdout);
    }
    if (rounds > 1) {
        std::printf("tour: memory at most %.1f MiB over the rounds\n", mostPeak);
        std::fflush(stdout);
    }
    return status;
}
