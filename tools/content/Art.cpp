/*
 * Turns SVG templates into pixel images. Loading a folder parses each template's JSON parameter
 * list and tries the template once with its defaults. Drawing lays an entry's checked values over
 * those defaults, replaces the template's expressions with text, rasterises the result through
 * librsvg and cairo, and measures the label. Values travel as text from the JSON to the expression
 * evaluator, whatever their kind. The library's template map is filled by loading and only read by
 * drawing, so loading has to come first.
 */
#include "tools/content/Art.h"
#include "tools/content/ArtSvg.h"

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "tools/fixtures/Files.h"
#include "tools/fixtures/Xml.h"

namespace fs = std::filesystem;

namespace content {

using fixtures::readText;

// Formats with at most three decimals and no trailing zeros: 12.5 gives "12.500" and then "12.5",
// while 100 gives "100.000" and then "100". The decimal point stops the loop before it can eat
// zeros of the whole part.
std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    std::string out = text;
    while (!out.empty() && out.back() == '0')
        out.pop_back();
    if (!out.empty() && out.back() == '.')
        out.pop_back();
    // A tiny negative such as -0.0004 prints as "-0.000" and is trimmed to "-0"; it is returned as
    // plain "0".
    return out == "-0" ? "0" : out;
}

// Returns an empty handle and fills *error when librsvg rejects the text, so callers test the
// handle before use. The error pointer must not be null.
Handle parse(const std::string& svg, std::string* error)
{
    GErrorHolder fault;
    RsvgHandle* handle = rsvg_handle_new_from_data(
        reinterpret_cast<const guint8*>(svg.data()), static_cast<gsize>(svg.size()), &fault.error);
    if (!handle) {
        *error = "the SVG does not read: " + fault.message();
        return nullptr;
    }
    return Handle(handle);
}

// Measures one element as if the whole document were drawn into a width x height viewport, so the
// rectangle is in that picture's pixels. The id is written as a fragment, "#label" for instance.
// The logical rectangle is required by the call but dropped.
bool inkOf(RsvgHandle* handle, const char* id, int width, int height, RsvgRectangle* ink)
{
    const RsvgRectangle viewport {0, 0, static_cast<double>(width), static_cast<double>(height)};
    RsvgRectangle logical;
    GErrorHolder fault;
    return rsvg_handle_get_geometry_for_layer(handle, id, &viewport, ink, &logical, &fault.error);
}

