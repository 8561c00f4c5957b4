#pragma once
// Every layout the game's content holds, read with the classes the game
// reads it with: for tests that look at all of them (their bindings, what
// they show). The fixture installs the game's panel loaders as the game does
// at start: every feature's registration function through the navigation,
// the title screen's own loaders, and stand-ins for the classes of panels
// that later features build.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/foundation/json/JsonBox.h"
#include "support/panel_kit.h"

namespace engine {
class CCNode;
namespace extension {
class CCNodeLoaderLibrary;
}  // namespace extension
}  // namespace engine

namespace vmtest {

// Layouts that bind to their owner, by the layout of the panel that reads
// them for itself (as "<feature>/<name>" below content/layouts).
extern const std::map<std::string, std::string> kOwnerLayouts;

// The rows the game reads into a list, by the list: the layout of the panel
// that holds it and the member the list is bound to, then the row's layout
// (each as "<feature>/<name>"), read with the panel as its owner, as the
// panel's code reads it.
struct ListRowLayout {
    std::string panel;
    std::string list;
    std::string row;
};
extern const std::vector<ListRowLayout> kListRows;

struct GameLayout {
    std::string key;  // "<feature>/<name>"
    std::string description;  // content/layouts/<feature>/<name>.json
    std::string file;  // <name>.ccbi, as the game reads it
    JsonBox::JsonValue json;
};

class GameLayoutTest : public PanelTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Every description below content/layouts, written as the content build
    // writes it (ccb<suffix>/<path below the feature folder>.ccbi), sorted
    // by key.
    std::vector<GameLayout> writeAllLayouts();

    // A library with the standard loaders and a loader for every class the
    // layouts name, registered as the game registers them. Says in `faults`
    // which class no feature provides and which stand-in is out of date;
    // `provided` receives the classes the features provide.
    engine::extension::CCNodeLoaderLibrary* gameLibrary(const std::vector<GameLayout>& layouts,
        std::vector<std::string>* faults, std::set<std::string>* provided);

    // The layout read as the game reads it: one that binds to its owner is
    // read for a panel of its owner's layout. Null when it cannot be read
    // (the log says why).
    engine::CCNode* loadGameLayout(const GameLayout& layout, const std::vector<GameLayout>& layouts,
        engine::extension::CCNodeLoaderLibrary* library);

    // The rows kListRows names for the lists of `panel` (read from `layout`)
    // added to them, one of each. Fails the test on an entry whose list or
    // row cannot be found.
    void addListRows(const GameLayout& layout, const std::vector<GameLayout>& layouts, engine::CCNode* panel,
        engine::extension::CCNodeLoaderLibrary* library);
};

}  // namespace vmtest
