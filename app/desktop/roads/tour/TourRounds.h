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

// A new player's first days (`--road days`): the road from a new e-mail
// account with a picture of each step in `folder`, its contact sheet and
// count; 0 when no step had a fault and the ledger no difference.
int driveDays(engine::CCDesktopWindow* window, engine::CCDisplayLinkDriver* driver, int timeLimit,
    bool skipWaits, const std::string& screenshot, const std::string& folder);
