/*
 * Resolves resource names to full paths, reads whole files and replaces files in one step, so that
 * a reader finds the old content or the new. Path lookups go through one instance, created on
 * first use, which remembers its answers while the bundle's lookup generation stays the same.
 * readFile and writeFileAtomically use neither that instance nor the alert flag. A write goes to a
 * temporary file with the writer's process id in its name, and the clean-up functions read that id
 * back to decide whether a leftover may go, so both sides depend on one name format.
 */
#include "engine/platform/CCFileUtils.h"
#include "engine/base/CCPurgeList.h"

#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCDictionary.h"
#include "engine/base/CCString.h"
#include "engine/platform/CCXmlLibrary.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

namespace engine {

namespace {

CCFileUtils* s_sharedFileUtils = nullptr;
// Shared by the whole process: the property-list reader turns it off around its own read and then
// restores the value it found.
bool s_failureAlertEnabled = true;

// Directory part (without the last "/") and file name of a path.
void splitPath(const std::string& path, std::string& directory, std::string& name)
{
    // "ui/icons/a.png" gives "ui/icons" and "a.png"; "a.png" alone gives an empty directory.
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        directory.clear();
        name = path;
    } else {
        directory = path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

const char* autoreleasedText(const std::string& text)
{
    return CCString::create(text)->getCString();
}

}  // namespace

CCFileUtils* CCFileUtils::sharedFileUtils()
{
    if (!s_sharedFileUtils) {
        s_sharedFileUtils = new CCFileUtils();
        // Runs with each creation, so an instance made after a purge is registered again. The
        // second callback checks the pointer because the instance may already be deleted by then.
        CCPurgeList::add(kCCPurgeLevelFiles, &CCFileUtils::purgeSharedFileUtils, [] {
            if (s_sharedFileUtils)
                s_sharedFileUtils->clearPathCache();
        });
    }
    return s_sharedFileUtils;
}

void CCFileUtils::purgeSharedFileUtils()
{
    delete s_sharedFileUtils;
    // Lets the next sharedFileUtils() build a fresh instance. The resource directory goes with the
    // old one and has to be set again.
    s_sharedFileUtils = nullptr;
}

void CCFileUtils::clearPathCache()
{
    // m_resolved is not touched here; fullPathFromRelativePath drops it when it sees a different
    // generation number.
    CCFileUtilsDesktop::forgetBundleLookups();
}

void CCFileUtils::setResourceDirectory(const char* directory)
{
    m_resourceDirectory = directory ? directory : "";
    if (!m_resourceDirectory.empty() && m_resourceDirectory.back() != '/')
        m_resourceDirectory += '/';
    // The remembered paths were found with the previous directory in front, so they no longer
    // hold.
    m_resolved.clear();
}

const char* CCFileUtils::fullPathFromRelativePath(const char* path)
{
    if (!path)
        return nullptr;
    // This is the caller's own pointer, not pool text, so it lives only as long as the caller's
    // string. The same goes for a path that is not found.
    if (path[0] == '/')
        return path;

    // While the bundle's answers are remembered, so is each path's: a screen
    // asks for the same pictures, fonts and layouts each time it opens.
    const unsigned generation = CCFileUtilsDesktop::bundleLookupsGeneration();
    if (generation != m_resolvedGeneration) {
        m_resolved.clear();
        m_resolvedGeneration = generation;
    }
    // Generation 0 means nothing is being remembered: the map is neither read here nor filled
    // below.
    if (generation != 0) {
        const auto known = m_resolved.find(path);
        if (known != m_resolved.end())
            return known->second.empty() ? path : autoreleasedText(known->second);
    }

    std::string directory, name;
    splitPath(path, directory, name);
    // With resource directory "hd/" and path "ui/a.png", "a.png" is looked for in "hd/ui" first
    // and then in "ui".
    std::string found = CCFileUtilsDesktop::bundlePathForResource(name, m_resourceDirectory + directory);
    if (found.empty())
        found = CCFileUtilsDesktop::bundlePathForResource(name, directory);
    // An empty result is stored too, so a name that is not in the bundle skips both searches the
    // next time.
    if (generation != 0)
        m_resolved.emplace(path, found);
    if (found.empty())
        return path;
    return autoreleasedText(found);
}

const char* CCFileUtils::fullPathFromRelativeFile(const char* fileName, const char* relativeFile)
{
    // Only the folder of the resolved reference is used, and the joined path is not checked for
    // existence. If "ui/menu.plist" is not found, "a.png" beside it becomes "ui/a.png".
    const char* reference = fullPathFromRelativePath(relativeFile ? relativeFile : "");
    std::string base = reference ? reference : "";
    size_t slash = base.rfind('/');
    base = slash == std::string::npos ? std::string() : base.substr(0, slash + 1);
    return autoreleasedText(base + (fileName ? fileName : ""));
}

unsigned char* CCFileUtils::loadFileData(const char* path, const char* mode, unsigned long* size)
{
    if (size)
        *size = 0;
    FILE* file = (path && mode) ? std::fopen(path, mode) : nullptr;
    struct stat info;
    // A folder opens on Linux but is no file to read.
    if (file && (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode))) {
        std::fclose(file);
        file = nullptr;
    }
    if (!file) {
        if (s_failureAlertEnabled) {
            std::string message = std::string("Get data from file(") + (path ? path : "") + ") failed!";
            CCMessageBox(message.c_str(), "Notification");
        }
        return nullptr;
    }

