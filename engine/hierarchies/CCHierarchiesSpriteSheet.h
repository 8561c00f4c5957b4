#ifndef ENGINE_HIERARCHIES_CCHIERARCHIESSPRITESHEET_H
#define ENGINE_HIERARCHIES_CCHIERARCHIESSPRITESHEET_H

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace engine {

// The named rectangles of one texture image, read from a ".sprites" XML
// file: a root "img" (image file name and pixel size) whose "definitions"
// hold "dir" and "spr" elements nested to any depth. A rectangle's full
// name is the names of its enclosing "dir"s followed by its own, joined
// without separator. Reading keeps whatever the file gives before its first
// missing piece; a missing or malformed file gives an empty sheet.
class CCHierarchiesSpriteSheet {
public:
    struct SpriteDefinition {
        std::string name;  // full name
        int x = 0;  // top-left corner in the image, y counted downward
        int y = 0;
        int w = 0;
        int h = 0;
    };

    // An empty sheet.
    CCHierarchiesSpriteSheet();
    // Reads the sheet from the file, found through the file utilities.
    explicit CCHierarchiesSpriteSheet(const char* fileName);
    virtual ~CCHierarchiesSpriteSheet();

    // Reads a sheet held in memory into this (empty) sheet; `fileName` only
    // names it in log lines.
    void readData(const unsigned char* data, size_t size, const char* fileName = "");

    std::string getImageName() const { return m_imageName; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }

    // True and the definition copied into `out` when `name` is a full name
    // of the sheet; false and `out` untouched otherwise.
    bool getSpriteDefinition(const std::string& name, SpriteDefinition& out) const;
    // Null when `name` is not a full name of the sheet.
    const SpriteDefinition* findSpriteDefinition(const std::string& name) const;
    const std::map<std::string, SpriteDefinition>& getDefinitions() const { return m_definitions; }

private:
    void read(std::vector<char>& text, const char* fileName);

    std::string m_imageName;
    int m_width = 0;
    int m_height = 0;
    std::map<std::string, SpriteDefinition> m_definitions;
};

}  // namespace engine

#endif
