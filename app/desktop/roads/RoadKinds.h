#pragma once

// The kinds of road the game plays headless and the seconds each may take
// unless --time-limit says otherwise: what the command line
// (LaunchOptions, which derives this) and the table of roads
// (roads/RoadTable) both read, so that neither includes the other.
struct RoadKinds {
    enum Road { kRoadCity, kRoadLevel, kRoadChapter, kRoadTour, kRoadFaults, kRoadDays };

    static constexpr int kDefaultRoadSeconds = 120;
    static constexpr int kDefaultTourSeconds = 900;
    static constexpr int kDefaultChapterSeconds = 1800;
    static constexpr int kDefaultFaultsSeconds = 3000;
    static constexpr int kDefaultDaysSeconds = 2400;
};
