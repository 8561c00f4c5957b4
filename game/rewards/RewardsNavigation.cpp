/*
 * Connects the rewards panels to the rest of the game in two ways: a link object through which
 * other features set up a panel they hold only as a plain node, and a table of loaders by class
 * name. Each link operation casts the node to the panel it needs and answers whether that panel
 * was there.
 */
#include "game/rewards/RewardsNavigation.h"

#include "game/rewards/CMAchievement.h"
#include "game/rewards/CMDailyBonus.h"
#include "game/rewards/CMDailyFlipCards.h"
#include "game/rewards/CMFeedbackReward.h"
#include "game/rewards/CMFeedbackRewardSignIn.h"
#include "game/rewards/CMFeedbackRewardUpdate.h"
#include "game/rewards/CMInfoReward.h"
#include "game/rewards/MPushReward.h"
#include "game/rewards/MRewards.h"
#include "game/ui/links/RewardsLink.h"
#include "game/ui/panels/PanelLoaders.h"

namespace {

// The rewards operations the other features call; each panel that answers one
// overrides it here.
class RewardsLinkImpl : public RewardsLink {
public:
    // A null node or another kind of panel gives false and nothing is changed.
    bool setAchievementTutorialMode(engine::CCNode* panel, bool on) override
    {
        CMAchievement* achievements = dynamic_cast<CMAchievement*>(panel);
        if (achievements)
            achievements->setTutorialMode(on);
        return achievements != nullptr;
    }
    bool setBattleRewards(engine::CCNode* panel, const JsonBox::JsonValue& rewards,
        engine::extension::CCBAnimationManager* manager) override
    {
        MRewards* lottery = dynamic_cast<MRewards*>(panel);
        if (!lottery)
            return false;
        // The panel must come from its layout already, because the strip is built in the list the
        // layout provides.
        lottery->setRewardData(rewards);
        lottery->setAnimationManager(manager);
        return true;
    }
    bool setFeedbackRewardStartPage(engine::CCNode* panel, int page) override
    {
        CMFeedbackReward* form = dynamic_cast<CMFeedbackReward*>(panel);
        if (form)
            form->setType(page);
        return form != nullptr;
    }
};

}  // namespace

void registerRewardsNavigation()
{
    // Static because the link is installed by address and is used long after this function
    // returns.
    static RewardsLinkImpl link;
    RewardsLinks::install(&link);
    // The text has to equal the class name written in the layout, or the loader is not found.
    providePanelLoader<CMInfoRewardLoader>("CMInfoReward");
    providePanelLoader<CMAchievementLoader>("CMAchievement");
    providePanelLoader<CMDailyFlipCardsLoader>("CMDailyFlipCards");
    providePanelLoader<CMDailyBonusLoader>("CMDailyBonus");
    providePanelLoader<CMFeedbackRewardLoader>("CMFeedbackReward");
    providePanelLoader<CMFeedbackRewardUpdateLoader>("CMFeedbackRewardUpdate");
    providePanelLoader<CMFeedbackRewardSignInLoader>("CMFeedbackRewardSignIn");
    providePanelLoader<MPushRewardLoader>("MPushReward");
    providePanelLoader<MRewardsLoader>("MRewards");
}
