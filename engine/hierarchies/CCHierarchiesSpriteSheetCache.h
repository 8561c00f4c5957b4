#ifndef ENGINE_HIERARCHIES_CCHIERARCHIESSPRITESHEETCACHE_H
#define ENGINE_HIERARCHIES_CCHIERARCHIESSPRITESHEETCACHE_H

#include "engine/base/CCObject.h"
#include "engine/hierarchies/CCHierarchiesSpriteSheet.h"
#include "engine/hierarchies/HierarchiesCacheTable.h"

namespace engine {

// The process-wide table of the sheets in use, by file name exactly as
// given, each read once and kept while some user holds it. Users pair every
// addSpriteSheet with a removeSpriteSheet of the same name.
class CCHierarchiesSpriteSheetCache : private CCObject {
public:
    // Created on first use; lives until the process ends.
    static CCHierarchiesSpriteSheetCache* sharedSpriteSheetCache();

    // Never null: the cached sheet with one more user, or a sheet newly read
    // from the file (an empty one when the file is missing or malformed).
    CCHierarchiesSpriteSheet* addSpriteSheet(const char* fileName);
    // One user fewer; the last one destroys the sheet. Unknown names are ignored.
    void removeSpriteSheet(const char* fileName);

    // Users of the name's entry; 0 when there is none.
    int referenceCount(const char* fileName) const;

    ~CCHierarchiesSpriteSheetCache() override;

private:
    CCHierarchiesSpriteSheetCache() = default;

    hierarchies_detail::CacheTable<CCHierarchiesSpriteSheet> m_table;
};

}  // namespace engine

#endif
