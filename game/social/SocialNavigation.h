#pragma once

// Provides the loaders of the social panels by class name
// (game/ui/panels/PanelLoaders.h) and installs the SocialLink. game/flow calls
// it once at start; tests call it themselves.
void registerSocialNavigation();
