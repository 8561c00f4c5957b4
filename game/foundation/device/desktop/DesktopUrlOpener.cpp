#include "game/foundation/device/desktop/DesktopUrlOpener.h"

#include "engine/base/CCCommon.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::vector<std::string>& opened()
{
    static std::vector<std::string> urls;
    return urls;
}

bool& handOffEnabled()
{
    static bool enabled = true;
    return enabled;
}

// Starts xdg-open in a grandchild so that nothing is left to reap: the child
// that forked it is waited for at once and xdg-open is adopted by init.
void launch(const std::string& url)
{
    pid_t child = fork();
    if (child < 0) {
        engine::CCConsoleLog("Cannot open %s", url.c_str());
        return;
    }
    if (child == 0) {
        pid_t grandchild = 0;
        char program[] = "xdg-open";
        std::string copy = url;
        char* argv[] = {program, copy.data(), nullptr};
        int rc = posix_spawnp(&grandchild, "xdg-open", nullptr, nullptr, argv, environ);
        _exit(rc == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        engine::CCConsoleLog("Cannot open %s", url.c_str());
}

}  // namespace

void DesktopUrlOpener::open(const std::string& url)
{
    opened().push_back(url);
    if (handOffEnabled() && !url.empty())
        launch(url);
}

const std::vector<std::string>& DesktopUrlOpener::openedUrls()
{
    return opened();
}

void DesktopUrlOpener::clearOpenedUrls()
{
    opened().clear();
}

void DesktopUrlOpener::setHandOff(bool enabled)
{
    handOffEnabled() = enabled;
}

bool DesktopUrlOpener::handOff()
{
    return handOffEnabled();
}
