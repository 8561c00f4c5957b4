/*
 * Turns the command line into the fields of LaunchOptions, then answers questions about the
 * result. parse must run first: it fills the fields in one pass and only afterwards checks the
 * combinations, since options may come in any order. windowRefusal then weighs those fields
 * against the display variables of the environment, which parse does not look at. roadSeconds and
 * tourFolder give the value asked for, or a default where none was given. Road names and default
 * times come from the road table, so parsing, messages and time limits share one source.
 */
#include "app/desktop/LaunchOptions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/desktop/roads/RoadTable.h"
#include "game/foundation/device/ParentWatch.h"
#include "game/foundation/device/TerminalText.h"

namespace {

const char* roadName(LaunchOptions::Road road)
{
    // The lookup here goes by kind, while parse looks up the same table by name. The fallback
    // names the road that a fresh LaunchOptions holds.
    const RoadRow* row = roadRow(road);
    return row ? row->name : "city";
}

// "city, level, ... or days": the roads' names, as the table lists them.
std::string roadNames()
{
    std::string names;
    const std::vector<RoadRow>& table = roadTable();
    // The first name gets no separator, the last gets " or ", the others a comma: three rows a, b,
    // c give "a, b or c". Testing i == 0 first keeps a table of one row free of a leading " or ".
    for (std::size_t i = 0; i < table.size(); ++i)
        names += (i == 0 ? "" : i + 1 == table.size() ? " or " : ", ") + std::string(table[i].name);
    return names;
}

bool envSet(const char* name)
{
    // A variable that is set but empty counts as not set, so DISPLAY="" names no display.
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

}  // namespace

// Stops at the first argument it refuses, and fields set by earlier arguments keep their new
// values, so after kRefused the object should not be used to run. An option given twice keeps the
// later value.
LaunchOptions::Outcome LaunchOptions::parse(int argc, const char* const* argv, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // An option that takes a value must check this before reading argv[i + 1]; the ++i that
        // reads the value also keeps the loop from taking it for an option.
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(arg, "--frames") == 0) {
            if (!hasValue) {
                error = "--frames needs a count of frames to draw";
                return kRefused;
            }
            const char* text = argv[++i];
            char* end = nullptr;
            const long n = std::strtol(text, &end, 10);
            // end == text catches input without digits, and *end catches a tail, as in "12x". A
            // number too large for long comes back from strtol as its largest value and fails the
            // upper bound. Zero passes here to get its own message below.
            if (end == text || *end != '\0' || n < 0 || n > kMostFrames) {
                error = "bad frame count '" + terminalText(text) + "' (a whole number from 1 to " +
                    std::to_string(kMostFrames) + ")";
                return kRefused;
            }
            if (n == 0) {
                error = "--frames 0 would draw nothing; give a count of 1 or more";
                return kRefused;
            }
            // The range check above makes this narrowing lossless; the same holds for the repeat
            // count and the time limit.
            frames = static_cast<int>(n);
        } else if (std::strcmp(arg, "--screenshot") == 0) {
            if (!hasValue || argv[i + 1][0] == '\0') {
                error = "--screenshot needs the path of the PNG file to write";
                return kRefused;
            }
            screenshot = argv[++i];
            // A picture that could not be written would be known only at the
            // end of the run.
            const std::filesystem::path folder = std::filesystem::path(screenshot).parent_path();
            // With an error code, is_directory reports failure instead of throwing, so a folder
            // that cannot be examined is refused like a missing one. A bare file name such as
            // "a.png" has an empty parent path and skips the check.
            std::error_code unread;
            if (!folder.empty() && !std::filesystem::is_directory(folder, unread)) {
                error = "--screenshot " + terminalText(screenshot) + ": there is no folder " +
                    terminalText(folder.string());
                return kRefused;
            }
        } else if (std::strcmp(arg, "--repeat") == 0) {
            // A missing value becomes "", which strtol cannot read, so it ends in the same refusal
            // as a malformed count.
            const char* text = hasValue ? argv[++i] : "";
            char* end = nullptr;
            const long n = std::strtol(text, &end, 10);
            if (end == text || *end != '\0' || n < 1 || n > kMostRepeats) {
                error = "bad repeat count '" + terminalText(text) + "' (a whole number from 1 to " +
                    std::to_string(kMostRepeats) + ")";
                return kRefused;
            }
            repeat = static_cast<int>(n);
        } else if (std::strcmp(arg, "--time-limit") == 0) {
            const char* text = hasValue ? argv[++i] : "";
            char* end = nullptr;
            const long n = std::strtol(text, &end, 10);
            if (end == text || *end != '\0' || n < 1 || n > kMostRoadSeconds) {
                error = "bad time limit '" + terminalText(text) + "' (whole seconds from 1 to " +
                    std::to_string(kMostRoadSeconds) + ")";
                return kRefused;
            }
            timeLimit = static_cast<int>(n);
        } else if (std::strcmp(arg, "--road") == 0) {
            const char* text = hasValue ? argv[++i] : "";
            const RoadRow* row = roadRow(text);
            if (!row) {
                error = "bad road '" + terminalText(text) + "' (" + roadNames() + ")";
                return kRefused;
            }
            road = row->kind;
        } else if (std::strcmp(arg, "--tour-dir") == 0) {
            if (!hasValue || argv[i + 1][0] == '\0') {
                error = "--tour-dir needs the folder the tour writes its screenshots to";
                return kRefused;
            }
            tourDir = argv[++i];
        } else if (std::strcmp(arg, "--end-with-parent") == 0) {
            const char* text = hasValue ? argv[++i] : "";
            if (!readParentPid(text, parentPid)) {
                error = parentPidRefusal(text, "the game");
                return kRefused;
            }
        } else if (std::strcmp(arg, "--skip-waits") == 0) {
            skipWaits = true;
        } else if (std::strcmp(arg, "--headless") == 0) {
            // --headless and --window write the same field, so the last one given wins; with
            // neither, it stays -1 and the display decides.
            headless = 1;
        } else if (std::strcmp(arg, "--window") == 0) {
            headless = 0;
        } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            // Ends parsing at once: later arguments are not read and the combination checks below
            // are skipped, but a bad argument before it is still refused.
            return kHelp;
        } else {
            error = "unknown option '" + terminalText(arg) + "'";
            return kRefused;
        }
    }
    // The tour opens some forty panels, each at a player's pace.
    // The road is only played headless without a count of frames; asked
    // for otherwise it would silently not happen.
    if (road != kRoadCity && (frames >= 0 || headless == 0)) {
        // When both --frames and --window are given, the message names only --frames. A headless
        // of -1 passes here, because whether a display exists is left to windowRefusal.
        error = std::string("--road ") + roadName(road) + " is played headless without --frames; leave out " +
            (frames >= 0 ? "--frames" : "--window");
        return kRefused;
    }
    // An explicit --repeat 1 equals the default and is accepted with any road.
    if (repeat > 1 && road != kRoadTour) {
        error = "--repeat plays the tour again; it goes with --road tour";
        return kRefused;
    }
    // Needed besides the road check above, which lets the city road through: --skip-waits --window
    // on the default road is refused here.
    if (skipWaits && (frames >= 0 || headless == 0)) {
        error = std::string("--skip-waits is for the headless road, played without --frames; leave out ") +
            (frames >= 0 ? "--frames" : "--window");
        return kRefused;
    }
    return kRun;
}

