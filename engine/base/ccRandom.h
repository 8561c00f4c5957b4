#ifndef ENGINE_BASE_CCRANDOM_H
#define ENGINE_BASE_CCRANDOM_H

// The engine's own random numbers. Effects draw from this one generator
// rather than the C library's, so that other code calling rand() does not
// shift their sequence and a test can seed it and replay a run exactly.
// Main thread only.

#include <cstdint>

namespace engine {

// Restarts the sequence; the same seed gives the same numbers.
void ccRandomSeed(std::uint32_t seed);

// Uniform in 0 .. 2^31 - 1, like the C library's rand().
std::int32_t ccRandom();

// Uniform in [-1, 1], computed in single precision as 2 × (ccRandom() × 2^-31) − 1.
inline float ccRandomMinus1To1()
{
    return 2.0f * (static_cast<float>(ccRandom()) * (1.0f / 2147483648.0f)) - 1.0f;
}

// Uniform in [0, 1].
inline float ccRandom0To1()
{
    return static_cast<float>(ccRandom()) * (1.0f / 2147483648.0f);
}

}  // namespace engine

#endif
