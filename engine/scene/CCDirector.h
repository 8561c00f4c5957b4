#pragma once

#include <cstdint>

#include "engine/base/CCGeometry.h"
#include "engine/base/CCObject.h"
#include "engine/base/TypeInfo.h"
#include "engine/render/CCRenderContext.h"

namespace engine {

class CCAccelerometer;
class CCActionManager;
class CCArray;
class CCEGLViewProtocol;
class CCKeypadDispatcher;
class CCNode;
class CCScene;
class CCScheduler;
class CCStatsDisplayNode;
class CCTouchDispatcher;

// Projection kinds.
enum ccDirectorProjection {
    kCCDirectorProjection2D = 0,
    kCCDirectorProjection3D = 1,
    kCCDirectorProjectionCustom = 2,
    kCCDirectorProjectionDefault = kCCDirectorProjection3D,
};

// Supplies the matrices of the custom projection.
class CCProjectionDelegate {
public:
    virtual ~CCProjectionDelegate() = default;
    virtual void applyProjection() = 0;
};

// The singleton that runs the engine: owns the scheduler, the action
// manager, both dispatchers and the accelerometer front; holds the GL view,
// the window sizes, the content scale factor and the projection; keeps the
// scene stack and switches scenes between frames.
class CCDirector : public CCObject, public TypeInfo {
public:
    // The one director (a CCDisplayLinkDirector); the first call runs init.
    static CCDirector* sharedDirector();
    // True once sharedDirector has made the director, until the process ends.
    static bool hasSharedDirector();

    CCDirector();
    ~CCDirector() override;

    virtual bool init();
    uint32_t typeHash() const override;

    // Frame loop, implemented by the display-link director.
    virtual void setAnimationInterval(double seconds) = 0;
    virtual void stopFrameLoop() = 0;
    virtual void startFrameLoop() = 0;
    virtual void runFrame() = 0;

    virtual CCScheduler* getScheduler() const { return m_pScheduler; }
    virtual void setScheduler(CCScheduler* scheduler);
    virtual CCActionManager* getActionManager() const { return m_pActionManager; }
    virtual void setActionManager(CCActionManager* manager);
    virtual CCTouchDispatcher* getTouchDispatcher() const { return m_pTouchDispatcher; }
    virtual void setTouchDispatcher(CCTouchDispatcher* dispatcher);
    virtual CCKeypadDispatcher* getKeypadDispatcher() const { return m_pKeypadDispatcher; }
    virtual void setKeypadDispatcher(CCKeypadDispatcher* dispatcher);
    virtual CCAccelerometer* getAccelerometer() const { return m_pAccelerometer; }
    // Deletes the old front and keeps the new one.
    virtual void setAccelerometer(CCAccelerometer* accelerometer);

    // --- view and geometry --------------------------------------------------
    CCEGLViewProtocol* getOpenGLView() const { return m_pobOpenGLView; }
    // Attaches the view (once; it is not reference counted).
    void setOpenGLView(CCEGLViewProtocol* view);

    const CCSize& getWinSize() const { return m_obWinSizeInPoints; }
    const CCSize& getWinSizeInPixels() const { return m_obWinSizeInPixels; }
    CCSize getVisibleSize() const;
    CCPoint getVisibleOrigin() const;
    // Flips y between the view's top-left origin and GL's bottom-left one.
    CCPoint convertToGL(const CCPoint& point) const;
    CCPoint convertToUI(const CCPoint& point) const;
    float getZEye() const;

    float getContentScaleFactor() const { return m_fContentScaleFactor; }
    void changeContentScale(float factor);
    bool enableRetinaDisplay(bool enabled);
    bool isContentScaleSupported() const { return m_bIsContentScaleSupported; }
    // The view laid out again: window sizes and projection follow it.
    void updateWindowSize();

    ccDirectorProjection getProjection() const { return m_eProjection; }
    void setProjection(ccDirectorProjection kind);
    CCProjectionDelegate* getProjectionDelegate() const { return m_pProjectionDelegate; }
    // Not retained; the custom projection calls it.
    void setProjectionDelegate(CCProjectionDelegate* delegate) { m_pProjectionDelegate = delegate; }
    void setDepthTest(bool on);
    void applyDefaultGLState();

    // --- scenes -------------------------------------------------------------
    CCScene* getRunningScene() const { return m_pRunningScene; }
    CCScene* getNextScene() const { return m_pNextScene; }
    unsigned int getSceneStackCount() const;
    bool getSendCleanupToScene() const { return m_bSendCleanupToScene; }

    void runWithScene(CCScene* scene);
    void pushScene(CCScene* scene);
    // Replaces the top of the stack; with an empty stack it behaves as
    // pushScene (there is nothing to replace).
    void replaceScene(CCScene* scene);
    // Removes the top; the director ends at the next frame when none is left.
    void popScene();
    // Ends the director at the next frame: the scenes, the dispatchers, the
    // scheduler and everything else it retains are released, the engine's
    // caches are purged; the next sharedDirector call starts afresh.
    void end();
    void endToLua() { end(); }
    bool isPurgePending() const { return m_bPurgeDirectorInNextLoop; }

