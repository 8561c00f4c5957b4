/*
 * Writes small TGA files into a temporary folder, loads them with readTgaFile and compares status,
 * size and pixels with what the fixture image should give. One helper copies the loaded bytes out
 * and another builds the same bytes from the image, so the two compare directly. Well-formed
 * layouts come first, then files that must fail, then run-length streams that are too long or too
 * short. A loaded image belongs to the test, which hands it back through freeTgaImage.
 */
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/TGAlib.h"
#include "tools/fixtures/Fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;
using fixtures::Bytes;
using fixtures::Rgba;

namespace {

// Alpha differs between the colours, so a lost or misplaced fourth byte shows in the 32-bit cases.
const Rgba kRed {255, 0, 0, 255}, kGreen {0, 255, 0, 128}, kBlue {0, 0, 255, 255}, kWhite {255, 255, 255, 0};

// The pixels the loader should give for an image: bottom row first, R, G, B (, A).
Bytes expectedPixels(const fixtures::Image& image, int bytesPerPixel)
{
    Bytes out;
    // Row 0 of the fixture image is its top row, so counting y down puts the bottom row first.
    for (int y = image.height - 1; y >= 0; --y)
        for (int x = 0; x < image.width; ++x) {
            Rgba c = image.at(x, y);
            Bytes px = {c.r, c.g, c.b, c.a};
            // At 3 bytes per pixel the alpha is cut off: kGreen gives 0, 255, 0.
            out.insert(out.end(), px.begin(), px.begin() + bytesPerPixel);
        }
    return out;
}

Bytes pixelsOf(const ccTgaImage* image)
{
    // The cast on the first factor makes the whole product size_t. A 6 x 4 image at 32 bits gives
    // 96 bytes, and imageData must hold that many.
    size_t size = (size_t)image->width * image->height * (image->pixelDepth / 8);
    return Bytes(image->imageData, image->imageData + size);
}

class TgaTest : public ::testing::Test {
protected:
    void TearDown() override { CCFileUtils::purgeSharedFileUtils(); }

    ccTgaImage* load(const Bytes& bytes)
    {
        std::string path = dir.file("image.tga");
        fixtures::writeFile(path, bytes);
        return readTgaFile(path.c_str());
    }

