#ifndef ENGINE_PARTICLES_CCPARTICLESYSTEM_H
#define ENGINE_PARTICLES_CCPARTICLESYSTEM_H

#include <string>

#include "engine/base/CCGeometry.h"
#include "engine/render/CCProtocols.h"
#include "engine/render/ccTypes.h"
#include "engine/scene/CCNode.h"

namespace engine {

class CCDictionary;
class CCParticleBatchNode;
class CCTexture2D;

// A duration that never ends.
const int kCCParticleDurationInfinity = -1;
const int kParticleDurationInfinity = kCCParticleDurationInfinity;
// An end size meaning the size stays at the start size.
const int kCCParticleStartSizeEqualToEndSize = -1;
const int kParticleStartSizeEqualToEndSize = kCCParticleStartSizeEqualToEndSize;
// An end radius meaning the radius stays at the start radius.
const int kCCParticleStartRadiusEqualToEndRadius = -1;

// The most a particle file's embedded image may inflate to: a 1024 × 1024
// RGBA image stored without compression, with room for its headers. Particle
// images are far smaller; a stream that inflates beyond this is refused.
const unsigned int kCCParticleMaxEmbeddedImageBytes = 1024u * 1024u * 4u + 64u * 1024u;

enum {
    // Speed, gravity, radial and tangential acceleration.
    kCCParticleModeGravity = 0,
    // Circling the emission point at a changing radius.
    kCCParticleModeRadius = 1,
};

enum tCCPositionType {
    // Particles stay where they were emitted in world space.
    kCCPositionTypeFree = 0,
    // Particles stay where they were emitted relative to the emitter's parent.
    kCCPositionTypeRelative = 1,
    // Particles move with the emitter.
    kCCPositionTypeGrouped = 2,
};
const int kPositionTypeFree = kCCPositionTypeFree;
const int kPositionTypeGrouped = kCCPositionTypeGrouped;

// One particle. Plain data: the records live in one zero-filled block and
// dying ones are overwritten by copying, so nothing here may need a
// constructor (the engine's CCPoint is a reference-counted object).
struct ccParticle {
    ccVertex2F position;  // offset from the emission origin, points
    ccVertex2F emitOrigin;  // world point (free) or position in the parent (relative)
    ccColor4F color;
    ccColor4F colorPerSecond;
    float size;
    float sizePerSecond;
    float spin;  // degrees
    float spinPerSecond;
    float lifeLeft;  // seconds; dead once not above 0
    unsigned int atlasSlot;  // quad index after the system's batch index
    // Gravity mode.
    ccVertex2F velocity;
    float radialAccel;
    float tangentialAccel;
    // Radius mode.
    float orbitAngle;  // radians
    float orbitSpeed;  // radians per second
    float orbitRadius;
    float orbitRadiusPerSecond;
};

// An emitter: a fixed block of particle records, of which the first
// particleCount are alive. Each frame it emits at its rate, moves every live
// particle by gravity or radius motion, fades colour, size and spin over the
// particle's life and drops the dead. It draws nothing itself: subclasses
// turn particles into quads through updateQuadWithParticle and postStep.
// Configured property by property or from a particle file (a property list,
// texture by name or embedded as Base64 of zlib/gzip image data).
class CCParticleSystem : public CCNode, public CCTextureProtocol {
public:
    CCParticleSystem();
    ~CCParticleSystem() override;

    // Autoreleased, or null when the file does not load.
    static CCParticleSystem* create(const char* plistFile);

    // 150 particles, through the virtual initialiser.
    bool init();
    bool initWithFile(const char* plistFile);
    // Reads the particle-file keys; false for a capacity that cannot be
    // allocated or an emitter type other than 0 and 1. Keys read before a
    // failure keep their effect.
    bool initWithPlistDictionary(CCDictionary* dictionary);
    virtual bool initWithTotalParticles(unsigned int count);

