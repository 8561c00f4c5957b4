/*
 * Drives the arena's main screen: it copies the player's arena data into labels, counts down to
 * two pay-offs, slides the bottom blocks about and swaps the pages that lie beside it on the hub,
 * its parent node. Loading the layout fills the labels and starts the countdown timers; entering
 * the scene adds the rewards check, the broadcast timer and the player tip. Opening the rankings
 * sets m_bReturnToSubPanel, and Back reads it with m_nSubPanelTag to choose between reopening a
 * sub-panel and showing the chooser. Each move disables the menu buttons first, and its slides
 * enable them again when they end.
 */
#include "game/arena/main/CMArenaMain.h"

#include <iterator>

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCTime.h"
#include "engine/hierarchies/CCHierarchiesAnimate.h"
#include "engine/hierarchies/CCHierarchiesSprite.h"
#include "engine/layout/CCBAnimationManager.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControlButton.h"
#include "game/arena/shared/ArenaHub.h"
#include "game/arena/shared/ArenaRows.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/ReputationTitles.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TextTemplate.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/ui/guides/CMTutorialSingleFunc.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/PanelOver.h"
#include "game/ui/scenes/TransitionScene.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

// The device's own clock, as the pay-off countdowns read it: no server-clock correction.
double deviceNow()
{
    ccTimeValue now {};
    ccGetTimeOfDay(&now, nullptr);
    // Only whole seconds are kept, which is enough for countdowns redrawn once a second.
    return static_cast<double>(now.tv_sec);
}

// Visibility and the enabled state change together, so a button hidden here is also disabled; a
// null button is skipped.
void setButton(CCControlButton* button, bool on)
{
    if (!button)
        return;
    button->setVisible(on);
    button->setEnabledState(on);
}

}  // namespace

PANEL_BINDINGS(CMArenaMain, ArenaHubPanel, PANEL_MEMBER(CMArenaMain, m_pNodeBottomLeague),
    PANEL_MEMBER(CMArenaMain, m_pNodeBottomChallenge), PANEL_MEMBER(CMArenaMain, _labelRemainingTime),
    PANEL_MEMBER(CMArenaMain, _labelWinningPercentage),
    PANEL_MEMBER(CMArenaMain, _labelChallengeRemainingTime),
    PANEL_MEMBER(CMArenaMain, m_pLabelContinuousWinning),
    PANEL_MEMBER(CMArenaMain, m_pLabelChallengeReputation), PANEL_MEMBER(CMArenaMain, m_pLabelChallengeTitle),
    PANEL_MEMBER(CMArenaMain, m_pLabelChallengeCurrentRank),
    PANEL_MEMBER(CMArenaMain, m_pLabelChallengeReputationValue),
    PANEL_MEMBER(CMArenaMain, m_pLabelChallengeTitleValue),
    PANEL_MEMBER(CMArenaMain, m_pLabelChallengeCurrentRankValue),
    PANEL_MEMBER(CMArenaMain, m_pLabelChallengeRankChange), PANEL_MEMBER(CMArenaMain, m_pLabelArrow),
    PANEL_MEMBER(CMArenaMain, _btnMenuBack), PANEL_MEMBER(CMArenaMain, _btnMenuRank),
    PANEL_MEMBER_UNSTORED("mAnimationManager"),
    PANEL_CONTROL(CMArenaMain, "onButtonRanking", onButtonRanking))

CMArenaMain* CMArenaMain::create()
{
    return createPanelWithOwnInit<CMArenaMain>();
}

CMArenaMain::~CMArenaMain() = default;

void CMArenaMain::setAnimationManager(CCBAnimationManager* manager)
{
    keepTimelines(mAnimationManager, manager);
}

void CMArenaMain::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    refreshUsername();
    refreshUserInfo(true);
    refreshLeagueInfo();
    refreshChallengeInfo();
    // Nothing here writes the countdown texts directly: they come from the first tick of these
    // timers or from showPlayerData.
    scheduleTimer(CC_TIMER_HANDLER(CMArenaMain::refreshPayoffTime), 1.0f);
    scheduleTimer(CC_TIMER_HANDLER(CMArenaMain::refreshChallengePayoffTime), 1.0f);
    for (const char* name : {"MHqFormation", "CMBag", "MSamuriList"})
        registerPanelLoader(library(), name);
    setTopLevelMenu();
}

