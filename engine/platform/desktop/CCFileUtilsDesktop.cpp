#include "engine/platform/desktop/CCFileUtilsDesktop.h"

#include <SDL.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace engine {

namespace {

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

std::string withSlash(const std::string& directory)
{
    if (directory.empty() || directory.back() == '/')
        return directory;
    return directory + "/";
}

std::string executableDirectory()
{
    char buffer[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return "./";
    std::string path(buffer, (size_t)length);
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

bool exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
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
    std::string path;
    if (name[0] == '/')
        path = name;
    else if (directory.empty())
        path = resourceRoot() + name;
    else
        path = resourceRoot() + withSlash(directory) + name;
    return exists(path) ? path : std::string();
}

std::string CCFileUtilsDesktop::bundlePathForResource(
    const std::string& name, const std::string& type, const std::string& directory)
{
    return bundlePathForResource(type.empty() ? name : name + "." + type, directory);
}

}  // namespace engine
