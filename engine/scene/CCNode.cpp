#include "engine/scene/CCNode.h"

#include <cmath>
#include <unordered_map>

#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCScriptSupport.h"
#include "engine/base/CCString.h"
#include "engine/platform/CCTouch.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/kmGL.h"
#include "engine/scene/CCAction.h"
#include "engine/scene/CCActionManager.h"
#include "engine/scene/CCCamera.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScheduler.h"

#include "engine/scene/CCGridProtocol.h"

namespace engine {

namespace {

// Every addChild and reorderChild takes the next value.
int s_globalOrderOfArrival = 1;

// The action manager and scheduler pairs that nodes use. Nearly every node
// uses the director's, so a node keeps its pair's place here instead of two
// pointers. Pairs are never removed (a node using one holds both), and the
// list stays short: a new pair comes only with a new director or a node
// given its own.
struct Services {
    CCActionManager* actionManager;
    CCScheduler* scheduler;
};
const unsigned int kMostServices = 255;
Services s_services[kMostServices];
unsigned int s_servicesCount = 0;
unsigned int s_lastServices = 0;

// The pair's place, added when new; kMostServices when the list is full.
unsigned int placeOfServices(CCActionManager* manager, CCScheduler* scheduler)
{
    if (s_lastServices < s_servicesCount && s_services[s_lastServices].actionManager == manager &&
        s_services[s_lastServices].scheduler == scheduler)
        return s_lastServices;
    for (unsigned int i = 0; i < s_servicesCount; ++i) {
        if (s_services[i].actionManager == manager && s_services[i].scheduler == scheduler)
            return s_lastServices = i;
    }
    if (s_servicesCount == kMostServices)
        return kMostServices;
    s_services[s_servicesCount] = {manager, scheduler};
    return s_lastServices = s_servicesCount++;
}

// The shader programs nodes use, each with the number of nodes using it.
// Nearly every node uses one of the shader cache's few programs, so a node
// keeps its program's place here (a byte) instead of a pointer. The list
// holds one reference to a program while a node uses it; a place whose
// program no node uses any more is taken by the next new program.
struct ProgramUse {
    CCGLProgram* program;
    unsigned int users;
};
const unsigned int kMostPrograms = 254;
ProgramUse s_programs[kMostPrograms];  // place p is s_programs[p - 1]
unsigned int s_programsCount = 0;
unsigned int s_lastProgram = 0;

// Programs of nodes that found the list full, by the address of the node's
// place (each holds its own reference).
std::unordered_map<const void*, CCGLProgram*>& programsBeside()
{
    // Kept to the end: nodes may go after static objects.
    static auto* beside = new std::unordered_map<const void*, CCGLProgram*>();
    return *beside;
}

// The program's place in the list (1 to kMostPrograms), taken when new; 0
// when the list is full.
unsigned int placeOfProgram(CCGLProgram* program)
{
    if (s_lastProgram < s_programsCount && s_programs[s_lastProgram].program == program)
        return s_lastProgram + 1;
    unsigned int unused = kMostPrograms;
    for (unsigned int i = 0; i < s_programsCount; ++i) {
        if (s_programs[i].program == program)
            return (s_lastProgram = i) + 1;
        if (s_programs[i].users == 0 && unused == kMostPrograms)
            unused = i;
    }
    if (unused == kMostPrograms) {
        if (s_programsCount == kMostPrograms)
            return 0;
        unused = s_programsCount++;
    }
    s_programs[unused] = {program, 0};
    return (s_lastProgram = unused) + 1;
}

}  // namespace

CCGLProgram* CCNode::ShaderProgramPlace::program() const
{
    if (m_place == kNone)
        return nullptr;
    if (m_place != kBeside)
        return s_programs[m_place - 1].program;
    return programsBeside().at(this);
}

void CCNode::ShaderProgramPlace::assign(CCGLProgram* program)
{
    if (program == static_cast<CCGLProgram*>(*this))
        return;
    const uint8_t old = m_place;
    if (!program) {
        m_place = kNone;
    } else if (const unsigned int place = placeOfProgram(program)) {
        if (s_programs[place - 1].users++ == 0)
            program->retain();
        m_place = static_cast<uint8_t>(place);
    } else {
        program->retain();
        programsBeside()[this] = program;
        m_place = kBeside;
    }
    // The old program goes last: releasing it may free it.
    if (old == kBeside) {
        auto& beside = programsBeside();
        const auto found = beside.find(this);
        CCGLProgram* former = found->second;
        if (m_place != kBeside)
            beside.erase(found);
        former->release();
    } else if (old != kNone) {
        ProgramUse& use = s_programs[old - 1];
        if (--use.users == 0) {
            CCGLProgram* former = use.program;
            use.program = nullptr;
            former->release();
        }
    }
}

CCNode::CCNode()
    : m_bVisible(true),
      m_bRunning(false),
      m_bIgnoreAnchorPointForPosition(false),
      m_bTransformDirty(true),
      m_bInverseDirty(true),
      m_bReorderChildDirty(false)
{
    CCDirector* director = CCDirector::sharedDirector();
    CCActionManager* manager = director->getActionManager();
    if (manager)
        manager->retain();
    CCScheduler* scheduler = director->getScheduler();
    if (scheduler)
        scheduler->retain();
    placeServices(manager, scheduler);
    if (CCScriptEngineProtocol* engine = installedScriptEngine())
        m_nScriptKind = static_cast<uint8_t>(engine->getEngineKind());
}

CCNode::~CCNode()
{
    unregisterScriptHandler();
    if (CCActionManager* manager = actionManager())
        manager->release();
    if (CCScheduler* own = scheduler())
        own->release();
    if (m_pExtras) {
        if (m_pExtras->camera)
            m_pExtras->camera->release();
        if (m_pExtras->grid)
            m_pExtras->grid->release();
        if (m_pExtras->userObject)
            m_pExtras->userObject->release();
        delete m_pExtras;
    }
    m_pShaderProgram.assign(nullptr);
    if (m_pChildren) {
        CCObject* object = nullptr;
        CCARRAY_FOREACH(m_pChildren, object)
        {
            if (object)
                static_cast<CCNode*>(object)->setParent(nullptr);
        }
        m_pChildren->release();
    }
}

CCNode* CCNode::create()
{
    CCNode* node = new CCNode();
    node->autorelease();
    return node;
}

const char* CCNode::description()
{
    return CCString::createFormatted("<CCNode | Tag = %d>", m_nTag)->getCString();
}

// --- properties ---------------------------------------------------------------

void CCNode::setRotation(float degrees)
{
    m_fRotation = degrees;
    setDirty();
}

void CCNode::setScaleX(float scale)
{
    m_fScaleX = scale;
    setDirty();
}

void CCNode::setScaleY(float scale)
{
    m_fScaleY = scale;
    setDirty();
}

void CCNode::setScale(float scale)
{
    m_fScaleX = m_fScaleY = scale;
    setDirty();
}

void CCNode::setPosition(const CCPoint& position)
{
    m_obPosition = {position.x, position.y};
    if (m_pExtras) {
        m_pExtras->position.x = position.x;
        m_pExtras->position.y = position.y;
    }
    setDirty();
}

void CCNode::getPosition(float* x, float* y) const
{
    if (x)
        *x = m_obPosition.x;
    if (y)
        *y = m_obPosition.y;
}

void CCNode::setPositionX(float x)
{
    setPosition(CCPoint(x, m_obPosition.y));
}

void CCNode::setPositionY(float y)
{
    setPosition(CCPoint(m_obPosition.x, y));
}

void CCNode::setPosition(float x, float y)
{
    setPosition(CCPoint(x, y));
}

void CCNode::setSkewX(float degrees)
{
    if (degrees != 0.0f || m_pExtras)
        extras().skewX = degrees;
    setDirty();
}

void CCNode::setSkewY(float degrees)
{
    if (degrees != 0.0f || m_pExtras)
        extras().skewY = degrees;
    setDirty();
}

void CCNode::setVertexZ(float z)
{
    if (z != 0.0f || m_pExtras)
        extras().vertexZ = z;
}

unsigned int CCNode::getChildrenCount() const
{
    return m_pChildren ? m_pChildren->count() : 0;
}

CCNode::Extras& CCNode::extras() const
{
    if (!m_pExtras) {
        m_pExtras = new Extras();
        refreshGeometryViews();
    }
    return *m_pExtras;
}

CCCamera* CCNode::getCamera()
{
    Extras& more = extras();
    if (!more.camera)
        more.camera = new CCCamera();
    return more.camera;
}

void CCNode::setGrid(CCGridProtocol* grid)
{
    if (!grid && !m_pExtras)
        return;
    if (grid)
        grid->retain();
    Extras& more = extras();
    if (more.grid)
        more.grid->release();
    more.grid = grid;
}

const CCPoint& CCNode::getAnchorPointInPoints() const
{
    // Refreshed on every call: the object stays the node's, so a caller
    // holding on to it sees the current value at its next call.
    CCPoint& inPoints = extras().anchorPointInPoints;
    inPoints.x = anchorInPointsX();
    inPoints.y = anchorInPointsY();
    return inPoints;
}

void CCNode::setAnchorPoint(const CCPoint& point)
{
    if (point.x == m_obAnchorPoint.x && point.y == m_obAnchorPoint.y)
        return;
    m_obAnchorPoint = {point.x, point.y};
    refreshGeometryViews();
    setDirty();
}

void CCNode::setContentSize(const CCSize& size)
{
    if (size.width == m_obContentSize.width && size.height == m_obContentSize.height)
        return;
    m_obContentSize = {size.width, size.height};
    refreshGeometryViews();
    setDirty();
}

void CCNode::ignoreAnchorPointForPosition(bool ignore)
{
    if (ignore == m_bIgnoreAnchorPointForPosition)
        return;
    m_bIgnoreAnchorPointForPosition = ignore;
    setDirty();
}

void CCNode::setUserData(void* data)
{
    if (data || m_pExtras)
        extras().userData = data;
}

void CCNode::setUserObject(CCObject* object)
{
    if (!object && !m_pExtras)
        return;
    if (object)
        object->retain();
    Extras& more = extras();
    if (more.userObject)
        more.userObject->release();
    more.userObject = object;
}

void CCNode::setShaderProgram(CCGLProgram* program)
{
    m_pShaderProgram.assign(program);
}

CCActionManager* CCNode::actionManager() const
{
    return m_nServices != kOwnServices ? s_services[m_nServices].actionManager : m_pExtras->actionManager;
}

CCScheduler* CCNode::scheduler() const
{
    return m_nServices != kOwnServices ? s_services[m_nServices].scheduler : m_pExtras->scheduler;
}

void CCNode::placeServices(CCActionManager* manager, CCScheduler* scheduler)
{
    const unsigned int place = placeOfServices(manager, scheduler);
    if (place < kMostServices) {
        m_nServices = static_cast<uint8_t>(place);
        return;
    }
    Extras& more = extras();
    more.actionManager = manager;
    more.scheduler = scheduler;
    m_nServices = kOwnServices;
}

void CCNode::setActionManager(CCActionManager* manager)
{
    CCActionManager* old = actionManager();
    if (manager == old)
        return;
    stopAllActions();
    if (manager)
        manager->retain();
    if (old)
        old->release();
    placeServices(manager, scheduler());
}

void CCNode::setScheduler(CCScheduler* scheduler)
{
    CCScheduler* old = this->scheduler();
    if (scheduler == old)
        return;
    unscheduleAllTimers();
    if (scheduler)
        scheduler->retain();
    if (old)
        old->release();
    placeServices(actionManager(), scheduler);
}

// --- life cycle ---------------------------------------------------------------

void CCNode::sendScriptEvent(int event)
{
    if (CCScriptEngineProtocol* engine = installedScriptEngine())
        engine->dispatchNodeEvent(this, event);
}

void CCNode::onSceneEnter()
{
    // A child removed by another child's entry step must not be walked
    // after it is gone: walk by index and stop at a null entry.
    for (unsigned int i = 0; m_pChildren && i < m_pChildren->count(); ++i) {
        CCNode* child = static_cast<CCNode*>(m_pChildren->objectAtIndex(i));
        if (!child)
            break;
        child->onSceneEnter();
    }
    resumeSchedulerAndActions();
    m_bRunning = true;
    if (m_nScriptKind != 0)
        sendScriptEvent(kCCNodeOnEnter);
}

void CCNode::onSceneEnterTransitionDone()
{
    for (unsigned int i = 0; m_pChildren && i < m_pChildren->count(); ++i) {
        CCNode* child = static_cast<CCNode*>(m_pChildren->objectAtIndex(i));
        if (!child)
            break;
        child->onSceneEnterTransitionDone();
    }
    if (m_nScriptKind == 2)
        sendScriptEvent(kCCNodeOnEnterTransitionDidFinish);
}

void CCNode::onSceneExitTransitionStart()
{
    for (unsigned int i = 0; m_pChildren && i < m_pChildren->count(); ++i) {
        CCNode* child = static_cast<CCNode*>(m_pChildren->objectAtIndex(i));
        if (!child)
            break;
        child->onSceneExitTransitionStart();
    }
    if (m_nScriptKind == 2)
        sendScriptEvent(kCCNodeOnExitTransitionDidStart);
}

void CCNode::onSceneExit()
{
    pauseSchedulerAndActions();
    m_bRunning = false;
    if (m_nScriptKind != 0)
        sendScriptEvent(kCCNodeOnExit);
    for (unsigned int i = 0; m_pChildren && i < m_pChildren->count(); ++i) {
        CCNode* child = static_cast<CCNode*>(m_pChildren->objectAtIndex(i));
        if (!child)
            break;
        child->onSceneExit();
    }
}

void CCNode::registerScriptHandler(int handler)
{
    unregisterScriptHandler();
    if (handler || m_pExtras)
        extras().scriptHandler = handler;
}

void CCNode::unregisterScriptHandler()
{
    if (!m_pExtras || !m_pExtras->scriptHandler)
        return;
    if (CCScriptEngineProtocol* engine = installedScriptEngine())
        engine->releaseScriptHandler(m_pExtras->scriptHandler);
    m_pExtras->scriptHandler = 0;
}

void CCNode::cleanup()
{
    stopAllActions();
    unscheduleAllTimers();
    for (unsigned int i = 0; m_pChildren && i < m_pChildren->count(); ++i) {
        CCNode* child = static_cast<CCNode*>(m_pChildren->objectAtIndex(i));
        if (!child)
            break;
        child->cleanup();
    }
}

// --- children -----------------------------------------------------------------

void CCNode::addChild(CCNode* child)
{
    if (child)
        addChild(child, child->m_nZOrder, child->m_nTag);
}

void CCNode::addChild(CCNode* child, int zOrder)
{
    if (child)
        addChild(child, zOrder, child->m_nTag);
}

void CCNode::addChild(CCNode* child, int zOrder, int tag)
{
    // A node with a parent would end up in two child lists and be detached
    // twice; a node added to itself would own itself.
    if (!child || child == this || child->m_pParent) {
        CCConsoleLog("CCNode::addChild: child is null, this node, or already has a parent");
        return;
    }
    if (!m_pChildren) {
        m_pChildren = new CCArray(4);
    }
    insertChild(child, zOrder);
    child->m_nTag = tag;
    child->setParent(this);
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    if (m_bRunning) {
        child->onSceneEnter();
        child->onSceneEnterTransitionDone();
    }
}

void CCNode::insertChild(CCNode* child, int z)
{
    m_bReorderChildDirty = true;
    m_pChildren->addObject(child);
    child->m_nZOrder = z;
}

CCNode* CCNode::getChildByTag(int tag)
{
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pChildren, object)
    {
        CCNode* child = static_cast<CCNode*>(object);
        if (child && child->m_nTag == tag)
            return child;
    }
    return nullptr;
}

