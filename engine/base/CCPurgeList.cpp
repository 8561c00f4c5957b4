#include "engine/base/CCPurgeList.h"

#include <algorithm>
#include <vector>

namespace engine {

namespace {

struct Entry {
    int level;
    CCPurgeList::Function purge;
    CCPurgeList::Function trim;
};

std::vector<Entry>& entries()
{
    static std::vector<Entry> list;
    return list;
}

// Highest level first; equal levels keep the order they were added in.
std::vector<Entry> ordered()
{
    std::vector<Entry> list = entries();
    std::stable_sort(
        list.begin(), list.end(), [](const Entry& a, const Entry& b) { return a.level > b.level; });
    return list;
}

}  // namespace

void CCPurgeList::add(int level, Function purge, Function trim)
{
    if (!purge)
        return;
    for (Entry& entry : entries()) {
        if (entry.purge == purge) {
            entry.level = level;
            entry.trim = trim;
            return;
        }
    }
    entries().push_back({level, purge, trim});
}

void CCPurgeList::purgeAll()
{
    // A purge may make another cache add itself (for example a texture cache
    // releasing textures that post a notification): work on a copy and keep
    // anything added meanwhile for the next purge.
    const std::vector<Entry> list = ordered();
    entries().clear();
    for (const Entry& entry : list)
        entry.purge();
}

void CCPurgeList::trimAll()
{
    for (const Entry& entry : ordered()) {
        if (entry.trim)
            entry.trim();
    }
}

bool CCPurgeList::contains(Function purge)
{
    for (const Entry& entry : entries()) {
        if (entry.purge == purge)
            return true;
    }
    return false;
}

}  // namespace engine