void CMArenaMain::refreshUserInfo(bool immediate)
{
    showPlayerFigures(immediate);
}

void CMArenaMain::showPlayerData()
{
    // The figures of the top bar are the hub's (ArenaLayer, a HUD), counted
    // up to the new ones.
    refreshLeagueInfo();
    refreshChallengeInfo();
    // Called directly so that new pay-off times show at once instead of waiting for the next
    // one-second tick.
    refreshPayoffTime();
    refreshChallengePayoffTime();
}

void CMArenaMain::refreshLeagueInfo()
{
    const JsonValue& arena = arenaPlayer()["arena"];
    setText(_labelWinningPercentage, leagueRecordText(arena));
    // The streak stands between two localized pieces, so a language can put words on either side
    // of it; a missing series_success reads as 0.
    setText(m_pLabelContinuousWinning,
        getLocalizedString("arena_winningstreak_001") + std::to_string(arena["series_success"].intOrZero()) +
            getLocalizedString("arena_winningstreak_002"));
    setText(_labelDailyScoreValue, std::to_string(arena["today_score"].intOrZero()));
    setText(_labelWeeklyScoreValue, std::to_string(arena["score"].intOrZero()));
    const int rank = arena["rank"].intOrZero();
    // Ranks count from 1. A rank of 0, or one missing from the data, falls through to a localized
    // text in place of the number.
    if (rank >= 1) {
        setText(_labelCurrentRankValue, std::to_string(rank));
        return;
    }
    setText(_labelCurrentRankValue, getLocalizedString("item_hint_133"));
    if (m_pLabelArrow)
        m_pLabelArrow->setVisible(false);
    if (m_pLabelChallengeRankChange)
        m_pLabelChallengeRankChange->setVisible(false);
}

void CMArenaMain::refreshChallengeInfo()
{
    // A negative title index for reputation 0 leaves every challenge label as it was, before any
    // of them is written.
    if (getReputationTitleIndex(0) < 0)
        return;
    const JsonValue& player = arenaPlayer();
    const int reputation = player["user"]["reputation"].intOrZero();
    setText(m_pLabelChallengeReputationValue, std::to_string(reputation));
    setText(m_pLabelChallengeTitleValue, getReputationTitle(reputation));
    const JsonValue& challenge = player["arena"]["challenge"];
    const int rank = challenge["challenge_rank"].intOrZero();
    if (rank >= 1) {
        setText(m_pLabelChallengeCurrentRankValue, std::to_string(rank));
    } else {
        setText(m_pLabelChallengeCurrentRankValue, getLocalizedString("item_hint_133"));
        if (m_pLabelArrow)
            m_pLabelArrow->setVisible(false);
        if (m_pLabelChallengeRankChange)
            m_pLabelChallengeRankChange->setVisible(false);
    }
    // The arrow carries the direction, so the number is shown without its sign: a change of 2
    // gives the up arrow and "2", a change of -3 the down arrow and "3". No change clears the
    // number.
    const int change = challenge["rank_up_down"].intOrZero();
    if (change > 0) {
        setText(m_pLabelArrow, "⬆");
        setText(m_pLabelChallengeRankChange, std::to_string(change));
    } else if (change < 0) {
        setText(m_pLabelArrow, "⬇");
        setText(m_pLabelChallengeRankChange, std::to_string(-change));
    } else {
        setText(m_pLabelChallengeRankChange, "");
    }
}

void CMArenaMain::refreshPayoffTime(float)
{
    // The text is worked out afresh from the stored pay-off time and the current clock, not by
    // subtracting the tick's delta, so late or skipped ticks add no drift.
    setText(_labelRemainingTime, payoffText(arenaNumber(arenaPlayer()["arena"]["payoff_time"]), deviceNow()));
}

void CMArenaMain::refreshChallengePayoffTime(float)
{
    setText(_labelChallengeRemainingTime,
        payoffText(arenaNumber(arenaPlayer()["arena"]["challenge"]["payoff_time"]), deviceNow()));
}

