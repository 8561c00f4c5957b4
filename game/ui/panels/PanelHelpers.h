#pragma once

namespace engine {
class CCNode;
namespace extension {
class CCControlButton;
class CCNodeLoaderLibrary;
}  // namespace extension
}  // namespace engine

// Small steps nearly every panel takes.

// The loader library every panel is read through.
engine::extension::CCNodeLoaderLibrary* library();
// Shows or hides a node the layout may lack.
void showNode(engine::CCNode* node, bool visible);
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
