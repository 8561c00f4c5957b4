#ifndef ENGINE_EFFECTS_EFFECTSDETAIL_H
#define ENGINE_EFFECTS_EFFECTSDETAIL_H

// Private helpers of the effect sources.

#include <cstdlib>

namespace engine {
namespace effects_detail {

// Single precision, as the effects' formulas are written.
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;

// A jitter in [-range, range) from the C library's generator; a range below
// 1 has no jitter (and draws nothing from the generator).
inline float randomOffset(int range)
{
    if (range < 1)
        return 0.0f;
    const long span = 2L * range;
    return static_cast<float>(static_cast<long>(std::rand()) % span - range);
}

// Autoreleases a made object, or releases one whose init failed.
template <class T> T* finish(T* object, bool ok)
{
    if (!ok) {
        object->release();
        return nullptr;
    }
    object->autorelease();
    return object;
}

}  // namespace effects_detail
}  // namespace engine

#endif
