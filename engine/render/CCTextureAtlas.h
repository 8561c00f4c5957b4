#ifndef ENGINE_SCENE_CCTEXTUREATLAS_H
#define ENGINE_SCENE_CCTEXTUREATLAS_H

// Many textured quads of one texture drawn with one draw call. The quads live
// in client memory and are mirrored in a vertex buffer that is refreshed only
// when they changed; the index buffer holds the fixed two-triangle pattern.
// The owner chooses program, matrix and blend function before drawing.
// Indices are 16-bit, so a capacity above kCCTextureAtlasMaxCapacity quads is
// refused.

#include <vector>

#include <GLES2/gl2.h>

#include "engine/base/CCObject.h"
#include "engine/render/ccTypes.h"

namespace engine {

class CCGLProgram;
class CCTexture2D;

class CCTextureAtlas : public CCObject {
public:
    // 65,536 vertices, the most a 16-bit index reaches.
    static constexpr unsigned int kCCTextureAtlasMaxCapacity = 16384;

    CCTextureAtlas();
    ~CCTextureAtlas() override;

    // Autoreleased, or null when initialisation fails.
    static CCTextureAtlas* create(const char* file, unsigned int capacity);
    static CCTextureAtlas* createWithTexture(CCTexture2D* texture, unsigned int capacity);

    // The texture comes from the texture cache; false when it cannot be loaded.
    bool initWithFile(const char* file, unsigned int capacity);
    // False when the capacity is above the maximum or memory runs out.
    bool initWithTexture(CCTexture2D* texture, unsigned int capacity);

    virtual unsigned int getTotalQuads() { return m_uTotalQuads; }
    virtual unsigned int getCapacity() { return m_uCapacity; }
    virtual CCTexture2D* getTexture() { return m_pTexture; }
    virtual void setTexture(CCTexture2D* texture);
    // Marks the quads dirty, since the caller may write into them.
    virtual ccV3F_C4B_T2F_Quad* getQuads();
    // Replaces the array pointer only.
    virtual void setQuads(ccV3F_C4B_T2F_Quad* quads)
    {
        m_pQuads = quads;
        m_bColouredCounted = false;
    }
    // The quad at the index for reading, without marking the quads dirty;
    // null beyond the quads in use.
    const ccV3F_C4B_T2F_Quad* quadAt(unsigned int index) const
    {
        return index < m_uTotalQuads ? m_pQuads + index : nullptr;
    }

    bool isDirty() const { return m_bDirty; }
    void setDirty(bool dirty) { m_bDirty = dirty; }

    // True when every quad in use has opaque white at its four corners, so a
    // colour program draws it exactly as a texture-only one. Kept up to date
    // by the methods below; after the quads were handed out for writing
    // (getQuads, setQuads) the next call counts them again.
    bool areAllQuadsOpaqueWhite();
    // The program to draw the quads with when the owner chose `program`: the
    // texture-only built-in in place of the built-in colour one while every
    // quad is opaque white (CCShaderCache::programForOpaqueWhite), otherwise
    // `program`. Bound by the caller.
    CCGLProgram* drawingProgram(CCGLProgram* program);
    // Opaque white at all four corners.
    static bool isOpaqueWhite(const ccV3F_C4B_T2F_Quad& quad);

    // Indices are quad indices; the callers keep them in range. An update
    // beyond the capacity is refused.
    void updateQuad(const ccV3F_C4B_T2F_Quad* quad, unsigned int index);
    void insertQuad(const ccV3F_C4B_T2F_Quad* quad, unsigned int index);
    void insertQuadsAt(const ccV3F_C4B_T2F_Quad* quads, unsigned int index, unsigned int amount);
    void insertQuadFromIndex(unsigned int oldIndex, unsigned int newIndex);
    void removeQuadAtIndex(unsigned int index);
    void removeQuadsFrom(unsigned int index, unsigned int amount);
    void removeAllQuads();
    void moveQuadsFromIndex(unsigned int oldIndex, unsigned int amount, unsigned int newIndex);
    // Moves the quads from `index` to the end so that they start at newIndex.
    void moveQuadsFromIndex(unsigned int index, unsigned int newIndex);
    void fillWithEmptyQuadsFromIndex(unsigned int index, unsigned int amount);
    void increaseTotalQuadsWith(unsigned int amount);
    // False (and the atlas emptied to capacity 0) when memory runs out or the
    // capacity is above the maximum.
    bool resizeCapacity(unsigned int newCapacity);

    // Draw calls bind the texture; without a texture with a GL name nothing
    // is drawn.
    void drawQuads();
    void drawNumberOfQuads(unsigned int n);
    void drawNumberOfQuads(unsigned int n, unsigned int start);

    // Rebuilds the GL objects after the context came back.
    void listenBackToForeground(CCObject* sender);

private:
    // The index pattern of every quad, made only while it is uploaded: the
    // GL index buffer keeps it, so the atlas holds no copy.
    std::vector<unsigned short> makeIndices() const;
    void setupGLObjects();
    void deleteGLObjects();
    // Quads among [from, from + amount) that are not opaque white.
    unsigned int countColoured(unsigned int from, unsigned int amount) const;

    GLuint m_uVAOname;
    GLuint m_pBuffersVBO[2];
    bool m_bDirty;
    unsigned int m_uTotalQuads;
    unsigned int m_uCapacity;
    CCTexture2D* m_pTexture;
    ccV3F_C4B_T2F_Quad* m_pQuads;
    bool m_bObserving;
    // Quads in use that are not opaque white; meaningful while counted.
    unsigned int m_uColouredQuads;
    bool m_bColouredCounted;
};

}  // namespace engine

#endif
