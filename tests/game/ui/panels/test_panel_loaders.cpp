// Panels read from writer-made layout files through loaders found by class
// name: the loader declared with the panel makes the panel with the panel's
// own create() (after its own init, after the layer's init called directly,
// or with no init), the base loader applies the file's properties, and the
// registry hands loaders to a library by name, keeping a name's first loader;
// the toolkit's widgets are known to whatever library a layout is read with.
#include <gtest/gtest.h>

#include <string>

#include "engine/layout/CCBMemberVariableAssigner.h"
#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "game/ui/lists/HGDroppableMenuItemImage.h"
#include "game/ui/lists/HGDroppableMenuItemImageLoader.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGHListLoader.h"
#include "game/ui/lists/HGHPages.h"
#include "game/ui/lists/HGHPagesLoader.h"
#include "game/ui/lists/HGMenu.h"
#include "game/ui/lists/HGMenuLoader.h"
#include "game/ui/lists/HGUILayer.h"
#include "game/ui/lists/HGUILayerLoader.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/lists/HGVListLoader.h"
#include "game/ui/panels/NUIForm.h"
#include "game/ui/panels/PanelLoader.h"
#include "game/ui/panels/PanelLoaders.h"
#include "support/panel_kit.h"

using namespace engine;
using namespace engine::extension;

namespace {

int g_alive = 0;  // test panels constructed and not yet destroyed
bool g_initFails = false;

// A layer with its own init, binding a member and hearing the end of its load
// as the game's panels do.
class OwnInitPanel : public CCLayer, public CCBMemberVariableAssigner, public CCNodeLoaderListener {
public:
    OwnInitPanel() { ++g_alive; }
    ~OwnInitPanel() override
    {
        if (m_pInner)
            m_pInner->release();
        --g_alive;
    }
    static OwnInitPanel* create() { return createPanelWithOwnInit<OwnInitPanel>(); }
    bool init() override
    {
        if (g_initFails || !CCLayer::init())
            return false;
        initialised = true;
        return true;
    }
    bool assignMemberVariable(CCObject*, const char* memberName, CCNode* node) override
    {
        if (std::string(memberName) != "m_pInner")
            return false;
        node->retain();
        if (m_pInner)
            m_pInner->release();
        m_pInner = node;
        return true;
    }
    void nodeDidLoad(CCNode*, CCNodeLoader*) override { loaded = true; }

    bool initialised = false;
    bool loaded = false;
    CCNode* m_pInner = nullptr;
};
PANEL_LOADER(OwnInitPanel, CCLayerLoader);

// A form that declares no init of its own: its create runs the layer's init
// directly, so the form's init step (the inverse scale) is not run.
class LayerInitPanel : public NUIForm {
public:
    LayerInitPanel() { ++g_alive; }
    ~LayerInitPanel() override { --g_alive; }
    static LayerInitPanel* create() { return createPanelWithLayerInit<LayerInitPanel>(); }
};
PANEL_LOADER(LayerInitPanel, CCLayerLoader);

class NodePanel : public CCNode {
public:
    NodePanel() { ++g_alive; }
    ~NodePanel() override { --g_alive; }
    static NodePanel* create() { return createPanelWithoutInit<NodePanel>(); }
};
PANEL_LOADER(NodePanel, CCNodeLoader);

class PanelLoaderTest : public vmtest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        if (HasFatalFailure())
            return;
        clearPanelLoaders();
        g_initFails = false;
        for (const char* name : {"own_init", "layer_init", "node", "unregistered"})
            writePanel(std::string("panel_") + name + ".ccbi",
                description(std::string("tests/game/ui/panels/layouts/panel_") + name + ".json"));
    }
    void TearDown() override
    {
        clearPanelLoaders();
        g_initFails = false;
        PanelTest::TearDown();
    }
    void provideTestPanels()
    {
        providePanelLoader<OwnInitPanelLoader>("OwnInitPanel");
        providePanelLoader<LayerInitPanelLoader>("LayerInitPanel");
        providePanelLoader<NodePanelLoader>("NodePanel");
    }
};

