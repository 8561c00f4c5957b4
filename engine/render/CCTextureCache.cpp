/*
 * Finds or makes textures by path and can decode pictures ahead of need. addImage looks in the
 * table first, then takes pixels left by prefetchImage, and otherwise reads and decodes the file
 * itself; PVR names go to addPVRImage. Prefetching runs one thread per picture, but the queue, the
 * table and texture creation stay with the calling thread, which joins a worker before touching
 * its result. The table and the prefetch queue are separate: removing textures leaves the queue
 * alone, while purging the shared cache clears both.
 */
#include "engine/render/CCTextureCache.h"
#include "engine/base/CCPurgeList.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/CCDictionary.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/CCImage.h"
#include "engine/render/CCTexture2D.h"

namespace engine {

namespace {

CCTextureCache* s_sharedTextureCache = nullptr;

std::string lowerCase(const char* text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// The decodable format a file name's extension names; PVR files and
// unknown names have none.
bool decodableFormat(const std::string& lower, CCImage::EImageFormat& format)
{
    // The part may stand anywhere in the name, so this test comes first: "a.pvr.ccz" and
    // "a.png.pvr" both count as PVR. Callers must not read format after false.
    if (contains(lower, ".pvr"))
        return false;
    if (contains(lower, ".png"))
        format = CCImage::kFormatPNG;
    else if (contains(lower, ".jpg") || contains(lower, ".jpeg"))
        format = CCImage::kFormatJPEG;
    else if (contains(lower, ".tif") || contains(lower, ".tiff"))
        format = CCImage::kFormatTIFF;
    else
        format = CCImage::kFormatUnknown;
    // A name without a known extension also gets here, with kFormatUnknown, so its file is still
    // read and handed to the decoder.
    return true;
}

// A picture being decoded ahead of its addImage. The worker only reads the
// file and fills the pixels of an image made for it up front; the image is
// released, and the texture made, on the main thread.
struct PrefetchedImage {
    std::string path;
    CCImage* image = nullptr;
    // Written by the worker and read only after join, which orders the two; no lock is needed.
    bool decoded = false;
    std::thread worker;

    // Joining comes first because the worker still writes to image, and because destroying a
    // joinable std::thread ends the program. Dropping an unfinished entry therefore blocks until
    // its decoding is done.
    ~PrefetchedImage()
    {
        if (worker.joinable())
            worker.join();
        CC_SAFE_RELEASE(image);
    }
};

// Pictures under way or decoded and not taken yet, the oldest first.
std::deque<std::unique_ptr<PrefetchedImage>> s_prefetched;

// Beyond this many untaken pictures the oldest is dropped: a prefetch whose
// picture nobody asks for holds its pixels until then. Room for the
// pictures of the screen coming next (the city's HUD names 16).
constexpr size_t kMostPrefetched = 32;

void dropPrefetchedImages()
{
    // Waits for each worker still running, through the entries' destructors.
    s_prefetched.clear();
}

// The decoded picture of `path` when one was prefetched (the caller
// releases it); null otherwise, or when it could not be read or decoded
// (the caller then loads the file itself and reports what fails).
CCImage* takePrefetchedImage(const std::string& path)
{
    auto found = std::find_if(s_prefetched.begin(), s_prefetched.end(),
        [&path](const std::unique_ptr<PrefetchedImage>& prefetched) { return prefetched->path == path; });
    if (found == s_prefetched.end())
        return nullptr;
    // Moved out before the erase, which would otherwise destroy the entry along with its picture.
    std::unique_ptr<PrefetchedImage> taken = std::move(*found);
    s_prefetched.erase(found);
    // Blocks if the picture is still being decoded; waiting costs less than starting the same work
    // again.
    taken->worker.join();
    CCImage* image = nullptr;
    // The swap leaves null in the entry, so its destructor does not release the picture and that
    // reference passes to the caller. After a failed decode the entry keeps the image and releases
    // it.
    if (taken->decoded)
        std::swap(image, taken->image);
    return image;
}

}  // namespace

void CCTextureCache::prefetchImage(const char* fullPath)
{
    CCImage::EImageFormat format;
    // An absolute path is required because takePrefetchedImage compares it with the full path
    // addImage uses as its key.
    if (fullPath == nullptr || fullPath[0] != '/' || !decodableFormat(lowerCase(fullPath), format))
        return;
    for (const std::unique_ptr<PrefetchedImage>& prefetched : s_prefetched)
        if (prefetched->path == fullPath)
            return;
    // A texture already made is never decoded again.
    if (s_sharedTextureCache && s_sharedTextureCache->m_pTextures->objectForKey(fullPath))
        return;
    // Dropping the oldest joins its worker, so this call can block if that picture is still being
    // decoded.
    if (s_prefetched.size() >= kMostPrefetched)
        s_prefetched.pop_front();
    std::unique_ptr<PrefetchedImage> prefetched(new PrefetchedImage());
    prefetched->path = fullPath;
    prefetched->image = new CCImage();
    // Points at the entry itself, which stays put when the unique_ptr moves into the queue. The
    // entry's destructor joins the thread, so the pointer outlives the worker's use of it.
    PrefetchedImage* worked = prefetched.get();
    prefetched->worker = std::thread([worked, format] {
        std::vector<char> data;
        // Stops at the first failure: an unreadable or empty file, or one too large for the int
        // length the decoder takes, leaves decoded false.
        worked->decoded = CCFileUtils::readFile(worked->path, data) && !data.empty() &&
            data.size() <= 0x7fffffffUL &&
            worked->image->initWithEncodedData(data.data(), int(data.size()), format, 0, 0, 8);
    });
    s_prefetched.push_back(std::move(prefetched));
}

bool CCTextureCache::isPrefetched(const char* fullPath)
{
    return fullPath &&
        std::any_of(s_prefetched.begin(), s_prefetched.end(),
            [fullPath](
                const std::unique_ptr<PrefetchedImage>& prefetched) { return prefetched->path == fullPath; });
}

void CCTextureCache::forgetPrefetchedImage(const char* fullPath)
{
    if (fullPath == nullptr)
        return;
    // prefetchImage refuses a path already queued, so at most one entry matches. Erasing it waits
    // for its worker.
    s_prefetched.erase(std::remove_if(s_prefetched.begin(), s_prefetched.end(),
                           [fullPath](const std::unique_ptr<PrefetchedImage>& prefetched) {
                               return prefetched->path == fullPath;
                           }),
        s_prefetched.end());
}

CCTextureCache::CCTextureCache() : m_pTextures(new CCDictionary())
{ }

CCTextureCache::~CCTextureCache()
{
    CC_SAFE_RELEASE(m_pTextures);
}

CCTextureCache* CCTextureCache::sharedTextureCache()
{
    if (s_sharedTextureCache == nullptr) {
        s_sharedTextureCache = new CCTextureCache();
        // The second callback tests the pointer because it may be run after a purge has cleared
        // it.
        CCPurgeList::add(kCCPurgeLevelTextures, &CCTextureCache::purgeSharedTextureCache, [] {
            if (s_sharedTextureCache)
                s_sharedTextureCache->removeUnusedTextures();
        });
    }
    return s_sharedTextureCache;
}

void CCTextureCache::purgeSharedTextureCache()
{
    CCTextureCache* cache = s_sharedTextureCache;
    // Cleared before the release, so the pointer does not refer to a cache being destroyed; a
    // later sharedTextureCache call makes a fresh one.
    s_sharedTextureCache = nullptr;
    CC_SAFE_RELEASE(cache);
    dropPrefetchedImages();
}

CCTexture2D* CCTextureCache::addImage(const char* path)
{
    if (path == nullptr) {
        return nullptr;
    }
    const std::string key = CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(path);
    if (CCTexture2D* texture = static_cast<CCTexture2D*>(m_pTextures->objectForKey(key))) {
        return texture;
    }

    CCImage::EImageFormat format;
    if (!decodableFormat(lowerCase(path), format)) {
        // Passing the full path means the texture is stored under the same key that the lookup
        // above uses.
        return addPVRImage(key.c_str());
    }

    // From here on image holds one reference owned by this method, whether it was prefetched or is
    // made below.
    CCImage* image = takePrefetchedImage(key);
    bool decoded = image != nullptr;
    if (!decoded) {
        unsigned long size = 0;
        unsigned char* data = CCFileUtils::sharedFileUtils()->loadFileData(key.c_str(), "rb", &size);
        if (data == nullptr) {
            return nullptr;
        }
        image = new CCImage();
        decoded = size <= 0x7fffffffUL && image->initWithEncodedData(data, int(size), format, 0, 0, 8);
        delete[] data;
    }
    CCTexture2D* result = nullptr;
    if (decoded) {
        CCTexture2D* texture = new CCTexture2D();
        // A failed init has already released the texture.
        if (texture->initWithDecodedImage(image)) {
            m_pTextures->setObject(texture, key);
            // Gives up the reference from new; the table's own one keeps the texture alive.
            texture->release();
            result = texture;
        }
    }
    // Reached after success and failure alike, since the pixels are not needed once the texture
    // has been made.
    image->release();
    return result;
}

CCTexture2D* CCTextureCache::addPVRImage(const char* path)
{
    if (path == nullptr) {
        return nullptr;
    }
    if (CCTexture2D* texture = static_cast<CCTexture2D*>(m_pTextures->objectForKey(path))) {
        return texture;
    }
    CCTexture2D* texture = new CCTexture2D();
    if (!texture->initWithPVRPath(CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(path))) {
        texture->release();
        return nullptr;
    }
    m_pTextures->setObject(texture, path);
    // The table holds its own reference, so the one from new can go later with the pool.
    texture->autorelease();
    return texture;
}

CCTexture2D* CCTextureCache::addUIImage(CCImage* image, const char* key)
{
    std::string fullPath;
    if (key != nullptr) {
        fullPath = CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(key);
        if (CCTexture2D* texture = static_cast<CCTexture2D*>(m_pTextures->objectForKey(fullPath))) {
            return texture;
        }
    }
    CCTexture2D* texture = new CCTexture2D();
    if (!texture->initWithDecodedImage(image)) {
        // No release here, unlike in addPVRImage: initWithDecodedImage has already given up the
        // texture when it fails.
        return nullptr;
    }
    if (key != nullptr) {
        m_pTextures->setObject(texture, fullPath);
        texture->autorelease();
    }
    return texture;
}

CCTexture2D* CCTextureCache::textureForKey(const char* key)
{
    if (key == nullptr) {
        return nullptr;
    }
    const std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(key);
    return static_cast<CCTexture2D*>(m_pTextures->objectForKey(fullPath));
}

void CCTextureCache::removeAllTextures()
{
    // Textures retained elsewhere live on, but the table no longer knows them, so the next
    // addImage of such a file makes a second texture.
    m_pTextures->removeAllObjects();
}

void CCTextureCache::removeUnusedTextures()
{
    // Collected first: removing while walking the table would break the walk.
    std::vector<std::string> unused;
    CCDictionaryEntry* entry = nullptr;
    CCDICT_FOREACH(m_pTextures, entry)
    {
        // A count of one is the table's own reference. A texture just made by addPVRImage still
        // has its autorelease pending and survives until the pool is drained.
        if (entry->getObject()->retainCount() == 1) {
            unused.push_back(entry->getStringKey());
        }
    }
    for (const std::string& key : unused) {
        m_pTextures->removeObjectForKey(key);
    }
}

std::string CCTextureCache::keyForTexture(CCTexture2D* texture)
{
    CCDictionaryEntry* entry = nullptr;
    CCDICT_FOREACH(m_pTextures, entry)
    {
        // Compares pointers while walking the whole table, so the cost grows with its size; a
        // texture held under several keys gives the first one met.
        if (entry->getObject() == texture)
            return entry->getStringKey();
    }
    return "";
}

void CCTextureCache::removeTexture(CCTexture2D* texture)
{
    if (texture == nullptr) {
        return;
    }
    // Gathered before removing, as in removeUnusedTextures. Removing the last key may destroy the
    // texture, so the pointer is not used after the walk.
    std::vector<std::string> keys;
    CCDictionaryEntry* entry = nullptr;
    CCDICT_FOREACH(m_pTextures, entry)
    {
        if (entry->getObject() == texture) {
            keys.push_back(entry->getStringKey());
        }
    }
    for (const std::string& key : keys) {
        m_pTextures->removeObjectForKey(key);
    }
}

void CCTextureCache::removeTextureForKey(const char* key)
{
    if (key == nullptr) {
        return;
    }
    // Resolved as in addImage, so the name a picture was loaded with also removes it.
    m_pTextures->removeObjectForKey(
        std::string(CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(key)));
}

void CCTextureCache::dumpCachedTextureInfo()
{
    CCDictionaryEntry* entry = nullptr;
    CCDICT_FOREACH(m_pTextures, entry)
    {
        (void)entry;
    }
}

}  // namespace engine
