/*
 * Runs the city's main form: the player's figures, the badges and the scrolling menu. Loading
 * writes the figures at once with refresh(true); later refreshes count from the number shown to
 * the new one and report changes in gold to the event tracker. Scene entry opens a closed menu and
 * starts the timers for broadcasts and badges, and the end of a menu timeline settles the badges
 * and enables the buttons again. The figures come from the shared player data, so that data must
 * be updated before refresh is called.
 */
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

// Static, so the value outlives a single form and the next one reads it on entering the scene. It
// starts as true, so the first entry toggles the menu.
bool CMMain::scrollMenuClosed = true;

namespace {

// Reads a figure of "user" without inserting it.
void setNumber(CCLabelTTF* label, int value)
{
    if (label)
        label->setString(std::to_string(value).c_str());
}

void countTo(CCLabelTTF* label, int value)
{
    if (!label)
        return;
    // A count still running would go on writing its own numbers over the new one, so it is stopped
    // first.
    label->stopAllActions();
    label->runAction(CCLabelCountTo::create(CMMain::kCountUpSeconds, value));
}

// The reports of the ad-tracking service, each once per installation.
struct Milestone {
    int level;
    const char* key;
    int event;
};
// Each row pairs a headquarters level with the saved flag that marks its report as sent and the
// event number reported.
const Milestone kMilestones[] = {{2, "isleveltwo", 1}, {5, "islevelfive", 2}, {10, "islevelten", 3}};

}  // namespace

// The reference is writable, and indexing a writable JsonValue can insert a missing key. Readers
// here therefore bind it to a const reference first.
JsonValue& CMMain::player()
{
    return DatModule::sharedDatModule()->_userDataServer;
}

bool CMMain::arenaEventOpen()
{
    DatModule* data = DatModule::sharedDatModule();
    return data->isEventOpen("3") || data->isEventOpen("4");
}

bool CMMain::storeVisited()
{
    const JsonValue& page = DatModule::sharedDatModule()->_shopPage1;
    return page["_visited"].intOrZero() != 0;
}

bool CMMain::achievementIsNew()
{
    const JsonValue& data = player();
    return data["new_achievement"].intOrZero() == 1;
}

// Up 5 and down 5, 0.35 seconds each, so a cycle lasts 0.7 seconds and ends where it began; the
// badge never drifts. Every call builds a new action because a running action belongs to one node.
CCAction* CMMain::bobbing()
{
    return CCRepeatForever::create(
        static_cast<CCActionInterval*>(CCSequence::create(CCMoveBy::create(0.35f, CCPoint(0.0f, 5.0f)),
            CCMoveBy::create(0.35f, CCPoint(0.0f, -5.0f)), nullptr)));
}

CMMain::~CMMain()
{
    // The bound members go with the binding; these the form took itself.
    CCObject* kept[] = {cashEffectsView, scrollingLabel};
    for (CCObject* object : kept)
        if (object)
            object->release();
}

CMMain* CMMain::create()
{
    return createPanelWithOwnInit<CMMain>();
}

bool CMMain::init()
{
    if (!CCLayer::init())
        return false;
    hasIncompleteInstance = DatModule::sharedDatModule()->hasIncompleteInstance();
    return true;
}

void CMMain::setAnimationManager(CCBAnimationManager* manager)
{
    keepTimelines(mAnimationManager, manager, this);
}

void CMMain::onSceneEnter()
{
    CCLayer::onSceneEnter();
    if (scrollMenuClosed)
        toggleScrollMenu();
    scheduleTimer(CC_TIMER_HANDLER(CMMain::showNextBroadcast), 1.0f);
    scheduleTimer(CC_TIMER_HANDLER(CMMain::checkBackendBroadcast), 1.0f);
    // The button shows what it will do: zoom in while the map is small.
    if (CCNode* map = cityMap()) {
        // The sheet must be loaded before setScalePicture, which picks one of its pictures by
        // whether the map has reached the threshold.
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(kScaleSheet);
        setScalePicture(map->getScale() >= kZoomThreshold);
    }
    addPlayerTip();
    showEnteringBadges();
    // Checks the badge up to 20 times a second until onSceneExit unschedules it.
    scheduleTimer(CC_TIMER_HANDLER(CMMain::updateAchievementBadge), 0.05f);
}

void CMMain::onSceneEnterTransitionDone()
{
    CCLayer::onSceneEnterTransitionDone();
    // The city adds its HUD to a running scene, so this follows the entry at
    // once: a menu left closed closes and opens again, and comes up open.
    if (!scrollMenuOpen)
        toggleScrollMenu();
}

