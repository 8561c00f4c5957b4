#ifndef TOOLS_CONTENT_ART_H
#define TOOLS_CONTENT_ART_H

// Pictures drawn from SVG templates (content/art/<name>.svg) and rendered
// with librsvg. A template starts with a comment declaring its parameters
// and their defaults:
//
//   <!--parameters {"colour": {"colour": "8a5a2b"}, "label": {"text": ""},
//                   "kind": {"choice": ["hq", "house"]},
//                   "arm": {"number": 0, "min": -90, "max": 90}} -->
//
// and writes `{{expression}}` wherever a value goes. An expression is a
// parameter, `w` and `h` (the picture's size in pixels), `font` (the font
// family list), arithmetic on numbers (+ - * / and parentheses, comparisons
// giving 1 or 0, min(a, b), max(a, b)), a shade of a colour parameter
// (`colour.dark`, `.deep`, `.light`, `.pale`, `.ink`, `.alpha`) or
// fit(label, width, height): the largest font size, at most `height`, at
// which the text parameter `label` is no wider than `width`.

#include "tools/fixtures/Images.h"

#include <rapidjson/document.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace content {

struct ArtParameter {
    enum Kind { Colour, Text, Number, Choice } kind = Text;
    std::string defaultValue;  // a number's in decimal
    double min = 0, max = 0;  // a number's range
    std::vector<std::string> choices;
};

struct ArtTemplate {
    std::string file;  // "art/<name>.svg", for messages
    std::string svg;
    std::map<std::string, ArtParameter> parameters;
};

class ArtLibrary {
public:
    // Reads every template in `folder` (none when there is no folder).
    bool load(const std::string& folder, std::string* error);

    // Draws the picture `entry` asks for with template `art`: the entry's
    // members other than `reserved` are the template's parameters. `error`
    // gets the fault (an unknown template or parameter, a bad value, an SVG
    // that fails to render, a label that does not fit) without the place.
    bool draw(const std::string& art, const rapidjson::Value& entry, const std::set<std::string>& reserved,
        int width, int height, fixtures::Image* image, std::string* error) const;

    // The same for a picture drawn outside the content descriptions (the
    // development server's downloads): `parameters` is a JSON object of the
    // template's parameters, e.g. {"kind": "spear", "colour": "3050b0"}.
    bool draw(const std::string& art, const std::string& parameters, int width, int height,
        fixtures::Image* image, std::string* error) const;

    // The template's text with every value put in; exposed for the tests.
    bool fill(const ArtTemplate& art, const std::map<std::string, std::string>& values, int width, int height,
        std::string* svg, std::string* error) const;

private:
    std::map<std::string, ArtTemplate> m_templates;
};

// Renders an SVG document at width x height pixels.
bool renderSvg(const std::string& svg, int width, int height, fixtures::Image* image, std::string* error);

}  // namespace content

#endif
