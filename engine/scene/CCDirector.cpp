/*
 * Creates the shared director, builds the services it owns, and manages window geometry,
 * projection, the scene stack and shutdown. Scene calls only edit the stack and note the next
 * scene; switchToNextScene later makes it the running one, and end likewise only raises a flag.
 * The window sizes and the content scale feed setProjection, so each change to them is followed by
 * a new projection. shutDown empties the director but keeps the object, and the next
 * sharedDirector call runs init on it again. The platform shell comes in through the hooks set
 * during init.
 */
#include "engine/scene/CCDirector.h"

#include <chrono>
#include <cstdio>

#include <GLES2/gl2.h>

#include "engine/base/CCArray.h"
#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCNotificationCenter.h"
#include "engine/base/CCPurgeList.h"
#include "engine/base/CCShellHooks.h"
#include "engine/base/CCTime.h"
#include "engine/input/CCKeypadDispatcher.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/platform/CCAccelerometer.h"
#include "engine/platform/CCEGLViewProtocol.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/desktop/CCAllocatorTuning.h"
#include "engine/platform/desktop/CCApplication.h"
#include "engine/render/CCConfiguration.h"
#include "engine/render/CCProtocols.h"
#include "engine/render/CCRenderContext.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/CCTextureCache.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/render/kmGL.h"
#include "engine/render/mat4.h"
#include "engine/scene/CCActionManager.h"
#include "engine/scene/CCNode.h"
#include "engine/scene/CCScene.h"
#include "engine/scene/CCScheduler.h"
#include "engine/scene/CCStatsDisplayNode.h"

