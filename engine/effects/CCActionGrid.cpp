/*
 * Gives a node a deformable grid when an action starts and lets the action read and write that
 * grid's points or tiles. The start settles which grid the node carries; after that the accessors
 * ask the node for it on every call. The amplitude wrappers hold another interval action, set its
 * amplitude rate from the elapsed time and then pass the update on. The two switches act on an
 * active grid: one turns it off, the other raises the reuse count that a later start reads.
 */
#include "engine/effects/CCActionGrid.h"

#include <cmath>

#include "engine/base/CCCommon.h"
#include "engine/effects/CCGrid.h"
#include "engine/effects/EffectsDetail.h"
#include "engine/scene/CCNode.h"

namespace engine {

using effects_detail::copyLevel;
using effects_detail::make;

namespace {

// Null stands for three cases at once: no node, a node without a grid, and a grid object that is
// not a CCGridBase.
CCGridBase* gridOf(CCNode* node)
{
    return node ? dynamic_cast<CCGridBase*>(node->getGrid()) : nullptr;
}

}  // namespace

// --- CCGridAction ----------------------------------------------------------------

CCGridAction* CCGridAction::create(const ccGridSize& gridSize, float duration)
{
    return make<CCGridAction>(&CCGridAction::initWithGridSize, gridSize, duration);
}

bool CCGridAction::initWithGridSize(const ccGridSize& gridSize, float duration)
{
    if (!CCActionInterval::initWithTime(duration))
        return false;
    m_sGridSize = gridSize;
    return true;
}

CCObject* CCGridAction::copyWithZone(CCZone* zone)
{
    return copyLevel<CCActionInterval>(this, zone, &CCGridAction::initWithGridSize, m_sGridSize, m_duration);
}

void CCGridAction::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    // The virtual getGrid lets the subclass choose the kind of grid; if the node's own grid is
    // reused, this new one is simply not attached.
    CCGridBase* fresh = getGrid();
    if (!target)
        return;
    CCGridBase* current = gridOf(target);
    if (current && current->getReuseGrid() > 0) {
        const ccGridSize& size = current->getGridSize();
        // The kept mesh becomes the new starting point only if it is active and of equal size: a
        // 10 x 10 action on a kept 8 x 8 grid leaves that grid and its starting mesh untouched.
        if (current->isActive() && size.x == m_sGridSize.x && size.y == m_sGridSize.y)
            current->reuseVertices();
        return;
    }
    // Without a grid of its own the action leaves the target as it is.
    if (!fresh)
        return;
    // The old grid is switched off while the node still carries it, and the new one is switched on
    // only after it has been attached.
    if (current && current->isActive())
        current->activate(false);
    target->setGrid(fresh);
    fresh->activate(true);
}

CCActionInterval* CCGridAction::reverse()
{
    // Replays this action with time mirrored, so the grid effects need no inverse of their own.
    return CCReverseTime::create(this);
}

CCGridBase* CCGridAction::getGrid()
{
    return nullptr;
}

// --- CCGrid3DAction ----------------------------------------------------------------

bool CCGrid3DAction::initWithGridSize(const ccGridSize& gridSize, float duration)
{
    // Checked before the base init runs, so a refused size leaves the stored size and duration
    // unchanged.
    if (!CCGrid3D::isValidGridSize(gridSize)) {
        CCConsoleLog("Engine: no grid action on a grid of %d x %d cells", gridSize.x, gridSize.y);
        return false;
    }
    return CCGridAction::initWithGridSize(gridSize, duration);
}

CCGridBase* CCGrid3DAction::getGrid()
{
    return CCGrid3D::create(m_sGridSize);
}

// Looked up afresh each time, because another action may replace the node's grid while this one
// runs. The result is null without a target, and also when a grid kept for reuse is of another
// kind.
CCGrid3D* CCGrid3DAction::targetGrid() const
{
    return m_target ? dynamic_cast<CCGrid3D*>(m_target->getGrid()) : nullptr;
}

