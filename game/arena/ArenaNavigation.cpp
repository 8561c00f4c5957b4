#include "game/arena/ArenaNavigation.h"

#include "game/arena/CMArenaChallenge.h"
#include "game/arena/CMArenaLeague.h"
#include "game/arena/CMArenaMain.h"
#include "game/arena/CMArenaMatch.h"
#include "game/arena/CMArenaRanking.h"
#include "game/arena/CMArenaRewards.h"
#include "game/arena/CMArenaTitle.h"
#include "game/arena/CMStatueArenaMain.h"
#include "game/arena/CMStatueArenaRanking.h"
#include "game/ui/panels/PanelLoaders.h"

void registerArenaNavigation()
{
    providePanelLoader<CMArenaMainLoader>("CMArenaMain");
    providePanelLoader<CMArenaTitleLoader>("CMArenaTitle");
    providePanelLoader<CMArenaLeagueLoader>("CMArenaLeague");
    providePanelLoader<CMArenaRewardsLoader>("CMArenaRewards");
    providePanelLoader<CMArenaRankingLoader>("CMArenaRanking");
    providePanelLoader<CMArenaMatchLoader>("CMArenaMatch");
    providePanelLoader<CMArenaChallengeLoader>("CMArenaChallenge");
    providePanelLoader<CMStatueArenaLoader>("CMStatueArenaMain");
    providePanelLoader<CMStatueArenaRankingLoader>("CMStatueArenaRanking");
}
