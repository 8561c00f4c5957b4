#include "app/desktop/roads/faults/FaultPanels.h"

#include "app/desktop/roadkit/SceneNodes.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/ui/CCControlButton.h"
#include "game/flow/account/LoginLayer.h"
#include "game/flow/boot/TitleLayer.h"
#include "game/flow/ingame/CMOptions.h"
#include "game/flow/ingame/PlayerInfoComLayer.h"
#include "game/shop/bag/CMBag.h"
#include "game/shop/market/CMMarket.h"
#include "game/social/rankings/CMLeaderboardSub.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/text/HGNativeTextField.h"

using namespace engine;

namespace {

bool faultAsksOnOpening(CCNode*, CCNode*)
{
    return true;
}

// A board of the rankings opened: it asks for its list.
bool faultAskRanking(CCNode* panel, CCNode*)
{
    extension::CCNodeLoaderLibrary* loaders = extension::CCNodeLoaderLibrary::sharedLoaderLibrary();
    registerPanelLoader(loaders, "CMLeaderboardSub");
    auto* sub =
        dynamic_cast<CMLeaderboardSub*>(loadCCBPanel("menu_leaderboard_sub.ccbi", panel, loaders, nullptr));
    if (sub) {
        sub->setBoardIndex(0);
        panel->addChild(sub, 1, 1);
    }
    return true;
}

// The bag's unlock confirmed.
bool faultAskBagUnlock(CCNode* panel, CCNode*)
{
    if (CMBag* bag = dynamic_cast<CMBag*>(panel))
        bag->onConfirmUnlock();
    return true;
}

// The market's exchange opened, its first offer picked and exchanged.
bool faultAskMarketExchange(CCNode* panel, CCNode* hud)
{
    CMMarketInfo* info = roadkit::findFirst<CMMarketInfo>(hud);
    if (!info) {
        if (CMMarket* market = dynamic_cast<CMMarket*>(panel))
            market->onButtonExchange();
        return false;
    }
    CCNode* container = info->m_pItemList ? info->m_pItemList->getContainer() : nullptr;
    CCNode* row = container ? container->getChildByTag(0) : nullptr;
    CCNode* cells = row ? row->getChildByTag(0) : nullptr;
    CCNode* cell = cells ? cells->getChildByTag(0) : nullptr;
    CCNode* holder = cell ? cell->getChildByTag(4) : nullptr;
    CCMenuItem* offer = holder ? dynamic_cast<CCMenuItem*>(holder->getChildByTag(5)) : nullptr;
    if (!offer)
        return false;
    // The list builds its rows as they show: an offer picked before its
    // row is whole is not taken, and is picked again the next frame.
    offer->activate();
    if (!info->getSelected())
        return false;
    info->onButtonExchange();
    return true;
}

// The account binding in the options: an address and a password, bound.
bool faultAskBinding(CCNode* panel, CCNode*)
{
    CMOptions* options = dynamic_cast<CMOptions*>(panel);
    if (!options || !options->getTextFieldUsername() || !options->getTextFieldPassword() ||
        !options->getTextFieldPasswordConfirm())
        return false;
    options->getTextFieldUsername()->setText("faults@road.test");
    options->getTextFieldPassword()->setText("pw1234");
    options->getTextFieldPasswordConfirm()->setText("pw1234");
    options->onButtonBind(nullptr);
    return true;
}

// The e-mail verification in the player's card: an address, committed.
bool faultAskVerification(CCNode* panel, CCNode*)
{
    PlayerInfoComLayer* card = dynamic_cast<PlayerInfoComLayer*>(panel);
    if (!card || !card->getMailField())
        return false;
    card->getMailField()->setText("faults@road.test");
    card->onCommitMail(nullptr);
    return true;
}

// On the title: the e-mail login opened, an address typed and a new
// password asked for (the question's yes).
bool faultAskPasswordReset(CCNode*, CCNode* scene)
{
    TitleLayer* title = roadkit::findFirst<TitleLayer>(scene);
    LoginLayer* login = scene ? dynamic_cast<LoginLayer*>(scene->getChildByTag(1)) : nullptr;
    if (!login) {
        if (title && title->getButtonStart() && roadkit::shown(title->getButtonStart())) {
            title->hideStartButtons();
            title->openLoginMenu();
        }
        return false;
    }
    if (!login->getUsernameField())
        return false;
    login->getUsernameField()->setText("faults@road.test");
    login->onForgotConfirmed(nullptr);
    return true;
}

// On the title: a channel's login answered, its token posted to the login
// the route configuration names.
bool faultAskChannelLogin(CCNode*, CCNode* scene)
{
    TitleLayer* title = roadkit::findFirst<TitleLayer>(scene);
    if (!title)
        return false;
    title->hideStartButtons();
    title->onLoginResult(0, nullptr, nullptr, "faults-road-channel");
    return true;
}

}  // namespace

const std::vector<FaultPanel>& faultPanels()
{
    using Needs = FaultPanel::Needs;
    static const std::vector<FaultPanel> panels = {
        {"mail panel", "MMail", "menu_options_mail.ccbi", faultAsksOnOpening,
            {"mail.get_all_mail", "mail.set_mail_status", "mail.send_mail"}},
        {"messages panel", "CMMessage", "menu_message.ccbi", faultAsksOnOpening,
            {"message.mark_as_read", "arena.get_battle_history"}},
        // Its intro pages, shown at the first opening, save their progress.
        {"friends panel", "CMFriendList", "menu_friend_list.ccbi", faultAsksOnOpening,
            {"friends.get_friends_info", "friends.accept", "friends.cancel", "friends.delete", "friends.help",
                "tutorial.save_progress"}},
        {"tasks panel", "CMAchievement", "menu_achievement.ccbi", faultAsksOnOpening,
            {"task.get_task_list", "task.get_task_reward", "achievement.get_all", "achievement.complete",
                "achievement.bonus"}},
        {"rankings panel", "CMLeaderboard", "menu_leaderboard.ccbi", faultAskRanking,
            {"hq.get_rank_list", "player.get_gold_rank_list", "arena.refresh_rank_list",
                "arena.refresh_challenge_rank_list", "player.get_population_rank_list",
                "player.get_coin_rank_list"}},
        {"bag panel", "CMBag", "menu_bag.ccbi", faultAskBagUnlock,
            {"backpack.unlock", "backpack.delete", "backpack.use_item"}},
        {"market panel", "CMMarket", "menu_market.ccbi", faultAskMarketExchange, {"shop.market_exchange"},
            Needs::kMarket},
        {"account binding", "CMOptions", "menu_options.ccbi", faultAskBinding, {}},
        {"e-mail check", "PlayerInfoComLayer", "menu_user_info.ccbi", faultAskVerification, {}},
        {"password reset", nullptr, nullptr, faultAskPasswordReset, {}},
        {"channel login", nullptr, nullptr, faultAskChannelLogin, {}, Needs::kChannelLogin},
    };
    return panels;
}

const FaultPanel* faultPanelOf(const std::string& action)
{
    for (const FaultPanel& panel : faultPanels())
        if (action == panel.action)
            return &panel;
    return nullptr;
}
