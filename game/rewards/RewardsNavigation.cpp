#include "game/rewards/RewardsNavigation.h"

#include "game/rewards/CMInfoReward.h"
#include "game/ui/links/RewardsLink.h"
#include "game/ui/panels/PanelLoaders.h"

namespace {

// The rewards operations the other features call; each panel that answers one
// overrides it here.
class RewardsLinkImpl : public RewardsLink { };

}  // namespace

void registerRewardsNavigation()
{
    static RewardsLinkImpl link;
    RewardsLinks::install(&link);
    providePanelLoader<CMInfoRewardLoader>("CMInfoReward");
}
