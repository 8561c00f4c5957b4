#pragma once
// What a player would see wrong on a panel: text that leaves its panel or the
// screen, text larger than the box it was given, buttons that show nothing to
// press, and nodes of the panel outside the design size. The panel must be
// on the running scene, laid out at the design size (960 × 640), so that
// every box is where a player sees it.
//
// The walk skips invisible nodes with everything below them, and what a
// clipped window (a scroll view, pages, a list that clips) holds wholly
// outside its window; of what peeks out of a window only the area it lets
// through is held to the screen. Boxes are the nodes' content boxes in screen
// points; a half-point tolerance absorbs the rounding of centred placements.
//
// Which panel a label belongs to. Starting at the label's parent and going
// up, each group (a node with children) offers as frames the pictures among
// its children drawn behind the branch that holds the label: sprites with a
// texture, nine-slice pictures and coloured layers, visible, not fully
// transparent, of a size. The label belongs to the frame under it: the
// first group upwards with a frame that the label's box touches gives that
// frame, and the label must lie inside it whole ("label outside panel"
// when it sticks out). A label that touches no frame of any of its groups
// has left its panel when the nearest group with a frame has a panel-sized
// one (a quarter of the design size or more): it is told against that
// group's largest frame. Otherwise (a label beside an icon, a field, a bar)
// it is held only to the screen. A button's title thus belongs to the
// button's own picture. Frames smaller than the label do not count, but
// for a control button's own background.
//
// A button lying wholly outside the screen with everything on it is parked
// there, as a closed menu's buttons are, and is not looked at; a button that
// peeks in is.
//
// A menu item as large as the screen is a tap anywhere (to go on, to close)
// and is not a button that must show something.
//
// The kinds of fault:
//   "label outside panel"       a text's box leaves the frame it belongs to
//   "label outside screen"      a text's box leaves the design size
//   "text overflows its box"    the text needs more room than the label's
//                               dimensions give it
//   "glyph missing"             a bitmap-font label without its font, or
//                               with characters its font has no glyph for
//   "button without caption"    a control button or menu item with neither
//                               a text nor a picture (an empty or fully
//                               transparent picture counts as none)
//                               On a filled panel a menu item with a wide
//                               face (80 × 30 to 100 points high, at least
//                               1.8 times as wide as high) and no text of
//                               its own needs a text drawn over it: a plain
//                               button face says nothing (a picture whose
//                               art carries its words, in
//                               PanelCheckOptions::wordedPictures, does)
//   "outside the design size"   a picture or a button of the panel leaves
//                               the design size (a backdrop covering the
//                               whole screen may bleed over its edges)
//   "label crosses its box"     a text's box leaves the picture it stands
//                               in: the smallest picture drawn behind it
//                               that holds the middle of its box, in the
//                               nearest of its groups that has one
//                               (a frame, a dashed box, a row's background,
//                               a button's face), however small; one the
//                               frame rule above already told is not told
//   "plaque without caption"    a title plaque (a picture of a file named
//                               "title_plate…") with no text drawn over it
//   "figure without label"      a text of figures alone ("163", "18000",
//                               "121/127") with no word or icon beside it:
//                               no other text that is not a figure, and no
//                               picture of an icon's size or a bar's (up to
//                               128 points one way, 400 the other), on its
//                               line within kBesideGap
//                               points or just above it; a clock ("00:10")
//                               and a button's own caption are not looked at
//   "latin word in a chinese panel"   a word of two or more Latin letters
//                               ("N/A", "FAQ", "LV") in a panel that shows
//                               Chinese, unless the content declares it
//                               (PanelCheckOptions::latinWords)
//   "refusal in the success colour"   a text that is one of the refusals
//                               (PanelCheckOptions::refusals) drawn green
//   "list under a picture"      a list (clipping or not) or a clipped
//                               window (pages, a scroll view) with a sprite
//                               of the panel drawn after it that covers its
//                               middle half and is opaque there: its rows
//                               are never seen (told of a layout alone, not
//                               of a filled panel, which may lay a board
//                               over its list on purpose)
//   "row wider than its list"   a row of a list that scrolls up and down
//                               showing something past the list's sides
//                               (ListRows.h; "row taller than its list" for
//                               one that scrolls sideways)
// Texts are the TTF labels, bitmap-font labels, atlas labels and the titles
// of control buttons; an empty text is not looked at.
//
// What a panel shows beyond its boxes (contrast, markers, overlapping texts,
// taps through it) is PanelLooks.h's; the city's world over its HUD is
// MapUnderHud.h's; the rules of words and colours are PanelWords.h's.

#include <set>
#include <string>
#include <vector>

#include "engine/base/CCGeometry.h"
#include "tools/looks/PanelFault.h"

namespace engine {
class CCNode;
}  // namespace engine

// What the content says of its words, for the rules of language and
// colour; both empty leave those rules nothing to tell.
struct PanelCheckOptions {
    // The panel shows what its code filled in (a panel of a running game,
    // not a layout alone, whose figures are placeholders): the rules of
    // plaques, figures, words and colours look at it.
    bool filled = false;
    // Latin words a Chinese panel may show: names and marks the game uses
    // as they are ("Lv", "VIP", "HP").
    std::set<std::string> latinWords;
    // The texts that tell the player a request was refused or cannot be
    // done (the string table's refusals).
    std::set<std::string> refusals;
    // Pictures whose art carries words (a button face with its caption
    // drawn in), by the end of their path: "campaign/button_attack.png".
    std::set<std::string> wordedPictures;
};

// How far beside a figure its word or icon may stand, in points.
constexpr float kBesideGap = 160;

// The faults of a panel on the running scene, in walk order (parents before
// children, children in drawing order), then the faults of its words.
std::vector<PanelFault> checkPanel(engine::CCNode* panel, const engine::CCSize& screen,
    const PanelCheckOptions& options = PanelCheckOptions());
