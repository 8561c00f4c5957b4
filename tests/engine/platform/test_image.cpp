/*
 * Decodes PNG, JPEG, TIFF and raw pixels into CCImage objects, writes PNG and JPEG files from
 * them, and compares the results with known colours. Source pictures and their encoded bytes come
 * from the fixtures; a small wrapper passes the bytes to a CCImage and reads the pixels back as
 * four bytes each. The decoding tests run from plain files through depth, interlacing and gamma to
 * damaged data, which must leave no pixels behind. The writing tests need a decoded image first,
 * then read the written file back through the same decoder, so they rest on what the decoding
 * tests establish.
 */
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/CCImage.h"
#include "tools/fixtures/Fixtures.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace engine;
using fixtures::Bytes;
using fixtures::Rgba;

namespace {

// Releases the image when the test ends.
struct Image {
    // The wrapper holds the one reference made here and gives it back in the destructor. A copy of
    // the wrapper would release the same image twice, so keep it a local and do not copy it.
    Image() : image(new CCImage()) { }
    ~Image() { image->release(); }
    CCImage* operator->() const { return image; }

    // Without a format code the kind has to be found from the bytes themselves. The size is
    // narrowed to int, so the data must stay within that range.
    bool decode(const Bytes& bytes, CCImage::EImageFormat format = CCImage::kFormatUnknown)
    {
        return image->initWithEncodedData(bytes.data(), (int)bytes.size(), format);
    }
    // Rows lie one after another without padding, top row first. In a 4 pixel wide image (3, 3)
    // starts at byte (3 * 4 + 3) * 4 = 60. Nothing is checked here: x and y must be inside the
    // image and the decode must have succeeded, since a failed one leaves a null pixel pointer.
    Rgba at(int x, int y) const
    {
        const unsigned char* p = image->getPixelData() + ((size_t)y * image->getPixelWidth() + x) * 4;
        return Rgba {p[0], p[1], p[2], p[3]};
    }
    // Copies width * height * 4 bytes, 64 for a 4 x 4 image, so two images can be compared whole.
    // Needs a decoded image, as at() does.
    Bytes pixels() const
    {
        const unsigned char* p = image->getPixelData();
        return Bytes(p, p + (size_t)image->getPixelWidth() * image->getPixelHeight() * 4);
    }

