#ifndef ENGINE_SCENE_CCTOUCHDELEGATEPROTOCOL_H
#define ENGINE_SCENE_CCTOUCHDELEGATEPROTOCOL_H

#include "engine/base/CCGeometry.h"

namespace engine {

class CCTouch;
class CCSet;
class CCEvent;  // never defined: the event argument is always null

// Receiver of touches from the touch dispatcher. A targeted registration
// gets the single-touch operations, a standard one the set operations.
// Every delegate must also be a CCObject: its handler retains it.
class CCTouchDelegate {
public:
    virtual ~CCTouchDelegate() = default;

    // Return true to claim the touch: its moves and its end follow.
    virtual bool touchBegan(CCTouch* touch, CCEvent* event)
    {
        (void)touch;
        (void)event;
        return false;
    }
    virtual void touchMoved(CCTouch* touch, CCEvent* event)
    {
        (void)touch;
        (void)event;
    }
    virtual void touchEnded(CCTouch* touch, CCEvent* event)
    {
        (void)touch;
        (void)event;
    }
    virtual void touchCancelled(CCTouch* touch, CCEvent* event)
    {
        (void)touch;
        (void)event;
    }

    virtual void touchesBegan(CCSet* touches, CCEvent* event)
    {
        (void)touches;
        (void)event;
    }
    virtual void touchesMoved(CCSet* touches, CCEvent* event)
    {
        (void)touches;
        (void)event;
    }
    virtual void touchesEnded(CCSet* touches, CCEvent* event)
    {
        (void)touches;
        (void)event;
    }
    virtual void touchesCancelled(CCSet* touches, CCEvent* event)
    {
        (void)touches;
        (void)event;
    }

    // A mouse wheel turned over `at` (GL points): `dx` to the right, `dy`
    // away from the player, in notches (fractions for a smooth wheel).
    // True takes the turn: the handlers asked after this one hear nothing
    // of it. Targeted registrations are asked, in the touches' order.
    virtual bool wheelTurned(const CCPoint& at, float dx, float dy)
    {
        (void)at;
        (void)dx;
        (void)dy;
        return false;
    }
};

}  // namespace engine

#endif
