/*
 * Reads the named rectangles of a texture image from XML into a map keyed by full name. The file
 * constructor and readData both go through read, which takes the image name and size first and
 * then lets readLevel walk the nested definitions recursively. Lookups afterwards only search the
 * map.
 */
#include "engine/hierarchies/CCHierarchiesSpriteSheet.h"

#include <vector>

#include "engine/hierarchies/HierarchiesXml.h"

namespace engine {

using namespace hierarchies_detail;

namespace {

// One level of the tree below "definitions". A "spr" or "dir" lacking an
// attribute ends its level; the enclosing level goes on with its next
// sibling. Nesting is bounded by the parser's guard.
void readLevel(rapidxml::xml_node<>* first, const std::string& prefix,
    std::map<std::string, CCHierarchiesSpriteSheet::SpriteDefinition>& definitions)
{
    // Elements with other names are passed over without ending the level.
    for (rapidxml::xml_node<>* node = first; node; node = nextElement(node)) {
        if (isNamed(node, "spr")) {
            const char* name = nullptr;
            CCHierarchiesSpriteSheet::SpriteDefinition definition;
            if (!attributeText(node, "name", name) || !attributeInt(node, "x", definition.x) ||
                !attributeInt(node, "y", definition.y) || !attributeInt(node, "w", definition.w) ||
                !attributeInt(node, "h", definition.h))
                return;
            // The prefix carries the enclosing names: "spr" "left" inside "dir" "arm/" inside
            // "dir" "hero/" becomes "hero/arm/left". Any separator has to be part of the "dir"
            // names.
            definition.name = prefix + name;
            definitions.emplace(definition.name, definition);  // the first of a name stays
        } else if (isNamed(node, "dir")) {
            const char* name = nullptr;
            if (!attributeText(node, "name", name))
                return;
            readLevel(firstElement(node), prefix + name, definitions);
        }
    }
}

}  // namespace

CCHierarchiesSpriteSheet::CCHierarchiesSpriteSheet() = default;

CCHierarchiesSpriteSheet::CCHierarchiesSpriteSheet(const char* fileName)
{
    std::vector<char> text = loadText(fileName);
    read(text, fileName);
}

void CCHierarchiesSpriteSheet::readData(const unsigned char* data, size_t size, const char* fileName)
{
    std::vector<char> text = textOf(data, size);
    read(text, fileName);
}

void CCHierarchiesSpriteSheet::read(std::vector<char>& text, const char* fileName)
{
    rapidxml::xml_document<> document;
    if (!parseText(document, text, fileName))
        return;
    rapidxml::xml_node<>* root = document.first_node("img");
    const char* imageName = nullptr;
    if (!attributeText(root, "name", imageName))
        return;
    // Copied because the pointer refers to the parsed text. It is kept even if the size below
    // cannot be read, in which case no rectangles are loaded.
    m_imageName = imageName;
    if (!attributeInt(root, "w", m_width) || !attributeInt(root, "h", m_height))
        return;
    rapidxml::xml_node<>* definitions = childElement(root, "definitions");
    if (definitions)
        readLevel(firstElement(definitions), std::string(), m_definitions);
}

CCHierarchiesSpriteSheet::~CCHierarchiesSpriteSheet() = default;

bool CCHierarchiesSpriteSheet::getSpriteDefinition(const std::string& name, SpriteDefinition& out) const
{
    const SpriteDefinition* definition = findSpriteDefinition(name);
    if (!definition)
        return false;
    out = *definition;
    return true;
}

const CCHierarchiesSpriteSheet::SpriteDefinition* CCHierarchiesSpriteSheet::findSpriteDefinition(
    const std::string& name) const
{
    // The result points into the map, whose nodes do not move when others are added, so it stays
    // valid as long as the sheet lives.
    auto found = m_definitions.find(name);
    return found == m_definitions.end() ? nullptr : &found->second;
}

}  // namespace engine