    CCImage* image;
};

// to_string gives each channel as a decimal number, which keeps failure messages readable where
// streaming a byte would print a character.
std::string describe(Rgba c)
{
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
        std::to_string(c.a);
}

// The tolerance is for the colours alone; alpha must match exactly. Callers allow 4 levels for
// JPEG loss and 1 for rounding in the gamma curve.
bool near(Rgba a, Rgba b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
        std::abs(a.b - b.b) <= tolerance && a.a == b.a;
}

// Top left opaque red, top right half-transparent magenta, bottom left
// transparent, bottom right quarter-opaque white.
fixtures::Image translucentQuadrants()
{
    // The colours are picked so that premultiplying shows: the transparent quadrant still carries
    // 90s that must become 0, and the half-transparent one has a channel of 128 that must shrink.
    return fixtures::Image::quadrants(
        4, 4, Rgba {255, 0, 0, 255}, Rgba {255, 0, 128, 128}, Rgba {90, 90, 90, 0}, Rgba {255, 255, 255, 64});
}

// Premultiplying makes each colour c * a / 255: in the top right 255 becomes 128 and 128 becomes
// 128 * 128 / 255, about 64. All four corners differ, so a flipped or mirrored image fails too.
TEST(ImageDecoding, PngWithAlphaIsPremultipliedTopRowFirst)
{
    Image image;
    ASSERT_TRUE(image.decode(fixtures::pngBytes(translucentQuadrants())));
    EXPECT_EQ(image->getPixelWidth(), 4);
    EXPECT_EQ(image->getPixelHeight(), 4);
    EXPECT_EQ(image->getComponentBits(), 8);
    EXPECT_TRUE(image->hasAlphaChannel());
    EXPECT_TRUE(image->isPremultipliedAlpha());
    EXPECT_EQ(image.at(0, 0), (Rgba {255, 0, 0, 255}));
    EXPECT_EQ(image.at(3, 0), (Rgba {128, 0, 64, 128}));
    EXPECT_EQ(image.at(0, 3), (Rgba {0, 0, 0, 0}));
    EXPECT_EQ(image.at(3, 3), (Rgba {64, 64, 64, 64}));
}

// Kinds without alpha lose the 51 of the bottom right corner and read as opaque white, while the
// others scale white to 255 * 51 / 255 = 51. The grey expected for (10, 20, 30) is 10, the red
// sample, not a weighted mix of the three.
TEST(ImageDecoding, EveryPngKindBecomesRgba)
{
    fixtures::Image source = fixtures::Image::quadrants(
        4, 4, Rgba {10, 20, 30, 255}, Rgba {200, 0, 0, 255}, Rgba {0, 0, 0, 255}, Rgba {255, 255, 255, 51});
    const struct {
        fixtures::PngKind kind;
        bool premultiplied;
        Rgba topLeft, bottomRight;
    } cases[] = {
        {fixtures::PngKind::RGB, false, {10, 20, 30, 255}, {255, 255, 255, 255}},
        {fixtures::PngKind::Gray, false, {10, 10, 10, 255}, {255, 255, 255, 255}},
        {fixtures::PngKind::GrayAlpha, true, {10, 10, 10, 255}, {51, 51, 51, 51}},
        {fixtures::PngKind::RGBA, true, {10, 20, 30, 255}, {51, 51, 51, 51}},
    };
    for (const auto& c : cases) {
        Image image;
        ASSERT_TRUE(image.decode(fixtures::pngBytes(source, c.kind), CCImage::kFormatPNG));
        // True even for RGB and Gray files, because the decoded pixels have four bytes whatever
        // the file held. Whether the file itself carried alpha shows in isPremultipliedAlpha.
        EXPECT_TRUE(image->hasAlphaChannel());
        EXPECT_EQ(image->isPremultipliedAlpha(), c.premultiplied) << int(c.kind);
        EXPECT_EQ(image.at(0, 0), c.topLeft) << describe(image.at(0, 0));
        EXPECT_EQ(image.at(3, 3), c.bottomRight) << describe(image.at(3, 3));
    }
}

TEST(ImageDecoding, SixteenBitAndInterlacedPngsDecodeLikeThePlainOne)
{
    // Every pixel different, in every channel, on a size that leaves the
    // interlacing passes uneven. Its 16-bit samples are the 8-bit ones times
    // 257: the same colours, so every form must decode to the same pixels.
    fixtures::Image source = fixtures::Image::solid(13, 11, Rgba {});
    // At the last pixel (12, 10) red is 298, which wraps to 42, green 123, blue 233 and alpha 57.
    // Alpha thus never reaches 0, where premultiplying would wipe out the colours and hide a
    // difference.
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x)
            source.set(x, y,
                Rgba {std::uint8_t(x * 19 + y * 7), std::uint8_t(255 - x * 11), std::uint8_t(y * 23 + 3),
                    std::uint8_t(255 - (x + y) * 9)});
    // Each kind gets its own reference, since dropping alpha or colour changes the pixels. The
    // depth and interlacing variants are then held against that reference, not against the source.
    for (fixtures::PngKind kind : {fixtures::PngKind::RGBA, fixtures::PngKind::RGB, fixtures::PngKind::Gray,
             fixtures::PngKind::GrayAlpha}) {
        Image plain;
        ASSERT_TRUE(plain.decode(fixtures::pngBytes(source, kind)));
        for (int bitDepth : {8, 16}) {
            for (bool interlaced : {false, true}) {
                SCOPED_TRACE("kind " + std::to_string(int(kind)) + ", " + std::to_string(bitDepth) + " bits" +
                    (interlaced ? ", interlaced" : ""));
                fixtures::PngOptions options;
                options.kind = kind;
                options.bitDepth = bitDepth;
                options.interlaced = interlaced;
                Image image;
                ASSERT_TRUE(image.decode(fixtures::pngBytes(source, options)));
                EXPECT_EQ(image->getPixelWidth(), 13);
                EXPECT_EQ(image->getPixelHeight(), 11);
                EXPECT_EQ(image->isPremultipliedAlpha(), plain->isPremultipliedAlpha());
                int differing = 0;
                std::string first;
                // The count goes up only for a pixel that differs, because && stops before it
                // otherwise. The first such pixel is described, so a failure gives one line and
                // not 143.
                for (int y = 0; y < 11; ++y)
                    for (int x = 0; x < 13; ++x)
                        if (image.at(x, y) != plain.at(x, y) && differing++ == 0)
                            first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") " +
                                describe(image.at(x, y)) + " for " + describe(plain.at(x, y));
                EXPECT_EQ(differing, 0) << "first " << first;
            }
        }
    }
    // Cut short in the middle of its pixels, a 16-bit image is refused.
    fixtures::PngOptions options;
    // Interlaced on purpose: the early passes are spread over the whole picture, so half a file
    // could pass for a coarse but complete image.
    options.bitDepth = 16;
    options.interlaced = true;
    const Bytes whole = fixtures::pngBytes(source, options);
    Image cut;
    EXPECT_FALSE(cut.decode(Bytes(whole.begin(), whole.begin() + whole.size() / 2)));
}

