#pragma once
// Layout files for panel tests: JSON descriptions written by the layout
// writer into a resource folder, and panels read from them the game's way
// (loadCCBPanel: the language's folder, the design size), with the nodes
// the file binds to members remembered by member name.
//
// Member names come from the descriptions, so a panel's members can be
// found only when its file, and every file nested in it, was written here.
// A node the class does not bind can still be named for the tests: the
// description's "handle" (which the writer leaves out of the file) finds it
// like a member.
// To pair the description's nodes with the ones built, the load goes
// through a library of stand-in loaders, one per class the descriptions
// name, each handing the work to the loader that is registered under that
// class in loaders() (or, failing that, in the shared library) and noting
// the node it built.

#include <map>
#include <set>
#include <string>
#include <vector>

namespace engine {
class CCNode;
class CCObject;
namespace extension {
class CCBAnimationManager;
class CCNodeLoaderLibrary;
}  // namespace extension
}  // namespace engine

namespace vmtest {

class PanelFiles {
public:
    // Files go below `resourceDir`, the folder the file utilities read.
    explicit PanelFiles(std::string resourceDir);
    // Lets go of the remembered nodes and the library.
    ~PanelFiles();
    PanelFiles(const PanelFiles&) = delete;
    PanelFiles& operator=(const PanelFiles&) = delete;

    // Writes the layout file for `json` at `path` (relative to the resource
    // folder). False with the writer's message in `error` when the
    // description is wrong.
    bool write(const std::string& path, const std::string& json, std::string* error);

    // The loaders panels are read with: the standard ones, plus what the
    // test registers (its panel classes, under their class names).
    engine::extension::CCNodeLoaderLibrary* loaders();

    // Reads "ccb<language suffix>/<file>" through loadCCBPanel, owned by
    // `owner`, handing out the timelines when asked. Returns the root
    // (autoreleased) or null when the reader fails (it logs why).
    engine::CCNode* load(
        const std::string& file, engine::CCObject* owner, engine::extension::CCBAnimationManager** manager);

    // The node bound to member `name` (or named `name` by a "handle") by the
    // file `panel` was read from (by default the panel loaded last); null
    // when there is none.
    engine::CCNode* member(const std::string& name, engine::CCNode* panel = nullptr) const;

    // Lets go of every node remembered so far.
    void forgetPanels();

private:
    struct Panel {
        engine::CCNode* root;
        std::map<std::string, engine::CCNode*> members;
    };

    void remember(engine::CCNode* root, const std::vector<std::string>& names,
        const std::vector<engine::CCNode*>& built);

    std::string m_resourceDir;
    engine::extension::CCNodeLoaderLibrary* m_loaders = nullptr;
    // Resource path -> the description last written there.
    std::map<std::string, std::string> m_descriptions;
    std::set<std::string> m_classNames;
    std::vector<Panel> m_panels;  // oldest first; every node retained
};

}  // namespace vmtest
