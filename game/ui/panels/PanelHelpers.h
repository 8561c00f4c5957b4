#pragma once

#include <string>

#include "engine/render/ccTypes.h"

namespace engine {
class CCLabelTTF;
class CCMenuItem;
class CCNode;
namespace extension {
class CCControlButton;
class CCNodeLoaderLibrary;
}  // namespace extension
}  // namespace engine

// Small steps nearly every panel takes.

// The colours of a list's empty note: on a dark board, on a light one.
inline constexpr engine::ccColor3B kListEmptyNoteOnDark = {246, 235, 208};
inline constexpr engine::ccColor3B kListEmptyNoteOnLight = {74, 48, 24};

// The sprite sheet of the interface's own pictures.
inline constexpr char kUiSheet[] = "ui/programmable.plist";

// The loader library every panel is read through.
engine::extension::CCNodeLoaderLibrary* library();
// Shows or hides a node the layout may lack.
void showNode(engine::CCNode* node, bool visible);
// Enables or disables a menu item the layout may lack.
void enable(engine::CCMenuItem* item, bool enabled);
// Sets the text of a label the layout may lack.
void setText(engine::CCLabelTTF* label, const std::string& text);
// Points to pixels: the director's content scale factor (1 while it is unset).
float contentScale();
// The sound of a button pressed.
void playClickSound();
// Lets go of the sprite frames and textures no node uses any more, as a
// panel or screen does once it has left.
void dropUnusedPictures();
// Makes a button that lies over a list or a touch layer be asked first: a
// control registers its touch priority as it enters, so it is taken out and
// put back under the same parent with the higher priority (-128). Nothing
// for a button without a parent.
void askFirst(engine::extension::CCControlButton* button);
// Says where a list stands that it lists nothing: a label of the string
// table's `key`, centred over `list` on the list's parent, while `empty`;
// taken away again once the list holds something. Every panel whose list
// may come up empty says why this way, so the note looks alike everywhere.
// Cream by default, for the dark boards most lists lie on; a list on a
// light ground gives a dark `colour`. Nothing for a null list or one
// without a parent.
void showListEmptyNote(engine::CCNode* list, bool empty, const char* key,
    const engine::ccColor3B& colour = kListEmptyNoteOnDark);
// The note showListEmptyNote put up for `list`; null while none stands.
engine::CCLabelTTF* listEmptyNote(engine::CCNode* list);
