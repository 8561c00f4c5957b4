#ifndef ENGINE_SCENE_CCTILEMAPATLAS_H
#define ENGINE_SCENE_CCTILEMAPATLAS_H

// A grid map stored as the pixels of a 24-bit TGA image: each pixel's red
// value picks a tile of the tile image (0 is no tile), and every tile is one
// quad of the atlas node. Cell (x, y) is pixel x of row y, rows counted from
// the bottom of the image. Tiles can be read and changed afterwards, but
// cells cannot gain or lose a tile.

#include "engine/render/ccTypes.h"
#include "engine/sprites/CCAtlasNode.h"

namespace engine {

struct ccTgaImage;
class CCDictionary;

class CCTileMapAtlas : public CCAtlasNode {
public:
    CCTileMapAtlas();
    ~CCTileMapAtlas() override;

    // Null when the map cannot be read or the tile image cannot be loaded.
    static CCTileMapAtlas* create(const char* tileImage, const char* mapFile, int tileWidth, int tileHeight);
    bool initWithMapFile(const char* tileImage, const char* mapFile, int tileWidth, int tileHeight);

    // The red, green and blue bytes of a cell; black outside the map.
    ccColor3B tileAt(const ccGridSize& position);
    // Changes a cell that holds a tile; cells without a tile, cells outside
    // the map and a tile of red 0 are left alone.
    void setTile(const ccColor3B& tile, const ccGridSize& position);
    // Frees the map and its index; the quads keep drawing.
    void releaseMap();

    void updateAtlasValues() override;

    virtual ccTgaImage* getTGAData() { return m_pTGAInfo; }
    // Stores the pointer only; the caller keeps the map consistent.
    virtual void setTGAData(ccTgaImage* data) { m_pTGAInfo = data; }

    int getItemsToRender() const { return m_nItemsToRender; }
    // The quad index of a cell with a tile, or -1.
    int quadIndexAt(const ccGridSize& position);

protected:
    void countTiles();
    void writeTileQuad(const ccGridSize& position, const ccColor3B& tile, unsigned int index);
    bool contains(const ccGridSize& position) const;

    ccTgaImage* m_pTGAInfo = nullptr;  // owned
    CCDictionary* m_pPosToAtlasIndex = nullptr;  // owned
    int m_nItemsToRender = 0;
};

}  // namespace engine

#endif
