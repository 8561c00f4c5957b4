#include "game/arena/ArenaNavigation.h"

#include "game/arena/CMArenaMain.h"
#include "game/arena/CMArenaTitle.h"
#include "game/arena/CMStatueArenaMain.h"
#include "game/arena/CMStatueArenaRanking.h"
#include "game/ui/panels/PanelLoaders.h"

void registerArenaNavigation()
{
    providePanelLoader<CMArenaMainLoader>("CMArenaMain");
    providePanelLoader<CMArenaTitleLoader>("CMArenaTitle");
    providePanelLoader<CMStatueArenaLoader>("CMStatueArenaMain");
    providePanelLoader<CMStatueArenaRankingLoader>("CMStatueArenaRanking");
}
