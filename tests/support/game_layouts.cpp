#include "support/game_layouts.h"

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "engine/layout/CCNodeLoaderLibrary.h"
#include "game/flow/GameNavigation.h"
#include "game/flow/boot/TitleLayer.h"
#include "game/ui/panels/PanelLoader.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;
namespace fs = std::filesystem;

namespace vmtest {

const std::map<std::string, std::string> kOwnerLayouts = {
    {"samurai/menu_form_formation_item", "samurai/menu_form"},
    {"samurai/menu_form_role_item", "samurai/menu_form"},
    {"shop/menu_bag_item", "shop/menu_bag"},
    {"social/menu_leaderboard_item", "social/menu_leaderboard"},
    {"ui/tutorial_item5001000", "flow/tutorial_single_func"},
};

namespace {

void collectClasses(const JsonValue& node, std::set<std::string>* classes)
{
    if (node["class"].holdsString())
        classes->insert(node["class"].stringOrEmpty());
    for (const JsonValue& child : node["children"].arrayOrEmpty())
        collectClasses(child, classes);
}

}  // namespace

void GameLayoutTest::SetUp()
{
    PanelTest::SetUp();
    if (HasFatalFailure())
        return;
    installGameNavigation();
    // The title screen reads its layout with a loader of its own, and
    // provides the login road's panels and its options when it enters.
    providePanelLoader<TitleLayerLoader>("TitleLayer");
    TitleLayer::provideLoginRoadLoaders();
}

void GameLayoutTest::TearDown()
{
    clearPanelLoaders();
    PanelTest::TearDown();
}

std::vector<GameLayout> GameLayoutTest::writeAllLayouts()
{
    std::vector<GameLayout> layouts;
    const fs::path top = fs::path(VM_SOURCE_DIR) / "content" / "layouts";
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json")
            continue;
        const fs::path relative = fs::relative(entry.path(), top);
        const fs::path belowFeature = fs::relative(entry.path(), top / *relative.begin());
        GameLayout layout;
        layout.key = relative.parent_path().string() + "/" + relative.stem().string();
        layout.description = "content/layouts/" + relative.string();
        layout.file = belowFeature.parent_path().empty()
            ? belowFeature.stem().string() + ".ccbi"
            : (belowFeature.parent_path() / belowFeature.stem()).string() + ".ccbi";
        const std::string text = description(layout.description);
        layout.json = JsonValue::parseString(text);
        writePanel(layout.file, text);
        layouts.push_back(layout);
    }
    std::sort(layouts.begin(), layouts.end(),
        [](const GameLayout& a, const GameLayout& b) { return a.key < b.key; });
    return layouts;
}

CCNodeLoaderLibrary* GameLayoutTest::gameLibrary(
    const std::vector<GameLayout>& layouts, std::vector<std::string>* faults, std::set<std::string>* provided)
{
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::createDefaultLibrary();
    std::set<std::string> classes;
    for (const GameLayout& layout : layouts)
        collectClasses(layout.json["root"], &classes);
    for (const std::string& name : classes) {
        if (library->findLoader(name.c_str()))
            continue;  // a standard class
        if (!registerPanelLoader(library, name.c_str())) {
            faults->push_back(name + ": no feature provides a loader for this class");
            continue;
        }
        provided->insert(name);
    }
    return library;
}

CCNode* GameLayoutTest::loadGameLayout(
    const GameLayout& layout, const std::vector<GameLayout>& layouts, CCNodeLoaderLibrary* library)
{
    CCObject* owner = nullptr;
    const auto ownerLayout = kOwnerLayouts.find(layout.key);
    if (ownerLayout != kOwnerLayouts.end()) {
        const auto found = std::find_if(layouts.begin(), layouts.end(),
            [&](const GameLayout& other) { return other.key == ownerLayout->second; });
        if (found == layouts.end()) {
            ADD_FAILURE() << layout.key << " names a missing owner layout " << ownerLayout->second;
            return nullptr;
        }
        owner = loadCCBPanel(found->file.c_str(), nullptr, library, nullptr);
        if (!owner)
            return nullptr;
    }
    return loadCCBPanel(layout.file.c_str(), owner, library, nullptr);
}

}  // namespace vmtest
