/*
 * Bends a whole-mesh grid into waves, flips, lenses, ripples, twirls and page turns. An init has
 * the base class check the grid size and then stores the effect's parameters; a copy that has such
 * parameters goes through the same init. Once the base start has given the node a grid, update
 * computes the deformed points through movePoints or flipCell, which read the starting mesh and
 * write the current one. A frame therefore does not build on the frame before, and errors do not
 * add up over a run.
 */
#include "engine/effects/CCActionGrid3D.h"

#include <cmath>

#include "engine/base/CCCommon.h"
#include "engine/base/CCPointExtension.h"
#include "engine/effects/EffectsDetail.h"

namespace engine {

using effects_detail::copyLevel;
using effects_detail::kHalfPi;
using effects_detail::kPi;
using effects_detail::make;
using effects_detail::randomOffset;

namespace {

// Every point of the mesh, taken from the undeformed mesh, changed by
// `move(i, j, point)` and written back; `inset` rows of points at each
// border are left alone.
template <class Move> void movePoints(CCGrid3DAction& action, Move move, int inset = 0)
{
    const ccGridSize& size = action.getGridSize();
    // The bounds are inclusive because a row of n cells has n + 1 points: 4 cells run from 0 to 4,
    // or from 1 to 3 with an inset of 1. An inset of 1 on a single cell leaves no point to move.
    for (int i = inset; i <= size.x - inset; ++i) {
        for (int j = inset; j <= size.y - inset; ++j) {
            ccVertex3F v = action.originalVertex(ccg(i, j));
            move(i, j, v);
            action.setVertex(ccg(i, j), v);
        }
    }
}

// Turns a one-cell grid over around the axis across `axis` (x: around the
// vertical axis). The edge nearer the start of `axis` swings out towards the
// viewer and across; the far edge follows it back.
void flipCell(CCGrid3DAction& action, float time, float ccVertex3F::*axis)
{
    // The full angle runs from 0 to pi, so its sine takes the edges out of the plane and back; the
    // half angle runs to pi / 2, so its cosine falls from 1 to 0 and carries them across.
    float angle = kPi * time;
    const float mz = std::sin(angle);
    angle = angle / 2.0f;
    const float m = std::cos(angle);

    const ccVertex3F p = action.originalVertex(ccg(1, 1));
    const ccVertex3F q = action.originalVertex(ccg(0, 0));
    // The picture may lie mirrored: then the roles of the edges swap.
    const bool forward = p.*axis > q.*axis;
    const float edge = forward ? p.*axis : q.*axis;
    const int swinging = forward ? 0 : 1;
    // For a picture from 0 to 480 at half time, m is about 0.707, so d is about 141 and dz is 120:
    // the near edge stands at 141, raised by 120, and the far one at 339, lowered by 120. At the
    // end d is 480 and the two have changed places.
    const float d = edge - edge * m;
    const float dz = std::fabs(std::floor(edge * mz / 4.0f));

    const bool acrossX = axis == &ccVertex3F::x;
    for (int side = 0; side <= 1; ++side) {
        for (int k = 0; k <= 1; ++k) {
            const ccGridSize corner = acrossX ? ccg(side, k) : ccg(k, side);
            ccVertex3F v = action.originalVertex(corner);
            if (side == swinging) {
                v.*axis = d;
                v.z += dz;
            } else {
                v.*axis -= d;
                v.z -= dz;
            }
            action.setVertex(corner, v);
        }
    }
}

}  // namespace

// --- CCWaves3D ----------------------------------------------------------------

CCWaves3D* CCWaves3D::create(int waves, float amplitude, const ccGridSize& gridSize, float duration)
{
    return make<CCWaves3D>(&CCWaves3D::initWithWaves, waves, amplitude, gridSize, duration);
}

bool CCWaves3D::initWithWaves(int waves, float amplitude, const ccGridSize& gridSize, float duration)
{
    if (!CCGrid3DAction::initWithGridSize(gridSize, duration))
        return false;
    m_nWaves = waves;
    m_fAmplitude = amplitude;
    m_fAmplitudeRate = 1.0f;
    return true;
}

CCObject* CCWaves3D::copyWithZone(CCZone* zone)
{
    return copyLevel<CCGrid3DAction>(
        this, zone, &CCWaves3D::initWithWaves, m_nWaves, m_fAmplitude, m_sGridSize, m_duration);
}

void CCWaves3D::update(float time)
{
    movePoints(*this, [&](int, int, ccVertex3F& v) {
        // The time term makes m_nWaves whole cycles over the duration. The position term adds 0.01
        // radian per unit of x + y, so the crests lie diagonally and repeat about every 628 units
        // of that sum.
        const float offset =
            std::sin(kPi * time * static_cast<float>(m_nWaves) * 2.0f + (v.x + v.y) * 0.01f) * m_fAmplitude *
            m_fAmplitudeRate;
        v.z += offset;
        CCConsoleLog("v.z offset is %f\n", offset);
    });
}

// --- CCFlipX3D ----------------------------------------------------------------

CCFlipX3D* CCFlipX3D::create(float duration)
{
    return make<CCFlipX3D>(&CCFlipX3D::initWithDuration, duration);
}

bool CCFlipX3D::initWithDuration(float duration)
{
    return CCFlipX3D::initWithGridSize(ccg(1, 1), duration);
}

bool CCFlipX3D::initWithGridSize(const ccGridSize& gridSize, float duration)
{
    // flipCell moves just the four corners of one cell, so a larger grid is refused.
    if (gridSize.x != 1 || gridSize.y != 1)
        return false;
    return CCGrid3DAction::initWithGridSize(gridSize, duration);
}

CCObject* CCFlipX3D::copyWithZone(CCZone* zone)
{
    return copyLevel<CCGrid3DAction>(this, zone, &CCFlipX3D::initWithGridSize, m_sGridSize, m_duration);
}

void CCFlipX3D::update(float time)
{
    flipCell(*this, time, &ccVertex3F::x);
}

// --- CCFlipY3D ----------------------------------------------------------------

CCFlipY3D* CCFlipY3D::create(float duration)
{
    return make<CCFlipY3D>(&CCFlipY3D::initWithDuration, duration);
}

CCObject* CCFlipY3D::copyWithZone(CCZone* zone)
{
    return copyLevel<CCFlipX3D>(this, zone);
}

void CCFlipY3D::update(float time)
{
    flipCell(*this, time, &ccVertex3F::y);
}

// --- CCLens3D ----------------------------------------------------------------

CCLens3D* CCLens3D::create(const CCPoint& position, float radius, const ccGridSize& gridSize, float duration)
{
    return make<CCLens3D>(&CCLens3D::initWithPosition, position, radius, gridSize, duration);
}

bool CCLens3D::initWithPosition(
    const CCPoint& position, float radius, const ccGridSize& gridSize, float duration)
{
    if (!CCGrid3DAction::initWithGridSize(gridSize, duration))
        return false;
    // Through a position no caller gives, so a new lens is always worked out.
    m_position = CCPoint(-1.0f, -1.0f);
    setPosition(position);
    m_fRadius = radius;
    m_fLensEffect = 0.7f;
    // Set outright as well, since setPosition sees no change if the position passed is (-1, -1).
    m_bDirty = true;
    return true;
}

void CCLens3D::setPosition(const CCPoint& position)
{
    if (!position.equals(m_position)) {
        m_position = position;
        m_bDirty = true;
    }
}

CCObject* CCLens3D::copyWithZone(CCZone* zone)
{
    return copyLevel<CCGrid3DAction>(
        this, zone, &CCLens3D::initWithPosition, m_position, m_fRadius, m_sGridSize, m_duration);
}

void CCLens3D::update(float time)
{
    (void)time;
    // The lens does not change with time, so the points are written once and stay in the grid
    // until the flag is set again.
    if (!m_bDirty)
        return;
    movePoints(*this, [&](int, int, ccVertex3F& v) {
        CCPoint d = ccpSub(m_position, CCPoint(v.x, v.y));
        const float r = ccpLength(d);
        if (r < m_fRadius) {
            float p = (m_fRadius - r) / m_fRadius;
            if (p == 0.0f)
                p = 0.001f;
            // exp(log(p) * k) is p to the power k. With a radius of 100 and a point 50 from the
            // centre, 0.5 to the power 0.7 is about 0.616, so newRadius is about 61.6 and the
            // point rises by about 43.
            const float l = std::log(p) * m_fLensEffect;
            const float newRadius = std::exp(l) * m_fRadius;
            // A point exactly at the centre has no direction to normalize and keeps its height.
            if (ccpLength(d) > 0.0f) {
                d = ccpNormalize(d);
                const CCPoint newVector = ccpMult(d, newRadius);
                v.z += ccpLength(newVector) * m_fLensEffect;
            }
        }
    });
    m_bDirty = false;
}

// --- CCRipple3D ----------------------------------------------------------------

CCRipple3D* CCRipple3D::create(const CCPoint& position, float radius, int waves, float amplitude,
    const ccGridSize& gridSize, float duration)
{
    return make<CCRipple3D>(
        &CCRipple3D::initWithPosition, position, radius, waves, amplitude, gridSize, duration);
}

bool CCRipple3D::initWithPosition(const CCPoint& position, float radius, int waves, float amplitude,
    const ccGridSize& gridSize, float duration)
{
    if (!CCGrid3DAction::initWithGridSize(gridSize, duration))
        return false;
    m_position = position;
    m_fRadius = radius;
    m_nWaves = waves;
    m_fAmplitude = amplitude;
    m_fAmplitudeRate = 1.0f;
    return true;
}

CCObject* CCRipple3D::copyWithZone(CCZone* zone)
{
    return copyLevel<CCGrid3DAction>(this, zone, &CCRipple3D::initWithPosition, m_position, m_fRadius,
        m_nWaves, m_fAmplitude, m_sGridSize, m_duration);
}

void CCRipple3D::update(float time)
{
    movePoints(*this, [&](int, int, ccVertex3F& v) {
        const float r = ccpLength(ccpSub(m_position, CCPoint(v.x, v.y)));
        // A radius of 0 lets no point in, so the division below does not meet a zero.
        if (r < m_fRadius) {
            const float rate = (m_fRadius - r) / m_fRadius;
            // The phase grows towards the centre, so the rings travel outwards as time passes,
            // about 63 units apart. The squared rate fades them to nothing at the rim: halfway
            // out, a point moves with a quarter of the amplitude.
            v.z += std::sin(time * kPi * static_cast<float>(m_nWaves) * 2.0f + (m_fRadius - r) * 0.1f) *
                m_fAmplitude * m_fAmplitudeRate * rate * rate;
        }
    });
}

// --- CCShaky3D ----------------------------------------------------------------

CCShaky3D* CCShaky3D::create(int range, bool shakeZ, const ccGridSize& gridSize, float duration)
{
    return make<CCShaky3D>(&CCShaky3D::initWithRange, range, shakeZ, gridSize, duration);
}

bool CCShaky3D::initWithRange(int range, bool shakeZ, const ccGridSize& gridSize, float duration)
{
    if (!CCGrid3DAction::initWithGridSize(gridSize, duration))
        return false;
    m_nRandrange = range;
    m_bShakeZ = shakeZ;
    return true;
}

CCObject* CCShaky3D::copyWithZone(CCZone* zone)
{
    return copyLevel<CCGrid3DAction>(
        this, zone, &CCShaky3D::initWithRange, m_nRandrange, m_bShakeZ, m_sGridSize, m_duration);
}

void CCShaky3D::update(float time)
{
    (void)time;
    movePoints(*this, [&](int, int, ccVertex3F& v) {
        // Offsets are added to the starting position in every update, so the points tremble around
        // their places instead of wandering off.
        v.x += randomOffset(m_nRandrange);
        v.y += randomOffset(m_nRandrange);
        if (m_bShakeZ)
            v.z += randomOffset(m_nRandrange);
    });
}

// --- CCLiquid ----------------------------------------------------------------

CCLiquid* CCLiquid::create(int waves, float amplitude, const ccGridSize& gridSize, float duration)
{
    return make<CCLiquid>(&CCLiquid::initWithWaves, waves, amplitude, gridSize, duration);
}

bool CCLiquid::initWithWaves(int waves, float amplitude, const ccGridSize& gridSize, float duration)
{
    if (!CCGrid3DAction::initWithGridSize(gridSize, duration))
        return false;
    m_nWaves = waves;
    m_fAmplitude = amplitude;
    m_fAmplitudeRate = 1.0f;
    return true;
}

CCObject* CCLiquid::copyWithZone(CCZone* zone)
{
    return copyLevel<CCGrid3DAction>(
        this, zone, &CCLiquid::initWithWaves, m_nWaves, m_fAmplitude, m_sGridSize, m_duration);
}

void CCLiquid::update(float time)
{
    const float phase = time * kPi * static_cast<float>(m_nWaves) * 2.0f;
    movePoints(
        *this,
        [&](int, int, ccVertex3F& v) {
            // Each coordinate shifts by a wave along its own axis, which squeezes and stretches
            // the picture. The inset of 1 skips the outermost points, so the outline holds still.
            const float x = v.x;
            const float y = v.y;
            v.x = x + std::sin(phase + x * 0.01f) * m_fAmplitude * m_fAmplitudeRate;
            v.y = y + std::sin(phase + y * 0.01f) * m_fAmplitude * m_fAmplitudeRate;
        },
        1);
}

// --- CCWaves ----------------------------------------------------------------

CCWaves* CCWaves::create(
    int waves, float amplitude, bool horizontal, bool vertical, const ccGridSize& gridSize, float duration)
{
    return make<CCWaves>(&CCWaves::initWithWaves, waves, amplitude, horizontal, vertical, gridSize, duration);
}

bool CCWaves::initWithWaves(
    int waves, float amplitude, bool horizontal, bool vertical, const ccGridSize& gridSize, float duration)
{
    if (!CCGrid3DAction::initWithGridSize(gridSize, duration))
        return false;
    m_nWaves = waves;
    m_fAmplitude = amplitude;
    m_fAmplitudeRate = 1.0f;
    m_bHorizontal = horizontal;
    m_bVertical = vertical;
    return true;
}

CCObject* CCWaves::copyWithZone(CCZone* zone)
{
    return copyLevel<CCGrid3DAction>(this, zone, &CCWaves::initWithWaves, m_nWaves, m_fAmplitude,
        m_bHorizontal, m_bVertical, m_sGridSize, m_duration);
}

void CCWaves::update(float time)
{
    const float phase = time * kPi * static_cast<float>(m_nWaves) * 2.0f;
    movePoints(*this, [&](int, int, ccVertex3F& v) {
        // The x shift depends on y, which makes upright lines sway. With both directions on, the y
        // shift reads the x already moved here, so swapping the two steps would change the
        // picture.
        if (m_bVertical)
            v.x = v.x + std::sin(phase + v.y * 0.01f) * m_fAmplitude * m_fAmplitudeRate;
        if (m_bHorizontal)
            v.y = v.y + std::sin(phase + v.x * 0.01f) * m_fAmplitude * m_fAmplitudeRate;
    });
}

// --- CCTwirl ----------------------------------------------------------------

CCTwirl* CCTwirl::create(
    const CCPoint& position, int twirls, float amplitude, const ccGridSize& gridSize, float duration)
{
    return make<CCTwirl>(&CCTwirl::initWithPosition, position, twirls, amplitude, gridSize, duration);
}

bool CCTwirl::initWithPosition(
    const CCPoint& position, int twirls, float amplitude, const ccGridSize& gridSize, float duration)
{
    if (!CCGrid3DAction::initWithGridSize(gridSize, duration))
        return false;
    m_position = position;
    m_nTwirls = twirls;
    m_fAmplitude = amplitude;
    m_fAmplitudeRate = 1.0f;
    return true;
}

CCObject* CCTwirl::copyWithZone(CCZone* zone)
{
    return copyLevel<CCGrid3DAction>(
        this, zone, &CCTwirl::initWithPosition, m_position, m_nTwirls, m_fAmplitude, m_sGridSize, m_duration);
}

void CCTwirl::update(float time)
{
    const CCPoint c = m_position;
    movePoints(*this, [&](int i, int j, ccVertex3F& v) {
        // The twist strength follows the distance from the middle of the grid, counted in cells,
        // while the rotation below is around m_position. On a 10 x 10 grid the point (10, 5) gives
        // (5, 0) and so r = 5.
        const CCPoint avg(static_cast<float>(i) - static_cast<float>(m_sGridSize.x) / 2.0f,
            static_cast<float>(j) - static_cast<float>(m_sGridSize.y) / 2.0f);
        const float r = ccpLength(avg);
        const float amp = 0.1f * m_fAmplitude * m_fAmplitudeRate;
        // The quarter turn inside the cosine makes the angle 0 at the start and, as the twirls are
        // whole, at the end as well. With r = 5, amplitude 1 and one twirl, a quarter of the time
        // gives -0.5 radian.
        const float a = r * std::cos(kHalfPi + time * kPi * static_cast<float>(m_nTwirls) * 2.0f) * amp;
        const float dx = v.x - c.x;
        const float dy = v.y - c.y;
        v.x = c.x + std::cos(a) * dx + std::sin(a) * dy;
        v.y = c.y + std::cos(a) * dy - std::sin(a) * dx;
    });
}

// --- CCPageTurn3D ----------------------------------------------------------------

CCPageTurn3D* CCPageTurn3D::create(const ccGridSize& gridSize, float duration)
{
    return make<CCPageTurn3D>(&CCPageTurn3D::initWithGridSize, gridSize, duration);
}

CCObject* CCPageTurn3D::copyWithZone(CCZone* zone)
{
    // The effect has no parameters of its own; the base level carries the grid size and duration.
    return copyLevel<CCGrid3DAction>(this, zone);
}

void CCPageTurn3D::update(float time)
{
    // The page is wrapped around a cone with its tip at (0, ay). The tip waits at -100 for the
    // first quarter of the time, then drops ever faster, to -131.25 at half time and -381.25 at
    // the end.
    const float tt = std::fmax(0.0f, time - 0.25f);
    const float deltaAy = tt * tt * 500.0f;
    const float ay = -100.0f - deltaAy;
    // The cone's half angle starts at pi / 2, which is a flat sheet, and the square root closes it
    // quickly at first: after a quarter of the time it is already pi / 4.
    const float deltaTheta = -kHalfPi * std::sqrt(time);
    const float theta = kHalfPi + deltaTheta;
    const float sinTheta = std::sin(theta);
    const float cosTheta = std::cos(theta);

    movePoints(*this, [&](int, int, ccVertex3F& p) {
        // R is the point's distance from the tip, and r is the cone's radius at that distance.
        const float R = std::sqrt(p.x * p.x + (p.y - ay) * (p.y - ay));
        const float r = R * sinTheta;
        const float alpha = std::asin(p.x / R);
        // Dividing by sinTheta keeps the arc lengths R * alpha and r * beta equal, so the page
        // rolls up without stretching.
        const float beta = alpha / sinTheta;
        const float cosBeta = std::cos(beta);
        // Past half a turn the point has gone round the cylinder.
        if (static_cast<double>(beta) <= M_PI)
            p.x = r * std::sin(beta);
        else
            p.x = 0.0f;
        // At time 0 sinTheta is 1, so r equals R and beta equals alpha, and x and y come out as
        // they went in.
        p.y = R + ay - (r * (1.0f - cosBeta) * sinTheta);
        p.z = (r * (1.0f - cosBeta) * cosTheta) / 7.0f;
        // A little above the page underneath, so it is not hidden.
        if (p.z < 0.5f)
            p.z = 0.5f;
    });
}

}  // namespace engine
