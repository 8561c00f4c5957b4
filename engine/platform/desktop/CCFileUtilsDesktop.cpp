/*
 * Turns resource names into full paths below the resource root and tells where the program may
 * write. Both folders use an override while it is not empty and otherwise a default worked out
 * once. Relative names go through a lookup store behind a mutex, which either asks the disk each
 * time or remembers answers; its generation number lets callers notice that the answers were
 * dropped.
 */
#include "engine/platform/desktop/CCFileUtilsDesktop.h"

#include <SDL.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <mutex>
#include <unordered_map>

namespace engine {

namespace {

// Part of the default writable path, so changing it makes the program look for its written files
// in another folder.
const char kApplicationName[] = "vastmerel";

std::string& resourceRootOverride()
{
    static std::string value;
    return value;
}

std::string& writablePathOverride()
{
    static std::string value;
    return value;
}

// "data" becomes "data/" and "data/" stays. Empty text stays empty, because the overrides use it
// to mean "no override"; it must not become "/".
std::string withSlash(const std::string& directory)
{
    if (directory.empty() || directory.back() == '/')
        return directory;
    return directory + "/";
}

std::string executableDirectory()
{
    char buffer[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length.
    // "/opt/game/bin/app" gives "/opt/game/bin/".
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return "./";
    std::string path(buffer, (size_t)length);
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

bool exists(const std::string& path)
{
    // True for folders as well as files; a stat that fails for whatever reason counts as absent.
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// An installed game's bundle does not change while it runs, so the game
// has its lookups remembered: a label asks for its font name with three
// extensions in two folders, and the road to the city made some 2,000
// lookups, most of them for files that are not there.
struct BundleLookups {
    std::mutex mutex;
    bool remembering = false;
    // Changes whenever what was remembered is dropped.
    unsigned generation = 1;
    std::unordered_map<std::string, bool> known;

    bool exists(const std::string& path)
    {
        // A unique_lock, so that the mutex can be released before the disk is asked when nothing
        // is remembered.
        std::unique_lock<std::mutex> lock(mutex);
        if (!remembering) {
            lock.unlock();
            return ::engine::exists(path);
        }
        auto found = known.find(path);
        // Absent files are stored too, as false, so a file created later stays unseen until the
        // answers are dropped.
        if (found == known.end())
            found = known.emplace(path, ::engine::exists(path)).first;
        return found->second;
    }
    void remember(bool on)
    {
        std::lock_guard<std::mutex> lock(mutex);
        remembering = on;
        known.clear();
        ++generation;
    }
    void forget()
    {
        std::lock_guard<std::mutex> lock(mutex);
        known.clear();
        ++generation;
    }
    unsigned rememberedGeneration()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return remembering ? generation : 0;
    }
};

BundleLookups& bundleLookups()
{
    static BundleLookups lookups;
    return lookups;
}

}  // namespace

std::string CCFileUtilsDesktop::resourceRoot()
{
    if (!resourceRootOverride().empty())
        return resourceRootOverride();
    static const std::string fallback = executableDirectory() + "res/";
    return fallback;
}

void CCFileUtilsDesktop::setResourceRoot(const std::string& directory)
{
    resourceRootOverride() = withSlash(directory);
    // The stored paths contain the old root, but the generation must still change for callers that
    // keep results of their own.
    forgetBundleLookups();
}

void CCFileUtilsDesktop::rememberBundleLookups(bool remember)
{
    bundleLookups().remember(remember);
}

void CCFileUtilsDesktop::forgetBundleLookups()
{
    bundleLookups().forget();
}

unsigned CCFileUtilsDesktop::bundleLookupsGeneration()
{
    return bundleLookups().rememberedGeneration();
}

std::string CCFileUtilsDesktop::writablePath()
{
    if (!writablePathOverride().empty())
        return writablePathOverride();
    static const std::string fallback = [] {
        // SDL works this out without being initialised and creates the folder.
        char* pref = SDL_GetPrefPath(nullptr, kApplicationName);
        std::string path;
        if (pref) {
            // Copied before SDL's buffer is freed.
            path = withSlash(pref);
            SDL_free(pref);
        } else {
            path = std::string("/tmp/") + kApplicationName + "/";
            mkdir(path.c_str(), 0700);
        }
        return path;
    }();
    return fallback;
}

void CCFileUtilsDesktop::setWritablePath(const std::string& directory)
{
    writablePathOverride() = withSlash(directory);
}

std::string CCFileUtilsDesktop::bundlePathForResource(const std::string& name, const std::string& directory)
{
    if (name.empty())
        return std::string();
    // Absolute names bypass the store, so files written during the run are found.
    if (name[0] == '/')
        return exists(name) ? name : std::string();
    const std::string path =
        directory.empty() ? resourceRoot() + name : resourceRoot() + withSlash(directory) + name;
    return bundleLookups().exists(path) ? path : std::string();
}

std::string CCFileUtilsDesktop::bundlePathForResource(
    const std::string& name, const std::string& type, const std::string& directory)
{
    return bundlePathForResource(type.empty() ? name : name + "." + type, directory);
}

}  // namespace engine
