#pragma once
// The one frame loop every headless road is played by (`--road ...`): the
// game's clock leaping over what the game only waits for, the screenshots
// the road takes on its way and the signals that end a run.
#include <string>

#include "app/desktop/roads/Road.h"

namespace engine {
class CCDesktopWindow;
class CCDisplayLinkDriver;
}  // namespace engine
class ContactSheet;

// SIGTERM and SIGINT end a headless run as a finished one ends (the frame
// loop looks at endSignalled()); endSignal() is the signal, 0 while none came.
void catchEndSignals();
// A stop that comes while the window is being made would reach the handler
// SDL sets up then, which turns it into a quit event that nothing reads
// headless: the run went on to its end. holdEndSignals, first thing at
// start so that every thread started meanwhile holds them too, keeps
// SIGTERM and SIGINT waiting; releaseEndSignals lets them come once the
// run's own handler (catchEndSignals, headless) or SDL's (in a window) is
// in place, also when the program was started with them held.
void holdEndSignals();
void releaseEndSignals();
bool endSignalled();
int endSignal();

// The frame just drawn written as a PNG file; its picture also shrunk into
// the next tile of `sheet` when one is given and the file was written.
bool saveScreenshot(engine::CCDesktopWindow* window, const std::string& path, ContactSheet* sheet = nullptr);
// Where a picture the road takes on its way goes: beside the final
// screenshot, "-<name>" before its extension.
std::string shotPath(const std::string& screenshot, const std::string& name);

// The game's clock set `ahead` seconds past the real time.
void setClockAhead(double ahead);

// What every road is played with, from the command line.
struct RoadRun {
    engine::CCDesktopWindow* window = nullptr;
    engine::CCDisplayLinkDriver* driver = nullptr;
    int timeLimit = 0;  // seconds of the real time
    bool skipWaits = false;
    // The final screenshot's path; the pictures the road asks for on its
    // way (Road::takeShot) go beside it. Empty: none are written.
    std::string screenshot;
    // Where the tour and the days write their pictures and contact sheet.
    std::string tourFolder;
    int repeat = 1;  // rounds of the tour
};

// How a road's frames are paced where roads differ.
struct FramePace {
    // Frames go on being drawn while a reply is due (with the waits
    // leapt, the loop otherwise draws none until the reply comes): the
    // faults road closes a panel while its stalled reply is on the way.
    bool drawWhileReplyDue = false;
    // The road plays on past its faults and counts them itself (the
    // faults road's cases): a fault is not reported as the road stopping.
    bool countsOwnFaults = false;
};

// Plays `road` headless frame by frame until it is done; 0 then, 1 when a
// fault stopped it or the time ran out (the step it stood at is named).
int playRoad(const RoadRun& run, Road& road, FramePace pace = {});
