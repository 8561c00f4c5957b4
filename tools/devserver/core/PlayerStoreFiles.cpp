// The player store's files on disk: its folder made private, the SQLite
// header and the tables of a file it did not write read, the process that
// holds its lock named, and why a store cannot be written where it lies.
#include "tools/devserver/core/PlayerStore.h"
#include "tools/devserver/core/StoreFiles.h"

#include "tools/devserver/InputRules.h"
#include "tools/devserver/core/StoreSql.h"
#include "tools/devserver/core/StoreSteps.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace devserver {

namespace {

// Whether `file`, past its first `skip` bytes, holds the statements that
// made a development server store's tables (a schema keeps them in clear
// on its pages, and a write-ahead log in its copies of them): what tells a
// store whose header was damaged from a file that never was one.
bool storeTablesIn(const std::string& file, std::streamoff skip)
{
    static const char* const kMarks[] = {
        "CREATE TABLE store_version (version INTEGER NOT NULL)",
        "CREATE TABLE accounts (uid TEXT PRIMARY KEY, email TEXT NOT NULL, password TEXT NOT NULL,",
    };
    std::ifstream in(file, std::ios::binary);
    if (!in || !in.seekg(skip))
        return false;
    // Read in pieces that overlap by a mark's length, so a mark across two
    // pieces is found too.
    constexpr size_t kPiece = 1 << 20;
    const size_t overlap = 128;
    std::string window;
    std::string piece(kPiece, '\0');
    while (in) {
        in.read(&piece[0], std::streamsize(piece.size()));
        const std::streamsize got = in.gcount();
        if (got <= 0)
            break;
        window.append(piece.data(), size_t(got));
        for (const char* mark : kMarks)
            if (window.find(mark) != std::string::npos)
                return true;
        if (window.size() > overlap)
            window.erase(0, window.size() - overlap);
    }
    return false;
}

// The flags (FS_IOC_GETFLAGS) of the file or folder at `path`; 0 when the
// file system keeps none.
int storeFileFlags(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    int flags = 0;
    if (fd >= 0) {
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
            flags = 0;
        ::close(fd);
    }
    return flags;
}

}  // namespace

bool makeStoreFolder(const std::string& folder, std::string& why)
{
    if (folder.empty())
        return true;
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            why = "cannot make the folder " + part + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos)
            return true;
    }
}

std::string storeFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".")
        : slash == 0                  ? std::string("/")
                                      : path.substr(0, slash);
}

std::string storeHeaderFault(const unsigned char* header, bool logBeside)
{
    static const char kMagic[16] = {
        'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    if (std::memcmp(header, kMagic, sizeof kMagic) != 0)
        return "its header (the first 100 bytes) does not begin as an SQLite database's";
    const auto number = [header](int at, int bytes) {
        unsigned long value = 0;
        for (int i = 0; i < bytes; ++i)
            value = value << 8 | header[at + i];
        return value;
    };
    const unsigned long pageSize = number(16, 2) == 1 ? 65536 : number(16, 2);
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return "its header names a page size SQLite has none of (" + std::to_string(pageSize) + ")";
    if (header[18] < 1 || header[18] > 2 || header[19] < 1 || header[19] > 2)
        return "its header's file format bytes are " + std::to_string(header[18]) + " and " +
            std::to_string(header[19]) + ", not 1 or 2";
    if (header[21] != 64 || header[22] != 32 || header[23] != 32)
        return "its header's payload fractions are not SQLite's (64, 32, 32)";
    if (header[20] >= pageSize - 480)
        return "its header reserves " + std::to_string(header[20]) +
            " bytes of each page, more than a page spares";
    const unsigned long schemaFormat = number(44, 4);
    if (schemaFormat > 4)
        return "its header names schema format " + std::to_string(schemaFormat) + ", none of SQLite's";
    const unsigned long encoding = number(56, 4);
    if (encoding > 3)
        return "its header names text encoding " + std::to_string(encoding) + ", none of SQLite's";
    for (int at = 72; at < 92; ++at)
        if (header[at] != 0)
            return "its header's reserved bytes (72 to 91) are not zero";
    if (logBeside && (header[18] != 2 || header[19] != 2))
        return "its header says it keeps no write-ahead log, yet one lies beside it";
    return std::string();
}

bool storeTablesBeside(const std::string& path)
{
    return storeTablesIn(path, 100) || storeTablesIn(path + "-wal", 0);
}

std::string storeHolder(int fd)
{
    struct stat file { };
    if (::fstat(fd, &file) != 0)
        return std::string();
    // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:10953991 0 EOF"; a lock waited
    // for reads "1: -> FLOCK ...".
    char id[64];
    std::snprintf(id, sizeof id, "%02x:%02x:%llu", major(file.st_dev), minor(file.st_dev),
        static_cast<unsigned long long>(file.st_ino));
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream words(line);
        std::string number, kind, advisory, access, pid, where;
        if (!(words >> number >> kind >> advisory >> access >> pid >> where) || kind != "FLOCK" ||
            where != id || pid.find_first_not_of("0123456789") != std::string::npos || pid == "0")
            continue;
        std::string name;
        std::getline(std::ifstream("/proc/" + pid + "/comm"), name);
        std::string holder = "process " + pid;
        if (std::to_string(::getpid()) == pid)
            holder += " (this process)";
        else if (!name.empty())
            holder += " (" + name + ")";
        return holder;
    }
    return std::string();
}

