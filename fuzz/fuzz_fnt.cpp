// Bitmap-font descriptors on arbitrary bytes: parsing ends, every character
// definition and kerning pair stays readable, and freeing is clean.
#include "engine/base/CCAutoreleasePool.h"
#include "engine/text/CCBMFontConfiguration.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The descriptor text in its own block, without a terminating zero, so
    // reading past its end is caught at once.
    char* copy = static_cast<char*>(std::malloc(size ? size : 1));
    std::memcpy(copy, data, size);
    CCBMFontConfiguration* configuration = new CCBMFontConfiguration();
    configuration->parseConfigData(copy, size, "fonts/fuzz.fnt");
    std::free(copy);

    volatile float sum = 0;
    for (unsigned code = 0; code < 256; ++code)
        if (const CCBMFontCharDef* definition = configuration->getCharDef(code)) {
            if (definition->charID != code)
                std::abort();
            sum = sum + definition->rect.size.width + definition->xAdvance;
        }
    tCCFontDefHashElement *element, *next;
    HASH_ITER(hh, configuration->m_pFontDefDictionary, element, next)
    {
        if (configuration->getCharDef(element->key) != &element->fontDef)
            std::abort();  // one entry per id
    }
    int amount = 0;
    configuration->getKerningAmount('A', 'V', amount);
    sum = sum + (float)amount + (float)configuration->getCommonHeight() +
        (float)std::strlen(configuration->getAtlasName());
    configuration->release();
    // Page paths are autoreleased texts; a frame would drain them.
    CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    return 0;
}
