/*
 * Ties the names of the arena and statue arena panels to the loader classes that build them.
 * registerArenaNavigation has to run before one of these panels is asked for by name.
 */
#include "game/arena/ArenaNavigation.h"

#include "game/arena/main/CMArenaMain.h"
#include "game/arena/modes/CMArenaChallenge.h"
#include "game/arena/modes/CMArenaLeague.h"
#include "game/arena/modes/CMArenaMatch.h"
#include "game/arena/modes/CMArenaRewards.h"
#include "game/arena/modes/CMArenaTitle.h"
#include "game/arena/rankings/CMArenaRanking.h"
#include "game/arena/statue/CMStatueArenaMain.h"
#include "game/arena/statue/CMStatueArenaRanking.h"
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
    // The name has "Main" where the loader class does not, so the one cannot be derived from the
    // other.
    providePanelLoader<CMStatueArenaLoader>("CMStatueArenaMain");
    providePanelLoader<CMStatueArenaRankingLoader>("CMStatueArenaRanking");
}
