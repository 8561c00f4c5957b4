#pragma once

#include <string>

namespace engine {
class CCLabelTTF;
class CCNode;
}  // namespace engine

// Player names in lists and cards: shrunk until they fit their width, and
// drawn one label per character when they hold a character the label's font
// cannot show (one of four bytes in UTF-8, an emoji).

// The smallest size a name is shrunk to: below it nobody reads the name.
constexpr float kSmallestNameFontSize = 6.0f;

// Lowers the label's font size by `step` while its width exceeds `width`
// divided by the content scale factor, never below kSmallestNameFontSize.
// The first lowering takes `firstStep` off instead (the player card takes 6
// points first). Returns the size the label ends with.
float fitLabelWidth(engine::CCLabelTTF* label, float width, float step = 3.0f, float firstStep = 3.0f);

// Whether `text` holds a character of four or more bytes.
bool hasWideCharacter(const std::string& text);

// Draws `text` one label per character in `font` of `fontSize`, side by
// side from `origin` with `anchorX`/`anchorY` as each label's anchor, added to
// `parent`; characters of up to three bytes are black, the others keep the
// label's white. The labels carry `tag`, so an earlier drawing with the same
// tag is removed first.
void drawNameByCharacters(engine::CCNode* parent, const std::string& text, float fontSize, float originX,
    float originY, float anchorX, float anchorY, int tag, const char* font = "Helvetica");
constexpr int kNameCharacterTag = 4444;
