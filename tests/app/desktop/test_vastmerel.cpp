// The game executable, run headless: the application object starts it with
// its settings, it draws the splash's launch picture and writes a screenshot
// of it; SIGTERM and SIGINT end it as a finished run ends.
#include "engine/platform/CCImage.h"
#include "tools/fixtures/Files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

using namespace engine;

TEST(Vastmerel, HeadlessRunWritesTheFirstSceneAsScreenshot)
{
    fixtures::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string shot = dir.file("shot.png");
    const std::string command =
        std::string(VM_BINARY_DIR "/app/desktop/vastmerel --headless --frames 3 --screenshot ") + shot +
        " > " + dir.file("out.txt") + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);

    std::vector<unsigned char> bytes = fixtures::readFile(shot);
    CCImage image;
    ASSERT_TRUE(image.initWithEncodedData(bytes.data(), static_cast<int>(bytes.size()), CCImage::kFormatPNG));
    ASSERT_EQ(image.getPixelWidth(), 960);
    ASSERT_EQ(image.getPixelHeight(), 640);
    // The splash's launch picture (the desktop counts as an iPhone: the
    // official one), from the resources the build wrote beside the program,
    // fills the window.
    const std::string picturePath = VM_GAME_CONTENT_DIR "/Default-Landscape_official.png";
    std::vector<unsigned char> pictureBytes = fixtures::readFile(picturePath);
    CCImage picture;
    ASSERT_TRUE(picture.initWithEncodedData(
        pictureBytes.data(), static_cast<int>(pictureBytes.size()), CCImage::kFormatPNG));
    ASSERT_EQ(picture.getPixelWidth(), 960);
    ASSERT_EQ(picture.getPixelHeight(), 640);
    // Compared where the picture is even around the point (its neighbours a
    // shade or two apart at most, as in a gradient of the sky), so that a
    // pixel's shift at the edges of its shapes and letters does not count.
    const unsigned char* shown = image.getPixelData();
    const unsigned char* drawn = picture.getPixelData();
    auto at = [](int x, int y) { return (static_cast<size_t>(y) * 960 + x) * 4; };
    auto even = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                for (int c = 0; c < 3; ++c)
                    if (std::abs(drawn[at(x, y) + c] - drawn[at(x + dx, y + dy) + c]) > 2)
                        return false;
        return true;
    };
    int compared = 0, differing = 0, letters = 0;
    for (int y = 1; y < 639; y += 3)
        for (int x = 1; x < 959; x += 3) {
            if (!even(x, y))
                continue;
            ++compared;
            letters += drawn[at(x, y)] > 200 && drawn[at(x, y) + 1] > 200;
            for (int c = 0; c < 3; ++c)
                if (std::abs(shown[at(x, y) + c] - drawn[at(x, y) + c]) > 3) {
                    ++differing;
                    break;
                }
        }
    EXPECT_GT(compared, 50000);
    EXPECT_GT(letters, 20);  // the picture's label is among them
    EXPECT_EQ(differing, 0);

    std::vector<unsigned char> out = fixtures::readFile(dir.file("out.txt"));
    const std::string printed(out.begin(), out.end());
    EXPECT_NE(printed.find("screenshot: " + shot), std::string::npos);
    // The settings the application object made at start.
    EXPECT_NE(
        printed.find("started: design 960x640 policy 2, interval 0.016667, stats off, resources 'res_hd/', "
                     "http timeouts 10/120, scenes 1\n"),
        std::string::npos)
        << printed;
}

TEST(Vastmerel, EndSignalsEndAHeadlessRunAsItsEndWould)
{
    // A signal sent while the game runs its frames, or at once, while it is
    // still starting (the script that started it killed as it makes its
    // window): sent to a process that holds it from its start, it is taken
    // once the game can take it, and ends the run as any stop does.
    const struct {
        int signal;
        const char* name;
        bool atStart;
    } cases[] = {{SIGTERM, "SIGTERM", false}, {SIGINT, "SIGINT", false}, {SIGTERM, "SIGTERM at start", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::TempDir home;
        ASSERT_FALSE(home.path().empty());
        int output[2];
        ASSERT_EQ(pipe(output), 0);
        sigset_t held;
        sigset_t before;
        sigemptyset(&held);
        sigaddset(&held, c.signal);
        if (c.atStart)
            ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &held, &before), 0);
        const pid_t child = fork();
        if (c.atStart && child != 0)
            pthread_sigmask(SIG_SETMASK, &before, nullptr);
        ASSERT_GE(child, 0);
        if (child == 0) {
            dup2(output[1], STDOUT_FILENO);
            close(output[0]);
            close(output[1]);
            setenv("XDG_DATA_HOME", home.path().c_str(), 1);
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            // Frames enough to run for hours: only the signal ends it.
            const char* program = VM_BINARY_DIR "/app/desktop/vastmerel";
            execl(program, program, "--headless", "--frames", "1000000", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(output[1]);
        // Sent once the game runs its frames, with its settings read.
        std::string printed;
        char buffer[4096];
        for (ssize_t got; !c.atStart && printed.find("first frame presented\n") == std::string::npos &&
             (got = read(output[0], buffer, sizeof buffer)) > 0;)
            printed.append(buffer, std::size_t(got));
        ASSERT_TRUE(c.atStart || printed.find("first frame presented\n") != std::string::npos) << printed;
        ASSERT_EQ(kill(child, c.signal), 0);

        // Its end is waited for a while, then forced.
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        pid_t ended = 0;
        while (
            (ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
            const timespec pause {0, 10 * 1000 * 1000};
            nanosleep(&pause, nullptr);
        }
        if (ended == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) > 0;)
            printed.append(buffer, std::size_t(got));
        close(output[0]);
        ASSERT_NE(ended, 0) << "still running 30 s after " << c.name << "\n" << printed;
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal);
        EXPECT_NE(printed.find("stopped by signal " + std::to_string(c.signal) + "\n"), std::string::npos)
            << printed;
        // The settings are on the disk, with no writer's temporary file
        // beside them (a run stopped before its first frame has set none).
        const std::vector<unsigned char> settings =
            fixtures::readFile(home.file("vastmerel/UserDefault.xml"));
        if (c.atStart)
            EXPECT_EQ(printed.find("first frame presented"), std::string::npos) << "taken only after a frame";
        else
            EXPECT_NE(
                std::string(settings.begin(), settings.end()).find("<userDefaultRoot"), std::string::npos);
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(home.file("vastmerel"), error))
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
        const std::vector<unsigned char> none = fixtures::readFile(home.file("vastmerel/screenshot.png"));
        EXPECT_TRUE(none.empty()) << "a run cut short writes no screenshot of its end";
    }
}