int LaunchOptions::roadSeconds() const
{
    // Zero can only mean that no limit was given, since parse refuses values below 1.
    if (timeLimit > 0)
        return timeLimit;
    const RoadRow* row = roadRow(road);
    return row ? row->defaultSeconds : kDefaultRoadSeconds;
}

std::string LaunchOptions::windowRefusal() const
{
    // With --window the video driver named in SDL_VIDEODRIVER is set aside
    // and SDL looks for the display's own, so only these two decide.
    if (road != kRoadCity && headless != 1 && (envSet("DISPLAY") || envSet("WAYLAND_DISPLAY")))
        return std::string("--road ") + roadName(road) +
            " is played headless, and a display is named here (add --headless)";
    // Catches the city road, as the test above has already returned for the others when a display
    // is named.
    if (skipWaits && headless != 1 && (envSet("DISPLAY") || envSet("WAYLAND_DISPLAY")))
        return "--skip-waits is for the headless road, and a display is named here (add --headless)";
    // Only an explicit --window can fail for want of a display. With headless at -1 and no display
    // named, the result is empty and the run may go on.
    if (headless != 0 || envSet("DISPLAY") || envSet("WAYLAND_DISPLAY"))
        return std::string();
    return "--window needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set "
           "(leave --window out to run headless)";
}