    fixtures::TempDir dir;
};

TEST_F(TgaTest, EveryLayoutLoadsBottomRowFirstInRgbOrder)
{
    // Distinct rows and repeated pixels, so row order and run packets both show.
    fixtures::Image image = fixtures::Image::quadrants(6, 4, kRed, kGreen, kBlue, kWhite);
    // Makes the top row differ from the one below it: blue, red, red, then three greens, against
    // three reds and three greens.
    image.set(0, 0, kBlue);
    const struct {
        int type, bits;
        bool topDown;
    } cases[] = {
        {2, 32, false},
        {2, 32, true},
        {2, 24, false},
        {2, 24, true},
        {10, 32, false},
        {10, 32, true},
        {10, 24, false},
    };
    for (const auto& c : cases) {
        fixtures::TgaOptions options;
        options.type = c.type;
        options.bitsPerPixel = c.bits;
        options.topDown = c.topDown;
        ccTgaImage* tga = load(fixtures::tgaBytes(image, options));
        ASSERT_NE(tga, nullptr);
        SCOPED_TRACE(
            ::testing::Message() << "type " << c.type << " bits " << c.bits << " top-down " << c.topDown);
        EXPECT_EQ(tga->status, kTgaOk);
        EXPECT_EQ(tga->width, 6);
        EXPECT_EQ(tga->height, 4);
        EXPECT_EQ(tga->flipped, 0);
        EXPECT_TRUE(pixelsOf(tga) == expectedPixels(image, c.bits / 8));
        freeTgaImage(tga);
    }
}

TEST_F(TgaTest, GreyImagesKeepTheirBytes)
{
    fixtures::Image image = fixtures::Image::quadrants(
        2, 2, Rgba {10, 0, 0, 255}, Rgba {20, 0, 0, 255}, Rgba {30, 0, 0, 255}, Rgba {40, 0, 0, 255});
    fixtures::TgaOptions options;
    options.type = 3;
    options.bitsPerPixel = 8;
    ccTgaImage* tga = load(fixtures::tgaBytes(image, options));
    ASSERT_EQ(tga->status, kTgaOk);
    // The top row is 10, 20 and the bottom row 30, 40, so the bottom pair comes first.
    EXPECT_TRUE(pixelsOf(tga) == (Bytes {30, 40, 10, 20}));
    freeTgaImage(tga);
}

TEST_F(TgaTest, FailuresAreReportedInTheStatus)
{
    fixtures::Image image = fixtures::Image::solid(4, 4, kRed);
    Bytes raw = fixtures::tgaBytes(image);
    // These files exist, so even a refused one gives an image object carrying the status; only the
    // missing file below gives null. The huge case announces 65535 x 65535 x 4 bytes, about 17 GB,
    // which does not fit in 32 bits.
    const struct {
        const char* what;
        Bytes bytes;
        int status;
    } cases[] = {
        {"colour-indexed", fixtures::tgaHeader(1, 4, 4, 8), kTgaErrorIndexed},
        {"type 9", fixtures::tgaHeader(9, 4, 4, 8), kTgaErrorUnsupported},
        {"odd depth", fixtures::tgaHeader(2, 4, 4, 12), kTgaErrorUnsupported},
        {"header only", fixtures::tgaHeader(2, 4, 4, 32), kTgaErrorRead},
        {"one byte short", Bytes(raw.begin(), raw.end() - 1), kTgaErrorRead},
        {"17 bytes", Bytes(raw.begin(), raw.begin() + 17), kTgaErrorMemory},
        {"huge", fixtures::tgaHeader(10, 65535, 65535, 32), kTgaErrorMemory},
    };
    for (const auto& c : cases) {
        ccTgaImage* tga = load(c.bytes);
        ASSERT_NE(tga, nullptr) << c.what;
        EXPECT_EQ(tga->status, c.status) << c.what;
        freeTgaImage(tga);
    }

    CCFileUtils::setFailureAlertEnabled(false);
    EXPECT_EQ(readTgaFile(dir.file("missing.tga").c_str()), nullptr);
    CCFileUtils::setFailureAlertEnabled(true);
    freeTgaImage(nullptr);
}

TEST_F(TgaTest, RunLengthStreamsNeverWritePastTheImage)
{
    // 2 x 2 pixels, then a run packet of 128 pixels and a raw packet of 128.
    Bytes bytes = fixtures::tgaHeader(10, 2, 2, 24);
    // 0xff has the run bit set and a count of 127 + 1, while 0x7f is a raw packet of the same
    // count. Only four pixels fit.
    Bytes packets = {0xff, 1, 2, 3, 0x7f};
    bytes.insert(bytes.end(), packets.begin(), packets.end());
    bytes.insert(bytes.end(), 128 * 3, 9);
    ccTgaImage* tga = load(bytes);
    ASSERT_EQ(tga->status, kTgaOk);
    EXPECT_TRUE(pixelsOf(tga) == (Bytes {3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1}));
    freeTgaImage(tga);
}

TEST_F(TgaTest, CutOffRunLengthStreamLoadsWithTheRestCleared)
{
    Bytes bytes = fixtures::tgaHeader(10, 2, 2, 32);
    Bytes packets = {0x01, 10, 20, 30, 40, 50, 60, 70, 80,  // raw packet: two pixels
        0x01, 1, 2};  // raw packet cut inside its pixel
    bytes.insert(bytes.end(), packets.begin(), packets.end());
    ccTgaImage* tga = load(bytes);
    ASSERT_EQ(tga->status, kTgaOk);
    // Blue and red swap places in the two whole pixels. The third has two of its four bytes, so it
    // is cleared like the fourth, and the status stays kTgaOk.
    EXPECT_TRUE(pixelsOf(tga) == (Bytes {30, 20, 10, 40, 70, 60, 50, 80, 0, 0, 0, 0, 0, 0, 0, 0}));
    freeTgaImage(tga);
}

}  // namespace