    // The length comes from seeking to the end; a failed seek or a negative ftell counts as an
    // empty file.
    unsigned long length = 0;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        long end = std::ftell(file);
        length = end > 0 ? (unsigned long)end : 0;
    }
    std::fseek(file, 0, SEEK_SET);
    // At least one byte is allocated, so an empty file still returns a buffer and null is left to
    // mean failure. nothrow turns a shortage of memory into that null instead of an exception.
    unsigned char* buffer = new (std::nothrow) unsigned char[length ? length : 1];
    if (!buffer) {
        std::fclose(file);
        CCConsoleLog("loadFileData: no memory for %lu bytes of %s", length, path);
        return nullptr;
    }
    unsigned long got = length ? std::fread(buffer, 1, length, file) : 0;
    std::fclose(file);
    // Reports what was really read, which can be less than the measured length.
    if (size)
        *size = got;
    return buffer;
}

bool CCFileUtils::isFailureAlertEnabled()
{
    return s_failureAlertEnabled;
}

void CCFileUtils::setFailureAlertEnabled(bool enabled)
{
    s_failureAlertEnabled = enabled;
}

std::string CCFileUtils::getWriteablePath()
{
    return CCFileUtilsDesktop::writablePath();
}

namespace {

// A temporary file is named "<path>.tmp<pid>-<random hex>".
const char kTemporaryMark[] = ".tmp";

// 64 bits nobody else can guess, so a name cannot be prepared in advance;
// when the kernel's source fails, a process-wide counter and the clock still
// make the name new (O_EXCL below keeps that safe, only retries get likelier).
unsigned long long temporaryNameBits()
{
    unsigned long long bits = 0;
    // GRND_NONBLOCK makes the call fail instead of waiting when the kernel's pool is not ready
    // yet.
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) == (ssize_t)sizeof bits)
        return bits;
    static std::atomic<unsigned long long> counter {0};
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return (counter++ << 40) ^ (unsigned long long)now.tv_nsec ^ ((unsigned long long)now.tv_sec << 20);
}

// Creates a temporary file beside `path` that did not exist before: O_EXCL
// refuses a file or a symbolic link that someone placed at the name, so the
// bytes never go through a link or into another writer's file.
int createTemporaryFile(const std::string& path, int mode, std::string& temporary)
{
    // Path "save.dat" in process 412 gives "save.dat.tmp412-". Staying in the target's folder lets
    // the later rename work within one file system.
    const std::string prefix = path + kTemporaryMark + std::to_string(getpid()) + "-";
    for (int attempt = 0; attempt < 16; ++attempt) {
        // Sixteen hex digits and the terminator. temporaryWriter expects exactly sixteen, so the
        // two must change together.
        char suffix[17];
        std::snprintf(suffix, sizeof suffix, "%016llx", temporaryNameBits());
        temporary = prefix + suffix;
        const int fd =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, (mode_t)mode);
        // Only a name already taken is worth another try. Other errors, such as a missing folder,
        // return at once with errno kept for the caller's message.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The writer's process id when `name` is "<file>.tmp<pid>-<16 hex digits>",
// else 0.
long temporaryWriter(const char* name)
{
    const std::size_t length = std::strlen(name);
    const std::size_t markLength = sizeof kTemporaryMark - 1;
    // The shortest name accepted has one character of file name, ".tmp", one digit, "-" and
    // sixteen hex digits. The check also keeps the subtractions below from wrapping around.
    if (length < markLength + 3 + 16)
        return 0;
    for (std::size_t i = length - 16; i < length; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])))
            return 0;
    if (name[length - 17] != '-')
        return 0;
    // Walks back from the "-" over the process id. In "a.tmp412-" plus sixteen digits the "-" is
    // at 8, the walk stops at 5 and the mark is compared at 1.
    std::size_t digits = length - 17;
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])))
        --digits;
    if (digits == length - 17 || digits < markLength + 1 ||
        std::strncmp(name + digits - markLength, kTemporaryMark, markLength) != 0)
        return 0;
    // strtol reports overflow only through errno, so an older value has to be cleared first.
    errno = 0;
    const long pid = std::strtol(name + digits, nullptr, 10);
    return errno == 0 && pid > 0 && pid <= INT_MAX ? pid : 0;
}

