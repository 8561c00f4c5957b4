// The faults road played: its cases one after the other in the one frame
// loop, frames drawn while a stalled reply is on its way, and the count of
// cases and faults at the end.
#include <cstdio>
#include <cstdlib>

#include "app/desktop/roadkit/LedgerWatch.h"
#include "app/desktop/roads/RoadTable.h"
#include "app/desktop/roads/faults/FaultsRoad.h"
#include "engine/network/CCHttpClient.h"

using namespace engine;

int playFaults(const RoadRun& run)
{
    const char* url = std::getenv("VM_SERVER_URL");
    FaultsRoad faults(url ? url : "");
    // Stalls are cut short: each case waits for a stalled reply at most this long.
    extension::CCHttpClient::sharedHttpClient()->setTransferTimeout(FaultsRoad::kTransferSeconds);
    std::printf("faults: %zu cases against %s (replies time out after %d s)\n", FaultsRoad::cases().size(),
        url ? url : "no server", FaultsRoad::kTransferSeconds);
    std::fflush(stdout);
    // The cases' own waits are leapt; each case keeps its time on the real
    // clock (FaultsRoad::kCaseSeconds).
    RoadRun leaping = run;
    leaping.skipWaits = true;
    FramePace pace;
    pace.drawWhileReplyDue = true;
    pace.countsOwnFaults = true;
    playRoad(leaping, faults, pace);
    // A road a signal stopped did not end: its count is of the cases it
    // played, and it says so.
    std::printf("faults: %d cases%s, %d with a fault, %d played again (their fault never fired)\n",
        faults.casesRun(), faults.done() ? "" : " (stopped before the end)", faults.faults(),
        faults.playedAgain());
    std::printf("%s\n", runLedger().summary().c_str());
    std::fflush(stdout);
    if (endSignalled())
        return 0;
    return faults.faults() > 0 || runLedger().differences() > 0 || !faults.done() ? 1 : 0;
}
