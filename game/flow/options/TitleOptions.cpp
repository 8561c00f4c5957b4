/*
 * Registers the loaders of the options menu and its panels by class name, which has to happen
 * before a layout naming one of those classes is read.
 */
#include "game/flow/options/TitleOptions.h"

#include "game/flow/options/AboutLayer.h"
#include "game/flow/options/HelpLayer.h"
#include "game/flow/options/OptionsLayer.h"
#include "game/flow/options/VolumnLayer.h"
#include "game/ui/panels/PanelLoaders.h"

void provideTitleOptionLoaders()
{
    providePanelLoader<OptionsLayerLoader>("OptionsLayer");
    providePanelLoader<VolumnLayerLoader>("VolumnLayer");
    providePanelLoader<HelpLayerLoader>("HelpLayer");
    providePanelLoader<AboutLayerLoader>("AboutLayer");
}
