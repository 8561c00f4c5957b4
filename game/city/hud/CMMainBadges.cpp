// The main form's badges (new achievements, boards, rewards, the store's
// first purchase, the cash effect) and the buttons the headquarters' level
// unlocks, each with its animation.
#include "game/city/hud/CMMain.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>

#include "engine/actions/CCActionEase.h"
#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/hierarchies/CCHierarchiesAnimate.h"
#include "engine/hierarchies/CCHierarchiesSprite.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"
#include "engine/ui/CCControlButton.h"
#include "engine/ui/CCLayerPanZoom.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/GameRules.h"
#include "game/foundation/data/PlayerChecks.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/plugins/GameEventTracker.h"
#include "game/foundation/plugins/PluginManager.h"
#include "game/foundation/plugins/ProtocolDynamic.h"
#include "game/ui/actions/CCLabelCountTo.h"
#include "game/ui/actions/CCRemove.h"
#include "game/ui/links/ShopLink.h"
#include "game/ui/lists/HGHPages.h"
#include "game/ui/panels/MarqueeLayer.h"
#include "game/ui/panels/NUIEffectsView.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/scenes/TransitionScene.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

// Decides which badges and menu buttons the main form shows, from the player's record, the open
// events and the headquarters' level, and animates them as they appear. The kUnlocks table drives
// the buttons tied to a level: updateMenuButtons shows them at once, while unlockButton and its
// by-name variants start a one-shot timer that ends in playUnlock. The announcement, push-reward
// and first-purchase buttons appear either at once or through three staggered timers, depending on
// the tutorial's progress. Both routes share cashEffectsView, which is created on first need and
// then reused.
const char* const kPopupSheet = "anim/icontanchu.sprites";
const char* const kPopupAnimation = "anim/icontanchu.hanims";
// Serves as both z-order and tag when updateMenuButtons adds the effect to the button's parent;
// removeFirstPurchase looks it up there by this tag.
const int kCashEffectTag = 125;

}  // namespace

// A row holds pointers to members, not nodes, so one static table serves whichever form applies it
// with this->*. The row's index also picks its timer, see unlockTimer.
struct CMMain::Unlock {
    int level;  // the headquarters' level from which the button shows
    CCControlButton* CMMain::*button;
    CCSprite* CMMain::*badge;  // shown with the unlock
    bool placesBadge;  // puts the badge on the button's corner
    bool showsArenaEventTag;  // with the button, while an arena event is open
    bool opensSecondPage;  // opens the menu and turns it to its second page
};

// unlockButton stops at the first row whose level matches, so two rows of the same level would
// leave the second without its pop-up there. A new row gets its timer automatically, because the
// index sequences are sized from this table.
const CMMain::Unlock CMMain::kUnlocks[] = {
    {3, &CMMain::m_pButtonIllustration, &CMMain::m_pRankNew, false, false, false},
    {kArenaOpensAtHqLevel, &CMMain::m_pButtonArena, &CMMain::m_pArenaNew, false, true, false},
    {6, &CMMain::m_pButtonSocial, &CMMain::m_pSocialNew, true, false, true},
};

// ---- Badges and unlocks ----

void CMMain::placeBadge(CCNode* badge, CCNode* button)
{
    if (!badge || !button)
        return;
    // A badge may be placed again while it still bobs; without this the old bob would keep running
    // beside the new one and shift the position set next.
    badge->stopAllActions();
    // The position is computed in the space of the button's parent, so the badge has to share that
    // parent to line up. For a button 90 wide at x 200 the badge goes to x 170, at the button's
    // own height.
    badge->setPosition(
        CCPoint(button->getPositionX() - button->getContentSize().width / 3.0f, button->getPositionY()));
    badge->runAction(bobbing());
}

// Unlike showOpeningBadges, this only places the achievement badge and leaves its visibility
// alone, and it hides the store's badge when its conditions fail.
void CMMain::showEnteringBadges()
{
    placeBadge(m_pAchievementNew, m_pButtonAchievements);
    if (hasIncompleteInstance && m_pMissionNew) {
        m_pMissionNew->setVisible(true);
        placeBadge(m_pMissionNew, m_pButtonMission);
    }
    if (!m_pStoreNew)
        return;
    if (!storeVisited() && DatModule::sharedDatModule()->isEventOpen("1")) {
        m_pStoreNew->setVisible(true);
        placeBadge(m_pStoreNew, m_pButtonStore);
    } else {
        m_pStoreNew->setVisible(false);
    }
}

