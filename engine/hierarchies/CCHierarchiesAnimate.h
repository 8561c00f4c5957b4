#ifndef ENGINE_HIERARCHIES_CCHIERARCHIESANIMATE_H
#define ENGINE_HIERARCHIES_CCHIERARCHIESANIMATE_H

#include <string>

#include "engine/actions/CCActionInterval.h"
#include "engine/hierarchies/CCHierarchiesSpriteAnimation.h"

namespace engine {

// Plays one named animation of a hierarchical sprite: over (end - start +
// 1) / frame rate seconds it shows the frames from start to end. A looping
// animation is never done; it starts over after its end frame.
class CCHierarchiesAnimate : public CCActionInterval {
public:
    // Autoreleased, or null when the animation has no animation of that
    // name. The animation is not retained: pass the one of the sprite that
    // will run the action.
    static CCHierarchiesAnimate* create(const char* name, CCHierarchiesSpriteAnimation* animation);
    bool initWithName(const char* name, CCHierarchiesSpriteAnimation* animation);

    const std::string& getAnimationName() const { return m_animationName; }
    const CCHierarchiesSpriteAnimation::AnimationInfo& getAnimationInfo() const { return m_info; }

    // Null when the copy cannot be initialised.
    CCObject* copyWithZone(CCZone* zone) override;
    // Shows frame start + t × (end - start), truncated, on the target.
    void update(float t) override;
    bool isDone() override;

protected:
    CCHierarchiesSpriteAnimation* m_pAnimation = nullptr;  // not owned
    std::string m_animationName;
    CCHierarchiesSpriteAnimation::AnimationInfo m_info;
};

}  // namespace engine

#endif
