#ifndef ENGINE_EFFECTS_EFFECTSDETAIL_H
#define ENGINE_EFFECTS_EFFECTSDETAIL_H

// Private helpers of the effect sources.

#include <cstdlib>
#include <memory>

#include "engine/actions/ActionCopying.h"

namespace engine {
namespace effects_detail {

using actions_detail::kHalfPi;
using actions_detail::kPi;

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

// The body of a factory: a new T initialised by `init` with the arguments;
// autoreleased, or null when init fails.
template <class T, class Init, class... Args> T* make(Init init, const Args&... args)
{
    T* object = new T();
    return finish(object, (object->*init)(args...));
}

// One level of the copy protocol: the object this level fills in (the one a
// subclass passed down in the zone, or a new T), the levels below filled in
// through Base, and, when given, this level's initialiser run again on the
// copy with the source's construction parameters.
template <class Base, class T> T* copyLevel(T* source, CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    T* copy = actions_detail::copyTarget<T>(zone, own);
    source->Base::copyWithZone(zone);
    return copy;
}

template <class Base, class T, class Init, class... Args>
T* copyLevel(T* source, CCZone* zone, Init init, const Args&... args)
{
    T* copy = copyLevel<Base>(source, zone);
    (copy->*init)(args...);
    return copy;
}

}  // namespace effects_detail
}  // namespace engine

#endif