// Sets the achievement badge either way, but can only turn the mission and store badges on: when
// their conditions fail they keep the state they had.
void CMMain::showOpeningBadges()
{
    if (m_pAchievementNew) {
        m_pAchievementNew->setVisible(achievementIsNew());
        placeBadge(m_pAchievementNew, m_pButtonAchievements);
    }
    if (hasIncompleteInstance && m_pMissionNew) {
        m_pMissionNew->setVisible(true);
        placeBadge(m_pMissionNew, m_pButtonMission);
    }
    if (m_pStoreNew && !storeVisited() && DatModule::sharedDatModule()->isEventOpen("1")) {
        m_pStoreNew->setVisible(true);
        placeBadge(m_pStoreNew, m_pButtonStore);
    }
}

void CMMain::updateAchievementBadge(float)
{
    const JsonValue& data = player();
    // Either source is enough: the flag in the player's record or the form's own check.
    showNode(m_pAchievementNew, data["task"]["is_new"].intOrZero() == 1 || achievementIsNew());
}

void CMMain::updateBoardBadge()
{
    const JsonValue& data = player();
    // Only the value 2 hides the badge, so a field that reads as 0 leaves it showing.
    showNode(m_pBoardNew, data["new_board"].intOrZero() != 2);
}

// The badge shows while at least one upgrade reward is within the headquarters' level and not yet
// taken. At level 5, with the level 3 reward taken and the level 5 one not, the second of them
// sets `pending` and ends the search.
void CMMain::updateFeedbackBadge()
{
    const JsonValue& rewards = DatModule::sharedDatModule()->_singIn;
    const JsonValue& data = player();
    const JsonValue& taken = data["upgrade"];
    const int level = hqLevel();
    bool pending = false;
    for (const JsonValue& row : rewards["base"]["sing"]["up"].arrayOrEmpty()) {
        // The table keeps levels as text; atoi turns empty or non-numeric text into 0, which
        // counts as reached. The record of taken rewards is keyed by level_id, not by level.
        if (std::atoi(row["level"].stringOrEmpty().c_str()) <= level &&
            taken[row["level_id"].stringOrEmpty()].intOrZero() == 0) {
            pending = true;
            break;
        }
    }
    showNode(m_pFeedBackNew, pending);
}

void CMMain::removeFirstPurchase()
{
    // A button already detached has no parent, so a repeated call ends here.
    if (!m_pButtonFirstPurchase || !m_pButtonFirstPurchase->getParent())
        return;
    // The effect has to go first: it is found through the button's parent, which can no longer be
    // reached once the button is detached.
    m_pButtonFirstPurchase->getParent()->removeChildByTag(kCashEffectTag, true);
    m_pButtonFirstPurchase->removeFromParentAndCleanup(true);
}

void CMMain::playCashEffect()
{
    if (!cashEffectsView || !m_pButtonFirstPurchase)
        return;
    // The shift is divided by the content scale: at scale 2 the effect plays 4 points left of the
    // button.
    const CCPoint at(m_pButtonFirstPurchase->getPositionX() - 8.0f / contentScale(),
        m_pButtonFirstPurchase->getPositionY());
    cashEffectsView->playEffect("fx_cash", at, 1, "run", 1, 1.0f, 0, 0.0f);
}

