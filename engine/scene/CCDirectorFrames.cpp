// The director's frames: their timing and drawing, the statistics shown
// over them, and the display-link director that runs them.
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

// --- timing -----------------------------------------------------------------------------

void CCDirector::pause()
{
    if (m_bPaused)
        return;
    m_dOldAnimationInterval = m_dAnimationInterval;
    setAnimationInterval(0.25);
    m_bPaused = true;
}

void CCDirector::resume()
{
    if (!m_bPaused)
        return;
    setAnimationInterval(m_dOldAnimationInterval);
    ccTimeValue now;
    ccGetTimeOfDay(&now, nullptr);
    m_lastUpdateSec = now.tv_sec;
    m_lastUpdateUsec = now.tv_usec;
    m_bPaused = false;
    m_fDeltaTime = 0.0f;
}

void CCDirector::measureDeltaTime()
{
    ccTimeValue now;
    ccGetTimeOfDay(&now, nullptr);
    if (m_bNextDeltaTimeZero) {
        m_fDeltaTime = 0.0f;
        m_bNextDeltaTimeZero = false;
    } else {
        const double delta = static_cast<double>(now.tv_sec - m_lastUpdateSec) +
            static_cast<double>(now.tv_usec - m_lastUpdateUsec) / 1000000.0;
        m_fDeltaTime = delta < 0.0 ? 0.0f : static_cast<float>(delta);
    }
    m_lastUpdateSec = now.tv_sec;
    m_lastUpdateUsec = now.tv_usec;
}

void CCDirector::renderFrame()
{
    measureDeltaTime();
    if (!m_bPaused)
        m_pScheduler->update(m_fDeltaTime);

    if (m_bRasterizesFrames)
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (m_pNextScene)
        switchToNextScene();

    const auto drawingStarts = std::chrono::steady_clock::now();
    if (m_bRasterizesFrames) {
        visitPicture();
    } else {
        // Every primitive falls outside an empty viewport, so the driver
        // drops it before any pixel; a render texture drawn meanwhile sets
        // its own viewport and gives this one back.
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        glViewport(0, 0, 0, 0);
        visitPicture();
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    }
    m_bPictureStale = !m_bRasterizesFrames;

    ++m_uTotalFrames;

    if (m_bRasterizesFrames) {
        if (m_pobOpenGLView)
            m_pobOpenGLView->presentBuffer();
    } else {
        // Nothing presents this frame, and presenting is what made the
        // driver carry a frame out: a software driver keeps every texture
        // and every vertex copy a frame's draws used until it has, even
        // those let go since, and left to itself catches up only at its own
        // limits (a road held 60 MB more). The frame, all of it outside the
        // viewport, is carried out at once, as a presented one is.
        glFinish();
    }
    m_dDrawingSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - drawingStarts).count();

    if (m_bDisplayStats) {
        ccTimeValue now;
        ccGetTimeOfDay(&now, nullptr);
        m_fSecondsPerFrame = static_cast<float>(static_cast<double>(now.tv_sec - m_lastUpdateSec) +
            static_cast<double>(now.tv_usec - m_lastUpdateUsec) / 1000000.0);
    }
}

void CCDirector::visitPicture()
{
    kmGLPushMatrix();
    if (m_pRunningScene)
        m_pRunningScene->visit();
    if (m_pNotificationNode)
        m_pNotificationNode->visit();
    if (m_bDisplayStats)
        drawStats();
    else
        ccDrawCallCount = 0;
    kmGLPopMatrix();
}

void CCDirector::drawCurrentPicture()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    visitPicture();
    m_bPictureStale = false;
}

// --- statistics ---------------------------------------------------------------------------

void CCDirector::setStatsDisplay(CCStatsDisplayNode* display)
{
    if (display == m_pStatsDisplay)
        return;
    CC_SAFE_RETAIN(display);
    CC_SAFE_RELEASE(m_pStatsDisplay);
    m_pStatsDisplay = display;
    buildStatsLabels();
}

void CCDirector::setDisplayStats(bool display)
{
    m_bDisplayStats = display;
    if (display && m_bStatsLabelsStale)
        buildStatsLabels();
}

// Building the labels renders text and compiles a program: work that a start
// with hidden statistics should not pay before its first frame.
void CCDirector::buildStatsLabels()
{
    if (!m_pStatsDisplay)
        return;
    if (!m_bDisplayStats) {
        m_bStatsLabelsStale = true;
        return;
    }
    m_bStatsLabelsStale = false;
    m_pStatsDisplay->rebuild(getVisibleOrigin());
}

CCStatsDisplayNode* CCDirector::builtStatsDisplay() const
{
    if (m_pStatsDisplay && m_bStatsLabelsStale) {
        CCDirector* self = const_cast<CCDirector*>(this);
        self->m_bStatsLabelsStale = false;
        self->m_pStatsDisplay->rebuild(getVisibleOrigin());
    }
    return m_pStatsDisplay;
}

CCNode* CCDirector::getFPSLabel() const
{
    CCStatsDisplayNode* display = builtStatsDisplay();
    return display ? display->getFPSLabel() : nullptr;
}

CCNode* CCDirector::getSPFLabel() const
{
    CCStatsDisplayNode* display = builtStatsDisplay();
    return display ? display->getSPFLabel() : nullptr;
}

CCNode* CCDirector::getDrawsLabel() const
{
    CCStatsDisplayNode* display = builtStatsDisplay();
    return display ? display->getDrawsLabel() : nullptr;
}

void CCDirector::drawStats()
{
    ++m_uFrames;
    m_fAccumDt += m_fDeltaTime;
    if (m_bDisplayStats && m_pStatsDisplay) {
        if (m_fAccumDt > 0.1f) {
            m_fFrameRate = static_cast<float>(m_uFrames) / m_fAccumDt;
            m_uFrames = 0;
            m_fAccumDt = 0.0f;
            m_pStatsDisplay->showFigures(m_fSecondsPerFrame, m_fFrameRate, ccDrawCallCount);
        }
        m_pStatsDisplay->visit();
    }
    ccDrawCallCount = 0;
}

// --- display-link director ----------------------------------------------------------------------

void CCDisplayLinkDirector::startFrameLoop()
{
    ccTimeValue now;
    ccGetTimeOfDay(&now, nullptr);
    m_lastUpdateSec = now.tv_sec;
    m_lastUpdateUsec = now.tv_usec;
    m_bStopped = false;
    if (CCApplication* app = CCApplication::sharedApplication())
        app->setAnimationInterval(m_dAnimationInterval);
}

void CCDisplayLinkDirector::stopFrameLoop()
{
    m_bStopped = true;
}

void CCDisplayLinkDirector::setAnimationInterval(double seconds)
{
    m_dAnimationInterval = seconds;
    if (!m_bStopped) {
        stopFrameLoop();
        startFrameLoop();
    }
}

void CCDisplayLinkDirector::runFrame()
{
    if (!m_bInitialised)
        return;
    if (m_bPurgeDirectorInNextLoop) {
        m_bPurgeDirectorInNextLoop = false;
        shutDown();
        // The next sharedDirector call starts a director as the first one
        // started: its frames run, a scene or not.
        m_bStopped = false;
        return;
    }
    if (m_bStopped)
        return;
    renderFrame();
    CCAutoreleasePoolStack::sharedPoolStack()->popPool();
}

}  // namespace engine
