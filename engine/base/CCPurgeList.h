#pragma once

// The shared caches of the engine (textures, frames, fonts, settings...) live
// in modules above and below each other. Each one adds itself here when its
// shared instance is made, saying how it is emptied; the director empties the
// list when it ends and trims it on a memory warning, without naming a cache.

namespace engine {

class CCPurgeList {
public:
    using Function = void (*)();

    // Entries with a higher level are emptied first: a cache whose contents
    // hold objects of another cache takes a higher level than that cache.
    // Adding the same purge function again only updates its entry.
    // `trim` (may be null) gives back what is unused on a memory warning.
    static void add(int level, Function purge, Function trim = nullptr);

    // Runs every purge function, highest level first, and empties the list;
    // a cache made again afterwards adds itself again.
    static void purgeAll();

    // Runs every trim function, highest level first; entries stay.
    static void trimAll();

    static bool contains(Function purge);
};

// The levels of the engine's own caches.
enum {
    kCCPurgeLevelNotifications = 10,
    kCCPurgeLevelSettings = 20,
    kCCPurgeLevelConfiguration = 30,
    kCCPurgeLevelFiles = 40,
    kCCPurgeLevelShaders = 50,
    kCCPurgeLevelTextures = 60,
    kCCPurgeLevelSpriteFrames = 70,
    kCCPurgeLevelAnimations = 80,
    kCCPurgeLevelFonts = 90,
};

}  // namespace engine