ccVertex3F CCGrid3DAction::vertex(const ccGridSize& position)
{
    CCGrid3D* grid = targetGrid();
    return grid ? grid->vertex(position) : ccVertex3F {0.0f, 0.0f, 0.0f};
}

ccVertex3F CCGrid3DAction::originalVertex(const ccGridSize& position)
{
    CCGrid3D* grid = targetGrid();
    return grid ? grid->originalVertex(position) : ccVertex3F {0.0f, 0.0f, 0.0f};
}

void CCGrid3DAction::setVertex(const ccGridSize& position, const ccVertex3F& vertex)
{
    if (CCGrid3D* grid = targetGrid())
        grid->setVertex(position, vertex);
}

// --- CCTiledGrid3DAction ----------------------------------------------------------------

bool CCTiledGrid3DAction::initWithGridSize(const ccGridSize& gridSize, float duration)
{
    if (!CCTiledGrid3D::isValidGridSize(gridSize)) {
        CCConsoleLog("Engine: no tile action on a grid of %d x %d tiles", gridSize.x, gridSize.y);
        return false;
    }
    return CCGridAction::initWithGridSize(gridSize, duration);
}

CCGridBase* CCTiledGrid3DAction::getGrid()
{
    return CCTiledGrid3D::create(m_sGridSize);
}

CCTiledGrid3D* CCTiledGrid3DAction::targetGrid() const
{
    return m_target ? dynamic_cast<CCTiledGrid3D*>(m_target->getGrid()) : nullptr;
}

ccQuad3 CCTiledGrid3DAction::tile(const ccGridSize& position)
{
    CCTiledGrid3D* grid = targetGrid();
    return grid ? grid->tile(position) : ccQuad3 {};
}

ccQuad3 CCTiledGrid3DAction::originalTile(const ccGridSize& position)
{
    CCTiledGrid3D* grid = targetGrid();
    return grid ? grid->originalTile(position) : ccQuad3 {};
}

void CCTiledGrid3DAction::setTile(const ccGridSize& position, const ccQuad3& quad)
{
    if (CCTiledGrid3D* grid = targetGrid())
        grid->setTile(position, quad);
}

// --- amplitude actions ----------------------------------------------------------------

CCAmplitudeAction::~CCAmplitudeAction()
{
    if (m_pOther)
        m_pOther->release();
}

bool CCAmplitudeAction::initWithAction(CCAction* action, float duration)
{
    // The cast gives null for a null action as well as for one that is not an interval action, and
    // either one ends the init before any field changes.
    CCActionInterval* inner = dynamic_cast<CCActionInterval*>(action);
    if (!inner || !CCActionInterval::initWithTime(duration))
        return false;
    m_fRate = 1.0f;
    // The new action is retained before the old one is released, so initializing again with the
    // same action cannot free it in between.
    inner->retain();
    if (m_pOther)
        m_pOther->release();
    m_pOther = inner;
    return true;
}

// Needs a successful initWithAction first, since the wrapped action is used without a check.
void CCAmplitudeAction::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    m_pOther->startWithTarget(target);
}

namespace {

// A copy of the wrapper around a copy of the wrapped action.
template <class Wrapper>
CCObject* copyWrapper(Wrapper* source, CCZone* zone, CCActionInterval* inner, float duration, float rate)
{
    Wrapper* copy = copyLevel<CCActionInterval>(source, zone);
    CCObject* innerCopy = inner->copy();
    copy->initWithAction(static_cast<CCAction*>(innerCopy), duration);
    // The init has taken its own reference, so the one from copy() is given up here and the
    // wrapper keeps the inner copy alive.
    innerCopy->release();
    // Must follow initWithAction, which sets the rate back to 1.
    copy->setRate(rate);
    return copy;
}

template <class Wrapper> Wrapper* makeWrapper(CCAction* action, float duration)
{
    return make<Wrapper>(&Wrapper::initWithAction, action, duration);
}

template <class Wrapper> Wrapper* reverseWrapper(CCActionInterval* inner, float duration)
{
    CCFiniteTimeAction* reversed = inner->reverse();
    return reversed ? makeWrapper<Wrapper>(reversed, duration) : nullptr;
}

}  // namespace

