#include "tools/content/Art.h"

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

namespace {

const char kFont[] = "Noto Sans CJK SC, DejaVu Sans, sans-serif";
const double kSmallestFont = 6;

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    std::string out = text;
    while (!out.empty() && out.back() == '0')
        out.pop_back();
    if (!out.empty() && out.back() == '.')
        out.pop_back();
    return out == "-0" ? "0" : out;
}

std::string hex(const fixtures::Rgba& colour)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.r, colour.g, colour.b);
    return text;
}

fixtures::Rgba scaled(fixtures::Rgba colour, double factor)
{
    auto channel = [factor](std::uint8_t c) { return static_cast<std::uint8_t>(std::lround(c * factor)); };
    return {channel(colour.r), channel(colour.g), channel(colour.b), colour.a};
}

fixtures::Rgba towardsWhite(fixtures::Rgba colour, double amount)
{
    auto channel = [amount](std::uint8_t c) {
        return static_cast<std::uint8_t>(std::lround(c + (255 - c) * amount));
    };
    return {channel(colour.r), channel(colour.g), channel(colour.b), colour.a};
}

// Frees a GLib error on leaving the scope.
struct GErrorHolder {
    GError* error = nullptr;
    ~GErrorHolder()
    {
        if (error)
            g_error_free(error);
    }
    std::string message() const { return error && error->message ? error->message : "unknown fault"; }
};

struct HandleDeleter {
    void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};
using Handle = std::unique_ptr<RsvgHandle, HandleDeleter>;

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

// The ink rectangle of the element with `id` when the document is drawn at
// width x height; false when there is no such element.
bool inkOf(RsvgHandle* handle, const char* id, int width, int height, RsvgRectangle* ink)
{
    const RsvgRectangle viewport {0, 0, static_cast<double>(width), static_cast<double>(height)};
    RsvgRectangle logical;
    GErrorHolder fault;
    return rsvg_handle_get_geometry_for_layer(handle, id, &viewport, ink, &logical, &fault.error);
}

// The width the bold text takes at a font size of 100 pixels.
double widthAtHundred(const std::string& escapedText)
{
    const std::string svg =
        std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8000\" height=\"300\">") +
        "<text id=\"t\" x=\"10\" y=\"200\" font-family=\"" + kFont + "\" font-size=\"100\" " +
        "font-weight=\"bold\">" + escapedText + "</text></svg>";
    std::string ignored;
    Handle handle = parse(svg, &ignored);
    RsvgRectangle ink {0, 0, 0, 0};
    if (!handle || !inkOf(handle.get(), "#t", 8000, 300, &ink))
        return 0;
    return ink.width;
}

// The values an expression works with: a number or a text.
struct Value {
    bool isNumber = true;
    double number = 0;
    std::string text;
    static Value of(double n) { return {true, n, {}}; }
    static Value of(const std::string& t) { return {false, 0, t}; }
};

// Evaluates one `{{...}}` expression.
class Expression {
public:
    Expression(const std::string& text, const ArtTemplate& art,
        const std::map<std::string, std::string>& values, int width, int height)
        : m_text(text), m_art(art), m_values(values), m_width(width), m_height(height)
    { }

