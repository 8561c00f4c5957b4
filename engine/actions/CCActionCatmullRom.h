#ifndef ENGINE_ACTIONS_CCACTIONCATMULLROM_H
#define ENGINE_ACTIONS_CCACTIONCATMULLROM_H

#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCGeometry.h"

namespace engine {

class CCPointArray;

// Moves the target along a cardinal spline through the control points. The
// progress is cut into as many equal parts as there are points: the curve
// is run through in all but the last part, which settles on the last point.
// The points are read at every update, so edits show at once; a copy shares
// the point list.
class CCCardinalSplineTo : public CCActionInterval {
public:
    ~CCCardinalSplineTo() override;

    // Null without a point list.
    static CCCardinalSplineTo* create(float duration, CCPointArray* points, float tension);
    bool initWithDuration(float duration, CCPointArray* points, float tension);

    CCPointArray* getPoints() const { return m_pPoints; }
    void setPoints(CCPointArray* points);
    float getTension() const { return m_fTension; }

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;
    void startWithTarget(CCNode* target) override;
    CCActionInterval* reverse() override;

    // Where the computed point goes: the target's position.
    virtual void applyPosition(const CCPoint& position);

protected:
    CCPointArray* m_pPoints = nullptr;  // retained
    float m_fDeltaT = 0.0f;
    float m_fTension = 0.0f;
};

// The control points are offsets from where the target was at the start.
class CCCardinalSplineBy : public CCCardinalSplineTo {
public:
    static CCCardinalSplineBy* create(float duration, CCPointArray* points, float tension);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    // Back along the same path from where this action ends.
    CCActionInterval* reverse() override;
    void applyPosition(const CCPoint& position) override;

protected:
    CCPoint m_startPosition;
};

// The cardinal spline of tension 0.5.
class CCCatmullRomTo : public CCCardinalSplineTo {
public:
    static CCCatmullRomTo* create(float duration, CCPointArray* points);
    using CCCardinalSplineTo::initWithDuration;
    bool initWithDuration(float duration, CCPointArray* points);

    CCObject* copyWithZone(CCZone* zone) override;
};

class CCCatmullRomBy : public CCCardinalSplineBy {
public:
    static CCCatmullRomBy* create(float duration, CCPointArray* points);
    using CCCardinalSplineBy::initWithDuration;
    bool initWithDuration(float duration, CCPointArray* points);

    CCObject* copyWithZone(CCZone* zone) override;
};

}  // namespace engine

#endif