namespace {

// The parameter list at the top of a template.
bool readParameters(const std::string& svg, ArtTemplate* art, std::string* error)
{
    const std::string opening = "<!--parameters";
    const size_t start = svg.find(opening);
    // Without the opening marker, end becomes npos as well, so the test below covers both missing
    // halves.
    const size_t end = start == std::string::npos ? start : svg.find("-->", start);
    if (start == std::string::npos || end == std::string::npos) {
        *error = art->file + ": expected a comment \"<!--parameters {...} -->\" listing the parameters";
        return false;
    }
    // The JSON runs up to the first "-->", so that sequence cannot appear inside a default text.
    const std::string list = svg.substr(start + opening.size(), end - start - opening.size());
    rapidjson::Document document;
    document.Parse(list.c_str(), list.size());
    if (document.HasParseError() || !document.IsObject()) {
        *error = art->file + ": the parameter list is not a JSON object" +
            (document.HasParseError()
                    ? std::string(": ") + rapidjson::GetParseError_En(document.GetParseError())
                    : std::string());
        return false;
    }
    for (auto it = document.MemberBegin(); it != document.MemberEnd(); ++it) {
        const std::string name = it->name.GetString();
        const rapidjson::Value& declared = it->value;
        ArtParameter parameter;
        const std::string place = art->file + ": parameter " + name;
        // The expression evaluator resolves these three names before it looks at the parameters,
        // so a parameter declared under one of them could never be reached.
        if (name == "w" || name == "h" || name == "font") {
            *error = place + ": the name is taken by the picture's size or font";
            return false;
        }
        fixtures::Rgba colour;
        // The key that is present picks the kind, tried in the order colour, text, number, choice.
        // A colour that does not parse falls through to the later forms and normally ends in the
        // "expected" message.
        if (declared.IsObject() && declared.HasMember("colour") && declared["colour"].IsString() &&
            fixtures::parseRgba(declared["colour"].GetString(), colour)) {
            parameter.kind = ArtParameter::Colour;
            parameter.defaultValue = declared["colour"].GetString();
        } else if (declared.IsObject() && declared.HasMember("text") && declared["text"].IsString()) {
            parameter.kind = ArtParameter::Text;
            parameter.defaultValue = declared["text"].GetString();
        } else if (declared.IsObject() && declared.HasMember("number") && declared["number"].IsNumber() &&
            declared.HasMember("min") && declared["min"].IsNumber() && declared.HasMember("max") &&
            declared["max"].IsNumber()) {
            parameter.kind = ArtParameter::Number;
            // Stored as text like every other default, and so rounded to three decimals.
            parameter.defaultValue = number(declared["number"].GetDouble());
            parameter.min = declared["min"].GetDouble();
            parameter.max = declared["max"].GetDouble();
        } else if (declared.IsObject() && declared.HasMember("choice") && declared["choice"].IsArray() &&
            !declared["choice"].Empty()) {
            parameter.kind = ArtParameter::Choice;
            for (const rapidjson::Value& choice : declared["choice"].GetArray()) {
                if (!choice.IsString()) {
                    *error = place + ": choices are texts";
                    return false;
                }
                parameter.choices.push_back(choice.GetString());
            }
            // The first listed choice is the default; the branch condition has already ruled out
            // an empty list, so front() is valid.
            parameter.defaultValue = parameter.choices.front();
        } else {
            *error = place +
                ": expected {\"colour\": \"RRGGBB\"}, {\"text\": \"...\"}, "
                "{\"number\": n, \"min\": a, \"max\": b} or {\"choice\": [...]}";
            return false;
        }
        // If the JSON names a parameter twice, the later declaration replaces the earlier one.
        art->parameters[name] = parameter;
    }
    return true;
}

// The entry's value for a parameter, checked, as text.
bool valueOf(const std::string& name, const ArtParameter& parameter, const rapidjson::Value& given,
    std::string* value, std::string* error)
{
    switch (parameter.kind) {
    case ArtParameter::Colour: {
        fixtures::Rgba colour;
        if (!given.IsString() || !fixtures::parseRgba(given.GetString(), colour)) {
            *error = name + ": expected \"RRGGBB\" or \"RRGGBBAA\" in hexadecimal";
            return false;
        }
        *value = given.GetString();
        return true;
    }
    case ArtParameter::Text:
        // A line break is refused here, but markup characters are let through: they are escaped
        // later, when the evaluator reads the parameter.
        if (!given.IsString() || std::string(given.GetString()).find('\n') != std::string::npos) {
            *error = name + ": expected a text of one line";
            return false;
        }
        *value = given.GetString();
        return true;
    case ArtParameter::Number:
        // Both bounds are allowed values: with min -90 and max 90, 90 passes and 90.5 is refused.
        if (!given.IsNumber() || given.GetDouble() < parameter.min || given.GetDouble() > parameter.max) {
            *error =
                name + ": expected a number from " + number(parameter.min) + " to " + number(parameter.max);
            return false;
        }
        *value = number(given.GetDouble());
        return true;
    case ArtParameter::Choice: {
        // An integer is accepted for a choice and compared as text, so 3 matches the choice "3".
        // Anything else that is not a string becomes the empty text.
        const std::string text = given.IsString() ? given.GetString()
            : given.IsInt()                       ? std::to_string(given.GetInt())
                                                  : std::string();
        // Empty text is refused even if the list contains an empty choice, because it also stands
        // for a value of the wrong type.
        if (std::find(parameter.choices.begin(), parameter.choices.end(), text) == parameter.choices.end() ||
            text.empty()) {
            std::string list;
            for (const std::string& choice : parameter.choices)
                list += (list.empty() ? "" : ", ") + choice;
            *error = name + ": expected one of " + list;
            return false;
        }
        *value = text;
        return true;
    }
    }
    return false;
}

}  // namespace