// A file's gamma applies whatever its depth: twins of 8 and 16 bits with the
// same gAMA decode alike, and linear samples come out in sRGB (a 16-bit file
// that ignored its gAMA would show 64 where the 8-bit one shows 136). The
// 16-bit samples go through the gamma curve with more precision, so a
// sample may land one level from its 8-bit twin's.
TEST(ImageDecoding, SixteenBitPngsApplyTheirGammaLikeEightBitOnes)
{
    fixtures::Image source = fixtures::Image::solid(13, 11, Rgba {});
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x)
            source.set(x, y,
                Rgba {std::uint8_t(x * 19 + y * 7), std::uint8_t(255 - x * 11), std::uint8_t(y * 23 + 3),
                    std::uint8_t(255 - (x + y) * 9)});
    // A known pixel for the check below. With gamma 1.0, 64 becomes 255 * (64 / 255) ^ (1 / 2.2),
    // about 136, while 0 and 255 stay put under any such curve.
    source.set(0, 0, Rgba {64, 255, 0, 255});
    for (double gamma : {1.0, 0.6}) {
        for (fixtures::PngKind kind : {fixtures::PngKind::RGBA, fixtures::PngKind::RGB,
                 fixtures::PngKind::Gray, fixtures::PngKind::GrayAlpha}) {
            fixtures::PngOptions options;
            options.kind = kind;
            options.gamma = gamma;
            Image eight;
            ASSERT_TRUE(eight.decode(fixtures::pngBytes(source, options)));
            // Ties the 8-bit reference to a fixed value. Without this, two depths that both
            // ignored the gamma would agree with each other and pass.
            if (gamma == 1.0 && kind == fixtures::PngKind::RGB)
                EXPECT_EQ(eight.at(0, 0), (Rgba {136, 255, 0, 255})) << describe(eight.at(0, 0));
            for (bool interlaced : {false, true}) {
                SCOPED_TRACE("gamma " + std::to_string(gamma) + ", kind " + std::to_string(int(kind)) +
                    (interlaced ? ", interlaced" : ""));
                options.bitDepth = 16;
                options.interlaced = interlaced;
                Image sixteen;
                ASSERT_TRUE(sixteen.decode(fixtures::pngBytes(source, options)));
                EXPECT_EQ(sixteen->isPremultipliedAlpha(), eight->isPremultipliedAlpha());
                int differing = 0;
                std::string first;
                // One level of difference is allowed in the colours but none in alpha, which PNG
                // keeps linear and outside the gamma curve.
                for (int y = 0; y < 11; ++y)
                    for (int x = 0; x < 13; ++x)
                        if (!near(sixteen.at(x, y), eight.at(x, y), 1) && differing++ == 0)
                            first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") " +
                                describe(sixteen.at(x, y)) + " for " + describe(eight.at(x, y));
                EXPECT_EQ(differing, 0) << "first " << first;
                if (gamma == 1.0 && kind == fixtures::PngKind::RGB)
                    EXPECT_TRUE(near(sixteen.at(0, 0), (Rgba {136, 255, 0, 255}), 1))
                        << describe(sixteen.at(0, 0));
            }
        }
    }
}

