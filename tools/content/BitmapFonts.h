#ifndef TOOLS_CONTENT_BITMAPFONTS_H
#define TOOLS_CONTENT_BITMAPFONTS_H

// Bitmap fonts drawn at build time: the glyphs of a set of characters,
// rendered with FreeType from the CJK face fontconfig chooses for the game's
// label family (the face the game's system-font labels draw with), white
// with a dark outline so that a label's colour tints them and they read on
// any panel, packed into one page picture, with the descriptor in the text
// form the engine's bitmap-font reader takes.
//
// A layout names a font by its size: "fonts/label_<size>.fnt" with its page
// "fonts/label_<size>.png" beside it.

#include "tools/fixtures/Fonts.h"
#include "tools/fixtures/Images.h"

#include <set>
#include <string>
#include <vector>

namespace content {

// The family the fonts are drawn from (bold where fontconfig has it).
extern const char kBitmapFontFamily[];

// "fonts/label_<size>.fnt"; the size of such a name, or 0 for any other name.
std::string bitmapFontName(int size);
int bitmapFontSize(const std::string& fntName);

// Sizes a layout may ask for, in pixels.
const int kSmallestBitmapFont = 8;
const int kLargestBitmapFont = 64;

struct DrawnFont {
    fixtures::FntFont descriptor;  // its page named as given
    fixtures::Image page;
    std::vector<char32_t> missing;  // characters no installed face draws
};

// Draws `characters` at `size` pixels. The page is as wide as the smallest
// square of 256, 512, 1024 or 2048 pixels that holds every glyph, and as
// tall as the power of two that holds their rows; false with the reason
// when no face can be opened or the glyphs do not fit 2048 x 2048.
bool drawBitmapFont(int size, const std::set<char32_t>& characters, const std::string& pageFile,
    DrawnFont* font, std::string* error);

// The characters of a UTF-8 text that a label can show: line ends and
// other control characters are left out, and so is what lies beyond 16 bits
// (a label reads its text as 16-bit codes); a malformed sequence is skipped.
void addCharacters(const std::string& utf8, std::set<char32_t>* characters);

}  // namespace content

#endif
