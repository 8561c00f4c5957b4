#ifndef ENGINE_UI_CCCONTROL_H
#define ENGINE_UI_CCCONTROL_H

#include <cstdint>

#include "engine/base/CCGeometry.h"
#include "engine/render/CCProtocols.h"
#include "engine/render/ccTypes.h"
#include "engine/scene/CCLayer.h"
#include "engine/ui/CCInvocation.h"

namespace engine {

class CCArray;
class CCDictionary;
class CCTouch;

namespace extension {

// A control's state: one value at a time, not a mask. "Selected" is a flag
// of its own.
enum ControlState { Normal = 1, Pressed = 2, Disabled = 4 };

// Base of the touch controls: a layer with a state, enabled / selected /
// pressed flags and, per control event, the handlers that want to hear of
// it. It registers as a targeted handler that swallows what it claims, at a
// priority of its own, and passes colour and opacity on to its children.
class CCControl : public CCLayer, public CCRGBAProtocol {
public:
    // The states as members too, so code and scripts may write
    // CCControl::Pressed.
    using ControlState = extension::ControlState;
    static constexpr ControlState Normal = extension::Normal;
    static constexpr ControlState Pressed = extension::Pressed;
    static constexpr ControlState Disabled = extension::Disabled;

    // Bits of an event mask; bits above ValueChanged are ignored everywhere.
    enum ControlEvent : unsigned int {
        PressDown = 1u << 0,
        DragInside = 1u << 1,
        DragOutside = 1u << 2,
        DragEnter = 1u << 3,
        DragExit = 1u << 4,
        ReleaseInside = 1u << 5,
        ReleaseOutside = 1u << 6,
        Cancel = 1u << 7,
        ValueChanged = 1u << 8,
    };
    static const int kControlEventBits = 9;

    CCControl();
    ~CCControl() override;

    void onSceneEnter() override;
    void onSceneExit() override;
    // Targeted and swallowing, at the control's priority as it is now: a
    // priority set while on the scene counts from the next entry.
    void registerTouchHandler() override;

    // --- colour (also handed to every child that takes it) ----------------------
    uint8_t getOpacity() override { return m_cOpacity; }
    void setOpacity(uint8_t opacity) override;
    const ccColor3B& getColor() override { return m_tColor; }
    void setColor(const ccColor3B& color) override;
    bool isOpacityModifyRGB() override { return m_bOpacityModifyRGB; }
    void setOpacityModifyRGB(bool value) override;

    virtual int getHandlerPriority() { return m_nDefaultTouchPriority; }
    virtual void setHandlerPriority(int priority) { m_nDefaultTouchPriority = priority; }

    virtual ControlState currentState() { return m_eState; }
    // Normal when enabled, Disabled otherwise, whatever the state was.
    virtual void setEnabledState(bool enabled);
    virtual bool isEnabledState() { return m_bEnabled; }
    // Neither of these touches the state.
    virtual void setSelectedState(bool selected);
    virtual bool isSelectedState() { return m_bSelected; }
    virtual void setPressedState(bool pressed);
    virtual bool isPressedState() { return m_bPressed; }

    // Called after every change that may alter how the control looks.
    virtual void layoutContents() { }

    // Enabled, not selected, not pressed, priority 1, an empty handler table.
    // Touch stays off: subclasses switch it on.
    bool init() override;

    // Calls, bit by bit from the lowest, every handler registered for the bit
    // in the order they were added, with this control as the sender.
    virtual void dispatchControlEvents(unsigned int controlEvents);
    // One entry per bit of the mask; the same pair added twice fires twice.
    virtual void addHandlerForControlEvents(
        CCObject* target, ControlHandler handler, unsigned int controlEvents);
    // A null target matches every target and a null handler every handler.
    virtual void removeHandlerForControlEvents(
        CCObject* target, ControlHandler handler, unsigned int controlEvents);
    // Whether that handler is registered for the event bit, on any target.
    bool hasHandlerForControlEvent(ControlHandler handler, unsigned int controlEvent) const;

    virtual CCPoint touchPointInNode(CCTouch* touch);
    // Whether the touch lies on the control's bounding box, edges included.
    // Visibility does not matter.
    virtual bool containsTouch(CCTouch* touch);

protected:
    // The list of one event bit, made (empty) when there is none yet.
    CCArray* handlersForEvent(unsigned int controlEvent);
    // The touch's location in the space of the control's parent.
    CCPoint touchPointInParent(CCTouch* touch);

    uint8_t m_cOpacity = 0;
    ccColor3B m_tColor = {0, 0, 0};
    bool m_bOpacityModifyRGB = false;
    int m_nDefaultTouchPriority = 0;
    ControlState m_eState = Normal;
    bool m_bEnabled = false;
    bool m_bSelected = false;
    bool m_bPressed = false;
    CCDictionary* m_pDispatchTable = nullptr;
};

// The node's bounding box; an empty rectangle for no node.
CCRect boxOf(CCNode* node);
// The smallest rectangle holding both.
CCRect unionRect(const CCRect& a, const CCRect& b);

}  // namespace extension
}  // namespace engine

#endif
