#ifndef ENGINE_HIERARCHIES_HIERARCHIESXML_H
#define ENGINE_HIERARCHIES_HIERARCHIESXML_H

// Private helpers of the sheet and animation readers: the file text, a guard
// against nesting deep enough to exhaust the stack, the parse itself with
// its errors caught, and the number conversions both formats use.

#include <cstddef>
#include <vector>

#include <rapidxml.hpp>

namespace engine {
namespace hierarchies_detail {

// The whole file, resolved through the file utilities, followed by two zero
// bytes; just the two zero bytes when the file cannot be read.
std::vector<char> loadText(const char* fileName);

// `data` copied into a buffer with two zero bytes after it.
std::vector<char> textOf(const unsigned char* data, size_t size);

// Parses the zero-terminated text in place into `document`. False, with
// one log line naming `fileName` and the parser's message, when the text is
// not well-formed or nests deeper than the readers accept.
bool parseText(rapidxml::xml_document<>& document, std::vector<char>& text, const char* fileName);

// Deepest element nesting the readers accept; far beyond any real file,
// far below what would exhaust the stack of the recursive parse.
constexpr int kMaxNesting = 1000;

// The first child element named `name`, or null.
rapidxml::xml_node<>* childElement(rapidxml::xml_node<>* parent, const char* name);
// The next sibling element (of any name) after `node`, or null.
rapidxml::xml_node<>* nextElement(rapidxml::xml_node<>* node);
// The first child element (of any name), or null.
rapidxml::xml_node<>* firstElement(rapidxml::xml_node<>* parent);
bool isNamed(const rapidxml::xml_node<>* node, const char* name);

// Attribute values; false (and `out` unchanged) when the attribute is missing.
bool attributeText(rapidxml::xml_node<>* node, const char* name, const char*& out);
// Decimal integer: leading space, sign, digits up to the first other
// character; no digits reads as 0; beyond the int range saturates.
bool attributeInt(rapidxml::xml_node<>* node, const char* name, int& out);
// Decimal real narrowed to float (nan and inf accepted); no number reads as 0.
bool attributeReal(rapidxml::xml_node<>* node, const char* name, float& out);
// True only for the exact text "true".
bool attributeFlag(rapidxml::xml_node<>* node, const char* name, bool& out);

}  // namespace hierarchies_detail
}  // namespace engine

#endif
