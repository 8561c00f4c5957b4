#include "engine/effects/CCActionGrid3D.h"

#include <cmath>
#include <memory>

#include "engine/actions/ActionCopying.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCPointExtension.h"
#include "engine/effects/EffectsDetail.h"

namespace engine {

using actions_detail::copyTarget;
using effects_detail::finish;
using effects_detail::kHalfPi;
using effects_detail::kPi;
using effects_detail::randomOffset;

// --- CCWaves3D ----------------------------------------------------------------

CCWaves3D* CCWaves3D::create(int waves, float amplitude, const ccGridSize& gridSize, float duration)
{
    CCWaves3D* action = new CCWaves3D();
    return finish(action, action->initWithWaves(waves, amplitude, gridSize, duration));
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
    std::unique_ptr<CCZone> own;
    CCWaves3D* copy = copyTarget<CCWaves3D>(zone, own);
    CCGrid3DAction::copyWithZone(zone);
    copy->initWithWaves(m_nWaves, m_fAmplitude, m_sGridSize, m_duration);
    return copy;
}

void CCWaves3D::update(float time)
{
    for (int i = 0; i <= m_sGridSize.x; ++i) {
        for (int j = 0; j <= m_sGridSize.y; ++j) {
            ccVertex3F v = originalVertex(ccg(i, j));
            const float offset =
                std::sin(kPi * time * static_cast<float>(m_nWaves) * 2.0f + (v.x + v.y) * 0.01f) *
                m_fAmplitude * m_fAmplitudeRate;
            v.z += offset;
            CCConsoleLog("v.z offset is %f\n", offset);
            setVertex(ccg(i, j), v);
        }
    }
}

// --- CCFlipX3D ----------------------------------------------------------------

CCFlipX3D* CCFlipX3D::create(float duration)
{
    CCFlipX3D* action = new CCFlipX3D();
    return finish(action, action->initWithDuration(duration));
}

bool CCFlipX3D::initWithDuration(float duration)
{
    return CCFlipX3D::initWithGridSize(ccg(1, 1), duration);
}

bool CCFlipX3D::initWithGridSize(const ccGridSize& gridSize, float duration)
{
    if (gridSize.x != 1 || gridSize.y != 1)
        return false;
    return CCGrid3DAction::initWithGridSize(gridSize, duration);
}

CCObject* CCFlipX3D::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCFlipX3D* copy = copyTarget<CCFlipX3D>(zone, own);
    CCGrid3DAction::copyWithZone(zone);
    copy->initWithGridSize(m_sGridSize, m_duration);
    return copy;
}

void CCFlipX3D::update(float time)
{
    float angle = kPi * time;
    const float mz = std::sin(angle);
    angle = angle / 2.0f;
    const float mx = std::cos(angle);

    const ccVertex3F p = originalVertex(ccg(1, 1));
    const ccVertex3F q = originalVertex(ccg(0, 0));
    ccGridSize a, b, c, d;
    float x;
    if (p.x > q.x) {
        a = ccg(0, 0);
        b = ccg(0, 1);
        c = ccg(1, 0);
        d = ccg(1, 1);
        x = p.x;
    } else {
        a = ccg(1, 0);
        b = ccg(1, 1);
        c = ccg(0, 0);
        d = ccg(0, 1);
        x = q.x;
    }
    const float dx = x - x * mx;
    const float dz = std::fabs(std::floor(x * mz / 4.0f));

    for (const ccGridSize& moved : {a, b}) {
        ccVertex3F v = originalVertex(moved);
        v.x = dx;
        v.z += dz;
        setVertex(moved, v);
    }
    for (const ccGridSize& moved : {c, d}) {
        ccVertex3F v = originalVertex(moved);
        v.x -= dx;
        v.z -= dz;
        setVertex(moved, v);
    }
}

// --- CCFlipY3D ----------------------------------------------------------------

CCFlipY3D* CCFlipY3D::create(float duration)
{
    CCFlipY3D* action = new CCFlipY3D();
    return finish(action, action->initWithDuration(duration));
}