TEST_F(PanelLoaderTest, LayoutsLoadThroughTheRegistryIntoTheirPanelClasses)
{
    provideTestPanels();
    const char* const names[] = {"OwnInitPanel", "LayerInitPanel", "NodePanel"};
    registerPanelLoaders(loaders(), names, 3);

    auto* own = loadPanel<OwnInitPanel>("panel_own_init.ccbi");
    ASSERT_NE(own, nullptr) << allLines();
    EXPECT_TRUE(own->initialised);
    EXPECT_TRUE(own->isTouchEnabled()) << "the layer loader applies the file's switches";
    EXPECT_EQ(own->getTag(), 11);
    ASSERT_NE(own->m_pInner, nullptr);
    EXPECT_EQ(own->m_pInner->getTag(), 5);
    EXPECT_EQ(own->m_pInner->getParent(), own);
    EXPECT_TRUE(own->loaded);

    auto* layer = loadPanel<LayerInitPanel>("panel_layer_init.ccbi");
    ASSERT_NE(layer, nullptr) << allLines();
    EXPECT_TRUE(layer->isTouchEnabled());
    EXPECT_EQ(layer->getTag(), 12);
    // The layer's init ran (window-sized), the form's did not.
    EXPECT_FLOAT_EQ(layer->getContentSize().width, 960);
    EXPECT_FLOAT_EQ(layer->getInverseScale(), 0.0f);

    auto* node = loadPanel<NodePanel>("panel_node.ccbi");
    ASSERT_NE(node, nullptr) << allLines();
    EXPECT_EQ(node->getTag(), 13);
    EXPECT_FLOAT_EQ(node->getPositionX(), 12);
    EXPECT_FLOAT_EQ(node->getPositionY(), 34);

    // The panels run like any other node.
    run(own);
    frame();
    EXPECT_TRUE(own->isRunning());
}

TEST_F(PanelLoaderTest, OnlyProvidedNamesAreRegisteredAndEachMissingOneIsLogged)
{
    // Before a feature provides its panel, its layout is the reader's failure.
    EXPECT_FALSE(hasPanelLoader("OwnInitPanel"));
    EXPECT_FALSE(registerPanelLoader(loaders(), "OwnInitPanel"));
    EXPECT_EQ(countLines("OwnInitPanel is not available"), 1u) << allLines();
    EXPECT_EQ(loaders()->findLoader("OwnInitPanel"), nullptr);
    EXPECT_EQ(loadPanel("panel_own_init.ccbi"), nullptr);

    clearLog();
    EXPECT_EQ(loadPanel("panel_unregistered.ccbi"), nullptr);
    EXPECT_EQ(countLines("NoSuchPanel"), 1u) << allLines();
    EXPECT_EQ(g_alive, 0);

    provideTestPanels();
    EXPECT_TRUE(hasPanelLoader("OwnInitPanel"));
    clearLog();
    EXPECT_TRUE(registerPanelLoader(loaders(), "OwnInitPanel"));
    EXPECT_EQ(countLines("not available"), 0u);
    EXPECT_NE(loadPanel<OwnInitPanel>("panel_own_init.ccbi"), nullptr) << allLines();

    // Withdrawn, the name is skipped again; the library keeps what it has.
    providePanelLoader("NodePanel", nullptr);
    EXPECT_FALSE(hasPanelLoader("NodePanel"));
    EXPECT_FALSE(registerPanelLoader(loaders(), "NodePanel"));
    EXPECT_TRUE(registerPanelLoader(loaders(), "OwnInitPanel"));
}

TEST_F(PanelLoaderTest, ANameKeepsItsFirstLoader)
{
    providePanelLoader<OwnInitPanelLoader>("OwnInitPanel");
    ASSERT_TRUE(registerPanelLoader(loaders(), "OwnInitPanel"));
    CCNodeLoader* first = loaders()->findLoader("OwnInitPanel");
    ASSERT_NE(dynamic_cast<OwnInitPanelLoader*>(first), nullptr);

    // A later provision replaces the factory for libraries yet to be filled,
    // but a library that holds the name keeps its loader.
    providePanelLoader<NodePanelLoader>("OwnInitPanel");
    EXPECT_TRUE(registerPanelLoader(loaders(), "OwnInitPanel"));
    EXPECT_EQ(loaders()->findLoader("OwnInitPanel"), first);
    EXPECT_NE(loadPanel<OwnInitPanel>("panel_own_init.ccbi"), nullptr) << allLines();

    CCNodeLoaderLibrary* fresh = CCNodeLoaderLibrary::create();
    EXPECT_TRUE(registerPanelLoader(fresh, "OwnInitPanel"));
    EXPECT_NE(dynamic_cast<NodePanelLoader*>(fresh->findLoader("OwnInitPanel")), nullptr);
}

