#ifndef ENGINE_PARTICLES_CCPARTICLEBATCHNODE_H
#define ENGINE_PARTICLES_CCPARTICLEBATCHNODE_H

#include "engine/render/CCProtocols.h"
#include "engine/render/ccTypes.h"
#include "engine/scene/CCNode.h"

namespace engine {

class CCParticleSystem;
class CCTexture2D;
class CCTextureAtlas;

// Quads of a batch node the script factories make without a capacity.
const unsigned int kCCParticleBatchDefaultCapacity = 500;

// Draws particle systems that share one texture with one draw call. Each
// child owns a run of quads in the atlas, starting at its batch index and
// as long as its total particles; the runs stay packed in the children's z
// order (child k starts where child k − 1 ends). The children write their
// quads from their own per-frame update, so visiting draws the atlas only.
// Children must be particle systems of the batch node's texture (or of none)
// that have no parent; anything else is refused with a log line.
class CCParticleBatchNode : public CCNode, public CCTextureProtocol {
public:
    CCParticleBatchNode();
    ~CCParticleBatchNode() override;

    static CCParticleBatchNode* createWithTexture(
        CCTexture2D* texture, unsigned int capacity = kCCParticleBatchDefaultCapacity);
    // The texture from the texture cache.
    static CCParticleBatchNode* create(
        const char* imageFile, unsigned int capacity = kCCParticleBatchDefaultCapacity);

    bool initWithTexture(CCTexture2D* texture, unsigned int capacity);
    bool initWithFile(const char* imageFile, unsigned int capacity);

    void addChild(CCNode* child) override;
    void addChild(CCNode* child, int zOrder) override;
    void addChild(CCNode* child, int zOrder, int tag) override;
    // Makes room for the system's quads at an atlas index.
    void insertChild(CCParticleSystem* system, unsigned int index);
    void removeChild(CCNode* child, bool cleanup) override;
    void removeChildAtIndex(unsigned int index, bool cleanup);
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(CCNode* child, int zOrder) override;

    // Zeroes the corner positions of one quad so it draws nothing; colours
    // and texture coordinates stay.
    void disableParticle(unsigned int index);

    void draw() override;
    void visit() override;

    CCTexture2D* getTexture() override;
    // A texture without premultiplied alpha turns a still-default blend
    // function into (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA).
    void setTexture(CCTexture2D* texture) override;
    void setBlendFunc(ccBlendFunc blendFunc) override { m_tBlendFunc = blendFunc; }
    ccBlendFunc getBlendFunc() override { return m_tBlendFunc; }

    CCTextureAtlas* getTextureAtlas() const { return m_pTextureAtlas; }
    // Retained: the batch node releases its atlas when it goes.
    void setTextureAtlas(CCTextureAtlas* atlas);

private:
    unsigned int placeChild(CCParticleSystem* child, int zOrder, int tag);
    unsigned int positionForZ(int zOrder) const;
    void positionsForReorder(CCNode* child, int zOrder, unsigned int* oldPos, unsigned int* newPos) const;
    void renumberChildren();

    CCTextureAtlas* m_pTextureAtlas = nullptr;
    ccBlendFunc m_tBlendFunc = kCCBlendFuncDefault;
};

}  // namespace engine

#endif
