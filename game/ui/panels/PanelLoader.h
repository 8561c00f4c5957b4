#pragma once

#include "engine/base/CCObject.h"
#include "engine/scene/CCLayer.h"

namespace engine {
class CCNode;
namespace extension {
class CCBReader;
}  // namespace extension
}  // namespace engine

// Every panel read from a layout file has a loader named after its class
// whose only work is to make the panel through the panel's create(); all
// property reading is the base loader's (CCLayerLoader for layers,
// CCNodeLoader for plain nodes, HGUILayerLoader for clipping layers).
// Declared beside the panel, after its class:
//
//     PANEL_LOADER(CMBag, engine::extension::CCLayerLoader);
//
// and provided under the class name from the feature's registration
// function: providePanelLoader<CMBagLoader>("CMBag").
#define PANEL_LOADER(Panel, LoaderBase)                                                                      \
    class Panel##Loader : public LoaderBase {                                                                \
    public:                                                                                                  \
        static Panel##Loader* create()                                                                       \
        {                                                                                                    \
            Panel##Loader* loader = new Panel##Loader();                                                     \
            loader->autorelease();                                                                           \
            return loader;                                                                                   \
        }                                                                                                    \
                                                                                                             \
    protected:                                                                                               \
        engine::CCNode* createNode(engine::CCNode*, engine::extension::CCBReader*) override                  \
        {                                                                                                    \
            return Panel::create();                                                                          \
        }                                                                                                    \
    }

// The three ways a panel's create() finishes: after the panel's own init
// (called through the virtual init, so a form's or the panel's own), after
// the layer's init called directly (panels that declare no init of their
// own), or with no init step at all (node panels; never null). A panel whose
// init fails is destroyed and the answer is null.
//
//     CMBag* CMBag::create() { return createPanelWithOwnInit<CMBag>(); }

// Autoreleases the new panel when `initialised`; otherwise drops its only
// reference, destroying it. Returns `initialised`.
bool finishPanel(engine::CCObject* panel, bool initialised);

template <class Panel> Panel* createPanelWithOwnInit()
{
    Panel* panel = new Panel();
    return finishPanel(panel, panel->init()) ? panel : nullptr;
}

template <class Panel> Panel* createPanelWithLayerInit()
{
    Panel* panel = new Panel();
    return finishPanel(panel, panel->engine::CCLayer::init()) ? panel : nullptr;
}

template <class Panel> Panel* createPanelWithoutInit()
{
    Panel* panel = new Panel();
    panel->autorelease();
    return panel;
}