// The bytes are JPEG but the code says PNG, so success shows that a wrong code does not stop the
// decoding. JPEG carries no alpha, hence opaque pixels and no premultiplying.
TEST(ImageDecoding, JpegIsOpaqueRgbWhateverFormatCodeIsGiven)
{
    // Quadrants of 8 x 8 blocks keep the colours nearly exact at full quality.
    fixtures::Image source = fixtures::Image::quadrants(16, 16, Rgba {255, 0, 0, 255}, Rgba {0, 255, 0, 255},
        Rgba {0, 0, 255, 255}, Rgba {255, 255, 255, 255});
    Image image;
    ASSERT_TRUE(image.decode(fixtures::jpegBytes(source), CCImage::kFormatPNG));
    EXPECT_TRUE(image->hasAlphaChannel());
    EXPECT_FALSE(image->isPremultipliedAlpha());
    // One probe inside each 8 x 8 block, away from its edges: 3 lies in the block 0 to 7, and 12
    // in the block 8 to 15.
    const struct {
        int x, y;
        Rgba colour;
    } probes[] = {{3, 3, {255, 0, 0, 255}}, {12, 3, {0, 255, 0, 255}}, {3, 12, {0, 0, 255, 255}},
        {12, 12, {255, 255, 255, 255}}};
    for (const auto& p : probes)
        EXPECT_TRUE(near(image.at(p.x, p.y), p.colour, 4)) << describe(image.at(p.x, p.y));
}

TEST(ImageDecoding, TiffWithAndWithoutAlpha)
{
    fixtures::TempDir dir;
    // The same source pixel (255, 0, 128, 128) is expected both ways: scaled by its alpha when the
    // file keeps it, and with its full colours and alpha 255 when the file drops it.
    const struct {
        bool alpha;
        Rgba topRight;
    } cases[] = {{true, {128, 0, 64, 128}}, {false, {255, 0, 128, 255}}};
    for (const auto& c : cases) {
        std::string path = dir.file("image.tiff");
        ASSERT_TRUE(fixtures::writeTiff(path, translucentQuadrants(), c.alpha));
        Image image;
        ASSERT_TRUE(image.decode(fixtures::readFile(path), CCImage::kFormatTIFF));
        EXPECT_EQ(image->isPremultipliedAlpha(), c.alpha);
        EXPECT_EQ(image.at(0, 0), (Rgba {255, 0, 0, 255}));
        EXPECT_EQ(image.at(3, 0), c.topRight) << describe(image.at(3, 0));
    }
}

