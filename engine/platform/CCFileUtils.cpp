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
bool s_failureAlertEnabled = true;

// Directory part (without the last "/") and file name of a path.
void splitPath(const std::string& path, std::string& directory, std::string& name)
{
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
    s_sharedFileUtils = nullptr;
}

void CCFileUtils::clearPathCache()
{
    CCFileUtilsDesktop::forgetBundleLookups();
}

void CCFileUtils::setResourceDirectory(const char* directory)
{
    m_resourceDirectory = directory ? directory : "";
    if (!m_resourceDirectory.empty() && m_resourceDirectory.back() != '/')
        m_resourceDirectory += '/';
    m_resolved.clear();
}

const char* CCFileUtils::fullPathFromRelativePath(const char* path)
{
    if (!path)
        return nullptr;
    if (path[0] == '/')
        return path;

    // While the bundle's answers are remembered, so is each path's: a screen
    // asks for the same pictures, fonts and layouts each time it opens.
    const unsigned generation = CCFileUtilsDesktop::bundleLookupsGeneration();
    if (generation != m_resolvedGeneration) {
        m_resolved.clear();
        m_resolvedGeneration = generation;
    }
    if (generation != 0) {
        const auto known = m_resolved.find(path);
        if (known != m_resolved.end())
            return known->second.empty() ? path : autoreleasedText(known->second);
    }

    std::string directory, name;
    splitPath(path, directory, name);
    std::string found = CCFileUtilsDesktop::bundlePathForResource(name, m_resourceDirectory + directory);
    if (found.empty())
        found = CCFileUtilsDesktop::bundlePathForResource(name, directory);
    if (generation != 0)
        m_resolved.emplace(path, found);
    if (found.empty())
        return path;
    return autoreleasedText(found);
}

const char* CCFileUtils::fullPathFromRelativeFile(const char* fileName, const char* relativeFile)
{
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

    unsigned long length = 0;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        long end = std::ftell(file);
        length = end > 0 ? (unsigned long)end : 0;
    }
    std::fseek(file, 0, SEEK_SET);
    unsigned char* buffer = new (std::nothrow) unsigned char[length ? length : 1];
    if (!buffer) {
        std::fclose(file);
        CCConsoleLog("loadFileData: no memory for %lu bytes of %s", length, path);
        return nullptr;
    }
    unsigned long got = length ? std::fread(buffer, 1, length, file) : 0;
    std::fclose(file);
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
    const std::string prefix = path + kTemporaryMark + std::to_string(getpid()) + "-";
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[17];
        std::snprintf(suffix, sizeof suffix, "%016llx", temporaryNameBits());
        temporary = prefix + suffix;
        const int fd =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, (mode_t)mode);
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
    if (length < markLength + 3 + 16)
        return 0;
    for (std::size_t i = length - 16; i < length; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])))
            return 0;
    if (name[length - 17] != '-')
        return 0;
    std::size_t digits = length - 17;
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])))
        --digits;
    if (digits == length - 17 || digits < markLength + 1 ||
        std::strncmp(name + digits - markLength, kTemporaryMark, markLength) != 0)
        return 0;
    errno = 0;
    const long pid = std::strtol(name + digits, nullptr, 10);
    return errno == 0 && pid > 0 && pid <= INT_MAX ? pid : 0;
}

