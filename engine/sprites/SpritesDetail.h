#ifndef ENGINE_SPRITES_SPRITESDETAIL_H
#define ENGINE_SPRITES_SPRITESDETAIL_H

// Private helpers of the sprite sources.

#include "engine/base/CCDictionary.h"
#include "engine/scene/CCDirector.h"

namespace engine {
namespace sprites_detail {

// Points to pixels: the director's content scale factor.
inline float contentScaleFactor()
{
    return CCDirector::sharedDirector()->getContentScaleFactor();
}

// The dictionary under `key` of a property list's dictionary; null when the
// parent is null or the entry is missing or of another kind.
inline CCDictionary* dictionaryFor(CCDictionary* parent, const char* key)
{
    return parent ? dynamic_cast<CCDictionary*>(parent->objectForKey(key)) : nullptr;
}

}  // namespace sprites_detail
}  // namespace engine

#endif