TEST(ImageDecoding, RawPixelsAreCopiedAsGiven)
{
    const unsigned char pixels[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    Image image;
    // Two by two pixels of four bytes use up the 16 bytes exactly. The alphas 4, 8, 12 and 16
    // would change the colours if raw data were premultiplied, so equal bytes show that it is not.
    ASSERT_TRUE(image->initWithEncodedData(pixels, 16, CCImage::kFormatRawData, 2, 2, 8));
    EXPECT_TRUE(image.pixels() == Bytes(pixels, pixels + 16));
    EXPECT_TRUE(image->hasAlphaChannel());
    EXPECT_FALSE(image->isPremultipliedAlpha());

    // Each call has one thing wrong: a zero width, one byte too few, a null pointer. The same
    // object takes all three and must still hold no pixels.
    Image refused;
    EXPECT_FALSE(refused->initWithPixels(pixels, 16, 0, 2));
    EXPECT_FALSE(refused->initWithPixels(pixels, 15, 2, 2));  // too few bytes for 2 x 2
    EXPECT_FALSE(refused->initWithPixels(nullptr, 16, 2, 2));
    EXPECT_EQ(refused->getPixelData(), nullptr);
}

// Every damaged input must both return false and leave the pixel pointer null, so that a caller
// cannot pick up a half-decoded image.
TEST(ImageDecoding, DamagedOrForeignDataFails)
{
    Bytes png =
        fixtures::pngBytes(fixtures::Image::checker(64, 64, Rgba {1, 2, 3, 255}, Rgba {200, 100, 0, 9}));
    Bytes jpeg =
        fixtures::jpegBytes(fixtures::Image::checker(64, 64, Rgba {1, 2, 3, 255}, Rgba {200, 100, 0, 255}));
    // The header claims 30000 x 30000 pixels (with a valid checksum).
    Bytes hugePng = png;
    // In a PNG the width fills bytes 16 to 19 and the height 20 to 23, high byte first. 0x7530 is
    // 30000; the upper two bytes of each are already 0 because the real size is 64.
    hugePng[18] = 0x75, hugePng[19] = 0x30, hugePng[22] = 0x75, hugePng[23] = 0x30;
    // The checksum covers the 4 type bytes and 13 data bytes from offset 12, and is stored right
    // after them at 12 + 17 = 29. Left stale, it would get the file refused for its checksum and
    // the size would go untested.
    uLong crc = crc32(0, hugePng.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        hugePng[29 + i] = (unsigned char)(crc >> (24 - 8 * i));
    // The frame header turned progressive and claiming 60000 x 60000 pixels:
    // a decoder that sized its buffers before checking would ask for gigabytes.
    Bytes hugeJpeg = jpeg;
    // After the marker come two length bytes and one for precision, so height is at i + 5 and
    // width at i + 7; 0xea60 is 60000. The bound i + 9 < size keeps i + 8 inside the data without
    // subtracting from an unsigned size.
    for (size_t i = 0; i + 9 < hugeJpeg.size(); ++i) {
        if (hugeJpeg[i] == 0xff && hugeJpeg[i + 1] == 0xc0) {
            hugeJpeg[i + 1] = 0xc2;
            hugeJpeg[i + 5] = 0xea, hugeJpeg[i + 6] = 0x60, hugeJpeg[i + 7] = 0xea, hugeJpeg[i + 8] = 0x60;
            break;
        }
    }
    // A small baseline image whose frame header claims 8192 x 8192 pixels:
    // its few hundred bytes cannot hold that many blocks.
    Bytes tinyJpeg = fixtures::jpegBytes(fixtures::Image::solid(16, 16, Rgba {90, 90, 90, 255}), 50);
    // The marker stays baseline here and only the size changes: 0x2000 is 8192, or 1024 blocks a
    // side and over a million in all.
    for (size_t i = 0; i + 9 < tinyJpeg.size(); ++i) {
        if (tinyJpeg[i] == 0xff && tinyJpeg[i + 1] == 0xc0) {
            tinyJpeg[i + 5] = 0x20, tinyJpeg[i + 6] = 0x00, tinyJpeg[i + 7] = 0x20, tinyJpeg[i + 8] = 0x00;
            break;
        }
    }
    // A quarter of the scan data gone from the middle; the end marker stays.
    Bytes holedJpeg = jpeg;
    // Both offsets are worked out from the size before the erase. The headers at the front stay
    // whole, so the loss shows only once the scan is decoded.
    holedJpeg.erase(holedJpeg.begin() + holedJpeg.size() / 2, holedJpeg.begin() + holedJpeg.size() * 3 / 4);
    fixtures::TempDir dir;
    fixtures::writeTiff(dir.file("t.tiff"), translucentQuadrants(), true);
    Bytes tiff = fixtures::readFile(dir.file("t.tiff"));

    // The JPEG without its last two bytes still has its pixel data, yet it must be refused like
    // the others: a missing end marker counts as a cut file.
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"png cut", Bytes(png.begin(), png.begin() + png.size() / 2)},
        {"png signature only", Bytes(png.begin(), png.begin() + 8)},
        {"png huge", hugePng},
        {"jpeg cut", Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2)},
        {"jpeg marker only", Bytes {0xff, 0xd8, 0xff}},
        {"jpeg huge", hugeJpeg},
        {"jpeg announcing more than its data holds", tinyJpeg},
        {"jpeg missing its middle", holedJpeg},
        {"jpeg missing its end marker", Bytes(jpeg.begin(), jpeg.end() - 2)},
        {"tiff cut", Bytes(tiff.begin(), tiff.begin() + 40)},
        {"text", fixtures::bytesOf("plain text, no image")},
    };
    // Keeps the small JPEG's case meaningful: under 1000 bytes is under 8000 bits, far fewer than
    // one for each of the blocks it announces.
    ASSERT_LT(tinyJpeg.size(), 1000u);
    for (const auto& c : cases) {
        Image image;
        EXPECT_FALSE(image.decode(c.bytes)) << c.what;
        EXPECT_EQ(image->getPixelData(), nullptr) << c.what;
    }
    // A null pointer with a length, then good data with length 0: each call fails for one reason
    // alone.
    Image image;
    EXPECT_FALSE(image->initWithEncodedData(nullptr, 10, CCImage::kFormatPNG));
    EXPECT_FALSE(image->initWithEncodedData(png.data(), 0, CCImage::kFormatPNG));
}