void CCNode::removeChild(CCNode* child, bool cleanup)
{
    if (!m_pChildren || !child || !m_pChildren->containsObject(child))
        return;
    detachChild(child, cleanup);
}

void CCNode::removeChildByTag(int tag, bool cleanup)
{
    if (CCNode* child = getChildByTag(tag))
        removeChild(child, cleanup);
}

void CCNode::removeFromParentAndCleanup(bool cleanup)
{
    if (m_pParent)
        m_pParent->removeChild(this, cleanup);
}

void CCNode::detachChild(CCNode* child, bool doCleanup)
{
    // The exit steps may release the last outside reference of the child.
    child->retain();
    if (m_bRunning) {
        child->onSceneExitTransitionStart();
        child->onSceneExit();
    }
    if (doCleanup)
        child->cleanup();
    child->setParent(nullptr);
    m_pChildren->removeObject(child);
    child->release();
}

void CCNode::removeAllChildrenWithCleanup(bool cleanup)
{
    if (!m_pChildren || m_pChildren->count() == 0)
        return;
    // Hold the array: an exit step may remove this node from its own parent.
    CCArray* children = m_pChildren;
    children->retain();
    for (unsigned int i = 0; i < children->count(); ++i) {
        CCNode* child = static_cast<CCNode*>(children->objectAtIndex(i));
        if (!child)
            break;
        if (m_bRunning) {
            child->onSceneExitTransitionStart();
            child->onSceneExit();
        }
        if (cleanup)
            child->cleanup();
        child->setParent(nullptr);
    }
    while (children->count() > 0)
        children->removeLastObject();
    children->release();
}

