// The tour's report: faults read from the log, the lines and the count it
// prints, and the contact sheet of its screenshots.
#include "app/desktop/roadkit/OutputSorter.h"
#include "app/desktop/roadkit/PanelReport.h"
#include "engine/platform/CCImage.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using namespace engine;

namespace {

TEST(PanelReport, LogLinesBecomeOneFaultPerMissingFileOrKeyAndOneCountOfNullChildren)
{
    const std::vector<std::string> lines = {
        "Get data from file(/res/ccb_sc/a.ccbi) failed!",
        "layout text: no string for \"ui_start\"",
        "layout text: no string for \"ui_start\"",
        "panel loaders: CMStore is not available",
        "CCNode::addChild: child is null, this node, or already has a parent",
        "Get data from file(/res/img/b.png) failed!",
        "Get data from file(/res/ccb_sc/a.ccbi) failed!",
        "CCNode::addChild: child is null, this node, or already has a parent",
    };
    EXPECT_EQ(faultsInLog(lines),
        (std::vector<std::string> {"missing file: /res/ccb_sc/a.ccbi", "missing file: /res/img/b.png",
            "caption without its text: @ui_start", "child is null: 2 times"}));
    EXPECT_TRUE(faultsInLog({"road: city", "Get data from file"}).empty());
}

TEST(PanelReport, LinesAndCountTellPanelsWithFaultsFromCleanAndSkippedOnes)
{
    std::vector<LookedPanel> panels(4);
    panels[0].name = "title";
    panels[1].name = "building Barrack (CMBarrack)";
    panels[1].faults = {"button without caption at CMBarrack/2: ''", "missing file: x.png"};
    panels[2].name = "main form Store (CMStore)";
    panels[2].skipped = "CMStore is not in the game yet";
    panels[3].name = "options (CMOptions)";
    panels[3].faults = {"error box: 服务器错误"};

    EXPECT_EQ(panelLines(panels[0]), "tour: ok        title\n");
    EXPECT_EQ(panelLines(panels[1]),
        "tour: 2 faults  building Barrack (CMBarrack)\n"
        "        - button without caption at CMBarrack/2: ''\n"
        "        - missing file: x.png\n");
    EXPECT_EQ(
        panelLines(panels[2]), "tour: skipped  main form Store (CMStore): CMStore is not in the game yet\n");
    EXPECT_EQ(
        panelLines(panels[3]), "tour: 1 fault   options (CMOptions)\n        - error box: 服务器错误\n");

    const PanelCount count = countPanels(panels);
    EXPECT_EQ(count.panels, 3);
    EXPECT_EQ(count.withFaults, 2);
    EXPECT_EQ(count.faults, 3);
    EXPECT_EQ(count.skipped, 1);
    EXPECT_EQ(panelSummaryLine(count), "tour: 3 panels looked at, 2 with faults, 3 faults; 1 skipped");

    // A visit whose screen showed another panel than the one it names is a
    // fault and no panel looked at.
    panels.push_back({"crest composing (CMBlacksmith)", "/tmp/c.png",
        {std::string(kNotSeenFault) + "the tap on onButtonFamilyMark opened no panel"}, ""});
    const PanelCount withMiss = countPanels(panels);
    EXPECT_EQ(withMiss.panels, 3);
    EXPECT_EQ(withMiss.notSeen, 1);
    EXPECT_EQ(withMiss.withFaults, 3);
    EXPECT_EQ(panelSummaryLine(withMiss),
        "tour: 3 panels looked at, 3 with faults, 4 faults; 1 skipped, 1 not on the screen");
}

TEST(PanelReport, OnlyTheRoadsAndTheToursLinesAreRoadLines)
{
    for (const char* line : {"tour: ok        title\n", "road: city (3.2 s)\n",
             "ledger: 3 comparisons, 0 differences\n", "        - label outside panel at X: \"a\"\n",
             "screenshot of the battle: /tmp/b.png\n", "tasks: 7 of 7 claimed\n"})
        EXPECT_TRUE(OutputSorter::isRoadLine(line)) << line;
    for (const char* line : {"Engine: processPostTask request\n", "ccb_sc/title.ccbi\n",
             "{\"achievements\":{}}\n", "first frame presented\n", "  tour: indented\n"})
        EXPECT_FALSE(OutputSorter::isRoadLine(line)) << line;
}

class ContactSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("tour-sheet-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // A 90 × 60 screenshot of one colour, with a one-pixel white line across
    // its middle row, written as PNG.
    std::string screenshot(const char* name, uint8_t r, uint8_t g, uint8_t b)
    {
        std::vector<uint8_t> rgba(90 * 60 * 4);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 90; ++x) {
                uint8_t* p = &rgba[(y * 90 + x) * 4];
                const bool line = y == 30;
                p[0] = line ? 255 : r, p[1] = line ? 255 : g, p[2] = line ? 255 : b, p[3] = 255;
            }
        CCImage image;
        const std::string path = (folder / name).string();
        EXPECT_TRUE(image.initWithPixels(rgba.data(), static_cast<int>(rgba.size()), 90, 60));
        EXPECT_TRUE(image.writeToFile(path.c_str(), true));
        return path;
    }

