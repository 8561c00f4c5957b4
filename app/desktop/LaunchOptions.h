#pragma once

#include <string>

#include "app/desktop/roads/RoadKinds.h"

// The command line of the game executable:
//   vastmerel [--frames N] [--screenshot PATH] [--headless | --window] [--time-limit S]
//             [--road city | level | chapter | tour | faults] [--tour-dir PATH] [--skip-waits]
//             [--repeat N] [--end-with-parent PID]
// Headless without --frames, the game plays the start-up road to the city by
// itself (app/desktop/roads) and stops once the city has shown, or after the time
// limit; `--road level` goes on from the city and plays the first stage of
// the campaign; `--road chapter` plays every position of the campaign's
// first chapter in order, level after level, each to a win; `--road tour`
// opens every panel on the way, in the city and in the campaign, and reports
// what each shows wrong (TourRoad); `--road faults` plays the road and a
// few panel actions against a failing development server (FaultsRoad).
// Requests that cannot be met (no frames to draw, a window without a
// display) are refused before anything is opened, with one line saying why,
// so a run started by hand or by run.sh ends at once instead of drawing
// nothing or falling back to headless unasked.
struct LaunchOptions : RoadKinds {
    // Drawn frames: -1 runs until quit (window) or plays the road (headless).
    int frames = -1;
    // Empty: the default path when headless, none with a window.
    std::string screenshot;
    // -1 decided by the display, 0 a window, 1 headless.
    int headless = -1;
    // Seconds the headless road may take before it stops (0: the road's
    // own default).
    int timeLimit = 0;
    // Where the headless road ends: a kind of RoadKinds, a row of
    // roads/RoadTable, which holds their names.
    Road road = kRoadCity;
    // Where the tour writes its screenshots and contact sheet; empty: the
    // folder "tour" beside the game's executable's build folder (tourFolder).
    std::string tourDir;
    // The headless road leaps its clock over what it only waits for
    // (timelines, fades, pacing, the driver's pauses), so its time is the
    // work it does; each step says how much it leapt.
    bool skipWaits = false;
    // Rounds of the tour played in one process.
    int repeat = 1;
    // The process whose end ends the game (endWithParent); 0: none.
    long parentPid = 0;

    enum Outcome { kRun, kHelp, kRefused };

    static constexpr int kMostFrames = 1000000;
    static constexpr int kMostRoadSeconds = 3600;
    static constexpr int kMostRepeats = 100;

    // Reads the arguments after the program name. kRefused leaves the
    // reason in `error` (one line, no newline: a value it quotes is shown
    // with its control characters escaped, terminalText).
    Outcome parse(int argc, const char* const* argv, std::string& error);

    // The reason a window cannot be had in this environment (no X11 or
    // Wayland display named), or "" when a window may be tried or none was
    // asked for. `--road level` with a display and no --headless is refused
    // here too: the window would open and the road would not be played.
    std::string windowRefusal() const;

    // The time limit in force: the one given, else the road's default (its
    // row of roads/RoadTable).
    int roadSeconds() const;

    static std::string usage();

    // The tour's folder: --tour-dir, or "tour" in the folder above the one
    // `program` (the executable's path) lies in.
    std::string tourFolder(const std::string& program) const;
};
