#ifndef ENGINE_LAYOUT_CCBKEYFRAME_H
#define ENGINE_LAYOUT_CCBKEYFRAME_H

#include "engine/base/CCObject.h"

namespace engine {
namespace extension {

// One keyframe of an animated property: a value at a time, and the easing
// that leads from it to the next keyframe.
class CCBKeyframe : public CCObject {
public:
    static CCBKeyframe* create();
    ~CCBKeyframe() override;

    // A CCBValue, an array of two float CCBValues, a ccColor3BWapper or a
    // sprite frame, by the property's type; null for types without keyframe values.
    CCObject* value() const { return m_pValue; }
    void setValue(CCObject* value);
    float time() const { return m_fTime; }
    void setTime(float time) { m_fTime = time; }
    int easingType() const { return m_nEasingType; }
    void setEasingType(int type) { m_nEasingType = type; }
    float easingOption() const { return m_fEasingOption; }
    void setEasingOption(float option) { m_fEasingOption = option; }

private:
    CCObject* m_pValue = nullptr;
    float m_fTime = 0;
    int m_nEasingType = 0;
    float m_fEasingOption = 0;
};

}  // namespace extension
}  // namespace engine

#endif
