#pragma once
// The headless runs of the desktop edition: the roads the game plays by
// itself (to the city, a stage, a chapter, against a failing server), the
// game's clock leaping over what the game only waits for, the screenshots
// they take and the signals that end them.
#include <string>

#include "app/desktop/LaunchOptions.h"
#include "app/desktop/roads/Road.h"

namespace engine {
class CCDesktopWindow;
class CCDisplayLinkDriver;
}  // namespace engine
class ContactSheet;

// SIGTERM and SIGINT end a headless run as a finished one ends (the frame
// loops look at endSignalled()); endSignal() is the signal, 0 while none came.
void catchEndSignals();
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

// Plays `road` headless frame by frame until it is done; 0 then, 1 when a
// message stopped it or the time ran out (the step it stood at is named).
int playRoad(engine::CCDisplayLinkDriver* driver, engine::CCDesktopWindow* window, int timeLimit, Road& road,
    bool skipWaits, const std::string& screenshot);
// Plays the road to the city headless (CityRoad), or on to a played stage
// or chapter (LevelRoad), as `kind` says; 0 once it is done.
int driveRoad(engine::CCDesktopWindow* window, engine::CCDisplayLinkDriver* driver, int timeLimit,
    LaunchOptions::Road kind, bool skipWaits, const std::string& screenshot);
// Plays the road against a failing server, case after case, headless
// with the waits leapt; 0 when every failure was answered on screen.
int driveFaults(engine::CCDisplayLinkDriver* driver, int timeLimit);
