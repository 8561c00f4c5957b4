#pragma once

#include <cstddef>

namespace engine {
namespace extension {
class CCNodeLoaderLibrary;
}  // namespace extension
}  // namespace engine

// The panel classes the city HUD's layout and the panels opened from the
// city can name, in the order the HUD registers their loaders before it reads
// "hud_c.ccbi". Which class a layout gets never depends on the order (a name
// keeps its first loader, and every loader of a name makes the same class);
// the order is kept so the library fills the same way on every start.
extern const char* const kCityHudLoaderNames[];
extern const std::size_t kCityHudLoaderCount;

// Registers the loader of each of those names that a feature provided
// (game/ui/panels/PanelLoaders.h); the others are skipped, one log line
// each.
void registerCityHudLoaders(engine::extension::CCNodeLoaderLibrary* library);
