/*
 * Reads every layout description of the game into panels for tests. The descriptions are first
 * written as panel files and listed; that list then serves to build the library of loaders, to
 * find a layout's owner and to find the rows for its lists. Two tables hold what the descriptions
 * do not say: which layout owns another, and which row goes into which list. Their entries are
 * matched by layout key, so a renamed layout has to be renamed there too.
 */
#include "support/game_layouts.h"

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "engine/layout/CCNodeLoaderLibrary.h"
#include "game/flow/GameNavigation.h"
#include "game/flow/boot/TitleLayer.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelLoader.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "support/node_search.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;
namespace fs = std::filesystem;

namespace vmtest {

// An owner is itself read without an owner, so a layout on the right should not also stand on the
// left.
const std::map<std::string, std::string> kOwnerLayouts = {
    {"samurai/menu_form_formation_item", "samurai/menu_form"},
    {"samurai/menu_form_role_item", "samurai/menu_form"},
    {"shop/menu_bag_item", "shop/menu_bag"},
    {"social/menu_leaderboard_item", "social/menu_leaderboard"},
    {"ui/tutorial_item5001000", "flow/tutorial_single_func"},
};

// A panel and list may appear more than once: the market item's list has two entries and receives
// one row of each kind.
const std::vector<ListRowLayout> kListRows = {
    {"samurai/menu_samuri_list", "m_pSamuriList", "samurai/menu_samuri_list_item"},
    {"shop/menu_bag", "m_pItemList", "shop/menu_bag_item"},
    {"shop/menu_bag_reward", "m_pItemList", "shop/menu_bag_item"},
    {"shop/menu_market_item", "m_pItemList", "shop/menu_bag_item"},
    {"shop/menu_market_item", "m_pItemList", "shop/menu_market_samuri_item"},
    {"social/menu_form_userinfo", "m_pVListFormation", "samurai/menu_form_formation_item"},
};

namespace {

bool isListClass(const std::string& name)
{
    return name == "HGVList" || name == "HGHList";
}

// The place, among the lists of the description in file order, of the list
// bound to `member`; -1 when there is none.
int listIndex(const JsonValue& node, const std::string& member, int* seen)
{
    // The walk takes a node before its children, and `seen`, shared by the whole recursion, must
    // start at 0. With lists bound to a and then b, a search for b passes a, raises `seen` to 1
    // and returns 1.
    if (isListClass(node["class"].stringOrEmpty())) {
        if (node["member"].stringOrEmpty() == member)
            return *seen;
        ++*seen;
    }
    for (const JsonValue& child : node["children"].arrayOrEmpty()) {
        const int found = listIndex(child, member, seen);
        if (found >= 0)
            return found;
    }
    return -1;
}

// Gathers the class names of a node and all below it; the set keeps each once, so a class used by
// many layouts is looked up, and reported, a single time.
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
    // A fatal failure in the base SetUp only returns from that function, so it has to be checked
    // before loaders are installed.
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
    // Undoes the registrations of SetUp, so the next test starts without them; the base fixture is
    // taken down last, in the reverse of the order it was set up.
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
        // The first part of the relative path is the feature folder, which the key keeps and the
        // file name drops. samurai/menu_form.json gives the key samurai/menu_form and the file
        // menu_form.ccbi; a deeper ui/a/b.json would give ui/a/b and a/b.ccbi. Layouts of two
        // features with the same path below their folders would therefore get the same file name.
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
    // A directory is walked in no particular order; sorting gives tests the same sequence on every
    // machine.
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
        // Only classes the default library does not know are asked of the features, so `provided`
        // never holds a standard class.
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
        // The owner must exist before the layout that binds to it is read, so an owner that cannot
        // be read ends the attempt here.
        owner = loadCCBPanel(found->file.c_str(), nullptr, library, nullptr);
        if (!owner)
            return nullptr;
    }
    return loadCCBPanel(layout.file.c_str(), owner, library, nullptr);
}

void GameLayoutTest::addListRows(const GameLayout& layout, const std::vector<GameLayout>& layouts,
    CCNode* panel, CCNodeLoaderLibrary* library)
{
    for (const ListRowLayout& entry : kListRows) {
        if (entry.panel != layout.key)
            continue;
        int seen = 0;
        const int index = listIndex(layout.json["root"], entry.list, &seen);
        // The list is found by its position: the index counted in the description picks from the
        // nodes found in the panel. This holds while both are walked in the same order and the
        // panel's only drag lists are of the two classes counted by isListClass.
        const std::vector<HGDragList*> lists = findAll<HGDragList>(panel);
        if (index < 0 || index >= static_cast<int>(lists.size())) {
            ADD_FAILURE() << layout.key << " shows no list bound to " << entry.list;
            continue;
        }
        const auto row = std::find_if(
            layouts.begin(), layouts.end(), [&](const GameLayout& other) { return other.key == entry.row; });
        CCNode* read =
            row == layouts.end() ? nullptr : loadCCBPanel(row->file.c_str(), panel, library, nullptr);
        // Null stands both for a row layout that is not in the list and for one that failed to
        // load; the remaining entries are still tried.
        if (!read) {
            ADD_FAILURE() << entry.row << " cannot be read as a row of " << layout.key;
            continue;
        }
        HGDragList* list = lists[static_cast<std::size_t>(index)];
        // The row is added through the concrete class, so the list's direction has to be found out
        // first.
        if (HGVList* upAndDown = dynamic_cast<HGVList*>(list))
            upAndDown->addItem(read);
        else if (HGHList* sideways = dynamic_cast<HGHList*>(list))
            sideways->addItem(read);
    }
}

}  // namespace vmtest
