#pragma once

namespace engine {
class CCNode;
}  // namespace engine

// The back key (Escape on the desktop) closes the panel on top of the
// screen as a tap on its own close button would, one panel a press,
// wherever the panel was put: on a HUD, beside it, on the scene. One
// listener serves every screen, so a panel need not be where a screen's
// own layer looks for it.

// A node that, while it says so, keeps the back key from closing anything
// on its screen (the city's HUD while the tutorial leads).
class BackKeyHolder {
public:
    virtual ~BackKeyHolder() = default;
    virtual bool holdsBackKey() = 0;
};

// The panel on top under `root` (itself included): the last drawn of the
// shown nodes that a layout bound to a class of their own (panels, message
// boxes, loading overlays), what lies under a hidden node aside; but the
// last drawn dialog (a panel that holds the whole window, or a question of
// a plain layout opened as one) when that panel lies outside it: what is
// drawn over a dialog outside it lies beneath it for every tap. Null when
// none shows.
engine::CCNode* topPanel(engine::CCNode* root);

// The button the back key presses on `panel`, its way out: a message box's
// cancel, or its only button; else the panel's close button
// (panelCloseButton), or its cancel, or its OK when that is all it shows to
// press (a letter's, a battle result's). While a box of the panel's own
// shows as a dialog over the rest (guardDialogBox), the way out of that box
// instead; on a question of a plain layout, the way out among the handlers
// of the panel its buttons are wired to. Null when the panel shows none of
// them.
engine::CCNode* backKeyButton(engine::CCNode* panel);

// The back key pressed on the screen `root`: the top panel's back-key
// button is pressed; a top panel that shows none inside another panel (a
// hub's tab page) takes the button of the nearest panel around it that
// shows one, unless it is a dialog (it holds the whole window): a dialog
// without a way out keeps what lies beneath it. Nothing happens while a
// node of the screen holds the key,
// while the window is held for an action's result (WindowHold.h) or the
// top panel is a loading overlay (a reply is awaited), when no
// such button shows or the button is disabled, or during a transition
// between screens. True when a button was pressed.
bool pressBackKey(engine::CCNode* root);

// From now on the shared director's back key is pressBackKey on its running
// scene. Calling it again, for the same director or a new one, leaves one
// listener on that director's keypad.
void listenForBackKey();
