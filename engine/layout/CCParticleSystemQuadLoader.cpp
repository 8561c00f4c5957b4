/*
 * Builds a CCParticleSystemQuad for a layout record and carries the record's properties over to
 * it. createNode makes the node, then the apply methods, one per value type, compare the property
 * name with those they know and call the matching setter. A name they do not know goes on to the
 * same method of CCNodeLoader, which is how properties common to nodes still get through. The
 * loader holds no state of its own here; everything read ends up in the node.
 */
#include "engine/layout/CCParticleSystemQuadLoader.h"

#include "engine/base/CCString.h"
#include "engine/particles/CCParticleSystemQuad.h"

namespace engine {
namespace extension {

namespace {

// Valid only for nodes of the type createNode makes: static_cast checks nothing, so a subclass
// that overrides createNode must still return a CCParticleSystemQuad.
CCParticleSystemQuad* particles(CCNode* node)
{
    return static_cast<CCParticleSystemQuad*>(node);
}

// A value and its variance, set through the system's pair of setters.
struct FloatVarSetters {
    const char* name;
    // Both are pointers to members of the base CCParticleSystem, so the quad class needs no
    // setters of its own for the table to work.
    void (CCParticleSystem::*value)(float);
    void (CCParticleSystem::*variance)(float);
};

// A further value with a variance needs only a row here, because applyFloatVarProperty finds its
// setters by searching this table. emissionRate and duration have no row: they come as single
// floats through applyFloatProperty.
const FloatVarSetters kFloatVars[] = {
    {"life", &CCParticleSystem::setLife, &CCParticleSystem::setLifeVar},
    {"startSize", &CCParticleSystem::setStartSize, &CCParticleSystem::setStartSizeVar},
    {"endSize", &CCParticleSystem::setEndSize, &CCParticleSystem::setEndSizeVar},
    {"startSpin", &CCParticleSystem::setStartSpin, &CCParticleSystem::setStartSpinVar},
    {"endSpin", &CCParticleSystem::setEndSpin, &CCParticleSystem::setEndSpinVar},
    {"angle", &CCParticleSystem::setAngle, &CCParticleSystem::setAngleVar},
    {"speed", &CCParticleSystem::setSpeed, &CCParticleSystem::setSpeedVar},
    {"tangentialAccel", &CCParticleSystem::setTangentialAccel, &CCParticleSystem::setTangentialAccelVar},
    {"radialAccel", &CCParticleSystem::setRadialAccel, &CCParticleSystem::setRadialAccelVar},
    {"startRadius", &CCParticleSystem::setStartRadius, &CCParticleSystem::setStartRadiusVar},
    {"endRadius", &CCParticleSystem::setEndRadius, &CCParticleSystem::setEndRadiusVar},
    {"rotatePerSecond", &CCParticleSystem::setRotatePerSecond, &CCParticleSystem::setRotatePerSecondVar},
};

}  // namespace

// The creation reference belongs to the autorelease pool, so a caller that keeps the loader must
// retain it, as CCNodeLoaderLibrary::registerLoader does.
CCParticleSystemQuadLoader* CCParticleSystemQuadLoader::create()
{
    CCParticleSystemQuadLoader* loader = new CCParticleSystemQuadLoader();
    loader->autorelease();
    return loader;
}

CCNode* CCParticleSystemQuadLoader::createNode(CCNode* parent, CCBReader* reader)
{
    (void)parent;
    (void)reader;
    return CCParticleSystemQuad::create();
}

// The mode is passed on as the plain integer that was read; what an unknown mode does is decided
// by setEmitterMode.
void CCParticleSystemQuadLoader::applyIntegerLabeledProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, int value, CCBReader* reader)
{
    if (isProperty(propertyName, "emitterMode"))
        particles(node)->setEmitterMode(value);
    else
        CCNodeLoader::applyIntegerLabeledProperty(node, parent, propertyName, value, reader);
}

void CCParticleSystemQuadLoader::applyPointProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, const CCPoint& point, CCBReader* reader)
{
    if (isProperty(propertyName, "posVar"))
        particles(node)->setPosVar(point);
    else if (isProperty(propertyName, "gravity"))
        particles(node)->setGravity(point);
    else
        CCNodeLoader::applyPointProperty(node, parent, propertyName, point, reader);
}

void CCParticleSystemQuadLoader::applyFloatProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, float value, CCBReader* reader)
{
    if (isProperty(propertyName, "emissionRate"))
        particles(node)->setEmissionRate(value);
    else if (isProperty(propertyName, "duration"))
        particles(node)->setDuration(value);
    else
        CCNodeLoader::applyFloatProperty(node, parent, propertyName, value, reader);
}

void CCParticleSystemQuadLoader::applyIntegerProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, int value, CCBReader* reader)
{
    // As an unsigned int, -1 would be 4294967295; here it gives 0, while 500 stays 500.
    if (isProperty(propertyName, "totalParticles")) {
        // A negative count would wrap to a huge one; the system refuses what
        // it cannot hold, and no count at all is as good as none.
        particles(node)->setTotalParticles(value > 0 ? static_cast<unsigned int>(value) : 0u);
    } else {
        CCNodeLoader::applyIntegerProperty(node, parent, propertyName, value, reader);
    }
}

// floatVar must point to two floats, the value first and its variance second. For "life" with
// {2.0, 0.5} the first row matches and the calls are setLife(2.0) and setLifeVar(0.5).
void CCParticleSystemQuadLoader::applyFloatVarProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, const float* floatVar, CCBReader* reader)
{
    for (const FloatVarSetters& setters : kFloatVars) {
        if (isProperty(propertyName, setters.name)) {
            (particles(node)->*setters.value)(floatVar[0]);
            (particles(node)->*setters.variance)(floatVar[1]);
            // Leaves the method, not just the loop, so that a name found in the table is not also
            // handed to the base loader.
            return;
        }
    }
    CCNodeLoader::applyFloatVarProperty(node, parent, propertyName, floatVar, reader);
}

// colorVar points to two colours, the base colour at index 0 and its variance at index 1. They are
// handled apart from kFloatVars because that table's setters take a float.
void CCParticleSystemQuadLoader::applyColor4FVarProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, const ccColor4F* colorVar, CCBReader* reader)
{
    if (isProperty(propertyName, "startColor")) {
        particles(node)->setStartColor(colorVar[0]);
        particles(node)->setStartColorVar(colorVar[1]);
    } else if (isProperty(propertyName, "endColor")) {
        particles(node)->setEndColor(colorVar[0]);
        particles(node)->setEndColorVar(colorVar[1]);
    } else {
        CCNodeLoader::applyColor4FVarProperty(node, parent, propertyName, colorVar, reader);
    }
}

void CCParticleSystemQuadLoader::applyBlendFuncProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, const ccBlendFunc& blendFunc, CCBReader* reader)
{
    if (isProperty(propertyName, "blendFunc"))
        particles(node)->setBlendFunc(blendFunc);
    else
        CCNodeLoader::applyBlendFuncProperty(node, parent, propertyName, blendFunc, reader);
}

void CCParticleSystemQuadLoader::applyTextureProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, CCTexture2D* texture, CCBReader* reader)
{
    if (isProperty(propertyName, "texture"))
        particles(node)->setTexture(texture);
    else
        CCNodeLoader::applyTextureProperty(node, parent, propertyName, texture, reader);
}

}  // namespace extension
}  // namespace engine
