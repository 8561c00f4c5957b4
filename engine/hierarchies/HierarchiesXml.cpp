/*
 * Turns a file's bytes into a rapidxml tree and reads typed values out of it. loadText, through
 * textOf, gives a zero-terminated buffer; parseText measures its nesting, then parses it in place;
 * the element and attribute helpers walk the result. Because of the in-place parse, names and
 * attribute texts point into that buffer, so it must stay alive and unresized while the document
 * or a text taken from it is in use. The helpers accept a null node, so lookups can be chained
 * without a test at each step.
 */
#include "engine/hierarchies/HierarchiesXml.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/base/CCCommon.h"
#include "engine/platform/CCFileUtils.h"

namespace engine {
namespace hierarchies_detail {

std::vector<char> textOf(const unsigned char* data, size_t size)
{
    // The vector starts zero-filled, so 3 bytes of data give a 5-byte buffer ending in two zeros.
    // Even a size of 0 leaves a readable empty string.
    std::vector<char> text(size + 2, 0);
    if (size)
        std::memcpy(text.data(), data, size);
    return text;
}

std::vector<char> loadText(const char* fileName)
{
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    const char* path = files->fullPathFromRelativePath(fileName ? fileName : "");
    unsigned long size = 0;
    unsigned char* data = files->loadFileData(path, "rb", &size);
    // Null data counts as size 0, whatever was left in `size`. The loaded block is owned here, and
    // delete[] accepts null.
    std::vector<char> text = textOf(data, data ? size : 0);
    delete[] data;
    return text;
}

namespace {

// Skips past `end` from `p`; the terminating zero when it never comes.
const char* skipPast(const char* p, const char* end)
{
    const char* found = std::strstr(p, end);
    return found ? found + std::strlen(end) : p + std::strlen(p);
}

// The deepest element nesting of the text, counted the way the parser will
// meet it (comments, sections, declarations and quoted attribute values do
// not count), stopping as soon as it passes `limit`.
int nestingDepth(const char* p, int limit)
{
    // In `<a><b/><c></c></a>` a raises the depth to 1, b leaves it alone and c raises it to 2, so
    // the result is 2.
    int depth = 0, deepest = 0;
    while (*p) {
        if (*p != '<') {
            ++p;
            continue;
        }
        // The search starts after the four opening characters, so the dashes of `<!-->` are not
        // used twice to close the comment.
        if (std::strncmp(p, "<!--", 4) == 0) {
            p = skipPast(p + 4, "-->");
        } else if (std::strncmp(p, "<![CDATA[", 9) == 0) {
            p = skipPast(p + 9, "]]>");
        } else if (p[1] == '?') {
            p = skipPast(p + 2, "?>");
        } else if (p[1] == '!') {
            // Declarations, with a bracketed internal subset that may hold '>'.
            int brackets = 0;
            // In `<!DOCTYPE a [<!ENTITY b "x">]>` the first '>' is met with brackets at 1 and
            // passed over; only the last one, back at 0, ends the declaration.
            for (p += 2; *p && !(*p == '>' && brackets == 0); ++p) {
                if (*p == '[')
                    ++brackets;
                else if (*p == ']' && brackets > 0)
                    --brackets;
            }
            if (*p)
                ++p;
        } else if (p[1] == '/') {
            // A stray closing tag must not take the depth below zero, or later nesting would be
            // counted too low.
            if (depth > 0)
                --depth;
            p = skipPast(p + 2, ">");
        } else {
            // An opening tag: its attribute values may hold '>' or "/>".
            char quote = 0;
            bool selfClosing = false;
            for (++p; *p; ++p) {
                if (quote) {
                    if (*p == quote)
                        quote = 0;
                } else if (*p == '"' || *p == '\'') {
                    quote = *p;
                } else if (*p == '>') {
                    // For `<b/>` the character before '>' is the slash. In `<b c="/">` it is the
                    // closing quote, so a slash inside a value does not count.
                    selfClosing = p[-1] == '/';
                    ++p;
                    break;
                }
            }
            if (!selfClosing && ++depth > deepest) {
                deepest = depth;
                if (deepest > limit)
                    return deepest;
            }
        }
    }
    return deepest;
}

}  // namespace

bool parseText(rapidxml::xml_document<>& document, std::vector<char>& text, const char* fileName)
{
    const char* name = fileName ? fileName : "";
    // Has to come before the parse, since running out of stack cannot be caught as an exception.
    // Exactly 1000 levels pass; the 1001st is refused, with `document` untouched.
    if (nestingDepth(text.data(), kMaxNesting) > kMaxNesting) {
        CCConsoleLog("%s: elements nested more than %d deep; read as empty", name, kMaxNesting);
        return false;
    }
    // The parser reports malformed text by throwing; nothing of ours throws.
    try {
        document.parse<rapidxml::parse_default>(text.data());
    } catch (const rapidxml::parse_error& error) {
        CCConsoleLog("%s: not well-formed XML (%s); read as empty", name, error.what());
        // Drops the nodes built before the error, so the caller finds an empty document and not
        // half a tree.
        document.clear();
        return false;
    } catch (const std::bad_alloc&) {
        CCConsoleLog("%s: out of memory while parsing; read as empty", name);
        document.clear();
        return false;
    }
    return true;
}

bool isNamed(const rapidxml::xml_node<>* node, const char* name)
{
    return node && node->type() == rapidxml::node_element && std::strcmp(node->name(), name) == 0;
}

rapidxml::xml_node<>* childElement(rapidxml::xml_node<>* parent, const char* name)
{
    return parent ? parent->first_node(name) : nullptr;
}

rapidxml::xml_node<>* firstElement(rapidxml::xml_node<>* parent)
{
    rapidxml::xml_node<>* node = parent ? parent->first_node() : nullptr;
    // Character data between tags forms nodes of its own type; these are stepped over.
    while (node && node->type() != rapidxml::node_element)
        node = node->next_sibling();
    return node;
}

rapidxml::xml_node<>* nextElement(rapidxml::xml_node<>* node)
{
    node = node ? node->next_sibling() : nullptr;
    while (node && node->type() != rapidxml::node_element)
        node = node->next_sibling();
    return node;
}

bool attributeText(rapidxml::xml_node<>* node, const char* name, const char*& out)
{
    rapidxml::xml_attribute<>* attribute = node ? node->first_attribute(name) : nullptr;
    if (!attribute)
        return false;
    // Points into the parsed text; nothing is copied.
    out = attribute->value();
    return true;
}

bool attributeInt(rapidxml::xml_node<>* node, const char* name, int& out)
{
    const char* text = nullptr;
    if (!attributeText(node, name, text))
        return false;
    errno = 0;
    const long value = std::strtol(text, nullptr, 10);
    // Where long is wider than int, "3000000000" is cut to INT_MAX here; where they are equally
    // wide, strtol has already saturated.
    out = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
    return true;
}

bool attributeReal(rapidxml::xml_node<>* node, const char* name, float& out)
{
    const char* text = nullptr;
    if (!attributeText(node, name, text))
        return false;
    // A finite double beyond float's range has no defined conversion, so it is replaced
    // explicitly: "1e39" becomes HUGE_VALF. "1e400" is already infinite after strtod and takes the
    // plain cast.
    const double value = std::strtod(text, nullptr);
    // Narrowing keeps nan and infinities; finite values past the float
    // range become infinities, as the narrowing would on this machine.
    if (std::isfinite(value) && std::fabs(value) > FLT_MAX)
        out = value > 0 ? HUGE_VALF : -HUGE_VALF;
    else
        out = static_cast<float>(value);
    return true;
}

bool attributeFlag(rapidxml::xml_node<>* node, const char* name, bool& out)
{
    const char* text = nullptr;
    if (!attributeText(node, name, text))
        return false;
    // The result tells only that the attribute exists: "True" or "1" sets `out` to false yet still
    // returns true.
    out = std::strcmp(text, "true") == 0;
    return true;
}

}  // namespace hierarchies_detail
}  // namespace engine