// Rebuilds the map from nothing. It stops at the first fault, and templates stored before that
// point stay in the map.
bool ArtLibrary::load(const std::string& folder, std::string* error)
{
    m_templates.clear();
    std::error_code ec;
    // A missing folder counts as success with no templates.
    if (!fs::is_directory(folder, ec))
        return true;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        // Any other entry fails the load, subfolders without the extension included.
        if (entry.path().extension() != ".svg") {
            *error = "art/" + entry.path().filename().string() + ": a template is an .svg file";
            return false;
        }
        files.push_back(entry.path());
    }
    // Directory iteration has no specified order; sorting makes the first reported fault the same
    // on each run.
    std::sort(files.begin(), files.end());
    for (const fs::path& path : files) {
        ArtTemplate art;
        art.file = "art/" + path.filename().string();
        art.svg = readText(path);
        if (!readParameters(art.svg, &art, error))
            return false;
        // Drawn once with its defaults, so that a broken template is named
        // even before a picture uses it.
        std::map<std::string, std::string> defaults;
        for (const auto& parameter : art.parameters)
            defaults[parameter.first] = parameter.second.defaultValue;
        std::string svg, why;
        fixtures::Image image;
        // fill() puts the file name into its own message, whereas renderSvg() does not know the
        // file, so its text goes through `why` and gets the prefix here.
        if (!fill(art, defaults, 64, 64, &svg, error))
            return false;
        if (!renderSvg(svg, 64, 64, &image, &why)) {
            *error = art.file + ": " + why;
            return false;
        }
        // The key is the bare file name: art/house.svg is asked for as "house".
        m_templates[path.stem().string()] = art;
    }
    return true;
}

bool ArtLibrary::fill(const ArtTemplate& art, const std::map<std::string, std::string>& values, int width,
    int height, std::string* svg, std::string* error) const
{
    // Copies the text between expressions and evaluates each expression in one pass. With width
    // 64, x="{{w/2}}" becomes x="32". `values` needs an entry for each parameter an expression
    // uses, because the evaluator looks them up with at(), which throws on a missing key; load()
    // and draw() ensure this by starting from the defaults.
    svg->clear();
    size_t at = 0;
    for (;;) {
        // The parameter comment is scanned too. Its JSON may end in "}}", which passes through as
        // text because a closing pair counts only after an opening one.
        const size_t open = art.svg.find("{{", at);
        if (open == std::string::npos) {
            *svg += art.svg.substr(at);
            return true;
        }
        const size_t close = art.svg.find("}}", open);
        if (close == std::string::npos) {
            *error = art.file + ": \"{{\" without \"}}\"";
            return false;
        }
        *svg += art.svg.substr(at, open - at);
        std::string value, why;
        if (!evaluateArtExpression(
                art.svg.substr(open + 2, close - open - 2), art, values, width, height, &value, &why)) {
            *error = art.file + ": " + why;
            return false;
        }
        *svg += value;
        // The search resumes after the expression in the template, not in the output, so "{{"
        // inside an inserted value is never evaluated.
        at = close + 2;
    }
}