void CCNode::reorderChild(CCNode* child, int zOrder)
{
    if (!child)
        return;
    m_bReorderChildDirty = true;
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    child->m_nZOrder = zOrder;
}

void CCNode::sortAllChildren()
{
    if (!m_bReorderChildDirty)
        return;
    if (m_pChildren) {
        // Insertion sort, stable and cheap on an almost sorted array.
        CCObject** items = m_pChildren->data->items;
        const int length = static_cast<int>(m_pChildren->data->count);
        for (int i = 1; i < length; ++i) {
            CCNode* moving = static_cast<CCNode*>(items[i]);
            int j = i - 1;
            while (j >= 0) {
                CCNode* before = static_cast<CCNode*>(items[j]);
                const bool after = moving->m_nZOrder < before->m_nZOrder ||
                    (moving->m_nZOrder == before->m_nZOrder &&
                        moving->m_nOrderOfArrival < before->m_nOrderOfArrival);
                if (!after)
                    break;
                items[j + 1] = items[j];
                --j;
            }
            items[j + 1] = moving;
        }
    }
    m_bReorderChildDirty = false;
}

// --- drawing ------------------------------------------------------------------

void CCNode::draw()
{ }

namespace {

// A child may leave this node while it is being drawn (removing itself with
// cleanup): it stays alive until its visit has returned.
void visitChild(CCNode* child)
{
    child->retain();
    child->visit();
    child->release();
}

}  // namespace

