// The start-up road end to end: the development server and the game, both
// as the executables ./run.sh starts, the game headless with a writable
// folder of its own. It plays the road by itself (splash, title, visitor
// login, the preselected server, the hot update, "player.init") and stops
// once the city has shown, with a screenshot of it. With `--road level` it
// goes on to the campaign and plays the first stage up to its result.
// Each road's ledger (what the screen showed against the server's record)
// must end without a difference.
#include "engine/platform/CCImage.h"
#include "support/control_token.h"
#include "tools/fixtures/Files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

using namespace engine;

namespace {

std::string read(const std::string& path)
{
    const std::vector<unsigned char> bytes = fixtures::readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// The development server executable on a port of its choosing, stopped
// with the object.
class ServerProcess {
public:
    // New accounts start as the player record `player` (empty: the server's default).
    explicit ServerProcess(const std::string& log, const std::string& player = "")
    {
        const std::string program = VM_BINARY_DIR "/tools/devserver/devserver";
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        // The players live as long as the process: a test never touches
        // the store of the machine's player.
        std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>("--port"),
            const_cast<char*>("0"), const_cast<char*>("--store"), const_cast<char*>(":memory:"),
            const_cast<char*>("--control-token"), const_cast<char*>(vmtest::kControlToken)};
        if (!player.empty()) {
            argv.push_back(const_cast<char*>("--new-player"));
            argv.push_back(const_cast<char*>(player.c_str()));
        }
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, program.c_str(), &files, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&files);
        // The server names its address once it listens; waited for (bounded),
        // as a process start is.
        const std::string marker = "listening on http://";
        for (int i = 0; m_pid > 0 && i < 3000 && m_url.empty(); ++i) {
            const std::string text = read(log);
            const std::size_t at = text.find(marker);
            const std::size_t end = at == std::string::npos ? at : text.find(' ', at + marker.size());
            if (end != std::string::npos)
                m_url = text.substr(at + 13, end - at - 13);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~ServerProcess()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
    }
    const std::string& url() const { return m_url; }

private:
    pid_t m_pid = -1;
    std::string m_url;
};

// Runs the game headless against `server` with a fresh home (a first run,
// which seeds and downloads) and `options`; what it printed goes to
// `printed`.
//
// The leak checker of the sanitizers' runtime now and then crashes itself
// at the game's exit ("Tracer caught signal 11": a thread's TLS block it
// misreads). Then nothing was checked, and the game is run once more from a
// fresh home, a new visitor to the same server. A leak it finds ends in its
// report, not in that line, and counts at once.
int runGame(const fixtures::TempDir& dir, const ServerProcess& server, const std::string& options,
    std::string& printed)
{
    const std::string home = dir.file("home");
    int status = -1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
        std::filesystem::create_directories(home);
        const std::string command = "HOME=" + home + " XDG_DATA_HOME=" + home +
            "/data VM_CONTROL_TOKEN=" + vmtest::kControlToken + " VM_SERVER_URL=" + server.url() +
            "/router.php " VM_BINARY_DIR "/app/desktop/vastmerel --headless " + options + " > " +
            dir.file("out.txt") + " 2>&1";
        status = std::system(command.c_str());
        printed = read(dir.file("out.txt"));
        if (status == 0 || printed.find("LeakSanitizer has encountered a fatal error") == std::string::npos)
            break;
        std::printf("the leak checker crashed at the game's exit; the game is run again\n");
    }
    return status;
}

std::string tail(const std::string& text)
{
    return text.substr(text.size() > 4000 ? text.size() - 4000 : 0);
}

// What a run must not print: a file it asks for and nobody made, a child
// that cannot be added, a log line run into the next.
void expectACleanLog(const std::string& printed)
{
    for (const char* fault : {"Get data from file", "Failed to open file", "child is null"}) {
        const std::size_t at = printed.find(fault);
        EXPECT_EQ(at, std::string::npos)
            << printed.substr(printed.rfind('\n', at) + 1, printed.find('\n', at) - printed.rfind('\n', at));
    }
    std::istringstream lines(printed);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("ccb", 0) == 0)
            EXPECT_EQ(line.find(".ccbi"), line.size() - 5) << "a layout's name runs on: " << line;
}