bool ArtLibrary::draw(const std::string& artName, const rapidjson::Value& entry,
    const std::set<std::string>& reserved, int width, int height, fixtures::Image* image,
    std::string* error) const
{
    // `entry` must be a JSON object, since its members are iterated below without a check.
    auto found = m_templates.find(artName);
    if (found == m_templates.end()) {
        std::string list;
        for (const auto& known : m_templates)
            list += (list.empty() ? "" : ", ") + known.first;
        *error = "art: no template \"" + artName + "\" in art/ (" + (list.empty() ? "none" : list) + ")";
        return false;
    }
    const ArtTemplate& art = found->second;
    // Starting from the defaults gives each parameter a value even when the entry leaves it out.
    std::map<std::string, std::string> values;
    for (const auto& parameter : art.parameters)
        values[parameter.first] = parameter.second.defaultValue;
    for (auto it = entry.MemberBegin(); it != entry.MemberEnd(); ++it) {
        const std::string name = it->name.GetString();
        // Reserved members belong to the caller and are skipped before the lookup, which would
        // otherwise report them as unknown parameters.
        if (reserved.count(name))
            continue;
        auto parameter = art.parameters.find(name);
        if (parameter == art.parameters.end()) {
            std::string list;
            for (const auto& known : art.parameters)
                list += (list.empty() ? "" : ", ") + known.first;
            *error =
                name + ": " + art.file + " has no such parameter (" + (list.empty() ? "none" : list) + ")";
            return false;
        }
        if (!valueOf(name, parameter->second, it->value, &values[name], error))
            return false;
    }
    std::string svg;
    if (!fill(art, values, width, height, &svg, error))
        return false;
    std::string why;
    // The image is written before the label check, so a false return can still leave a drawn
    // picture in *image.
    if (!renderSvg(svg, width, height, image, &why)) {
        *error = art.file + ": " + why;
        return false;
    }
    // A label is drawn whole inside the picture.
    Handle handle = parse(svg, &why);
    // The zero rectangle and the width test let templates without a "#label" element, and labels
    // with no ink, pass. Half a pixel of overhang is tolerated: at width 64 a right edge of 64.4
    // passes and 64.6 fails.
    RsvgRectangle ink {0, 0, 0, 0};
    if (handle && inkOf(handle.get(), "#label", width, height, &ink) && ink.width > 0 &&
        (ink.x < -0.5 || ink.y < -0.5 || ink.x + ink.width > width + 0.5 ||
            ink.y + ink.height > height + 0.5)) {
        // The element id and the parameter name are independent, so a template may have a "#label"
        // element and no such parameter; the message then quotes an empty text.
        auto label = values.find("label");
        *error = "label: \"" + (label == values.end() ? std::string() : label->second) +
            "\" does not fit inside " + std::to_string(width) + " x " + std::to_string(height);
        return false;
    }
    return true;
}

bool ArtLibrary::draw(const std::string& art, const std::string& parameters, int width, int height,
    fixtures::Image* image, std::string* error) const
{
    rapidjson::Document document;
    document.Parse(parameters.c_str(), parameters.size());
    if (document.HasParseError() || !document.IsObject()) {
        *error = "the parameters are not a JSON object: " + parameters;
        return false;
    }
    // Nothing is reserved here, so each member must be a parameter of the template; "{}" draws it
    // with its defaults.
    return draw(art, document, {}, width, height, image, error);
}

bool renderSvg(const std::string& svg, int width, int height, fixtures::Image* image, std::string* error)
{
    Handle handle = parse(svg, error);
    if (!handle)
        return false;
    // Cairo reports failure through an error surface, not a null pointer, so a size it cannot
    // allocate shows up in the status check after rendering.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle viewport {0, 0, static_cast<double>(width), static_cast<double>(height)};
    GErrorHolder fault;
    const bool drawn = rsvg_handle_render_document(handle.get(), cr, &viewport, &fault.error);
    cairo_destroy(cr);
    // Pending drawing has to reach the pixel memory before it is read directly below.
    cairo_surface_flush(surface);
    if (!drawn || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        *error = "the SVG does not render: " + (drawn ? std::string("cairo fault") : fault.message());
        cairo_surface_destroy(surface);
        return false;
    }
    // Cairo keeps premultiplied 0xAARRGGBB words; the image wants straight
    // R, G, B, A bytes.
    *image = fixtures::Image::solid(width, height, {0, 0, 0, 0});
    // This memory belongs to the surface, which is therefore destroyed only after the loop.
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        // The stride is in bytes, so the offset is added to the byte pointer before the cast.
        // Reading whole words and shifting keeps the channel order independent of the machine's
        // byte order.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t word = row[x];
            const int a = static_cast<int>(word >> 24);
            // Undoes the premultiplication with rounding: alpha 128 and stored 64 give (64 * 255 +
            // 64) / 128 = 128. Zero alpha is handled apart to avoid dividing by zero, and min()
            // caps a channel that exceeds its alpha.
            auto straight = [a](std::uint32_t c) {
                return static_cast<std::uint8_t>(
                    a == 0 ? 0 : std::min(255, static_cast<int>((c * 255 + a / 2) / a)));
            };
            image->set(x, y,
                {straight((word >> 16) & 0xff), straight((word >> 8) & 0xff), straight(word & 0xff),
                    static_cast<std::uint8_t>(a)});
        }
    }
    cairo_surface_destroy(surface);
    return true;
}

}  // namespace content
