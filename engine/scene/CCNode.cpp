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

}  // namespace engine
