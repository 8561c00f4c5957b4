#pragma once

#include <string>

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
// taken away again once the list holds something. Nothing for a null list
// or one without a parent.
void showListEmptyNote(engine::CCNode* list, bool empty, const char* key);
