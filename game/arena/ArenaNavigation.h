#pragma once

// Provides the arena's panel loaders; the game's navigation calls it once at
// start, beside installing the arena scene's factory.
void registerArenaNavigation();
