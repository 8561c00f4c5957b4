// Animation lists on arbitrary bytes: the property list is read and its
// animations added (their frames come from three frames added first); every
// frame of an animation that is kept has its sprite frame.
#include "engine/base/CCArray.h"
#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCDictionary.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/sprites/CCAnimation.h"
#include "engine/sprites/CCAnimationCache.h"
#include "engine/sprites/CCSpriteFrame.h"
#include "engine/sprites/CCSpriteFrameCache.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace engine;

// Runs one input from start to finish: it fills the shared sprite frame cache, parses the bytes,
// adds the animations and then walks the input's own names to look each one up. Both shared caches
// are purged before returning, so an input does not see frames or animations left by the one
// before.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        CCSpriteFrame* frame = new CCSpriteFrame();
        // No texture is needed, since only the presence of a sprite frame is checked below.
        frame->initWithTexture(nullptr, CCRect(0, 0, 4, 4), false, CCPoint(), CCSize(4, 4));
        frames->addSpriteFrame(frame, name);
        frame->release();
    }
    CCObject* root = CCFileUtils::parsePlistData(data, size);
    // The cast gives null both for a failed parse and for a root of another type, such as an
    // array.
    if (CCDictionary* list = dynamic_cast<CCDictionary*>(root)) {
        CCAnimationCache* cache = CCAnimationCache::sharedAnimationCache();
        cache->addAnimationsWithDictionary(list);
        if (CCDictionary* animations = dynamic_cast<CCDictionary*>(list->objectForKey("animations"))) {
            for (CCDictionaryEntry* entry = animations->firstEntry(); entry; entry = entry->next()) {
                CCAnimation* animation = cache->animationByName(entry->getStringKey().c_str());
                // A name in the list without an animation in the cache is not a failure.
                if (!animation)
                    continue;
                // The volatile store keeps the computed duration from being optimised away.
                volatile float total = animation->getDuration();
                (void)total;
                CCObject* item = nullptr;
                CCARRAY_FOREACH(animation->getFrames(), item)
                {
                    CCAnimationFrame* frame = static_cast<CCAnimationFrame*>(item);
                    if (!frame->getSpriteFrame())
                        std::abort();
                }
            }
        }
        CCAnimationCache::purgeSharedAnimationCache();
    }
    // Released only now, because the loop above walks entries owned by this tree.
    if (root)
        root->release();
    CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    // No main loop runs here to drain the pool between inputs.
    CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    return 0;
}
