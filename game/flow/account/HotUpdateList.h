#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "game/foundation/json/JsonBox.h"

// The hot update's list files: read under a budget, since the list comes
// from the network, and compared by path in time proportional to their
// length, since a list may name tens of thousands of files.
class HotUpdateList {
public:
    // A real list spends about 80 bytes on a file. 4 MB holds some 50,000
    // files, far more than the game ships; anything larger is refused unread.
    static constexpr std::size_t kMaxBytes = std::size_t(4) << 20;
    static constexpr std::size_t kMaxEntries = 50000;
    // The document's values: the list, its version and its array, and per
    // entry the object, its path and digest with room for a few members more.
    static constexpr std::size_t kMaxValues = kMaxEntries * 6 + 64;

    // What an entry without a path isSafeListPath accepts does to its list.
    // A new list comes from the network and is refused whole. The installed
    // list is our own record of what is on the disk: one bad entry there
    // must not make the update forget every other file it installed, so
    // that entry alone is dropped (its file never deleted, never fetched).
    enum class BadEntry { kRefusesList, kIsSkipped };

    // The list in `bytes` when it is an object whose "data" is an array of at
    // most kMaxEntries objects, each with a string "path" that
    // isSafeListPath accepts (or, with kIsSkipped, without the entries that
    // have none, each with a log line); null otherwise, with `why` (when
    // given) saying why.
    static JsonBox::JsonValue parse(const char* bytes, std::size_t size, std::string* why = nullptr,
        BadEntry badEntry = BadEntry::kRefusesList);
    // The same for a file; a file larger than kMaxBytes is refused unread.
    static JsonBox::JsonValue read(
        const std::string& path, std::string* why = nullptr, BadEntry badEntry = BadEntry::kRefusesList);

    // Whether a list path names a file of its own inside the download
    // folder: not empty, not absolute, no "..", no backslash, no control
    // character, no empty or "." segment, and nothing that the download's
    // resume file (".part") or the atomic writer's temporary files
    // ("<name>.tmp<pid>-…") of another path could be.
    static bool isSafeListPath(const std::string& path);

    struct Comparison {
        // Per entry of the new list: the installed list names its path (its
        // first entry of that path counts) with the same "md5".
        std::vector<bool> unchanged;
        // The paths of the installed list that the new list does not name,
        // each once, in installed order; only paths isSafeListPath accepts.
        std::vector<std::string> gone;
    };
    // Either list may be null or hold entries that are not objects.
    static Comparison compare(const JsonBox::JsonValue& fresh, const JsonBox::JsonValue& installed);
};
