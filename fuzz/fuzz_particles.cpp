// Particle files on arbitrary bytes: as a whole property list, or as the
// embedded image of an otherwise sound file (raw text, Base64 of anything,
// Base64 of a zlib stream of anything). Loading never crashes or reads out
// of bounds, and the emitter it gives (if any) simulates a few frames.
#include <SDL.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCDictionary.h"
#include "engine/base/CCString.h"
#include "engine/base/base64.h"
#include "engine/particles/CCParticleSystemQuad.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/desktop/CCDesktopWindow.h"
#include "engine/render/CCTextureCache.h"

using namespace engine;

namespace {

bool makeContext()
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("EGL_PLATFORM", "surfaceless", 0);
    CCWindowConfig config;
    config.title = "fuzz_particles";
    config.headless = 1;
    CCDesktopWindow* window = CCDesktopWindow::create(config);
    return window != nullptr && window->makeCurrent();
}

void set(CCDictionary* dictionary, const char* key, const std::string& value)
{
    CCString* text = new CCString(value);
    dictionary->setObject(text, key);
    text->release();
}

// A sound gravity emitter whose embedded image is the given text.
CCDictionary* fileWithImage(const std::string& imageText)
{
    CCDictionary* dictionary = new CCDictionary();
    set(dictionary, "maxParticles", "40");
    set(dictionary, "duration", "-1");
    set(dictionary, "particleLifespan", "0.5");
    set(dictionary, "startParticleSize", "8");
    set(dictionary, "speed", "30");
    set(dictionary, "angleVariance", "180");
    set(dictionary, "textureImageData", imageText);
    return dictionary;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool context = makeContext();
    if (!context || size == 0)
        return 0;
    const unsigned int mode = data[0] % 4;
    ++data;
    --size;

    CCDictionary* dictionary = nullptr;
    if (mode == 0) {
        CCObject* root = CCFileUtils::parsePlistData(data, size);
        dictionary = dynamic_cast<CCDictionary*>(root);
        if (dictionary == nullptr && root != nullptr)
            root->release();
    } else if (mode == 1) {
        dictionary = fileWithImage(std::string(reinterpret_cast<const char*>(data), size));
    } else if (mode == 2) {
        dictionary = fileWithImage(encodeBase64(data, static_cast<unsigned int>(size)));
    } else {
        uLongf length = compressBound(static_cast<uLong>(size));
        std::vector<Bytef> compressed(length);
        if (compress2(compressed.data(), &length, data, static_cast<uLong>(size), 1) == Z_OK)
            dictionary = fileWithImage(encodeBase64(compressed.data(), static_cast<unsigned int>(length)));
    }

    if (dictionary != nullptr) {
        CCParticleSystemQuad* system = new CCParticleSystemQuad();
        if (system->initWithPlistDictionary(dictionary)) {
            for (int i = 0; i < 4; ++i)
                system->update(0.05f);
            if (system->getParticleCount() > system->getAllocatedParticles())
                std::abort();
        }
        // The scheduler holds the emitter until its update is unscheduled.
        system->unscheduleUpdate();
        system->release();
        dictionary->release();
    }
    CCTextureCache::purgeSharedTextureCache();
    CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    return 0;
}
