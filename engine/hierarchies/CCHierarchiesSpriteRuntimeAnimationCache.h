#ifndef ENGINE_HIERARCHIES_CCHIERARCHIESSPRITERUNTIMEANIMATIONCACHE_H
#define ENGINE_HIERARCHIES_CCHIERARCHIESSPRITERUNTIMEANIMATIONCACHE_H

#include <map>
#include <vector>

#include "engine/base/CCGeometry.h"
#include "engine/base/CCObject.h"
#include "engine/hierarchies/HierarchiesCacheTable.h"
#include "engine/render/ccTypes.h"

namespace engine {

class CCHierarchiesSprite;

// Frames built once per animation file for every sprite playing it: the
// quads with final positions and colours (texture coordinates hold markers
// that each sprite replaces) and the frame's bounds. Entries are keyed by
// the sprites' animation file name alone, whatever their sheet, colour or
// flip, and live from the first such sprite to the destruction of the last.
class CCHierarchiesSpriteRuntimeAnimationCache : private CCObject {
public:
    struct FrameCache {
        std::vector<ccV3F_C4B_T2F_Quad> quads;
        CCRect bounds;
        bool built = false;
    };

    // The frame records of one animation file. Records are made as frames
    // are built, so that a file claiming an enormous frame count costs
    // memory only for the frames shown.
    class RuntimeAnimation {
    public:
        explicit RuntimeAnimation(unsigned int frameCount) : m_frameCount(frameCount) { }

        // The number of frames of the animation when the entry was made.
        unsigned int getFrameCount() const { return m_frameCount; }
        // The record of a built frame, or null.
        const FrameCache* builtFrame(unsigned int frame) const;
        // The record for the frame, made unbuilt when missing.
        FrameCache& record(unsigned int frame);

    private:
        unsigned int m_frameCount;
        std::vector<FrameCache> m_dense;  // the first frames, by index
        std::map<unsigned int, FrameCache> m_sparse;  // frames beyond them
    };

    // Created on first use; lives until the process ends.
    static CCHierarchiesSpriteRuntimeAnimationCache* sharedRuntimeAnimationCache();

    // One more user of the sprite's animation file name; a new entry has one
    // unbuilt record per frame of the sprite's animation.
    void addRuntimeAnimation(CCHierarchiesSprite* sprite);
    // One user fewer; the last one frees the entry and its frames.
    void removeRuntimeAnimation(CCHierarchiesSprite* sprite);

    // The entry of an animation file name, or null.
    RuntimeAnimation* findRuntimeAnimation(const char* animationFileName) const;
    // Users of the name's entry; 0 when there is none.
    int referenceCount(const char* animationFileName) const;

    ~CCHierarchiesSpriteRuntimeAnimationCache() override;

private:
    CCHierarchiesSpriteRuntimeAnimationCache() = default;

    hierarchies_detail::CacheTable<RuntimeAnimation> m_table;
};

}  // namespace engine

#endif
