/*
 * Ties three panel names to their loader types; a caller must open a panel with exactly the string
 * given here.
 */
#include "game/flow/ingame/OptionsNavigation.h"

#include "game/flow/ingame/CMOptions.h"
#include "game/flow/ingame/MCredit.h"
#include "game/flow/ingame/PlayerInfoComLayer.h"
#include "game/ui/panels/PanelLoaders.h"

void registerOptionsNavigation()
{
    providePanelLoader<CMOptionsLoader>("CMOptions");
    providePanelLoader<MCreditLoader>("MCredit");
    providePanelLoader<PlayerInfoComLayerLoader>("PlayerInfoComLayer");
}
