#ifndef ENGINE_EFFECTS_CCGRID_H
#define ENGINE_EFFECTS_CCGRID_H

#include <vector>

#include <GLES2/gl2.h>

#include "engine/base/CCGeometry.h"
#include "engine/render/ccTypes.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCGridProtocol.h"

namespace engine {

class CCGLProgram;
class CCGrabber;
class CCTexture2D;

// The picture of a node drawn off screen and laid back onto the screen as a
// mesh that grid actions may move. While the grid is active, the node and
// its children draw into a texture of the window's size; the grid then draws
// that texture over its mesh.
//
// Meshes are indexed with 16 bits, so a grid whose vertices those indices
// cannot address, or one without a cell, is refused.
class CCGridBase : public CCGridProtocol {
public:
    ~CCGridBase() override;

    // A new window-sized texture to capture into; false without a window
    // size, for a refused grid size, or when the texture cannot be made.
    bool initWithGridSize(const ccGridSize& gridSize);
    bool initWithGridSize(const ccGridSize& gridSize, CCTexture2D* texture, bool flipped);

    bool isActive() const override { return m_bActive; }
    // Off: the director's projection is applied again, undoing a capture's.
    void activate(bool active);

    int getReuseGrid() const { return m_nReuseGrid; }
    void setReuseGrid(int count) { m_nReuseGrid = count; }
    const ccGridSize& getGridSize() const { return m_sGridSize; }
    const CCPoint& getStep() const { return m_obStep; }
    void setStep(const CCPoint& step) { m_obStep = step; }
    CCTexture2D* getTexture() const { return m_pTexture; }
    bool isTextureFlipped() const { return m_bIsTextureFlipped; }
    // Rebuilds the mesh with texture coordinates counted from the other edge.
    void setTextureFlipped(bool flipped);

    void startCapture();
    void finishCapture(CCNode* target);
    // One unit per pixel over the window, for drawing into the texture.
    void applyPixelProjection();

    void beforeDraw() override { startCapture(); }
    void afterDraw(CCNode* target) override { finishCapture(target); }

    virtual void drawGrid() { }
    // While the reuse count is positive, the current mesh becomes the one
    // the next action starts from, and the count drops by one.
    virtual void reuseVertices() { }
    virtual void buildVertices() { }

protected:
    // The largest vertex count 16-bit indices reach.
    static constexpr long kMaxGridVertices = 65536;

    // Whether a mesh of this grid's kind can be built for the size.
    virtual bool acceptsGridSize(const ccGridSize& gridSize) const = 0;
    // Shared by both meshes: enables the attributes, binds the program and
    // draws the indexed triangles.
    void drawMesh(
        const float* vertices, const float* texCoordinates, const GLushort* indices, bool programFirst);

    bool m_bActive = false;
    int m_nReuseGrid = 0;
    ccGridSize m_sGridSize = {0, 0};
    CCTexture2D* m_pTexture = nullptr;  // retained
    CCPoint m_obStep;
    CCGrabber* m_pGrabber = nullptr;  // owned
    bool m_bIsTextureFlipped = false;
    CCGLProgram* m_pShaderProgram = nullptr;  // not retained
    ccDirectorProjection m_directorProjection = kCCDirectorProjectionDefault;
};

// One vertex per grid point: the picture bends as a whole.
class CCGrid3D : public CCGridBase {
public:
    static CCGrid3D* create(const ccGridSize& gridSize);
    static CCGrid3D* create(const ccGridSize& gridSize, CCTexture2D* texture, bool flipped);
    // Whether a grid of this size can be made: at least one cell, and no
    // more points than 16-bit indices reach.
    static bool isValidGridSize(const ccGridSize& gridSize);

    // Points outside the grid read as zero and are not written.
    ccVertex3F vertex(const ccGridSize& position) const;
    ccVertex3F originalVertex(const ccGridSize& position) const;
    void setVertex(const ccGridSize& position, const ccVertex3F& vertex);

    void drawGrid() override;
    void reuseVertices() override;
    void buildVertices() override;

    // Point (i, j) is element i * (rows + 1) + j.
    const std::vector<ccVertex3F>& getVertices() const { return m_vertices; }
    const std::vector<float>& getTexCoordinates() const { return m_texCoordinates; }
    const std::vector<GLushort>& getIndices() const { return m_indices; }

protected:
    bool acceptsGridSize(const ccGridSize& gridSize) const override;
    // -1 outside the grid.
    long indexOf(const ccGridSize& position) const;

    std::vector<float> m_texCoordinates;
    std::vector<ccVertex3F> m_vertices;
    std::vector<ccVertex3F> m_originalVertices;
    std::vector<GLushort> m_indices;
};

// Four vertices per cell: every cell moves as a tile of its own.
class CCTiledGrid3D : public CCGridBase {
public:
    static CCTiledGrid3D* create(const ccGridSize& gridSize);
    static CCTiledGrid3D* create(const ccGridSize& gridSize, CCTexture2D* texture, bool flipped);
    // As for CCGrid3D, with four vertices for every tile.
    static bool isValidGridSize(const ccGridSize& gridSize);

    // Tiles outside the grid read as the zero quad and are not written.
    ccQuad3 tile(const ccGridSize& position) const;
    ccQuad3 originalTile(const ccGridSize& position) const;
    void setTile(const ccGridSize& position, const ccQuad3& quad);

    void drawGrid() override;
    void reuseVertices() override;
    void buildVertices() override;

    // Tile (i, j) is element i * rows + j.
    const std::vector<ccQuad3>& getTiles() const { return m_vertices; }
    const std::vector<float>& getTexCoordinates() const { return m_texCoordinates; }

protected:
    bool acceptsGridSize(const ccGridSize& gridSize) const override;
    long indexOf(const ccGridSize& position) const;

    std::vector<float> m_texCoordinates;
    std::vector<ccQuad3> m_vertices;
    std::vector<ccQuad3> m_originalVertices;
    std::vector<GLushort> m_indices;
};

}  // namespace engine

#endif