    static const uint8_t* pixel(const CCImage& image, int x, int y)
    {
        return image.getPixelData() + (static_cast<std::size_t>(y) * image.getPixelWidth() + x) * 4;
    }

    // Pixels of the strip under a tile brighter than the sheet's background
    // in that channel: the name drawn there.
    static int inked(const CCImage& image, int x0, int y0, int w, int h, int channel)
    {
        int n = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                n += pixel(image, x, y)[channel] > 150;
        return n;
    }

    std::filesystem::path folder;
};

TEST_F(ContactSheet, TilesSitInAGridShrunkWithTheirNamesUnderThem)
{
    // Tiles 30 wide: 90 × 60 shrinks to 30 × 20. With a gap of 6 and a name
    // strip of 36, tile i of two columns starts at x = 6 + (i % 2) * 36 and
    // y = 6 + (i / 2) * 62.
    std::vector<LookedPanel> panels(4);
    panels[0] = {"red", screenshot("red.png", 200, 0, 0), {}, ""};
    panels[1] = {"not built", "", {}, "no class"};
    panels[2] = {"blue", screenshot("blue.png", 0, 0, 200), {"label outside panel"}, ""};
    panels[3] = {"lost", (folder / "missing.png").string(), {}, ""};

    CCImage sheet;
    ASSERT_TRUE(composeContactSheet(panels, 2, 30, sheet));
    ASSERT_EQ(sheet.getPixelWidth(), 6 + 2 * 36);
    ASSERT_EQ(sheet.getPixelHeight(), 6 + 2 * 62);

    // The red tile first, the blue one beside it (the skipped panel has no
    // tile), the unreadable one grey on the second row.
    EXPECT_EQ(pixel(sheet, 6 + 2, 6 + 2)[0], 200);
    EXPECT_EQ(pixel(sheet, 42 + 2, 6 + 2)[2], 200);
    EXPECT_EQ(pixel(sheet, 6 + 15, 68 + 10)[0], 96);
    // The white line of one source row shows in the shrunk tile as a
    // lighter row, not lost between samples.
    EXPECT_GT(pixel(sheet, 6 + 15, 6 + 10)[1], 30);
    // Between the tiles: the background.
    EXPECT_EQ(pixel(sheet, 39, 6 + 2)[0], 32);

    // Names under the tiles: light for a clean panel, red for one with
    // faults (its green stays dark).
    EXPECT_GT(inked(sheet, 6, 26, 30, 36, 1), 5);
    EXPECT_GT(inked(sheet, 42, 26, 30, 36, 0), 5);
    EXPECT_EQ(inked(sheet, 42, 26, 30, 36, 1), 0);
}

TEST_F(ContactSheet, NothingToShowIsRefused)
{
    std::vector<LookedPanel> panels(1);
    panels[0].name = "skipped";
    panels[0].skipped = "no class";
    CCImage sheet;
    EXPECT_FALSE(composeContactSheet(panels, 4, 240, sheet));
    EXPECT_FALSE(composeContactSheet({}, 4, 240, sheet));
}

}  // namespace
