#ifndef ENGINE_HIERARCHIES_CCHIERARCHIESINTERPOLATION_H
#define ENGINE_HIERARCHIES_CCHIERARCHIESINTERPOLATION_H

// The arithmetic of hierarchical frames: tweening elements and angles,
// column lengths of a transform and tinting a quad. Trigonometry runs in
// single precision; only the degree-radian factors are double.

#include <cstdint>

#include "engine/base/CCAffineTransform.h"
#include "engine/hierarchies/CCHierarchiesSpriteAnimation.h"
#include "engine/render/ccTypes.h"

namespace engine {

constexpr double kCCHierarchiesRadiansPerDegree = 0.017453292519943295;
constexpr double kCCHierarchiesDegreesPerRadian = 57.29577951308232;

inline float ccHierarchiesRadians(float degrees)
{
    return static_cast<float>(static_cast<double>(degrees) * kCCHierarchiesRadiansPerDegree);
}

inline float ccHierarchiesDegrees(float radians)
{
    return static_cast<float>(static_cast<double>(radians) * kCCHierarchiesDegreesPerRadian);
}

// The element between a (t = 0) and b (t = 1). Symbol, anchor and depth stay
// a's; rotation turns the shorter way; the skews turn as angles too when the
// tweened rotation is not a number, and tween linearly otherwise.
CCHierarchiesSpriteAnimation::Element ccHierarchiesInterpolateElement(
    const CCHierarchiesSpriteAnimation::Element& a, const CCHierarchiesSpriteAnimation::Element& b, float t);

// The angle (radians) between alpha and beta at t, the shorter way round,
// within [-2π, 2π]: the half angles as unit vectors, interpolated spherically.
float ccHierarchiesInterpolateAngle(float alpha, float beta, float t);

// Spherical interpolation of the unit vectors p and q (the shorter arc;
// linear when they nearly coincide). The result is written to (rx, ry).
void ccHierarchiesSlerpHalfAngle(float px, float py, float qx, float qy, float t, float& rx, float& ry);

// Gives the x column (a, b), respectively the y column (c, d), of the
// transform the length, keeping its direction; a zero column takes the
// direction of its own axis.
void ccHierarchiesSetScaleX(CCAffineTransform& transform, float length);
void ccHierarchiesSetScaleY(CCAffineTransform& transform, float length);

// A channel of an element's colour transform: percent × 255 + amount,
// truncated and clamped to 0…255 (not-a-number gives 0).
uint8_t ccHierarchiesColorChannel(float percent, int amount);

// Tints the quad's corners with the colour at the opacity: alpha becomes
// trunc(o × alpha) with o = opacity / 255, each colour component
// trunc(C / 255 × component), scaled by o once more when opacity modifies RGB.
void ccHierarchiesTintQuad(
    ccV3F_C4B_T2F_Quad& quad, const ccColor3B& color, uint8_t opacity, bool opacityModifyRGB);

// float to int by truncation, saturating at the ends of the range (nan gives 0).
int ccHierarchiesTruncate(float value);

}  // namespace engine

#endif
