#pragma once

#include <string>

namespace engine {
class CCNode;
}  // namespace engine

// Sets the text of a label of any kind a layout may give (system-font,
// bitmap-font or character-map); nothing when the node is null or no label.
// Panels write their counts and names through it, so a label keeps working
// whichever kind its layout makes it.
void setLabel(engine::CCNode* label, const std::string& text);