// The ledger line a road prints at its end: what the HUD and the open panel
// showed, held against the player's record on the server. A road whose
// ledger found a difference, or that compared nothing or printed no line
// (its ledger never ran), fails, each difference named.
void expectALedgerWithoutDifferences(const std::string& printed)
{
    std::istringstream lines(printed);
    std::vector<std::string> differences;
    int comparisons = -1, found = -1, summaries = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("ledger: FAULT ", 0) == 0)
            differences.push_back(line);
        std::smatch summary;
        if (std::regex_match(line, summary,
                std::regex(
                    "ledger: ([0-9]+) comparisons, ([0-9]+) differences; [0-9]+ purchase prices compared"))) {
            comparisons = std::stoi(summary[1]);
            found = std::stoi(summary[2]);
            ++summaries;
        }
    }
    ASSERT_EQ(summaries, 1) << "the road prints its ledger line once\n" << tail(printed);
    EXPECT_GT(comparisons, 0) << "the ledger compared nothing\n" << tail(printed);
    std::string named;
    for (const std::string& line : differences)
        named += line + "\n";
    EXPECT_EQ(found, 0) << named;
}

TEST(Road, TheGameReachesTheCityAgainstTheDevelopmentServer)
{
    fixtures::TempDir dir;
    ServerProcess server(dir.file("server.log"));
    ASSERT_FALSE(server.url().empty()) << read(dir.file("server.log"));

    const std::string shot = dir.file("city.png");
    std::string printed;
    ASSERT_EQ(runGame(dir, server, "--time-limit 240 --screenshot " + shot, printed), 0) << tail(printed);
    EXPECT_NE(printed.find("road: the city is shown"), std::string::npos);
    EXPECT_NE(printed.find("road: hot update"), std::string::npos);
    expectACleanLog(printed);
    expectALedgerWithoutDifferences(printed);
    // Files came from the server, and some from the shipped seed.
    const std::string served = read(dir.file("server.log"));
    EXPECT_NE(served.find("GET /hot/files/"), std::string::npos);
    EXPECT_NE(served.find("player.init"), std::string::npos);

    std::vector<unsigned char> bytes = fixtures::readFile(shot);
    CCImage image;
    ASSERT_TRUE(image.initWithEncodedData(bytes.data(), static_cast<int>(bytes.size()), CCImage::kFormatPNG));
    ASSERT_EQ(image.getPixelWidth(), 960);
    ASSERT_EQ(image.getPixelHeight(), 640);
    // The city's map, buildings and HUD: many colours, not one.
    std::set<unsigned> colours;
    const unsigned char* pixels = image.getPixelData();
    for (int y = 0; y < 640; y += 4)
        for (int x = 0; x < 960; x += 4) {
            const unsigned char* p = pixels + (std::size_t(y) * 960 + x) * 4;
            colours.insert(unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2]);
        }
    EXPECT_GT(colours.size(), 20u);
}

TEST(Road, AVeteransRoadFindsEveryFileItAsksFor)
{
    fixtures::TempDir dir;
    ServerProcess server(dir.file("server.log"), "veteran");
    ASSERT_FALSE(server.url().empty()) << read(dir.file("server.log"));
    std::string printed;
    ASSERT_EQ(runGame(dir, server, "--time-limit 240", printed), 0) << tail(printed);
    EXPECT_NE(printed.find("road: the city is shown"), std::string::npos) << tail(printed);
    expectACleanLog(printed);
    expectALedgerWithoutDifferences(printed);
}

