#include "engine/base/ccRandom.h"

namespace engine {

namespace {

// A 64-bit linear congruential state whose high bits are mixed down
// (permuted congruential output): fast, good enough for visual effects, and
// the same on every platform.
std::uint64_t g_state = 0x853c49e6748fea9bULL;

}  // namespace

void ccRandomSeed(std::uint32_t seed)
{
    g_state = 0x853c49e6748fea9bULL ^ (static_cast<std::uint64_t>(seed) * 0x9e3779b97f4a7c15ULL);
    ccRandom();
}

std::int32_t ccRandom()
{
    const std::uint64_t old = g_state;
    g_state = old * 6364136223846793005ULL + 1442695040888963407ULL;
    const std::uint32_t xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const std::uint32_t rot = static_cast<std::uint32_t>(old >> 59u);
    const std::uint32_t value = (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    return static_cast<std::int32_t>(value >> 1);
}

}  // namespace engine
