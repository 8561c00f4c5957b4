#pragma once
// The roads the game plays headless, one row each: the name `--road`
// takes, the seconds it may take unless --time-limit says otherwise, and
// how it is played. The one place where roads are made: main() plays the
// row LaunchOptions picked, and LaunchOptions reads the names here (the
// kinds and their seconds are RoadKinds, which both read).
#include <vector>

#include "app/desktop/roads/FrameLoop.h"
#include "app/desktop/roads/RoadKinds.h"

class ScreenDriver;

struct RoadRow {
    RoadKinds::Road kind;
    const char* name;
    int defaultSeconds;
    // Makes the road and plays it with playRoad (roads/FrameLoop.h); the
    // exit status, 0 when it is done without a fault.
    int (*play)(const RoadRun& run);
};

const std::vector<RoadRow>& roadTable();
// The row of `kind` or of `name`; null when there is none.
const RoadRow* roadRow(RoadKinds::Road kind);
const RoadRow* roadRow(const char* name);
// Plays the road `kind` names; 1 when the table holds no such road.
int playRoadOf(RoadKinds::Road kind, const RoadRun& run);

// A road that is one class played once: the ledger's summary and its
// pictures' after it, and its last line (Road::doneLine) once it is done.
// 0 once it is done.
int playOnce(const RoadRun& run, ScreenDriver& road);

// The roads that play more than one road object, or report more than the
// one road's lines, each beside its class: the tour's rounds
// (roads/tour/TourRounds.cpp), the days with their pictures
// (roads/days/DaysPlay.cpp), the failing server's cases
// (roads/faults/FaultsPlay.cpp).
int playTourRounds(const RoadRun& run);
int playDays(const RoadRun& run);
int playFaults(const RoadRun& run);
