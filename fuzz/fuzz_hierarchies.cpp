// Hierarchical sheet and animation files on arbitrary bytes: both readers
// end without a crash or an over-read, what they keep is consistent, and
// sampling frames of the animation stays inside its lists.
#include "engine/base/CCAutoreleasePool.h"
#include "engine/hierarchies/CCHierarchiesSpriteAnimation.h"
#include "engine/hierarchies/CCHierarchiesSpriteSheet.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CCHierarchiesSpriteSheet sheet;
    sheet.readData(data, size, "fuzz.sprites");
    for (const auto& entry : sheet.getDefinitions()) {
        CCHierarchiesSpriteSheet::SpriteDefinition definition;
        if (!sheet.getSpriteDefinition(entry.first, definition) || definition.name != entry.first)
            std::abort();
    }

    CCHierarchiesSpriteAnimation animation;
    animation.readData(data, size, "fuzz.hanims");
    unsigned int last = 0;
    for (const auto& entry : animation.getAnimations())
        if (static_cast<unsigned int>(entry.second.endFrameIndex) > last)
            last = static_cast<unsigned int>(entry.second.endFrameIndex);
    if (!animation.getLayers().empty() && last != animation.getLastFrame())
        std::abort();
    last = animation.getLastFrame();

    // A few frames across the timeline, the last one and one past it.
    const unsigned int frames[] = {0, 1, last / 2, last, last + 1u};
    for (unsigned int frame : frames) {
        std::vector<std::vector<CCHierarchiesSpriteAnimation::Element>> out;
        const int count = animation.getFrameElements(frame, out);
        if (frame > last) {
            if (count != -1 || !out.empty())
                std::abort();
            continue;
        }
        if (out.size() != animation.getLayers().size())
            std::abort();
        size_t total = 0;
        for (const auto& list : out)
            total += list.size();
        if (total != static_cast<size_t>(count))
            std::abort();
    }
    CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    return 0;
}
