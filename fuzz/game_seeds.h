#pragma once

#include <string>

// Writes the seed corpora of the game's fuzz targets below `root`, one
// folder per target; false when a seed could not be written.
bool writeGameSeeds(const std::string& root);
