/*
 * Holds, per animation file name, the frame records shared by the sprites playing it. Sprites are
 * counted in and out by name, and the entry found by that name hands out its records. A record
 * counts as present only once its built flag is set, which whoever fills it through record has to
 * do.
 */
#include "engine/hierarchies/CCHierarchiesSpriteRuntimeAnimationCache.h"

#include "engine/hierarchies/CCHierarchiesSprite.h"
#include "engine/hierarchies/CCHierarchiesSpriteAnimation.h"

namespace engine {

namespace {

// Frames below this index are kept in a plain array.
constexpr unsigned int kDenseFrames = 1u << 16;

}  // namespace

const CCHierarchiesSpriteRuntimeAnimationCache::FrameCache*
CCHierarchiesSpriteRuntimeAnimationCache::RuntimeAnimation::builtFrame(unsigned int frame) const
{
    if (frame >= m_frameCount)
        return nullptr;
    if (frame < kDenseFrames) {
        // Growing the array also creates the records below the requested frame, so being within
        // its size does not mean a frame was built.
        if (frame < m_dense.size() && m_dense[frame].built)
            return &m_dense[frame];
        return nullptr;
    }
    auto found = m_sparse.find(frame);
    return found != m_sparse.end() && found->second.built ? &found->second : nullptr;
}

CCHierarchiesSpriteRuntimeAnimationCache::FrameCache&
CCHierarchiesSpriteRuntimeAnimationCache::RuntimeAnimation::record(unsigned int frame)
{
    if (frame < kDenseFrames) {
        // Asking for frame 9 first makes ten records. Growth may move the array, so references and
        // pointers to dense records obtained earlier must not be kept across this call.
        if (frame >= m_dense.size())
            m_dense.resize(frame + 1);
        return m_dense[frame];
    }
    return m_sparse[frame];
}

CCHierarchiesSpriteRuntimeAnimationCache*
CCHierarchiesSpriteRuntimeAnimationCache::sharedRuntimeAnimationCache()
{
    static CCHierarchiesSpriteRuntimeAnimationCache* shared = new CCHierarchiesSpriteRuntimeAnimationCache();
    return shared;
}

CCHierarchiesSpriteRuntimeAnimationCache::~CCHierarchiesSpriteRuntimeAnimationCache()
{
    m_table.clear();
}

void CCHierarchiesSpriteRuntimeAnimationCache::addRuntimeAnimation(CCHierarchiesSprite* sprite)
{
    const char* name = sprite->getAnimationFileName().c_str();
    if (auto* entry = m_table.find(name)) {
        ++entry->referenceCount;
        return;
    }
    const CCHierarchiesSpriteAnimation* animation = sprite->animation();
    // A sprite without an animation makes an entry of 0 frames, for which builtFrame always
    // returns null.
    m_table.add(name, new RuntimeAnimation(animation ? animation->getFrameCount() : 0));
}

void CCHierarchiesSpriteRuntimeAnimationCache::removeRuntimeAnimation(CCHierarchiesSprite* sprite)
{
    // The sprite must still have the file name it was added under, or another entry loses a user.
    m_table.release(sprite->getAnimationFileName().c_str());
}

CCHierarchiesSpriteRuntimeAnimationCache::RuntimeAnimation*
CCHierarchiesSpriteRuntimeAnimationCache::findRuntimeAnimation(const char* animationFileName) const
{
    auto* entry = m_table.find(animationFileName);
    return entry ? entry->value : nullptr;
}

int CCHierarchiesSpriteRuntimeAnimationCache::referenceCount(const char* animationFileName) const
{
    auto* entry = m_table.find(animationFileName);
    return entry ? entry->referenceCount : 0;
}

}  // namespace engine