// Removes `file`, a temporary file of process `pid`, once that writer is gone.
// This process's own files count as gone only when `ownAreStale`: at start
// nothing of its own is being written yet, later it may be.
bool removeIfWriterGone(const std::string& file, long pid, bool ownAreStale)
{
    // Signal 0 delivers nothing and only tests whether the process exists. Only ESRCH proves it is
    // gone; a refusal for lack of permission means it still runs, and its file stays.
    if (pid == getpid() ? !ownAreStale : !(::kill(pid_t(pid), 0) != 0 && errno == ESRCH))
        return false;
    if (::unlink(file.c_str()) != 0)
        return false;
    CCConsoleLog("Removed %s, left by an interrupted write", file.c_str());
    return true;
}

int removeStaleBelow(const std::string& folder, int depth)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    // Subfolders are visited after this folder is closed, so the recursion holds one directory
    // handle open at a time.
    std::vector<std::string> subfolders;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        // Relies on `folder` ending in "/", which the public caller and the recursion both see to.
        const std::string path = folder + name;
        struct stat info { };
        // lstat describes a link itself, so a symbolic link is neither entered nor removed.
        if (::lstat(path.c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            if (depth > 0)
                subfolders.push_back(path + "/");
            continue;
        }
        const long pid = S_ISREG(info.st_mode) ? temporaryWriter(name) : 0;
        if (pid != 0 && removeIfWriterGone(path, pid, false))
            ++removed;
    }
    ::closedir(dir);
    for (const std::string& subfolder : subfolders)
        removed += removeStaleBelow(subfolder, depth - 1);
    return removed;
}

}  // namespace

// Call this before the process starts writing `path`: its own temporary files count as stale here,
// and one still being written would be deleted.
int CCFileUtils::removeStaleTemporaryFiles(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + kTemporaryMark;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0)
            continue;
        // Whatever follows "<pid>-": the settings writer's earlier names had
        // other suffixes than the sixteen digits of today's.
        const char* digits = name + prefix.size();
        char* end = nullptr;
        errno = 0;
        const long pid = std::strtol(digits, &end, 10);
        if (end == digits || *end != '-' || errno != 0 || pid <= 0 || pid > INT_MAX)
            continue;
        // Without a slash in `path` the folder is ".", which is left off so that the name stays
        // relative.
        const std::string file = (slash == std::string::npos ? std::string() : folder) + name;
        if (removeIfWriterGone(file, pid, true))
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

int CCFileUtils::removeStaleTemporaryFilesBelow(const std::string& folder, int depth)
{
    // An empty name would become "/" below and send the search through the whole file system.
    if (folder.empty())
        return 0;
    return removeStaleBelow(folder.back() == '/' ? folder : folder + "/", depth);
}

bool CCFileUtils::readFile(const std::string& path, std::vector<char>& bytes)
{
    bytes.clear();
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return false;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char buffer[65536];
    std::size_t got;
    // Reads until nothing more comes rather than trusting a size taken beforehand, so a file that
    // grows meanwhile is still read to its end.
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    // fread returns 0 both at the end and on an error; ferror tells them apart. After an error
    // `bytes` may hold the part already read.
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

bool CCFileUtils::writeFileAtomically(const std::string& path, const void* data, std::size_t size, int mode)
{
    // Null data is accepted with size 0 and produces an empty file.
    if (path.empty() || (!data && size))
        return false;
    std::string temporary;
    int fd = createTemporaryFile(path, mode, temporary);
    if (fd < 0) {
        CCConsoleLog("Cannot write %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    bool ok = true;
    // write may take fewer bytes than offered, so the loop goes on from where it stopped; an
    // interrupted call is simply repeated.
    while (done < size) {
        ssize_t wrote = ::write(fd, bytes + done, size - done);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        done += (std::size_t)wrote;
    }
    // The bytes must reach the disk before the rename, or a crash could leave the final name on
    // incomplete content.
    if (ok && ::fsync(fd) != 0)
        ok = false;
    // Closed even after a failed write, so the descriptor is not leaked.
    if (::close(fd) != 0)
        ok = false;
    // Replaces the target in one step. The result has the temporary file's permissions, not those
    // of the file it replaces, and a symbolic link at `path` is itself replaced.
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0)
        ok = false;
    if (!ok) {
        CCConsoleLog("Cannot write %s: %s", path.c_str(), std::strerror(errno));
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace engine