void CMMain::onSceneExit()
{
    CCLayer::onSceneExit();
    setAnimationManager(nullptr);
    unscheduleTimer(CC_TIMER_HANDLER(CMMain::updateAchievementBadge));
}

bool CMMain::touchBegan(CCTouch*, CCEvent*)
{
    return true;
}

void CMMain::touchMoved(CCTouch*, CCEvent*)
{ }
void CMMain::touchEnded(CCTouch*, CCEvent*)
{ }
void CMMain::touchCancelled(CCTouch*, CCEvent*)
{ }

void CMMain::sequenceDidComplete(const char* sequenceName)
{
    // A null name becomes an empty one and matches neither branch.
    const std::string name = sequenceName ? sequenceName : "";
    if (name == "closeScrollMenu") {
        showNode(m_pAchievementNew, false);
        showNode(m_pMissionNew, false);
        showNode(m_pStoreNew, false);
    } else if (name == "openScrollMenu") {
        showOpeningBadges();
    }
    // Runs after every timeline, whatever its name, so the buttons cannot stay disabled once a
    // sequence has ended.
    setMenuButtonsEnabled(true);
}

void CMMain::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    refresh(true);
    layoutUsername();

    // The options button keeps its distance from the right edge on windows
    // wider than the layout.
    if (m_pButtonOptions) {
        const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
        // The layout is 960 pixels wide, or 480 points at a scale factor of 2. A window of 568
        // points then gives 88 extra, and the button moves right by 35.2. A narrower window gives
        // a negative value and moves it left.
        const float extra = CCDirector::sharedDirector()->getWinSize().width - 960.0f / scale;
        m_pButtonOptions->setPositionX(m_pButtonOptions->getPositionX() + extra * 0.4f);
    }

    // Each badge gets its own action; badges the layout did not bind are skipped.
    CCNode* bobbers[] = {m_pBadgeNew, m_pRewardNew, m_pBoardNew, m_pRankNew, m_pArenaNew, m_pFeedBackNew};
    for (CCNode* badge : bobbers)
        if (badge)
            badge->runAction(bobbing());

    DatModule* data = DatModule::sharedDatModule();
    showNode(m_pBadgeNew, data->getUnreadMessageCount() != 0);
    showNode(m_pArenaEventTag, arenaEventOpen());
    // With the headquarters at level 0 the menu buttons stay as the layout made them.
    if (hqLevel() > 0)
        updateMenuButtons();
}

// With `initial` the labels take their values at once and no change in gold is reported; otherwise
// they count to them. Everything after the figures is the same in both cases and can run
// repeatedly.
void CMMain::refresh(bool initial)
{
    const int gold = playerFigure("gold");
    if (initial) {
        setNumber(m_pLabelGold, gold);
    } else if (m_pLabelGold) {
        // The old amount is read back from the label, so the count is stopped first to get a
        // settled number.
        m_pLabelGold->stopAllActions();
        const int old = std::atoi(m_pLabelGold->getString());
        // A label at 300 with 320 in the data reports a reward of 20; with 250 in the data the
        // branch below reports a purchase of 50. Equal amounts report nothing.
        if (gold - old >= 1 && old >= 0 && gold != 0)
            GameEventTracker::onReward(gold - old, "getGold");
        if (old - gold >= 1 && old >= 0 && gold >= 0)
            GameEventTracker::onItemPurchase("costGold", 1, old - gold);
        countTo(m_pLabelGold, gold);
    }

    struct {
        CCLabelTTF* label;
        const char* key;
    } counters[] = {{m_pLabelCoin, "coin"}, {m_pLabelPopulation, "population"}};
    for (const auto& counter : counters) {
        if (initial)
            setNumber(counter.label, playerFigure(counter.key));
        else
            countTo(counter.label, playerFigure(counter.key));
    }

    const int level = hqLevel();
    setNumber(m_pLabelLevel, level);
    sendRoleInfo();
    reportMilestones(level);

    if (initial)
        setNumber(m_pLabelKizuna, playerFigure("kizuna"));
    else
        countTo(m_pLabelKizuna, playerFigure("kizuna"));

    const JsonValue& data = player();
    showNode(m_pRewardNew, !data["tmp_backpack"].objectOrEmpty().empty());
    showNode(m_pAchievementNew, achievementIsNew());
    // Before tutorial step 11 both badges are forced off; from then on their own update methods
    // decide.
    if (tutorialProgress() < 11) {
        showNode(m_pBoardNew, false);
        showNode(m_pFeedBackNew, false);
    } else {
        updateBoardBadge();
        updateFeedbackBadge();
    }
    // The store badge needs all of these: a store not yet visited, a bound and enabled button, and
    // event "1" open. It is placed on the button again at each refresh, and any condition that
    // fails hides it.
    if (m_pStoreNew) {
        if (!storeVisited() && m_pButtonStore && m_pButtonStore->isEnabledState() &&
            DatModule::sharedDatModule()->isEventOpen("1")) {
            m_pStoreNew->setVisible(true);
            placeBadge(m_pStoreNew, m_pButtonStore);
        } else {
            m_pStoreNew->setVisible(false);
        }
    }
    // The figure stays 1 across refreshes, so removeFirstPurchase has to bear being called again.
    if (playerFigure("is_buy_gold") == 1)
        removeFirstPurchase();
    // Paging is set anew each time, so reaching the level unlocks the second page at the next
    // refresh without reloading the form.
    if (m_pHPages)
        m_pHPages->scrollEnabled = level >= kSecondPageLevel;
}

