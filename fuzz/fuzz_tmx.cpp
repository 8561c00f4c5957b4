// TMX map text on arbitrary bytes: parsing ends, every decoded layer holds
// exactly width × height ids, tile rectangles and object dictionaries stay
// readable, and freeing is clean.
#include "engine/base/CCArray.h"
#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCDictionary.h"
#include "engine/base/CCString.h"
#include "engine/tilemaps/CCTMXObjectGroup.h"
#include "engine/tilemaps/CCTMXXMLParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The extra byte holds the terminator, as the parser is given no length: of the bytes "ab",
    // zero, "cd" it sees only "ab".
    char* text = static_cast<char*>(std::malloc(size + 1));
    std::memcpy(text, data, size);
    text[size] = 0;
    // External tileset names resolve into a folder that does not exist.
    CCTMXMapInfo* info = CCTMXMapInfo::formatWithXML(text, "/nonexistent/fuzz-tmx");
    // Freed before the map is walked, so the walk must not depend on the text buffer.
    std::free(text);
    if (info) {
        // Volatile, so that the compiler has to keep the reads summed into it.
        volatile uint32_t sum = 0;
        CCObject* object = nullptr;
        CCARRAY_FOREACH(info->getLayers(), object)
        {
            CCTMXLayerInfo* layer = static_cast<CCTMXLayerInfo*>(object);
            if (!layer->tiles)
                continue;
            const unsigned int count = layer->tileCount();
            if (count == 0)
                std::abort();  // tiles without a size to index them by
            for (unsigned int i = 0; i < count; ++i)
                sum = sum + layer->tiles[i];
        }
        CCARRAY_FOREACH(info->getTilesets(), object)
        {
            CCTMXTilesetInfo* tileset = static_cast<CCTMXTilesetInfo*>(object);
            // No picture gives the size here: each tileset gets 64 by 64 before its rectangles are
            // asked for.
            tileset->imageSize = CCSize(64, 64);
            // The counter is an offset from the tileset's first id: with a first id of 5, ids 5 to
            // 12 are asked for.
            for (unsigned int gid = 0; gid < 8; ++gid) {
                const CCRect rect = tileset->rectForGID(tileset->firstGid + gid);
                // Each comparison adds 0 or 1. Casting the float itself would be undefined for a
                // negative, NaN or too large value.
                sum = sum + static_cast<uint32_t>(rect.origin.x >= 0) +
                    static_cast<uint32_t>(rect.size.width >= 0);
            }
        }
        CCARRAY_FOREACH(info->getObjectGroups(), object)
        {
            CCTMXObjectGroup* group = static_cast<CCTMXObjectGroup*>(object);
            CCObject* item = nullptr;
            CCARRAY_FOREACH(group->getObjects(), item)
            {
                CCDictionary* dictionary = static_cast<CCDictionary*>(item);
                CCDictionaryEntry* entry = nullptr;
                CCDICT_FOREACH(dictionary, entry)
                {
                    if (CCString* value = dynamic_cast<CCString*>(entry->getObject()))
                        sum = sum + value->length();
                }
            }
            sum = sum + (group->objectNamed("a") != nullptr);
        }
        sum = sum + info->getTileProperties()->count() + info->getProperties()->count();
    }
    // Nothing above releases the map by hand, so the pop has to stay after its last use. It also
    // runs when no map came back.
    CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    return 0;
}
