#pragma once

#include <cstdint>

#include "engine/base/CCGeometry.h"

namespace engine {
class CCNode;
}

// How an account panel makes room for an on-screen keyboard: while any of
// its fields is being edited the panel stands a fifth of the window above
// its rest position, or less where its frame would leave the window's top,
// and the title's node an eighth above its own (each no further than the
// keyboard reaches, hgKeyboardRise: on the desktop neither moves); when the
// last edit ends both go back to rest. The rest positions are taken once,
// when the first edit begins: moving from one field to the next ends one
// edit before the next begins, while the panel is still up, so taking them
// again then would raise the panel one more step each time.
class EditSlide {
public:
    static constexpr float kSlideSeconds = 0.1f;

    void begin(engine::CCNode* panel, engine::CCNode* title);
    // An end without a begin (a field closed twice) changes nothing.
    void end(engine::CCNode* panel, engine::CCNode* title);
    // The panel leaves while a field is still being edited (its keyboard is
    // taken away without an end): the title, which stays, goes back to rest
    // at once.
    void leave(engine::CCNode* title);
    int32_t editingCount() const { return m_editing; }

private:
    int32_t m_editing = 0;
    // The edits under way raised the panel (a keyboard covers the window).
    bool m_raised = false;
    bool m_panelRestKnown = false;
    bool m_titleRestKnown = false;
    engine::CCPoint m_panelRest;
    engine::CCPoint m_titleRest;
};

// The title layer's title node under an account panel's container (the title
// scene), or null.
engine::CCNode* titleNodeUnder(engine::CCNode* container);
