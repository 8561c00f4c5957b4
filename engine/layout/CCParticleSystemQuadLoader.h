/*
 * Declares the loader that turns a particle system's record into a node. The handlers override
 * CCNodeLoader's virtual methods, one for each type of value, and a name that a handler does not
 * know falls back to the base version.
 */
#ifndef ENGINE_LAYOUT_CCPARTICLESYSTEMQUADLOADER_H
#define ENGINE_LAYOUT_CCPARTICLESYSTEMQUADLOADER_H

#include "engine/layout/CCNodeLoader.h"

namespace engine {
namespace extension {

// Particle systems drawn as quads: the emitter's mode, rates, lifetimes,
// sizes, spins, motion, colours with their variances, blending and texture.
class CCParticleSystemQuadLoader : public CCNodeLoader {
public:
    // The result is autoreleased: retain it to keep it beyond the current pool.
    static CCParticleSystemQuadLoader* create();

protected:
    CCNode* createNode(CCNode* parent, CCBReader* reader) override;
    void applyIntegerLabeledProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, int value, CCBReader* reader) override;
    void applyPointProperty(CCNode* node, CCNode* parent, CCString* propertyName, const CCPoint& point,
        CCBReader* reader) override;
    void applyFloatProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, float value, CCBReader* reader) override;
    void applyIntegerProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, int value, CCBReader* reader) override;
    // floatVar carries no length; the handler reads two elements, value then variance.
    void applyFloatVarProperty(CCNode* node, CCNode* parent, CCString* propertyName, const float* floatVar,
        CCBReader* reader) override;
    // colorVar is likewise read as two colours, the base colour and then its variance.
    void applyColor4FVarProperty(CCNode* node, CCNode* parent, CCString* propertyName,
        const ccColor4F* colorVar, CCBReader* reader) override;
    void applyBlendFuncProperty(CCNode* node, CCNode* parent, CCString* propertyName,
        const ccBlendFunc& blendFunc, CCBReader* reader) override;
    void applyTextureProperty(CCNode* node, CCNode* parent, CCString* propertyName, CCTexture2D* texture,
        CCBReader* reader) override;
};

}  // namespace extension
}  // namespace engine

#endif