TEST_F(PanelLoaderTest, APanelWhoseInitFailsIsDestroyedAndItsLayoutFails)
{
    provideTestPanels();
    ASSERT_TRUE(registerPanelLoader(loaders(), "OwnInitPanel"));
    g_initFails = true;

    EXPECT_EQ(OwnInitPanel::create(), nullptr);
    EXPECT_EQ(g_alive, 0);

    clearLog();
    EXPECT_EQ(loadPanel("panel_own_init.ccbi"), nullptr);
    EXPECT_EQ(countLines("OwnInitPanel"), 1u) << allLines();
    EXPECT_EQ(g_alive, 0);

    // Inside another panel: the whole load fails rather than leave a gap.
    writePanel("holder.ccbi", R"({"root": {"class": "CCNode", "children": [
        {"class": "CCNode", "properties": [{"type": "Integer", "name": "tag", "value": 1}]},
        {"class": "OwnInitPanel"},
        {"class": "CCNode", "properties": [{"type": "Integer", "name": "tag", "value": 3}]}]}})");
    clearLog();
    EXPECT_EQ(loadPanel("holder.ccbi"), nullptr);
    EXPECT_EQ(countLines("OwnInitPanel"), 1u) << allLines();
    EXPECT_EQ(g_alive, 0);

    // The node panel has no init to fail.
    EXPECT_NE(NodePanel::create(), nullptr);
}

TEST_F(PanelLoaderTest, TheToolkitsWidgetsAreProvidedFromTheStart)
{
    providePanelLoader("HGMenu", nullptr);
    providePanelLoader("CMBag", [] { return static_cast<CCNodeLoader*>(CCLayerLoader::create()); });
    clearPanelLoaders();
    EXPECT_FALSE(hasPanelLoader("CMBag"));

    const char* const widgets[] = {
        "HGMenu", "HGVList", "HGHList", "HGHPages", "HGUILayer", "HGDroppableMenuItemImage"};
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::create();
    registerPanelLoaders(library, widgets, 6);
    EXPECT_NE(dynamic_cast<HGMenuLoader*>(library->findLoader("HGMenu")), nullptr);
    EXPECT_NE(dynamic_cast<HGVListLoader*>(library->findLoader("HGVList")), nullptr);
    EXPECT_NE(dynamic_cast<HGHListLoader*>(library->findLoader("HGHList")), nullptr);
    EXPECT_NE(dynamic_cast<HGHPagesLoader*>(library->findLoader("HGHPages")), nullptr);
    EXPECT_NE(dynamic_cast<HGUILayerLoader*>(library->findLoader("HGUILayer")), nullptr);
    EXPECT_NE(dynamic_cast<HGDroppableMenuItemImageLoader*>(library->findLoader("HGDroppableMenuItemImage")),
        nullptr);
    EXPECT_EQ(countLines("not available"), 0u) << allLines();
}

TEST_F(PanelLoaderTest, ALayoutReadFindsTheToolkitsWidgetsWhoeverReadsIt)
{
    // A row read into a list holds its buttons in the list-sharing menu; the
    // panel that reads it registered nothing of the toolkit's.
    writePanel("row.ccbi", R"({"root": {"class": "CCNode", "children": [
        {"class": "HGMenu", "properties": [{"type": "Integer", "name": "tag", "value": 1}], "children": [
          {"class": "HGDroppableMenuItemImage", "properties": [{"type": "Integer", "name": "tag", "value": 2}]}]},
        {"class": "HGVList", "properties": [{"type": "Integer", "name": "tag", "value": 3}]},
        {"class": "HGHList", "properties": [{"type": "Integer", "name": "tag", "value": 4}]},
        {"class": "HGHPages", "properties": [{"type": "Integer", "name": "tag", "value": 5}]},
        {"class": "HGUILayer", "properties": [{"type": "Integer", "name": "tag", "value": 6}]}]}})");
    ASSERT_EQ(loaders()->findLoader("HGMenu"), nullptr);

    CCNode* row = loadPanel("row.ccbi");
    ASSERT_NE(row, nullptr) << allLines();
    CCNode* menu = row->getChildByTag(1);
    EXPECT_NE(dynamic_cast<HGMenu*>(menu), nullptr);
    EXPECT_NE(dynamic_cast<HGDroppableMenuItemImage*>(menu ? menu->getChildByTag(2) : nullptr), nullptr);
    EXPECT_NE(dynamic_cast<HGVList*>(row->getChildByTag(3)), nullptr);
    EXPECT_NE(dynamic_cast<HGHList*>(row->getChildByTag(4)), nullptr);
    EXPECT_NE(dynamic_cast<HGHPages*>(row->getChildByTag(5)), nullptr);
    EXPECT_NE(dynamic_cast<HGUILayer*>(row->getChildByTag(6)), nullptr);
    EXPECT_EQ(countLines("not available"), 0u) << allLines();

    // A loader the library held under a widget's name stays.
    CCNodeLoaderLibrary* own = CCNodeLoaderLibrary::createDefaultLibrary();
    CCNodeLoader* earlier = CCLayerLoader::create();
    own->registerLoader("HGUILayer", earlier);
    registerToolkitWidgets(own);
    EXPECT_EQ(own->findLoader("HGUILayer"), earlier);
    EXPECT_NE(dynamic_cast<HGMenuLoader*>(own->findLoader("HGMenu")), nullptr);
}

}  // namespace
