// The game's command line: what it accepts, and the requests it refuses
// before anything is opened (no frames to draw, a window without a display),
// read by the parser and seen from the executable started by hand.
#include "app/desktop/LaunchOptions.h"
#include "app/desktop/roads/RoadTable.h"
#include "tools/fixtures/Files.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

// One command line with what parse must make of it. The loop reads `error` only when the outcome
// is kRefused, and `frames`, `headless` and `screenshot` only when it is not, so the values a
// refused row gives for those three are never compared.
struct ParseCase {
    // The arguments without the program's name, which the loop puts in front. An empty list is a
    // start with no arguments at all.
    std::vector<const char*> args;
    LaunchOptions::Outcome outcome;
    // -1 when no --frames was given, as the row without arguments shows.
    int frames;
    // Three states: -1 when neither option was given, 1 after --headless, 0 after --window.
    int headless;
    const char* screenshot;
    // Looked for as a substring, so a refused row needs some text here: an empty one is found in
    // every message and would check nothing.
    const char* error;  // part of the refusal
};

// Each row goes through a parse of its own. After the table come single parses for what its
// columns do not hold: the road, the time limit, the tour's folder and the skipped waits.
TEST(LaunchOptions, ParsesOrRefusesEachArgument)
{
    // Limits are tested on both sides where it matters: 1000000 frames run and 1000001 are
    // refused. Of --headless and --window the later wins, so the pair in that order expects 0.
    // Options that clash are given in both orders, --road level before --frames and after
    // --window, so a parser that judged each option as it read it would miss one of them. A
    // screenshot's folder is looked up on the real disk: /tmp must exist, /nonexistent-folder must
    // not, and a bare a.png names no folder and is accepted.
    const ParseCase cases[] = {
        {{}, LaunchOptions::kRun, -1, -1, "", ""},
        {{"--frames", "3", "--screenshot", "/tmp/a.png", "--headless"}, LaunchOptions::kRun, 3, 1,
            "/tmp/a.png", ""},
        {{"--headless", "--window"}, LaunchOptions::kRun, -1, 0, "", ""},
        {{"--frames", "1000000"}, LaunchOptions::kRun, 1000000, -1, "", ""},
        {{"--help"}, LaunchOptions::kHelp, -1, -1, "", ""},
        {{"--frames", "0"}, LaunchOptions::kRefused, -1, -1, "", "--frames 0 would draw nothing"},
        {{"--frames"}, LaunchOptions::kRefused, -1, -1, "", "--frames needs a count"},
        {{"--frames", ""}, LaunchOptions::kRefused, -1, -1, "", "bad frame count ''"},
        {{"--frames", "-2"}, LaunchOptions::kRefused, -1, -1, "", "bad frame count '-2'"},
        {{"--frames", "5x"}, LaunchOptions::kRefused, -1, -1, "", "bad frame count '5x'"},
        {{"--frames", "1000001"}, LaunchOptions::kRefused, -1, -1, "", "bad frame count"},
        {{"--screenshot"}, LaunchOptions::kRefused, -1, -1, "", "--screenshot needs the path"},
        {{"--screenshot", ""}, LaunchOptions::kRefused, -1, -1, "", "--screenshot needs the path"},
        {{"--fullscreen"}, LaunchOptions::kRefused, -1, -1, "", "unknown option '--fullscreen'"},
        {{"--time-limit", "0"}, LaunchOptions::kRefused, -1, -1, "", "bad time limit '0'"},
        {{"--time-limit"}, LaunchOptions::kRefused, -1, -1, "", "bad time limit ''"},
        {{"--time-limit", "3601"}, LaunchOptions::kRefused, -1, -1, "", "bad time limit '3601'"},
        {{"--road", "level", "--headless"}, LaunchOptions::kRun, -1, 1, "", ""},
        {{"--road"}, LaunchOptions::kRefused, -1, -1, "", "bad road ''"},
        {{"--road", "cave"}, LaunchOptions::kRefused, -1, -1, "", "bad road 'cave'"},
        {{"--road", "level", "--frames", "3"}, LaunchOptions::kRefused, -1, -1, "", "leave out --frames"},
        {{"--window", "--road", "level"}, LaunchOptions::kRefused, -1, -1, "", "leave out --window"},
        {{"--road", "tour", "--tour-dir", "/tmp/t"}, LaunchOptions::kRun, -1, -1, "", ""},
        {{"--road", "tour", "--frames", "3"}, LaunchOptions::kRefused, -1, -1, "",
            "--road tour is played headless"},
        {{"--tour-dir"}, LaunchOptions::kRefused, -1, -1, "", "--tour-dir needs the folder"},
        {{"--road", "faults", "--window"}, LaunchOptions::kRefused, -1, -1, "",
            "--road faults is played headless"},
        {{"--skip-waits", "--headless"}, LaunchOptions::kRun, -1, 1, "", ""},
        {{"--skip-waits", "--frames", "2"}, LaunchOptions::kRefused, -1, -1, "", "leave out --frames"},
        {{"--window", "--skip-waits"}, LaunchOptions::kRefused, -1, -1, "", "leave out --window"},
        {{"--screenshot", "/nonexistent-folder/a.png"}, LaunchOptions::kRefused, -1, -1, "",
            "there is no folder /nonexistent-folder"},
        {{"--screenshot", "a.png"}, LaunchOptions::kRun, -1, -1, "a.png", ""},
        {{"--road", "tour", "--repeat", "10"}, LaunchOptions::kRun, -1, -1, "", ""},
        {{"--road", "tour", "--repeat", "0"}, LaunchOptions::kRefused, -1, -1, "", "bad repeat count '0'"},
        {{"--road", "tour", "--repeat"}, LaunchOptions::kRefused, -1, -1, "", "bad repeat count ''"},
        {{"--repeat", "2"}, LaunchOptions::kRefused, -1, -1, "", "it goes with --road tour"},
        {{"--end-with-parent", "4242", "--headless"}, LaunchOptions::kRun, -1, 1, "", ""},
        {{"--end-with-parent"}, LaunchOptions::kRefused, -1, -1, "", "bad process id ''"},
        {{"--end-with-parent", "1"}, LaunchOptions::kRefused, -1, -1, "", "bad process id '1'"},
        {{"--end-with-parent", "42x"}, LaunchOptions::kRefused, -1, -1, "", "bad process id '42x'"},
        // Plain digits only, as the development server takes them.
        {{"--end-with-parent", " 42"}, LaunchOptions::kRefused, -1, -1, "",
            "bad process id ' 42' for --end-with-parent"},
        {{"--end-with-parent", "+42"}, LaunchOptions::kRefused, -1, -1, "", "bad process id '+42'"},
        {{"--end-with-parent", "0"}, LaunchOptions::kRefused, -1, -1, "", "bad process id '0'"},
        {{"--end-with-parent", "-1"}, LaunchOptions::kRefused, -1, -1, "", "bad process id '-1'"},
        // A refused value is quoted with its control characters escaped: a
        // line break cannot end the line, an escape sequence reaches no
        // terminal.
        {{"--end-with-parent", "42\nvastmerel: started"}, LaunchOptions::kRefused, -1, -1, "",
            "bad process id '42\\nvastmerel: started' for --end-with-parent"},
        {{"--frames", "5\x1b[2J"}, LaunchOptions::kRefused, -1, -1, "", "bad frame count '5\\x1b[2J'"},
        {{"--repeat", "2\r"}, LaunchOptions::kRefused, -1, -1, "", "bad repeat count '2\\r'"},
        {{"--time-limit", "9\t"}, LaunchOptions::kRefused, -1, -1, "", "bad time limit '9\\t'"},
        {{"--road", "tour\n"}, LaunchOptions::kRefused, -1, -1, "", "bad road 'tour\\n'"},
        {{"--tour\x1b[1m"}, LaunchOptions::kRefused, -1, -1, "", "unknown option '--tour\\x1b[1m'"},
        {{"--screenshot", "/no\x07such/a.png"}, LaunchOptions::kRefused, -1, -1, "",
            "--screenshot /no\\x07such/a.png: there is no folder /no\\x07such"},
    };
    for (const ParseCase& c : cases) {
        // The parser expects the program's name at index 0, as main receives it. Without it the
        // first real argument would stand in that place.
        std::vector<const char*> argv {"vastmerel"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string joined;
        // The quotes make an empty or blank argument visible in a failure: --frames with an empty
        // count is traced as '--frames' ''.
        for (const char* arg : c.args)
            joined += std::string(" '") + arg + "'";
        SCOPED_TRACE(joined);

        // A new object for each row, so no value set by an earlier row can pass for this one's
        // result.
        LaunchOptions options;
        std::string error;
        // The vector ends without the null pointer that closes main's argv, so parse has to go by
        // the count and must not read argv[argc].
        EXPECT_EQ(options.parse(int(argv.size()), argv.data(), error), c.outcome);
        if (c.outcome == LaunchOptions::kRefused) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            // The whole message is checked, not just the part the row names. For the count
            // "5\x1b[2J" the raw escape byte, 0x1b, is below 0x20 and would fail; written out as a
            // backslash, x, 1 and b it passes. Where char is signed, bytes from 0x80 up are
            // negative and fail as well.
            for (const char byte : error)
                EXPECT_TRUE(byte >= 0x20 && byte != 0x7f) << "a control character in: " << error;
            // After a refusal the options are left unexamined; only the message counts.
            continue;
        }
        // The --help row comes here too: it must leave no error and the same values as a start
        // without arguments.
        EXPECT_EQ(error, "");
        EXPECT_EQ(options.frames, c.frames);
        EXPECT_EQ(options.headless, c.headless);
        EXPECT_EQ(options.screenshot, c.screenshot);
    }
    // Shared by the parses that follow. Each is an ASSERT, since the fields read after a refused
    // parse would tell nothing, and each prints this text when it fails.
    std::string error;
    // The tour takes longer than the road unless told otherwise, and writes
    // beside the build's app/ folder unless given one.
    for (const bool given : {false, true}) {
        // Made anew in each round, so the limit and folder given in one cannot show up in the
        // other.
        LaunchOptions tour;
        std::vector<const char*> args {"vastmerel", "--road", "tour"};
        if (given)
            args.insert(args.end(), {"--time-limit", "30", "--tour-dir", "/tmp/sheets"});
        ASSERT_EQ(tour.parse(int(args.size()), args.data(), error), LaunchOptions::kRun) << error;
        EXPECT_EQ(tour.roadSeconds(), given ? 30 : LaunchOptions::kDefaultTourSeconds);
        // The default folder comes from the executable's own path: app/desktop/vastmerel is taken
        // off the end, which leaves build/release, and tour is added. A folder given on the
        // command line is returned as it stands, whatever the path.
        EXPECT_EQ(tour.tourFolder("build/release/app/desktop/vastmerel"),
            given ? "/tmp/sheets" : "build/release/tour");
    }
    LaunchOptions faults;
    const char* faultsArgs[] = {"vastmerel", "--road", "faults"};
    ASSERT_EQ(faults.parse(3, faultsArgs, error), LaunchOptions::kRun) << error;
    EXPECT_EQ(faults.road, LaunchOptions::kRoadFaults);
    EXPECT_EQ(faults.roadSeconds(), LaunchOptions::kDefaultFaultsSeconds);
    // This object is parsed into again further down, for the level road and for --skip-waits.
    // Those checks read only the field their own option sets, so they hold whether or not parse
    // clears what an earlier call left, such as the limit of 45.
    LaunchOptions options;
    const char* argv[] = {"vastmerel", "--time-limit", "45"};
    ASSERT_EQ(options.parse(3, argv, error), LaunchOptions::kRun) << error;
    EXPECT_EQ(options.timeLimit, 45);
    EXPECT_EQ(options.roadSeconds(), 45);
    // With no limit given the seconds depend on the road, and an untouched object stands on the
    // city road, as the next check confirms.
    EXPECT_EQ(LaunchOptions().roadSeconds(), LaunchOptions::kDefaultRoadSeconds);

    EXPECT_EQ(LaunchOptions().road, LaunchOptions::kRoadCity);
    const char* level[] = {"vastmerel", "--road", "level"};
    ASSERT_EQ(options.parse(3, level, error), LaunchOptions::kRun) << error;
    EXPECT_EQ(options.road, LaunchOptions::kRoadLevel);
    LaunchOptions chapter;
    const char* chapterRoad[] = {"vastmerel", "--road", "chapter"};
    ASSERT_EQ(chapter.parse(3, chapterRoad, error), LaunchOptions::kRun) << error;
    EXPECT_EQ(chapter.road, LaunchOptions::kRoadChapter);
    EXPECT_EQ(chapter.roadSeconds(), LaunchOptions::kDefaultChapterSeconds) << "a chapter takes longer";

    // The default is checked first, so that the true below can be put down to the option.
    EXPECT_FALSE(LaunchOptions().skipWaits);
    const char* skip[] = {"vastmerel", "--skip-waits"};
    ASSERT_EQ(options.parse(2, skip, error), LaunchOptions::kRun) << error;
    EXPECT_TRUE(options.skipWaits);
}