CCObject* CCFlipY3D::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCFlipY3D* copy = copyTarget<CCFlipY3D>(zone, own);
    CCFlipX3D::copyWithZone(zone);
    return copy;
}

void CCFlipY3D::update(float time)
{
    float angle = kPi * time;
    const float mz = std::sin(angle);
    angle = angle / 2.0f;
    const float my = std::cos(angle);

    const ccVertex3F p = originalVertex(ccg(1, 1));
    const ccVertex3F q = originalVertex(ccg(0, 0));
    ccGridSize a, b, c, d;
    float y;
    if (p.y > q.y) {
        a = ccg(0, 0);
        b = ccg(0, 1);
        c = ccg(1, 0);
        d = ccg(1, 1);
        y = p.y;
    } else {
        a = ccg(0, 1);
        b = ccg(0, 0);
        c = ccg(1, 1);
        d = ccg(1, 0);
        y = q.y;
    }
    const float dy = y - y * my;
    const float dz = std::fabs(std::floor(y * mz / 4.0f));

    for (const ccGridSize& moved : {a, c}) {
        ccVertex3F v = originalVertex(moved);
        v.y = dy;
        v.z += dz;
        setVertex(moved, v);
    }
    for (const ccGridSize& moved : {b, d}) {
        ccVertex3F v = originalVertex(moved);
        v.y -= dy;
        v.z -= dz;
        setVertex(moved, v);
    }
}

// --- CCLens3D ----------------------------------------------------------------

CCLens3D* CCLens3D::create(const CCPoint& position, float radius, const ccGridSize& gridSize, float duration)
{
    CCLens3D* action = new CCLens3D();
    return finish(action, action->initWithPosition(position, radius, gridSize, duration));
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
    std::unique_ptr<CCZone> own;
    CCLens3D* copy = copyTarget<CCLens3D>(zone, own);
    CCGrid3DAction::copyWithZone(zone);
    copy->initWithPosition(m_position, m_fRadius, m_sGridSize, m_duration);
    return copy;
}

void CCLens3D::update(float time)
{
    (void)time;
    if (!m_bDirty)
        return;
    for (int i = 0; i <= m_sGridSize.x; ++i) {
        for (int j = 0; j <= m_sGridSize.y; ++j) {
            ccVertex3F v = originalVertex(ccg(i, j));
            CCPoint d = ccpSub(m_position, CCPoint(v.x, v.y));
            const float r = ccpLength(d);
            if (r < m_fRadius) {
                float p = (m_fRadius - r) / m_fRadius;
                if (p == 0.0f)
                    p = 0.001f;
                const float l = std::log(p) * m_fLensEffect;
                const float newRadius = std::exp(l) * m_fRadius;
                if (ccpLength(d) > 0.0f) {
                    d = ccpNormalize(d);
                    const CCPoint newVector = ccpMult(d, newRadius);
                    v.z += ccpLength(newVector) * m_fLensEffect;
                }
            }
            setVertex(ccg(i, j), v);
        }
    }
    m_bDirty = false;
}

// --- CCRipple3D ----------------------------------------------------------------

CCRipple3D* CCRipple3D::create(const CCPoint& position, float radius, int waves, float amplitude,
    const ccGridSize& gridSize, float duration)
{
    CCRipple3D* action = new CCRipple3D();
    return finish(action, action->initWithPosition(position, radius, waves, amplitude, gridSize, duration));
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
    std::unique_ptr<CCZone> own;
    CCRipple3D* copy = copyTarget<CCRipple3D>(zone, own);
    CCGrid3DAction::copyWithZone(zone);
    copy->initWithPosition(m_position, m_fRadius, m_nWaves, m_fAmplitude, m_sGridSize, m_duration);
    return copy;
}

