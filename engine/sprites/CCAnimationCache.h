#ifndef ENGINE_SCENE_CCANIMATIONCACHE_H
#define ENGINE_SCENE_CCANIMATIONCACHE_H

#include "engine/base/CCObject.h"

namespace engine {

class CCAnimation;
class CCDictionary;

// The process-wide store of animations by name, filled by code or from
// animation property lists (whose sprite frames must be in the sprite frame
// cache, or be loaded by the list's own sprite sheets).
class CCAnimationCache : public CCObject {
public:
    ~CCAnimationCache() override;

    static CCAnimationCache* sharedAnimationCache();
    static void purgeSharedAnimationCache();

    // Replaces an animation of the same name.
    void addAnimation(CCAnimation* animation, const char* name);
    void removeAnimationByName(const char* name);
    // Not retained; null when absent.
    CCAnimation* animationByName(const char* name);

    void addAnimationsWithFile(const char* plist);
    void addAnimationsWithDictionary(CCDictionary* root);
    // Readers of the "animations" dictionary; they always fill the shared cache.
    void addAnimationsOfFormat1(CCDictionary* animations);
    void addAnimationsOfFormat2(CCDictionary* animations);

private:
    CCAnimationCache();

    CCDictionary* m_pAnimations;
};

}  // namespace engine

#endif
