// Sprite-sheet files on arbitrary bytes: the property list is read, its
// frames added without a texture, and every frame that is kept has a finite,
// non-negative rectangle.
#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCDictionary.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/sprites/CCSpriteFrame.h"
#include "engine/sprites/CCSpriteFrameCache.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace engine;

namespace {

// Infinity would pass the comparison alone, so the finite test is needed as well; NaN fails both,
// and -0.0 passes because it equals zero.
bool sound(float v)
{
    return std::isfinite(v) && v >= 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CCObject* root = CCFileUtils::parsePlistData(data, size);
    CCDictionary* sheet = dynamic_cast<CCDictionary*>(root);
    // The root can be null or another kind of object, and then the cast gives null and the cache
    // is left alone. The sheet is the same object as the root, so only the root is released.
    if (sheet) {
        CCSpriteFrameCache* cache = CCSpriteFrameCache::sharedSpriteFrameCache();
        cache->addSpriteFramesWithSheet(sheet, nullptr);
        if (CCDictionary* frames = dynamic_cast<CCDictionary*>(sheet->objectForKey("frames"))) {
            for (CCDictionaryEntry* entry = frames->firstEntry(); entry; entry = entry->next()) {
                CCSpriteFrame* frame = cache->spriteFrameByName(entry->getStringKey().c_str());
                if (!frame)
                    continue;
                const CCRect& r = frame->getRectInPixels();
                if (!sound(r.origin.x) || !sound(r.origin.y) || !sound(r.size.width) || !sound(r.size.height))
                    std::abort();
            }
        }
        // Done while the sheet is still alive, since the removal is given it; with the purge after
        // it, no frame answers a later input's lookup of the same name.
        cache->removeSpriteFramesWithSheet(sheet);
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    }
    if (root)
        root->release();
    CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    return 0;
}
