/*
 * Runs the screen where the player picks friend match, league or challenge. The layout loader
 * binds the nodes, nodeDidLoad then places them for the window, and the timelines come separately
 * through setAnimationManager. Each button ends in openMode, which works through the parent: it
 * finds the main panel there by tag, has the chosen panel opened on it and then removes this
 * layer. Only the challenge button can stop short of that, showing an alert with the time left.
 */
#include "game/arena/modes/CMArenaTitle.h"

#include "engine/layout/CCBAnimationManager.h"
#include "engine/scene/CCDirector.h"
#include "engine/text/CCLabelBMFont.h"
#include "engine/text/CCLabelTTF.h"
#include "game/arena/main/CMArenaMain.h"
#include "game/arena/shared/ArenaHub.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoading.h"

using namespace engine;
using namespace engine::extension;

// The name mAnimationManager is bound as unstored; the pointer itself arrives through
// setAnimationManager, which the code that loads the layout calls.
PANEL_BINDINGS(CMArenaTitle, PanelBinding, PANEL_MEMBER(CMArenaTitle, m_pNodeBottom),
    PANEL_MEMBER(CMArenaTitle, m_pNodeTop), PANEL_MEMBER(CMArenaTitle, m_pNodeNav),
    PANEL_MEMBER(CMArenaTitle, m_pLabelTitle), PANEL_MEMBER(CMArenaTitle, m_pLabelIntroLeague),
    PANEL_MEMBER(CMArenaTitle, m_pLabelIntroMatch), PANEL_MEMBER(CMArenaTitle, m_pLabelIntroChallenge),
    PANEL_MEMBER_UNSTORED("mAnimationManager"), PANEL_MENU(CMArenaTitle, "onButtonMatch", onButtonMatch),
    PANEL_MENU(CMArenaTitle, "onButtonLeague", onButtonLeague),
    PANEL_MENU(CMArenaTitle, "onButtonChallenge", onButtonChallenge))

CMArenaTitle* CMArenaTitle::create()
{
    return createPanelWithOwnInit<CMArenaTitle>();
}

CMArenaTitle::~CMArenaTitle() = default;

bool CMArenaTitle::init()
{
    return CCLayer::init();
}

void CMArenaTitle::setAnimationManager(CCBAnimationManager* manager)
{
    keepTimelines(mAnimationManager, manager);
}

void CMArenaTitle::onSceneExit()
{
    // The base class leaves the scene first, then the timelines are given up by passing null
    // through the same setter that took them.
    CCLayer::onSceneExit();
    setAnimationManager(nullptr);
}

void CMArenaTitle::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    const CCSize window = CCDirector::sharedDirector()->getWinSize();
    // With a scale factor of 1 and a window 960 high, design is 640 and the top block stands at
    // 640 + 320 / 2 = 800.
    const float design = 640 / CCDirector::sharedDirector()->getContentScaleFactor();
    if (m_pNodeBottom)
        m_pNodeBottom->setPosition(CCPoint(window.width / 2, 0));
    // On a taller window the block stands halfway between the design top and the real one.
    if (m_pNodeTop)
        m_pNodeTop->setPosition(CCPoint(window.width / 2, design + (window.height - design) / 2));
    if (m_pNodeNav)
        m_pNodeNav->setPosition(CCPoint(window.width / 2, window.height));
    if (m_pLabelTitle)
        m_pLabelTitle->setAnchorPoint(CCPoint(0.5f, 0.5f));
}

void CMArenaTitle::openMode(int tag)
{
    // The parent is read before anything else, since this layer has none once it is removed at the
    // end. Without a main panel the mode still opens, but no menu or background follows it.
    CCNode* hub = getParent();
    CMArenaMain* main = hub ? dynamic_cast<CMArenaMain*>(hub->getChildByTag(ArenaHub::kMainTag)) : nullptr;
    if (main)
        main->setSubPanelMenu();
    if (hub)
        ArenaHub::openSubPanel(hub, tag, this);
    playClickSound();
    if (main) {
        // The main panel keeps the tag of the open mode. Only league and challenge have a move of
        // their own; a friend match leaves the main panel where it is.
        main->m_nSubPanelTag = tag;
        if (tag == ArenaHub::kLeagueTag)
            main->moveToLeague();
        else if (tag == ArenaHub::kChallengeTag)
            main->moveToChallenge();
    }
    // This must stay the last step: removal can free this object, so neither openMode nor its
    // callers may touch a member afterwards.
    removeFromParentAndCleanup(true);
}

void CMArenaTitle::onButtonMatch(CCObject*)
{
    openMode(ArenaHub::kMatchTag);
}

void CMArenaTitle::onButtonLeague(CCObject*)
{
    openMode(ArenaHub::kLeagueTag);
}

void CMArenaTitle::onButtonChallenge(CCObject*)
{
    // The result is negative until the start time is reached. A start 90 seconds ahead gives -90,
    // and the alert below formats 90 as the time left.
    const long long since =
        getSecondsSinceServerTime(arenaPlayer()["arena"]["challenge"]["start_time"].wholeOrZero());
    if (since >= 0) {
        openMode(ArenaHub::kChallengeTag);
        return;
    }
    const std::string message = getLocalizedString("arena_revolt_default_002") + formatDuration(-since, 1);
    const std::string ok = getLocalizedString("globe_accpect");
    NUIAlert* alert = NUIAlert::createWithText(this, message.c_str(), ok.c_str());
    if (!alert)
        return;
    addChild(alert, kAlertTag, kAlertTag);
    centerPanel(alert);
}
