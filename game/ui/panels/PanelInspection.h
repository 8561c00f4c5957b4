#pragma once
// What a player would see wrong on a panel: text that leaves its panel or the
// screen, text larger than the box it was given, buttons that show nothing to
// press, and parts of the panel outside the design size. The panel must be
// on the running scene, laid out at the design size (960 × 640), so that
// every box is where a player sees it.
//
// The walk skips invisible nodes with everything below them. Boxes are the
// nodes' content boxes in screen points; a half-point tolerance absorbs the
// rounding of centred placements.
//
// Which panel a label belongs to. Starting at the label's parent and going
// up, each group (a node with children) offers as frames the pictures among
// its children drawn behind the branch that holds the label: sprites with a
// texture, nine-slice pictures and coloured layers, visible, not fully
// transparent, of a size. The label belongs to the frame under it: the
// first group upwards with a frame that the label's box touches gives that
// frame, and the label must lie inside it whole ("label outside panel"
// when it sticks out). A label that touches no frame of any of its groups
// has left its panel: it is told against the largest frame of the nearest
// group that has one. A label with no frame in any group is held only to
// the screen. A button's title thus belongs to the button's own picture.
//
// The kinds of fault:
//   "label outside panel"       a text's box leaves the frame it belongs to
//   "label outside screen"      a text's box leaves the design size
//   "text overflows its box"    the text needs more room than the label's
//                               dimensions give it
//   "button without caption"    a control button or menu item with neither
//                               a text nor a picture (an empty or fully
//                               transparent picture counts as none)
//   "outside the design size"   a picture or a button of the panel leaves
//                               the design size
// Texts are the TTF labels, bitmap-font labels, atlas labels and the titles
// of control buttons; an empty text is not looked at.

#include <string>
#include <vector>

#include "engine/base/CCGeometry.h"

namespace engine {
class CCNode;
}  // namespace engine

struct PanelFault {
    std::string kind;  // one of the kinds above
    std::string node;  // the path from the panel: class names, child indexes, tags
    std::string detail;  // the text and the rectangles involved
};

// The faults of a panel on the running scene, in walk order (parents before
// children, children in drawing order).
std::vector<PanelFault> inspectPanel(engine::CCNode* panel, const engine::CCSize& screen);

// One line: "<kind> at <node>: <detail>".
std::string describeFault(const PanelFault& fault);
