#pragma once

#include <cstdint>

#include "engine/base/CCGeometry.h"

namespace engine {
class CCNode;
}

// How an account panel makes room for the keyboard: when the first of its
// fields starts editing, the panel rises by a fifth of the window and the
// title's node by an eighth; when the last edit ends, both go back to where
// they stood. Editing one field after another moves them once.
class EditSlide {
public:
    static constexpr float kSlideSeconds = 0.1f;

    void begin(engine::CCNode* panel, engine::CCNode* title);
    void end(engine::CCNode* panel, engine::CCNode* title);
    int32_t editingCount() const { return m_editing; }

private:
    int32_t m_editing = 0;
    engine::CCPoint m_panelRest;
    engine::CCPoint m_titleRest;
};

// The title layer's title node under an account panel's container (the title
// scene), or null.
engine::CCNode* titleNodeUnder(engine::CCNode* container);
