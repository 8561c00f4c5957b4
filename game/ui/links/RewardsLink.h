#pragma once

#include "game/ui/links/FeatureLink.h"

#include "game/foundation/json/JsonBox.h"

namespace engine {
class CCNode;
namespace extension {
class CCBAnimationManager;
}
}  // namespace engine

// What the rewards feature offers the others: set-up of its panels before
// they enter the scene.
class RewardsLink : public FeatureLink {
public:
    // Makes a loaded achievements panel ("menu_achievement.ccbi") run its
    // part of the tutorial when it enters. False when `panel` is no
    // achievements panel.
    virtual bool setAchievementTutorialMode(engine::CCNode* panel, bool on)
    {
        (void)panel;
        (void)on;
        return notAvailable("rewards", "setAchievementTutorialMode");
    }
    // The page a loaded feedback-reward panel ("menu_feedback_reward.ccbi")
    // opens on: 0 update reward, 1 sign-in, 2 push reward. False when `panel`
    // is no feedback-reward panel.
    virtual bool setFeedbackRewardStartPage(engine::CCNode* panel, int page)
    {
        (void)panel;
        (void)page;
        return notAvailable("rewards", "setFeedbackRewardStartPage");
    }
    // Fills a loaded battle rewards panel ("menu_rewards.ccbi") with the
    // battle's rewards ("iid", "num", ...) and hands it its timelines
    // (kept). False when `panel` is no battle rewards panel.
    virtual bool setBattleRewards(engine::CCNode* panel, const JsonBox::JsonValue& rewards,
        engine::extension::CCBAnimationManager* manager)
    {
        (void)panel;
        (void)rewards;
        (void)manager;
        return notAvailable("rewards", "setBattleRewards");
    }
};

using RewardsLinks = LinkSlot<RewardsLink>;