    // Restarts emission; live particles die at the next visible update.
    void resetSystem();
    // Stops emission; live particles live out their lives.
    void stopSystem();
    bool isFull();
    // Emits one particle; false when the system is full.
    bool addParticle();
    void initParticle(ccParticle* particle);

    void update(float dt) override;
    virtual void refreshWithoutTime();
    // The system is updated every frame while it is on stage, and only then.
    void onSceneEnter() override;
    void onSceneExit() override;

    // --- drawing hooks ------------------------------------------------------
    // Once per live particle per visible update, with its draw position in
    // the emitter's space (the emitter's position added when batched).
    virtual void updateQuadWithParticle(ccParticle* particle, const CCPoint& newPosition);
    // Once at the end of every update of a system without a batch node.
    virtual void postStep();
    virtual void adjustBlendForTexture();

    // --- batch --------------------------------------------------------------
    virtual CCParticleBatchNode* getBatchNode() const { return m_pBatchNode; }
    // Not retained. Joining numbers every record's atlas slot.
    virtual void setBatchNode(CCParticleBatchNode* batchNode);
    virtual unsigned int batchIndex() const { return m_uAtlasIndex; }
    virtual void setBatchIndex(unsigned int index) { m_uAtlasIndex = index; }

    // --- properties ---------------------------------------------------------
    virtual unsigned int getParticleCount() const { return m_uParticleCount; }
    virtual float getDuration() const { return m_fDuration; }
    virtual void setDuration(float duration) { m_fDuration = duration; }
    virtual const CCPoint& getSourcePosition() const { return m_tSourcePosition; }
    virtual void setSourcePosition(const CCPoint& position) { m_tSourcePosition = position; }
    virtual const CCPoint& getPosVar() const { return m_tPosVar; }
    virtual void setPosVar(const CCPoint& variance) { m_tPosVar = variance; }
    virtual float getLife() const { return m_fLife; }
    virtual void setLife(float life) { m_fLife = life; }
    virtual float getLifeVar() const { return m_fLifeVar; }
    virtual void setLifeVar(float variance) { m_fLifeVar = variance; }
    virtual float getAngle() const { return m_fAngle; }
    virtual void setAngle(float angle) { m_fAngle = angle; }
    virtual float getAngleVar() const { return m_fAngleVar; }
    virtual void setAngleVar(float variance) { m_fAngleVar = variance; }

    // Gravity mode.
    virtual const CCPoint& getGravity() const { return m_tGravity; }
    virtual void setGravity(const CCPoint& gravity) { m_tGravity = gravity; }
    virtual float getSpeed() const { return m_fSpeed; }
    virtual void setSpeed(float speed) { m_fSpeed = speed; }
    virtual float getSpeedVar() const { return m_fSpeedVar; }
    virtual void setSpeedVar(float variance) { m_fSpeedVar = variance; }
    virtual float getTangentialAccel() const { return m_fTangentialAccel; }
    virtual void setTangentialAccel(float accel) { m_fTangentialAccel = accel; }
    virtual float getTangentialAccelVar() const { return m_fTangentialAccelVar; }
    virtual void setTangentialAccelVar(float variance) { m_fTangentialAccelVar = variance; }
    virtual float getRadialAccel() const { return m_fRadialAccel; }
    virtual void setRadialAccel(float accel) { m_fRadialAccel = accel; }
    virtual float getRadialAccelVar() const { return m_fRadialAccelVar; }
    virtual void setRadialAccelVar(float variance) { m_fRadialAccelVar = variance; }

