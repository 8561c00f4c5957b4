/*
 * Turns a road's kind or name into a played headless run and an exit status. One static table
 * pairs each kind with its name, time limit and play function, and playRoadOf finds the row and
 * calls that function. The city, level and chapter rows build a single road object on the stack
 * and pass it to playOnce, which runs the frame loop and then prints the summaries. The other rows
 * point straight at their own play functions.
 */
#include "app/desktop/roads/RoadTable.h"

#include <cstdio>
#include <cstring>

#include "app/desktop/roadkit/LedgerWatch.h"
#include "app/desktop/roads/city/CityRoad.h"
#include "app/desktop/roads/level/LevelRoad.h"
#include "app/desktop/roads/shared/ScreenDriver.h"

namespace {

int playCity(const RoadRun& run)
{
    CityRoad road;
    return playOnce(run, road);
}

int playLevel(const RoadRun& run)
{
    LevelRoad road(false);
    return playOnce(run, road);
}

int playChapter(const RoadRun& run)
{
    LevelRoad road(true);
    return playOnce(run, road);
}

}  // namespace

const std::vector<RoadRow>& roadTable()
{
    // Built on the first call and kept until the program ends, so the row pointers roadRow hands
    // out stay valid.
    static const std::vector<RoadRow> table = {
        {RoadKinds::kRoadCity, "city", RoadKinds::kDefaultRoadSeconds, playCity},
        {RoadKinds::kRoadLevel, "level", RoadKinds::kDefaultRoadSeconds, playLevel},
        {RoadKinds::kRoadChapter, "chapter", RoadKinds::kDefaultChapterSeconds, playChapter},
        {RoadKinds::kRoadTour, "tour", RoadKinds::kDefaultTourSeconds, playTourRounds},
        {RoadKinds::kRoadFaults, "faults", RoadKinds::kDefaultFaultsSeconds, playFaults},
        {RoadKinds::kRoadDays, "days", RoadKinds::kDefaultDaysSeconds, playDays},
    };
    return table;
}

const RoadRow* roadRow(RoadKinds::Road kind)
{
    for (const RoadRow& row : roadTable())
        if (row.kind == kind)
            return &row;
    return nullptr;
}

const RoadRow* roadRow(const char* name)
{
    // The match is exact and case-sensitive, and name must not be null because strcmp reads it.
    for (const RoadRow& row : roadTable())
        if (std::strcmp(row.name, name) == 0)
            return &row;
    return nullptr;
}

int playRoadOf(RoadKinds::Road kind, const RoadRun& run)
{
    const RoadRow* row = roadRow(kind);
    if (!row) {
        std::fprintf(stderr, "vastmerel: no road of kind %d\n", static_cast<int>(kind));
        return 1;
    }
    return row->play(run);
}

int playOnce(const RoadRun& run, ScreenDriver& road)
{
    const int status = playRoad(run, road);
    // Both summaries are printed before the status is looked at, so a failed run reports them too.
    std::printf("%s\n", road.tapPictures().summary().c_str());
    std::printf("%s\n", runLedger().summary().c_str());
    std::fflush(stdout);
    // A road a signal stopped did not end: it is not reported done.
    const std::string doneLine = road.doneLine();
    if (status != 0 || doneLine.empty() || !road.done())
        return status;
    std::printf("%s\n", doneLine.c_str());
    std::fflush(stdout);
    return 0;
}
