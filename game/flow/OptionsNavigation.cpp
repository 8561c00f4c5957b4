/*
 * Registers panel loaders under string names in two separate groups: installGameNavigation reaches
 * the first through registerOptionsNavigation, while the second is added when
 * provideTitleOptionLoaders is called.
 */
#include "game/flow/OptionsNavigation.h"

#include "game/flow/AboutLayer.h"
#include "game/flow/CMOptions.h"
#include "game/flow/HelpLayer.h"
#include "game/flow/MCredit.h"
#include "game/flow/OptionsLayer.h"
#include "game/flow/PlayerInfoComLayer.h"
#include "game/flow/VolumnLayer.h"
#include "game/ui/panels/PanelLoaders.h"

void registerOptionsNavigation()
{
    providePanelLoader<CMOptionsLoader>("CMOptions");
    providePanelLoader<MCreditLoader>("MCredit");
    providePanelLoader<PlayerInfoComLayerLoader>("PlayerInfoComLayer");
}

void provideTitleOptionLoaders()
{
    providePanelLoader<OptionsLayerLoader>("OptionsLayer");
    providePanelLoader<VolumnLayerLoader>("VolumnLayer");
    providePanelLoader<HelpLayerLoader>("HelpLayer");
    providePanelLoader<AboutLayerLoader>("AboutLayer");
}
