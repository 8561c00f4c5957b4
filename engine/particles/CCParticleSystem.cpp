/*
 * Simulates an emitter: it keeps a fixed block of particle records, adds new ones at a steady
 * rate, moves and fades the live ones, and hands each to a drawing hook that subclasses fill in.
 * Settings come from a property list or from setters, and allocation has to come first because it
 * resets the mode, blend and position type. The live records stay packed at the front of the
 * block, so emission appends and a death moves the last record into the gap. While the node is on
 * stage the scheduler drives the step, which emits first and then ages, moves and draws. In a
 * batch, every record also keeps the number of its quad within the system's run of the shared
 * atlas.
 */
#include "engine/particles/CCParticleSystem.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <zlib.h>

#include "engine/base/CCCommon.h"
#include "engine/base/CCDictionary.h"
#include "engine/base/CCPlatformMacros.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/base/base64.h"
#include "engine/base/ccRandom.h"
#include "engine/particles/CCParticleBatchNode.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/CCImage.h"
#include "engine/platform/ZipUtils.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureCache.h"

namespace engine {

namespace {

// π ÷ 180. Angles are configured in degrees, while the particle records hold radians for the sine
// and cosine.
constexpr float kDegreesToRadians = 0.017453292f;

// value + variance × r with a fresh r in [-1, 1].
inline float vary(float value, float variance)
{
    return value + variance * ccRandomMinus1To1();
}

// Uses the result of valueForKey unchecked, so it relies on getting a string object for each key
// asked for.
float floatFor(CCDictionary* dictionary, const char* key)
{
    return dictionary->valueForKey(key)->floatValue();
}

int intFor(CCDictionary* dictionary, const char* key)
{
    return dictionary->valueForKey(key)->intValue();
}

bool sameBlend(const ccBlendFunc& a, const ccBlendFunc& b)
{
    return a.src == b.src && a.dst == b.dst;
}

}  // namespace

CCParticleSystem::CCParticleSystem() = default;

// The particle block comes from calloc and so goes back through free. The batch node is not
// released, because setBatchNode stores it without retaining it.
CCParticleSystem::~CCParticleSystem()
{
    unscheduleUpdate();
    std::free(m_pParticles);
    m_pParticles = nullptr;
    CC_SAFE_RELEASE(m_pTexture);
}

// --- creation -----------------------------------------------------------------------------------

CCParticleSystem* CCParticleSystem::create(const char* plistFile)
{
    CCParticleSystem* system = new CCParticleSystem();
    if (!system->initWithFile(plistFile)) {
        system->release();
        return nullptr;
    }
    system->autorelease();
    return system;
}

// Plain initialisation gives room for 150 particles.
bool CCParticleSystem::init()
{
    return initWithTotalParticles(150);
}

bool CCParticleSystem::initWithFile(const char* plistFile)
{
    if (plistFile == nullptr)
        return false;
    // The full path is kept because texture names in the file are resolved against it, and the log
    // lines quote it.
    m_sPlistFile = CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(plistFile);
    CCDictionary* dictionary = CCDictionary::createRetainedWithContentsOfFile(m_sPlistFile.c_str());
    if (dictionary == nullptr)
        return false;
    const bool loaded = initWithPlistDictionary(dictionary);
    // The dictionary arrives retained, so it is released whether or not loading worked.
    dictionary->release();
    return loaded;
}

// Fills the emitter from an already parsed property list. On false the object may be half
// configured, so the caller should drop it, as create does.
bool CCParticleSystem::initWithPlistDictionary(CCDictionary* dictionary)
{
    if (dictionary == nullptr)
        return false;
    const unsigned int maxParticles = static_cast<unsigned int>(intFor(dictionary, "maxParticles"));
    // Has to run before the settings are read: it resets the blend function and emitter mode,
    // which would otherwise overwrite the file's values.
    if (!initWithTotalParticles(maxParticles))
        return false;

    m_fAngle = floatFor(dictionary, "angle");
    m_fAngleVar = floatFor(dictionary, "angleVariance");
    m_fDuration = floatFor(dictionary, "duration");
    // Written directly, without the texture adjustment. Setting a texture below still replaces the
    // default pair when the texture's alpha is not premultiplied.
    m_tBlendFunc.src = static_cast<uint32_t>(intFor(dictionary, "blendFuncSource"));
    m_tBlendFunc.dst = static_cast<uint32_t>(intFor(dictionary, "blendFuncDestination"));

    m_tStartColor.r = floatFor(dictionary, "startColorRed");
    m_tStartColor.g = floatFor(dictionary, "startColorGreen");
    m_tStartColor.b = floatFor(dictionary, "startColorBlue");
    m_tStartColor.a = floatFor(dictionary, "startColorAlpha");
    m_tStartColorVar.r = floatFor(dictionary, "startColorVarianceRed");
    m_tStartColorVar.g = floatFor(dictionary, "startColorVarianceGreen");
    m_tStartColorVar.b = floatFor(dictionary, "startColorVarianceBlue");
    m_tStartColorVar.a = floatFor(dictionary, "startColorVarianceAlpha");
    m_tEndColor.r = floatFor(dictionary, "finishColorRed");
    m_tEndColor.g = floatFor(dictionary, "finishColorGreen");
    m_tEndColor.b = floatFor(dictionary, "finishColorBlue");
    m_tEndColor.a = floatFor(dictionary, "finishColorAlpha");
    m_tEndColorVar.r = floatFor(dictionary, "finishColorVarianceRed");
    m_tEndColorVar.g = floatFor(dictionary, "finishColorVarianceGreen");
    m_tEndColorVar.b = floatFor(dictionary, "finishColorVarianceBlue");
    m_tEndColorVar.a = floatFor(dictionary, "finishColorVarianceAlpha");

    m_fStartSize = floatFor(dictionary, "startParticleSize");
    m_fStartSizeVar = floatFor(dictionary, "startParticleSizeVariance");
    m_fEndSize = floatFor(dictionary, "finishParticleSize");
    m_fEndSizeVar = floatFor(dictionary, "finishParticleSizeVariance");

    // The file's source position places the node itself.
    setPosition(CCPoint(floatFor(dictionary, "sourcePositionx"), floatFor(dictionary, "sourcePositiony")));
    // Half-extents of the spawn area: a variance of 20 spreads particles from 20 points below the
    // source coordinate to 20 above it.
    m_tPosVar.x = floatFor(dictionary, "sourcePositionVariancex");
    m_tPosVar.y = floatFor(dictionary, "sourcePositionVariancey");

    m_fStartSpin = floatFor(dictionary, "rotationStart");
    m_fStartSpinVar = floatFor(dictionary, "rotationStartVariance");
    m_fEndSpin = floatFor(dictionary, "rotationEnd");
    m_fEndSpinVar = floatFor(dictionary, "rotationEndVariance");

    m_nEmitterMode = intFor(dictionary, "emitterType");
    // Only the chosen mode's settings are read; those of the other mode keep their earlier values.
    if (m_nEmitterMode == kCCParticleModeGravity) {
        m_tGravity.x = floatFor(dictionary, "gravityx");
        m_tGravity.y = floatFor(dictionary, "gravityy");
        m_fSpeed = floatFor(dictionary, "speed");
        m_fSpeedVar = floatFor(dictionary, "speedVariance");
        m_fRadialAccel = floatFor(dictionary, "radialAcceleration");
        m_fRadialAccelVar = floatFor(dictionary, "radialAccelVariance");
        m_fTangentialAccel = floatFor(dictionary, "tangentialAcceleration");
        m_fTangentialAccelVar = floatFor(dictionary, "tangentialAccelVariance");
    } else if (m_nEmitterMode == kCCParticleModeRadius) {
        // The file's maximum radius is where a particle starts and the minimum is where it ends,
        // so orbits normally shrink. From 100 to 0 over 2 seconds the radius changes by -50 a
        // second.
        m_fStartRadius = floatFor(dictionary, "maxRadius");
        m_fStartRadiusVar = floatFor(dictionary, "maxRadiusVariance");
        m_fEndRadius = floatFor(dictionary, "minRadius");
        // No variance is read for the minimum radius, so zero makes each orbit end exactly on it.
        m_fEndRadiusVar = 0.0f;
        m_fRotatePerSecond = floatFor(dictionary, "rotatePerSecond");
        m_fRotatePerSecondVar = floatFor(dictionary, "rotatePerSecondVariance");
    } else {
        CCConsoleLog("CCParticleSystem: unknown emitter type %d in %s", m_nEmitterMode, m_sPlistFile.c_str());
        return false;
    }

    m_fLife = floatFor(dictionary, "particleLifespan");
    m_fLifeVar = floatFor(dictionary, "particleLifespanVariance");
    // Emitting the full count once per lifetime keeps the system near its capacity: 100 particles
    // living 2 seconds need 50 a second.
    m_fEmissionRate = static_cast<float>(m_uTotalParticles) / m_fLife;

    // A batched system draws with its batch node's texture.
    if (m_pBatchNode == nullptr)
        loadTextureFromDictionary(dictionary);
    return true;
}

// Looks for a texture in two places: first the image file named in the list, then an image
// embedded as Base64 text around compressed bytes. Each failure on the way returns quietly or with
// a log line, and leaves the current texture as it was.
void CCParticleSystem::loadTextureFromDictionary(CCDictionary* dictionary)
{
    m_bOpacityModifyRGB = false;
    const std::string textureName = dictionary->valueForKey("textureFileName")->getString();
    // Worked out even for an empty name, because the embedded image is handed to the texture cache
    // under this path.
    const std::string fullPath =
        CCFileUtils::sharedFileUtils()->fullPathFromRelativeFile(textureName.c_str(), m_sPlistFile.c_str());

    if (!textureName.empty()) {
        // A missing image is not an error here: the embedded one may follow.
        const bool alert = CCFileUtils::isFailureAlertEnabled();
        CCFileUtils::setFailureAlertEnabled(false);
        CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(fullPath.c_str());
        // The alert switch is global, so its earlier value is put back at once for other loaders.
        CCFileUtils::setFailureAlertEnabled(alert);
        if (texture != nullptr) {
            setTexture(texture);
            return;
        }
    }

    const CCString* data = dictionary->valueForKey("textureImageData");
    if (data->length() == 0)
        return;

    // Damaged image data leaves the emitter without a texture instead of
    // failing the whole effect: the caller still gets a working node.
    unsigned char* decoded = nullptr;
    // The decoder allocates the output buffer, and this method must delete it on every path.
    const int decodedLength =
        decodeBase64(reinterpret_cast<const unsigned char*>(data->getCString()), data->length(), &decoded);
    if (decoded == nullptr || decodedLength <= 0) {
        delete[] decoded;
        CCConsoleLog("CCParticleSystem: the embedded image of %s is not Base64", m_sPlistFile.c_str());
        return;
    }
    unsigned char* inflated = nullptr;
    unsigned int inflatedLength = 0;
    // The last argument caps the inflated size, since a short compressed text can expand
    // enormously. Exceeding the cap is told apart below by Z_BUF_ERROR.
    const int status = inflateBufferCore(decoded, static_cast<unsigned int>(decodedLength), &inflated,
        &inflatedLength, kInflateDefaultHint, kCCParticleMaxEmbeddedImageBytes);
    // The compressed bytes have served their purpose; freeing them before the status check covers
    // success and failure alike.
    delete[] decoded;
    if (status != 0 || inflated == nullptr || inflatedLength == 0) {
        delete[] inflated;
        if (status == Z_BUF_ERROR)
            CCConsoleLog("CCParticleSystem: the embedded image of %s inflates beyond %u bytes; refused",
                m_sPlistFile.c_str(), kCCParticleMaxEmbeddedImageBytes);
        else
            CCConsoleLog("CCParticleSystem: the embedded image of %s does not inflate", m_sPlistFile.c_str());
        return;
    }
    CCImage* image = new CCImage();
    const bool decodedImage = image->initWithEncodedData(
        inflated, static_cast<int>(inflatedLength), CCImage::kFormatUnknown, 0, 0, 8);
    // Only the decoding step above needs these bytes, so they go before its outcome is examined.
    delete[] inflated;
    if (!decodedImage) {
        image->release();
        CCConsoleLog("CCParticleSystem: the embedded image of %s does not decode", m_sPlistFile.c_str());
        return;
    }
    // Goes through the setter so that the texture is retained and the blend function adapted to
    // its alpha.
    setTexture(CCTextureCache::sharedTextureCache()->addUIImage(image, fullPath.c_str()));
    image->release();
}

// Gives the system a zeroed block of records and default modes. It may be called again: the old
// block and its live particles go first, so a failed allocation leaves a consistent, empty system.
// A count of zero succeeds with no block, and addParticle then refuses every request.
bool CCParticleSystem::initWithTotalParticles(unsigned int count)
{
    std::free(m_pParticles);
    m_pParticles = nullptr;
    m_uAllocatedParticles = 0;
    m_uTotalParticles = 0;
    m_uParticleCount = 0;

    if (count != 0) {
        // calloc checks the multiplication for overflow.
        m_pParticles = static_cast<ccParticle*>(std::calloc(count, sizeof(ccParticle)));
        if (m_pParticles == nullptr) {
            CCConsoleLog("CCParticleSystem: no memory for %u particles", count);
            return false;
        }
    }
    // The total is the current limit and may be lowered later; the allocated count remembers the
    // real size of the block.
    m_uTotalParticles = count;
    m_uAllocatedParticles = count;
    if (m_pBatchNode != nullptr) {
        // Record i draws into quad i of the system's run. The step preserves this pairing when
        // records move.
        for (unsigned int i = 0; i < count; ++i)
            m_pParticles[i].atlasSlot = i;
    }

    // Active from the start, so emission begins with the first step on stage.
    m_bIsActive = true;
    m_tBlendFunc = kCCBlendFuncDefault;
    m_ePositionType = kCCPositionTypeFree;
    m_nEmitterMode = kCCParticleModeGravity;
    m_bIsAutoRemoveOnFinish = false;
    return true;
}

// The scheduler retains what it updates: scheduled from creation, a system
// that never reaches the stage, or leaves it without cleanup, would be kept
// (with its particle block) by the scheduler alone.
void CCParticleSystem::onSceneEnter()
{
    CCNode::onSceneEnter();
    scheduleUpdate(1);
}

void CCParticleSystem::onSceneExit()
{
    // Records and timers are left alone, so a system that returns to the stage carries on from
    // where it paused.
    unscheduleUpdate();
    CCNode::onSceneExit();
}

// --- emission -----------------------------------------------------------------------------------

bool CCParticleSystem::isFull()
{
    return m_uParticleCount == m_uTotalParticles;
}

// Appends one particle behind the live ones, or returns false when there is no room. The record's
// atlasSlot is not touched by initParticle, so record i still owns quad i.
bool CCParticleSystem::addParticle()
{
    // Lowering the capacity leaves live particles beyond it: never write past
    // the records either way.
    if (m_uParticleCount >= m_uTotalParticles || m_uParticleCount >= m_uAllocatedParticles)
        return false;
    initParticle(&m_pParticles[m_uParticleCount]);
    ++m_uParticleCount;
    return true;
}

// Draws the random start values of one particle and turns each end value into a change per second
// by dividing by its life. Red going from 0.2 to 0.8 over 3 seconds changes by 0.2 a second. With
// zero life the divisions give infinities or NaN, but the step retires such a particle before
// using them.
void CCParticleSystem::initParticle(ccParticle* particle)
{
    float life = vary(m_fLife, m_fLifeVar);
    // A large variance can push the life below zero: 1 + 2 × -0.9 is -0.8, which becomes 0, and
    // the particle dies in the next visible step.
    particle->lifeLeft = life > 0.0f ? life : 0.0f;

    particle->position.x = m_tSourcePosition.x + m_tPosVar.x * ccRandomMinus1To1();
    particle->position.y = m_tSourcePosition.y + m_tPosVar.y * ccRandomMinus1To1();

    ccColor4F start;
    // Clamping both the start and the end colour keeps everything between them in range too, so
    // the step need not clamp: 0.9 + 0.5 × 0.8 would be 1.3 and becomes 1.
    start.r = clampf(vary(m_tStartColor.r, m_tStartColorVar.r), 0.0f, 1.0f);
    start.g = clampf(vary(m_tStartColor.g, m_tStartColorVar.g), 0.0f, 1.0f);
    start.b = clampf(vary(m_tStartColor.b, m_tStartColorVar.b), 0.0f, 1.0f);
    start.a = clampf(vary(m_tStartColor.a, m_tStartColorVar.a), 0.0f, 1.0f);
    ccColor4F end;
    end.r = clampf(vary(m_tEndColor.r, m_tEndColorVar.r), 0.0f, 1.0f);
    end.g = clampf(vary(m_tEndColor.g, m_tEndColorVar.g), 0.0f, 1.0f);
    end.b = clampf(vary(m_tEndColor.b, m_tEndColorVar.b), 0.0f, 1.0f);
    end.a = clampf(vary(m_tEndColor.a, m_tEndColorVar.a), 0.0f, 1.0f);

    const float lifeLeft = particle->lifeLeft;
    particle->color = start;
    particle->colorPerSecond.r = (end.r - start.r) / lifeLeft;
    particle->colorPerSecond.g = (end.g - start.g) / lifeLeft;
    particle->colorPerSecond.b = (end.b - start.b) / lifeLeft;
    particle->colorPerSecond.a = (end.a - start.a) / lifeLeft;

    float startSize = vary(m_fStartSize, m_fStartSizeVar);
    startSize = startSize > 0.0f ? startSize : 0.0f;
    particle->size = startSize;
    // Tested before any variance is added, since a varied sentinel would no longer compare equal.
    // The end size variance has no effect in this case.
    if (m_fEndSize == kCCParticleStartSizeEqualToEndSize) {
        particle->sizePerSecond = 0.0f;
    } else {
        float endSize = vary(m_fEndSize, m_fEndSizeVar);
        endSize = endSize > 0.0f ? endSize : 0.0f;
        particle->sizePerSecond = (endSize - startSize) / lifeLeft;
    }

    const float r1 = ccRandomMinus1To1();
    const float r2 = ccRandomMinus1To1();
    const float startSpin = m_fStartSpin + m_fStartSpinVar * r1;
    const float endSpin = m_fEndSpin + m_fEndSpinVar * r2;
    particle->spin = startSpin;
    // A start of 0 and an end of 360 over 4 seconds gives 90 a second.
    particle->spinPerSecond = (endSpin - startSpin) / lifeLeft;

    // Remembers where the node stood at birth, so the step can undo its later movement. Free
    // particles use the world origin, relative ones the position inside the parent. Grouped
    // particles store nothing because they move with the node.
    if (m_ePositionType == kCCPositionTypeFree) {
        // During a step the origin is already known, which saves a conversion per particle. A call
        // from outside the step has to work it out.
        if (m_bOriginKnown) {
            particle->emitOrigin = m_tOrigin;
        } else {
            const CCPoint origin = convertToWorldSpace(ccZeroPoint);
            particle->emitOrigin.x = origin.x;
            particle->emitOrigin.y = origin.y;
        }
    } else if (m_ePositionType == kCCPositionTypeRelative) {
        particle->emitOrigin.x = m_obPosition.x;
        particle->emitOrigin.y = m_obPosition.y;
    }

    const float angle = vary(m_fAngle, m_fAngleVar) * kDegreesToRadians;
    if (m_nEmitterMode == kCCParticleModeGravity) {
        const float speed = vary(m_fSpeed, m_fSpeedVar);
        // The angle is the launch direction here: 90 degrees at speed 60 gives a velocity of about
        // (0, 60).
        particle->velocity.x = std::cos(angle) * speed;
        particle->velocity.y = std::sin(angle) * speed;
        particle->radialAccel = vary(m_fRadialAccel, m_fRadialAccelVar);
        particle->tangentialAccel = vary(m_fTangentialAccel, m_fTangentialAccelVar);
    } else {
        // Both numbers are drawn up front, so the random sequence advances equally whether or not
        // the end radius is used.
        const float radiusRandom = ccRandomMinus1To1();
        const float endRadiusRandom = ccRandomMinus1To1();
        const float startRadius = m_fStartRadius + m_fStartRadiusVar * radiusRandom;
        particle->orbitRadius = startRadius;
        if (m_fEndRadius == kCCParticleStartRadiusEqualToEndRadius) {
            particle->orbitRadiusPerSecond = 0.0f;
        } else {
            const float endRadius = m_fEndRadius + m_fEndRadiusVar * endRadiusRandom;
            // A radius going from 100 to 20 over 4 seconds changes by -20 a second.
            particle->orbitRadiusPerSecond = (endRadius - startRadius) / lifeLeft;
        }
        // In this mode the configured angle is the starting place on the orbit, not a direction of
        // travel.
        particle->orbitAngle = angle;
        particle->orbitSpeed = vary(m_fRotatePerSecond, m_fRotatePerSecondVar) * kDegreesToRadians;
    }
}

// Restarts emission and marks the live particles as expired. The records are removed by the next
// visible step, which also blanks their quads in a batch. A system that was full emits again only
// in the step after that, since emission runs before removal.
void CCParticleSystem::resetSystem()
{
    m_bIsActive = true;
    m_fElapsed = 0.0f;
    for (m_uParticleIdx = 0; m_uParticleIdx < m_uParticleCount; ++m_uParticleIdx)
        m_pParticles[m_uParticleIdx].lifeLeft = 0.0f;
}

// Ends emission only; particles already alive play out. Clearing the counter keeps leftover time
// from turning into extra particles after a restart.
void CCParticleSystem::stopSystem()
{
    m_bIsActive = false;
    m_fElapsed = m_fDuration;
    m_fEmitCounter = 0.0f;
}

// --- the step -----------------------------------------------------------------------------------

void CCParticleSystem::update(float dt)
{
    // The node does not move during a step: its world origin is worked out
    // once, for the particles emitted now and for drawing them all.
    ccVertex2F currentOrigin = {0.0f, 0.0f};
    if (m_ePositionType == kCCPositionTypeFree) {
        const CCPoint origin = convertToWorldSpace(ccZeroPoint);
        currentOrigin.x = origin.x;
        currentOrigin.y = origin.y;
    } else if (m_ePositionType == kCCPositionTypeRelative) {
        currentOrigin.x = m_obPosition.x;
        currentOrigin.y = m_obPosition.y;
    }
    // Published for initParticle, which is called from the emission loop below.
    m_tOrigin = currentOrigin;
    m_bOriginKnown = true;

    // A zero rate skips the block and so avoids the division. The elapsed time stands still as
    // well, so a finite duration does not run out meanwhile.
    if (m_bIsActive && m_fEmissionRate != 0.0f) {
        // Time is saved up only while there is room, so a full system does not release a burst as
        // soon as places free up.
        if (m_uParticleCount < m_uTotalParticles) {
            // Despite its name this is the seconds between two particles. At 50 a second it is
            // 0.02: a step of 0.05 emits two particles and carries 0.01 over to the next step.
            const float rate = 1.0f / m_fEmissionRate;
            m_fEmitCounter += dt;
            while (m_uParticleCount < m_uTotalParticles && m_fEmitCounter > rate) {
                if (!addParticle())
                    break;
                m_fEmitCounter -= rate;
            }
        }
        m_fElapsed += dt;
        if (m_fDuration != kCCParticleDurationInfinity && m_fDuration < m_fElapsed)
            stopSystem();
    }

    // The cached origin is valid for this step only, as the node may move before someone calls
    // addParticle directly.
    m_bOriginKnown = false;
    m_uParticleIdx = 0;

    // While hidden, live particles neither age nor move, although the emission above goes on until
    // the system is full.
    if (m_bVisible) {
        const bool gravityMode = m_nEmitterMode == kCCParticleModeGravity;
        const bool grouped = m_ePositionType == kCCPositionTypeGrouped;
        const float gravityX = m_tGravity.x;
        const float gravityY = m_tGravity.y;
        // A batched system's quads are drawn by the batch node, so the system's own position has
        // to be added into the corners here.
        const float batchX = m_pBatchNode ? m_obPosition.x : 0.0f;
        const float batchY = m_pBatchNode ? m_obPosition.y : 0.0f;

        // The index advances only past a survivor. After a death the same index holds the record
        // moved in from the end, which must have its turn in this step too.
        while (m_uParticleIdx < m_uParticleCount) {
            ccParticle* p = &m_pParticles[m_uParticleIdx];
            p->lifeLeft -= dt;
            if (p->lifeLeft > 0.0f) {
                if (gravityMode) {
                    float radialX = 0.0f;
                    float radialY = 0.0f;
                    // A particle exactly on the emitter has no outward direction; it gets no
                    // radial or tangential pull and the division by zero is avoided. At (3, 4) the
                    // inverse is 0.2 and the direction (0.6, 0.8).
                    if (p->position.x != 0.0f || p->position.y != 0.0f) {
                        const float inverse =
                            1.0f / std::sqrt(p->position.x * p->position.x + p->position.y * p->position.y);
                        radialX = p->position.x * inverse;
                        radialY = p->position.y * inverse;
                    }
                    // The outward direction turned a quarter counter-clockwise. It must be taken
                    // before the radial values are scaled below: (0.6, 0.8) with a tangential pull
                    // of 10 gives (-8, 6).
                    const float tangentialX = -radialY * p->tangentialAccel;
                    const float tangentialY = radialX * p->tangentialAccel;
                    radialX *= p->radialAccel;
                    radialY *= p->radialAccel;
                    const float accelX = radialX + tangentialX + gravityX;
                    const float accelY = radialY + tangentialY + gravityY;
                    p->velocity.x += accelX * dt;
                    p->velocity.y += accelY * dt;
                    // Moves with the velocity just updated, so the acceleration already counts in
                    // this step.
                    p->position.x += p->velocity.x * dt;
                    p->position.y += p->velocity.y * dt;
                } else {
                    // The position is rebuilt from angle and radius each step, so the spawn
                    // position and its variance have no effect in this mode. The minus signs put
                    // angle 0 on the left: radius 50 gives (-50, 0).
                    p->orbitAngle += p->orbitSpeed * dt;
                    p->orbitRadius += p->orbitRadiusPerSecond * dt;
                    p->position.x = -std::cos(p->orbitAngle) * p->orbitRadius;
                    p->position.y = -std::sin(p->orbitAngle) * p->orbitRadius;
                }

                // Only particles with life left get here, so the summed steps stay short of the
                // full life and the colour does not run past its end value, rounding aside.
                p->color.r += p->colorPerSecond.r * dt;
                p->color.g += p->colorPerSecond.g * dt;
                p->color.b += p->colorPerSecond.b * dt;
                p->color.a += p->colorPerSecond.a * dt;
                const float size = p->size + p->sizePerSecond * dt;
                p->size = size > 0.0f ? size : 0.0f;
                p->spin += p->spinPerSecond * dt;

                if (grouped) {
                    m_tDrawPosition.x = p->position.x;
                    m_tDrawPosition.y = p->position.y;
                } else {
                    // Subtracts how far the node has moved since the birth. Emitted with the
                    // origin at 80 and drawn with it at 100, a particle shifts 20 to the left and
                    // so appears to stay where it was.
                    m_tDrawPosition.x = p->position.x - (currentOrigin.x - p->emitOrigin.x);
                    m_tDrawPosition.y = p->position.y - (currentOrigin.y - p->emitOrigin.y);
                }
                m_tDrawPosition.x += batchX;
                m_tDrawPosition.y += batchY;

                updateQuadWithParticle(p, m_tDrawPosition);
                ++m_uParticleIdx;
            } else {
                // The last live record moves into the dead one's place. In a
                // batch it also takes over the dead one's quad (it is drawn
                // there later in this step) and the quad it leaves is
                // blanked: slots stay in record order, so the atlas is
                // written front to back instead of all over.
                const unsigned int last = m_uParticleCount - 1;
                if (m_uParticleIdx != last) {
                    // The copy below overwrites the whole record, so the quad number is saved
                    // first and put back afterwards.
                    const unsigned int slot = p->atlasSlot;
                    m_pParticles[m_uParticleIdx] = m_pParticles[last];
                    m_pParticles[m_uParticleIdx].atlasSlot = slot;
                }
                // With five live particles and number 1 dying, record 4 moves to place 1 and draws
                // in quad 1, so quad 4 is blanked. If the dead particle is itself the last, its
                // own quad is blanked.
                if (m_pBatchNode != nullptr)
                    m_pBatchNode->disableParticle(m_uAtlasIndex + m_pParticles[last].atlasSlot);
                --m_uParticleCount;
                // Tested only after a death, so a new system that has not emitted yet stays in
                // place.
                if (m_uParticleCount == 0 && m_bIsAutoRemoveOnFinish) {
                    unscheduleUpdate();
                    // The parent may hold the last reference: nothing of this
                    // object is touched after the removal.
                    if (m_pParent != nullptr)
                        m_pParent->removeChild(this, true);
                    return;
                }
            }
        }
    }

    // The hook lets a subclass finish its own quads after the step. Batched quads live in the
    // shared atlas, so it is skipped for them.
    if (m_pBatchNode == nullptr)
        postStep();
}

// A step of zero length rewrites the quads without ageing or moving anything, for example after
// the node was moved. Particles already marked as expired are still removed.
void CCParticleSystem::refreshWithoutTime()
{
    update(0.0f);
}

// The base class has no quads; a subclass overrides this to write the particle at the given
// position.
void CCParticleSystem::updateQuadWithParticle(ccParticle* particle, const CCPoint& newPosition)
{
    CC_UNUSED_PARAM(particle);
    CC_UNUSED_PARAM(newPosition);
}

void CCParticleSystem::postStep()
{ }

// --- texture and blending -----------------------------------------------------------------------

void CCParticleSystem::setTexture(CCTexture2D* texture)
{
    if (texture == m_pTexture)
        return;
    // The new texture is retained before the old one is released, so dropping the old one cannot
    // take the new one with it. Null is accepted and clears the texture.
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(m_pTexture);
    m_pTexture = texture;
    adjustBlendForTexture();
}

// The stored pair may differ from the one passed: asking for the default with a texture that is
// not premultiplied stores the non-premultiplied pair.
void CCParticleSystem::setBlendFunc(ccBlendFunc blendFunc)
{
    if (sameBlend(blendFunc, m_tBlendFunc))
        return;
    m_tBlendFunc = blendFunc;
    adjustBlendForTexture();
}

// Matches blending to the texture's alpha, and only when the default pair is in force. With
// premultiplied alpha, opacity must also scale the colour channels, so the flag goes up. A custom
// pair is kept and the flag stays down.
void CCParticleSystem::adjustBlendForTexture()
{
    if (m_pTexture == nullptr)
        return;
    m_bOpacityModifyRGB = false;
    if (sameBlend(m_tBlendFunc, kCCBlendFuncDefault)) {
        if (m_pTexture->hasPremultipliedAlpha())
            m_bOpacityModifyRGB = true;
        else
            m_tBlendFunc = kCCBlendFuncNonPremultiplied;
    }
}

bool CCParticleSystem::isBlendAdditive() const
{
    return sameBlend(m_tBlendFunc, kCCBlendFuncAdditive);
}

// Picks the pair outright instead of adapting the current one. Without a texture, switching
// additive off selects the default, which a texture set later may still adapt.
void CCParticleSystem::setBlendAdditive(bool additive)
{
    if (additive)
        m_tBlendFunc = kCCBlendFuncAdditive;
    else if (m_pTexture != nullptr && !m_pTexture->hasPremultipliedAlpha())
        m_tBlendFunc = kCCBlendFuncNonPremultiplied;
    else
        m_tBlendFunc = kCCBlendFuncDefault;
}

// --- capacity and batch -------------------------------------------------------------------------

void CCParticleSystem::setTotalParticles(unsigned int count)
{
    // The block is not enlarged: with 200 records allocated, asking for 500 gives 200. Lowering
    // the limit removes no live particles; they run out while addParticle refuses new ones.
    m_uTotalParticles = count < m_uAllocatedParticles ? count : m_uAllocatedParticles;
}

// Stores the batch node without retaining it. Joining a batch numbers the quads from zero again,
// so they are relative to the system's start index in the atlas. Leaving one keeps the old
// numbers, which nothing here reads without a batch node.
void CCParticleSystem::setBatchNode(CCParticleBatchNode* batchNode)
{
    if (batchNode == m_pBatchNode)
        return;
    m_pBatchNode = batchNode;
    if (batchNode != nullptr) {
        for (unsigned int i = 0; i < m_uTotalParticles; ++i)
            m_pParticles[i].atlasSlot = i;
    }
}

}  // namespace engine