void CCRipple3D::update(float time)
{
    for (int i = 0; i <= m_sGridSize.x; ++i) {
        for (int j = 0; j <= m_sGridSize.y; ++j) {
            ccVertex3F v = originalVertex(ccg(i, j));
            const float r = ccpLength(ccpSub(m_position, CCPoint(v.x, v.y)));
            if (r < m_fRadius) {
                const float rate = (m_fRadius - r) / m_fRadius;
                v.z += std::sin(time * kPi * static_cast<float>(m_nWaves) * 2.0f + (m_fRadius - r) * 0.1f) *
                    m_fAmplitude * m_fAmplitudeRate * rate * rate;
            }
            setVertex(ccg(i, j), v);
        }
    }
}

// --- CCShaky3D ----------------------------------------------------------------

CCShaky3D* CCShaky3D::create(int range, bool shakeZ, const ccGridSize& gridSize, float duration)
{
    CCShaky3D* action = new CCShaky3D();
    return finish(action, action->initWithRange(range, shakeZ, gridSize, duration));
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
    std::unique_ptr<CCZone> own;
    CCShaky3D* copy = copyTarget<CCShaky3D>(zone, own);
    CCGrid3DAction::copyWithZone(zone);
    copy->initWithRange(m_nRandrange, m_bShakeZ, m_sGridSize, m_duration);
    return copy;
}

void CCShaky3D::update(float time)
{
    (void)time;
    for (int i = 0; i <= m_sGridSize.x; ++i) {
        for (int j = 0; j <= m_sGridSize.y; ++j) {
            ccVertex3F v = originalVertex(ccg(i, j));
            v.x += randomOffset(m_nRandrange);
            v.y += randomOffset(m_nRandrange);
            if (m_bShakeZ)
                v.z += randomOffset(m_nRandrange);
            setVertex(ccg(i, j), v);
        }
    }
}

// --- CCLiquid ----------------------------------------------------------------

CCLiquid* CCLiquid::create(int waves, float amplitude, const ccGridSize& gridSize, float duration)
{
    CCLiquid* action = new CCLiquid();
    return finish(action, action->initWithWaves(waves, amplitude, gridSize, duration));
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
    std::unique_ptr<CCZone> own;
    CCLiquid* copy = copyTarget<CCLiquid>(zone, own);
    CCGrid3DAction::copyWithZone(zone);
    copy->initWithWaves(m_nWaves, m_fAmplitude, m_sGridSize, m_duration);
    return copy;
}

void CCLiquid::update(float time)
{
    const float phase = time * kPi * static_cast<float>(m_nWaves) * 2.0f;
    for (int i = 1; i < m_sGridSize.x; ++i) {
        for (int j = 1; j < m_sGridSize.y; ++j) {
            ccVertex3F v = originalVertex(ccg(i, j));
            const float x = v.x;
            const float y = v.y;
            v.x = x + std::sin(phase + x * 0.01f) * m_fAmplitude * m_fAmplitudeRate;
            v.y = y + std::sin(phase + y * 0.01f) * m_fAmplitude * m_fAmplitudeRate;
            setVertex(ccg(i, j), v);
        }
    }
}

// --- CCWaves ----------------------------------------------------------------

CCWaves* CCWaves::create(
    int waves, float amplitude, bool horizontal, bool vertical, const ccGridSize& gridSize, float duration)
{
    CCWaves* action = new CCWaves();
    return finish(action, action->initWithWaves(waves, amplitude, horizontal, vertical, gridSize, duration));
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
    std::unique_ptr<CCZone> own;
    CCWaves* copy = copyTarget<CCWaves>(zone, own);
    CCGrid3DAction::copyWithZone(zone);
    copy->initWithWaves(m_nWaves, m_fAmplitude, m_bHorizontal, m_bVertical, m_sGridSize, m_duration);
    return copy;
}

void CCWaves::update(float time)
{
    const float phase = time * kPi * static_cast<float>(m_nWaves) * 2.0f;
    for (int i = 0; i <= m_sGridSize.x; ++i) {
        for (int j = 0; j <= m_sGridSize.y; ++j) {
            ccVertex3F v = originalVertex(ccg(i, j));
            if (m_bVertical)
                v.x = v.x + std::sin(phase + v.y * 0.01f) * m_fAmplitude * m_fAmplitudeRate;
            if (m_bHorizontal)
                v.y = v.y + std::sin(phase + v.x * 0.01f) * m_fAmplitude * m_fAmplitudeRate;
            setVertex(ccg(i, j), v);
        }
    }
}

