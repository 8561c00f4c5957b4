// The game executable, run headless: the application object starts it with
// its settings, it draws the splash scene and writes a screenshot of it.
#include "engine/platform/CCImage.h"
#include "tools/fixtures/Files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace engine;

namespace { }  // namespace

TEST(Vastmerel, HeadlessRunWritesTheFirstSceneAsScreenshot)
{
    fixtures::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string shot = dir.file("shot.png");
    const std::string command =
        std::string(VM_BINARY_DIR "/app/desktop/vastmerel --headless --frames 3 --screenshot ") + shot +
        " > " + dir.file("out.txt") + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);

    std::vector<unsigned char> bytes = fixtures::readFile(shot);
    CCImage image;
    ASSERT_TRUE(image.initWithEncodedData(bytes.data(), static_cast<int>(bytes.size()), CCImage::kFormatPNG));
    ASSERT_EQ(image.getPixelWidth(), 960);
    ASSERT_EQ(image.getPixelHeight(), 640);
    auto pixel = [&](int x, int y) { return image.getPixelData() + (static_cast<size_t>(y) * 960 + x) * 4; };

    // Background in a corner, the gradient panel warm near its top edge.
    const unsigned char* corner = pixel(10, 10);
    EXPECT_EQ(corner[0], 24);
    EXPECT_EQ(corner[1], 96);
    EXPECT_EQ(corner[2], 120);
    const unsigned char* panel = pixel(250, 220);
    EXPECT_GT(panel[0], 200);
    EXPECT_LT(panel[2], 120);

    // The title is drawn in white somewhere across the panel's middle row band.
    int white = 0;
    for (int y = 260; y < 320; ++y)
        for (int x = 300; x < 660; ++x) {
            const unsigned char* p = pixel(x, y);
            if (p[0] > 240 && p[1] > 240 && p[2] > 240)
                ++white;
        }
    EXPECT_GT(white, 500);

    std::vector<unsigned char> out = fixtures::readFile(dir.file("out.txt"));
    const std::string printed(out.begin(), out.end());
    EXPECT_NE(printed.find("screenshot: " + shot), std::string::npos);
    // The settings the application object made at start.
    EXPECT_NE(
        printed.find("started: design 960x640 policy 2, interval 0.016667, stats off, resources 'res_hd/', "
                     "http timeouts 10/120, scenes 1\n"),
        std::string::npos)
        << printed;
}