void CCNode::visit()
{
    if (!m_bVisible)
        return;
    kmGLPushMatrix();
    CCGridProtocol* grid = m_pExtras ? m_pExtras->grid : nullptr;
    const bool gridActive = grid && grid->isActive();
    if (gridActive)
        grid->beforeDraw();
    transform();

    if (m_pChildren && m_pChildren->count() > 0) {
        sortAllChildren();
        unsigned int i = 0;
        for (; i < m_pChildren->count(); ++i) {
            CCNode* child = static_cast<CCNode*>(m_pChildren->objectAtIndex(i));
            if (!child || child->m_nZOrder >= 0)
                break;
            visitChild(child);
        }
        draw();
        // A child's visit may add or remove children: re-read the count.
        for (; m_pChildren && i < m_pChildren->count(); ++i) {
            CCNode* child = static_cast<CCNode*>(m_pChildren->objectAtIndex(i));
            if (child)
                visitChild(child);
        }
    } else {
        draw();
    }

    m_nOrderOfArrival = 0;
    // The grid is read again: a child's visit may have set another one.
    if (gridActive)
        m_pExtras->grid->afterDraw(this);
    kmGLPopMatrix();
}

void CCNode::transform()
{
    kmMat4 transform4x4;
    const CCAffineTransform t = nodeToParentTransform();
    ccAffineToGLMatrix(t, transform4x4.mat);
    transform4x4.mat[14] = m_pExtras ? m_pExtras->vertexZ : 0.0f;
    kmGLMultMatrix(&transform4x4);

    if (!m_pExtras)
        return;
    const bool gridActive = m_pExtras->grid && m_pExtras->grid->isActive();
    if (m_pExtras->camera && !gridActive) {
        const float ax = anchorInPointsX();
        const float ay = anchorInPointsY();
        const bool translate = ax != 0.0f || ay != 0.0f;
        if (translate)
            kmGLTranslatef(ax, ay, 0.0f);
        m_pExtras->camera->locate();
        if (translate)
            kmGLTranslatef(-ax, -ay, 0.0f);
    }
}

