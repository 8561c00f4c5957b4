// Property-list conversion on arbitrary bytes: never crashes, never reads
// outside the input, and whatever comes back is a well-formed container tree.
#include "engine/base/CCArray.h"
#include "engine/base/CCDictionary.h"
#include "engine/base/CCString.h"
#include "engine/platform/CCFileUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace engine;

namespace {

void walk(CCObject* object, int depth)
{
    if (depth > 1000)
        std::abort();
    if (CCDictionary* dict = dynamic_cast<CCDictionary*>(object)) {
        for (CCDictionaryEntry* entry = dict->firstEntry(); entry; entry = entry->next())
            walk(entry->getObject(), depth + 1);
    } else if (CCArray* array = dynamic_cast<CCArray*>(object)) {
        CCObject* item = nullptr;
        CCARRAY_FOREACH(array, item)
        {
            walk(item, depth + 1);
        }
    } else if (!dynamic_cast<CCString*>(object)) {
        std::abort();  // only containers and strings may appear
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CCObject* root = CCFileUtils::parsePlistData(data, size);
    if (root) {
        walk(root, 0);
        root->release();
    }
    return 0;
}