// The shared CCFileUtils is purged after each test so that no state passes to the next. GoogleTest
// builds a new fixture for each test, so the folder starts empty, which the entry count in the
// last test depends on.
class ImageWriting : public ::testing::Test {
protected:
    void TearDown() override { CCFileUtils::purgeSharedFileUtils(); }
    fixtures::TempDir dir;
};

// The decoder premultiplies what it reads, so the writer has to divide the alpha out first. Stored
// as it is, (128, 0, 64, 128) would come back as (64, 0, 32, 128).
TEST_F(ImageWriting, PngKeepsAlphaAndReadsBackEqual)
{
    Image original;
    ASSERT_TRUE(original.decode(fixtures::pngBytes(translucentQuadrants())));
    std::string path = dir.file("shot.png");
    ASSERT_TRUE(original->writeToFile(path.c_str(), false));

    Image reread;
    ASSERT_TRUE(reread.decode(fixtures::readFile(path)));
    EXPECT_TRUE(reread->isPremultipliedAlpha());
    EXPECT_TRUE(reread.pixels() == original.pixels());
}

TEST_F(ImageWriting, FileTypeFollowsTheName)
{
    Image original;
    ASSERT_TRUE(original.decode(fixtures::pngBytes(translucentQuadrants())));
    // A name with .png in it gives a PNG even when another ending follows. The flag drops alpha
    // from a PNG, and the JPEG cases come back opaque whether it is set or not.
    const struct {
        const char* name;
        bool toRGB;
        bool png;
        bool premultiplied;  // of the image read back
    } cases[] = {
        {"a.png", true, true, false},
        {"shot.png.bak", false, true, true},
        {"a.jpg", false, false, false},
        {"a.jpeg", true, false, false},
    };
    for (const auto& c : cases) {
        std::string path = dir.file(c.name);
        ASSERT_TRUE(original->writeToFile(path.c_str(), c.toRGB)) << c.name;
        Bytes bytes = fixtures::readFile(path);
        // Stops the test here if the file is too short for the signature bytes read next.
        ASSERT_GE(bytes.size(), 4u);
        EXPECT_EQ(bytes[0] == 0x89 && bytes[1] == 'P', c.png) << c.name;
        EXPECT_EQ(bytes[0] == 0xff && bytes[1] == 0xd8, !c.png) << c.name;
        Image reread;
        ASSERT_TRUE(reread.decode(bytes)) << c.name;
        EXPECT_EQ(reread->isPremultipliedAlpha(), c.premultiplied) << c.name;
        // The colour bytes survive; without alpha every pixel is opaque.
        Rgba expected = c.premultiplied ? Rgba {128, 0, 64, 128} : Rgba {128, 0, 64, 255};
        // PNG is lossless and must match exactly, while JPEG may drift by 4. When alpha is dropped
        // the colours stay premultiplied: (128, 0, 64), not the source's (255, 0, 128).
        EXPECT_TRUE(near(reread.at(3, 0), expected, c.png ? 0 : 4))
            << c.name << " " << describe(reread.at(3, 0));
    }
}

TEST_F(ImageWriting, FailedWriteReportsFalseAndLeavesNoFile)
{
    Image original;
    ASSERT_TRUE(original.decode(fixtures::pngBytes(translucentQuadrants())));
    std::string missingFolder = dir.file("none/shot.png");
    // The writer does not make the missing folder; it reports the failure.
    EXPECT_FALSE(original->writeToFile(missingFolder.c_str(), false));
    EXPECT_FALSE(std::filesystem::exists(missingFolder));

    // An existing file is replaced whole.
    std::string path = dir.file("shot.png");
    fixtures::writeFile(path, std::string(100000, 'x'));
    ASSERT_TRUE(original->writeToFile(path.c_str(), false));
    Image reread;
    EXPECT_TRUE(reread.decode(fixtures::readFile(path)));
    // Only shot.png may be in the folder: neither the failed write nor the replacement leaves a
    // folder or temporary file behind.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()),
        1);

    // An image that was never given pixels has nothing to write and must say so, even though the
    // path itself is usable.
    Image empty;
    EXPECT_FALSE(empty->writeToFile(dir.file("empty.png").c_str(), false));
}

}  // namespace