void CCNode::transformAncestors()
{
    if (m_pParent) {
        m_pParent->transformAncestors();
        m_pParent->transform();
    }
}

// --- geometry -----------------------------------------------------------------

CCAffineTransform CCNode::nodeToParentTransform()
{
    // Worked out on every call rather than cached: it is a few products
    // (and a sine and cosine when rotated), and a cache would cost every
    // node of a scene 24 bytes. The dirty flag still records that the
    // transform changed since it was last asked for.
    const float ax = anchorInPointsX();
    const float ay = anchorInPointsY();
    float x = m_obPosition.x;
    float y = m_obPosition.y;
    if (m_bIgnoreAnchorPointForPosition) {
        x += ax;
        y += ay;
    }

    float c = 1.0f;
    float s = 0.0f;
    if (m_fRotation != 0.0f) {
        const float radians = -m_fRotation * 0.017453292f;
        c = std::cos(radians);
        s = std::sin(radians);
    }

    const float skewX = m_pExtras ? m_pExtras->skewX : 0.0f;
    const float skewY = m_pExtras ? m_pExtras->skewY : 0.0f;
    const bool needsSkew = skewX != 0.0f || skewY != 0.0f;
    const bool hasAnchor = ax != 0.0f || ay != 0.0f;

    // Move the anchor point to the position, scaled and rotated.
    if (!needsSkew && hasAnchor) {
        x += -c * ax * m_fScaleX + s * ay * m_fScaleY;
        y += -s * ax * m_fScaleX - c * ay * m_fScaleY;
    }

    CCAffineTransform t =
        CCAffineTransformMake(c * m_fScaleX, s * m_fScaleX, -s * m_fScaleY, c * m_fScaleY, x, y);

    if (needsSkew) {
        const float tanX = std::tan(skewX * 0.017453292f);
        const float tanY = std::tan(skewY * 0.017453292f);
        CCAffineTransform skewed = CCAffineTransformMake(
            t.a + tanY * t.c, t.b + tanY * t.d, tanX * t.a + t.c, tanX * t.b + t.d, t.tx, t.ty);
        if (hasAnchor) {
            skewed.tx = skewed.tx - ax * skewed.a - ay * skewed.c;
            skewed.ty = skewed.ty - ax * skewed.b - ay * skewed.d;
        }
        t = skewed;
    }
    m_bTransformDirty = false;
    return t;
}

