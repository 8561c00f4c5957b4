#pragma once

#include <cstdint>

#include "engine/base/CCGeometry.h"

namespace engine {
class CCNode;
}

// How a panel makes room for an on-screen keyboard while one of its fields
// takes the keys: while any of its fields is being edited the panel stands
// its share of the window's height above its rest position, or less where
// its frame (its largest picture smaller than the window) would leave the
// window's top, and a second node (an account panel's title) an eighth above
// its own; each no further than the keyboard reaches (hgKeyboardRise), so on
// the desktop, whose keyboard covers nothing, neither moves. When the last
// edit ends both go back to rest. The rest positions are taken once, when
// the first edit begins: moving from one field to the next ends one edit
// before the next begins, while the panel is still up, so taking them again
// then would raise the panel one more step each time.
class EditSlide {
public:
    static constexpr float kSlideSeconds = 0.1f;

    // `share`: the part of the window's height the panel rises, where there
    // is room.
    explicit EditSlide(float share = 0.2f) : m_share(share) { }

    // `title` may be null.
    void begin(engine::CCNode* panel, engine::CCNode* title = nullptr);
    // An end without a begin (a field closed twice) changes nothing.
    void end(engine::CCNode* panel, engine::CCNode* title = nullptr);
    // The panel leaves while a field is still being edited (its keyboard is
    // taken away without an end): the title, which stays, goes back to rest
    // at once.
    void leave(engine::CCNode* title);
    int32_t editingCount() const { return m_editing; }

private:
    float m_share;
    int32_t m_editing = 0;
    // The edits under way raised the panel (a keyboard covers the window).
    bool m_raised = false;
    bool m_panelRestKnown = false;
    bool m_titleRestKnown = false;
    engine::CCPoint m_panelRest;
    engine::CCPoint m_titleRest;
};
