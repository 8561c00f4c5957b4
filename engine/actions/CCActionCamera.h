#ifndef ENGINE_ACTIONS_CCACTIONCAMERA_H
#define ENGINE_ACTIONS_CCACTIONCAMERA_H

#include "engine/actions/CCActionInterval.h"

namespace engine {

// An action on the target's camera. The centre, eye and up vectors it keeps
// stay at zero: the camera is moved around the origin.
class CCActionCamera : public CCActionInterval {
protected:
    float m_fCenterXOrig = 0.0f;
    float m_fCenterYOrig = 0.0f;
    float m_fCenterZOrig = 0.0f;
    float m_fEyeXOrig = 0.0f;
    float m_fEyeYOrig = 0.0f;
    float m_fEyeZOrig = 0.0f;
    float m_fUpXOrig = 0.0f;
    float m_fUpYOrig = 0.0f;
    float m_fUpZOrig = 0.0f;
};

// Moves the camera's eye over a sphere: the radius (in multiples of the
// camera's default eye distance), the angle from the z axis and the angle
// around it change from their start values by the given amounts (degrees).
// A start value given as not-a-number is taken from the camera at the first
// start.
class CCOrbitCamera : public CCActionCamera {
public:
    static CCOrbitCamera* create(float duration, float radius, float deltaRadius, float angleZ,
        float deltaAngleZ, float angleX, float deltaAngleX);
    bool initWithDuration(float duration, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
        float angleX, float deltaAngleX);

    // The eye relative to the camera's centre: radius in default eye
    // distances, zenith and azimuth in radians.
    void sphericalRadius(float* newRadius, float* zenith, float* azimuth);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;
    void startWithTarget(CCNode* target) override;
    CCActionInterval* reverse() override;

protected:
    float m_fRadius = 0.0f;
    float m_fDeltaRadius = 0.0f;
    float m_fAngleZ = 0.0f;
    float m_fDeltaAngleZ = 0.0f;
    float m_fAngleX = 0.0f;
    float m_fDeltaAngleX = 0.0f;
    float m_fRadZ = 0.0f;
    float m_fRadDeltaZ = 0.0f;
    float m_fRadX = 0.0f;
    float m_fRadDeltaX = 0.0f;
};

}  // namespace engine

#endif