std::string LaunchOptions::usage()
{
    // snprintf cuts the text to this size, so the buffer has to grow with the help. The four %d in
    // the --time-limit entry take the defaults in argument order: city, chapter, tour, days.
    char text[8192];
    std::snprintf(text, sizeof text,
        "usage: vastmerel [--frames N] [--screenshot PATH] [--headless | --window] [--time-limit S]\n"
        "                 [--road city | level | chapter | tour | faults | days] [--tour-dir PATH]\n"
        "                 [--skip-waits] [--repeat N] [--end-with-parent PID]\n"
        "  --frames N         draw N frames (1 or more), then stop\n"
        "  --screenshot PATH  at the end, save the picture as a PNG file (its folder must exist)\n"
        "  --headless         no window, even when a display is there; without --frames the\n"
        "                     game plays the road to the city itself, then stops\n"
        "  --window           a window, even without --frames (needs a display)\n"
        "  --time-limit S     seconds the headless road may take (default %d, %d for a\n"
        "                     chapter, %d for the tour, %d for the days)\n"
        "  --road level       the headless road goes on from the city and plays the\n"
        "                     campaign's first stage up to its result (default: city); a\n"
        "                     picture of the battle is written beside the screenshot\n"
        "                     (<name>-battle.png)\n"
        "  --road chapter     the headless road plays the campaign's first chapter, every\n"
        "                     position of every level in order, each to a win, with\n"
        "                     pictures of the level list and a boss's words beside it\n"
        "  --road tour        the headless road opens every panel on its way, in the city\n"
        "                     and in the campaign, writes a screenshot of each, a contact\n"
        "                     sheet and a line per panel with its faults; the exit status\n"
        "                     is 1 when any panel has one\n"
        "  --road faults      the headless road against a failing server: the login, the\n"
        "                     server list, the hot update, entering the city, the mail\n"
        "                     panel, a purchase and a battle, once per fault the server\n"
        "                     injects, a line per case; the exit status is 1 on any fault\n"
        "  --road days        a new player's first days from a new e-mail account: the\n"
        "                     first chapter, each building upgraded it can pay for (the\n"
        "                     server's clock leaps its wait) and seen finished, a formation\n"
        "                     saved, draws, the features' actions, logout and a second\n"
        "                     login; a picture of each step and a contact sheet in\n"
        "                     --tour-dir's days/ folder; exit status 1 on any fault\n"
        "                     (Every road holds what the HUD and the open panel show\n"
        "                     against the server's record after the replies of each step,\n"
        "                     the ledger, and prints its comparisons and differences.)\n"
        "  --tour-dir PATH    the tour's folder (default: tour/ beside the build's app/)\n"
        "  --skip-waits       the headless road's clock leaps over what the game only waits\n"
        "                     for (timelines, fades, pacing), so its time is its work\n"
        "  --repeat N         with --road tour: the tour played N times in one process, back\n"
        "                     to the title between rounds, each on a fresh account (the\n"
        "                     server's accounts made anew from their start records); after\n"
        "                     each round a line gives the game's memory (resident now and\n"
        "                     at its peak)\n"
        "  --end-with-parent PID  the game ends, as on SIGTERM, once process PID (its\n"
        "                     parent: run.sh) ends, however it ends\n",
        kDefaultRoadSeconds, kDefaultChapterSeconds, kDefaultTourSeconds, kDefaultDaysSeconds);
    return text;
}

std::string LaunchOptions::tourFolder(const std::string& program) const
{
    if (!tourDir.empty())
        return tourDir;
    // The executable lies in <build>/app/desktop/.
    std::string folder = program;
    // Three cuts remove the file name, desktop and app: "/b/app/desktop/vastmerel" becomes "/b",
    // and the result is "/b/tour".
    for (int up = 0; up < 3; ++up) {
        const std::size_t slash = folder.rfind('/');
        // Without a slash left the folder becomes "." and stays so: "./vastmerel" gives "./tour",
        // relative to the working directory.
        folder = slash == std::string::npos ? "." : folder.substr(0, slash);
    }
    return folder + "/tour";
}
