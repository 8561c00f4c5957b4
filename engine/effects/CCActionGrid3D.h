#ifndef ENGINE_EFFECTS_CCACTIONGRID3D_H
#define ENGINE_EFFECTS_CCACTIONGRID3D_H

#include "engine/base/CCGeometry.h"
#include "engine/effects/CCActionGrid.h"

namespace engine {

// Effects that bend the whole picture. Each update recomputes every point
// from the undeformed mesh and the progress; where an effect has an
// amplitude, its amplitude rate scales it (1 unless an amplitude action
// drives it). Copies start again from the construction parameters.

// Waves in depth running across the picture.
class CCWaves3D : public CCGrid3DAction {
public:
    static CCWaves3D* create(int waves, float amplitude, const ccGridSize& gridSize, float duration);
    bool initWithWaves(int waves, float amplitude, const ccGridSize& gridSize, float duration);

    float getAmplitude() const { return m_fAmplitude; }
    void setAmplitude(float amplitude) { m_fAmplitude = amplitude; }
    float getAmplitudeRate() override { return m_fAmplitudeRate; }
    void setAmplitudeRate(float rate) override { m_fAmplitudeRate = rate; }

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;

protected:
    int m_nWaves = 0;
    float m_fAmplitude = 0.0f;
    float m_fAmplitudeRate = 1.0f;
};

// Turns the picture over around its vertical axis; the grid is one cell.
class CCFlipX3D : public CCGrid3DAction {
public:
    static CCFlipX3D* create(float duration);
    bool initWithDuration(float duration);
    // False for any grid but one cell.
    bool initWithGridSize(const ccGridSize& gridSize, float duration) override;

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;
};

// Turns the picture over around its horizontal axis.
class CCFlipY3D : public CCFlipX3D {
public:
    static CCFlipY3D* create(float duration);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;
};

// A lens bulging the picture towards the viewer around a point.
class CCLens3D : public CCGrid3DAction {
public:
    static CCLens3D* create(
        const CCPoint& position, float radius, const ccGridSize& gridSize, float duration);
    bool initWithPosition(const CCPoint& position, float radius, const ccGridSize& gridSize, float duration);

    float getLensEffect() const { return m_fLensEffect; }
    void setLensEffect(float effect) { m_fLensEffect = effect; }
    const CCPoint& getPosition() const { return m_position; }
    // The lens is worked out again only after its position changed.
    void setPosition(const CCPoint& position);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;

protected:
    CCPoint m_position;
    float m_fRadius = 0.0f;
    float m_fLensEffect = 0.7f;
    bool m_bDirty = false;
};

// Rings spreading from a point, fading out towards the radius.
class CCRipple3D : public CCGrid3DAction {
public:
    static CCRipple3D* create(const CCPoint& position, float radius, int waves, float amplitude,
        const ccGridSize& gridSize, float duration);
    bool initWithPosition(const CCPoint& position, float radius, int waves, float amplitude,
        const ccGridSize& gridSize, float duration);

    const CCPoint& getPosition() const { return m_position; }
    void setPosition(const CCPoint& position) { m_position = position; }
    float getAmplitude() const { return m_fAmplitude; }
    void setAmplitude(float amplitude) { m_fAmplitude = amplitude; }
    float getAmplitudeRate() override { return m_fAmplitudeRate; }
    void setAmplitudeRate(float rate) override { m_fAmplitudeRate = rate; }

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;

protected:
    CCPoint m_position;
    float m_fRadius = 0.0f;
    int m_nWaves = 0;
    float m_fAmplitude = 0.0f;
    float m_fAmplitudeRate = 1.0f;
};

// Every point jitters by up to `range` each frame; a range below 1 keeps
// the picture still.
class CCShaky3D : public CCGrid3DAction {
public:
    static CCShaky3D* create(int range, bool shakeZ, const ccGridSize& gridSize, float duration);
    bool initWithRange(int range, bool shakeZ, const ccGridSize& gridSize, float duration);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;

protected:
    int m_nRandrange = 0;
    bool m_bShakeZ = false;
};

// The inside of the picture ripples like a liquid; the border stays put.
class CCLiquid : public CCGrid3DAction {
public:
    static CCLiquid* create(int waves, float amplitude, const ccGridSize& gridSize, float duration);
    bool initWithWaves(int waves, float amplitude, const ccGridSize& gridSize, float duration);

    float getAmplitude() const { return m_fAmplitude; }
    void setAmplitude(float amplitude) { m_fAmplitude = amplitude; }
    float getAmplitudeRate() override { return m_fAmplitudeRate; }
    void setAmplitudeRate(float rate) override { m_fAmplitudeRate = rate; }

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;

protected:
    int m_nWaves = 0;
    float m_fAmplitude = 0.0f;
    float m_fAmplitudeRate = 1.0f;
};

// Flat waves that push points sideways (vertical) and up and down
// (horizontal).
class CCWaves : public CCGrid3DAction {
public:
    static CCWaves* create(int waves, float amplitude, bool horizontal, bool vertical,
        const ccGridSize& gridSize, float duration);
    bool initWithWaves(int waves, float amplitude, bool horizontal, bool vertical, const ccGridSize& gridSize,
        float duration);

    float getAmplitude() const { return m_fAmplitude; }
    void setAmplitude(float amplitude) { m_fAmplitude = amplitude; }
    float getAmplitudeRate() override { return m_fAmplitudeRate; }
    void setAmplitudeRate(float rate) override { m_fAmplitudeRate = rate; }

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;

protected:
    int m_nWaves = 0;
    float m_fAmplitude = 0.0f;
    float m_fAmplitudeRate = 1.0f;
    bool m_bVertical = false;
    bool m_bHorizontal = false;
};

// Twists the picture around a point, more the further a point lies from the
// grid's middle.
class CCTwirl : public CCGrid3DAction {
public:
    static CCTwirl* create(
        const CCPoint& position, int twirls, float amplitude, const ccGridSize& gridSize, float duration);
    bool initWithPosition(
        const CCPoint& position, int twirls, float amplitude, const ccGridSize& gridSize, float duration);

    const CCPoint& getPosition() const { return m_position; }
    void setPosition(const CCPoint& position) { m_position = position; }
    float getAmplitude() const { return m_fAmplitude; }
    void setAmplitude(float amplitude) { m_fAmplitude = amplitude; }
    float getAmplitudeRate() override { return m_fAmplitudeRate; }
    void setAmplitudeRate(float rate) override { m_fAmplitudeRate = rate; }

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;

protected:
    CCPoint m_position;
    int m_nTwirls = 0;
    float m_fAmplitude = 0.0f;
    float m_fAmplitudeRate = 1.0f;
};

// Curls the picture away from the bottom right corner like a turning page.
class CCPageTurn3D : public CCGrid3DAction {
public:
    static CCPageTurn3D* create(const ccGridSize& gridSize, float duration);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;
};

}  // namespace engine

#endif
