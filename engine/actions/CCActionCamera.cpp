/*
 * Swings a node's camera eye over a sphere as an interval action. Angles are given in degrees and
 * turned into radians in two places: the changes when the action is initialised, the start values
 * when it starts. Each update then works out the eye from those radians alone, so startWithTarget
 * has to run before update.
 */
#include "engine/actions/CCActionCamera.h"

#include <cfloat>
#include <cmath>
#include <memory>

#include "engine/actions/ActionCopying.h"
#include "engine/scene/CCCamera.h"
#include "engine/scene/CCNode.h"

namespace engine {

using actions_detail::copyTarget;
using actions_detail::kPi;

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;

}  // namespace

CCOrbitCamera* CCOrbitCamera::create(float duration, float radius, float deltaRadius, float angleZ,
    float deltaAngleZ, float angleX, float deltaAngleX)
{
    CCOrbitCamera* action = new CCOrbitCamera();
    if (!action->initWithDuration(duration, radius, deltaRadius, angleZ, deltaAngleZ, angleX, deltaAngleX)) {
        action->release();
        return nullptr;
    }
    action->autorelease();
    return action;
}

bool CCOrbitCamera::initWithDuration(float duration, float radius, float deltaRadius, float angleZ,
    float deltaAngleZ, float angleX, float deltaAngleX)
{
    if (!CCActionInterval::initWithTime(duration))
        return false;
    m_fRadius = radius;
    m_fDeltaRadius = deltaRadius;
    m_fAngleZ = angleZ;
    m_fDeltaAngleZ = deltaAngleZ;
    m_fAngleX = angleX;
    m_fDeltaAngleX = deltaAngleX;
    m_fRadDeltaZ = deltaAngleZ * kDegreesToRadians;
    m_fRadDeltaX = deltaAngleX * kDegreesToRadians;
    return true;
}

CCObject* CCOrbitCamera::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCOrbitCamera* copy = copyTarget<CCOrbitCamera>(zone, own);
    CCActionInterval::copyWithZone(zone);
    // Passes on the start values as they stand now: once this action has started, values that were
    // not-a-number have been replaced, and the copy gets the replacements.
    copy->initWithDuration(
        m_duration, m_fRadius, m_fDeltaRadius, m_fAngleZ, m_fDeltaAngleZ, m_fAngleX, m_fDeltaAngleX);
    return copy;
}

void CCOrbitCamera::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    if (!target)
        return;
    float radius, zenith, azimuth;
    // sphericalRadius reads the camera through m_target, so this has to follow the base class's
    // start.
    sphericalRadius(&radius, &zenith, &azimuth);
    if (std::isnan(m_fRadius))
        m_fRadius = radius;
    if (std::isnan(m_fAngleZ))
        m_fAngleZ = zenith * kRadiansToDegrees;
    if (std::isnan(m_fAngleX))
        m_fAngleX = azimuth * kRadiansToDegrees;
    // Only now are both start angles sure to be filled in, which is why initWithDuration converts
    // just the changes.
    m_fRadZ = m_fAngleZ * kDegreesToRadians;
    m_fRadX = m_fAngleX * kDegreesToRadians;
}

void CCOrbitCamera::update(float time)
{
    if (!m_target)
        return;
    // With radius 1 and change 1, half way through gives 1.5 default eye distances.
    const float r = (m_fRadius + m_fDeltaRadius * time) * CCCamera::getZEye();
    const float za = m_fRadZ + m_fRadDeltaZ * time;
    const float xa = m_fRadX + m_fRadDeltaX * time;
    // Spherical to Cartesian coordinates: at za = 0 the eye lies on the z axis at distance r, and
    // xa has no effect.
    const float i = std::sin(za) * std::cos(xa) * r + m_fCenterXOrig;
    const float j = std::sin(za) * std::sin(xa) * r + m_fCenterYOrig;
    const float k = std::cos(za) * r + m_fCenterZOrig;
    m_target->getCamera()->setEyeXYZ(i, j, k);
}

// Inverse of the formula in update. asin covers only -90 to 90 degrees, so a negative x is
// mirrored by subtracting from pi: x = -1, y = 0 gives pi, not 0. Without a target all six
// coordinates stay zero and the epsilons below take over.
void CCOrbitCamera::sphericalRadius(float* newRadius, float* zenith, float* azimuth)
{
    float ex = 0, ey = 0, ez = 0, cx = 0, cy = 0, cz = 0;
    if (m_target) {
        CCCamera* camera = m_target->getCamera();
        camera->getEyeXYZ(&ex, &ey, &ez);
        camera->getCenterXYZ(&cx, &cy, &cz);
    }
    const float x = ex - cx;
    const float y = ey - cy;
    const float z = ez - cz;
    float r = std::sqrt(x * x + y * y + z * z);
    float s = std::sqrt(x * x + y * y);
    // On the z axis y is zero too, so y / s becomes 0 instead of 0 / 0 and the azimuth is 0.
    if (s == 0.0f)
        s = FLT_EPSILON;
    if (r == 0.0f)
        r = FLT_EPSILON;
    *zenith = std::acos(z / r);
    *azimuth = x < 0 ? kPi - std::asin(y / s) : std::asin(y / s);
    *newRadius = r / CCCamera::getZEye();
}

CCActionInterval* CCOrbitCamera::reverse()
{
    return CCReverseTime::create(this);
}

}  // namespace engine