// Sets or clears an environment variable for the life of the object.
class EnvValue {
public:
    // Saves the present state before it changes anything. A null value removes the variable and an
    // empty string sets it to nothing, which are different states for a program that reads it.
    EnvValue(const char* name, const char* value) : m_name(name)
    {
        // The pointer belongs to the environment and may no longer hold after setenv or unsetenv,
        // so the text is copied into m_old before either is called.
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        if (m_had)
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Puts the variable back even when an ASSERT leaves the test early. Two objects for one name
    // must end in the reverse order of their making, as locals do, or the older value is not the
    // one that stays.
    ~EnvValue()
    {
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    // Kept as a pointer and used again in the destructor, so the name must outlive the object; the
    // tests pass literals.
    const char* m_name;
    // Tells a variable that was unset from one that was set to an empty string; m_old is empty in
    // both cases.
    bool m_had = false;
    std::string m_old;
};

// The table of roads is where `--road` finds its names: every kind has one
// row, its name read back gives that kind and that row's time limit, and a
// refused name lists them all.
TEST(LaunchOptions, EveryRoadIsOneRowOfTheTableThatTheCommandLineReads)
{
    // Written out by hand: a new road has to be added here as well, or the size check below fails.
    const LaunchOptions::Road kinds[] = {LaunchOptions::kRoadCity, LaunchOptions::kRoadLevel,
        LaunchOptions::kRoadChapter, LaunchOptions::kRoadTour, LaunchOptions::kRoadFaults,
        LaunchOptions::kRoadDays};
    // Equal sizes matter together with the loop: each kind finds a row whose name parses back to
    // that kind, so no two kinds share a row, and no row is left over for a repeated or unlisted
    // kind.
    ASSERT_EQ(roadTable().size(), std::size(kinds));
    std::string error;
    for (LaunchOptions::Road kind : kinds) {
        const RoadRow* row = roadRow(kind);
        ASSERT_NE(row, nullptr) << "kind " << kind;
        // Compares addresses, not contents. Both lookups must return pointers into the same
        // lasting table, and two rows with one name would fail here, since the name can lead to
        // only one of them.
        EXPECT_EQ(roadRow(row->name), row) << row->name;
        EXPECT_NE(row->play, nullptr) << row->name;
        LaunchOptions options;
        // --headless is given with each name, so this also shows that no road refuses it.
        const char* args[] = {"vastmerel", "--road", row->name, "--headless"};
        ASSERT_EQ(options.parse(4, args, error), LaunchOptions::kRun) << row->name << ": " << error;
        EXPECT_EQ(options.road, kind) << row->name;
        EXPECT_EQ(options.roadSeconds(), row->defaultSeconds) << row->name;
    }
    LaunchOptions refused;
    const char* cave[] = {"vastmerel", "--road", "cave"};
    ASSERT_EQ(refused.parse(3, cave, error), LaunchOptions::kRefused);
    // The whole message is compared, with the order of the names and the "or" before the last, so
    // adding, renaming or moving a road changes this line too.
    EXPECT_EQ(error, "bad road 'cave' (city, level, chapter, tour, faults or days)");
}

// Sets the fields directly and calls windowRefusal, without the parser. Only headless 0, a window
// asked for outright, needs a display; with -1 the missing display is no reason to refuse.
TEST(LaunchOptions, AWindowIsRefusedOnlyWhenAskedForWithoutADisplay)
{
    const struct {
        int headless;
        // Null leaves the variable unset, "" sets it empty; both count as no display. The same
        // goes for `wayland`.
        const char* display;
        const char* wayland;
        const char* videoDriver;
        bool refused;
    } cases[] = {
        {0, nullptr, nullptr, nullptr, true},
        {0, "", "", nullptr, true},
        // The driver in the environment does not stand in for a display:
        // --window sets it aside.
        {0, nullptr, nullptr, "offscreen", true},
        {0, ":0", nullptr, nullptr, false},
        {0, nullptr, "wayland-0", nullptr, false},
        {-1, nullptr, nullptr, nullptr, false},
        {1, nullptr, nullptr, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
            << "headless " << c.headless << " DISPLAY " << (c.display ? c.display : "(unset)")
            << " WAYLAND_DISPLAY " << (c.wayland ? c.wayland : "(unset)"));
        // All three variables are fixed for each row, so the display of the machine running the
        // test has no say. They last until the end of the round, and windowRefusal has to be
        // called while they do.
        EnvValue display("DISPLAY", c.display);
        EnvValue wayland("WAYLAND_DISPLAY", c.wayland);
        EnvValue driver("SDL_VIDEODRIVER", c.videoDriver);
        LaunchOptions options;
        options.headless = c.headless;
        const std::string refusal = options.windowRefusal();
        if (c.refused)
            EXPECT_NE(refusal.find("--window needs a display"), std::string::npos) << refusal;
        else
            EXPECT_EQ(refusal, "");
    }

    // The level road is played headless: a display, unless --headless, would
    // open a window in its place.
    EnvValue display("DISPLAY", ":0");
    // headless is still -1 here, so the refusal comes from the road and not from a missing
    // display. Setting it to 1 is all it takes to lift it, and the same holds for skipWaits below.
    LaunchOptions options;
    options.road = LaunchOptions::kRoadLevel;
    EXPECT_NE(options.windowRefusal().find("--road level is played headless"), std::string::npos);
    options.headless = 1;
    EXPECT_EQ(options.windowRefusal(), "");
    LaunchOptions skipping;
    skipping.skipWaits = true;
    EXPECT_NE(skipping.windowRefusal().find("--skip-waits is for the headless road"), std::string::npos);
    skipping.headless = 1;
    EXPECT_EQ(skipping.windowRefusal(), "");
}

// Started by hand without a display, the executable stops before it opens
// anything: exit status 1, the reason on stderr in one line, and no
// start-up line.
TEST(LaunchOptions, TheExecutableStopsAtOnceOnARefusedRequest)
{
    const struct {
        // Shell text, not a list of arguments: the last row relies on the shell to run printf and
        // pass real escape and newline bytes to the program.
        const char* args;
        const char* reason;
    } cases[] = {
        {"--window", "vastmerel: --window needs a display"},
        {"--window --frames 5", "vastmerel: --window needs a display"},
        {"--headless --frames 0", "vastmerel: --frames 0 would draw nothing"},
        // The shell that starts it is its parent, never process 2.
        {"--end-with-parent 2",
            "vastmerel: process 2 named by --end-with-parent, which was to start the game, has ended or is "
            "not "
            "its parent"},
        {"--headless --frames \"$(printf '5\\033[2J\\nx')\"", "vastmerel: bad frame count '5\\x1b[2J\\nx'"},
    };
    fixtures::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // Both files are used again in each round; the shell's > empties them first, so nothing
        // from the row before is read.
        const std::string out = dir.file("out.txt");
        const std::string err = dir.file("err.txt");
        // env -u takes the variables away from the started program only, so the test's own
        // environment needs no restoring. VM_BINARY_DIR is a string literal that the compiler
        // joins to the path after it.
        const std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ") +
            VM_BINARY_DIR "/app/desktop/vastmerel " + c.args + " > " + out + " 2> " + err;
        const int status = std::system(command.c_str());
        // system returns a wait status, and WEXITSTATUS means something only after a normal exit.
        // A shell reports a program killed by a signal with a status above 128, so the 1 asked for
        // below also rules out a crash.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        const std::vector<unsigned char> errBytes = fixtures::readFile(err);
        const std::string printed(errBytes.begin(), errBytes.end());
        // rfind from position 0 can match only at the very start, so nothing may be printed before
        // the reason.
        EXPECT_EQ(printed.rfind(c.reason, 0), 0u) << printed;
        // The first line break must be the last character. With nothing printed both sides would
        // be npos and agree, so it is the check above that catches an empty stderr.
        EXPECT_EQ(printed.find('\n'), printed.size() - 1) << "one line: " << printed;
        EXPECT_EQ(fixtures::readFile(out).size(), 0u);
    }
}

// A display that is named but does not answer (a stale DISPLAY): SDL would
// settle on a driver that shows nothing, so --window is refused after the
// attempt, and a run that did not ask for a window goes headless and ends
// after its frames instead of looping unseen.
TEST(LaunchOptions, ADisplayThatDoesNotAnswerGivesAHeadlessRunOrARefusedWindow)
{
    const char* display = ":64999";
    // X display N is served through the socket /tmp/.X11-unix/XN. If this one exists a server may
    // really answer, and the test would prove nothing.
    if (access("/tmp/.X11-unix/X64999", F_OK) == 0)
        GTEST_SKIP() << "display " << display << " exists here";
    fixtures::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // The Wayland variables and the runtime folder, where a Wayland socket is looked for, are
    // removed so that SDL cannot find another display. timeout turns a run that never ends into
    // exit status 124, which fails the checks below instead of hanging the test.
    const std::string environment =
        std::string("env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR DISPLAY=") + display +
        " timeout 120 " VM_BINARY_DIR "/app/desktop/vastmerel ";
    const std::string out = dir.file("out.txt");
    const std::string err = dir.file("err.txt");
    // Gives the exit status, or -1, which no exit status can be, when there was no normal exit.
    // Each call overwrites both files, so what a run printed must be read before the next one
    // starts.
    auto run = [&](const std::string& args) {
        const int status = std::system((environment + args + " > " + out + " 2> " + err).c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    auto text = [](const std::string& path) {
        const std::vector<unsigned char> bytes = fixtures::readFile(path);
        return std::string(bytes.begin(), bytes.end());
    };

    // DISPLAY is set, so the check for a missing display lets this through and the refusal has to
    // come from the attempt to open it.
    EXPECT_EQ(run("--window --frames 2"), 1);
    EXPECT_NE(text(err).find("vastmerel: --window: the display could not be opened"), std::string::npos)
        << text(err);
    EXPECT_EQ(text(out).find("started:"), std::string::npos) << text(out);

    // Placed in the temporary folder, which exists: a screenshot path in a missing folder would be
    // refused by the parser before any frame.
    const std::string shot = dir.file("shot.png");
    EXPECT_EQ(run("--frames 2 --screenshot " + shot), 0) << text(err);
    // The change to headless must be told on stdout, and the screenshot line after it shows that
    // the run still did its work.
    EXPECT_NE(text(out).find("no display: running headless"), std::string::npos) << text(out);
    EXPECT_NE(text(out).find("screenshot: " + shot), std::string::npos) << text(out);
}

}  // namespace
