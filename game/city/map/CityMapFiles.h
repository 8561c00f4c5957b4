#pragma once

// Resource files the city map reads.

// The buildings' sprite sheet.
inline constexpr char kBuildingSheet[] = "city/building.plist";
// The folder of the animated models' files.
inline constexpr char kAnimDirectory[] = "anim/";
