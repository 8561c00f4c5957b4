#pragma once
// What the tour and the days do around their road: the folder their
// pictures go to, the game's own output sorted into a file there, and the
// report at the end (the count of panels, the ledger, the contact sheet).
#include <string>

class ContactSheet;
class OutputSorter;
class VisitingRoad;

// Makes `folder` for the road's pictures.
void makeFolder(const std::string& folder);
// Removes the pictures an earlier run or round left in `folder`.
void removePictures(const std::string& folder);
// Sends the game's own output to "<folder>/game-output.log" through
// `output`, so that standard output holds the road's lines; `label` begins
// the line saying so ("tour", "days").
void sortGameOutput(const std::string& folder, const char* label, OutputSorter& output);

// The road's end: a line per panel was printed as it went; the count, the
// ledger's summary, the contact sheet of the screenshots, and 1 when any
// panel had a fault or the ledger a difference.
int reportVisits(const VisitingRoad& road, const std::string& folder, const ContactSheet& sheet);
