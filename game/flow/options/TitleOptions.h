#pragma once

// The title's options menu and the panels it opens ("OptionsLayer",
// "VolumnLayer", "HelpLayer", "AboutLayer"); the title provides them itself
// when it enters.
void provideTitleOptionLoaders();
