#pragma once
// Panels of features that are not built yet, for tests of the panels that
// open them: a plain layer that remembers the class name its layout file
// asked for, provided to the panel-loader registry under that real name.
// A test then reads which panel opened where by its class name.

#include <cstddef>
#include <iterator>
#include <string>
#include <utility>

#include "engine/layout/CCLayerLoader.h"
#include "game/ui/panels/PanelLoader.h"
#include "game/ui/panels/PanelLoaders.h"

namespace vmtest {

class StandIn : public engine::CCLayer {
public:
    std::string className;
};

// The registry takes plain loader types, so the class name travels as a
// template argument: the array of names and the index into it.
template <const auto& Names, int N> class StandInLoader : public engine::extension::CCLayerLoader {
public:
    static engine::extension::CCNodeLoader* create()
    {
        StandInLoader* loader = new StandInLoader();
        loader->autorelease();
        return loader;
    }

protected:
    engine::CCNode* createNode(engine::CCNode*, engine::extension::CCBReader*) override
    {
        StandIn* panel = createPanelWithLayerInit<StandIn>();
        panel->className = Names[N];
        return panel;
    }
};

template <const auto& Names, std::size_t... N> void provideStandInsOf(std::index_sequence<N...>)
{
    (providePanelLoader<StandInLoader<Names, static_cast<int>(N)>>(Names[N]), ...);
}

// Provides a stand-in under every name of Names (an array of class names).
template <const auto& Names> void provideStandIns()
{
    provideStandInsOf<Names>(std::make_index_sequence<std::size(Names)>());
}

// The names stand-ins provided at run time answer to: a name keeps its slot
// for the whole process, so each slot's loader type stands for one name.
inline std::string standInSlots[64];

template <std::size_t... N> PanelLoaderFactory standInSlotFactory(std::size_t slot, std::index_sequence<N...>)
{
    static const PanelLoaderFactory factories[] = {
        &StandInLoader<standInSlots, static_cast<int>(N)>::create...};
    return factories[slot];
}

// Provides a stand-in under a class name known only at run time; false once
// every slot holds another name.
inline bool provideStandIn(const std::string& className)
{
    std::size_t slot = 0;
    while (slot < std::size(standInSlots) && !standInSlots[slot].empty() && standInSlots[slot] != className)
        ++slot;
    if (slot == std::size(standInSlots))
        return false;
    standInSlots[slot] = className;
    providePanelLoader(
        className.c_str(), standInSlotFactory(slot, std::make_index_sequence<std::size(standInSlots)>()));
    return true;
}

// The class name of a stand-in; "<another class>" for any other node, ""
// for none.
inline std::string classOf(engine::CCNode* node)
{
    StandIn* panel = dynamic_cast<StandIn*>(node);
    return panel ? panel->className : node ? "<another class>" : "";
}

}  // namespace vmtest
