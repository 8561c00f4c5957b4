/*
 * Computes the in-between state of two keyframe elements, and the column, colour and tint
 * arithmetic applied to frames. Positions, scales and percentages blend linearly, amounts go
 * through a truncating integer blend, and angles pass from degrees to half-angle unit vectors,
 * through the spherical blend and back. Everything here is a free function without shared state,
 * so calls may come in any order.
 */
#include "engine/hierarchies/CCHierarchiesInterpolation.h"

#include <cmath>
#include <cstdint>

namespace engine {

int ccHierarchiesTruncate(float value)
{
    if (std::isnan(value))
        return 0;
    // 2147483648 is 2^31, which a float holds exactly, whereas INT32_MAX would round up to it.
    // Values at or past either end are caught here because casting an out-of-range float to int is
    // undefined.
    if (value >= 2147483648.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int>(value);
}

void ccHierarchiesSlerpHalfAngle(float px, float py, float qx, float qy, float t, float& rx, float& ry)
{
    float d = px * qx + py * qy;
    // As half angles, q and -q stand for the same rotation, so a negative dot product means that
    // the other sign gives the shorter arc.
    if (d < 0.0f) {
        qx = -qx;
        qy = -qy;
        d = -d;
    }
    float k0, k1;
    // The sine of a tiny theta would make the divisions below unstable. Rounding can also push d
    // slightly above 1, where acos gives not-a-number; that case falls to the linear weights too.
    if (1.0f - d > 0.001f) {
        const float theta = std::acos(d);
        const float s = std::sin(theta);
        k0 = std::sin((1.0f - t) * theta) / s;
        k1 = std::sin(t * theta) / s;
    } else {
        k0 = 1.0f - t;
        k1 = t;
    }
    rx = k0 * px + k1 * qx;
    ry = k0 * py + k1 * qy;
}

float ccHierarchiesInterpolateAngle(float alpha, float beta, float t)
{
    float rx = 0.0f, ry = 0.0f;
    // From 350° to 10° the half angles are 175° and 5°. Their dot product is negative, so the
    // second turns to 185°, and t = 0.5 gives 180°, doubled to a full turn rather than to 180°.
    ccHierarchiesSlerpHalfAngle(std::cos(alpha / 2.0f), std::sin(alpha / 2.0f), std::cos(beta / 2.0f),
        std::sin(beta / 2.0f), t, rx, ry);
    return 2.0f * std::atan2(ry, rx);
}

namespace {

float lerp(float a, float b, float t)
{
    return a + t * (b - a);
}

// Amounts tween in float from their integer difference, truncated back.
int lerpAmount(int a, int b, float t)
{
    // Subtracting in 64 bits keeps amounts of opposite sign from overflowing int. From 10 to -5 at
    // t = 0.5 the sum is -7.5 + 10 = 2.5, truncated to 2.
    const float difference = static_cast<float>(static_cast<int64_t>(b) - static_cast<int64_t>(a));
    return ccHierarchiesTruncate(difference * t + static_cast<float>(a));
}

float lerpDegrees(float a, float b, float t)
{
    return ccHierarchiesDegrees(
        ccHierarchiesInterpolateAngle(ccHierarchiesRadians(a), ccHierarchiesRadians(b), t));
}

}  // namespace

CCHierarchiesSpriteAnimation::Element ccHierarchiesInterpolateElement(
    const CCHierarchiesSpriteAnimation::Element& a, const CCHierarchiesSpriteAnimation::Element& b, float t)
{
    CCHierarchiesSpriteAnimation::Element e = a;
    e.x = lerp(a.x, b.x, t);
    e.y = lerp(a.y, b.y, t);
    e.scaleX = lerp(a.scaleX, b.scaleX, t);
    e.scaleY = lerp(a.scaleY, b.scaleY, t);
    e.alphaPercent = lerp(a.alphaPercent, b.alphaPercent, t);
    e.redPercent = lerp(a.redPercent, b.redPercent, t);
    e.greenPercent = lerp(a.greenPercent, b.greenPercent, t);
    e.bluePercent = lerp(a.bluePercent, b.bluePercent, t);
    e.alphaAmount = lerpAmount(a.alphaAmount, b.alphaAmount, t);
    e.redAmount = lerpAmount(a.redAmount, b.redAmount, t);
    e.greenAmount = lerpAmount(a.greenAmount, b.greenAmount, t);
    e.blueAmount = lerpAmount(a.blueAmount, b.blueAmount, t);
    e.rotation = lerpDegrees(a.rotation, b.rotation, t);
    // A not-a-number rotation in either element passes through the trigonometry unchanged, so
    // testing the result covers both.
    if (std::isnan(e.rotation)) {
        e.skewX = lerpDegrees(a.skewX, b.skewX, t);
        e.skewY = lerpDegrees(a.skewY, b.skewY, t);
    } else {
        e.skewX = lerp(a.skewX, b.skewX, t);
        e.skewY = lerp(a.skewY, b.skewY, t);
    }
    return e;
}

void ccHierarchiesSetScaleX(CCAffineTransform& transform, float length)
{
    const float current = std::sqrt(transform.a * transform.a + transform.b * transform.b);
    // A zero column has no direction and would divide by zero. Otherwise (3, 4) set to length 10
    // becomes (6, 8).
    if (current == 0.0f) {
        transform.a = length;
        transform.b = 0.0f;
        return;
    }
    transform.a = transform.a / current * length;
    transform.b = transform.b / current * length;
}

void ccHierarchiesSetScaleY(CCAffineTransform& transform, float length)
{
    const float current = std::sqrt(transform.c * transform.c + transform.d * transform.d);
    if (current == 0.0f) {
        transform.c = 0.0f;
        transform.d = length;
        return;
    }
    transform.c = transform.c / current * length;
    transform.d = transform.d / current * length;
}

uint8_t ccHierarchiesColorChannel(float percent, int amount)
{
    // For example 0.5 and 10 give 137.5, hence 137. The range checks come before the cast, which
    // is undefined for values that do not fit.
    const float value = std::trunc(percent * 255.0f + static_cast<float>(amount));
    if (!(value > 0.0f))
        return 0;  // negative or not a number
    if (value > 255.0f)
        return 255;
    return static_cast<uint8_t>(value);
}

namespace {

void tintCorner(ccColor4B& colour, const ccColor3B& color, float o, bool opacityModifyRGB)
{
    colour.a = static_cast<uint8_t>(o * colour.a);
    // The products stay in float and are truncated once at the end. A component of 200 tinted with
    // 128 is 100.39, stored as 100; with opacity 128 applied as well it is 50.39, stored as 50.
    const float r = color.r / 255.0f * colour.r;
    const float g = color.g / 255.0f * colour.g;
    const float b = color.b / 255.0f * colour.b;
    if (opacityModifyRGB) {
        colour.r = static_cast<uint8_t>(o * r);
        colour.g = static_cast<uint8_t>(o * g);
        colour.b = static_cast<uint8_t>(o * b);
    } else {
        colour.r = static_cast<uint8_t>(r);
        colour.g = static_cast<uint8_t>(g);
        colour.b = static_cast<uint8_t>(b);
    }
}

}  // namespace

void ccHierarchiesTintQuad(
    ccV3F_C4B_T2F_Quad& quad, const ccColor3B& color, uint8_t opacity, bool opacityModifyRGB)
{
    const float o = opacity / 255.0f;
    tintCorner(quad.tl.colors, color, o, opacityModifyRGB);
    tintCorner(quad.bl.colors, color, o, opacityModifyRGB);
    tintCorner(quad.tr.colors, color, o, opacityModifyRGB);
    tintCorner(quad.br.colors, color, o, opacityModifyRGB);
}

}  // namespace engine
