// The arena the tour and the days play: opened from the main form, its
// introduction read, its main panel looked at and its visits run, and a
// battle it starts followed into the battle scene.
#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roads/visiting/VisitingRoad.h"
#include "app/desktop/visits/FeatureVisits.h"

#include <string>

#include "engine/menus/CCMenuItem.h"
#include "engine/network/CCHttpClient.h"
#include "engine/scene/CCScene.h"
#include "game/arena/main/CMArenaMain.h"
#include "game/arena/modes/CMArenaTitle.h"
#include "game/city/hud/CMMain.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/ui/guides/CMTutorialSingleFunc.h"

using namespace engine;

using roadkit::boundButton;
using roadkit::findFirst;
using roadkit::gameSeconds;
using roadkit::isLoadingOverlay;
using roadkit::shown;

bool VisitingRoad::playOtherScreen(CCScene* running)
{
    if (!isSceneOfKind(running, SceneKind::Arena))
        return false;
    at("arena", running);
    tourArena(running);
    return true;
}

bool VisitingRoad::playArenaBattle(CCScene* running)
{
    // A battle the road starts in the arena plays in the battle scene; the
    // arena's queued action follows it there (visits/arena.cpp).
    if (!m_arenaLooked || m_arenaToured || !isSceneOfKind(running, SceneKind::Battle))
        return false;
    at("battle", running);
    runVisits();
    return true;
}

void VisitingRoad::openArena(CCScene* city)
{
    openScreen(city, "onButtonArena", "main form arena", "no Arena button", m_arenaTappedAt, m_arenaSwipedAt,
        m_arenaToured);
}

void VisitingRoad::openScreen(CCScene* city, const char* selector, const char* name, const char* missing,
    double& tappedAt, double& swipedAt, bool& toured)
{
    CMMain* form = findFirst<CMMain>(city);
    CCNode* button = form ? boundButton(form, selector) : nullptr;
    const double now = gameSeconds();
    const std::string locked = roadkit::lockedFor(form, selector);
    if (!locked.empty()) {
        noteSkipped(name, locked);
        toured = true;
        return;
    }
    // The city's HUD, and the main form with it, comes a step after the
    // city itself: a city just back from another screen is given time.
    if ((!button || !shown(button)) && tappedAt < 0 && now - m_screenSince <= kOpenSeconds)
        return;
    if (!button || !shown(button) || (tappedAt >= 0 && now - tappedAt > kOpenSeconds)) {
        noteFault(name, button ? "nothing opened on the tap" : missing);
        toured = true;
        return;
    }
    if (tappedAt >= 0)
        return;
    // On another page of the menu, the pages are swiped towards it first.
    const double swiped = swipedAt;
    if (roadkit::tapFormButton(form, selector, swipedAt)) {
        tappedAt = now;
        return;
    }
    // Pages that do not move (a panel left over them) end it as a fault.
    if (swipedAt != swiped && ++m_screenSwipes > kMostPageSwipes) {
        noteFault(name, "the button never came into view");
        toured = true;
        m_screenSwipes = 0;
    }
}

void VisitingRoad::tourArena(CCScene* arena)
{
    CMArenaMain* main = findFirst<CMArenaMain>(arena);
    // The arena opened the first time brings its introduction: read through
    // to its close, as a player pages through it, before the arena is used.
    if (CMTutorialSingleFunc* intro = findFirst<CMTutorialSingleFunc>(arena); intro && shown(intro)) {
        if (screenSeconds() >= kPanelSettleSeconds)
            lookAtOnce("arena introduction (CMTutorialSingleFunc)", intro);
        CCMenuItemImage* close = intro->getMenuItemCloseForm();
        CCMenuItemImage* next = intro->getMenuItemNext();
        tapWhenSettled(close && shown(close) && close->isEnabled() ? close
                : next && shown(next) && next->isEnabled()         ? next
                                                                   : nullptr);
        return;
    }
    if (!m_arenaLooked) {
        const bool busy = extension::CCHttpClient::pendingCount() > 0 || isLoadingOverlay(arena);
        if (!main || busy || screenSeconds() < kPanelSettleSeconds)
            return;
        // The main panel holds the chooser: one picture shows both, and is
        // named for the chooser only when the chooser shows in it.
        CMArenaTitle* chooser = findFirst<CMArenaTitle>(arena);
        lookAtOnce(chooser && shown(chooser)
                ? "arena main panel with its mode chooser (CMArenaMain, CMArenaTitle)"
                : "arena main panel (CMArenaMain)",
            main);
        // The days' newcomer may lose his league battle.
        queueArenaVisits(*this, arenaNewcomer());
        m_arenaLooked = true;
        return;
    }
    if (runVisits())
        return;
    // Back at the arena's top level leads to the city again.
    m_arenaToured = true;
    tapWhenSettled(main ? boundButton(main, "onButtonBack") : nullptr);
}
