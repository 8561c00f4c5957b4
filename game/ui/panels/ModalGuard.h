#pragma once

#include <map>
#include <vector>

#include "engine/input/CCTouchDelegateProtocol.h"
#include "engine/scene/CCNode.h"
#include "game/ui/text/HGTextCover.h"

class NUIHud;

namespace engine {
class CCTouch;
class CCEvent;
}  // namespace engine

// Ahead of every menu, list and control (and of the forms), behind only the
// text-entry overlay.
constexpr int kModalGuardTouchPriority = -(1 << 29);

// Keeps what lies behind an opened panel from reacting to touches on it. It
// is the panel's child and, while on the scene, the first handler asked:
// a touch on the panel's area (the whole window for a form that claims
// every touch, else wherever the panel shows a picture or a text: its
// frame, and what it draws past the frame's edge) is claimed and handed, in
// the dispatcher's order, to the panel's own handlers and to those drawn
// over the panel, as the dispatcher would hand it (a swallowing claim ends
// the round); nothing drawn under the panel sees it. A touch beside a panel
// that lies on a HUD reaches everything but the HUD's nodes drawn under the
// panel; touches beside other panels pass on untouched. Where two guarded
// panels lie under a touch, the guard of the one drawn on top takes it,
// whichever entered first; a touch beside a panel opened over another, on
// the lower one, is the lower one's guard's to hand on.
//
// A panel opened over another panel is a dialog unless it is a hub's page:
// the guard of a panel drawn over another guarded panel takes the whole
// window, as a message box's does (a tap beside the letter, on the row it
// was opened from or on the mail's ✕, does nothing), unless the panel was
// added as a page (guardPage): a page fills its hub's content area and the
// hub's tabs beside it stay live. A guard that takes the whole window hands
// a touch on to the panel's own handlers and to the panels opened over it
// (a message box, a card, the loading overlay) only: a plain node of what
// it was opened on, drawn later (a hub's bars over the page a card came
// from), lies beneath it as much as the rest.
//
// It is also the panel's cover over the text controls of what lies under it
// (HGTextCover): a control drawn under the panel and lying on the panel's
// frame (its largest picture, or the whole window for a form) hides and
// gives the keyboard up while the panel is shown.
class ModalGuard : public engine::CCNode, public engine::CCTouchDelegate, public HGTextCover {
public:
    // Gives `panel` a guard unless it has one; `wholeWindow` makes its area
    // the whole window.
    static void guard(engine::CCNode* panel, bool wholeWindow = false);
    // Gives `panel` a guard as a hub's page: over its own area only, never
    // the whole window, whatever it lies over.
    static void guardPage(engine::CCNode* panel);
    // Gives `box`, a part of a panel's own layout, a guard that takes the
    // whole window while the box shows (PanelOver.h's guardDialogBox).
    static void guardBox(engine::CCNode* box);
    static ModalGuard* guardOf(engine::CCNode* panel);

    ~ModalGuard() override;

    void onSceneEnter() override;
    void onSceneExit() override;
    bool coversText(engine::CCNode* control) const override;
    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchMoved(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchEnded(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchCancelled(engine::CCTouch* touch, engine::CCEvent* event) override;
    // The wheel over the panel's area is handed on as a touch there would
    // be, and goes no further.
    bool wheelTurned(const engine::CCPoint& at, float dx, float dy) override;

    // Whether a touch at `at` (window points) lies on the panel's area.
    bool covers(const engine::CCPoint& at) const;
    // Whether the guard takes every touch in the window: a form's or a
    // message box's, or a dialog's (a panel drawn over another guarded
    // panel, not a page).
    bool holdsWindow() const;
    // Whether it guards a box of a panel's own (guardBox) rather than a
    // panel.
    bool guardsBox() const { return m_box; }
    // Whether the guard takes a touch at `at`: one on the panel's area, or
    // any while the panel lies on a HUD, whose buttons beside the panel it
    // holds.
    bool takes(const engine::CCPoint& at) const;

private:
    // A handler that claimed a touch handed on: its node is held until the
    // touch ends.
    struct Claim {
        engine::CCNode* node;
        engine::CCTouchDelegate* delegate;
        bool standard;
    };
    enum class Phase { kMoved, kEnded, kCancelled };

    bool holdsHudBeside() const;
    // Whether the panel is drawn over another guarded panel that shows.
    bool liesOverAnotherPanel() const;
    // The HUD whose nodes drawn under the panel a touch at `at` must not
    // reach (one beside the panel on a HUD), or null.
    NUIHud* hudHeldAt(const engine::CCPoint& at) const;
    // Whether a touch handed on may reach `node`.
    bool mayHear(engine::CCNode* node, NUIHud* heldHud) const;
    // Whether another guard takes a touch at `at`: of the guards whose panel
    // lies under it, the one drawn on top; where no panel does, the one of
    // the topmost panel that holds its HUD beside it.
    bool stepsAsideAt(const engine::CCPoint& at) const;
    void handOn(engine::CCTouch* touch, engine::CCEvent* event, Phase phase);
    void dropClaims();

    std::map<engine::CCTouch*, std::vector<Claim>> m_claims;
    bool m_wholeWindow = false;
    bool m_page = false;
    bool m_box = false;
};
