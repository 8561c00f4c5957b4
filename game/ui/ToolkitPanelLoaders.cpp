/*
 * Maps class names used by layout files to functions that create their node loaders.
 * toolkitPanelLoaderFactories returns the whole table, while registerToolkitWidgets registers only
 * the list and menu widgets with a given library.
 */
#include <iterator>

#include "engine/layout/CCNodeLoader.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/guides/CMTutorialSingleFunc.h"
#include "game/ui/lists/HGDroppableMenuItemImageLoader.h"
#include "game/ui/lists/HGHListLoader.h"
#include "game/ui/lists/HGHPagesLoader.h"
#include "game/ui/lists/HGMenuLoader.h"
#include "game/ui/lists/HGUILayerLoader.h"
#include "game/ui/lists/HGVListLoader.h"
#include "game/ui/panels/PanelLoaders.h"

namespace {

// Gives every loader class a creator of one signature, returning the base type, so that the
// different create functions fit in one table.
template <class Loader> engine::extension::CCNodeLoader* newLoader()
{
    return Loader::create();
}

}  // namespace

PanelLoaderFactories toolkitPanelLoaderFactories()
{
    return {
        {"HGMenu", &newLoader<HGMenuLoader>},
        {"HGVList", &newLoader<HGVListLoader>},
        {"HGHList", &newLoader<HGHListLoader>},
        {"HGHPages", &newLoader<HGHPagesLoader>},
        {"HGUILayer", &newLoader<HGUILayerLoader>},
        {"HGDroppableMenuItemImage", &newLoader<HGDroppableMenuItemImageLoader>},
        {"LoadingLayer", &newLoader<LoadingLayerLoader>},
        {"CMTutorialSingleFunc", &newLoader<CMTutorialSingleFuncLoader>},
        {"NUIAlert", &newLoader<NUIAlertLoader>},
        {"NUIAlertView", &newLoader<NUIAlertViewLoader>},
    };
}

void registerToolkitWidgets(engine::extension::CCNodeLoaderLibrary* library)
{
    // A subset of the table above: the loading layer, the tutorial and both alerts are left out.
    // The count passed below is taken from the array, so a name added here needs no other change.
    static const char* const kWidgets[] = {
        "HGMenu", "HGVList", "HGHList", "HGHPages", "HGUILayer", "HGDroppableMenuItemImage"};
    registerPanelLoaders(library, kWidgets, std::size(kWidgets));
}
