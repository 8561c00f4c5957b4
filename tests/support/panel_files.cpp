/*
 * Writes panel layouts from JSON descriptions, loads them through the engine and lets tests look
 * up nodes by name. write() keeps each description and the class names in it. load() wraps the
 * loaders of those classes in recorders, then pairs the recorded nodes by position with the names
 * collectNodes() lists from the description. remember() retains the root and the named nodes,
 * member() looks them up and forgetPanels() lets them go. A panel has to be written before it is
 * loaded for its members to be known.
 */
#include "support/panel_files.h"

#include <memory>
#include <utility>

#include "engine/base/CCCommon.h"
#include "engine/layout/CCBFile.h"
#include "engine/layout/CCBReader.h"
#include "engine/layout/CCNodeLoader.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/scene/CCNode.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelLoading.h"
#include "tools/layout/LayoutWriter.h"

using engine::CCNode;
using engine::extension::CCBFile;
using engine::extension::CCBReader;
using engine::extension::CCNodeLoader;
using engine::extension::CCNodeLoaderLibrary;
using JsonBox::JsonValue;

namespace vmtest {

namespace {

// The nodes of the outermost file, in the order the reader builds them: a
// node before its children, as the description lists them.
using BuildOrder = std::shared_ptr<std::vector<CCNode*>>;

// Passes the work on to the real loader of a class and notes each node it makes in a list shared
// by all recorders of one load. It retains the inner loader for its own lifetime.
class RecordingLoader : public CCNodeLoader {
public:
    static RecordingLoader* make(CCNodeLoader* inner, BuildOrder order)
    {
        RecordingLoader* loader = new RecordingLoader(inner, std::move(order));
        loader->autorelease();
        return loader;
    }
    ~RecordingLoader() override { m_inner->release(); }

    CCNode* loadNode(CCNode* parent, CCBReader* reader) override
    {
        CCNode* node = m_inner->loadNode(parent, reader);
        // Nodes of nested files are left out, since the outer description does not list them and
        // they would shift the pairing.
        if (node && reader->nestingDepth() == 0)
            m_order->push_back(node);
        return node;
    }

    void readProperties(CCNode* node, CCNode* parent, CCBReader* reader) override
    {
        m_inner->readProperties(node, parent, reader);
        // A nested file's record leaves the tree; its file's root takes its place.
        auto* file = dynamic_cast<CCBFile*>(node);
        // Only the newest entry is replaced, so this relies on a node's properties being read
        // before the next node is recorded.
        if (file && file->getEmbeddedNode() && reader->nestingDepth() == 0 && !m_order->empty() &&
            m_order->back() == node)
            m_order->back() = file->getEmbeddedNode();
    }

private:
    RecordingLoader(CCNodeLoader* inner, BuildOrder order) : m_inner(inner), m_order(std::move(order))
    {
        m_inner->retain();
    }

