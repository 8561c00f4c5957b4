#pragma once
// What a player would see wrong on a panel beyond its boxes (checkPanel):
// texts that cannot be read, texts that show a marker instead of what it
// stands for, texts drawn over each other, a tap that goes through the panel,
// a list that a press on one of its buttons cannot drag,
// a panel that moves for the desktop's keyboard, which covers nothing, and
// one that slides out of the window when a text field takes a phone's. The
// panel must be on the running scene, laid out and drawn at the design size;
// the pictures are the running scene drawn again into a texture and read
// back.
//
// The kinds of fault:
//   "text blends into its background"   the text's drawn pixels against what
//                                       is drawn under them (the scene drawn
//                                       with the panel's texts hidden) reach a
//                                       contrast ratio below kLeastContrast;
//                                       the ratio of a text is the one its
//                                       strongest pixels reach (the upper
//                                       tenth), so an outline or a shadow that
//                                       sets it off counts. A text that draws
//                                       nothing at all is told by its colour
//                                       against the mean of what lies under it
//                                       (one that a picture drawn after it
//                                       covers is not told). A text tinted a
//                                       plain grey (kGreyedTints) is greyed
//                                       out on purpose and needs only
//                                       kLeastGreyedContrast.
//   "text shows a marker"               a "%s", "%d", "%sender", "{name}" or
//                                       "%1$s" left unfilled, or a string-table
//                                       key shown for its text
//   "labels overlap"                    two texts whose drawn lines cover each
//                                       other (a fifth of the smaller one or
//                                       more), each showing where they cross;
//                                       a text and its own shadow (the same
//                                       string) are not told, nor a text an
//                                       opaque picture drawn after it covers
//                                       there (an item's board over a list):
//                                       a text shows where hiding it alone
//                                       changes the scene's pixels
//   "typed text blends into its field"  the colour a text field types in
//                                       against the mean of what is drawn
//                                       under the field
//   "tap passes through the panel"      (modal panels) a touch on the panel's
//                                       empty area would reach a handler drawn
//                                       under the panel that is not the
//                                       panel's: the panel's own handlers get
//                                       the touch (cancelled at once) in the
//                                       dispatcher's order; the others are
//                                       only asked whether they would take it
//                                       (a menu over an item, any other
//                                       handler that shows over its box, a
//                                       node without a size over what it
//                                       shows, a layer without one anywhere);
//                                       a plain layer that swallows every
//                                       touch (the panel it was opened from)
//                                       or another panel's ModalGuard over the
//                                       point guards what lies under it,
//                                       so nothing behind the panel acts.
//                                       Looked at on a grid of points over the
//                                       panel's largest picture
//   "panel moves on focus"              with one of its text fields holding
//                                       the desktop's keyboard, which covers
//                                       none of the window (and the panel's
//                                       actions run on), the panel's frame
//                                       (its largest picture smaller than the
//                                       screen) stands elsewhere than before:
//                                       a tap on another field's place would
//                                       miss it
//   "panel leaves the window on focus"  with one of its text fields holding
//                                       a phone's on-screen keyboard over the
//                                       window's lower half (and the panel's
//                                       slide for it run to its end), the
//                                       panel's frame is partly outside the
//                                       window; the field gives the keyboard
//                                       up after and the panel slides back
//   "list does not follow a drag"       a list or pages that scroll, shown,
//                                       with a button on it (the middle of a
//                                       menu item or control inside its
//                                       window) that a handler inside the
//                                       list would take and swallow before
//                                       the list is asked: a press there
//                                       never drags the list (a plain menu in
//                                       a row where the list's rows want a
//                                       menu that shares its touches)
// A panel whose frame leaves the window when it opens is told by
// checkPanel ("outside the design size").

#include <string>
#include <vector>

#include "engine/base/CCGeometry.h"
#include "engine/render/ccTypes.h"
#include "tools/looks/PanelFault.h"

namespace engine {
class CCNode;
}  // namespace engine

// Below this ratio a text is too close to what lies behind it. A ratio of
// 1 is the same colour, 21 black on white; body text on the web asks for
// 4.5 and large text for 3. The game's white captions on golden buttons reach
// 2.3 and read well; white on cream (1.2) or dark grey on dark brown (1.6)
// do not.
constexpr double kLeastContrast = 2.0;
// A greyed-out text (a locked skill, a samurai the player lacks) is meant to
// read faintly, as a disabled control's caption does; it must still stand
// out from its ground. The game greys such texts with a plain grey between
// these two levels (127 and 166 of 255).
constexpr double kLeastGreyedContrast = 1.4;
constexpr int kGreyedTints[2] = {96, 192};

// The contrast ratio of two colours: (L1 + 0.05) / (L2 + 0.05) of their
// relative luminances, the lighter one's above.
double contrastRatio(const engine::ccColor3B& a, const engine::ccColor3B& b);

// The markers a text shows unfilled, each once, in order of appearance; a
// string-table key shown whole is one too.
std::vector<std::string> unfilledMarkers(const std::string& text);

struct PanelLookOptions {
    // A panel over others: a tap on it must not reach them.
    bool modal = true;
    // Each text field is given the keyboard in turn, the desktop's and a
    // phone's (and the panel's actions run on), to see where the panel
    // slides.
    bool focusFields = true;
};

std::vector<PanelFault> checkPanelLooks(engine::CCNode* panel, const engine::CCSize& screen,
    const PanelLookOptions& options = PanelLookOptions());
