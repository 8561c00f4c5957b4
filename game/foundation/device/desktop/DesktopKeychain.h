#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

// The desktop keychain: one file, readable by its owner only (mode 0600), in
// the application's writable folder (not among the caches, so clearing the
// downloads never forgets the device). It holds one item per service, each a
// map of texts. A file that cannot be read or parsed, or that is larger than
// kMaxFileBytes, counts as holding no item.
class DesktopKeychain {
public:
    using Item = std::map<std::string, std::string>;

    // A few device ids and account names take a few kilobytes; a file far
    // beyond that is not the keychain we wrote and is not read into memory.
    static constexpr std::size_t kMaxFileBytes = 1 << 20;

    // The keychain file: "keychain.json" in the writable folder unless a test
    // chose another file; the empty text restores the default.
    static std::string filePath();
    static void setFilePath(const std::string& path);

    // Reads the item of `service` into `out`; false when there is none.
    static bool load(const std::string& service, Item& out);
    // Replaces the item of `service`; true when it is on disk.
    static bool save(const std::string& service, const Item& item);
    // Removes the item of `service`; true when the file no longer holds it.
    static bool remove(const std::string& service);

    // What the keychain was asked, one entry per call ("load <service>",
    // "save <service>", "delete <service>"), for tests.
    static const std::vector<std::string>& calls();
    static void clearCalls();
};
