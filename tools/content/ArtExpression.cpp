// The expressions of the art templates: figures, texts, colours and the
// width a text takes, worked out for the size a picture is drawn at.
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

namespace content {

namespace {

// Used both for the `font` name and for measuring in fit(), so a measured width holds for text
// that a template sets in `font` and in bold.
const char kFont[] = "Noto Sans CJK SC, DejaVu Sans, sans-serif";
// The lower limit of what fit() returns, in pixels.
const double kSmallestFont = 6;

// Alpha is dropped; templates get it separately through `.alpha`. The buffer holds exactly "#",
// six digits and the terminator.
std::string hex(const fixtures::Rgba& colour)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.r, colour.g, colour.b);
    return text;
}

// The factor must lie between 0 and 1 for the result to fit a byte. With 0.62, channel 138 becomes
// 85.56 and rounds to 86. Alpha is kept.
fixtures::Rgba scaled(fixtures::Rgba colour, double factor)
{
    auto channel = [factor](std::uint8_t c) { return static_cast<std::uint8_t>(std::lround(c * factor)); };
    return {channel(colour.r), channel(colour.g), channel(colour.b), colour.a};
}

// Moves each channel by a share of its distance to 255: 138 with 0.35 gives 138 + 40.95, rounded
// to 179. The amount must lie between 0 and 1.
fixtures::Rgba towardsWhite(fixtures::Rgba colour, double amount)
{
    auto channel = [amount](std::uint8_t c) {
        return static_cast<std::uint8_t>(std::lround(c + (255 - c) * amount));
    };
    return {channel(colour.r), channel(colour.g), channel(colour.b), colour.a};
}

// The width the bold text takes at a font size of 100 pixels.
double widthAtHundred(const std::string& escapedText)
{
    // The text goes into the markup as it is, so it must already be escaped. The document has the
    // same 8000 x 300 size as the viewport passed to inkOf(), which keeps the measure unscaled.
    const std::string svg =
        std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8000\" height=\"300\">") +
        "<text id=\"t\" x=\"10\" y=\"200\" font-family=\"" + kFont + "\" font-size=\"100\" " +
        "font-weight=\"bold\">" + escapedText + "</text></svg>";
    std::string ignored;
    Handle handle = parse(svg, &ignored);
    RsvgRectangle ink {0, 0, 0, 0};
    // Zero also stands for "could not be measured"; fit() then applies only its height limit.
    if (!handle || !inkOf(handle.get(), "#t", 8000, 300, &ink))
        return 0;
    return ink.width;
}

// The values an expression works with: a number or a text.
struct Value {
    // isNumber tells which of the two fields counts. A default Value is the number 0, which the
    // failing paths return as a placeholder.
    bool isNumber = true;
    double number = 0;
    std::string text;
    static Value of(double n) { return {true, n, {}}; }
    static Value of(const std::string& t) { return {false, 0, t}; }
};

// Evaluates one `{{...}}` expression.
class Expression {
public:
    // The expression text is copied, but the template and the values are held by reference and
    // must outlive this object.
    Expression(const std::string& text, const ArtTemplate& art,
        const std::map<std::string, std::string>& values, int width, int height)
        : m_text(text), m_art(art), m_values(values), m_width(width), m_height(height)
    { }

    // Parses and computes in one descent: comparison, sum, product, unary, primary, each calling
    // the next tighter level. The position is not reset, so an object evaluates once. Text left
    // over, such as the "h" in "w h", is an error.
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
        // Parsing goes on with placeholder values after a fault, so only the first message is
        // kept; later ones may merely follow from it.
        if (m_error.empty())
            m_error = why;
    }
    void skipSpace()
    {
        while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at])))
            ++m_at;
    }
    // Consumes the token if it comes next. Leading spaces are skipped even when it does not match.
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
        // Two-character operators come first; otherwise "<=" would be taken as "<" and leave a
        // stray "=". One comparison is read per level, so "1 < 2 < 3" needs parentheses.
        static const char* const operators[] = {"<=", ">=", "==", "!=", "<", ">"};
        for (const char* op : operators) {
            if (!take(op))
                continue;
            const Value right = sum();
            const std::string o = op;
            if (o == "==" || o == "!=") {
                // A number and a text are never equal, and comparing them is no error. This is
                // what lets a template write kind == 'hq'.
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
        // The loop groups from the left, so 10 - 4 - 3 is 3. Without an operator the value passes
        // through unchanged, which is how texts and colours get out.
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
                // Zero stands in for the quotient so that parsing can continue; the recorded error
                // still fails the whole expression.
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
        // Recursion allows repeated signs, and product() calls this level for its right operand,
        // so 2 * -3 works.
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
        // Quoted text runs to the next quote, with no way to write a quote inside it, and is
        // inserted without escaping.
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
            // stod reads the longest number it can and reports its length, which moves the
            // position: "1.5*w" advances by 3.
            const double value = std::stod(m_text.substr(m_at), &used);
            m_at += used;
            return Value::of(value);
        }
        const std::string name = identifier();
        if (name.empty()) {
            fail("unexpected \"" + m_text.substr(m_at) + "\"");
            return {};
        }
        // take() skips spaces, so "min (a, b)" is a call as well.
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
            // Scales the width measured at 100 pixels: a text 400 wide with room 120 and height 40
            // gets min(40, 120 * 100 / 400) = 30. Rounding down keeps it within the room, but the
            // lower limit wins over both bounds, so a very long text can still overflow.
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
        // The result is not tested because load() and draw() supply only colours that parseRgba()
        // has already accepted.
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
            // The weights add up to 1000, so the result stays within 0 to 255. For 8a5a2b it is
            // 98994 / 1000 = 98, not above 150, so the light ink is chosen.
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
        // These names win over parameters; readParameters() refuses declarations that would clash.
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
            // Escaping happens here, so a label such as "A & B" stays valid markup and fit()
            // receives it ready to measure. Choices need to match the template's own list and are
            // passed on as written.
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
    // Index of the next unread character; it only moves forward.
    size_t m_at = 0;
    // Empty as long as nothing has failed.
    std::string m_error;
};

}  // namespace

bool evaluateArtExpression(const std::string& text, const ArtTemplate& art,
    const std::map<std::string, std::string>& values, int width, int height, std::string* result,
    std::string* error)
{
    Value value;
    Expression expression(text, art, values, width, height);
    if (!expression.evaluate(&value, error))
        return false;
    *result = value.isNumber ? number(value.number) : value.text;
    return true;
}

}  // namespace content
