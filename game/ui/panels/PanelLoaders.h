#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace engine {
namespace extension {
class CCNodeLoader;
class CCNodeLoaderLibrary;
}  // namespace extension
}  // namespace engine

// Panel loaders by class name. A layout file names its root's class, and the
// reader needs that class's loader in its library; but the screen that opens
// a panel may not link the feature the panel belongs to. So each feature
// provides the loader factories of its panels here, under their class names,
// from its one registration function (game/flow calls them all at start;
// tests call them themselves), and an opener registers a panel's loader by
// name just before it reads the panel's file. The UI toolkit's own widgets
// ("HGMenu", "HGVList", "HGHList", "HGHPages", "HGUILayer",
// "HGDroppableMenuItemImage"), its dialogs ("NUIAlert", "NUIAlertView",
// "CMTutorialSingleFunc") and the loading overlay ("LoadingLayer") are
// provided from the start; the widgets are registered by the panel reader
// itself (registerToolkitWidgets).

// A new autoreleased loader, never null.
using PanelLoaderFactory = engine::extension::CCNodeLoader* (*)();

// Provides the factory of a class name (null withdraws it); a later call
// replaces an earlier one.
void providePanelLoader(const char* className, PanelLoaderFactory factory);
// The same with `Loader::create` as the factory.
template <class Loader> void providePanelLoader(const char* className)
{
    providePanelLoader(className, []() -> engine::extension::CCNodeLoader* { return Loader::create(); });
}
bool hasPanelLoader(const char* className);

// Registers the loader of `className` in `library` (the game passes the
// shared one): a new loader from the provided factory, kept by the library
// unless it already holds one under that name, which then stays. A name
// nobody provided is skipped with one log line. True when the library holds
// a loader of that name afterwards.
bool registerPanelLoader(engine::extension::CCNodeLoaderLibrary* library, const char* className);
// registerPanelLoader for each name, in order.
void registerPanelLoaders(
    engine::extension::CCNodeLoaderLibrary* library, const char* const* classNames, std::size_t count);

// The toolkit's own widgets and overlays, provided from the start and kept by
// clearPanelLoaders. The registry sits below the widgets it names, so the list
// is made where all of them are seen (game/ui/ToolkitPanelLoaders.cpp).
using PanelLoaderFactories = std::map<std::string, PanelLoaderFactory>;
PanelLoaderFactories toolkitPanelLoaderFactories();

// Registers the toolkit's widgets ("HGMenu", "HGVList", "HGHList",
// "HGHPages", "HGUILayer", "HGDroppableMenuItemImage") in `library`. They are
// parts, not panels: any layout may hold one, a row read into a list (whose
// menu is an HGMenu, so that the list hears a drag starting on its buttons)
// as much as a panel, whoever reads it. loadCCBPanel does it before every
// read, so no opener needs to name them.
void registerToolkitWidgets(engine::extension::CCNodeLoaderLibrary* library);

// Forgets what the features provided; the toolkit's widgets stay (tests).
void clearPanelLoaders();
