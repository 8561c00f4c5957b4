// The loaders the city HUD registers before it reads its layout: every name
// in its fixed order, the toolkit's widgets at their places, and the names
// whose panels no feature provides yet skipped with one log line each.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCCommon.h"
#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "game/city/hud/CityHudLoaders.h"
#include "game/ui/panels/PanelLoaders.h"

using namespace engine;
using namespace engine::extension;

namespace {

// What the UI toolkit provides itself: its widgets and the feature introduction.
const char* const kWidgets[] = {"HGMenu", "HGVList", "HGHList", "HGHPages", "HGUILayer",
    "HGDroppableMenuItemImage", "CMTutorialSingleFunc"};

std::vector<std::string> g_lines;

class CityHudLoadersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearPanelLoaders();
        g_lines.clear();
        CCSetLogObserver([](const char* text) { g_lines.push_back(text); });
        library = CCNodeLoaderLibrary::create();
        library->retain();
    }
    void TearDown() override
    {
        CCSetLogObserver(nullptr);
        library->release();
        clearPanelLoaders();
        CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    }

    // The class names of the "not available" lines, in the order logged.
    static std::vector<std::string> skipped()
    {
        const std::string prefix = "panel loaders: ", suffix = " is not available";
        std::vector<std::string> names;
        for (const std::string& line : g_lines) {
            const size_t at = line.find(prefix);
            const size_t end = line.rfind(suffix);
            if (at != std::string::npos && end != std::string::npos && end > at)
                names.push_back(line.substr(at + prefix.size(), end - at - prefix.size()));
        }
        return names;
    }

    static std::vector<std::string> names()
    {
        return std::vector<std::string>(kCityHudLoaderNames, kCityHudLoaderNames + kCityHudLoaderCount);
    }

    CCNodeLoaderLibrary* library = nullptr;
};

TEST_F(CityHudLoadersTest, TheOrderRunsFromTheMainMenuToTheStatueWithTheWidgetsAtTheirPlaces)
{
    const std::vector<std::string> order = names();
    ASSERT_EQ(order.size(), 77u);
    EXPECT_EQ(std::set<std::string>(order.begin(), order.end()).size(), order.size()) << "a name twice";
    EXPECT_EQ(order.front(), "CMMain");
    EXPECT_EQ(order.back(), "CMStatue");
    auto at = [&](const char* name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
    // The list widgets come right before the page widget, which follows the level list;
    // the clipping layer and the drop target right after the evolution panel.
    EXPECT_EQ(at("HGMenu") + 1, at("HGVList"));
    EXPECT_EQ(at("HGVList") + 1, at("HGHList"));
    EXPECT_EQ(at("HGHList") + 1, at("HGHPages"));
    EXPECT_EQ(at("CMLevelList") + 1, at("HGMenu"));
    EXPECT_EQ(at("MSEvolution") + 1, at("HGUILayer"));
    EXPECT_EQ(at("HGUILayer") + 1, at("HGDroppableMenuItemImage"));
    EXPECT_EQ(at("HGDroppableMenuItemImage") + 1, at("Announcement"));
    // Dialogs, the tutorial and the level map's panels register themselves elsewhere.
    for (const char* other :
        {"HudNameEntry", "HudAssist", "CMTutorial", "CMLevelMain", "CMStart", "CMResult"})
        EXPECT_EQ(at(other), static_cast<long>(order.size())) << other;

    // Registration follows the list: with nothing provided at all, every name
    // is skipped, once, in that order.
    for (const char* widget : kWidgets)
        providePanelLoader(widget, nullptr);
    registerCityHudLoaders(library);
    EXPECT_EQ(skipped(), order);
}

TEST_F(CityHudLoadersTest, WithOnlyTheToolkitProvidedTheWidgetsAreRegisteredAndTheRestSkipped)
{
    registerCityHudLoaders(library);

    for (const char* widget : kWidgets)
        EXPECT_NE(library->findLoader(widget), nullptr) << widget;

    std::vector<std::string> panels;
    for (const std::string& name : names())
        if (std::find(std::begin(kWidgets), std::end(kWidgets), name) == std::end(kWidgets))
            panels.push_back(name);
    ASSERT_EQ(panels.size(), 70u);
    EXPECT_EQ(skipped(), panels);
    for (const std::string& name : panels)
        EXPECT_EQ(library->findLoader(name.c_str()), nullptr) << name;

    // A panel a feature provides later joins at the next registration.
    providePanelLoader("CMBag", [] { return static_cast<CCNodeLoader*>(CCLayerLoader::create()); });
    g_lines.clear();
    registerCityHudLoaders(library);
    EXPECT_NE(library->findLoader("CMBag"), nullptr);
    EXPECT_EQ(skipped().size(), 69u);
}

}  // namespace
