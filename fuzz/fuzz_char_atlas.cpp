// The character-atlas configuration (a property list naming the character
// image, the cell size and the first character) on arbitrary bytes: read
// from a file like the game's, it either makes a label or fails cleanly.
// The character image is never there, so no GL context is needed; inputs
// that name an image outside the empty resource folder are skipped.
#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCDictionary.h"
#include "engine/base/CCString.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "engine/text/CCLabelAtlas.h"
#include "fuzz/process_folder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace engine;

namespace {

const std::string& folder()
{
    const std::string& path = fuzzground::processFolder("fuzz_char_atlas");
    if (path.empty())
        std::abort();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CCObject* root = CCFileUtils::parsePlistData(data, size);
    CCDictionary* settings = dynamic_cast<CCDictionary*>(root);
    bool skip = false;
    if (settings) {
        const std::string image = settings->valueForKey("textureFilename")->getCString();
        skip = image.find('/') != std::string::npos || image.find("..") != std::string::npos;
    }
    if (root)
        root->release();
    if (skip)
        return 0;

    CCFileUtilsDesktop::setResourceRoot(folder());
    const std::string path = folder() + "/atlas.plist";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    if (CCLabelAtlas::create("0123", path.c_str()))
        std::abort();  // its image does not exist
    CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    return 0;
}
