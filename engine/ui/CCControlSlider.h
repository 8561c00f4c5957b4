#ifndef ENGINE_UI_CCCONTROLSLIDER_H
#define ENGINE_UI_CCCONTROLSLIDER_H

#include "engine/ui/CCControl.h"

namespace engine {

class CCSprite;

namespace extension {

// A horizontal slider: a background track, a progress bar growing from the
// left edge and a thumb at the value's position. The finger sets the value by
// its position along the track; every value set sends ValueChanged. While a
// finger drags, the slider is "selected"; it never takes the Pressed state.
class CCControlSlider : public CCControl {
public:
    CCControlSlider();
    ~CCControlSlider() override;

    // The slider is returned even when its initialisation failed.
    static CCControlSlider* create(CCSprite* background, CCSprite* progress, CCSprite* thumb);

    bool touchBegan(CCTouch* touch, CCEvent* event) override;
    void touchMoved(CCTouch* touch, CCEvent* event) override;
    void touchEnded(CCTouch* touch, CCEvent* event) override;

    // The thumb is dimmed to half opacity while disabled.
    void setEnabledState(bool enabled) override;
    void layoutContents() override;
    // The bounding box widened by half a thumb at each end.
    bool containsTouch(CCTouch* touch) override;

    virtual float sliderValue() { return m_value; }
    // Clamped to the range; sends ValueChanged even when nothing changed.
    virtual void setSliderValue(float value);
    virtual float lowerBound() { return m_minimumValue; }
    // Also the lower allowed bound; pushes the upper bound up to keep a gap.
    virtual void setLowerBound(float value);
    virtual float upperBound() { return m_maximumValue; }
    virtual void setUpperBound(float value);
    // Limits on the values a finger can set.
    virtual float lowerAllowedBound() { return m_minimumAllowedValue; }
    virtual void setLowerAllowedBound(float value) { m_minimumAllowedValue = value; }
    virtual float upperAllowedBound() { return m_maximumAllowedValue; }
    virtual void setUpperAllowedBound(float value) { m_maximumAllowedValue = value; }
    // The setters only keep the sprite: no child is added, no layout runs.
    virtual CCSprite* knobSprite() { return m_thumbSprite; }
    virtual void setKnobSprite(CCSprite* sprite);
    virtual CCSprite* fillSprite() { return m_progressSprite; }
    virtual void setFillSprite(CCSprite* sprite);
    virtual CCSprite* trackSprite() { return m_backgroundSprite; }
    virtual void setTrackSprite(CCSprite* sprite);

    // Sized to hold the background and the thumb; range 0 to 1, value 0.
    virtual bool initFromSprites(CCSprite* background, CCSprite* progress, CCSprite* thumb);

protected:
    // The touch in the slider's space, x held to the track.
    CCPoint locationFromTouch(CCTouch* touch);
    // The value of a point x along the track, within the allowed bounds.
    float valueForLocation(float x);
    float trackWidth();

    float m_value = 0;
    float m_minimumValue = 0;
    float m_maximumValue = 0;
    float m_minimumAllowedValue = 0;
    float m_maximumAllowedValue = 0;
    CCSprite* m_thumbSprite = nullptr;
    CCSprite* m_progressSprite = nullptr;
    CCSprite* m_backgroundSprite = nullptr;
};

}  // namespace extension
}  // namespace engine

#endif