    // --- timing -------------------------------------------------------------
    double getAnimationInterval() const { return m_dAnimationInterval; }
    bool isPaused() const { return m_bPaused; }
    void pause();
    void resume();
    unsigned int getTotalFrames() const { return m_uTotalFrames; }
    // Seconds spent drawing frames so far: visiting the scene and the
    // notification node, and presenting (which, headless, waits for the
    // frame to be drawn). The scheduler's update and scene switches are not
    // drawing.
    double getDrawingSeconds() const { return m_dDrawingSeconds; }
    float getDeltaTime() const { return m_fDeltaTime; }
    void setNextDeltaTimeZero(bool zero) { m_bNextDeltaTimeZero = zero; }
    float getFrameRate() const { return m_fFrameRate; }
    float getSecondsPerFrame() const { return m_fSecondsPerFrame; }

    // --- statistics ---------------------------------------------------------
    bool isDisplayStats() const { return m_bDisplayStats; }
    void setDisplayStats(bool display);
    // The node that shows the statistics (retained; null shows none). The
    // director builds it again whenever the view or the content scale change;
    // while the statistics are hidden that waits until they are shown or a
    // label is asked for, so a start that never shows them never builds them.
    void setStatsDisplay(CCStatsDisplayNode* display);
    CCStatsDisplayNode* getStatsDisplay() const { return m_pStatsDisplay; }
    void buildStatsLabels();
    // The statistics labels, null while there is no display or labels cannot be made.
    CCNode* getFPSLabel() const;
    CCNode* getSPFLabel() const;
    CCNode* getDrawsLabel() const;

    // Drawn after the running scene, every frame.
    CCNode* getNotificationNode() const { return m_pNotificationNode; }
    void setNotificationNode(CCNode* node);

    // Frees what the caches hold but nobody uses.
    void purgeCachedData();

    // One frame: delta, scheduler step, clear, scene switch, visit, stats,
    // present.
    void renderFrame();

    // Frames whose picture nobody looks at (a headless run stepping time by
    // hand) may leave out the pixels: with rasterizing off, a frame still
    // steps the scheduler, switches scenes and visits every node, which
    // draws as always, but into an empty viewport, without clearing or
    // presenting; the driver still carries each frame out before the next
    // (glFinish), so that it lets go of what the frame drew with.
    // drawCurrentPicture() then draws what the last frame left, in full, for
    // whoever reads the pixels. On by default.
    void setRasterizesFrames(bool rasterizes) { m_bRasterizesFrames = rasterizes; }
    bool isRasterizingFrames() const { return m_bRasterizesFrames; }
    // Clears and draws the running scene, the notification node and the
    // statistics as they stand: no scheduler step, no scene switch, no
    // present. The picture is then in the buffer a frame draws into.
    void drawCurrentPicture();
    // True after a frame that left the pixels out, until the picture is drawn.
    bool isPictureStale() const { return m_bPictureStale; }

protected:
    // The statistics display with its labels built, null when there is none.
    CCStatsDisplayNode* builtStatsDisplay() const;
    // Lets the window shell and the GL view call the director.
    void installShellHooks();
    void measureDeltaTime();
    void switchToNextScene();
    void drawStats();
    // Visits what a frame draws: the running scene, the notification node,
    // the statistics.
    void visitPicture();
    // The director's end: everything it retains is released, the engine's
    // caches are purged and the view is closed.
    void shutDown();

    CCScheduler* m_pScheduler = nullptr;
    CCActionManager* m_pActionManager = nullptr;
    CCTouchDispatcher* m_pTouchDispatcher = nullptr;
    CCKeypadDispatcher* m_pKeypadDispatcher = nullptr;
    CCAccelerometer* m_pAccelerometer = nullptr;
    bool m_bPurgeDirectorInNextLoop = false;
    CCEGLViewProtocol* m_pobOpenGLView = nullptr;
    double m_dAnimationInterval = 1.0 / 60;
    double m_dOldAnimationInterval = 1.0 / 60;
    bool m_bDisplayStats = false;
    float m_fAccumDt = 0.0f;
    float m_fFrameRate = 0.0f;
    CCStatsDisplayNode* m_pStatsDisplay = nullptr;
    bool m_bStatsLabelsStale = false;
    bool m_bPaused = false;
    unsigned int m_uTotalFrames = 0;
    double m_dDrawingSeconds = 0.0;
    bool m_bRasterizesFrames = true;
    bool m_bPictureStale = false;
    unsigned int m_uFrames = 0;
    float m_fSecondsPerFrame = 0.0f;
    CCScene* m_pRunningScene = nullptr;
    CCScene* m_pNextScene = nullptr;
    bool m_bSendCleanupToScene = false;
    CCArray* m_pobScenesStack = nullptr;
    long m_lastUpdateSec = 0;
    int m_lastUpdateUsec = 0;
    float m_fDeltaTime = 0.0f;
    bool m_bNextDeltaTimeZero = false;
    ccDirectorProjection m_eProjection = kCCDirectorProjectionDefault;
    CCSize m_obWinSizeInPoints;
    CCSize m_obWinSizeInPixels;
    float m_fContentScaleFactor = 1.0f;
    CCNode* m_pNotificationNode = nullptr;
    CCProjectionDelegate* m_pProjectionDelegate = nullptr;
    bool m_bIsContentScaleSupported = false;
    bool m_bInitialised = false;
};

// The director whose frames are driven by the display-link driver.
class CCDisplayLinkDirector : public CCDirector {
public:
    void setAnimationInterval(double seconds) override;
    void stopFrameLoop() override;
    void startFrameLoop() override;
    // Ends the director when asked to; otherwise, unless stopped, draws one
    // frame and drains the current autorelease pool.
    void runFrame() override;
    bool isStopped() const { return m_bStopped; }

private:
    bool m_bStopped = false;
};

}  // namespace engine
