#pragma once

namespace engine {
class CCMenuItem;
class CCNode;
}  // namespace engine

// Finding and pressing the buttons a panel's layout bound to its handlers,
// for what reaches a panel without a finger: the desktop's Escape (the back
// key) and a button shown enabled only while it can act.

// The first shown button under `panel` (a menu item or a control) that its
// layout bound to the panel's handler named `selector`; null when the panel
// binds no such handler or shows no button for it. With `within` (a box of
// the panel's own), only the buttons under it count.
engine::CCNode* buttonBoundTo(engine::CCNode* panel, const char* selector, engine::CCNode* within = nullptr);
// The same, when it is a menu item.
engine::CCMenuItem* menuItemBoundTo(engine::CCNode* panel, const char* selector);
// The panel's close button: the one bound to "onButtonCloseForm",
// "onButtonClose", "onButtonCloseView" or "onButtonCloseDetail", in that
// order; with `within`, the one under that box of the panel's.
engine::CCNode* panelCloseButton(engine::CCNode* panel, engine::CCNode* within = nullptr);
// The button bound to the panel's `selector` when it is all the panel shows
// to press (under `within`, when given): every shown button there that acts
// on the panel is bound to it (a letter's OK, on its face and across the
// whole box). Null when it shows another, or none.
engine::CCNode* onlyButtonBoundTo(
    engine::CCNode* panel, const char* selector, engine::CCNode* within = nullptr);
// Enables or disables a menu item and shows which: its own disabled picture
// (when the layout gives one) and its captions (the labels it carries) white
// or a plain grey. Nothing for a null item.
void showButtonEnabled(engine::CCMenuItem* item, bool enabled);
// Presses `button` as a released tap would: a menu item that is enabled is
// activated, a control that is enabled fires its release-inside handlers.
// False for anything else (nothing happens).
bool pressButton(engine::CCNode* button);