CCAccelDeccelAmplitude* CCAccelDeccelAmplitude::create(CCAction* action, float duration)
{
    return makeWrapper<CCAccelDeccelAmplitude>(action, duration);
}

CCObject* CCAccelDeccelAmplitude::copyWithZone(CCZone* zone)
{
    return copyWrapper(this, zone, m_pOther, m_duration, m_fRate);
}

void CCAccelDeccelAmplitude::update(float time)
{
    float f = time * 2.0f;
    // Folds the second half back, so 0.75 becomes 1.5 and then 0.5, the same as for 0.25; with a
    // rate of 2 both give an amplitude rate of 0.25.
    if (f > 1.0f)
        f = 1.0f - (f - 1.0f);
    m_pOther->setAmplitudeRate(std::pow(f, m_fRate));
    m_pOther->update(time);
}

CCActionInterval* CCAccelDeccelAmplitude::reverse()
{
    return reverseWrapper<CCAccelDeccelAmplitude>(m_pOther, m_duration);
}

CCAccelAmplitude* CCAccelAmplitude::create(CCAction* action, float duration)
{
    return makeWrapper<CCAccelAmplitude>(action, duration);
}

CCObject* CCAccelAmplitude::copyWithZone(CCZone* zone)
{
    return copyWrapper(this, zone, m_pOther, m_duration, m_fRate);
}

void CCAccelAmplitude::update(float time)
{
    // The rate is an exponent: 1 grows evenly, while 2 gives just 0.25 at half time and so puts
    // more of the growth late.
    m_pOther->setAmplitudeRate(std::pow(time, m_fRate));
    m_pOther->update(time);
}

CCActionInterval* CCAccelAmplitude::reverse()
{
    return reverseWrapper<CCAccelAmplitude>(m_pOther, m_duration);
}

CCDeccelAmplitude* CCDeccelAmplitude::create(CCAction* action, float duration)
{
    return makeWrapper<CCDeccelAmplitude>(action, duration);
}

CCObject* CCDeccelAmplitude::copyWithZone(CCZone* zone)
{
    return copyWrapper(this, zone, m_pOther, m_duration, m_fRate);
}

void CCDeccelAmplitude::update(float time)
{
    m_pOther->setAmplitudeRate(std::pow(1.0f - time, m_fRate));
    m_pOther->update(time);
}

CCActionInterval* CCDeccelAmplitude::reverse()
{
    return reverseWrapper<CCDeccelAmplitude>(m_pOther, m_duration);
}

// --- grid switches ----------------------------------------------------------------

CCStopGrid* CCStopGrid::create()
{
    CCStopGrid* action = new CCStopGrid();
    action->autorelease();
    return action;
}

CCObject* CCStopGrid::copyWithZone(CCZone* zone)
{
    return copyLevel<CCActionInstant>(this, zone);
}

void CCStopGrid::startWithTarget(CCNode* target)
{
    CCActionInstant::startWithTarget(target);
    CCGridBase* grid = gridOf(target);
    if (grid && grid->isActive())
        grid->activate(false);
}

CCReuseGrid* CCReuseGrid::create(int times)
{
    return make<CCReuseGrid>(&CCReuseGrid::initWithTimes, times);
}

bool CCReuseGrid::initWithTimes(int times)
{
    m_nTimes = times;
    return true;
}

CCObject* CCReuseGrid::copyWithZone(CCZone* zone)
{
    return copyLevel<CCActionInstant>(this, zone, &CCReuseGrid::initWithTimes, m_nTimes);
}

void CCReuseGrid::startWithTarget(CCNode* target)
{
    CCActionInstant::startWithTarget(target);
    CCGridBase* grid = gridOf(target);
    // The count adds to what is left, so switches of 1 and 2 in a row add 3. Without an active
    // grid the request is dropped, so this has to run after a grid action has started.
    if (grid && grid->isActive())
        grid->setReuseGrid(grid->getReuseGrid() + m_nTimes);
}

}  // namespace engine
