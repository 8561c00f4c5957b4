#ifndef ENGINE_TEXT_CCLABELTEXTURECACHE_H
#define ENGINE_TEXT_CCLABELTEXTURECACHE_H

// The pictures of labels' texts, kept by everything that decides them (the
// text, the font as it resolves now, the size, the box, both alignments and
// the pixel format textures are made in): a label whose text and settings
// another label already drew shows that texture instead of drawing it again.
// The label's colour and opacity are its sprite's, not the picture's. Holds
// at most kMaxEntries pictures and kMaxBytes of pixels, the least recently
// asked for let go first; emptied by the director's purge, and its unused
// pictures let go on a memory warning.

#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>

#include "engine/base/CCGeometry.h"
#include "engine/render/CCTexture2D.h"

namespace engine {

class CCLabelTextureCache {
public:
    static constexpr std::size_t kMaxEntries = 256;
    static constexpr std::size_t kMaxBytes = 16u * 1024u * 1024u;

    static CCLabelTextureCache* sharedCache();
    static void purgeSharedCache();

    // The key of a text drawn with these settings (`box` in pixels).
    static std::string keyFor(const std::string& text, const CCSize& box, CCTextHAlignment hAlignment,
        CCTextVAlignment vAlignment, const char* fontName, float fontSize);

    // The picture kept under `key`, or null.
    CCTexture2D* textureFor(const std::string& key);
    // Keeps `texture` (retained) under `key`, letting go of the least
    // recently asked for pictures beyond the bounds.
    void keep(const std::string& key, CCTexture2D* texture);
    // Lets go of every picture no label shows.
    void removeUnused();
    void removeAll();

    std::size_t count() const { return m_entries.size(); }
    std::size_t bytes() const { return m_bytes; }

private:
    struct Entry {
        std::string key;
        CCTexture2D* texture;
        std::size_t bytes;
    };
    using Entries = std::list<Entry>;

    CCLabelTextureCache() = default;
    ~CCLabelTextureCache();
    void drop(Entries::iterator entry);

    Entries m_entries;  // most recently asked for first
    std::unordered_map<std::string, Entries::iterator> m_byKey;
    std::size_t m_bytes = 0;
};

}  // namespace engine

#endif