    CCNodeLoader* m_inner;
    BuildOrder m_order;
};

// A member name alone is not enough: with "assign" given as "none" or the integer 0 the node
// counts as not bound, and nameOf() falls back to its handle.
bool bindsMember(const JsonValue& node)
{
    if (!node["member"].holdsString())
        return false;
    const JsonValue& assign = node["assign"];
    return !(assign.stringOrEmpty() == "none" || (assign.holdsInt() && assign.intOrZero() == 0));
}

// The name a test finds a node by: the member it binds, or else its
// "handle" (a name the description gives a node its class does not bind;
// the writer leaves it out of the file).
std::string nameOf(const JsonValue& node)
{
    if (bindsMember(node))
        return node["member"].stringOrEmpty();
    return node["handle"].stringOrEmpty();
}

// The description's nodes in build order: the name each is found by ("" for none).
void collectNodes(const JsonValue& node, std::vector<std::string>* members, std::set<std::string>* classes)
{
    if (node["class"].holdsString())
        classes->insert(node["class"].stringOrEmpty());
    // A node without a name still adds an empty string, which keeps the positions in step with the
    // recorded nodes.
    if (members)
        members->push_back(nameOf(node));
    for (const JsonValue& child : node["children"].arrayOrEmpty())
        collectNodes(child, members, classes);
}

}  // namespace

PanelFiles::PanelFiles(std::string resourceDir) : m_resourceDir(std::move(resourceDir))
{ }

PanelFiles::~PanelFiles()
{
    forgetPanels();
    if (m_loaders)
        m_loaders->release();
}

bool PanelFiles::write(const std::string& path, const std::string& json, std::string* error)
{
    if (!layoutwriter::writeLayoutFile(json, m_resourceDir + "/" + path, error))
        return false;
    // Kept only once the file is written, under the same path that load() puts together for its
    // lookup.
    m_descriptions[path] = json;
    collectNodes(JsonValue::parseString(json)["root"], nullptr, &m_classNames);
    return true;
}

CCNodeLoaderLibrary* PanelFiles::loaders()
{
    if (!m_loaders) {
        m_loaders = CCNodeLoaderLibrary::createDefaultLibrary();
        // Holds the library until the destructor releases it.
        m_loaders->retain();
    }
    return m_loaders;
}

CCNode* PanelFiles::load(
    const std::string& file, engine::CCObject* owner, engine::extension::CCBAnimationManager** manager)
{
    // With the language suffix "_sc" and the file "menu" this gives "ccb_sc/menu", so the panel
    // must have been written under that path, and the suffix must be set before loading.
    const std::string path = "ccb" + DatModule::sharedDatModule()->getLanguageSuffix() + "/" + file;
    auto description = m_descriptions.find(path);
    if (description == m_descriptions.end()) {
        CCNode* root = loadCCBPanel(file.c_str(), owner, loaders(), manager);
        // Without a description there are no names to pair, so member() finds nothing in this
        // panel; its root is still retained.
        remember(root, {}, {});
        return root;
    }

    BuildOrder order = std::make_shared<std::vector<CCNode*>>();
    CCNodeLoaderLibrary* recording = CCNodeLoaderLibrary::create();
    // The class names come from all panels written so far, not just this one; a class that neither
    // library knows gets no recorder. The kit's own loaders win over the shared ones.
    for (const std::string& name : m_classNames) {
        CCNodeLoader* inner = loaders()->findLoader(name.c_str());
        if (!inner)
            inner = CCNodeLoaderLibrary::sharedLoaderLibrary()->findLoader(name.c_str());
        if (inner)
            recording->registerLoader(name.c_str(), RecordingLoader::make(inner, order));
    }
    CCNode* root = loadCCBPanel(file.c_str(), owner, recording, manager);
    std::vector<std::string> names;
    std::set<std::string> classes;
    collectNodes(JsonValue::parseString(description->second)["root"], &names, &classes);
    // Three nodes built for four described, for instance, leaves open which one is absent, so all
    // names are dropped and the panel is still returned.
    if (root && order->size() != names.size()) {
        // Pairing them by position would bind names to the wrong nodes.
        engine::CCConsoleLog("%s: %zu nodes built for %zu described; its members are not known", path.c_str(),
            order->size(), names.size());
        names.clear();
    }
    remember(root, names, *order);
    return root;
}

void PanelFiles::remember(
    CCNode* root, const std::vector<std::string>& names, const std::vector<CCNode*>& built)
{
    if (!root)
        return;
    Panel panel {root, {}};
    root->retain();
    for (size_t i = 0; i < names.size() && i < built.size(); ++i) {
        if (names[i].empty())
            continue;
        // Bound twice, the member keeps the later node, as the panel's would.
        CCNode*& node = panel.members[names[i]];
        // The new node is retained before the old one is released, so a node that appears twice
        // under one name cannot be freed in between.
        built[i]->retain();
        if (node)
            node->release();
        node = built[i];
    }
    m_panels.push_back(std::move(panel));
}

// Searches from the panel loaded last. Without a panel given, only that newest one is asked: a
// name it lacks gives null, even if an older panel has it.
CCNode* PanelFiles::member(const std::string& name, CCNode* panel) const
{
    for (auto it = m_panels.rbegin(); it != m_panels.rend(); ++it) {
        if (panel && it->root != panel)
            continue;
        const auto found = it->members.find(name);
        return found == it->members.end() ? nullptr : found->second;
    }
    return nullptr;
}

void PanelFiles::forgetPanels()
{
    // Gives back each reference remember() took, so nodes handed out by member() are no longer
    // kept alive from here.
    for (Panel& panel : m_panels) {
        for (auto& entry : panel.members)
            entry.second->release();
        panel.root->release();
    }
    m_panels.clear();
}

}  // namespace vmtest
