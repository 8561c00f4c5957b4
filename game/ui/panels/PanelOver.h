#pragma once

namespace engine {
class CCNode;
}

// A panel opened over another panel of the same screen is one of two kinds,
// and only two:
//
// - A dialog (a letter, a settings page, a result box, a revealed card, a
//   player's card, a question, a detail over a book): it holds the whole
//   window while it shows. Every tap and wheel turn, beside it as well as on
//   it, goes to it and to what is drawn over it; nothing beneath acts, so no
//   second copy of it opens from the row it came from and the lower panel's
//   ✕ beside it does nothing. It closes by its own buttons, or by the back
//   key (Escape), which presses the top dialog's close. A panel the shared
//   path centres (centerPanel) is a dialog as soon as it lies over another
//   panel, however it was added.
// - A page: it fills a hub's content area while the hub's own tabs and
//   buttons stay visible beside it by design, and they stay live (a tab
//   replaces the page; the hub's close closes both). A tap on the page
//   itself reaches the page alone, never the hub's nodes under it.
//
// Which to take: a page only where the hub's tabs beside it are meant to be
// pressed while it shows; everything else opened over a panel is a dialog.

// Adds `dialog` to `holder` at `zOrder` under `tag`, where it stands placed
// already, as a dialog. With an `opener` (the list panel a card was opened
// from, when the card lies on another node than the opener, the HUD, to be
// drawn over the opener's neighbours), the dialog belongs to the opener:
// once the opener leaves a screen that stays (closed, replaced by another
// tab, closed with its hub) the dialog closes with it; when the whole screen
// goes, both go and come back together. A null dialog or holder adds
// nothing.
void openDialog(
    engine::CCNode* holder, engine::CCNode* dialog, int zOrder, int tag, engine::CCNode* opener = nullptr);

// Adds `page` to `holder` at `zOrder` under `tag`, where it stands placed
// already, as a hub's page: a tap or wheel turn anywhere on it (a row, a
// row's title, the empty part of its list, its frame) reaches its own
// handlers and what is drawn over it, never the hub's buttons under it; a
// tap beside it reaches the hub. A list's row shares its press with what
// lies under it so that the list can scroll; without the hold, one tap on a
// row would act on both. A null page or holder adds nothing.
void addPage(engine::CCNode* holder, engine::CCNode* page, int zOrder, int tag);

// Makes `box`, a part of a panel's own layout shown over the rest of the
// panel at times (the item a draw won, over the draw and its ✕), a dialog
// while it shows: it holds the whole window, so that only its own buttons
// act, and the back key presses its way out (its close, or its OK), never
// the panel's close beside it. Hidden, it holds nothing. A null box is
// nothing.
void guardDialogBox(engine::CCNode* box);
