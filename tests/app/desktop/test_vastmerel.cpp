// The game executable, run headless: the application object starts it with
// its settings, it draws the splash's launch picture and writes a screenshot
// of it.
#include "engine/platform/CCImage.h"
#include "tools/fixtures/Files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace engine;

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
    // The splash's launch picture (the desktop counts as an iPhone: the
    // official one), from the resources the build wrote beside the program,
    // fills the window.
    const std::string picturePath = VM_GAME_CONTENT_DIR "/Default-Landscape_official.png";
    std::vector<unsigned char> pictureBytes = fixtures::readFile(picturePath);
    CCImage picture;
    ASSERT_TRUE(picture.initWithEncodedData(
        pictureBytes.data(), static_cast<int>(pictureBytes.size()), CCImage::kFormatPNG));
    ASSERT_EQ(picture.getPixelWidth(), 960);
    ASSERT_EQ(picture.getPixelHeight(), 640);
    // Compared where the picture is even around the point (its neighbours a
    // shade or two apart at most, as in a gradient of the sky), so that a
    // pixel's shift at the edges of its shapes and letters does not count.
    const unsigned char* shown = image.getPixelData();
    const unsigned char* drawn = picture.getPixelData();
    auto at = [](int x, int y) { return (static_cast<size_t>(y) * 960 + x) * 4; };
    auto even = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                for (int c = 0; c < 3; ++c)
                    if (std::abs(drawn[at(x, y) + c] - drawn[at(x + dx, y + dy) + c]) > 2)
                        return false;
        return true;
    };
    int compared = 0, differing = 0, letters = 0;
    for (int y = 1; y < 639; y += 3)
        for (int x = 1; x < 959; x += 3) {
            if (!even(x, y))
                continue;
            ++compared;
            letters += drawn[at(x, y)] > 200 && drawn[at(x, y) + 1] > 200;
            for (int c = 0; c < 3; ++c)
                if (std::abs(shown[at(x, y) + c] - drawn[at(x, y) + c]) > 3) {
                    ++differing;
                    break;
                }
        }
    EXPECT_GT(compared, 50000);
    EXPECT_GT(letters, 20);  // the picture's label is among them
    EXPECT_EQ(differing, 0);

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
