#ifndef ENGINE_HIERARCHIES_CCHIERARCHIESSPRITEANIMATIONCACHE_H
#define ENGINE_HIERARCHIES_CCHIERARCHIESSPRITEANIMATIONCACHE_H

#include "engine/base/CCObject.h"
#include "engine/hierarchies/CCHierarchiesSpriteAnimation.h"
#include "engine/hierarchies/HierarchiesCacheTable.h"

namespace engine {

// The process-wide table of the animations in use, by file name exactly as
// given, each read once and kept while some user holds it. Users pair every
// addAnimation with a removeAnimation of the same name.
class CCHierarchiesSpriteAnimationCache : public CCObject {
public:
    // Created on first use; lives until the process ends.
    static CCHierarchiesSpriteAnimationCache* sharedAnimationCache();

    // Never null: the cached animation with one more user, or one newly read
    // from the file (an empty one when the file is missing or malformed).
    CCHierarchiesSpriteAnimation* addAnimation(const char* fileName);
    // One user fewer; the last one destroys the animation. Unknown names are ignored.
    void removeAnimation(const char* fileName);

    // Users of the name's entry; 0 when there is none.
    int referenceCount(const char* fileName) const;

    ~CCHierarchiesSpriteAnimationCache() override;

private:
    CCHierarchiesSpriteAnimationCache() = default;

    hierarchies_detail::CacheTable<CCHierarchiesSpriteAnimation> m_table;
};

}  // namespace engine

#endif