void CMMain::updateMenuButtons()
{
    // All of them start hidden, so each early return below leaves none showing by accident.
    CCNode* hidden[] = {m_pNodeAnnouncement, m_pButtonFirstPurchase, m_pButtonIllustration, m_pButtonArena,
        m_pArenaEventTag, m_pButtonSocial, m_pButtonPushReward};
    for (CCNode* node : hidden)
        showNode(node, false);

    const int progress = tutorialProgress();
    if (progress < 10 || introPlayed)
        return;
    // Progress 10, or 12 and above, gets the staggered introduction; exactly 11 falls through and
    // shows the buttons at once. introPlayed keeps a later call from scheduling the three timers
    // again.
    if (progress != 11) {
        scheduleTimerOnce(CC_TIMER_HANDLER(CMMain::onIntroAnnouncement), 0.5f);
        scheduleTimerOnce(CC_TIMER_HANDLER(CMMain::onIntroPushReward), 1.0f);
        scheduleTimerOnce(CC_TIMER_HANDLER(CMMain::onIntroFirstPurchase), 1.5f);
        introPlayed = true;
        return;
    }

    showNode(m_pButtonPushReward, true);
    showNode(m_pButtonFirstPurchase, true);
    showNode(m_pNodeAnnouncement, true);
    if (playerFigure("is_buy_gold") == 1) {
        removeFirstPurchase();
    } else if (m_pButtonFirstPurchase && m_pButtonFirstPurchase->getParent()) {
        if (!cashEffectsView) {
            CCNode* host = m_pButtonFirstPurchase->getParent();
            cashEffectsView = NUIEffectsView::create(host);
            if (cashEffectsView) {
                // The form keeps a reference of its own, so its pointer stays valid even after the
                // parent drops the view.
                cashEffectsView->retain();
                host->addChild(cashEffectsView, kCashEffectTag, kCashEffectTag);
            }
        }
        playCashEffect();
    }

    const int level = hqLevel();
    // The event tag needs both conditions: the arena's level reached and an arena event open.
    for (const Unlock& unlock : kUnlocks) {
        showNode(this->*unlock.button, level >= unlock.level);
        if (unlock.showsArenaEventTag)
            showNode(m_pArenaEventTag, level >= unlock.level && arenaEventOpen());
    }
}

// The pop-up is a child of `node`, so it grows along with it. The bounce ends at scale 1, whatever
// scale the node had before.
void CMMain::popAndBounce(CCNode* node)
{
    if (!node)
        return;
    playIconPopup(node, kPopupSheet, kPopupAnimation);
    node->setScale(0.1f);
    node->runAction(CCEaseBounceInOut::create(CCScaleTo::create(1.0f, 1.0f)));
}

void CMMain::onIntroAnnouncement(float)
{
    unscheduleTimer(CC_TIMER_HANDLER(CMMain::onIntroAnnouncement));
    if (!m_pNodeAnnouncement)
        return;
    m_pNodeAnnouncement->setVisible(true);
    // The pop-up plays on the button while the whole announcement node bounces, which is why
    // popAndBounce does not fit here.
    if (m_pButtonAnnouncement)
        playIconPopup(m_pButtonAnnouncement, kPopupSheet, kPopupAnimation);
    m_pNodeAnnouncement->setScale(0.1f);
    m_pNodeAnnouncement->runAction(CCEaseBounceInOut::create(CCScaleTo::create(1.0f, 1.0f)));
}

void CMMain::onIntroPushReward(float)
{
    unscheduleTimer(CC_TIMER_HANDLER(CMMain::onIntroPushReward));
    showNode(m_pButtonPushReward, true);
    popAndBounce(m_pButtonPushReward);
}

void CMMain::onIntroFirstPurchase(float)
{
    unscheduleTimer(CC_TIMER_HANDLER(CMMain::onIntroFirstPurchase));
    if (!m_pButtonFirstPurchase)
        return;
    m_pButtonFirstPurchase->setVisible(true);
    // An existing view is reused, so the form's reference is taken only once.
    if (!cashEffectsView && m_pButtonFirstPurchase->getParent()) {
        cashEffectsView = NUIEffectsView::create(m_pButtonFirstPurchase->getParent());
        if (cashEffectsView)
            cashEffectsView->retain();
    }
    playCashEffect();
}

// A timer callback receives only the elapsed time, so the row is built into the handler's type.
// Each row thus has its own handler, and several unlocks can wait at the same time.
template <std::size_t Row> void CMMain::onUnlockTimer(float)
{
    unscheduleTimer(CC_TIMER_HANDLER(CMMain::onUnlockTimer<Row>));
    playUnlock(kUnlocks[Row]);
}

// Expands the index sequence into one handler per table row, built on the first call. `row` must
// be below the table's size; the callers take it from loops over that table.
template <std::size_t... Row> CCTimerHandler CMMain::unlockTimer(std::size_t row, std::index_sequence<Row...>)
{
    static const CCTimerHandler timers[] = {CC_TIMER_HANDLER(CMMain::onUnlockTimer<Row>)...};
    return timers[row];
}

bool CMMain::hasUnlockAt(int level)
{
    for (const Unlock& unlock : kUnlocks)
        if (unlock.level == level)
            return true;
    return false;
}

