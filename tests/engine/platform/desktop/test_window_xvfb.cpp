// A real X11 window (on a private Xvfb server) with its GLES 2.0 context.
#include <dlfcn.h>
#include <fcntl.h>
#include <glob.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include "engine/platform/desktop/CCDesktopWindow.h"
#include "support/child_processes.h"
#include "support/gl_context.h"

using namespace engine;

namespace {

// The X11 path loads the software GL driver and unloads it when the
// display closes. What the driver keeps for the whole process is then
// reported as leaked from a module the report can no longer name, past the
// suppressions that name the driver: loaded here for good, it stays named.
void keepSoftwareGlDriverLoaded()
{
    glob_t found {};
    if (glob("/usr/lib/*/dri/swrast_dri.so", 0, nullptr, &found) == 0)
        for (size_t i = 0; i < found.gl_pathc; ++i)
            dlopen(found.gl_pathv[i], RTLD_NOW | RTLD_NODELETE);
    globfree(&found);
}

std::string findXvfb()
{
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) {
            end = dirs.size();
        }
        std::string candidate = dirs.substr(start, end - start) + "/Xvfb";
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return std::string();
}

// Starts Xvfb on a display it picks itself; the display number comes back
// through a pipe once the server accepts connections.
class XvfbServer {
public:
    bool start(const std::string& binary)
    {
        int fds[2];
        if (pipe(fds) != 0) {
            return false;
        }
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0) {
                dup2(devnull, STDERR_FILENO);
                dup2(devnull, STDOUT_FILENO);
            }
            std::string fd = std::to_string(fds[1]);
            execl(binary.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (m_pid < 0) {
            close(fds[0]);
            return false;
        }
        std::string number;
        pollfd p {fds[0], POLLIN, 0};
        char c = 0;
        // The server writes its display number and a newline when it is ready.
        while (poll(&p, 1, 30000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') {
            number.push_back(c);
        }
        close(fds[0]);
        if (number.empty()) {
            return false;
        }
        m_display = ":" + number;
        return true;
    }

    void stop()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

    ~XvfbServer() { stop(); }

    const std::string& display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

TEST(XvfbWindow, AWindowOpensAndItsClearColourReadsBack)
{
    // The GL driver keeps its connection to the X server, which goes with
    // the test: a later window in the same process would reach a dead one.
    if (!vmtest::inProcessOfItsOwn())
        return;
    std::string binary = findXvfb();
    if (binary.empty()) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    keepSoftwareGlDriverLoaded();
    XvfbServer server;
    ASSERT_TRUE(server.start(binary));
    setenv("DISPLAY", server.display().c_str(), 1);
    // SDL_VIDEODRIVER stays "offscreen" as the test environment sets it: an
    // explicit request for a window must win over it.
    unsetenv("EGL_PLATFORM");
    unsetenv("WAYLAND_DISPLAY");

    CCWindowConfig config;
    config.title = "xvfb";
    config.headless = 0;
    CCDesktopWindow* window = CCDesktopWindow::create(config);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isHeadless());
    EXPECT_STREQ(window->getVideoDriver(), "x11");
    EXPECT_EQ(window->getDrawableWidth(), 960);

    glViewport(0, 0, window->getDrawableWidth(), window->getDrawableHeight());
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    vmtest::Pixels pixels = vmtest::readPixels(480, 320, 1, 1);
    EXPECT_NEAR(pixels.at(0, 0)[0], 51, 1);
    EXPECT_NEAR(pixels.at(0, 0)[1], 102, 1);
    EXPECT_NEAR(pixels.at(0, 0)[2], 153, 1);
    window->swapBuffers();

    CCDesktopWindow::destroy();
    server.stop();
}

}  // namespace
