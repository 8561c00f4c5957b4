/*
 * Maps between the frame and the design resolution, and turns platform touches into tracked touch
 * objects for one delegate. The frame size, design size and policy yield two scales and a centred
 * viewport rectangle, which the viewport, scissor and touch conversions then share, so a size
 * change has to pass through applyResolutionPolicy before they agree again. A touch takes a slot
 * when it begins, is updated in place while it moves and gives the slot up when it ends or is
 * cancelled. This tracking and the active view pointer are shared by the whole process, not held
 * per view.
 */
#include "engine/platform/CCEGLViewProtocol.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <GLES2/gl2.h>

#include "engine/base/CCSet.h"
#include "engine/base/CCShellHooks.h"
#include "engine/platform/CCTouch.h"

namespace engine {

namespace {

// Missing arrays count as no touches at all.
int usableCount(int count, const intptr_t ids[], const float xs[], const float ys[])
{
    if (count <= 0 || ids == nullptr || xs == nullptr || ys == nullptr) {
        return 0;
    }
    return count;
}

// Process-wide touch tracking: a slot holds the creation reference of its
// touch; the table maps a platform identity to its slot.
struct TouchState {
    CCTouch* slots[CC_MAX_TOUCHES] = {};
    // Bit i is set while slot i is taken. This mask, the slots and the id table change together,
    // so code that clears one has to clear the others.
    unsigned int inUse = 0;
    std::unordered_map<intptr_t, int> slotOfId;
};

TouchState& touchState()
{
    static TouchState s;
    return s;
}

// Claims the lowest clear bit: with inUse at binary 00101, slot 1 is returned and the mask becomes
// 00111. Returns -1 once all CC_MAX_TOUCHES slots are taken.
int takeFreeSlot()
{
    TouchState& s = touchState();
    for (int i = 0; i < CC_MAX_TOUCHES; ++i) {
        if ((s.inUse & (1u << i)) == 0) {
            s.inUse |= 1u << i;
            return i;
        }
    }
    return -1;
}

CCEGLViewProtocol* s_activeView = nullptr;

}  // namespace

CCEGLViewProtocol::CCEGLViewProtocol()
    : m_pDelegate(nullptr),
      m_fScaleX(1.0f),
      m_fScaleY(1.0f),
      m_eResolutionPolicy(kResolutionUnKnown),
      m_bIsRetinaEnabled(false)
{
    m_szViewName[0] = '\0';
    s_activeView = this;
}

CCEGLViewProtocol::~CCEGLViewProtocol()
{
    // A view destroyed after a newer one was made must not clear the newer one's registration.
    if (s_activeView == this) {
        s_activeView = nullptr;
    }
}

CCEGLViewProtocol* CCEGLViewProtocol::activeView()
{
    return s_activeView;
}

const CCSize& CCEGLViewProtocol::getSize() const
{
    return m_obDesignResolutionSize;
}

const CCSize& CCEGLViewProtocol::getFrameSize() const
{
    return m_obScreenSize;
}

// Scales, policy and viewport rectangle keep their old values here; a following
// setDesignResolutionSize recomputes them.
void CCEGLViewProtocol::setFrameSize(float width, float height)
{
    m_obScreenSize.setDimensions(width, height);
    m_obDesignResolutionSize.setDimensions(width, height);
}

void CCEGLViewProtocol::updateFrameSize(float width, float height)
{
    m_obScreenSize.setDimensions(width, height);
    if (m_eResolutionPolicy == kResolutionUnKnown || m_obDesignResolutionSize.width == 0.0f ||
        m_obDesignResolutionSize.height == 0.0f) {
        m_obDesignResolutionSize.setDimensions(width, height);
        return;
    }
    applyResolutionPolicy();
}

CCSize CCEGLViewProtocol::getVisibleSize() const
{
    // Only this policy crops, so only here does the visible part differ from the design area. A
    // 1000 x 600 frame with a 500 x 400 design has scale 2, giving a visible size of 500 x 300 and
    // a visible origin of (0, 50).
    if (m_eResolutionPolicy == kResolutionNoBorder) {
        return CCSize(m_obScreenSize.width / m_fScaleX, m_obScreenSize.height / m_fScaleY);
    }
    return m_obDesignResolutionSize;
}

CCPoint CCEGLViewProtocol::getVisibleOrigin() const
{
    if (m_eResolutionPolicy == kResolutionNoBorder) {
        return CCPoint((m_obDesignResolutionSize.width - m_obScreenSize.width / m_fScaleX) / 2.0f,
            (m_obDesignResolutionSize.height - m_obScreenSize.height / m_fScaleY) / 2.0f);
    }
    return CCPoint(0.0f, 0.0f);
}

void CCEGLViewProtocol::setDesignResolutionSize(float width, float height, ResolutionPolicy policy)
{
    if (width == 0.0f || height == 0.0f) {
        return;
    }
    m_obDesignResolutionSize.setDimensions(width, height);
    m_eResolutionPolicy = policy;
    applyResolutionPolicy();
    // Called after the scales and viewport are recomputed, so the hook reads the new values from
    // the view.
    const auto& notify = ccShellHooks().designResolutionChanged;
    if (notify) {
        notify(this);
    }
}

void CCEGLViewProtocol::applyResolutionPolicy()
{
    float w = m_obDesignResolutionSize.width;
    float h = m_obDesignResolutionSize.height;
    // Guards the divisions below; the previous scales and viewport stay in force.
    if (w == 0.0f || h == 0.0f) {
        return;
    }
    m_fScaleX = m_obScreenSize.width / w;
    m_fScaleY = m_obScreenSize.height / h;
    // For a 1000 x 600 frame and a 500 x 400 design the raw scales are 2 and 1.5. Show-all takes
    // 1.5, a 750 x 600 viewport at (125, 0); no-border takes 2, a 1000 x 800 viewport at (0,
    // -100), whose negative origin pushes the cropped part off the frame.
    if (m_eResolutionPolicy == kResolutionShowAll) {
        m_fScaleX = m_fScaleY = std::min(m_fScaleX, m_fScaleY);
    } else if (m_eResolutionPolicy == kResolutionNoBorder) {
        m_fScaleX = m_fScaleY = std::max(m_fScaleX, m_fScaleY);
    }
    float viewW = w * m_fScaleX;
    float viewH = h * m_fScaleY;
    m_obViewPortRect.setOriginAndSize(
        (m_obScreenSize.width - viewW) / 2.0f, (m_obScreenSize.height - viewH) / 2.0f, viewW, viewH);
}

void CCEGLViewProtocol::setTouchDelegate(EGLTouchDelegate* delegate)
{
    m_pDelegate = delegate;
}

bool CCEGLViewProtocol::setContentScaleFactor(float factor)
{
    // Replaces both scales without touching the viewport rectangle, and lasts only until the
    // policy is next applied.
    m_fScaleX = m_fScaleY = factor;
    return false;
}

void CCEGLViewProtocol::setViewPortInPoints(float x, float y, float w, float h)
{
    glViewport(static_cast<GLint>(x * m_fScaleX + m_obViewPortRect.origin.x),
        static_cast<GLint>(y * m_fScaleY + m_obViewPortRect.origin.y), static_cast<GLsizei>(w * m_fScaleX),
        static_cast<GLsizei>(h * m_fScaleY));
}

void CCEGLViewProtocol::setScissorInPoints(float x, float y, float w, float h)
{
    glScissor(static_cast<GLint>(x * m_fScaleX + m_obViewPortRect.origin.x),
        static_cast<GLint>(y * m_fScaleY + m_obViewPortRect.origin.y), static_cast<GLsizei>(w * m_fScaleX),
        static_cast<GLsizei>(h * m_fScaleY));
}

bool CCEGLViewProtocol::supportsRetina()
{
    return false;
}

CCPoint CCEGLViewProtocol::convertViewPoint(float x, float y) const
{
    // The viewport is centred, so its y offset is the same measured from the top as from the
    // bottom. With show-all on a 1000 x 600 frame and a 500 x 400 design, view point (500, 300)
    // becomes (375, 300) here and (250, 200) after division by 1.5, the design centre.
    float dx = x - m_obViewPortRect.origin.x;
    float dy = y - m_obViewPortRect.origin.y;
    if (m_bIsRetinaEnabled) {
        return CCPoint(dx, dy);
    }
    // A view without a frame has zero scales; do not turn touches into infinities.
    float sx = m_fScaleX != 0.0f ? m_fScaleX : 1.0f;
    float sy = m_fScaleY != 0.0f ? m_fScaleY : 1.0f;
    return CCPoint(dx / sx, dy / sy);
}

void CCEGLViewProtocol::dispatchTouchesBegan(
    int count, const intptr_t ids[], const float xs[], const float ys[])
{
    count = usableCount(count, ids, xs, ys);
    TouchState& s = touchState();
    CCSet* set = new CCSet();
    for (int i = 0; i < count; ++i) {
        // An identity already tracked keeps its touch and slot; a repeated begin is ignored.
        if (s.slotOfId.count(ids[i]) != 0) {
            continue;
        }
        int slot = takeFreeSlot();
        // With every slot taken the touch gets no table entry, so its later moves and end are
        // skipped as unknown.
        if (slot < 0) {
            continue;
        }
        CCTouch* touch = new CCTouch();
        s.slots[slot] = touch;
        CCPoint p = convertViewPoint(xs[i], ys[i]);
        touch->setTouchInfo(slot, p.x, p.y);
        s.slotOfId[ids[i]] = slot;
        set->addObject(touch);
    }
    if (set->count() > 0 && m_pDelegate != nullptr) {
        m_pDelegate->dispatchTouchesBegan(set, nullptr);
    }
    set->release();
}

void CCEGLViewProtocol::dispatchTouchesMoved(
    int count, const intptr_t ids[], const float xs[], const float ys[])
{
    count = usableCount(count, ids, xs, ys);
    TouchState& s = touchState();
    CCSet* set = new CCSet();
    bool broken = false;
    for (int i = 0; i < count; ++i) {
        auto it = s.slotOfId.find(ids[i]);
        if (it == s.slotOfId.end()) {
            continue;
        }
        CCTouch* touch = s.slots[it->second];
        if (touch == nullptr) {
            // A table entry without a touch means the tracking is inconsistent, so the whole move
            // is withheld, although touches handled earlier in the loop already have their new
            // positions.
            broken = true;
            break;
        }
        CCPoint p = convertViewPoint(xs[i], ys[i]);
        touch->setTouchInfo(it->second, p.x, p.y);
        set->addObject(touch);
    }
    if (!broken && set->count() > 0 && m_pDelegate != nullptr) {
        m_pDelegate->dispatchTouchesMoved(set, nullptr);
    }
    set->release();
}

void CCEGLViewProtocol::endTouches(
    int count, const intptr_t ids[], const float xs[], const float ys[], bool cancelled)
{
    count = usableCount(count, ids, xs, ys);
    TouchState& s = touchState();
    CCSet* set = new CCSet();
    for (int i = 0; i < count; ++i) {
        auto it = s.slotOfId.find(ids[i]);
        if (it == s.slotOfId.end()) {
            continue;
        }
        int slot = it->second;
        CCTouch* touch = s.slots[slot];
        if (touch == nullptr) {
            break;
        }
        CCPoint p = convertViewPoint(xs[i], ys[i]);
        touch->setTouchInfo(slot, p.x, p.y);
        set->addObject(touch);
        // Gives up the slot's creation reference. The touch has to be in the set before this,
        // because the set must keep it alive until the delegate has been called.
        touch->release();
        s.slots[slot] = nullptr;
        s.inUse &= ~(1u << slot);
        // The slot and identity are free before the delegate runs, and the same identity listed
        // twice in one call is found only the first time.
        s.slotOfId.erase(it);
    }
    // Delivered also when empty: the receiver learns that the phase ended.
    if (m_pDelegate != nullptr) {
        if (cancelled) {
            m_pDelegate->dispatchTouchesCancelled(set, nullptr);
        } else {
            m_pDelegate->dispatchTouchesEnded(set, nullptr);
        }
    }
    set->release();
}

void CCEGLViewProtocol::dispatchTouchesEnded(
    int count, const intptr_t ids[], const float xs[], const float ys[])
{
    endTouches(count, ids, xs, ys, false);
}

void CCEGLViewProtocol::dispatchTouchesCancelled(
    int count, const intptr_t ids[], const float xs[], const float ys[])
{
    endTouches(count, ids, xs, ys, true);
}

void CCEGLViewProtocol::dispatchWheel(float x, float y, float dx, float dy)
{
    if (m_pDelegate == nullptr || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(dx) ||
        !std::isfinite(dy) || (dx == 0.0f && dy == 0.0f))
        return;
    // Converted as a touch's location is, so a handler compares it with
    // touch locations and node boxes alike.
    CCTouch probe;
    const CCPoint p = convertViewPoint(x, y);
    // Slots number from 0, so -1 cannot match a tracked touch; the probe never enters the slot
    // table and serves only for its getLocation conversion.
    probe.setTouchInfo(-1, p.x, p.y);
    m_pDelegate->dispatchWheel(probe.getLocation(), dx, dy);
}

// Afterwards a move for an old identity is ignored, while an end still reaches the delegate as an
// empty set.
void CCEGLViewProtocol::resetTouches()
{
    TouchState& s = touchState();
    for (CCTouch*& touch : s.slots) {
        if (touch != nullptr) {
            touch->release();
            touch = nullptr;
        }
    }
    s.inUse = 0;
    s.slotOfId.clear();
}

unsigned int CCEGLViewProtocol::touchSlotsInUse()
{
    return touchState().inUse;
}

}  // namespace engine
