// A new player's first days played (`--road days`): the road from a new
// e-mail account with a picture of each step in "<tour folder>/days", its
// contact sheet and count.
#include <cstdio>

#include "app/desktop/roadkit/ContactSheet.h"
#include "app/desktop/roadkit/OutputSorter.h"
#include "app/desktop/roads/RoadTable.h"
#include "app/desktop/roads/days/DaysRoad.h"
#include "app/desktop/roads/visiting/VisitingRun.h"

int playDays(const RoadRun& run)
{
    const std::string folder = run.tourFolder + "/days";
    makeFolder(folder);
    removePictures(folder);
    std::printf("days: pictures go to %s\n", folder.c_str());
    OutputSorter output;
    sortGameOutput(folder, "days", output);
    ContactSheet sheet(4, 320);
    DaysRoad road;
    road.setTourOutput(folder, [window = run.window, &sheet](const std::string& path) {
        return saveScreenshot(window, path, &sheet);
    });
    const bool played = playRoad(run, road) == 0;
    return reportVisits(road, folder, sheet) != 0 || !played ? 1 : 0;
}
