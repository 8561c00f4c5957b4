#ifndef ENGINE_ACTIONS_ACTIONCOPYING_H
#define ENGINE_ACTIONS_ACTIONCOPYING_H

// Private helpers of the action sources: the copy protocol and the
// single-precision constants their formulas are written in.

#include <memory>

#include "engine/base/CCObject.h"

namespace engine {
namespace actions_detail {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;

// The object a copyWithZone level fills in: the one a subclass passed down in
// the zone, or a new T. In the second case a zone around it is made (owned by
// `own`) and `zone` points at it, so the base levels fill in the same object.
template <class T> T* copyTarget(CCZone*& zone, std::unique_ptr<CCZone>& own)
{
    if (zone && zone->m_pCopyObject)
        return static_cast<T*>(zone->m_pCopyObject);
    T* copy = new T();
    own.reset(new CCZone(copy));
    zone = own.get();
    return copy;
}

// An autoreleased copy of an action, or null for null.
template <class T> T* autoreleasedCopy(T* action)
{
    if (!action)
        return nullptr;
    T* copy = static_cast<T*>(action->copy());
    if (copy)
        copy->autorelease();
    return copy;
}

// A new action initialised with `args` and autoreleased.
template <class T, class... Args> T* make(Args... args)
{
    T* action = new T();
    action->initWithDuration(args...);
    action->autorelease();
    return action;
}

// Retains `value` and releases what `slot` held: the member an action keeps
// replaced (its inner action, its target).
template <class T> void replaceRetained(T*& slot, T* value)
{
    if (value)
        value->retain();
    if (slot)
        slot->release();
    slot = value;
}

}  // namespace actions_detail
}  // namespace engine

#endif
