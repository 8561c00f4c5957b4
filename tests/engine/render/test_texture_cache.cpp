// Texture cache: one texture per file, keyed by full path, loaders chosen by
// the name, unused textures dropped on request and on a memory warning.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/base/CCAutoreleasePool.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/CCImage.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "engine/render/CCConfiguration.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureCache.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/scene/CCDirector.h"
#include "support/gl_context.h"
#include "tools/fixtures/Compression.h"
#include "tools/fixtures/Images.h"

using namespace engine;

namespace {

class TextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(vmtest::ensureGLContext());
        ccGLStateInvalidate();
        CCFileUtils::setFailureAlertEnabled(false);
        CCFileUtilsDesktop::setResourceRoot(dir.path());
        cache = CCTextureCache::sharedTextureCache();
        CCAutoreleasePoolStack::sharedPoolStack()->pushPool();
    }
    void TearDown() override
    {
        drain();
        CCTextureCache::purgeSharedTextureCache();
        CCShaderCache::releaseSharedCache();
        CCConfiguration::purgeGLConfiguration();
        CCFileUtils::purgeSharedFileUtils();
        CCFileUtilsDesktop::setResourceRoot("");
        ccGLStateInvalidate();
    }
    // Ends the frame's pool, as the main loop does, and opens a new one.
    void drain()
    {
        CCAutoreleasePoolStack::sharedPoolStack()->popPool();
        CCAutoreleasePoolStack::sharedPoolStack()->pushPool();
    }
    void writePng(const std::string& name, fixtures::Rgba colour = {255, 0, 0, 255})
    {
        ASSERT_TRUE(fixtures::writePng(dir.file(name), fixtures::Image::solid(4, 2, colour)));
    }

    fixtures::TempDir dir;
    CCTextureCache* cache = nullptr;
};

TEST_F(TextureCacheTest, AFileIsLoadedOnceAndKeptAliveByTheCacheAlone)
{
    writePng("a.png");
    CCTexture2D* first = cache->addImage("a.png");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getPixelsWide(), 4u);
    EXPECT_EQ(first->getPixelsHigh(), 2u);
    EXPECT_EQ(cache->addImage("a.png"), first);
    EXPECT_EQ(cache->addImage(dir.file("a.png").c_str()), first);  // same full path
    EXPECT_EQ(cache->textureForKey("a.png"), first);
    drain();
    EXPECT_EQ(first->retainCount(), 1u);

    EXPECT_EQ(cache->textureForKey("never.png"), nullptr);
    EXPECT_EQ(cache->addImage(nullptr), nullptr);
}

TEST_F(TextureCacheTest, TheLoaderFollowsTheNameInAnyCase)
{
    writePng("pic.PNG", {0, 255, 0, 255});
    ASSERT_TRUE(fixtures::writeJpeg(dir.file("photo.JPEG"), fixtures::Image::solid(8, 8, {0, 0, 255, 255})));
    ASSERT_TRUE(
        fixtures::writeTiff(dir.file("scan.tif"), fixtures::Image::solid(3, 3, {9, 9, 9, 255}), false));
    fixtures::PvrHeader header;
    header.width = 2;
    header.height = 2;
    ASSERT_TRUE(fixtures::writeCcz(
        dir.file("Icon.PVR.CCZ"), fixtures::pvrV2Bytes(header, fixtures::Bytes(16, 0x40))));
    const struct {
        const char* name;
        unsigned int width;
        CCTexture2DPixelFormat format;
        bool premultiplied;
    } table[] = {
        {"pic.PNG", 4, kCCTexture2DPixelFormat_RGBA8888, true},
        {"photo.JPEG", 8, kCCTexture2DPixelFormat_RGBA8888, false},
        {"scan.tif", 3, kCCTexture2DPixelFormat_RGBA8888, false},
        {"Icon.PVR.CCZ", 2, kCCTexture2DPixelFormat_RGBA8888, false},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        CCTexture2D* texture = cache->addImage(row.name);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getPixelsWide(), row.width);
        EXPECT_EQ(texture->getPixelFormat(), row.format);
        EXPECT_EQ(texture->hasPremultipliedAlpha(), row.premultiplied);
        EXPECT_EQ(cache->textureForKey(row.name), texture);
    }
}

TEST_F(TextureCacheTest, FilesThatCannotBeLoadedAreNotCachedAndAreTriedAgain)
{
    ASSERT_TRUE(fixtures::writeFile(dir.file("broken.png"), std::string("not an image")));
    ASSERT_TRUE(fixtures::writeFile(dir.file("broken.pvr"), std::string("not a texture")));
    EXPECT_EQ(cache->addImage("broken.png"), nullptr);
    EXPECT_EQ(cache->addImage("broken.pvr"), nullptr);
    EXPECT_EQ(cache->addImage("later.png"), nullptr);
    EXPECT_EQ(cache->textureForKey("broken.png"), nullptr);

    writePng("later.png");
    EXPECT_NE(cache->addImage("later.png"), nullptr);
}