namespace engine {

namespace {

// Outlives shutDown: the pointer stays set while m_bInitialised is false, and only the destructor
// clears it.
CCDisplayLinkDirector* s_sharedDirector = nullptr;

void releaseAndClear(CCNode*& node)
{
    if (node) {
        node->release();
        node = nullptr;
    }
}

}  // namespace

// --- singleton ------------------------------------------------------------------

CCDirector* CCDirector::sharedDirector()
{
    if (!s_sharedDirector)
        s_sharedDirector = new CCDisplayLinkDirector();
    // Checked apart from the pointer, because after shutDown the object still exists but needs a
    // fresh init.
    if (!s_sharedDirector->m_bInitialised)
        s_sharedDirector->init();
    return s_sharedDirector;
}

bool CCDirector::hasSharedDirector()
{
    return s_sharedDirector && s_sharedDirector->m_bInitialised;
}

CCDirector::CCDirector() = default;

CCDirector::~CCDirector()
{
    // After a shutDown these pointers are already null, so the releases below do work only for a
    // director destroyed while still initialised.
    CC_SAFE_RELEASE(m_pStatsDisplay);
    if (m_pRunningScene)
        m_pRunningScene->release();
    releaseAndClear(m_pNotificationNode);
    if (m_pobScenesStack)
        m_pobScenesStack->release();
    if (m_pScheduler)
        m_pScheduler->release();
    if (m_pActionManager)
        m_pActionManager->release();
    if (m_pTouchDispatcher)
        m_pTouchDispatcher->release();
    if (m_pKeypadDispatcher)
        m_pKeypadDispatcher->release();
    delete m_pAccelerometer;
    // shutDown has already popped the pool that init pushed and cleared the flag; popping again
    // here would unbalance the pool stack.
    if (m_bInitialised) {
        CCAutoreleasePoolStack::sharedPoolStack()->popPool();
        CCAutoreleasePoolStack::purgeSharedPoolStack();
    }
    if (s_sharedDirector == this)
        s_sharedDirector = nullptr;
}

bool CCDirector::init()
{
    // Set before anything is built, so a sharedDirector call made from the code below gets this
    // object instead of entering init again.
    m_bInitialised = true;
    // The in-class initialisers run only once per object, so a director started again after
    // shutDown needs these fields reset by hand.
    m_bPurgeDirectorInNextLoop = false;
    m_pNextScene = nullptr;
    m_pRunningScene = nullptr;
    m_pNotificationNode = nullptr;
    m_pobScenesStack = new CCArray(10);
    m_dAnimationInterval = m_dOldAnimationInterval = 1.0 / 60;
    m_bDisplayStats = false;
    m_fAccumDt = 0.0f;
    m_fFrameRate = 0.0f;
    m_uTotalFrames = m_uFrames = 0;
    m_fSecondsPerFrame = 0.0f;
    m_bPaused = false;
    m_bSendCleanupToScene = false;
    m_lastUpdateSec = 0;
    m_lastUpdateUsec = 0;
    m_fDeltaTime = 0.0f;
    m_bNextDeltaTimeZero = false;
    m_eProjection = kCCDirectorProjectionDefault;
    m_pProjectionDelegate = nullptr;
    m_pobOpenGLView = nullptr;
    m_fContentScaleFactor = 1.0f;
    CCRenderContext::setContentScaleFactor(1.0f);
    m_bIsContentScaleSupported = false;
    m_obWinSizeInPoints = CCSize(0.0f, 0.0f);
    m_obWinSizeInPixels = CCSize(0.0f, 0.0f);

    m_pScheduler = new CCScheduler();
    m_pActionManager = new CCActionManager();
    // The action manager has no timer of its own here: the scheduler's step is what calls its
    // update and moves the actions.
    m_pScheduler->scheduleUpdate(m_pActionManager, kCCPrioritySystem, false);
    m_pTouchDispatcher = new CCTouchDispatcher();
    m_pTouchDispatcher->init();
    m_pKeypadDispatcher = new CCKeypadDispatcher();
    m_pAccelerometer = new CCAccelerometer();

    // Balanced by the popPool at the end of shutDown, or by the destructor when shutDown never
    // ran.
    CCAutoreleasePoolStack::sharedPoolStack()->pushPool();
    installShellHooks();
    return true;
}

void CCDirector::installShellHooks()
{
    // The shell reaches the director through the shared accessor, so a
    // director that has ended and started again is still the one called.
    CCShellHooks& hooks = ccShellHooks();
    hooks.runFrame = [] {
        if (CCDirector::hasSharedDirector())
            CCDirector::sharedDirector()->runFrame();
    };
    hooks.designResolutionChanged = [](CCEGLViewProtocol* view) {
        // Unlike the frame, layout and keypad hooks, this one does not check hasSharedDirector, so
        // it starts the director when there is none.
        CCDirector* director = CCDirector::sharedDirector();
        director->buildStatsLabels();
        if (view) {
            director->m_obWinSizeInPoints = view->getSize();
            director->m_obWinSizeInPixels = view->getSize();
        }
        // Comes after the sizes are stored, since it ends up in setProjection, which reads them.
        director->applyDefaultGLState();
    };
    hooks.viewLaidOut = [] {
        // A layout after the end (the window closing) must not start a new director.
        if (!CCDirector::hasSharedDirector())
            return;
        CCDirector* director = CCDirector::sharedDirector();
        director->updateWindowSize();
        director->renderFrame();
    };
    hooks.convertToGL = [](const CCPoint& point) { return CCDirector::sharedDirector()->convertToGL(point); };
    hooks.keypadKey = [](ccShellKeypadKey key) {
        if (!CCDirector::hasSharedDirector())
            return;
        if (CCKeypadDispatcher* keypad = CCDirector::sharedDirector()->getKeypadDispatcher())
            keypad->dispatchKeypadMSG(key == kCCShellKeyBack ? kTypeBackClicked : kTypeMenuClicked);
    };
}

uint32_t CCDirector::typeHash() const
{
    // Computed on the first call and then reused. CCDisplayLinkDirector does not override this
    // method, so it reports the same hash as its base.
    static const uint32_t hash = typeNameHash("N6engine10CCDirectorE");
    return hash;
}

// --- owned services ---------------------------------------------------------------

void CCDirector::setScheduler(CCScheduler* scheduler)
{
    // The counted setters below share this pattern: the same pointer is a no-op, and the new
    // object is retained before the old one is released, in case the old one held the last
    // reference to it.
    if (scheduler == m_pScheduler)
        return;
    if (scheduler)
        scheduler->retain();
    if (m_pScheduler)
        m_pScheduler->release();
    m_pScheduler = scheduler;
}

void CCDirector::setActionManager(CCActionManager* manager)
{
    if (manager == m_pActionManager)
        return;
    if (manager)
        manager->retain();
    if (m_pActionManager)
        m_pActionManager->release();
    m_pActionManager = manager;
}

void CCDirector::setTouchDispatcher(CCTouchDispatcher* dispatcher)
{
    if (dispatcher == m_pTouchDispatcher)
        return;
    if (dispatcher)
        dispatcher->retain();
    if (m_pTouchDispatcher)
        m_pTouchDispatcher->release();
    m_pTouchDispatcher = dispatcher;
}

void CCDirector::setKeypadDispatcher(CCKeypadDispatcher* dispatcher)
{
    if (dispatcher == m_pKeypadDispatcher)
        return;
    if (dispatcher)
        dispatcher->retain();
    if (m_pKeypadDispatcher)
        m_pKeypadDispatcher->release();
    m_pKeypadDispatcher = dispatcher;
}

void CCDirector::setAccelerometer(CCAccelerometer* accelerometer)
{
    // The accelerometer is owned by plain delete, not by reference count; without this test,
    // setting the current one again would delete it and keep a dangling pointer.
    if (accelerometer == m_pAccelerometer)
        return;
    delete m_pAccelerometer;
    m_pAccelerometer = accelerometer;
}

// --- view and geometry --------------------------------------------------------------

void CCDirector::setOpenGLView(CCEGLViewProtocol* view)
{
    if (view == m_pobOpenGLView)
        return;
    if (m_pobOpenGLView && view) {
        // The first view belongs to the platform and cannot be handed back.
        CCConsoleLog("CCDirector::setOpenGLView: a view is already attached");
        return;
    }
    // Null detaches the view without closing it, and the last window sizes stay in place. After
    // that another view can be attached.
    m_pobOpenGLView = view;
    if (!view)
        return;
    m_obWinSizeInPoints = view->getSize();
    // Points times scale: a 480x320 view at factor 2 gives 960x640 pixels.
    m_obWinSizeInPixels = CCSize(m_obWinSizeInPoints.width * m_fContentScaleFactor,
        m_obWinSizeInPoints.height * m_fContentScaleFactor);
    buildStatsLabels();
    applyDefaultGLState();
    if (m_fContentScaleFactor != 1.0f)
        m_bIsContentScaleSupported = view->setContentScaleFactor(m_fContentScaleFactor);
    view->setTouchDelegate(m_pTouchDispatcher);
    m_pTouchDispatcher->setDispatchEnabled(true);
}

CCSize CCDirector::getVisibleSize() const
{
    return m_pobOpenGLView ? m_pobOpenGLView->getVisibleSize() : CCSize(0.0f, 0.0f);
}

CCPoint CCDirector::getVisibleOrigin() const
{
    return m_pobOpenGLView ? m_pobOpenGLView->getVisibleOrigin() : CCPoint(0.0f, 0.0f);
}

CCPoint CCDirector::convertToGL(const CCPoint& point) const
{
    // The flip is its own inverse, which is why convertToUI has the same body: with a height of
    // 320, y = 20 becomes 300, and 300 becomes 20 again.
    return CCPoint(point.x, m_obWinSizeInPoints.height - point.y);
}

CCPoint CCDirector::convertToUI(const CCPoint& point) const
{
    return CCPoint(point.x, m_obWinSizeInPoints.height - point.y);
}

float CCDirector::getZEye() const
{
    // Dividing by the scale brings the pixel height back to points, so the distance does not
    // depend on the factor: 640 pixels at factor 2 and 320 pixels at factor 1 both give about
    // 276.7.
    return m_obWinSizeInPixels.height / 1.1566f / m_fContentScaleFactor;
}

void CCDirector::changeContentScale(float factor)
{
    if (factor == m_fContentScaleFactor)
        return;
    m_fContentScaleFactor = factor;
    CCRenderContext::setContentScaleFactor(factor);
    // Only the pixel size follows the factor; the size in points, which layouts use, stays as it
    // is. Both must be current before setProjection runs below.
    m_obWinSizeInPixels = CCSize(m_obWinSizeInPoints.width * factor, m_obWinSizeInPoints.height * factor);
    if (m_pobOpenGLView)
        m_bIsContentScaleSupported = m_pobOpenGLView->setContentScaleFactor(factor);
    setProjection(m_eProjection);
}

bool CCDirector::enableRetinaDisplay(bool enabled)
{
    if (enabled && m_fContentScaleFactor == 2.0f)
        return true;
    // The result is not the resulting state: switching off returns false when it was already off,
    // but true when the factor really went from 2 to 1.
    if (!enabled && m_fContentScaleFactor == 1.0f)
        return false;
    if (!m_pobOpenGLView || !m_pobOpenGLView->supportsRetina())
        return false;
    changeContentScale(enabled ? 2.0f : 1.0f);
    buildStatsLabels();
    return true;
}

void CCDirector::updateWindowSize()
{
    if (!m_pobOpenGLView)
        return;
    m_obWinSizeInPoints = m_pobOpenGLView->getSize();
    m_obWinSizeInPixels = CCSize(m_obWinSizeInPoints.width * m_fContentScaleFactor,
        m_obWinSizeInPoints.height * m_fContentScaleFactor);
    setProjection(m_eProjection);
}

void CCDirector::setProjection(ccDirectorProjection kind)
{
    // Taken as copies before the view is called, so the whole projection is built from one pair of
    // sizes.
    const CCSize size = m_obWinSizeInPixels;
    const CCSize sizePoints = m_obWinSizeInPoints;
    if (m_pobOpenGLView)
        m_pobOpenGLView->setViewPortInPoints(0, 0, sizePoints.width, sizePoints.height);

    switch (kind) {
    case kCCDirectorProjection2D: {
        kmGLMatrixMode(KM_GL_PROJECTION);
        kmGLLoadIdentity();
        kmMat4 ortho;
        // Pixels over scale gives points, so one unit in the scene is one point: 960 pixels at
        // factor 2 span 0 to 480. The origin is at the bottom left.
        kmMat4BuildOrthographic(&ortho, 0, size.width / m_fContentScaleFactor, 0,
            size.height / m_fContentScaleFactor, -1024, 1024);
        kmGLMultMatrix(&ortho);
        kmGLMatrixMode(KM_GL_MODELVIEW);
        kmGLLoadIdentity();
        break;
    }
    case kCCDirectorProjection3D: {
        const float zeye = getZEye();
        kmGLMatrixMode(KM_GL_PROJECTION);
        kmGLLoadIdentity();
        kmMat4 perspective;
        // A height of zero, as before a view is attached, gives aspect 0 instead of a division by
        // zero. The far plane lies twice as far away as the z = 0 plane: with zeye 276.7 it is at
        // 553.4, so nodes show from just in front of the eye down to about z = -276.7.
        kmMat4BuildPerspective(
            &perspective, 60, size.height != 0 ? size.width / size.height : 0, 0.1f, zeye * 2);
        kmGLMultMatrix(&perspective);

        kmGLMatrixMode(KM_GL_MODELVIEW);
        kmGLLoadIdentity();
        kmVec3 eye, centre, up;
        // The eye sits straight above the window's centre, looking at it, so the z = 0 plane is
        // seen without tilt.
        kmVec3Set(&eye, sizePoints.width / 2, sizePoints.height / 2, zeye);
        kmVec3Set(&centre, sizePoints.width / 2, sizePoints.height / 2, 0.0f);
        kmVec3Set(&up, 0.0f, 1.0f, 0.0f);
        kmMat4 lookAt;
        kmMat4BuildLookAt(&lookAt, &eye, &centre, &up);
        kmGLMultMatrix(&lookAt);
        break;
    }
    case kCCDirectorProjectionCustom:
        // Without a delegate no matrix is loaded, and those of the previous projection stay in
        // force.
        if (m_pProjectionDelegate)
            m_pProjectionDelegate->applyProjection();
        break;
    default:
        break;
    }
    // Remembered so that later size or scale changes can apply the same kind again.
    m_eProjection = kind;
    ccGLStateProjectionChanged();
}

void CCDirector::setDepthTest(bool on)
{
    if (on) {
        glClearDepthf(1.0f);
        glEnable(GL_DEPTH_TEST);
        // Less-or-equal lets a node drawn later cover an earlier one at the same depth, so draw
        // order still decides among nodes with equal z.
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
}

void CCDirector::applyDefaultGLState()
{
    ccGLStateEnable(8);
    // Blending for premultiplied alpha: the source colour is added as it is, and only the
    // destination is scaled by what the source leaves uncovered.
    ccGLStateBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    setProjection(m_eProjection);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

// --- scenes ---------------------------------------------------------------------------

unsigned int CCDirector::getSceneStackCount() const
{
    return m_pobScenesStack ? m_pobScenesStack->count() : 0;
}

void CCDirector::runWithScene(CCScene* scene)
{
    if (!scene)
        return;
    pushScene(scene);
    startFrameLoop();
}

void CCDirector::pushScene(CCScene* scene)
{
    if (!scene)
        return;
    // The covered scene stays on the stack and may come back through popScene, so it will get its
    // exit call but no cleanup.
    m_bSendCleanupToScene = false;
    m_pobScenesStack->addObject(scene);
    // Not retained here: the stack entry stands behind this pointer until switchToNextScene takes
    // the director's own reference.
    m_pNextScene = scene;
}

void CCDirector::replaceScene(CCScene* scene)
{
    if (!scene)
        return;
    const unsigned int count = m_pobScenesStack->count();
    if (count == 0) {
        pushScene(scene);
        return;
    }
    m_bSendCleanupToScene = true;
    // The depth does not change: with three scenes, index 2 is overwritten and the two below are
    // untouched.
    m_pobScenesStack->replaceObjectAtIndex(count - 1, scene);
    m_pNextScene = scene;
}

void CCDirector::popScene()
{
    if (m_pobScenesStack->count() == 0)
        return;
    m_pobScenesStack->removeLastObject();
    const unsigned int count = m_pobScenesStack->count();
    if (count == 0) {
        // The last scene has left the stack but is still the running one, kept by the director's
        // own reference until shutDown exits and releases it.
        end();
    } else {
        m_bSendCleanupToScene = true;
        m_pNextScene = static_cast<CCScene*>(m_pobScenesStack->objectAtIndex(count - 1));
    }
}

void CCDirector::end()
{
    // Tearing down at once could free the scene or scheduler whose callback is making this call,
    // so only a request is recorded.
    m_bPurgeDirectorInNextLoop = true;
}

void CCDirector::switchToNextScene()
{
    const bool runningIsTransition = m_pRunningScene && m_pRunningScene->isTransitionScene();
    const bool newIsTransition = m_pNextScene && m_pNextScene->isTransitionScene();

    CCScene* previous = m_pRunningScene;
    // When a transition comes in, the old scene gets neither exit nor cleanup here; both are left
    // to the transition. Going from scene A through transition T to scene B, A gets no exit call
    // from this method, T gets its enter calls, then T gets its exit call and B gets no enter
    // calls.
    if (!newIsTransition && previous) {
        previous->onSceneExit();
        if (m_bSendCleanupToScene)
            previous->cleanup();
    }
    // May be the last reference, for example after replaceScene, so it must follow the exit and
    // cleanup calls.
    if (previous)
        previous->release();
    m_pRunningScene = m_pNextScene;
    if (m_pRunningScene)
        m_pRunningScene->retain();
    // Cleared before the enter calls, so a scene that asks for another one while entering does not
    // have its request wiped.
    m_pNextScene = nullptr;

    if (!runningIsTransition && m_pRunningScene) {
        m_pRunningScene->onSceneEnter();
        m_pRunningScene->onSceneEnterTransitionDone();
    }
    // The screen that left (and the transition that carried it off) is freed
    // by now: what the heap keeps of it goes back to the system, so that a
    // long session does not keep the freed blocks of every screen it saw.
    if (!newIsTransition)
        ccGiveBackFreedHeap();
}

void CCDirector::setNotificationNode(CCNode* node)
{
    // Retaining first also covers setting the same node again: its count goes up and back down
    // without reaching zero.
    if (node)
        node->retain();
    if (m_pNotificationNode)
        m_pNotificationNode->release();
    m_pNotificationNode = node;
}

// --- caches and shutdown ----------------------------------------------------------------------

void CCDirector::purgeCachedData()
{
    CCPurgeList::trimAll();
}

void CCDirector::shutDown()
{
    // Timers and touch handlers go first, so neither can call into scenes that are being taken
    // apart.
    m_pScheduler->unscheduleEverything();
    m_pTouchDispatcher->removeAllHandlers();

    if (m_pRunningScene) {
        // Only the running scene gets exit and cleanup calls; scenes waiting lower in the stack
        // are simply dropped with it.
        m_pRunningScene->onSceneExit();
        m_pRunningScene->cleanup();
        m_pRunningScene->release();
    }
    m_pRunningScene = nullptr;
    m_pNextScene = nullptr;

    m_pobScenesStack->removeAllObjects();
    stopFrameLoop();

    CC_SAFE_RELEASE_NULL(m_pStatsDisplay);
    releaseAndClear(m_pNotificationNode);
    m_pProjectionDelegate = nullptr;
    m_bRasterizesFrames = true;
    m_bPictureStale = false;

    // The engine's caches, most dependent first.
    CCPurgeList::purgeAll();
    CCRenderContext::setContentScaleFactor(1.0f);
    ccGLStateInvalidate();

    CCEGLViewProtocol* view = m_pobOpenGLView;
    // Cleared before the view is closed, so updateWindowSize returns early if closing triggers a
    // layout while the director still counts as initialised.
    m_pobOpenGLView = nullptr;
    if (view) {
        // The dispatcher is released below; the view must not keep it.
        view->setTouchDelegate(nullptr);
        view->closeView();
    }

    // Everything else the director retains goes too; the next sharedDirector
    // call builds a fresh director state.
    if (m_pAccelerometer)
        m_pAccelerometer->registerDelegate(nullptr);
    // A second pass, for whatever was scheduled since the first one, for instance by a scene's
    // exit code.
    m_pScheduler->unscheduleEverything();
    m_pScheduler->release();
    m_pScheduler = nullptr;
    // A node with a running action retains the manager that retains it:
    // nodes off the stage (a transition's scenes, a file whose timeline was
    // left playing) would otherwise keep each other alive.
    m_pActionManager->removeAllActions();
    m_pActionManager->release();
    m_pActionManager = nullptr;
    m_pTouchDispatcher->release();
    m_pTouchDispatcher = nullptr;
    m_pKeypadDispatcher->release();
    m_pKeypadDispatcher = nullptr;
    delete m_pAccelerometer;
    m_pAccelerometer = nullptr;
    m_pobScenesStack->release();
    m_pobScenesStack = nullptr;
    // From here hasSharedDirector is false, so the frame, layout and keypad hooks do nothing, and
    // the next sharedDirector call runs init.
    m_bInitialised = false;
    // Last, so that objects autoreleased into this pool during the teardown are let go as well.
    CCAutoreleasePoolStack::sharedPoolStack()->popPool();
}

}  // namespace engine
