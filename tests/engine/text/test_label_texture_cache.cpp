// Labels share the picture of a text drawn with the same settings; any
// setting that decides the picture keeps pictures apart; the cache is
// bounded and emptied on a purge.
#include "engine/base/CCAutoreleasePool.h"
#include "engine/render/CCTexture2D.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/text/CCLabelTextureCache.h"
#include "support/sprite_test_view.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace engine;
using spritetest::SpriteView;

namespace {

const char* kLabelFont = "DejaVu Sans";

// The cache is one shared object, so each test empties it before and after itself; otherwise exact
// counts and the order of eviction would depend on the tests run earlier.
class LabelTextureCacheTest : public SpriteView {
protected:
    void SetUp() override
    {
        SpriteView::SetUp();
        CCLabelTextureCache::sharedCache()->removeAll();
    }
    void TearDown() override
    {
        CCLabelTextureCache::sharedCache()->removeAll();
        SpriteView::TearDown();
    }

    // Every label starts from the same font, size, box and left alignment, so two calls with equal
    // text ask for the same picture. The key built by hand in the bounded-cache test has to repeat
    // these values.
    static CCLabelTTF* label(const char* text)
    {
        return CCLabelTTF::create(text, kLabelFont, 20, CCSize(120, 40), kCCTextAlignmentLeft);
    }

    // Puts the label at the same corner of a cleared view each time, so the pixels of two labels
    // can be compared directly. The label keeps the new anchor and position.
    std::vector<uint8_t> drawnPixels(CCLabelTTF* shown)
    {
        shown->setAnchorPoint(CCPoint(0, 0));
        shown->setPosition(CCPoint(10, 10));
        clear();
        draw(shown);
        return vmtest::readPixels(0, 0, spritetest::kView, spritetest::kView).rgba;
    }
};

TEST_F(LabelTextureCacheTest, TheSameTextAndSettingsShareOnePictureThatDrawsAsAFreshOne)
{
    CCLabelTTF* first = label("Shared 共有");
    CCLabelTTF* second = label("Shared 共有");
    ASSERT_NE(nullptr, first->getTexture());
    EXPECT_EQ(first->getTexture(), second->getTexture());
    EXPECT_EQ(1u, CCLabelTextureCache::sharedCache()->count());
    // The label's colour is its own, not the picture's.
    second->setColor(ccc3(255, 0, 0));
    // Both labels hold the same texture here, so only the tint can make the pixels differ.
    EXPECT_NE(drawnPixels(first), drawnPixels(second));

    const std::vector<uint8_t> shared = drawnPixels(first);
    CCLabelTextureCache::sharedCache()->removeAll();
    CCLabelTTF* fresh = label("Shared 共有");
    // The first label still holds its old texture after the cache is emptied, so the new one
    // cannot reuse that address and the pointers must differ.
    EXPECT_NE(first->getTexture(), fresh->getTexture());
    EXPECT_EQ(shared, drawnPixels(fresh));
    EXPECT_EQ(first->getContentSize().width, fresh->getContentSize().width);
    EXPECT_EQ(first->getContentSize().height, fresh->getContentSize().height);
}

TEST_F(LabelTextureCacheTest, EverySettingThatDecidesThePictureKeepsPicturesApart)
{
    const struct {
        const char* what;
        std::function<void(CCLabelTTF*)> change;
    } cases[] = {
        {"text", [](CCLabelTTF* l) { l->setString("Other"); }},
        {"font", [](CCLabelTTF* l) { l->setFontName("DejaVu Serif"); }},
        {"size", [](CCLabelTTF* l) { l->setFontSize(21); }},
        {"box", [](CCLabelTTF* l) { l->setDimensions(CCSize(121, 40)); }},
        {"horizontal alignment", [](CCLabelTTF* l) { l->setHorizontalAlignment(kCCTextAlignmentRight); }},
        {"vertical alignment",
            [](CCLabelTTF* l) { l->setVerticalAlignment(kCCVerticalTextAlignmentBottom); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CCLabelTTF* base = label("Text");
        // Starts out on the picture of base, then departs from it in one setting, some by the
        // smallest step: size 20 to 21, box width 120 to 121.
        CCLabelTTF* changed = label("Text");
        c.change(changed);
        EXPECT_NE(base->getTexture(), changed->getTexture());
        // Asked for again, each setting finds its own picture.
        CCLabelTTF* again = label("Text");
        c.change(again);
        EXPECT_EQ(changed->getTexture(), again->getTexture());
    }
    // The pixel format textures are made in decides the picture too.
    CCLabelTTF* rgba = label("Format");
    // The default format is global, so it is put back as soon as the label is made, before the
    // checks.
    const CCTexture2DPixelFormat format = CCTexture2D::defaultAlphaPixelFormat();
    CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA4444);
    CCLabelTTF* fourBits = label("Format");
    CCTexture2D::setDefaultAlphaPixelFormat(format);
    EXPECT_NE(rgba->getTexture(), fourBits->getTexture());
    EXPECT_EQ(kCCTexture2DPixelFormat_RGBA4444, fourBits->getTexture()->getPixelFormat());
}

TEST_F(LabelTextureCacheTest, BoundedAndEmptiedOfWhatNoLabelShows)
{
    CCLabelTextureCache* cache = CCLabelTextureCache::sharedCache();
    CCLabelTTF* shown = label("shown");
    shown->retain();
    const std::string firstKey = CCLabelTextureCache::keyFor(
        "shown", CCSize(120, 40), kCCTextAlignmentLeft, kCCVerticalTextAlignmentTop, kLabelFont, 20);
    EXPECT_EQ(shown->getTexture(), cache->textureFor(firstKey));
    // The numbers are all new texts, so with "shown" the cache is asked to hold kMaxEntries + 1
    // pictures and has to drop one.
    for (std::size_t i = 0; i < CCLabelTextureCache::kMaxEntries; ++i)
        label(std::to_string(i).c_str());
    EXPECT_EQ(CCLabelTextureCache::kMaxEntries, cache->count());
    EXPECT_LE(cache->bytes(), CCLabelTextureCache::kMaxBytes);
    // The least recently asked for went first; its label still shows it.
    EXPECT_EQ(nullptr, cache->textureFor(firstKey));
    EXPECT_NE(nullptr, shown->getTexture());

    CCLabelTTF* kept = label("kept");
    kept->retain();
    // The numbered labels are held only by the autorelease pool. Draining it destroys them and
    // leaves their pictures unused, while the two retained labels live on.
    CCAutoreleasePoolStack::sharedPoolStack()->drainAllPools();
    cache->removeUnused();
    // Only the picture of "kept" remains: "shown" is still alive, but its picture had already left
    // the cache.
    EXPECT_EQ(1u, cache->count());
    kept->release();
    shown->release();
}

}  // namespace