void CMArenaMain::onSceneEnter()
{
    CCLayer::onSceneEnter();
    // This is the league block's resting place, the same point moveBackFromChallenge slides it
    // back to.
    if (m_pNodeBottomLeague)
        m_pNodeBottomLeague->setPosition(CCPoint(0, 0));
    placeHubBars();
    // The shared battle data is read through a const reference, so testing for rewards does not go
    // through a writable look-up.
    const JsonValue& battle = static_cast<const JsonValue&>(DatModule::sharedDatModule()->_battleData);
    // ArenaRivalPanel::takeBattleReply stores a reward with an iid after a won battle, which is
    // what this finds on the way back. The one-shot timer with no delay opens the rewards panel
    // from the scheduler rather than in the middle of entering the scene.
    if (!battle["base"]["rewards"]["iid"].holdsNull())
        scheduleTimerOnce(CC_TIMER_HANDLER(CMArenaMain::onRewardsTimer), 0);
    scheduleTimer(CC_TIMER_HANDLER(CMArenaMain::updateBroadcast), 1.0f);

    CCNode* host = m_pNodeTop ? m_pNodeTop->getChildByTag(0) : nullptr;
    // The tip setting defaults to true, so the tip shows until "show_player_tip" is stored as
    // false.
    if (!host || !CCUserDefault::sharedUserDefault()->getBoolForKey("show_player_tip", true))
        return;
    CCHierarchiesSprite* tip =
        CCHierarchiesSprite::create("anim/player_tip.sprites", "anim/player_tip.hanims", nullptr, "anim/");
    if (!tip)
        return;
    if (CCHierarchiesAnimate* run = CCHierarchiesAnimate::create("run", tip->animation()))
        tip->runAction(CCRepeatForever::create(run));
    // Cancels the content scale: at a scale of 2 the tip is drawn at 0.5.
    tip->setScale(1.0f / contentScale());
    const CCSize box = host->getContentSize();
    tip->setPosition(CCPoint(box.width / 2, box.height / 2));
    // The negative z-order draws the tip before its host, so it lies behind the host's own
    // content.
    host->addChild(tip, -1);
}

void CMArenaMain::onSceneEnterTransitionDone()
{
    CCLayer::onSceneEnterTransitionDone();
    // Absent counts as not seen yet: the introduction shows until the server records it.
    if (arenaPlayer()["tutorial"]["arena"].intOrZero() != 0 || !hub())
        return;
    // The loader is registered before the layout is read, so that the library can already build
    // the panel class the layout uses.
    registerPanelLoader(library(), "CMTutorialSingleFunc");
    CCNode* intro = loadCCBPanel("tutorial_single_func.ccbi", this, library(), nullptr);
    if (!intro)
        return;
    centerPanel(intro);
    if (CMTutorialSingleFunc* single = dynamic_cast<CMTutorialSingleFunc*>(intro))
        single->setFeatureKey("arena");
    // The introduction goes on the hub instead of this panel, so it can lie over the hub's other
    // pages; the one constant serves as both z-order and tag.
    hub()->addChild(intro, ArenaHub::kFullScreenTag, ArenaHub::kFullScreenTag);
}

void CMArenaMain::onSceneExit()
{
    CCLayer::onSceneExit();
    setAnimationManager(nullptr);
}

void CMArenaMain::onSceneExitTransitionStart()
{
    CCLayer::onSceneExitTransitionStart();
}

void CMArenaMain::onRewardsTimer(float)
{
    showArenaRewards();
}

void CMArenaMain::showArenaRewards()
{
    registerPanelLoader(library(), "CMArenaRewards");
    CCNode* rewards = loadCCBPanel("arena_rewards.ccbi", this, library(), nullptr);
    if (!rewards)
        return;
    centerPanel(rewards);
    // A layout root that is not an ArenaRewardsView is still added below, only without the rewards
    // filled in.
    if (ArenaRewardsView* view = dynamic_cast<ArenaRewardsView*>(rewards))
        view->showBattleRewards(
            static_cast<const JsonValue&>(DatModule::sharedDatModule()->_battleData)["base"]["rewards"]);
    addChild(rewards, kRewardsTag, kRewardsTag);
}

void CMArenaMain::setTopLevelMenu()
{
    setButton(_btnMenuHome, true);
    setButton(_btnMenuBack, false);
}

