#include "game/battle/BattleNavigation.h"

#include "game/battle/BMMain.h"
#include "game/battle/BMResult.h"
#include "game/ui/navigation/PanelLoaders.h"

void registerBattleNavigation()
{
    providePanelLoader<BMMainLoader>("BMMain");
    providePanelLoader<BMResultLoader>("BMResult");
}