void CMMain::sendRoleInfo()
{
    if (roleInfoSent)
        return;
    // Sent once per form whether or not a channel plug-in is there: a build
    // without one has nobody to tell.
    roleInfoSent = true;
    const std::string type = getProtocolType();
    // The cast gives null both when no plug-in is found and when it is of another type, so the one
    // check below covers both.
    plugin::ProtocolDynamic* channel = dynamic_cast<plugin::ProtocolDynamic*>(
        plugin::PluginManager::sharedPluginManager()->getPlugin(type.c_str()));
    if (!channel)
        return;
    DatModule* data = DatModule::sharedDatModule();
    const JsonValue& user = player()["user"];
    const JsonValue& server = data->_currentServer;
    plugin::StringMap info;
    info["roleId"] = user["uid"].stringOrEmpty();
    info["roleName"] = user["username"].stringOrEmpty();
    info["roleLevel"] = std::to_string(hqLevel());
    info["zoneId"] = std::to_string(server["server_id"].intOrZero());
    info["zoneName"] = server["server_name"].stringOrEmpty();
    channel->configDeveloperInfo(info);
}

void CMMain::reportMilestones(int level)
{
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    for (const Milestone& milestone : kMilestones) {
        // The level must match exactly: a headquarters at level 6 does not send the report of
        // level 5.
        if (level != milestone.level || defaults->getBoolForKey(milestone.key, false))
            continue;
        // The flag is saved and flushed before the report goes out, so an interruption in between
        // loses the report instead of sending it twice.
        defaults->setBoolForKey(milestone.key, true);
        defaults->flush();
        trackCpaCustomEvent(milestone.event);
    }
}

// Fits the player's name into its space in two steps: the font shrinks until the text fits or the
// smallest size is reached, then a name with characters above three bytes is rebuilt from single
// labels. An empty name leaves the label untouched.
void CMMain::layoutUsername()
{
    const JsonValue& data = player();
    const std::string name = data["user"]["username"].stringOrEmpty();
    if (name.empty() || !m_pLabelUsername)
        return;
    if (m_pLayerColorUsername)
        m_pLabelUsername->setColor(m_pLayerColorUsername->getColor());
    m_pLabelUsername->setString(name.c_str());

    const float limit = kUsernameWidth / CCDirector::sharedDirector()->getContentScaleFactor();
    // The width is measured again after each font change. Clamping to the smallest size ends the
    // loop, so a very long name may still be wider than the limit.
    while (m_pLabelUsername->getContentSize().width > limit &&
        m_pLabelUsername->getFontSize() > kUsernameSmallestFont) {
        const float smaller = m_pLabelUsername->getFontSize() - kUsernameFontStep;
        m_pLabelUsername->setFontSize(smaller > kUsernameSmallestFont ? smaller : kUsernameSmallestFont);
    }

    JsonBox::JsonArray characters;
    splitUtf8Chars(name, characters);
    bool wide = false;
    // In UTF-8 only characters beyond U+FFFF, such as most emoji, take four bytes. A Chinese
    // character usually takes three and does not trigger the rebuild.
    for (const JsonValue& character : characters)
        wide = wide || character.stringOrEmpty().size() > 3;
    if (!wide)
        return;

    // The label's font has no glyphs above three bytes; one label per
    // character lets the system font draw those.
    const CCSize size = m_pLabelUsername->getContentSize();
    // Size and font size are taken while the label still holds the name; it is emptied only at the
    // end.
    const float fontSize = m_pLabelUsername->getFontSize();
    // The row starts half the old width to the left: a name 100 wide starts at -50 and so runs to
    // about 50.
    float x = -size.width / 2;
    const float y = size.height / 2;
    for (const JsonValue& character : characters) {
        const std::string text = character.stringOrEmpty();
        CCLabelTTF* label = CCLabelTTF::create(text.c_str(), "Helvetica", fontSize);
        if (!label)
            continue;
        label->setAnchorPoint(CCPoint(0.0f, 1.0f));
        label->setPosition(CCPoint(x, y));
        m_pLabelUsername->addChild(label);
        // Only ordinary characters are tinted black. Tinting multiplies the colours, so a coloured
        // emoji would come out as a black shape.
        if (text.size() <= 3)
            label->setColor(ccc3(0, 0, 0));
        // The width is cut to a whole number: a character 17.6 wide moves the next one by 17.
        x += static_cast<int>(label->getContentSize().width);
    }
    // The child labels stay when the text is emptied, so the name is not drawn twice.
    m_pLabelUsername->setString("");
}