int CMMain::levelToReach(const CCNode* button) const
{
    const int level = hqLevel();
    // A button still locked by its own level answers first: at level 4 the social button gives 6.
    for (const Unlock& unlock : kUnlocks)
        if (this->*unlock.button == button && level < unlock.level)
            return unlock.level;
    if (!button || !m_pHPages || level >= kSecondPageLevel)
        return 0;
    bool onPages = false;
    // Walks up the parents, since a button may sit several nodes below the pages; one outside them
    // needs no page turn.
    for (const CCNode* n = button; n && !onPages; n = n->getParent())
        onPages = n == m_pHPages;
    if (!onPages)
        return 0;
    // The first page is the one the view shows while it cannot turn: its
    // width of the content, from the content's left edge.
    CCNode* content = m_pHPages->getChildByTag(0);
    if (!content)
        return 0;
    // Converting through world space into the content's space cancels the current scroll, so the
    // answer is the same whichever page is showing. Below level 6, with pages 300 wide, a centre
    // at x 450 gives 6 and one at x 150 gives 0.
    const CCSize own = button->getContentSize();
    const CCPoint centre = content->convertToNodeSpace(
        const_cast<CCNode*>(button)->convertToWorldSpace(CCPoint(own.width * 0.5f, own.height * 0.5f)));
    return centre.x > m_pHPages->getContentSize().width ? kSecondPageLevel : 0;
}

bool CMMain::unlockButton(int level, float delay)
{
    for (std::size_t row = 0; row < std::size(kUnlocks); ++row) {
        if (kUnlocks[row].level != level)
            continue;
        scheduleTimerOnce(unlockTimer(row, std::make_index_sequence<std::size(kUnlocks)>()), delay);
        return true;
    }
    return false;
}

// Matches on the member pointer and does not compare levels, so the caller decides when the unlock
// is due.
void CMMain::unlockButtonOf(CCControlButton* CMMain::*button, float delay)
{
    for (std::size_t row = 0; row < std::size(kUnlocks); ++row)
        if (kUnlocks[row].button == button)
            scheduleTimerOnce(unlockTimer(row, std::make_index_sequence<std::size(kUnlocks)>()), delay);
}

void CMMain::unlockIllustrationButton(float delay)
{
    unlockButtonOf(&CMMain::m_pButtonIllustration, delay);
}

void CMMain::unlockArenaButton(float delay)
{
    unlockButtonOf(&CMMain::m_pButtonArena, delay);
}

void CMMain::unlockSocialButton(float delay)
{
    unlockButtonOf(&CMMain::m_pButtonSocial, delay);
}

void CMMain::playUnlock(const Unlock& unlock)
{
    CCControlButton* button = this->*unlock.button;
    CCSprite* badge = this->*unlock.badge;
    showNode(button, true);
    showNode(badge, true);
    if (unlock.placesBadge)
        placeBadge(badge, button);
    if (unlock.showsArenaEventTag && arenaEventOpen())
        showNode(m_pArenaEventTag, true);
    // toggleScrollMenu would close a menu that is already open, hence the check.
    if (unlock.opensSecondPage && !scrollMenuOpen)
        toggleScrollMenu();
    popAndBounce(button);
    // Scrolling is enabled before the turn because the pages may still be locked from below this
    // level. Pages count from 0, so 1 is the second.
    if (unlock.opensSecondPage && m_pHPages) {
        m_pHPages->scrollEnabled = true;
        m_pHPages->scrollToPage(1);
    }
}

void CMMain::playIconPopup(CCNode* node, const char* sheetFile, const char* animationFile)
{
    if (!node || !sheetFile || !animationFile)
        return;
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    const std::string sheet = files->fullPathFromRelativePath(sheetFile);
    const std::string animation = files->fullPathFromRelativePath(animationFile);
    CCHierarchiesSprite* popup =
        CCHierarchiesSprite::create(sheet.c_str(), animation.c_str(), nullptr, "anim/");
    if (!popup)
        return;
    // Created before the pop-up is attached, so a failure here leaves nothing on the node.
    CCHierarchiesAnimate* run = CCHierarchiesAnimate::create("run", popup->animation());
    if (!run)
        return;
    // Cancels the content scale: at scale 2 the pop-up is drawn at 0.5.
    popup->setScale(1.0f / contentScale());
    const CCSize size = node->getContentSize();
    popup->setPosition(CCPoint(size.width / 2, size.height / 2));
    // Screen blending: black pixels of the animation leave the picture beneath unchanged, and
    // bright ones lighten it.
    popup->setBlendFunc(ccBlendFunc {GL_ONE, GL_ONE_MINUS_SRC_COLOR});
    node->addChild(popup);
    popup->runAction(CCSequence::create(run, CCRemove::create(), nullptr));
}
