/*
 * Keeps frames in a dictionary by name, with a second dictionary from alias to frame name and a
 * set of the lists already loaded. Loading reads a property list, finds and loads its picture, and
 * turns each sound entry into a frame on that texture. Lookup tries the frame names first and then
 * goes through an alias. Several removals also forget load records, so that a later load by list
 * name reads the list again. A sheet read here carries one reference, which the reading method
 * releases.
 */
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/base/CCPurgeList.h"

#include <cmath>
#include <cstdlib>

#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCDictionary.h"
#include "engine/base/CCGeometry.h"
#include "engine/base/CCPlatformMacros.h"
#include "engine/base/CCString.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureCache.h"
#include "engine/sprites/CCSpriteFrame.h"
#include "engine/sprites/SpritesDetail.h"

namespace engine {

using sprites_detail::dictionaryFor;

namespace {

// Null until the first request for the cache, and again after a purge.
CCSpriteFrameCache* s_sharedSpriteFrameCache = nullptr;

bool usable(float value)
{
    return std::isfinite(value);
}

// A frame is a rectangle of its texture: its place and size are finite and
// not negative, and so are its trimmed offset and untrimmed size. Anything
// else comes from a damaged sheet and would draw garbage or divide by NaN.
bool frameIsSound(const CCRect& rect, const CCPoint& offset, const CCSize& sourceSize)
{
    const float coordinates[] = {
        rect.origin.x, rect.origin.y, rect.size.width, rect.size.height, sourceSize.width, sourceSize.height};
    // The finite test is needed beside the sign test: NaN < 0 is false, so NaN would pass the
    // second one alone.
    for (float v : coordinates)
        if (!usable(v) || v < 0)
            return false;
    // The offset may be negative, unlike the other values: (-3, 2) is accepted.
    return usable(offset.x) && usable(offset.y);
}

// Reads a property list with its creation reference; an unreadable list is an
// empty dictionary.
CCDictionary* readSheet(const char* plist)
{
    const char* path = CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(plist);
    CCDictionary* sheet = CCDictionary::createRetainedWithContentsOfFile(path);
    // Both outcomes carry one reference, so callers release the result once without asking whether
    // the list could be read.
    return sheet ? sheet : new CCDictionary();
}

}  // namespace

// Each dictionary starts with the reference from new, which the destructor gives back.
CCSpriteFrameCache::CCSpriteFrameCache()
    : m_pSpriteFrames(new CCDictionary()), m_pSpriteFramesAliases(new CCDictionary())
{ }

CCSpriteFrameCache::~CCSpriteFrameCache()
{
    CC_SAFE_RELEASE(m_pSpriteFrames);
    CC_SAFE_RELEASE(m_pSpriteFramesAliases);
}

CCSpriteFrameCache* CCSpriteFrameCache::sharedSpriteFrameCache()
{
    if (!s_sharedSpriteFrameCache) {
        s_sharedSpriteFrameCache = new CCSpriteFrameCache();
        // The purge function is registered whenever an instance is created, so a cache made again
        // after a purge is registered too.
        CCPurgeList::add(kCCPurgeLevelSpriteFrames, &CCSpriteFrameCache::purgeSharedSpriteFrameCache);
    }
    return s_sharedSpriteFrameCache;
}

void CCSpriteFrameCache::purgeSharedSpriteFrameCache()
{
    // The pointer is cleared as well as released, so the next request builds an empty cache
    // instead of using the old one.
    CC_SAFE_RELEASE_NULL(s_sharedSpriteFrameCache);
}

// --- adding -------------------------------------------------------------------------------------

void CCSpriteFrameCache::addSpriteFramesWithSheet(CCDictionary* sheet, CCTexture2D* texture)
{
    CCDictionary* metadata = dictionaryFor(sheet, "metadata");
    CCDictionary* frames = dictionaryFor(sheet, "frames");
    if (!frames)
        return;
    // A sheet without metadata is read as format 0.
    const int format = metadata ? metadata->valueForKey("format")->intValue() : 0;
    if (format < 0 || format > 3) {
        CCConsoleLog("CCSpriteFrameCache: sheet format %d is not supported", format);
        return;
    }

    CCDictionaryEntry* entry = nullptr;
    CCDICT_FOREACH(frames, entry)
    {
        const std::string& name = entry->getStringKey();
        CCDictionary* frame = dynamic_cast<CCDictionary*>(entry->getObject());
        // Entries that are not dictionaries are skipped, and so are names already cached, which
        // makes adding the same sheet twice harmless to existing frames.
        if (!frame || m_pSpriteFrames->objectForKey(name))
            continue;

        CCRect rect;
        bool rotated = false;
        CCPoint offset;
        CCSize sourceSize;
        // Format 0 keeps each number under its own key. The original size is made positive, so -64
        // is read as 64 and is not refused by the check below.
        if (format == 0) {
            rect = CCRect(frame->valueForKey("x")->floatValue(), frame->valueForKey("y")->floatValue(),
                frame->valueForKey("width")->floatValue(), frame->valueForKey("height")->floatValue());
            offset = CCPoint(
                frame->valueForKey("offsetX")->floatValue(), frame->valueForKey("offsetY")->floatValue());
            sourceSize = CCSize(static_cast<float>(std::abs(frame->valueForKey("originalWidth")->intValue())),
                static_cast<float>(std::abs(frame->valueForKey("originalHeight")->intValue())));
        } else if (format == 1 || format == 2) {
            // Formats 1 and 2 share the same text fields; only format 2 can mark a frame as
            // turned.
            rect = CCRectFromText(frame->valueForKey("frame")->getCString());
            if (format == 2)
                rotated = frame->valueForKey("rotated")->boolValue();
            offset = CCPointFromText(frame->valueForKey("offset")->getCString());
            sourceSize = CCSizeFromText(frame->valueForKey("sourceSize")->getCString());
        } else {
            const CCSize spriteSize = CCSizeFromText(frame->valueForKey("spriteSize")->getCString());
            offset = CCPointFromText(frame->valueForKey("spriteOffset")->getCString());
            sourceSize = CCSizeFromText(frame->valueForKey("spriteSourceSize")->getCString());
            const CCRect textureRect = CCRectFromText(frame->valueForKey("textureRect")->getCString());
            rotated = frame->valueForKey("textureRotated")->boolValue();
            // Only the origin comes from the texture rectangle; the size is the sprite's. An
            // origin of (10, 20) with a sprite size of 16 by 8 gives {{10,20},{16,8}}, whatever
            // size the texture rectangle states.
            rect = CCRect(textureRect.origin.x, textureRect.origin.y, spriteSize.width, spriteSize.height);

            CCArray* aliases = dynamic_cast<CCArray*>(frame->objectForKey("aliases"));
            if (aliases) {
                // All aliases of a frame share one string holding its name. They point to the name
                // and not to the frame, so an alias follows a frame that addSpriteFrame puts in
                // its place.
                CCString* frameName = new CCString(name);
                CCObject* object = nullptr;
                CCARRAY_FOREACH(aliases, object)
                {
                    if (CCString* alias = dynamic_cast<CCString*>(object))
                        m_pSpriteFramesAliases->setObject(frameName, alias->getCString());
                }
                // Gives back the reference from new; the alias dictionary keeps its own.
                frameName->release();
            }
        }

        if (!frameIsSound(rect, offset, sourceSize)) {
            CCConsoleLog("CCSpriteFrameCache: frame %s refused: rectangle {{%g,%g},{%g,%g}}, offset {%g,%g}, "
                         "source size {%g,%g}",
                name.c_str(), rect.origin.x, rect.origin.y, rect.size.width, rect.size.height, offset.x,
                offset.y, sourceSize.width, sourceSize.height);
            // Only the bad entry is dropped, and the rest of the sheet is still read.
            continue;
        }
        CCSpriteFrame* spriteFrame = new CCSpriteFrame();
        // The sheet's numbers are passed as pixels, and the frame derives the point values.
        spriteFrame->initWithTexture(texture, rect, rotated, offset, sourceSize);
        m_pSpriteFrames->setObject(spriteFrame, name);
        // From here on the dictionary holds the frame's only reference, which
        // removeUnusedSpriteFrames relies on.
        spriteFrame->release();
    }
}

// Neither consults nor updates the record of loaded lists, so each call reads the list again.
void CCSpriteFrameCache::addSpriteFramesWithFile(const char* plist, CCTexture2D* texture)
{
    if (!plist)
        return;
    CCDictionary* sheet = readSheet(plist);
    addSpriteFramesWithSheet(sheet, texture);
    sheet->release();
}

void CCSpriteFrameCache::addSpriteFramesWithFile(const char* plist, const char* textureFileName)
{
    if (!plist || !textureFileName)
        return;
    // The picture is loaded first; without it the list is not read and no frames are added.
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(textureFileName);
    if (texture)
        addSpriteFramesWithFile(plist, texture);
}

namespace {

// The full path of the sheet's picture: the one its metadata names, beside
// the list, or else the picture beside the list with the list's name.
std::string sheetPicturePath(CCDictionary* sheet, const char* plist)
{
    const std::string listPath = CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(plist);
    CCDictionary* metadata = dictionaryFor(sheet, "metadata");
    const char* textureFileName = metadata ? metadata->valueForKey("textureFileName")->getCString() : "";
    if (textureFileName[0] != '\0')
        return CCFileUtils::sharedFileUtils()->fullPathFromRelativeFile(textureFileName, listPath.c_str());
    // A dot counts as the start of an extension only after the last slash. "ui/hero.plist" gives
    // "ui/hero.png", while "v1.2/hero" has its dot in the folder name and gives "v1.2/hero.png".
    const size_t dot = listPath.rfind('.');
    const size_t slash = listPath.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return listPath.substr(0, dot) + ".png";
    return listPath + ".png";
}

}  // namespace

void CCSpriteFrameCache::prefetchSheetPicture(const char* plist)
{
    if (!plist || m_loadedFileNames.count(plist))
        return;
    // The list itself is read here, on the calling thread; only the picture is handed over. The
    // path comes from the same helper as in the real load, so both ask for the same image.
    CCDictionary* sheet = readSheet(plist);
    CCTextureCache::prefetchImage(sheetPicturePath(sheet, plist).c_str());
    sheet->release();
}

void CCSpriteFrameCache::addSpriteFramesWithFile(const char* plist)
{
    if (!plist || m_loadedFileNames.count(plist))
        return;

    CCDictionary* sheet = readSheet(plist);
    const std::string texturePath = sheetPicturePath(sheet, plist);

    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(texturePath.c_str());
    if (texture) {
        addSpriteFramesWithSheet(sheet, texture);
        // Recorded only once the frames have been added, and under the name exactly as it was
        // passed.
        m_loadedFileNames.insert(plist);
    } else {
        CCConsoleLog("CCSpriteFrameCache: cannot load the texture of %s", plist);
    }
    sheet->release();
}

void CCSpriteFrameCache::addSpriteFrame(CCSpriteFrame* frame, const char* name)
{
    if (!frame || !name)
        return;
    m_pSpriteFrames->setObject(frame, name);
}

// --- removing -----------------------------------------------------------------------------------

void CCSpriteFrameCache::removeSpriteFrames()
{
    m_pSpriteFrames->removeAllObjects();
    m_pSpriteFramesAliases->removeAllObjects();
    // The load records go too; otherwise the lists would count as loaded and their frames could
    // not come back.
    m_loadedFileNames.clear();
}

void CCSpriteFrameCache::removeUnusedSpriteFrames()
{
    CCArray* unused = CCArray::create();
    CCDictionaryEntry* entry = nullptr;
    CCDICT_FOREACH(m_pSpriteFrames, entry)
    {
        // A count of 1 means that the dictionary alone holds the frame. The names are gathered
        // first because removing entries inside the loop would change the dictionary being walked.
        if (entry->getObject()->retainCount() == 1)
            unused->addObject(CCString::create(entry->getStringKey()));
    }
    // When nothing is removed, the load records stay valid and are kept.
    if (unused->count() == 0)
        return;
    m_pSpriteFrames->removeObjectsForKeys(unused);
    // A frame does not tell which list it came from, so all records are dropped. Loading a list
    // again fills the gaps and leaves cached names alone.
    m_loadedFileNames.clear();
}

void CCSpriteFrameCache::removeSpriteFrameByName(const char* name)
{
    if (!name)
        return;
    CCString* frameName = dynamic_cast<CCString*>(m_pSpriteFramesAliases->objectForKey(name));
    // Given an alias, both the frame and that alias go; other aliases of the frame stay in their
    // dictionary.
    if (frameName) {
        m_pSpriteFrames->removeObjectForKey(frameName->getCString());
        m_pSpriteFramesAliases->removeObjectForKey(name);
    } else {
        m_pSpriteFrames->removeObjectForKey(name);
    }
    m_loadedFileNames.clear();
}

void CCSpriteFrameCache::removeSpriteFramesFromFile(const char* plist)
{
    if (!plist)
        return;
    // The list is read again to learn which names it holds, as the cache keeps no such link.
    CCDictionary* sheet = readSheet(plist);
    removeSpriteFramesWithSheet(sheet);
    m_loadedFileNames.erase(plist);
    sheet->release();
}

void CCSpriteFrameCache::removeSpriteFramesWithSheet(CCDictionary* sheet)
{
    CCDictionary* frames = dictionaryFor(sheet, "frames");
    if (!frames)
        return;
    // Only names that are cached now are gathered, and they are removed after the walk has ended.
    CCArray* names = CCArray::create();
    CCDictionaryEntry* entry = nullptr;
    CCDICT_FOREACH(frames, entry)
    {
        if (m_pSpriteFrames->objectForKey(entry->getStringKey()))
            names->addObject(CCString::create(entry->getStringKey()));
    }
    m_pSpriteFrames->removeObjectsForKeys(names);
}

void CCSpriteFrameCache::removeSpriteFramesFromTexture(CCTexture2D* texture)
{
    CCArray* names = CCArray::create();
    CCDictionaryEntry* entry = nullptr;
    CCDICT_FOREACH(m_pSpriteFrames, entry)
    {
        CCSpriteFrame* frame = static_cast<CCSpriteFrame*>(entry->getObject());
        // For a frame that knows only a file name, this asks the texture cache and may load the
        // picture. A null argument matches frames that yield no texture.
        if (frame->getTexture() == texture)
            names->addObject(CCString::create(entry->getStringKey()));
    }
    m_pSpriteFrames->removeObjectsForKeys(names);
}

// --- lookup -------------------------------------------------------------------------------------

CCSpriteFrame* CCSpriteFrameCache::spriteFrameByName(const char* name)
{
    if (!name)
        return nullptr;
    // A frame name wins over an alias spelt the same.
    CCObject* frame = m_pSpriteFrames->objectForKey(name);
    if (frame)
        return static_cast<CCSpriteFrame*>(frame);
    CCString* frameName = dynamic_cast<CCString*>(m_pSpriteFramesAliases->objectForKey(name));
    if (!frameName)
        return nullptr;
    // An alias can outlast its frame, in which case the result is null.
    return static_cast<CCSpriteFrame*>(m_pSpriteFrames->objectForKey(frameName->getCString()));
}

}  // namespace engine