    // Radius mode.
    virtual float getStartRadius() const { return m_fStartRadius; }
    virtual void setStartRadius(float radius) { m_fStartRadius = radius; }
    virtual float getStartRadiusVar() const { return m_fStartRadiusVar; }
    virtual void setStartRadiusVar(float variance) { m_fStartRadiusVar = variance; }
    virtual float getEndRadius() const { return m_fEndRadius; }
    virtual void setEndRadius(float radius) { m_fEndRadius = radius; }
    virtual float getEndRadiusVar() const { return m_fEndRadiusVar; }
    virtual void setEndRadiusVar(float variance) { m_fEndRadiusVar = variance; }
    virtual float getRotatePerSecond() const { return m_fRotatePerSecond; }
    virtual void setRotatePerSecond(float degrees) { m_fRotatePerSecond = degrees; }
    virtual float getRotatePerSecondVar() const { return m_fRotatePerSecondVar; }
    virtual void setRotatePerSecondVar(float variance) { m_fRotatePerSecondVar = variance; }

    virtual bool isActive() const { return m_bIsActive; }
    // (GL_SRC_ALPHA, GL_ONE).
    virtual bool isBlendAdditive() const;
    virtual void setBlendAdditive(bool additive);

    virtual float getStartSize() const { return m_fStartSize; }
    virtual void setStartSize(float size) { m_fStartSize = size; }
    virtual float getStartSizeVar() const { return m_fStartSizeVar; }
    virtual void setStartSizeVar(float variance) { m_fStartSizeVar = variance; }
    virtual float getEndSize() const { return m_fEndSize; }
    virtual void setEndSize(float size) { m_fEndSize = size; }
    virtual float getEndSizeVar() const { return m_fEndSizeVar; }
    virtual void setEndSizeVar(float variance) { m_fEndSizeVar = variance; }
    virtual const ccColor4F& getStartColor() const { return m_tStartColor; }
    virtual void setStartColor(const ccColor4F& color) { m_tStartColor = color; }
    virtual const ccColor4F& getStartColorVar() const { return m_tStartColorVar; }
    virtual void setStartColorVar(const ccColor4F& variance) { m_tStartColorVar = variance; }
    virtual const ccColor4F& getEndColor() const { return m_tEndColor; }
    virtual void setEndColor(const ccColor4F& color) { m_tEndColor = color; }
    virtual const ccColor4F& getEndColorVar() const { return m_tEndColorVar; }
    virtual void setEndColorVar(const ccColor4F& variance) { m_tEndColorVar = variance; }
    virtual float getStartSpin() const { return m_fStartSpin; }
    virtual void setStartSpin(float spin) { m_fStartSpin = spin; }
    virtual float getStartSpinVar() const { return m_fStartSpinVar; }
    virtual void setStartSpinVar(float variance) { m_fStartSpinVar = variance; }
    virtual float getEndSpin() const { return m_fEndSpin; }
    virtual void setEndSpin(float spin) { m_fEndSpin = spin; }
    virtual float getEndSpinVar() const { return m_fEndSpinVar; }
    virtual void setEndSpinVar(float variance) { m_fEndSpinVar = variance; }
    virtual float getEmissionRate() const { return m_fEmissionRate; }
    virtual void setEmissionRate(float rate) { m_fEmissionRate = rate; }
    virtual unsigned int getTotalParticles() const { return m_uTotalParticles; }
    // Here the record block does not grow: a count above the allocated
    // records is clamped to them (the quad system grows its block).
    virtual void setTotalParticles(unsigned int count);

    CCTexture2D* getTexture() override { return m_pTexture; }
    void setTexture(CCTexture2D* texture) override;
    ccBlendFunc getBlendFunc() override { return m_tBlendFunc; }
    void setBlendFunc(ccBlendFunc blendFunc) override;
    virtual bool isOpacityModifyRGB() const { return m_bOpacityModifyRGB; }
    virtual void setOpacityModifyRGB(bool value) { m_bOpacityModifyRGB = value; }
    virtual int getPositionType() const { return m_ePositionType; }
    virtual void setPositionType(int type) { m_ePositionType = type; }
    virtual bool isAutoRemoveOnFinish() const { return m_bIsAutoRemoveOnFinish; }
    virtual void setAutoRemoveOnFinish(bool value) { m_bIsAutoRemoveOnFinish = value; }
    virtual int getEmitterMode() const { return m_nEmitterMode; }
    virtual void setEmitterMode(int mode) { m_nEmitterMode = mode; }