TEST_F(TextureCacheTest, UnusedTexturesAreDroppedAndLoadedAgainOnDemand)
{
    writePng("kept.png");
    writePng("unused.png");
    CCTexture2D* kept = cache->addImage("kept.png");
    ASSERT_NE(cache->addImage("unused.png"), nullptr);
    kept->retain();  // as a sprite would
    drain();

    cache->removeUnusedTextures();
    EXPECT_EQ(cache->textureForKey("kept.png"), kept);
    EXPECT_EQ(cache->textureForKey("unused.png"), nullptr);
    EXPECT_NE(cache->addImage("unused.png"), nullptr);

    // A memory warning does the same through the director.
    drain();
    CCDirector::sharedDirector()->purgeCachedData();
    EXPECT_EQ(cache->textureForKey("kept.png"), kept);
    EXPECT_EQ(cache->textureForKey("unused.png"), nullptr);
    kept->release();
}

TEST_F(TextureCacheTest, TexturesAreRemovedByObjectUnderEveryKeyOrByKey)
{
    writePng("a.png");
    writePng("b.png");
    CCTexture2D* a = cache->addImage("a.png");
    CCImage* image = new CCImage();
    const fixtures::Bytes png = fixtures::pngBytes(fixtures::Image::solid(2, 2, {1, 2, 3, 255}));
    ASSERT_TRUE(image->initWithEncodedData(png.data(), int(png.size()), CCImage::kFormatPNG));
    CCTexture2D* keyed = cache->addUIImage(image, "ui-image");
    ASSERT_NE(keyed, nullptr);
    EXPECT_EQ(cache->addUIImage(image, "ui-image"), keyed);
    EXPECT_EQ(cache->textureForKey("ui-image"), keyed);

    cache->removeTexture(a);
    EXPECT_EQ(cache->textureForKey("a.png"), nullptr);
    cache->removeTextureForKey("ui-image");
    EXPECT_EQ(cache->textureForKey("ui-image"), nullptr);
    cache->removeTexture(nullptr);
    cache->removeTextureForKey(nullptr);
    EXPECT_NE(cache->addImage("b.png"), nullptr);
    cache->removeAllTextures();
    EXPECT_EQ(cache->textureForKey("b.png"), nullptr);

    // Without a key every call makes a new texture that only the caller owns.
    CCTexture2D* first = cache->addUIImage(image, nullptr);
    CCTexture2D* second = cache->addUIImage(image, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    drain();
    EXPECT_EQ(first->retainCount(), 1u);
    first->release();
    second->release();
    image->release();
}

TEST_F(TextureCacheTest, PvrImagesAreKeyedByTheNameAsGiven)
{
    fixtures::PvrHeader header;
    header.width = 2;
    header.height = 2;
    ASSERT_TRUE(fixtures::writeFile(dir.file("a.pvr"), fixtures::pvrV2Bytes(header, fixtures::Bytes(16, 0))));
    CCTexture2D* texture = cache->addPVRImage("a.pvr");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(cache->addPVRImage("a.pvr"), texture);
    // The lookup resolves the name into the resource folder, under which the
    // texture was not stored.
    EXPECT_EQ(cache->textureForKey("a.pvr"), nullptr);
    EXPECT_EQ(cache->addPVRImage("missing.pvr"), nullptr);
}

TEST_F(TextureCacheTest, APurgedCacheReleasesItsTextures)
{
    writePng("a.png");
    CCTexture2D* texture = cache->addImage("a.png");
    texture->retain();
    drain();
    CCTextureCache::purgeSharedTextureCache();
    EXPECT_EQ(texture->retainCount(), 1u);
    texture->release();
    cache = CCTextureCache::sharedTextureCache();
    EXPECT_EQ(cache->textureForKey("a.png"), nullptr);
}

// Prefetches `path` from a pipe standing at that name, hands the prefetch
// `sent` through it, then puts `onDisk` at the name: only a picture taken
// from the prefetch has the size of `sent`.
void prefetchThroughPipe(const std::string& path, const fixtures::Image& sent, const fixtures::Image& onDisk)
{
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    CCTextureCache::prefetchImage(path.c_str());
    const fixtures::Bytes bytes = fixtures::pngBytes(sent);
    const int pipe = open(path.c_str(), O_WRONLY);  // until the prefetch opens it
    ASSERT_GE(pipe, 0);
    ASSERT_EQ(write(pipe, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(pipe);
    const std::string disk = path + ".disk.png";
    ASSERT_TRUE(fixtures::writePng(disk, onDisk));
    ASSERT_EQ(std::rename(disk.c_str(), path.c_str()), 0);
}

fixtures::Image wide(int width)
{
    return fixtures::Image::solid(width, 1, {0, 0, 255, 255});
}

// The picture is handed to the prefetch through a pipe that stands where
// the file is: once the pipe is written and a different picture renamed onto
// its name, only pixels decoded from the pipe show that addImage took them.
TEST_F(TextureCacheTest, APrefetchedPictureIsTakenByTheAddImageOfItsFullPath)
{
    const std::string path = dir.file("splash.png");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    CCTextureCache::prefetchImage(path.c_str());

    const fixtures::Bytes sent = fixtures::pngBytes(fixtures::Image::solid(4, 2, {255, 0, 0, 255}));
    const int pipe = open(path.c_str(), O_WRONLY);  // until the prefetch opens it
    ASSERT_GE(pipe, 0);
    ASSERT_EQ(write(pipe, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    close(pipe);
    ASSERT_TRUE(fixtures::writePng(dir.file("on-disk.png"), fixtures::Image::solid(8, 8, {0, 255, 0, 255})));
    ASSERT_EQ(std::rename(dir.file("on-disk.png").c_str(), path.c_str()), 0);

    // Another picture leaves the prefetch waiting for its own.
    writePng("other.png");
    ASSERT_NE(cache->addImage("other.png"), nullptr);

    // Pictures prefetched after it wait beside it, each for its own addImage.
    for (unsigned i = 0; i < 7; ++i)
        prefetchThroughPipe(dir.file("later" + std::to_string(i) + ".png"), wide(int(1 + i)), wide(16));
    for (unsigned i = 0; i < 7; ++i) {
        CCTexture2D* taken = cache->addImage(dir.file("later" + std::to_string(i) + ".png").c_str());
        ASSERT_NE(taken, nullptr);
        EXPECT_EQ(taken->getPixelsWide(), 1u + i) << i;
    }

    // A prefetch let go of (its file was replaced) leaves addImage to the disk.
    prefetchThroughPipe(dir.file("replaced.png"), wide(3), wide(16));
    CCTextureCache::forgetPrefetchedImage(dir.file("replaced.png").c_str());
    CCTexture2D* replaced = cache->addImage(dir.file("replaced.png").c_str());
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->getPixelsWide(), 16u);

    CCTexture2D* texture = cache->addImage("splash.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 4u);
    EXPECT_EQ(texture->getPixelsHigh(), 2u);
    EXPECT_EQ(cache->addImage("splash.png"), texture);
    // Taken once: the file itself from then on.
    cache->removeTexture(texture);
    texture = cache->addImage("splash.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 8u);
}

TEST_F(TextureCacheTest, APrefetchThatFailsOrIsNotTakenChangesNothing)
{
    // Undecodable: addImage reads the file itself, as without a prefetch.
    ASSERT_TRUE(fixtures::writeFile(dir.file("broken.png"), std::string("not an image")));
    CCTextureCache::prefetchImage(dir.file("broken.png").c_str());
    EXPECT_EQ(cache->addImage("broken.png"), nullptr);
    writePng("broken.png");
    EXPECT_NE(cache->addImage("broken.png"), nullptr);

    // A relative name or a PVR file is not prefetched; several are kept,
    // each for its own addImage; past 32 the oldest is dropped; purging
    // drops those never taken.
    writePng("a.png");
    writePng("b.png");
    CCTextureCache::prefetchImage("a.png");
    CCTextureCache::prefetchImage(dir.file("none.pvr").c_str());
    CCTextureCache::prefetchImage(dir.file("a.png").c_str());
    CCTextureCache::prefetchImage(dir.file("b.png").c_str());
    CCTextureCache::prefetchImage(dir.file("a.png").c_str());
    EXPECT_NE(cache->addImage("a.png"), nullptr);
    // A picture whose texture is made is not decoded again.
    EXPECT_FALSE(CCTextureCache::isPrefetched(dir.file("a.png").c_str()));
    CCTextureCache::prefetchImage(dir.file("a.png").c_str());
    EXPECT_FALSE(CCTextureCache::isPrefetched(dir.file("a.png").c_str()));
    EXPECT_TRUE(CCTextureCache::isPrefetched(dir.file("b.png").c_str()));
    // 33 untaken: the first is dropped, and its addImage reads the disk.
    for (unsigned i = 0; i < 33; ++i)
        prefetchThroughPipe(dir.file("nine" + std::to_string(i) + ".png"), wide(int(1 + i)), wide(16));
    ASSERT_NE(cache->addImage("nine0.png"), nullptr);
    EXPECT_EQ(cache->addImage("nine0.png")->getPixelsWide(), 16u);
    ASSERT_NE(cache->addImage("nine1.png"), nullptr);
    EXPECT_EQ(cache->addImage("nine1.png")->getPixelsWide(), 2u);
    drain();
    CCTextureCache::purgeSharedTextureCache();
    cache = CCTextureCache::sharedTextureCache();
    CCTexture2D* b = cache->addImage("b.png");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getPixelsWide(), 4u);
}

}  // namespace
