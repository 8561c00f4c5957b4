// The social screens' part of the tour: the info screen's panels and the
// leaderboards' rankings, a ranked player's card and details.
#include <memory>

#include "app/desktop/TourNodes.h"
#include "app/desktop/tour/TourScripts.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/social/info/CMInfoMain.h"
#include "game/social/rankings/CMLeaderboard.h"
#include "game/social/rankings/CMLeaderboardSub.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"

using namespace engine;
using namespace tour;

void queueInfoVisits(TourQueue& tour)
{
    // The info panel opens its panels beside itself, on the screen's layer.
    auto layer = []() -> CCNode* {
        CCScene* running = CCDirector::sharedDirector()->getRunningScene();
        CMInfoMain* hub = isSceneOfKind(running, SceneKind::Info) ? findFirst<CMInfoMain>(running) : nullptr;
        return hub ? hub->getParent() : nullptr;
    };
    queuePanelRows(tour, layer, layer,
        {{"info: recommendation code", "onButtonRecommend"}, {"info: gift code", "onButtonGift"},
            {"info: collection book", "onButtonIllustration"}});
    // Panels no screen of the game opens by itself yet: read from their
    // layouts onto the screen, as a layout that places them would.
    for (const auto& panel : {std::make_pair("info: other games", "menu_other_game.ccbi"),
             std::make_pair("info: info reward", "menu_info_reward.ccbi")}) {
        TourVisit visit;
        visit.name = panel.first;
        visit.container = layer;
        const char* file = panel.second;
        visit.open = [layer, file] {
            CCNode* container = layer();
            if (!container)
                return TourVisit::kNoControl;
            extension::CCNodeLoaderLibrary* library = extension::CCNodeLoaderLibrary::sharedLoaderLibrary();
            registerPanelLoader(library, "MOtherGame");
            registerPanelLoader(library, "CMInfoReward");
            CCNode* panel = loadCCBPanel(file, nullptr, library, nullptr);
            if (!panel)
                return TourVisit::kNoControl;
            centerPanel(panel);
            container->addChild(panel, 1, 1);
            return TourVisit::kTapped;
        };
        tour.queueVisit(visit);
    }
}

void queueLeaderboardVisits(TourQueue& tour, CCNode* hud)
{
    // The board menu (kept) opens a board's rankings on itself; a ranked
    // friend opens the player card on the HUD, and the card the player's
    // details on the HUD's parent. The menu is kept aside while its
    // rankings are the kept panel, and closed last.
    auto menu = std::make_shared<CCNode*>(nullptr);
    TourVisit rankings;
    rankings.name = "leaderboards: rankings";
    rankings.container = [&tour, menu]() -> CCNode* { return *menu ? *menu : tour.kept(); };
    rankings.keepsOpen = true;
    rankings.open = [&tour, menu] {
        // The first board: its rankings are the development server's own.
        CMLeaderboard* boards = dynamic_cast<CMLeaderboard*>(tour.kept());
        CCNode* first = boards ? boards->boardCard(0) : nullptr;
        CCNode* button = nullptr;
        button = tour::findFirstShown<CCMenuItem>(first);
        if (!button)
            return TourVisit::kNoControl;
        *menu = tour.kept();
        (*menu)->retain();
        tap(button);
        return TourVisit::kTapped;
    };
    tour.queueVisit(rankings);

    TourVisit card;
    card.name = "leaderboards: player card";
    card.container = [hud]() -> CCNode* { return hud; };
    card.keepsOpen = true;
    // The board menu becomes the kept panel again, for the last visit to
    // close it.
    auto keepMenu = [&tour, menu] {
        if (!*menu)
            return;
        tour.keep(*menu);
        (*menu)->release();
        *menu = nullptr;
    };
    card.open = [&tour, keepMenu] {
        CMLeaderboardSub* sub = dynamic_cast<CMLeaderboardSub*>(tour.kept());
        if (!sub || !sub->list()) {
            keepMenu();
            return TourVisit::kNoControl;
        }
        // A friend's card, whose details button shows.
        for (size_t i = 0; i < sub->rankList().size(); ++i) {
            if (sub->rankList()[i]["status"].intOrZero() != 1)
                continue;
            CCNode* item = sub->rowItem(static_cast<int>(i));
            if (!item)
                return TourVisit::kNotYet;
            tap(item);
            return TourVisit::kTapped;
        }
        keepMenu();
        return TourVisit::kNoControl;
    };
    tour.queueVisit(card);

    TourVisit details;
    details.name = "leaderboards: player details";
    details.container = [hud]() -> CCNode* { return hud->getParent(); };
    // Kept for its samurai's detail; the last visit closes it.
    details.keepsOpen = true;
    details.open = [&tour, menu, keepMenu] {
        CCNode* button = boundButton(tour.kept(), "onButtonShowInfo");
        // The rankings beneath would take the taps meant for the details'
        // close button: the board menu, looked at already, goes first, as
        // its own close would take it.
        if (button && *menu)
            (*menu)->removeFromParentAndCleanup(true);
        if (button)
            tap(button);
        // The card gives way to the details; the board menu is what is left
        // to close.
        keepMenu();
        return button ? TourVisit::kTapped : TourVisit::kNoControl;
    };
    tour.queueVisit(details);

    // The selected samurai of the other player, opened beside the details,
    // which it hides until its close shows them again.
    TourVisit samurai;
    samurai.name = "leaderboards: the player's samurai";
    samurai.container = [hud]() -> CCNode* { return hud->getParent(); };
    samurai.open = [&tour] {
        CCNode* button = boundButton(tour.kept(), "onButtonSamuriInfo");
        if (!button)
            return TourVisit::kNoControl;
        tap(button);
        return TourVisit::kTapped;
    };
    tour.queueVisit(samurai);

    TourVisit close;
    close.name = "leaderboards";
    close.container = [hud]() -> CCNode* { return hud; };
    close.closesKept = true;
    tour.queueVisit(close);
}