CCAffineTransform CCNode::parentToNodeTransform()
{
    Extras& more = extras();
    if (m_bInverseDirty) {
        more.inverse = CCAffineTransformInvert(nodeToParentTransform());
        m_bInverseDirty = false;
    }
    return more.inverse;
}

CCAffineTransform CCNode::nodeToWorldTransform()
{
    CCAffineTransform t = nodeToParentTransform();
    for (CCNode* p = m_pParent; p; p = p->getParent())
        t = CCAffineTransformConcat(t, p->nodeToParentTransform());
    return t;
}

CCAffineTransform CCNode::worldToNodeTransform()
{
    return CCAffineTransformInvert(nodeToWorldTransform());
}

CCRect CCNode::boundingBox()
{
    const CCRect rect(0.0f, 0.0f, m_obContentSize.width, m_obContentSize.height);
    return CCRectApplyAffineTransform(rect, nodeToParentTransform());
}

CCPoint CCNode::convertToNodeSpace(const CCPoint& worldPoint)
{
    return CCPointApplyAffineTransform(worldPoint, worldToNodeTransform());
}

CCPoint CCNode::convertToWorldSpace(const CCPoint& nodePoint)
{
    return CCPointApplyAffineTransform(nodePoint, nodeToWorldTransform());
}

CCPoint CCNode::convertToNodeSpaceAR(const CCPoint& worldPoint)
{
    const CCPoint p = convertToNodeSpace(worldPoint);
    return CCPoint(p.x - anchorInPointsX(), p.y - anchorInPointsY());
}