// Played with its waits leapt over, as the road benchmark measures its work:
// the same steps in the same order, each line saying how much was leapt.
TEST(Road, TheLevelRoadPlaysTheFirstStageUpToItsResult)
{
    fixtures::TempDir dir;
    ServerProcess server(dir.file("server.log"));
    ASSERT_FALSE(server.url().empty()) << read(dir.file("server.log"));

    std::string printed;
    ASSERT_EQ(
        runGame(dir, server,
            "--road level --skip-waits --time-limit 400 --screenshot " + dir.file("result.png"), printed),
        0)
        << tail(printed);
    // Each step in the order a player meets them, the result last.
    std::size_t at = 0;
    for (const char* step : {"road: city", "road: level list", "road: level map", "road: start panel",
             "road: battle", "road: result"}) {
        const std::size_t found = printed.find(step, at);
        ASSERT_NE(found, std::string::npos) << step << "\n" << tail(printed);
        at = found;
    }
    const std::size_t last = printed.rfind("road: ");
    EXPECT_EQ(printed.compare(last, 25, "road: the stage is played"), 0) << tail(printed);
    // The title's timelines and the fades alone last seconds: some were leapt.
    const std::size_t leapt = printed.find("waits leapt ", last);
    ASSERT_NE(leapt, std::string::npos) << tail(printed);
    EXPECT_GT(std::atof(printed.c_str() + leapt + 12), 1.0) << tail(printed);
    expectALedgerWithoutDifferences(printed);
    // The attack went to the server, which answered with the battle.
    EXPECT_NE(read(dir.file("server.log")).find("instance.attack"), std::string::npos);

    // The picture of the battle: the background fills the field, and both
    // sides' units stand on it, the player's left and the enemy's right.
    ASSERT_NE(printed.find("screenshot of the battle: " + dir.file("result-battle.png")), std::string::npos)
        << tail(printed);
    std::vector<unsigned char> bytes = fixtures::readFile(dir.file("result-battle.png"));
    CCImage image;
    ASSERT_TRUE(image.initWithEncodedData(bytes.data(), static_cast<int>(bytes.size()), CCImage::kFormatPNG));
    ASSERT_EQ(image.getPixelWidth(), 960);
    ASSERT_EQ(image.getPixelHeight(), 640);
    const unsigned char* pixels = image.getPixelData();
    auto pixel = [&](int x, int y) { return pixels + (std::size_t(y) * 960 + x) * 4; };
    // The field between the HUD's boxes (rows counted from the top).
    int dark = 0, all = 0;
    for (int y = 180; y < 540; y += 2)
        for (int x = 20; x < 940; x += 2, ++all)
            if (pixel(x, y)[0] + pixel(x, y)[1] + pixel(x, y)[2] < 60)
                ++dark;
    EXPECT_LT(dark * 10, all) << "more than a tenth of the field is black";
    // Pixels of a region that stand apart from its commonest colour.
    auto standingOut = [&](int x0, int x1) {
        std::map<unsigned, int> counts;
        for (int y = 180; y < 540; y += 2)
            for (int x = x0; x < x1; x += 2)
                ++counts[unsigned(pixel(x, y)[0]) << 16 | unsigned(pixel(x, y)[1]) << 8 | pixel(x, y)[2]];
        unsigned ground = 0;
        int most = 0;
        for (const auto& c : counts)
            if (c.second > most) {
                most = c.second;
                ground = c.first;
            }
        int apart = 0;
        for (int y = 180; y < 540; y += 2)
            for (int x = x0; x < x1; x += 2) {
                const unsigned char* p = pixel(x, y);
                if (std::abs(p[0] - int(ground >> 16)) + std::abs(p[1] - int((ground >> 8) & 0xff)) +
                        std::abs(p[2] - int(ground & 0xff)) >
                    40)
                    ++apart;
            }
        return apart;
    };
    // A unit of soldiers covers some hundreds of the points looked at.
    EXPECT_GT(standingOut(30, 230), 200) << "the player's units on the left";
    EXPECT_GT(standingOut(700, 930), 200) << "the enemy's units on the right";
    // Each side in its colour: the player's coats and banners blue on the
    // left, the enemy's red on the right (a soldier shows some fifty of the
    // points looked at; the sky lies above the rows counted).
    auto coats = [&](int x0, int x1, bool red) {
        int count = 0;
        for (int y = 220; y < 540; y += 2)
            for (int x = x0; x < x1; x += 2) {
                const int r = pixel(x, y)[0], g = pixel(x, y)[1], b = pixel(x, y)[2];
                count += red ? r > g + 80 && r > b + 80 : b > r + 60 && b > g + 30;
            }
        return count;
    };
    EXPECT_GT(coats(30, 330, false), 40) << "the player's blue on the left";
    EXPECT_GT(coats(630, 930, true), 40) << "the enemy's red on the right";
    EXPECT_LT(coats(30, 330, true) * 4, coats(30, 330, false)) << "the player's units are not red";
}

}  // namespace

// The new player's quick tour, waits leapt: every panel on its way opened,
// checked and closed, the HUD compared with the server's record. Played here
// on the sanitizers' build, so a panel fault, a check that tells what is not
// there, a difference, or a fault of memory fails the tests where the change
// that made it is.
TEST(Road, TheNewPlayersQuickTourFindsNoFaultAndNoDifference)
{
    fixtures::TempDir dir;
    ServerProcess server(dir.file("server.log"));
    ASSERT_FALSE(server.url().empty()) << read(dir.file("server.log"));

    std::string printed;
    const int status = runGame(
        dir, server, "--road tour --skip-waits --time-limit 600 --tour-dir " + dir.file("tour"), printed);
    std::istringstream lines(printed);
    std::string faults;
    int panels = -1, withFaults = -1, count = -1, skipped = -1;
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_search(line, std::regex("^tour: ([0-9]+ faults? |action failed)|^        - ")))
            faults += line + "\n";
        std::sscanf(line.c_str(), "tour: %d panels looked at, %d with faults, %d faults; %d skipped", &panels,
            &withFaults, &count, &skipped);
    }
    EXPECT_EQ(status, 0) << faults << tail(printed);
    // The new player's way reaches the city's panels that are open at the
    // start: some sixty of them.
    EXPECT_GT(panels, 40) << tail(printed);
    EXPECT_EQ(withFaults, 0) << faults;
    EXPECT_EQ(count, 0) << faults;
    expectACleanLog(printed);
    expectALedgerWithoutDifferences(printed);
}
