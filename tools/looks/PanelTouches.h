#pragma once

#include "engine/base/CCGeometry.h"

namespace engine {
class CCNode;
}  // namespace engine

// Where a tap on the screen goes while a panel is open: given to the
// panel's own touch handlers in the dispatcher's order, and told (without
// the touch) for every other handler, so that a tap that passes through the
// panel to what lies behind it is found.
class PanelTouches {
public:
    explicit PanelTouches(engine::CCNode* panel) : m_panel(panel) { }

    // The first handler that is not the panel's and would take a touch at
    // `at` before one of the panel's swallows it, or that the touches nobody
    // swallowed reach. Null when the panel holds it.
    engine::CCNode* reachedBehind(const engine::CCPoint& at) const;

    // The handler inside the scrolling list `list` (a list or the pages)
    // that would take a press at `at` before the list is asked and swallow
    // it, so that a drag starting there never moves the list (a plain menu
    // in a row: the rows' menus register after their list, and among equal
    // priorities the later one is asked first). Null when the list hears it.
    static engine::CCNode* takenFromList(engine::CCNode* list, const engine::CCPoint& at);

private:
    static bool wouldTake(engine::CCNode* node, const engine::CCPoint& at);
    static bool showsAt(engine::CCNode* node, const engine::CCPoint& at);

    engine::CCNode* m_panel;
};
