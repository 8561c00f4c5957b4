#ifndef ENGINE_SCENE_CCTEXTURECACHE_H
#define ENGINE_SCENE_CCTEXTURECACHE_H

// The process-wide table of loaded textures: each image file is decoded and
// uploaded once and shared afterwards. Keys are full paths (addPVRImage keys
// by its argument as given). Main thread only, with the GL context current.

#include <string>

#include "engine/base/CCObject.h"

namespace engine {

class CCDictionary;
class CCImage;
class CCTexture2D;

class CCTextureCache : public CCObject {
public:
    CCTextureCache();
    ~CCTextureCache() override;

    static CCTextureCache* sharedTextureCache();
    // Releases the instance and with it the cache's reference on every texture.
    static void purgeSharedTextureCache();

    // The texture of a PNG, JPEG, TIFF or PVR file (chosen by the name's
    // extension), or null when it cannot be read, decoded or uploaded. The
    // result is kept alive by the cache, not retained for the caller.
    CCTexture2D* addImage(const char* path);
    // Starts reading and decoding the PNG, JPEG or TIFF file at the full
    // path `fullPath` on a thread of its own, so that a picture wanted soon
    // (the first scene's, while the GL driver still loads) is decoded by
    // then: the next addImage of that full path uploads those pixels instead
    // of reading the file. Several may be under way, each on its thread; a
    // picture already asked for, or whose texture the cache holds, is not
    // asked for again. Up to 32 wait to be taken (one more drops the
    // oldest), and purgeSharedTextureCache drops those never taken.
    static void prefetchImage(const char* fullPath);
    // Whether a prefetch of `fullPath` is under way or waits to be taken.
    static bool isPrefetched(const char* fullPath);
    // Lets go of the prefetch of `fullPath`, if any: its file has changed,
    // and the next addImage reads it anew.
    static void forgetPrefetchedImage(const char* fullPath);
    // A PVR file, plain, .ccz or .gz, keyed by `path` exactly.
    CCTexture2D* addPVRImage(const char* path);
    // With a key: cached under its full path and autoreleased. Without one the
    // texture is neither cached nor autoreleased: the caller owns it.
    CCTexture2D* addUIImage(CCImage* image, const char* key);
    // The cached texture under the key's full path; loads nothing.
    CCTexture2D* textureForKey(const char* key);
    // The full path a cached texture is kept under; "" for one not cached.
    std::string keyForTexture(CCTexture2D* texture);

    void removeAllTextures();
    // Drops every texture the cache alone keeps alive.
    void removeUnusedTextures();
    // Removes every key that holds the texture.
    void removeTexture(CCTexture2D* texture);
    void removeTextureForKey(const char* key);
    // No texture data is kept, so there is nothing to reload.
    void reloadAllTextures() { }
    void dumpCachedTextureInfo();

private:
    CCDictionary* m_pTextures;
};

}  // namespace engine

#endif
