/*
 * Maps class names to loader factories and fills a loader library from that map on request.
 * Providing a name only stores its factory; the loader itself is made when registerPanelLoader
 * finds the name absent from the library. Withdrawing a name or clearing the map therefore leaves
 * loaders already registered in a library where they are.
 */
#include "game/ui/panels/PanelLoaders.h"

#include <map>
#include <string>

#include "engine/base/CCCommon.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
using engine::extension::CCNodeLoaderLibrary;

namespace {

PanelLoaderFactories& factories()
{
    // Built on the first call, so the toolkit's entries are in place before a feature can add to
    // them or replace one.
    static PanelLoaderFactories provided = toolkitPanelLoaderFactories();
    return provided;
}

}  // namespace

void providePanelLoader(const char* className, PanelLoaderFactory factory)
{
    if (!className)
        return;
    if (factory)
        factories()[className] = factory;
    else
        factories().erase(className);
}

bool hasPanelLoader(const char* className)
{
    return className && factories().count(className) != 0;
}

bool registerPanelLoader(CCNodeLoaderLibrary* library, const char* className)
{
    if (!library || !className)
        return false;
    // The library would keep its own loader anyway: no new one to throw away.
    if (library->findLoader(className))
        return true;
    const auto found = factories().find(className);
    if (found == factories().end()) {
        engine::CCConsoleLog("panel loaders: %s is not available", className);
        return false;
    }
    library->registerLoader(className, found->second());
    return library->findLoader(className) != nullptr;
}

void registerPanelLoaders(CCNodeLoaderLibrary* library, const char* const* classNames, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        registerPanelLoader(library, classNames[i]);
}

void clearPanelLoaders()
{
    factories() = toolkitPanelLoaderFactories();
}
