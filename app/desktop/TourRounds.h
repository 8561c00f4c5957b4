#pragma once
// The tour played round after round in one process: each round from the
// title on a fresh account, its screenshots, contact sheet and count, and a
// line with the memory the game holds after it.
#include <string>

namespace engine {
class CCDesktopWindow;
class CCDisplayLinkDriver;
}  // namespace engine

// The tour, `rounds` times over; 0 when no round had a fault.
int driveTour(engine::CCDesktopWindow* window, engine::CCDisplayLinkDriver* driver, int timeLimit,
    bool skipWaits, const std::string& screenshot, const std::string& tourFolder, int rounds);