// --- CCTwirl ----------------------------------------------------------------

CCTwirl* CCTwirl::create(
    const CCPoint& position, int twirls, float amplitude, const ccGridSize& gridSize, float duration)
{
    CCTwirl* action = new CCTwirl();
    return finish(action, action->initWithPosition(position, twirls, amplitude, gridSize, duration));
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
    std::unique_ptr<CCZone> own;
    CCTwirl* copy = copyTarget<CCTwirl>(zone, own);
    CCGrid3DAction::copyWithZone(zone);
    copy->initWithPosition(m_position, m_nTwirls, m_fAmplitude, m_sGridSize, m_duration);
    return copy;
}

void CCTwirl::update(float time)
{
    const CCPoint c = m_position;
    for (int i = 0; i <= m_sGridSize.x; ++i) {
        for (int j = 0; j <= m_sGridSize.y; ++j) {
            ccVertex3F v = originalVertex(ccg(i, j));
            const CCPoint avg(static_cast<float>(i) - static_cast<float>(m_sGridSize.x) / 2.0f,
                static_cast<float>(j) - static_cast<float>(m_sGridSize.y) / 2.0f);
            const float r = ccpLength(avg);
            const float amp = 0.1f * m_fAmplitude * m_fAmplitudeRate;
            const float a = r * std::cos(kHalfPi + time * kPi * static_cast<float>(m_nTwirls) * 2.0f) * amp;
            const float dx = v.x - c.x;
            const float dy = v.y - c.y;
            v.x = c.x + std::cos(a) * dx + std::sin(a) * dy;
            v.y = c.y + std::cos(a) * dy - std::sin(a) * dx;
            setVertex(ccg(i, j), v);
        }
    }
}

// --- CCPageTurn3D ----------------------------------------------------------------

CCPageTurn3D* CCPageTurn3D::create(const ccGridSize& gridSize, float duration)
{
    CCPageTurn3D* action = new CCPageTurn3D();
    return finish(action, action->initWithGridSize(gridSize, duration));
}

CCObject* CCPageTurn3D::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCPageTurn3D* copy = copyTarget<CCPageTurn3D>(zone, own);
    CCGrid3DAction::copyWithZone(zone);
    return copy;
}

void CCPageTurn3D::update(float time)
{
    const float tt = std::fmax(0.0f, time - 0.25f);
    const float deltaAy = tt * tt * 500.0f;
    const float ay = -100.0f - deltaAy;
    const float deltaTheta = -kHalfPi * std::sqrt(time);
    const float theta = kHalfPi + deltaTheta;
    const float sinTheta = std::sin(theta);
    const float cosTheta = std::cos(theta);

    for (int i = 0; i <= m_sGridSize.x; ++i) {
        for (int j = 0; j <= m_sGridSize.y; ++j) {
            ccVertex3F p = originalVertex(ccg(i, j));
            const float R = std::sqrt(p.x * p.x + (p.y - ay) * (p.y - ay));
            const float r = R * sinTheta;
            const float alpha = std::asin(p.x / R);
            const float beta = alpha / sinTheta;
            const float cosBeta = std::cos(beta);
            // Past half a turn the point has gone round the cylinder.
            if (static_cast<double>(beta) <= M_PI)
                p.x = r * std::sin(beta);
            else
                p.x = 0.0f;
            p.y = R + ay - (r * (1.0f - cosBeta) * sinTheta);
            p.z = (r * (1.0f - cosBeta) * cosTheta) / 7.0f;
            // A little above the page underneath, so it is not hidden.
            if (p.z < 0.5f)
                p.z = 0.5f;
            setVertex(ccg(i, j), p);
        }
    }
}

}  // namespace engine
