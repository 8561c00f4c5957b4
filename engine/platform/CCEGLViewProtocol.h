#ifndef ENGINE_BASE_CCEGLVIEWPROTOCOL_H
#define ENGINE_BASE_CCEGLVIEWPROTOCOL_H

#include <cstdint>

#include "engine/base/CCGeometry.h"

namespace engine {

class CCSet;
class CCEvent;

enum ResolutionPolicy {
    // Scale x and y kept apart: the design area is stretched over the frame.
    kResolutionExactFit = 0,
    // Both the larger: the design area covers the frame and is cropped.
    kResolutionNoBorder = 1,
    // Both the smaller: the whole design area shows, with borders.
    kResolutionShowAll = 2,
    kResolutionUnKnown = 3,
};

// Receiver of the GL view's touch sets (the touch dispatcher). The event is
// always null.
class EGLTouchDelegate {
public:
    virtual void dispatchTouchesBegan(CCSet* touches, CCEvent* event) = 0;
    virtual void dispatchTouchesMoved(CCSet* touches, CCEvent* event) = 0;
    virtual void dispatchTouchesEnded(CCSet* touches, CCEvent* event) = 0;
    virtual void dispatchTouchesCancelled(CCSet* touches, CCEvent* event) = 0;
    // A mouse wheel turned over `at` (GL points); see the view's dispatchWheel.
    virtual void dispatchWheel(const CCPoint& at, float dx, float dy)
    {
        (void)at;
        (void)dx;
        (void)dy;
    }
    virtual ~EGLTouchDelegate() = default;
};

// At most this many touches are tracked at once.
constexpr int CC_MAX_TOUCHES = 5;

// The engine's picture of the screen: frame size in points, the design
// resolution the game lays out in, the policy and the scales and viewport
// that map one onto the other. Turns raw touches into CCTouch objects in
// design points. Touch tracking is process-wide: one GL view exists.
class CCEGLViewProtocol {
public:
    CCEGLViewProtocol();
    virtual ~CCEGLViewProtocol();

    virtual void closeView() = 0;
    virtual bool isViewReady() = 0;
    virtual void presentBuffer() = 0;
    virtual void setKeyboardVisible(bool visible) = 0;
    // How far up from the view's bottom (view points) the keyboard covers
    // while it shows; 0 where it covers none of the view.
    virtual float getKeyboardHeight() const { return 0.0f; }

    // The design resolution size.
    virtual const CCSize& getSize() const;
    virtual const CCSize& getFrameSize() const;
    // Frame size and design resolution size both become (width, height).
    virtual void setFrameSize(float width, float height);
    virtual CCSize getVisibleSize() const;
    virtual CCPoint getVisibleOrigin() const;
    // Does nothing when width or height is 0.
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    virtual void setTouchDelegate(EGLTouchDelegate* delegate);
    virtual bool setContentScaleFactor(float factor);
    // glViewport / glScissor of a rectangle in design points.
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    virtual void setScissorInPoints(float x, float y, float w, float h);
    virtual bool supportsRetina();

    // Raw touches: platform identities and positions in view points, origin
    // top left.
    virtual void dispatchTouchesBegan(int count, const intptr_t ids[], const float xs[], const float ys[]);
    virtual void dispatchTouchesMoved(int count, const intptr_t ids[], const float xs[], const float ys[]);
    virtual void dispatchTouchesEnded(int count, const intptr_t ids[], const float xs[], const float ys[]);
    virtual void dispatchTouchesCancelled(
        int count, const intptr_t ids[], const float xs[], const float ys[]);
    // A mouse wheel turned with the pointer at (x, y), view points: `dx`
    // notches to the right, `dy` away from the player. Handed to the touch
    // delegate at the point in GL points, as a touch there would have it.
    virtual void dispatchWheel(float x, float y, float dx, float dy);

    const CCRect& getViewPortRect() const { return m_obViewPortRect; }
    float getScaleX() const { return m_fScaleX; }
    float getScaleY() const { return m_fScaleY; }
    bool isRetinaEnabled() const { return m_bIsRetinaEnabled; }
    ResolutionPolicy getResolutionPolicy() const { return m_eResolutionPolicy; }
    EGLTouchDelegate* getTouchDelegate() const { return m_pDelegate; }

    // The platform view laid out to a new frame size (points): the design
    // resolution policy is applied again; without one the design size follows.
    void updateFrameSize(float width, float height);

    // The view point (x, y) in design points.
    CCPoint convertViewPoint(float x, float y) const;

    // The view made last and not yet destroyed, or null.
    static CCEGLViewProtocol* activeView();
    // Ends tracking of every touch without telling anyone (view closed).
    static void resetTouches();
    // Slots in use, one bit per slot.
    static unsigned int touchSlotsInUse();

protected:
    void applyResolutionPolicy();
    void endTouches(int count, const intptr_t ids[], const float xs[], const float ys[], bool cancelled);

    EGLTouchDelegate* m_pDelegate;
    CCSize m_obScreenSize;
    CCSize m_obDesignResolutionSize;
    CCRect m_obViewPortRect;
    char m_szViewName[50];
    float m_fScaleX;
    float m_fScaleY;
    ResolutionPolicy m_eResolutionPolicy;
    bool m_bIsRetinaEnabled;
};

}  // namespace engine

#endif