CCPoint CCNode::convertToWorldSpaceAR(const CCPoint& nodePoint)
{
    return convertToWorldSpace(CCPoint(nodePoint.x + anchorInPointsX(), nodePoint.y + anchorInPointsY()));
}

CCPoint CCNode::convertTouchToNodeSpace(CCTouch* touch)
{
    return convertToNodeSpace(touch->getLocation());
}

CCPoint CCNode::convertTouchToNodeSpaceAR(CCTouch* touch)
{
    return convertToNodeSpaceAR(touch->getLocation());
}

// --- actions ------------------------------------------------------------------

CCAction* CCNode::runAction(CCAction* action)
{
    CCActionManager* manager = actionManager();
    if (!action || !manager)
        return action;
    manager->addAction(action, this, !m_bRunning);
    return action;
}

void CCNode::stopAllActions()
{
    if (CCActionManager* manager = actionManager())
        manager->removeAllActionsFromTarget(this);
}

void CCNode::stopAction(CCAction* action)
{
    if (CCActionManager* manager = actionManager())
        manager->removeAction(action);
}

void CCNode::stopActionByTag(int tag)
{
    if (CCActionManager* manager = actionManager())
        manager->removeActionByTag(tag, this);
}

CCAction* CCNode::getActionByTag(int tag)
{
    CCActionManager* manager = actionManager();
    return manager ? manager->getActionByTag(tag, this) : nullptr;
}

unsigned int CCNode::numberOfRunningActions()
{
    CCActionManager* manager = actionManager();
    return manager ? manager->numberOfRunningActionsInTarget(this) : 0;
}

// --- scheduling ---------------------------------------------------------------

void CCNode::scheduleUpdate()
{
    scheduleUpdate(0);
}

void CCNode::scheduleUpdate(int priority)
{
    if (CCScheduler* own = scheduler())
        own->scheduleUpdate(this, priority, !m_bRunning);
}

void CCNode::unscheduleUpdate()
{
    if (CCScheduler* own = scheduler())
        own->unscheduleUpdate(this);
}

void CCNode::scheduleTimer(CCTimerHandler handler)
{
    scheduleTimer(handler, 0.0f, kCCRepeatForever, 0.0f);
}

void CCNode::scheduleTimer(CCTimerHandler handler, float interval)
{
    scheduleTimer(handler, interval, kCCRepeatForever, 0.0f);
}

void CCNode::scheduleTimer(CCTimerHandler handler, float interval, unsigned int repeat, float delay)
{
    CCScheduler* own = scheduler();
    if (own && handler)
        own->scheduleTimer(handler, this, interval, !m_bRunning, repeat, delay);
}

void CCNode::scheduleTimerOnce(CCTimerHandler handler, float delay)
{
    scheduleTimer(handler, 0.0f, 0, delay);
}

void CCNode::unscheduleTimer(CCTimerHandler handler)
{
    CCScheduler* own = scheduler();
    if (own && handler)
        own->unscheduleTimer(handler, this);
}

void CCNode::unscheduleAllTimers()
{
    if (CCScheduler* own = scheduler())
        own->unscheduleAllForTarget(this);
}

void CCNode::resumeSchedulerAndActions()
{
    if (CCScheduler* own = scheduler())
        own->resumeTarget(this);
    if (CCActionManager* manager = actionManager())
        manager->resumeTarget(this);
}

void CCNode::pauseSchedulerAndActions()
{
    if (CCScheduler* own = scheduler())
        own->pauseTarget(this);
    if (CCActionManager* manager = actionManager())
        manager->pauseTarget(this);
}

}  // namespace engine
