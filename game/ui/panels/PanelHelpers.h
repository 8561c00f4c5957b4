#pragma once

namespace engine {
class CCNode;
namespace extension {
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