// Removes `file`, a temporary file of process `pid`, once that writer is gone.
// This process's own files count as gone only when `ownAreStale`: at start
// nothing of its own is being written yet, later it may be.
bool removeIfWriterGone(const std::string& file, long pid, bool ownAreStale)
{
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
    std::vector<std::string> subfolders;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        const std::string path = folder + name;
        struct stat info { };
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
        const std::string file = (slash == std::string::npos ? std::string() : folder) + name;
        if (removeIfWriterGone(file, pid, true))
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

int CCFileUtils::removeStaleTemporaryFilesBelow(const std::string& folder, int depth)
{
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
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

bool CCFileUtils::writeFileAtomically(const std::string& path, const void* data, std::size_t size, int mode)
{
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
    if (ok && ::fsync(fd) != 0)
        ok = false;
    if (::close(fd) != 0)
        ok = false;
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0)
        ok = false;
    if (!ok) {
        CCConsoleLog("Cannot write %s: %s", path.c_str(), std::strerror(errno));
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// Property lists ---------------------------------------------------------------

namespace {

bool isElement(const xmlNode* node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && node->name &&
        std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

const xmlNode* nextElement(const xmlNode* node)
{
    while (node && node->type != XML_ELEMENT_NODE)
        node = node->next;
    return node;
}

// A node comes from a document, so libxml2 is open.
std::string contentOf(const xmlNode* node)
{
    const CCXmlLibrary* xml = ccXmlLibrary();
    xmlChar* content = xml ? xml->NodeGetContent(node) : nullptr;
    if (!content)
        return std::string();
    std::string text = reinterpret_cast<const char*>(content);
    xml->Free(content);
    return text;
}

std::string trimmed(const std::string& text)
{
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return std::string();
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

// Shortest "%g" text that reads back as the same double.
std::string realText(double value)
{
    char buffer[64];
    for (int precision = 6; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof(buffer), "%.*g", precision, value);
        if (std::strtod(buffer, nullptr) == value)
            break;
    }
    return buffer;
}

// Converts one value element into a new object (one reference). Null with
// `malformed` untouched for date and data values, which are left out; null
// with `malformed` set for anything the format does not allow.
CCObject* convertValue(const xmlNode* value, bool& malformed)
{
    if (!value || value->type != XML_ELEMENT_NODE) {
        malformed = true;
        return nullptr;
    }
    if (isElement(value, "dict")) {
        CCDictionary* dictionary = new CCDictionary();
        for (const xmlNode* key = nextElement(value->children); key && !malformed;) {
            const xmlNode* item = nextElement(key->next);
            if (!isElement(key, "key") || !item) {
                malformed = true;
                break;
            }
            std::string name = contentOf(key);
            CCObject* object = convertValue(item, malformed);
            if (object) {
                dictionary->setObject(object, name);
                object->release();
            }
            key = nextElement(item->next);
        }
        if (malformed) {
            dictionary->release();
            return nullptr;
        }
        return dictionary;
    }
    if (isElement(value, "array")) {
        CCArray* array = new CCArray(1);
        for (const xmlNode* item = nextElement(value->children); item && !malformed;
             item = nextElement(item->next)) {
            CCObject* object = convertValue(item, malformed);
            if (object) {
                array->addObject(object);
                object->release();
            }
        }
        if (malformed) {
            array->release();
            return nullptr;
        }
        return array;
    }
    std::string text;
    if (isElement(value, "string")) {
        text = contentOf(value);
    } else if (isElement(value, "integer")) {
        std::string digits = trimmed(contentOf(value));
        char* end = nullptr;
        errno = 0;
        long long number = std::strtoll(digits.c_str(), &end, 10);
        if (digits.empty() || *end != '\0' || !std::isdigit((unsigned char)digits.back())) {
            malformed = true;
            return nullptr;
        }
        // A number beyond 64 bits (an unsigned 64-bit value, say) is still a
        // decimal integer: keep its digits rather than refuse the whole list.
        text = errno == ERANGE ? digits : std::to_string(number);
    } else if (isElement(value, "real")) {
        std::string digits = trimmed(contentOf(value));
        char* end = nullptr;
        double number = std::strtod(digits.c_str(), &end);
        if (digits.empty() || *end != '\0') {
            malformed = true;
            return nullptr;
        }
        text = realText(number);
    } else if (isElement(value, "true")) {
        text = "1";
    } else if (isElement(value, "false")) {
        text = "0";
    } else if (isElement(value, "date") || isElement(value, "data")) {
        return nullptr;
    } else {
        malformed = true;
        return nullptr;
    }
    CCString* string = new CCString(text);
    return string;
}

// Parses property-list bytes and returns the root value element, or null.
// The document is handed back for the caller to free.
const xmlNode* parsePlistRoot(
    const unsigned char* bytes, unsigned long size, const char* name, xmlDoc** document)
{
    *document = nullptr;
    if (!bytes || size > 0x7fffffff)
        return nullptr;
    const CCXmlLibrary* xml = ccXmlLibrary();
    if (!xml) {
        CCConsoleLog("Property list %s cannot be read without libxml2", name ? name : "in memory");
        return nullptr;
    }
    *document = xml->ReadMemory(reinterpret_cast<const char*>(bytes), (int)size, name, nullptr,
        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!*document) {
        CCConsoleLog("Property list %s is not well-formed XML", name ? name : "in memory");
        return nullptr;
    }
    const xmlNode* root = xml->DocGetRootElement(*document);
    if (isElement(root, "plist"))
        root = nextElement(root->children);
    return root;
}

void freeDocument(xmlDoc* document)
{
    if (document)
        ccXmlLibrary()->FreeDoc(document);
}

// Reads a property-list file (no alert when it is missing) and returns its
// root value element, or null.
const xmlNode* readPlistRoot(const std::string& path, xmlDoc** document)
{
    *document = nullptr;
    if (path.empty())
        return nullptr;
    bool alert = CCFileUtils::isFailureAlertEnabled();
    CCFileUtils::setFailureAlertEnabled(false);
    unsigned long size = 0;
    unsigned char* bytes = CCFileUtils::sharedFileUtils()->loadFileData(path.c_str(), "rb", &size);
    CCFileUtils::setFailureAlertEnabled(alert);
    const xmlNode* root = parsePlistRoot(bytes, size, path.c_str(), document);
    delete[] bytes;
    return root;
}

}  // namespace

void CCFileUtils::convertPlistDictionary(const char* key, const _xmlNode* value, CCDictionary* dictionary)
{
    if (!key || !dictionary)
        return;
    bool malformed = false;
    CCObject* object = convertValue(value, malformed);
    if (object) {
        dictionary->setObject(object, key);
        object->release();
    }
}

void CCFileUtils::convertPlistArray(const _xmlNode* value, CCArray* array)
{
    if (!array)
        return;
    bool malformed = false;
    CCObject* object = convertValue(value, malformed);
    if (object) {
        array->addObject(object);
        object->release();
    }
}

CCObject* CCFileUtils::parsePlistData(const unsigned char* data, unsigned long size)
{
    xmlDoc* document = nullptr;
    const xmlNode* root = parsePlistRoot(data, size, nullptr, &document);
    CCObject* result = nullptr;
    if (isElement(root, "dict") || isElement(root, "array")) {
        bool malformed = false;
        result = convertValue(root, malformed);
    }
    freeDocument(document);
    return result;
}

CCDictionary* CCFileUtils::loadPlistDictionary(const char* path)
{
    xmlDoc* document = nullptr;
    const xmlNode* root = readPlistRoot(path ? fullPathFromRelativePath(path) : "", &document);
    CCDictionary* result = nullptr;
    if (isElement(root, "dict")) {
        bool malformed = false;
        result = static_cast<CCDictionary*>(convertValue(root, malformed));
        if (!result)
            CCConsoleLog("Property list %s is malformed", path);
    } else if (document) {
        CCConsoleLog("Property list %s has no root dictionary", path);
    }
    freeDocument(document);
    return result ? result : new CCDictionary();
}

CCArray* CCFileUtils::loadPlistArray(const char* path)
{
    std::string found;
    if (path) {
        std::string name = path, type;
        size_t dot = name.rfind('.');
        if (dot != std::string::npos && name.find('/', dot) == std::string::npos) {
            type = name.substr(dot + 1);
            name.erase(dot);
        }
        found = CCFileUtilsDesktop::bundlePathForResource(name, type, "");
    }
    xmlDoc* document = nullptr;
    const xmlNode* root = readPlistRoot(found, &document);
    CCArray* result = nullptr;
    if (isElement(root, "array")) {
        bool malformed = false;
        result = static_cast<CCArray*>(convertValue(root, malformed));
        if (!result)
            CCConsoleLog("Property list %s is malformed", path);
    } else if (document) {
        CCConsoleLog("Property list %s has no root array", path);
    }
    freeDocument(document);
    return result ? result : new CCArray(1);
}

}  // namespace engine