    // --- state, for tools and tests -------------------------------------------
    const std::string& getPlistPath() const { return m_sPlistFile; }
    float getElapsedTime() const { return m_fElapsed; }
    float getEmitAccumulator() const { return m_fEmitCounter; }
    unsigned int getAllocatedParticles() const { return m_uAllocatedParticles; }
    // The records: the first getParticleCount() are alive.
    const ccParticle* getParticleArray() const { return m_pParticles; }
    // Particles the last update simulated.
    unsigned int getCurrentParticle() const { return m_uParticleIdx; }

protected:
    // The texture named by the file, else the embedded image; damaged
    // embedded data leaves the system without a texture (and a log line).
    void loadTextureFromDictionary(CCDictionary* dictionary);

    std::string m_sPlistFile;
    float m_fElapsed = 0.0f;

    CCPoint m_tGravity;
    float m_fSpeed = 0.0f;
    float m_fSpeedVar = 0.0f;
    float m_fTangentialAccel = 0.0f;
    float m_fTangentialAccelVar = 0.0f;
    float m_fRadialAccel = 0.0f;
    float m_fRadialAccelVar = 0.0f;
    float m_fStartRadius = 0.0f;
    float m_fStartRadiusVar = 0.0f;
    float m_fEndRadius = 0.0f;
    float m_fEndRadiusVar = 0.0f;
    float m_fRotatePerSecond = 0.0f;
    float m_fRotatePerSecondVar = 0.0f;

    ccParticle* m_pParticles = nullptr;
    float m_fEmitCounter = 0.0f;
    unsigned int m_uParticleIdx = 0;
    CCParticleBatchNode* m_pBatchNode = nullptr;
    unsigned int m_uAtlasIndex = 0;
    unsigned int m_uAllocatedParticles = 0;
    bool m_bIsActive = true;
    unsigned int m_uParticleCount = 0;
    float m_fDuration = 0.0f;
    CCPoint m_tSourcePosition;
    CCPoint m_tPosVar;
    float m_fLife = 0.0f;
    float m_fLifeVar = 0.0f;
    float m_fAngle = 0.0f;
    float m_fAngleVar = 0.0f;
    float m_fStartSize = 0.0f;
    float m_fStartSizeVar = 0.0f;
    float m_fEndSize = 0.0f;
    float m_fEndSizeVar = 0.0f;
    ccColor4F m_tStartColor = {0, 0, 0, 0};
    ccColor4F m_tStartColorVar = {0, 0, 0, 0};
    ccColor4F m_tEndColor = {0, 0, 0, 0};
    ccColor4F m_tEndColorVar = {0, 0, 0, 0};
    float m_fStartSpin = 0.0f;
    float m_fStartSpinVar = 0.0f;
    float m_fEndSpin = 0.0f;
    float m_fEndSpinVar = 0.0f;
    float m_fEmissionRate = 0.0f;
    unsigned int m_uTotalParticles = 0;
    CCTexture2D* m_pTexture = nullptr;
    ccBlendFunc m_tBlendFunc = kCCBlendFuncDefault;
    bool m_bOpacityModifyRGB = false;
    int m_ePositionType = kCCPositionTypeFree;
    bool m_bIsAutoRemoveOnFinish = false;
    int m_nEmitterMode = kCCParticleModeGravity;

private:
    // The draw position handed to updateQuadWithParticle, reused so that no
    // point object is made per particle.
    CCPoint m_tDrawPosition;
    // The emitter's origin while a step emits, so each new particle need not
    // work it out again.
    ccVertex2F m_tOrigin = {0.0f, 0.0f};
    bool m_bOriginKnown = false;
};

}  // namespace engine

#endif
