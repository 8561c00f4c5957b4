#ifndef ENGINE_PARTICLES_CCPARTICLESYSTEMQUAD_H
#define ENGINE_PARTICLES_CCPARTICLESYSTEMQUAD_H

#include <GLES2/gl2.h>

#include "engine/particles/CCParticleSystem.h"

namespace engine {

class CCSpriteFrame;

// The particle system that draws: one textured, coloured quad per particle
// record, written while the base class simulates, uploaded once per frame
// into a vertex buffer and drawn with one indexed call. Inside a particle
// batch node it writes into the batch node's atlas instead and keeps no
// quads or GL objects of its own. Indices are 16-bit, so one system holds
// at most kCCParticleQuadMaxParticles particles.
class CCParticleSystemQuad : public CCParticleSystem {
public:
    // 4 × 16,384 vertices is all a 16-bit index reaches.
    static const unsigned int kCCParticleQuadMaxParticles = 16384;

    CCParticleSystemQuad();
    ~CCParticleSystemQuad() override;

    // 150 particles; autoreleased, or null.
    static CCParticleSystemQuad* create();
    // From a particle file; autoreleased, or null when it does not load.
    static CCParticleSystemQuad* create(const char* plistFile);
    // An empty emitter of `count` particles; autoreleased, or null.
    static CCParticleSystemQuad* createWithTotalParticles(unsigned int count);

    // False for a count above kCCParticleQuadMaxParticles or without memory.
    bool initWithTotalParticles(unsigned int count) override;

    // A texture with the GL name of the current one counts as the same: only
    // the texture coordinates are written again.
    void setTextureWithRect(CCTexture2D* texture, const CCRect& rect);
    // The whole texture.
    void setTexture(CCTexture2D* texture) override;
    // Uses the frame's whole texture (its rectangle is not used); nothing
    // when that texture is already set.
    void setDisplayFrame(CCSpriteFrame* frame);
    // Writes the rectangle (points) as every quad's texture coordinates.
    void applyTextureRect(const CCRect& rect);

    void updateQuadWithParticle(ccParticle* particle, const CCPoint& newPosition) override;
    void postStep() override;
    void update(float dt) override;
    // Nothing without a texture: no bind, no draw.
    void draw() override;

    // Up to the allocated records only the count changes; above them the
    // records, quads and indices grow (all particles cleared). Counts above
    // kCCParticleQuadMaxParticles, or memory that runs out, leave the
    // capacity as it was.
    void setTotalParticles(unsigned int count) override;
    void setBatchNode(CCParticleBatchNode* batchNode) override;

    // After a return to the foreground: the GL objects anew from the quads.
    void reloadGLBuffers(CCObject* sender);

    // The quads of an unbatched system, one per record; null while batched.
    const ccV3F_C4B_T2F_Quad* getQuads() const { return m_pQuads; }
    GLuint getVertexBuffer() const { return m_pBuffersVBO[0]; }

    // True when the texture's colour is white wherever the quads sample it
    // (read back when the texture or its rectangle is set, and at the next
    // step after the texture's pixels were replaced): an unbatched
    // system with the built-in program then draws with the one that takes
    // only the texture's alpha, which makes the same pixels for less work
    // per pixel.
    bool hasWhiteTexture() const { return m_bWhiteTexture; }

private:
    bool allocateQuadMemory();
    void freeQuadMemory();
    void initIndices();
    void createGLBuffers();
    void deleteGLBuffers();
    void refreshContentScale();
    // Reads the texture's pixels under the rectangle (and the ring of
    // texels linear filtering reaches from it): true when all are white.
    void checkTextureWhite();
    // The built-in program that fits the texture; one set from outside
    // stays.
    void chooseProgram();

    ccV3F_C4B_T2F_Quad* m_pQuads = nullptr;
    GLushort* m_pIndices = nullptr;
    GLuint m_uVAOname = 0;
    GLuint m_pBuffersVBO[2] = {0, 0};
    bool m_bObserving = false;
    // Pixels to points, read once per update.
    float m_fInverseContentScale = 1.0f;
    // The batch node's quads while this system steps; null otherwise.
    ccV3F_C4B_T2F_Quad* m_pAtlasQuads = nullptr;
    unsigned int m_uAtlasCapacity = 0;
    // The last rectangle applied, written again when the quads are remade.
    CCRect m_tTextureRect;
    bool m_bHasTextureRect = false;
    // The texture's colour under the rectangle is white; read when set,
    // and again at a step once the texture's content stamp moved on.
    bool m_bWhiteTexture = false;
    unsigned int m_uCheckedStamp = 0;
    // The alpha-only program chooseProgram set, while the system draws with
    // it (the shader cache holds it).
    CCGLProgram* m_pAlphaOnlyProgram = nullptr;
};

}  // namespace engine

#endif
