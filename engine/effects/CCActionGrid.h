#ifndef ENGINE_EFFECTS_CCACTIONGRID_H
#define ENGINE_EFFECTS_CCACTIONGRID_H

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/render/ccTypes.h"

namespace engine {

class CCGridBase;
class CCGrid3D;
class CCTiledGrid3D;

// An interval action that deforms its target's picture through a grid. At
// its start it gives the target a new active grid, unless the target's grid
// is marked for reuse: then that grid stays, and when it has this action's
// size its current mesh becomes the one this action starts from.
class CCGridAction : public CCActionInterval {
public:
    static CCGridAction* create(const ccGridSize& gridSize, float duration);
    virtual bool initWithGridSize(const ccGridSize& gridSize, float duration);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    CCActionInterval* reverse() override;

    // A new autoreleased grid of this action's kind, or null (a plain grid
    // action has none; a size no grid can have gives none either).
    virtual CCGridBase* getGrid();

    const ccGridSize& getGridSize() const { return m_sGridSize; }

protected:
    ccGridSize m_sGridSize = {0, 0};
};

// Moves the points of a whole-mesh grid. The accessors reach the target's
// current grid; points it does not have read as zero and are not written.
class CCGrid3DAction : public CCGridAction {
public:
    // False for a size no whole-mesh grid can have.
    bool initWithGridSize(const ccGridSize& gridSize, float duration) override;
    CCGridBase* getGrid() override;

    ccVertex3F vertex(const ccGridSize& position);
    ccVertex3F originalVertex(const ccGridSize& position);
    void setVertex(const ccGridSize& position, const ccVertex3F& vertex);

protected:
    CCGrid3D* targetGrid() const;
};

// Moves the tiles of a tiled grid, in the same way.
class CCTiledGrid3DAction : public CCGridAction {
public:
    // False for a size no tiled grid can have.
    bool initWithGridSize(const ccGridSize& gridSize, float duration) override;
    CCGridBase* getGrid() override;

    ccQuad3 tile(const ccGridSize& position);
    ccQuad3 originalTile(const ccGridSize& position);
    void setTile(const ccGridSize& position, const ccQuad3& quad);

protected:
    CCTiledGrid3D* targetGrid() const;
};

// Shared by the amplitude actions: a wrapped action whose amplitude they
// scale over time through its amplitude rate.
class CCAmplitudeAction : public CCActionInterval {
public:
    ~CCAmplitudeAction() override;

    bool initWithAction(CCAction* action, float duration);

    float getRate() const { return m_fRate; }
    void setRate(float rate) { m_fRate = rate; }
    CCActionInterval* getInnerAction() const { return m_pOther; }

    // Starts itself, then the wrapped action on the same target.
    void startWithTarget(CCNode* target) override;

protected:
    float m_fRate = 1.0f;
    CCActionInterval* m_pOther = nullptr;  // retained
};

// The amplitude rises to full at the middle of the duration and falls back.
class CCAccelDeccelAmplitude : public CCAmplitudeAction {
public:
    // Null without an interval action to wrap.
    static CCAccelDeccelAmplitude* create(CCAction* action, float duration);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

// The amplitude grows from nothing to full.
class CCAccelAmplitude : public CCAmplitudeAction {
public:
    static CCAccelAmplitude* create(CCAction* action, float duration);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

// The amplitude shrinks from full to nothing.
class CCDeccelAmplitude : public CCAmplitudeAction {
public:
    static CCDeccelAmplitude* create(CCAction* action, float duration);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

// Turns the target's grid off, so the node draws plainly again.
class CCStopGrid : public CCActionInstant {
public:
    static CCStopGrid* create();

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
};

// Lets the next `times` grid actions continue from the target's current
// mesh instead of a fresh grid.
class CCReuseGrid : public CCActionInstant {
public:
    static CCReuseGrid* create(int times);
    bool initWithTimes(int times);

    int getTimes() const { return m_nTimes; }

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;

protected:
    int m_nTimes = 0;
};

}  // namespace engine

#endif
