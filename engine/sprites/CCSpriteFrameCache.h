#ifndef ENGINE_SCENE_CCSPRITEFRAMECACHE_H
#define ENGINE_SCENE_CCSPRITEFRAMECACHE_H

#include <set>
#include <string>

#include "engine/base/CCObject.h"

namespace engine {

class CCDictionary;
class CCSpriteFrame;
class CCTexture2D;

// The process-wide store of sprite frames by name. Frames come from
// sprite-sheet property lists (formats 0 to 3; format 3 adds aliases), from a
// sheet dictionary already read, or one at a time. Lookups return the cached
// frame itself, not retained.
class CCSpriteFrameCache : public CCObject {
public:
    ~CCSpriteFrameCache() override;

    static CCSpriteFrameCache* sharedSpriteFrameCache();
    static void purgeSharedSpriteFrameCache();

    // Loads the list and the texture it names (or the image of the list's
    // name with ".png"), once per name as passed; a list whose texture does
    // not load is not recorded, so a later call tries again.
    void addSpriteFramesWithFile(const char* plist);
    // Starts decoding the picture of the sheet `plist` on a thread of its
    // own (CCTextureCache::prefetchImage), so that loading the sheet soon
    // after finds it decoded; nothing when the sheet is loaded already.
    void prefetchSheetPicture(const char* plist);
    void addSpriteFramesWithFile(const char* plist, CCTexture2D* texture);
    void addSpriteFramesWithFile(const char* plist, const char* textureFileName);
    // A name already cached keeps its frame.
    void addSpriteFramesWithSheet(CCDictionary* sheet, CCTexture2D* texture);
    // Replaces a frame of the same name.
    void addSpriteFrame(CCSpriteFrame* frame, const char* name);

    void removeSpriteFrames();
    // Frames that only the cache holds.
    void removeUnusedSpriteFrames();
    // By frame name or alias.
    void removeSpriteFrameByName(const char* name);
    void removeSpriteFramesFromFile(const char* plist);
    void removeSpriteFramesWithSheet(CCDictionary* sheet);
    void removeSpriteFramesFromTexture(CCTexture2D* texture);

    // By frame name, then by alias; null when absent.
    CCSpriteFrame* spriteFrameByName(const char* name);

private:
    CCSpriteFrameCache();

    CCDictionary* m_pSpriteFrames;
    CCDictionary* m_pSpriteFramesAliases;
    std::set<std::string> m_loadedFileNames;
};

}  // namespace engine

#endif
