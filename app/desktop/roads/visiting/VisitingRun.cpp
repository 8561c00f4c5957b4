/*
 * Sets up a road's picture folder before it runs, and afterwards turns what the road recorded into
 * printed lines, one joined picture and a status. The report only reads the road, while faults and
 * ledger differences are added up elsewhere as the visits go, so it belongs after the last visit.
 */
#include "app/desktop/roads/visiting/VisitingRun.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/desktop/roadkit/ContactSheet.h"
#include "app/desktop/roadkit/LedgerWatch.h"
#include "app/desktop/roadkit/OutputSorter.h"
#include "app/desktop/roadkit/PanelReport.h"
#include "app/desktop/roads/visiting/VisitingRoad.h"

void removePictures(const std::string& folder)
{
    // With an error code passed, a folder that is missing or cannot be opened gives an empty range
    // instead of an exception, so a first run passes straight through.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".png")
            std::filesystem::remove(entry.path(), error);
}

void makeFolder(const std::string& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
}

void sortGameOutput(const std::string& folder, const char* label, OutputSorter& output)
{
    // The game's own developer output would bury the road's lines.
    const std::string gameOutput = folder + "/game-output.log";
    if (output.start(gameOutput))
        std::printf("%s: the game's own output goes to %s\n", label, gameOutput.c_str());
    // Standard output is buffered in full when it goes to a pipe or file; flushing puts the line
    // out now.
    std::fflush(stdout);
}

int reportVisits(const VisitingRoad& road, const std::string& folder, const ContactSheet& sheet)
{
    const PanelCount count = countPanels(road.tourPanels());
    std::printf("%s\n", panelSummaryLine(count).c_str());
    std::printf("%s\n", road.tapPictures().summary("tour: ").c_str());
    std::printf("%s\n", road.secondPresses().summary("tour: ").c_str());
    // The ledger's differences are faults of the road too.
    std::printf("%s\n", runLedger().summary().c_str());
    const std::string path = folder + "/contact-sheet.png";
    // Either kind of trouble is enough: no faulty panel but two ledger differences still gives 1,
    // and a contact sheet that cannot be written raises a 0 to 1 below.
    int status = count.faults > 0 || runLedger().differences() > 0 ? 1 : 0;
    if (sheet.write(path, contactSheetNames(road.tourPanels()))) {
        std::printf("tour: contact sheet %s\n", path.c_str());
    } else {
        std::fprintf(
            stderr, "vastmerel: the tour's contact sheet could not be written to %s\n", path.c_str());
        status = 1;
    }
    std::fflush(stdout);
    return status;
}