StoreWriteFacts storeWriteFacts(const std::string& path)
{
    StoreWriteFacts facts;
    const std::string folder = storeFolderOf(path);
    struct stat file { };
    facts.exists = ::stat(path.c_str(), &file) == 0;
    struct statvfs system { };
    facts.readOnlyMount =
        ::statvfs(facts.exists ? path.c_str() : folder.c_str(), &system) == 0 && (system.f_flag & ST_RDONLY);
    if (facts.exists) {
        const int flags = storeFileFlags(path);
        facts.immutable = flags & FS_IMMUTABLE_FL;
        facts.appendOnly = flags & FS_APPEND_FL;
        facts.mode = unsigned(file.st_mode & 07777);
        facts.owner = unsigned(file.st_uid);
        facts.user = unsigned(::geteuid());
        facts.writable = ::access(path.c_str(), W_OK) == 0;
    }
    facts.folderImmutable = storeFileFlags(folder) & FS_IMMUTABLE_FL;
    facts.folderWritable = ::access(folder.c_str(), W_OK) == 0;
    return facts;
}

std::string storeWriteRefusal(const std::string& path, const StoreWriteFacts& facts)
{
    const std::string folder = storeFolderOf(path);
    const std::string another = "; name another with --store";
    if (facts.readOnlyMount)
        return std::string("the file system holding ") + (facts.exists ? "it" : "its folder " + folder) +
            " is mounted read-only; mount it read-write" + another;
    if (facts.exists) {
        if (facts.immutable)
            return "the file is immutable (chattr +i); lift the flag (chattr -i)" + another;
        if (facts.appendOnly)
            return "the file is append-only (chattr +a); lift the flag (chattr -a)" + another;
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", facts.mode & 07777);
        if ((facts.mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            return std::string("the file is read-only (mode ") + mode + "); make it writable" + another;
        if (!facts.writable)
            return "the server's user (uid " + std::to_string(facts.user) + ") may not write it (mode " +
                mode + ", owner uid " + std::to_string(facts.owner) + "); make it writable" + another;
    }
    if (facts.folderImmutable)
        return "its folder " + folder +
            " is immutable (chattr +i; the store makes its -wal and -shm files"
            " there); lift the flag (chattr -i)" +
            another;
    if (!facts.folderWritable)
        return "its folder " + folder +
            " is read-only (the store writes its -wal and -shm files there);"
            " make it writable" +
            another;
    return std::string();
}

}  // namespace devserver
