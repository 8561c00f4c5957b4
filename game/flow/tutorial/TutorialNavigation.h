#pragma once

// Provides the tutorial overlay's loader ("CMTutorial") and installs the
// flow's link, through which the screens below the flow drive the overlays
// they host. game/flow calls it once at start; tests call it themselves.
void registerTutorialNavigation();
