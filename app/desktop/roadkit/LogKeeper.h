#pragma once

// The log lines written while the tour runs, kept for the look at each
// panel: the faults a panel shows in the log are read from the lines
// written while it opened. The HTTP worker logs from its own thread.
#include <cstddef>
#include <string>
#include <vector>

namespace roadkit {

// Starts keeping the log's lines (the engine's log observer), or stops and
// lets the kept lines go.
void keepLog();
void dropLog();
std::size_t logSize();
std::vector<std::string> logSince(std::size_t from);

}  // namespace roadkit