void CMArenaMain::setSubPanelMenu()
{
    setButton(_btnMenuHome, false);
    setButton(_btnMenuBack, true);
}

// Every move calls this before sliding, so a second tap cannot start another move midway. The
// buttons come back only through enableButtons at the end of a slide, so a move needs at least one
// of its nodes to be present.
void CMArenaMain::disableButtons()
{
    for (CCControlButton* button : {_btnMenuBack, _btnMenuHome, _btnMenuForm, _btnMenuSamuri, _btnMenuRank})
        if (button)
            button->setEnabledState(false);
}

void CMArenaMain::enableButtons()
{
    for (CCControlButton* button : {_btnMenuBack, _btnMenuHome, _btnMenuForm, _btnMenuSamuri, _btnMenuRank})
        if (button)
            button->setEnabledState(true);
}

// With `by` set, target is an offset from where the node stands; otherwise it is the position to
// reach. A null node is skipped, and then this call does not enable the buttons either. Slides
// started together share kSlideSeconds, so they end together.
void CMArenaMain::slide(CCNode* node, const CCPoint& target, bool by)
{
    if (!node)
        return;
    CCFiniteTimeAction* move = by ? static_cast<CCFiniteTimeAction*>(CCMoveBy::create(kSlideSeconds, target))
                                  : static_cast<CCFiniteTimeAction*>(CCMoveTo::create(kSlideSeconds, target));
    node->runAction(CCSequence::createWithTwoActions(
        move, CCCallFunc::create(this, CC_CALLFUNC_HANDLER(CMArenaMain::enableButtons))));
}

void CMArenaMain::slideRightBlock(bool in)
{
    if (!m_pNodeBottomRight)
        return;
    // In a window 480 wide with a content scale of 2, the block rests at x = 480 when in and at
    // 480 + 72 = 552 when out.
    const float x = window().width + (in ? 0 : 144 / contentScale());
    // Parked beyond the right edge the block is hidden too, so nothing of it
    // counts as drawn off the screen.
    if (in)
        m_pNodeBottomRight->setVisible(true);
    CCFiniteTimeAction* move = CCMoveTo::create(kSlideSeconds, CCPoint(x, 0));
    CCFiniteTimeAction* done = CCCallFunc::create(this, CC_CALLFUNC_HANDLER(CMArenaMain::enableButtons));
    // Hiding comes last in the sequence, so the block stays visible while it slides out.
    m_pNodeBottomRight->runAction(in ? CCSequence::createWithTwoActions(move, done)
                                     : CCSequence::create(move, done, CCHide::create(), nullptr));
}

void CMArenaMain::moveToLeague()
{
    disableButtons();
    slideRightBlock(true);
    // A relative move, which moveBackFromLeague undoes with the opposite offset: at a content
    // scale of 2 the block goes down 80 and later up 80. The two must stay paired, or the block
    // drifts from its place.
    slide(m_pNodeBottomChallenge, CCPoint(0, -160 / contentScale()), true);
}

void CMArenaMain::moveToChallenge()
{
    disableButtons();
    slideRightBlock(true);
    // Unlike the league's moves these go to fixed positions, so repeating them does no harm: the
    // league block drops out below while the challenge block comes to the origin.
    slide(m_pNodeBottomLeague, CCPoint(0, -160 / contentScale()), false);
    slide(m_pNodeBottomChallenge, CCPoint(0, 0), false);
}

void CMArenaMain::moveBackFromLeague()
{
    disableButtons();
    slideRightBlock(false);
    slide(m_pNodeBottomChallenge, CCPoint(0, 160 / contentScale()), true);
}

void CMArenaMain::moveBackFromChallenge()
{
    disableButtons();
    slideRightBlock(false);
    slide(m_pNodeBottomLeague, CCPoint(0, 0), false);
    // Beside the league block is where the challenge block waits: at a content scale of 2, x =
    // 128.5.
    slide(m_pNodeBottomChallenge, CCPoint(257 / contentScale(), 0), false);
}

void CMArenaMain::moveToRanking()
{
    disableButtons();
    slideRightBlock(false);
}

