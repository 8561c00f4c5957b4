#pragma once

// A panel opened over another holds what lies beneath it: a tap anywhere on
// it acts on it alone, never on a button drawn under it; and a dialog holds
// the whole window, so a tap beside it acts on nothing either. The look
// taps it there, the way a finger does.
#include <string>
#include <vector>

namespace engine {
class CCNode;
}

namespace roadkit {

// For each shown button drawn under `panel` that the panel covers (a
// point of the button where the panel shows a picture or a text), one tap
// at that point through the GL view. The panel's own buttons there are
// set aside for the tap, as the point is about what lies beneath: a press
// a row shares with what is under it must reach nothing there either. The
// buttons are taken by the panel that holds them, the one drawn nearest
// under `panel` first, so that the panel it was opened from is tapped
// before the screen's edge.
//
// A dialog (a panel whose guard holds the whole window) is tapped beside
// it as well: for each shown button beneath at a point the dialog does not
// show, one tap there. A page's hub beside it is meant to act, so a page
// is not.
//
// Each tap must leave the server unasked, no click heard and every node
// outside the panel as it was. Returns a line for each tap that reached
// beneath ("a tap on the panel at ..." or "a tap beside the dialog at
// ..."); nothing for a screen or a panel that covers no button. Stops at
// the first such tap, or when a tap takes the panel away.
std::vector<std::string> tapsReachingBeneath(engine::CCNode* panel);

}  // namespace roadkit
