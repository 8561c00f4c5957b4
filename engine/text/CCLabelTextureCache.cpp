/*
 * Keeps recently drawn label pictures so that equal labels can share one texture. A list holds the
 * entries with the latest used in front, and a map finds an entry's list position by key; both
 * must always describe the same entries, so removal goes through one method. Each entry owns one
 * reference to its texture, and a running byte total drives eviction from the back.
 */
#include "engine/text/CCLabelTextureCache.h"

#include "engine/base/CCPurgeList.h"
#include "engine/platform/CCImage.h"

#include <iterator>

namespace engine {

namespace {

CCLabelTextureCache* s_sharedLabelTextures = nullptr;

void appendLabelKeyBytes(std::string& key, const void* value, std::size_t size)
{
    key.append(static_cast<const char*>(value), size);
}

}  // namespace

CCLabelTextureCache* CCLabelTextureCache::sharedCache()
{
    if (!s_sharedLabelTextures) {
        s_sharedLabelTextures = new CCLabelTextureCache();
        // Above the texture cache: its pictures are textures.
        CCPurgeList::add(kCCPurgeLevelTextures + 1, &CCLabelTextureCache::purgeSharedCache, [] {
            // The cache may have been deleted by the time this runs, hence the check.
            if (s_sharedLabelTextures)
                s_sharedLabelTextures->removeUnused();
        });
    }
    return s_sharedLabelTextures;
}

void CCLabelTextureCache::purgeSharedCache()
{
    delete s_sharedLabelTextures;
    s_sharedLabelTextures = nullptr;
}

CCLabelTextureCache::~CCLabelTextureCache()
{
    removeAll();
}

// Fields are appended one by one as raw bytes, so the key may contain zero bytes and must be
// handled with its length. The font's length keeps "Arial" with "1x" apart from "Arial1" with "x"
// (5 against 6). The text comes last and so needs no length.
std::string CCLabelTextureCache::keyFor(const std::string& text, const CCSize& box,
    CCTextHAlignment hAlignment, CCTextVAlignment vAlignment, const char* fontName, float fontSize)
{
    // Fixed-size fields first, then the font and the text, each with its length.
    const std::string font = CCImage::textFontIdentity(fontName);
    const int format = static_cast<int>(CCTexture2D::defaultAlphaPixelFormat());
    const std::size_t fontLength = font.size();
    std::string key;
    key.reserve(64 + font.size() + text.size());
    appendLabelKeyBytes(key, &box.width, sizeof box.width);
    appendLabelKeyBytes(key, &box.height, sizeof box.height);
    appendLabelKeyBytes(key, &hAlignment, sizeof hAlignment);
    appendLabelKeyBytes(key, &vAlignment, sizeof vAlignment);
    appendLabelKeyBytes(key, &fontSize, sizeof fontSize);
    appendLabelKeyBytes(key, &format, sizeof format);
    appendLabelKeyBytes(key, &fontLength, sizeof fontLength);
    key += font;
    key += text;
    return key;
}

CCTexture2D* CCLabelTextureCache::textureFor(const std::string& key)
{
    auto found = m_byKey.find(key);
    if (found == m_byKey.end())
        return nullptr;
    // Splicing moves the entry to the front without invalidating the iterator stored in the map.
    // The texture is returned without a new reference, so a caller that holds on to it must retain
    // it.
    m_entries.splice(m_entries.begin(), m_entries, found->second);
    return found->second->texture;
}

void CCLabelTextureCache::keep(const std::string& key, CCTexture2D* texture)
{
    if (!texture || m_byKey.count(key))
        return;
    // Width times height times bits per pixel, over 8: 256 by 128 at 32 bits is 131072 bytes.
    const std::size_t bytes = std::size_t(texture->getPixelsWide()) * texture->getPixelsHigh() *
        static_cast<std::size_t>(texture->bitsPerPixelForFormat()) / 8;
    // A picture above the whole budget is refused, as it would push out every other entry.
    if (bytes > kMaxBytes)
        return;
    texture->retain();
    m_entries.push_front(Entry {key, texture, bytes});
    m_byKey.emplace(key, m_entries.begin());
    m_bytes += bytes;
    while (m_entries.size() > kMaxEntries || m_bytes > kMaxBytes)
        drop(std::prev(m_entries.end()));
}

void CCLabelTextureCache::removeUnused()
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // The successor is fetched first because dropping erases the current list node.
        auto next = std::next(it);
        if (it->texture->isSingleReference())
            drop(it);
        it = next;
    }
}

void CCLabelTextureCache::removeAll()
{
    while (!m_entries.empty())
        drop(m_entries.begin());
}

void CCLabelTextureCache::drop(Entries::iterator entry)
{
    m_bytes -= entry->bytes;
    m_byKey.erase(entry->key);
    // The pointer is copied out before the entry is erased, and the release comes last, when the
    // list, map and total agree again. A texture still shown by a label survives through the
    // label's reference.
    CCTexture2D* texture = entry->texture;
    m_entries.erase(entry);
    texture->release();
}

}  // namespace engine