void CMArenaMain::moveBackFromRanking()
{
    disableButtons();
    slideRightBlock(true);
}

// Leaves for the city when no page is open; otherwise it closes the open pages and brings back
// either the sub-panel that the rankings replaced or the chooser. Without a hub no page can be
// found, so that case leaves for the city too.
void CMArenaMain::onButtonBack(CCObject*, unsigned int)
{
    playClickSound();
    CCNode* layer = hub();
    const int open[] = {
        ArenaHub::kMatchTag, ArenaHub::kLeagueTag, ArenaHub::kChallengeTag, ArenaHub::kRankingTag};
    bool anyOpen = false;
    for (int tag : open)
        anyOpen = anyOpen || (layer && layer->getChildByTag(tag));
    if (!anyOpen) {
        // Stops the countdown and broadcast timers before the scene is left.
        unscheduleAllTimers();
        leaveFor(TransitionScene::kSceneCity);
        return;
    }
    // Past this point layer is not null, since a page was found on it. When a sub-panel is to be
    // reopened, the menu keeps its Back button.
    if (!m_bReturnToSubPanel)
        setTopLevelMenu();
    if (layer->getChildByTag(ArenaHub::kRankingTag))
        moveBackFromRanking();
    else if (layer->getChildByTag(ArenaHub::kLeagueTag))
        moveBackFromLeague();
    else if (layer->getChildByTag(ArenaHub::kChallengeTag))
        moveBackFromChallenge();
    // The pages are removed only now because the moves above are chosen by which page is still on
    // the hub.
    for (int tag : open)
        if (CCNode* child = layer->getChildByTag(tag))
            child->removeFromParentAndCleanup(true);
    // The range check rejects the initial -1. For example, with 1 stored, Back from the rankings
    // clears the flag and reopens the league.
    if (m_bReturnToSubPanel && m_nSubPanelTag >= ArenaHub::kMatchTag &&
        m_nSubPanelTag <= ArenaHub::kChallengeTag) {
        m_bReturnToSubPanel = false;
        ArenaHub::openSubPanel(layer, m_nSubPanelTag, this);
        return;
    }
    // Rankings opened from the chooser have no sub-panel to return to: the chooser comes back.
    m_bReturnToSubPanel = false;
    // Needed again here: with the flag set but no sub-panel stored, the earlier call was skipped.
    setTopLevelMenu();
    registerPanelLoader(library(), "CMArenaTitle");
    if (CCNode* chooser = loadCCBPanel("arena_title.ccbi", this, library(), nullptr))
        addPage(layer, chooser, ArenaHub::kChooserTag, ArenaHub::kChooserTag);
}

void CMArenaMain::onButtonRanking(CCObject*, unsigned int)
{
    playClickSound();
    CCNode* layer = hub();
    if (!layer)
        return;
    // Set even when the rankings are opened from the chooser; onButtonBack sorts that case out by
    // the range of m_nSubPanelTag.
    m_bReturnToSubPanel = true;
    moveToRanking();
    registerPanelLoader(library(), "CMArenaRanking");
    CCNode* ranking = loadCCBPanel("arena_ranking.ccbi", this, library(), nullptr);
    addPage(layer, ranking, ArenaHub::kRankingTag, ArenaHub::kRankingTag);
    setSubPanelMenu();
    ArenaRankingView* view = dynamic_cast<ArenaRankingView*>(ranking);
    if (CCNode* match = layer->getChildByTag(ArenaHub::kMatchTag))
        match->removeFromParentAndCleanup(true);
    // The page being replaced decides which list is asked for, so each request is made before its
    // page is removed. The league asks for the rank list and the challenge for its own; coming
    // from the match or the chooser, nothing is requested here.
    if (CCNode* league = layer->getChildByTag(ArenaHub::kLeagueTag)) {
        if (view)
            view->requestRankList();
        league->removeFromParentAndCleanup(true);
    }
    if (CCNode* challenge = layer->getChildByTag(ArenaHub::kChallengeTag)) {
        if (view)
            view->requestChallengeRankList();
        challenge->removeFromParentAndCleanup(true);
    }
    if (CCNode* chooser = layer->getChildByTag(ArenaHub::kChooserTag))
        chooser->removeFromParentAndCleanup(true);
}
