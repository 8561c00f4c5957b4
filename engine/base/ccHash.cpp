/*
 * Folds a text byte by byte into a running 64-bit hash that calls can chain.
 */
#include "engine/base/ccHash.h"

namespace engine {

uint64_t ccHashText(uint64_t hash, const char* text)
{
    constexpr uint64_t kPrime = 1099511628211ull;
    for (const char* p = text ? text : ""; *p; ++p) {
        hash ^= static_cast<unsigned char>(*p);
        hash *= kPrime;
    }
    hash ^= 0xff;
    return hash * kPrime;
}

}  // namespace engine
