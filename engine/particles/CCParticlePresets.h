#ifndef ENGINE_PARTICLES_CCPARTICLEPRESETS_H
#define ENGINE_PARTICLES_CCPARTICLEPRESETS_H

// Ready-made emitters. Each fills the emitter properties with fixed values
// placed relative to the window size at initialisation; none sets a
// texture, so nothing shows until the caller gives one. `create` uses the
// preset's own particle count; initialising with another count scales the
// emission rate with it (snow and rain keep fixed rates).

#include "engine/particles/CCParticleSystemQuad.h"

namespace engine {

class CCParticleFire : public CCParticleSystemQuad {
public:
    static CCParticleFire* create();
    bool initWithTotalParticles(unsigned int count) override;
};

class CCParticleFireworks : public CCParticleSystemQuad {
public:
    static CCParticleFireworks* create();
    bool initWithTotalParticles(unsigned int count) override;
};

class CCParticleSun : public CCParticleSystemQuad {
public:
    static CCParticleSun* create();
    bool initWithTotalParticles(unsigned int count) override;
};

class CCParticleGalaxy : public CCParticleSystemQuad {
public:
    static CCParticleGalaxy* create();
    bool initWithTotalParticles(unsigned int count) override;
};

class CCParticleFlower : public CCParticleSystemQuad {
public:
    static CCParticleFlower* create();
    bool initWithTotalParticles(unsigned int count) override;
};

class CCParticleMeteor : public CCParticleSystemQuad {
public:
    static CCParticleMeteor* create();
    bool initWithTotalParticles(unsigned int count) override;
};

class CCParticleSpiral : public CCParticleSystemQuad {
public:
    static CCParticleSpiral* create();
    bool initWithTotalParticles(unsigned int count) override;
};

class CCParticleExplosion : public CCParticleSystemQuad {
public:
    static CCParticleExplosion* create();
    bool initWithTotalParticles(unsigned int count) override;
};

class CCParticleSmoke : public CCParticleSystemQuad {
public:
    static CCParticleSmoke* create();
    bool initWithTotalParticles(unsigned int count) override;
};

class CCParticleSnow : public CCParticleSystemQuad {
public:
    static CCParticleSnow* create();
    bool initWithTotalParticles(unsigned int count) override;
};

class CCParticleRain : public CCParticleSystemQuad {
public:
    static CCParticleRain* create();
    bool initWithTotalParticles(unsigned int count) override;
};

}  // namespace engine

#endif