    bool evaluate(Value* out, std::string* error)
    {
        *out = comparison();
        skipSpace();
        if (m_error.empty() && m_at != m_text.size())
            fail("unexpected \"" + m_text.substr(m_at) + "\"");
        if (!m_error.empty()) {
            *error = "{{" + m_text + "}}: " + m_error;
            return false;
        }
        return true;
    }

private:
    void fail(const std::string& why)
    {
        if (m_error.empty())
            m_error = why;
    }
    void skipSpace()
    {
        while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at])))
            ++m_at;
    }
    bool take(const std::string& token)
    {
        skipSpace();
        if (m_text.compare(m_at, token.size(), token) != 0)
            return false;
        m_at += token.size();
        return true;
    }
    double numeric(const Value& value)
    {
        if (!value.isNumber)
            fail("\"" + value.text + "\" is not a number");
        return value.number;
    }

    Value comparison()
    {
        const Value left = sum();
        static const char* const operators[] = {"<=", ">=", "==", "!=", "<", ">"};
        for (const char* op : operators) {
            if (!take(op))
                continue;
            const Value right = sum();
            const std::string o = op;
            if (o == "==" || o == "!=") {
                const bool same = left.isNumber == right.isNumber &&
                    (left.isNumber ? left.number == right.number : left.text == right.text);
                return Value::of(same == (o == "==") ? 1.0 : 0.0);
            }
            const double a = numeric(left), b = numeric(right);
            const bool holds = o == "<=" ? a <= b : o == ">=" ? a >= b : o == "<" ? a < b : a > b;
            return Value::of(holds ? 1.0 : 0.0);
        }
        return left;
    }
    Value sum()
    {
        Value value = product();
        for (;;) {
            if (take("+"))
                value = Value::of(numeric(value) + numeric(product()));
            else if (take("-"))
                value = Value::of(numeric(value) - numeric(product()));
            else
                return value;
        }
    }
    Value product()
    {
        Value value = unary();
        for (;;) {
            if (take("*")) {
                value = Value::of(numeric(value) * numeric(unary()));
            } else if (take("/")) {
                const double divisor = numeric(unary());
                if (divisor == 0)
                    fail("division by zero");
                value = Value::of(divisor == 0 ? 0 : numeric(value) / divisor);
            } else {
                return value;
            }
        }
    }
    Value unary()
    {
        if (take("-"))
            return Value::of(-numeric(unary()));
        return primary();
    }
    std::string identifier()
    {
        skipSpace();
        const size_t start = m_at;
        while (m_at < m_text.size() &&
            (std::isalnum(static_cast<unsigned char>(m_text[m_at])) || m_text[m_at] == '_'))
            ++m_at;
        return m_text.substr(start, m_at - start);
    }
    Value primary()
    {
        skipSpace();
        if (m_at >= m_text.size()) {
            fail("expression ends early");
            return {};
        }
        const char c = m_text[m_at];
        if (take("(")) {
            const Value value = comparison();
            if (!take(")"))
                fail("expected \")\"");
            return value;
        }
        if (c == '\'') {
            const size_t end = m_text.find('\'', m_at + 1);
            if (end == std::string::npos) {
                fail("unclosed text");
                return {};
            }
            const Value value = Value::of(m_text.substr(m_at + 1, end - m_at - 1));
            m_at = end + 1;
            return value;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
            size_t used = 0;
            const double value = std::stod(m_text.substr(m_at), &used);
            m_at += used;
            return Value::of(value);
        }
        const std::string name = identifier();
        if (name.empty()) {
            fail("unexpected \"" + m_text.substr(m_at) + "\"");
            return {};
        }
        if (take("("))
            return call(name);
        if (take("."))
            return member(name, identifier());
        return variable(name);
    }
    Value call(const std::string& name)
    {
        std::vector<Value> arguments;
        if (!take(")")) {
            do
                arguments.push_back(comparison());
            while (take(","));
            if (!take(")"))
                fail("expected \")\"");
        }
        if ((name == "min" || name == "max") && arguments.size() == 2) {
            const double a = numeric(arguments[0]), b = numeric(arguments[1]);
            return Value::of(name == "min" ? std::min(a, b) : std::max(a, b));
        }
        if (name == "fit" && arguments.size() == 3) {
            const double room = numeric(arguments[1]), tallest = numeric(arguments[2]);
            const double wide = widthAtHundred(arguments[0].text);
            const double size = wide > 0 ? std::min(tallest, room * 100 / wide) : tallest;
            return Value::of(std::max(kSmallestFont, std::floor(size)));
        }
        fail("unknown function " + name + " with " + std::to_string(arguments.size()) + " arguments");
        return {};
    }
    Value member(const std::string& name, const std::string& part)
    {
        auto parameter = m_art.parameters.find(name);
        if (parameter == m_art.parameters.end() || parameter->second.kind != ArtParameter::Colour) {
            fail(name + " is not a colour parameter");
            return {};
        }
        fixtures::Rgba colour;
        fixtures::parseRgba(m_values.at(name), colour);
        if (part == "dark")
            return Value::of(hex(scaled(colour, 0.62)));
        if (part == "deep")
            return Value::of(hex(scaled(colour, 0.35)));
        if (part == "light")
            return Value::of(hex(towardsWhite(colour, 0.35)));
        if (part == "pale")
            return Value::of(hex(towardsWhite(colour, 0.7)));
        if (part == "ink") {
            const int luminance = (colour.r * 299 + colour.g * 587 + colour.b * 114) / 1000;
            return Value::of(std::string(luminance > 150 ? "#1e1610" : "#fff8e8"));
        }
        if (part == "alpha")
            return Value::of(colour.a / 255.0);
        fail("a colour has no ." + part + " (dark, deep, light, pale, ink, alpha)");
        return {};
    }
    Value variable(const std::string& name)
    {
        if (name == "w")
            return Value::of(static_cast<double>(m_width));
        if (name == "h")
            return Value::of(static_cast<double>(m_height));
        if (name == "font")
            return Value::of(std::string(kFont));
        auto parameter = m_art.parameters.find(name);
        if (parameter == m_art.parameters.end()) {
            fail("unknown name " + name);
            return {};
        }
        const std::string& value = m_values.at(name);
        switch (parameter->second.kind) {
        case ArtParameter::Number:
            return Value::of(std::stod(value));
        case ArtParameter::Colour: {
            fixtures::Rgba colour;
            fixtures::parseRgba(value, colour);
            return Value::of(hex(colour));
        }
        case ArtParameter::Text:
            return Value::of(fixtures::xmlEscaped(value));
        case ArtParameter::Choice:
            return Value::of(value);
        }
        return {};
    }

    const std::string m_text;
    const ArtTemplate& m_art;
    const std::map<std::string, std::string>& m_values;
    int m_width, m_height;
    size_t m_at = 0;
    std::string m_error;
};