void CMMain::hideNewBadge()
{
    if (m_pBadgeNew)
        m_pBadgeNew->setVisible(false);
}

void CMMain::addPlayerTip()
{
    // The tip shows by default: a missing setting reads as true.
    if (!CCUserDefault::sharedUserDefault()->getBoolForKey("show_player_tip", true) || !m_pLayerColorUsername)
        return;
    CCNode* host = m_pLayerColorUsername->getChildByTag(0);
    if (!host)
        return;
    CCHierarchiesSprite* tip =
        CCHierarchiesSprite::create("anim/player_tip.sprites", "anim/player_tip.hanims", nullptr, "anim/");
    if (!tip)
        return;
    CCHierarchiesAnimate* run = CCHierarchiesAnimate::create("run", tip->animation());
    // Without the "run" animation the tip is still added, standing still.
    if (run)
        tip->runAction(CCRepeatForever::create(run));
    // Cancels the content scale factor: at a factor of 2 the tip is drawn at half size.
    tip->setScale(1.0f / CCDirector::sharedDirector()->getContentScaleFactor());
    const CCSize size = host->getContentSize();
    tip->setPosition(CCPoint(size.width / 2, size.height / 2));
    // The negative z order draws the tip behind its host.
    host->addChild(tip, -1);
    // This blend only brightens: black adds nothing, and 0.5 over 0.5 gives 0.75 (0.5 + 0.5 *
    // 0.5).
    tip->setBlendFunc(ccBlendFunc {GL_ONE, GL_ONE_MINUS_SRC_COLOR});
}

// Finds a bound member by its exact layout name. The table is built anew at each call, so it holds
// the current pointers. Null means either an unknown name or a member the layout did not bind, and
// the caller cannot tell which.
CCNode* CMMain::memberNamed(const std::string& name) const
{
    const std::pair<const char*, CCNode*> members[] = {{"m_pButtonScale", m_pButtonScale},
        {"m_pButtonOptions", m_pButtonOptions}, {"m_pButtonStore", m_pButtonStore},
        {"m_pButtonMission", m_pButtonMission}, {"m_pButtonSamuri", m_pButtonSamuri},
        {"m_pButtonBag", m_pButtonBag}, {"m_pButtonAchievements", m_pButtonAchievements},
        {"m_pButtonVassal", m_pButtonVassal}, {"m_pButtonSocial", m_pButtonSocial},
        {"m_pButtonAnnouncement", m_pButtonAnnouncement}, {"m_pButtonFirstPurchase", m_pButtonFirstPurchase},
        {"m_pButtonPushReward", m_pButtonPushReward}, {"m_pButtonIllustration", m_pButtonIllustration},
        {"m_pButtonArena", m_pButtonArena}, {"m_pBadgeNew", m_pBadgeNew}, {"m_pRewardNew", m_pRewardNew},
        {"m_pAchievementNew", m_pAchievementNew}, {"m_pMissionNew", m_pMissionNew},
        {"m_pStoreNew", m_pStoreNew}, {"m_pBoardNew", m_pBoardNew}, {"m_pRankNew", m_pRankNew},
        {"m_pArenaNew", m_pArenaNew}, {"m_pSocialNew", m_pSocialNew}, {"m_pFeedBackNew", m_pFeedBackNew}};
    for (const auto& member : members)
        if (name == member.first)
            return member.second;
    return nullptr;
}
