/*
 * Shares one parsed sheet per file name among its users. addSpriteSheet counts one more user of an
 * existing entry or reads the file into a new one, and removeSpriteSheet gives that use back. The
 * table owns the sheet, so a pointer must not be used after its user's own removal.
 */
#include "engine/hierarchies/CCHierarchiesSpriteSheetCache.h"

namespace engine {

CCHierarchiesSpriteSheetCache* CCHierarchiesSpriteSheetCache::sharedSpriteSheetCache()
{
    static CCHierarchiesSpriteSheetCache* shared = new CCHierarchiesSpriteSheetCache();
    return shared;
}

CCHierarchiesSpriteSheetCache::~CCHierarchiesSpriteSheetCache()
{
    m_table.clear();
}

CCHierarchiesSpriteSheet* CCHierarchiesSpriteSheetCache::addSpriteSheet(const char* fileName)
{
    if (auto* entry = m_table.find(fileName)) {
        ++entry->referenceCount;
        return entry->value;
    }
    return m_table.add(fileName, new CCHierarchiesSpriteSheet(fileName))->value;
}

void CCHierarchiesSpriteSheetCache::removeSpriteSheet(const char* fileName)
{
    m_table.release(fileName);
}

int CCHierarchiesSpriteSheetCache::referenceCount(const char* fileName) const
{
    auto* entry = m_table.find(fileName);
    return entry ? entry->referenceCount : 0;
}

}  // namespace engine