// The parameter list at the top of a template.
bool readParameters(const std::string& svg, ArtTemplate* art, std::string* error)
{
    const std::string opening = "<!--parameters";
    const size_t start = svg.find(opening);
    const size_t end = start == std::string::npos ? start : svg.find("-->", start);
    if (start == std::string::npos || end == std::string::npos) {
        *error = art->file + ": expected a comment \"<!--parameters {...} -->\" listing the parameters";
        return false;
    }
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
        if (name == "w" || name == "h" || name == "font") {
            *error = place + ": the name is taken by the picture's size or font";
            return false;
        }
        fixtures::Rgba colour;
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
            parameter.defaultValue = parameter.choices.front();
        } else {
            *error = place +
                ": expected {\"colour\": \"RRGGBB\"}, {\"text\": \"...\"}, "
                "{\"number\": n, \"min\": a, \"max\": b} or {\"choice\": [...]}";
            return false;
        }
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
        if (!given.IsString() || std::string(given.GetString()).find('\n') != std::string::npos) {
            *error = name + ": expected a text of one line";
            return false;
        }
        *value = given.GetString();
        return true;
    case ArtParameter::Number:
        if (!given.IsNumber() || given.GetDouble() < parameter.min || given.GetDouble() > parameter.max) {
            *error =
                name + ": expected a number from " + number(parameter.min) + " to " + number(parameter.max);
            return false;
        }
        *value = number(given.GetDouble());
        return true;
    case ArtParameter::Choice: {
        const std::string text = given.IsString() ? given.GetString()
            : given.IsInt()                       ? std::to_string(given.GetInt())
                                                  : std::string();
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

bool ArtLibrary::load(const std::string& folder, std::string* error)
{
    m_templates.clear();
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return true;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().extension() != ".svg") {
            *error = "art/" + entry.path().filename().string() + ": a template is an .svg file";
            return false;
        }
        files.push_back(entry.path());
    }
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
        if (!fill(art, defaults, 64, 64, &svg, error))
            return false;
        if (!renderSvg(svg, 64, 64, &image, &why)) {
            *error = art.file + ": " + why;
            return false;
        }
        m_templates[path.stem().string()] = art;
    }
    return true;
}

bool ArtLibrary::fill(const ArtTemplate& art, const std::map<std::string, std::string>& values, int width,
    int height, std::string* svg, std::string* error) const
{
    svg->clear();
    size_t at = 0;
    for (;;) {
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
        Value value;
        std::string why;
        Expression expression(art.svg.substr(open + 2, close - open - 2), art, values, width, height);
        if (!expression.evaluate(&value, &why)) {
            *error = art.file + ": " + why;
            return false;
        }
        *svg += value.isNumber ? number(value.number) : value.text;
        at = close + 2;
    }
}

bool ArtLibrary::draw(const std::string& artName, const rapidjson::Value& entry,
    const std::set<std::string>& reserved, int width, int height, fixtures::Image* image,
    std::string* error) const
{
    auto found = m_templates.find(artName);
    if (found == m_templates.end()) {
        std::string list;
        for (const auto& known : m_templates)
            list += (list.empty() ? "" : ", ") + known.first;
        *error = "art: no template \"" + artName + "\" in art/ (" + (list.empty() ? "none" : list) + ")";
        return false;
    }
    const ArtTemplate& art = found->second;
    std::map<std::string, std::string> values;
    for (const auto& parameter : art.parameters)
        values[parameter.first] = parameter.second.defaultValue;
    for (auto it = entry.MemberBegin(); it != entry.MemberEnd(); ++it) {
        const std::string name = it->name.GetString();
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
    if (!renderSvg(svg, width, height, image, &why)) {
        *error = art.file + ": " + why;
        return false;
    }
    // A label is drawn whole inside the picture.
    Handle handle = parse(svg, &why);
    RsvgRectangle ink {0, 0, 0, 0};
    if (handle && inkOf(handle.get(), "#label", width, height, &ink) && ink.width > 0 &&
        (ink.x < -0.5 || ink.y < -0.5 || ink.x + ink.width > width + 0.5 ||
            ink.y + ink.height > height + 0.5)) {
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
    return draw(art, document, {}, width, height, image, error);
}

bool renderSvg(const std::string& svg, int width, int height, fixtures::Image* image, std::string* error)
{
    Handle handle = parse(svg, error);
    if (!handle)
        return false;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle viewport {0, 0, static_cast<double>(width), static_cast<double>(height)};
    GErrorHolder fault;
    const bool drawn = rsvg_handle_render_document(handle.get(), cr, &viewport, &fault.error);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    if (!drawn || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        *error = "the SVG does not render: " + (drawn ? std::string("cairo fault") : fault.message());
        cairo_surface_destroy(surface);
        return false;
    }
    // Cairo keeps premultiplied 0xAARRGGBB words; the image wants straight
    // R, G, B, A bytes.
    *image = fixtures::Image::solid(width, height, {0, 0, 0, 0});
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t word = row[x];
            const int a = static_cast<int>(word >> 24);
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
