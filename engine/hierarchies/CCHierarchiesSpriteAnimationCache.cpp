/*
 * Shares one parsed animation per file name among its users. addAnimation raises the count of an
 * existing entry or reads the file into a new entry with count 1, and removeAnimation lowers it.
 * The returned pointer stays owned by the table and dangles after the last removal, so users must
 * not delete it.
 */
#include "engine/hierarchies/CCHierarchiesSpriteAnimationCache.h"

namespace engine {

CCHierarchiesSpriteAnimationCache* CCHierarchiesSpriteAnimationCache::sharedAnimationCache()
{
    static CCHierarchiesSpriteAnimationCache* shared = new CCHierarchiesSpriteAnimationCache();
    return shared;
}

CCHierarchiesSpriteAnimationCache::~CCHierarchiesSpriteAnimationCache()
{
    m_table.clear();
}

CCHierarchiesSpriteAnimation* CCHierarchiesSpriteAnimationCache::addAnimation(const char* fileName)
{
    if (auto* entry = m_table.find(fileName)) {
        ++entry->referenceCount;
        return entry->value;
    }
    return m_table.add(fileName, new CCHierarchiesSpriteAnimation(fileName))->value;
}

void CCHierarchiesSpriteAnimationCache::removeAnimation(const char* fileName)
{
    m_table.release(fileName);
}

int CCHierarchiesSpriteAnimationCache::referenceCount(const char* fileName) const
{
    auto* entry = m_table.find(fileName);
    return entry ? entry->referenceCount : 0;
}

}  // namespace engine
