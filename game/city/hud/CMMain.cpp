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

bool CMMain::scrollMenuClosed = true;

namespace {

JsonValue& player()
{
    return DatModule::sharedDatModule()->_userDataServer;
}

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
    label->stopAllActions();
    label->runAction(CCLabelCountTo::create(CMMain::kCountUpSeconds, value));
}

// The reports of the ad-tracking service, each once per installation.
struct Milestone {
    int level;
    const char* key;
    int event;
};
const Milestone kMilestones[] = {{2, "isleveltwo", 1}, {5, "islevelfive", 2}, {10, "islevelten", 3}};

bool arenaEventOpen()
{
    DatModule* data = DatModule::sharedDatModule();
    return data->isEventOpen("3") || data->isEventOpen("4");
}

// The store marks its first page seen; until then its badge may show.
bool storeVisited()
{
    const JsonValue& page = DatModule::sharedDatModule()->_shopPage1;
    return page["_visited"].intOrZero() != 0;
}

bool achievementIsNew()
{
    const JsonValue& data = player();
    return data["new_achievement"].intOrZero() == 1;
}

double numberOf(const JsonValue& value)
{
    return value.holdsDouble() ? value.doubleOrZero() : value.intOrZero();
}

CCAction* bobbing()
{
    return CCRepeatForever::create(
        static_cast<CCActionInterval*>(CCSequence::create(CCMoveBy::create(0.35f, CCPoint(0.0f, 5.0f)),
            CCMoveBy::create(0.35f, CCPoint(0.0f, -5.0f)), nullptr)));
}

CCFiniteTimeAction* fadeInHoldOut(float hold)
{
    return CCSequence::create(
        CCFadeIn::create(0.5f), CCDelayTime::create(hold), CCFadeOut::create(0.5f), nullptr);
}

const char* const kPopupSheet = "anim/icontanchu.sprites";
const char* const kPopupAnimation = "anim/icontanchu.hanims";
const char* const kScaleSheet = "ui/programmable.plist";
const int kCashEffectTag = 125;

}  // namespace

// ---- The menu's tables ----

// What a button of the menu does once its guard let the tap through.
enum class MenuAction {
    kFormPanel,  // opens its panel on the HUD, the form owning the layout
    kHudPanel,  // opens its panel on the HUD, the HUD owning the layout
    kScene,  // switches to another screen
    kZoom,  // zooms the city map in or out
};

struct CMMain::MenuButton {
    const char* selector;
    // A tap that ends a swipe across the menu's pages does nothing.
    bool ignoredAfterSwipe;
    // When set, a tap counts only while this button shows.
    CCControlButton* CMMain::*shownOnly;
    bool click;
    MenuAction action;
    const char* file;  // the panel's layout
    const char* className;  // the panel's class, whose loader it needs
    int zOrder, tag;  // the panel's place on the HUD
    int scene;  // the screen switched to
    // The link call that sets the opened panel up; null for none.
    void (*setUp)(CCNode* panel);
    // The badge the button clears once it has acted; null for none.
    CCSprite* CMMain::*clearedBadge;
};

namespace {

void openStoreLottery(CCNode* store)
{
    ShopLinks::get().setStoreTab(store, 2);
}

}  // namespace

// clang-format off
const CMMain::MenuButton CMMain::kMenuButtons[] = {
    // selector, after swipe, shown only, click, action, file, class, z, tag, scene, set up, cleared badge
    {"onButtonIllustration", false, nullptr, true, MenuAction::kFormPanel, "menu_leaderboard.ccbi", "CMLeaderboard", 1, 1, 0, nullptr, &CMMain::m_pRankNew},
    {"onButtonSamuri", true, nullptr, true, MenuAction::kHudPanel, "menu_samuri_list.ccbi", "MSamuriList", kOpenedPanelZOrder, kOpenedPanelTag, 0, nullptr, nullptr},
    {"onButtonStore", true, nullptr, false, MenuAction::kFormPanel, "menu_store.ccbi", "CMStore", 1, 1, 0, nullptr, nullptr},
    {"onButtonStoreLottery", true, nullptr, false, MenuAction::kFormPanel, "menu_store.ccbi", "CMStore", 1, 1, 0, openStoreLottery, nullptr},
    {"onButtonInfo", false, nullptr, true, MenuAction::kScene, "", "", 0, 0, TransitionScene::kSceneInfo, nullptr, nullptr},
    {"onButtonLevel", true, nullptr, true, MenuAction::kHudPanel, "menu_level_list.ccbi", "CMLevelList", kOpenedPanelZOrder, kOpenedPanelTag, 0, nullptr, nullptr},
    {"onButtonLab", true, nullptr, true, MenuAction::kFormPanel, "menu_achievement.ccbi", "CMAchievement", 1000, 1000, 0, nullptr, nullptr},
    {"onButtonBag", true, nullptr, true, MenuAction::kHudPanel, "menu_bag.ccbi", "CMBag", kOpenedPanelZOrder, kOpenedPanelTag, 0, nullptr, nullptr},
    {"onButtonSocial", true, &CMMain::m_pButtonSocial, true, MenuAction::kHudPanel, "menu_friend_list.ccbi", "CMFriendList", kOpenedPanelZOrder, kOpenedPanelTag, 0, nullptr, &CMMain::m_pSocialNew},
    {"onButtonOptions", false, nullptr, true, MenuAction::kHudPanel, "menu_options.ccbi", "CMOptions", kOpenedPanelZOrder, kOpenedPanelTag, 0, nullptr, nullptr},
    {"onButtonArena", false, nullptr, true, MenuAction::kScene, "", "", 0, 0, TransitionScene::kSceneArena, nullptr, nullptr},
    {"onButtonMessage", false, nullptr, true, MenuAction::kHudPanel, "menu_message.ccbi", "CMMessage", kOpenedPanelZOrder, kOpenedPanelTag, 0, nullptr, nullptr},
    {"onButtonBook", false, nullptr, true, MenuAction::kHudPanel, "menu_illustration.ccbi", "CMIllustration", kOpenedPanelZOrder, kOpenedPanelTag, 0, nullptr, nullptr},
    {"onButtonBagReward", false, nullptr, true, MenuAction::kHudPanel, "menu_bag_reward.ccbi", "CMBagReward", kOpenedPanelZOrder, kOpenedPanelTag, 0, nullptr, nullptr},
    {"onButtonScale", false, nullptr, true, MenuAction::kZoom, "", "", 0, 0, 0, nullptr, nullptr},
    {"onButtonAnnouncement", false, nullptr, false, MenuAction::kFormPanel, "menu_announcement.ccbi", "Announcement", 1000, 1000, 0, nullptr, nullptr},
    {"onButtonVassal", true, nullptr, true, MenuAction::kHudPanel, "menu_vassal.ccbi", "MVassal", kOpenedPanelZOrder, kOpenedPanelTag, 0, nullptr, nullptr},
    {"onButtonPushReward", false, nullptr, false, MenuAction::kFormPanel, "menu_feedback_reward.ccbi", "CMFeedbackReward", 1000, 1000, 0, nullptr, nullptr},
    {"onButtonFirstPurchase", false, nullptr, false, MenuAction::kFormPanel, "menu_first_purchase.ccbi", "CMFirstPurchase", 1000, 1000, 0, nullptr, nullptr},
    {"onButtonFormation", true, nullptr, true, MenuAction::kFormPanel, "menu_form.ccbi", "MHqFormation", 1000, 1000, 0, nullptr, nullptr},
};
// clang-format on

struct CMMain::Unlock {
    int level;  // the headquarters' level from which the button shows
    CCControlButton* CMMain::*button;
    CCSprite* CMMain::*badge;  // shown with the unlock
    bool placesBadge;  // puts the badge on the button's corner
    bool showsArenaEventTag;  // with the button, while an arena event is open
    bool opensSecondPage;  // opens the menu and turns it to its second page
};

const CMMain::Unlock CMMain::kUnlocks[] = {
    {3, &CMMain::m_pButtonIllustration, &CMMain::m_pRankNew, false, false, false},
    {kArenaOpensAtHqLevel, &CMMain::m_pButtonArena, &CMMain::m_pArenaNew, false, true, false},
    {6, &CMMain::m_pButtonSocial, &CMMain::m_pSocialNew, true, false, true},
};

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
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(kScaleSheet);
        setScalePicture(map->getScale() >= kZoomThreshold);
    }
    addPlayerTip();
    showEnteringBadges();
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
    const std::string name = sequenceName ? sequenceName : "";
    if (name == "closeScrollMenu") {
        showNode(m_pAchievementNew, false);
        showNode(m_pMissionNew, false);
        showNode(m_pStoreNew, false);
    } else if (name == "openScrollMenu") {
        showOpeningBadges();
    }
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
        const float extra = CCDirector::sharedDirector()->getWinSize().width - 960.0f / scale;
        m_pButtonOptions->setPositionX(m_pButtonOptions->getPositionX() + extra * 0.4f);
    }

    CCNode* bobbers[] = {m_pBadgeNew, m_pRewardNew, m_pBoardNew, m_pRankNew, m_pArenaNew, m_pFeedBackNew};
    for (CCNode* badge : bobbers)
        if (badge)
            badge->runAction(bobbing());

    DatModule* data = DatModule::sharedDatModule();
    showNode(m_pBadgeNew, data->getUnreadMessageCount() != 0);
    showNode(m_pArenaEventTag, arenaEventOpen());
    if (hqLevel() > 0)
        updateMenuButtons();
}

void CMMain::refresh(bool initial)
{
    const int gold = playerFigure("gold");
    if (initial) {
        setNumber(m_pLabelGold, gold);
    } else if (m_pLabelGold) {
        m_pLabelGold->stopAllActions();
        const int old = std::atoi(m_pLabelGold->getString());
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
    if (tutorialProgress() < 11) {
        showNode(m_pBoardNew, false);
        showNode(m_pFeedBackNew, false);
    } else {
        updateBoardBadge();
        updateFeedbackBadge();
    }
    if (m_pStoreNew) {
        if (!storeVisited() && m_pButtonStore && m_pButtonStore->isEnabledState() &&
            DatModule::sharedDatModule()->isEventOpen("1")) {
            m_pStoreNew->setVisible(true);
            placeBadge(m_pStoreNew, m_pButtonStore);
        } else {
            m_pStoreNew->setVisible(false);
        }
    }
    if (playerFigure("is_buy_gold") == 1)
        removeFirstPurchase();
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
        if (level != milestone.level || defaults->getBoolForKey(milestone.key, false))
            continue;
        defaults->setBoolForKey(milestone.key, true);
        defaults->flush();
        trackCpaCustomEvent(milestone.event);
    }
}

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
    while (m_pLabelUsername->getContentSize().width > limit &&
        m_pLabelUsername->getFontSize() > kUsernameSmallestFont) {
        const float smaller = m_pLabelUsername->getFontSize() - kUsernameFontStep;
        m_pLabelUsername->setFontSize(smaller > kUsernameSmallestFont ? smaller : kUsernameSmallestFont);
    }

    JsonBox::JsonArray characters;
    splitUtf8Chars(name, characters);
    bool wide = false;
    for (const JsonValue& character : characters)
        wide = wide || character.stringOrEmpty().size() > 3;
    if (!wide)
        return;

    // The label's font has no glyphs above three bytes; one label per
    // character lets the system font draw those.
    const CCSize size = m_pLabelUsername->getContentSize();
    const float fontSize = m_pLabelUsername->getFontSize();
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
        if (text.size() <= 3)
            label->setColor(ccc3(0, 0, 0));
        x += static_cast<int>(label->getContentSize().width);
    }
    m_pLabelUsername->setString("");
}

void CMMain::hideNewBadge()
{
    if (m_pBadgeNew)
        m_pBadgeNew->setVisible(false);
}

void CMMain::addPlayerTip()
{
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
    if (run)
        tip->runAction(CCRepeatForever::create(run));
    tip->setScale(1.0f / CCDirector::sharedDirector()->getContentScaleFactor());
    const CCSize size = host->getContentSize();
    tip->setPosition(CCPoint(size.width / 2, size.height / 2));
    host->addChild(tip, -1);
    tip->setBlendFunc(ccBlendFunc {GL_ONE, GL_ONE_MINUS_SRC_COLOR});
}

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

// ---- Buttons, scrolling menu and zoom ----

template <std::size_t Row> void CMMain::onMenuButton(CCObject* sender, unsigned int)
{
    // A button on the pages that a swipe across them started on stays shut,
    // whatever its row says: the finger meant the pages, not the button.
    if (pagesDragged() && liesOnPages(sender))
        return;
    pressMenuButton(kMenuButtons[Row]);
}

bool CMMain::liesOnPages(CCObject* sender) const
{
    for (CCNode* node = dynamic_cast<CCNode*>(sender); node && m_pHPages; node = node->getParent())
        if (node == m_pHPages)
            return true;
    return false;
}

template <std::size_t... Row>
std::vector<PanelBindingEntry> CMMain::menuButtonBindings(std::index_sequence<Row...>)
{
    return {PANEL_CONTROL(CMMain, kMenuButtons[Row].selector, onMenuButton<Row>)...};
}

const PanelBindingTable& CMMain::bindingTable()
{
    static_assert(std::size(kMenuButtons) == 20, "the menu has twenty buttons");
    static const PanelBindingTable table("CMMain", &PanelBinding::bindingTable(), [] {
        std::vector<PanelBindingEntry> entries = {PANEL_MEMBER(CMMain, m_pLabelUsername),
            PANEL_MEMBER(CMMain, m_pLabelLevel), PANEL_MEMBER(CMMain, m_pLabelCoin),
            PANEL_MEMBER(CMMain, m_pLabelGold), PANEL_MEMBER(CMMain, m_pLabelPopulation),
            PANEL_MEMBER(CMMain, m_pLabelKizuna), PANEL_MEMBER(CMMain, m_pLabelMsgNum),
            PANEL_MEMBER(CMMain, m_pLabelMagLens), PANEL_MEMBER(CMMain, m_pSpriteCoin),
            PANEL_MEMBER(CMMain, m_pSpriteKizuna), PANEL_MEMBER(CMMain, m_pSpriteGold),
            PANEL_MEMBER(CMMain, m_pSpritePopulation), PANEL_MEMBER(CMMain, m_pLayerColorUsername),
            PANEL_MEMBER(CMMain, m_pNodeBoardcast), PANEL_MEMBER(CMMain, m_pHPages),
            PANEL_MEMBER(CMMain, m_pButtonScale), PANEL_MEMBER(CMMain, m_pButtonOptions),
            PANEL_MEMBER(CMMain, m_pButtonStore), PANEL_MEMBER(CMMain, m_pButtonMission),
            PANEL_MEMBER(CMMain, m_pButtonSamuri), PANEL_MEMBER(CMMain, m_pButtonBag),
            PANEL_MEMBER(CMMain, m_pButtonAchievements), PANEL_MEMBER(CMMain, m_pButtonVassal),
            PANEL_MEMBER(CMMain, m_pButtonSocial), PANEL_MEMBER(CMMain, m_pButtonAnnouncement),
            PANEL_MEMBER(CMMain, m_pButtonFirstPurchase), PANEL_MEMBER(CMMain, m_pButtonPushReward),
            PANEL_MEMBER(CMMain, m_pButtonIllustration), PANEL_MEMBER(CMMain, m_pButtonArena),
            PANEL_MEMBER(CMMain, m_pNodeAnnouncement), PANEL_MEMBER(CMMain, m_pArenaEventTag),
            PANEL_MEMBER(CMMain, m_pBadgeNew), PANEL_MEMBER(CMMain, m_pRewardNew),
            PANEL_MEMBER(CMMain, m_pAchievementNew), PANEL_MEMBER(CMMain, m_pMissionNew),
            PANEL_MEMBER(CMMain, m_pStoreNew), PANEL_MEMBER(CMMain, m_pBoardNew),
            PANEL_MEMBER(CMMain, m_pRankNew), PANEL_MEMBER(CMMain, m_pArenaNew),
            PANEL_MEMBER(CMMain, m_pSocialNew), PANEL_MEMBER(CMMain, m_pFeedBackNew),
            PANEL_MENU(CMMain, "onButtonScroll", toggleScrollMenu)};
        for (const PanelBindingEntry& button :
            menuButtonBindings(std::make_index_sequence<std::size(kMenuButtons)>()))
            entries.push_back(button);
        return entries;
    }());
    return table;
}

bool CMMain::pagesDragged() const
{
    return m_pHPages && m_pHPages->moved;
}

void CMMain::pressMenuButton(const MenuButton& button)
{
    if (button.ignoredAfterSwipe && pagesDragged())
        return;
    if (button.shownOnly) {
        CCControlButton* shown = this->*button.shownOnly;
        if (!shown || !shown->isVisible())
            return;
    }
    if (button.click)
        playClickSound();
    switch (button.action) {
    case MenuAction::kFormPanel:
    case MenuAction::kHudPanel:
        openMenuPanel(button);
        break;
    case MenuAction::kScene:
        switchScene(button.scene);
        break;
    case MenuAction::kZoom:
        zoomMap();
        break;
    }
    if (button.clearedBadge)
        showNode(this->*button.clearedBadge, false);
}

CCNode* CMMain::openMenuPanel(const MenuButton& button)
{
    CCNode* hud = getParent();
    if (!hud)
        return nullptr;
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
    registerPanelLoader(library, button.className);
    CCObject* owner = button.action == MenuAction::kHudPanel ? static_cast<CCObject*>(hud) : this;
    CCNode* panel = loadCCBPanel(button.file, owner, library, nullptr);
    if (!panel)
        return nullptr;
    centerPanel(panel);
    if (button.setUp)
        button.setUp(panel);
    hud->addChild(panel, button.zOrder, button.tag);
    return panel;
}

void CMMain::switchScene(int type)
{
    TransitionScene* next = TransitionScene::create();
    if (!next)
        return;
    next->setNextScene(type, -1);
    if (CCTransitionFade* fade = CCTransitionFade::create(0.01f, next, ccBLACK))
        CCDirector::sharedDirector()->replaceScene(fade);
}

void CMMain::openFeedbackReward(CCObject*, unsigned int)
{
    for (const MenuButton& button : kMenuButtons)
        if (std::string(button.selector) == "onButtonPushReward")
            pressMenuButton(button);
}

CCNode* CMMain::cityMap() const
{
    MainFormHost* host = dynamic_cast<MainFormHost*>(getParent());
    return host ? host->cityMap() : nullptr;
}

void CMMain::setScalePicture(bool zoomedIn)
{
    if (!m_pButtonScale)
        return;
    CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(
        zoomedIn ? "programmable_scale_0.png" : "programmable_scale_1.png");
    if (!frame)
        return;
    m_pButtonScale->setStateBackgroundFrame(frame, Normal);
    m_pButtonScale->setStateBackgroundFrame(frame, Pressed);
}

void CMMain::zoomMap()
{
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(kScaleSheet);
    CCNode* map = cityMap();
    if (!map)
        return;
    const bool zoomIn = map->getScale() < kZoomThreshold;
    setScalePicture(zoomIn);
    map->runAction(CCScaleToPanZoom::create(kZoomSeconds, zoomIn ? kZoomedIn : kZoomedOut));
}

void CMMain::setMenuButtonsEnabled(bool enabled)
{
    CCControlButton* buttons[] = {m_pButtonStore, m_pButtonMission, m_pButtonSamuri, m_pButtonBag,
        m_pButtonAchievements, m_pButtonSocial};
    for (CCControlButton* button : buttons)
        if (button)
            button->setEnabledState(enabled);
}

void CMMain::toggleScrollMenu(CCObject*)
{
    SndModule::sharedSndModule()->playEffect("sfx_scroll");
    setMenuButtonsEnabled(false);
    const bool wasOpen = scrollMenuOpen;
    scrollMenuOpen = !scrollMenuOpen;
    const char* timeline = wasOpen ? "closeScrollMenu" : "openScrollMenu";
    scrollMenuClosed = wasOpen;
    if (wasOpen && m_pHPages)
        m_pHPages->setPage(0);
    if (mAnimationManager && mAnimationManager->sequenceIdNamed(timeline) >= 0)
        mAnimationManager->playSequenceNamed(timeline);
    else
        // Without the timeline (the form has left its scene) the buttons
        // would wait for ever.
        sequenceDidComplete(timeline);
}

// ---- Badges and unlocks ----

void CMMain::placeBadge(CCNode* badge, CCNode* button)
{
    if (!badge || !button)
        return;
    badge->stopAllActions();
    badge->setPosition(
        CCPoint(button->getPositionX() - button->getContentSize().width / 3.0f, button->getPositionY()));
    badge->runAction(bobbing());
}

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
    showNode(m_pAchievementNew, data["task"]["is_new"].intOrZero() == 1 || achievementIsNew());
}

void CMMain::updateBoardBadge()
{
    const JsonValue& data = player();
    showNode(m_pBoardNew, data["new_board"].intOrZero() != 2);
}

void CMMain::updateFeedbackBadge()
{
    const JsonValue& rewards = DatModule::sharedDatModule()->_singIn;
    const JsonValue& data = player();
    const JsonValue& taken = data["upgrade"];
    const int level = hqLevel();
    bool pending = false;
    for (const JsonValue& row : rewards["base"]["sing"]["up"].arrayOrEmpty()) {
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
    if (!m_pButtonFirstPurchase || !m_pButtonFirstPurchase->getParent())
        return;
    m_pButtonFirstPurchase->getParent()->removeChildByTag(kCashEffectTag, true);
    m_pButtonFirstPurchase->removeFromParentAndCleanup(true);
}

void CMMain::playCashEffect()
{
    if (!cashEffectsView || !m_pButtonFirstPurchase)
        return;
    const CCPoint at(m_pButtonFirstPurchase->getPositionX() - 8.0f / contentScale(),
        m_pButtonFirstPurchase->getPositionY());
    cashEffectsView->playEffect("fx_cash", at, 1, "run", 1, 1.0f, 0, 0.0f);
}

void CMMain::updateMenuButtons()
{
    CCNode* hidden[] = {m_pNodeAnnouncement, m_pButtonFirstPurchase, m_pButtonIllustration, m_pButtonArena,
        m_pArenaEventTag, m_pButtonSocial, m_pButtonPushReward};
    for (CCNode* node : hidden)
        showNode(node, false);

    const int progress = tutorialProgress();
    if (progress < 10 || introPlayed)
        return;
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
                cashEffectsView->retain();
                host->addChild(cashEffectsView, kCashEffectTag, kCashEffectTag);
            }
        }
        playCashEffect();
    }

    const int level = hqLevel();
    for (const Unlock& unlock : kUnlocks) {
        showNode(this->*unlock.button, level >= unlock.level);
        if (unlock.showsArenaEventTag)
            showNode(m_pArenaEventTag, level >= unlock.level && arenaEventOpen());
    }
}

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
    if (!cashEffectsView && m_pButtonFirstPurchase->getParent()) {
        cashEffectsView = NUIEffectsView::create(m_pButtonFirstPurchase->getParent());
        if (cashEffectsView)
            cashEffectsView->retain();
    }
    playCashEffect();
}

template <std::size_t Row> void CMMain::onUnlockTimer(float)
{
    unscheduleTimer(CC_TIMER_HANDLER(CMMain::onUnlockTimer<Row>));
    playUnlock(kUnlocks[Row]);
}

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
    for (const Unlock& unlock : kUnlocks)
        if (this->*unlock.button == button && level < unlock.level)
            return unlock.level;
    if (!button || !m_pHPages || level >= kSecondPageLevel)
        return 0;
    bool onPages = false;
    for (const CCNode* n = button; n && !onPages; n = n->getParent())
        onPages = n == m_pHPages;
    if (!onPages)
        return 0;
    // The first page is the one the view shows while it cannot turn: its
    // width of the content, from the content's left edge.
    CCNode* content = m_pHPages->getChildByTag(0);
    if (!content)
        return 0;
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
    if (unlock.opensSecondPage && !scrollMenuOpen)
        toggleScrollMenu();
    popAndBounce(button);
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
    CCHierarchiesAnimate* run = CCHierarchiesAnimate::create("run", popup->animation());
    if (!run)
        return;
    popup->setScale(1.0f / contentScale());
    const CCSize size = node->getContentSize();
    popup->setPosition(CCPoint(size.width / 2, size.height / 2));
    popup->setBlendFunc(ccBlendFunc {GL_ONE, GL_ONE_MINUS_SRC_COLOR});
    node->addChild(popup);
    popup->runAction(CCSequence::create(run, CCRemove::create(), nullptr));
}

// ---- Broadcast line ----

void CMMain::showNextBroadcast(float)
{
    DatModule* data = DatModule::sharedDatModule();
    if (!m_pNodeBoardcast || m_pNodeBoardcast->isVisible())
        return;
    JsonBox::JsonArray queue = data->_broadcastList.arrayOrEmpty();
    if (queue.empty())
        return;
    const std::string text = data->formatBroadcastText(queue.front()["content"]);
    queue.erase(queue.begin());
    data->_broadcastList = JsonValue(std::move(queue));

    CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(m_pNodeBoardcast->getChildByTag(0));
    CCNode* bar = m_pNodeBoardcast->getChildByTag(1);
    if (!label || !bar || scrollingLabel)
        return;
    m_pNodeBoardcast->setVisible(true);
    label->setString(text.c_str());

    const CCPoint home = label->getPosition();
    const float labelWidth = label->getContentSize().width;
    const float visibleWidth = bar->getContentSize().width - 150.0f / contentScale();
    const float height = bar->getContentSize().height;
    float seconds = 5.0f;
    if (labelWidth < visibleWidth) {
        CCArray* children = m_pNodeBoardcast->getChildren();
        for (unsigned int i = 0; children && i < children->count(); ++i)
            static_cast<CCNode*>(children->objectAtIndex(i))->runAction(fadeInHoldOut(seconds));
    } else {
        MarqueeLayer* clip = MarqueeLayer::create(CCSize(visibleWidth, height));
        if (!clip)
            return;
        clip->setAnchorPoint(CCPoint(0.0f, 0.0f));
        clip->setPosition(CCPoint(home.x - visibleWidth / 2, home.y - height / 2));
        m_pNodeBoardcast->addChild(clip);

        label->retain();
        scrollingLabel = label;
        scrollingLabelHome = home;
        label->removeFromParentAndCleanup(false);
        label->setAnchorPoint(CCPoint(0.0f, 0.5f));
        label->setPosition(CCPoint(visibleWidth / 2, height / 2));
        clip->addChild(label);

        seconds = std::ceil(labelWidth / kBroadcastSpeed);
        bar->runAction(fadeInHoldOut(seconds));
        label->runAction(CCSequence::create(CCFadeIn::create(0.5f),
            CCMoveBy::create(seconds, CCPoint(-labelWidth, 0.0f)), CCFadeOut::create(0.5f),
            CCCallFunc::create(this, CC_CALLFUNC_HANDLER(CMMain::onBroadcastScrolled)), nullptr));
    }
    m_pNodeBoardcast->runAction(
        CCSequence::create(CCDelayTime::create(seconds + 2.0f), CCHide::create(), nullptr));
}

void CMMain::onBroadcastScrolled()
{
    CCLabelTTF* label = scrollingLabel;
    if (!label)
        return;
    scrollingLabel = nullptr;
    if (CCNode* clip = label->getParent())
        if (m_pNodeBoardcast && clip->getParent() == m_pNodeBoardcast)
            m_pNodeBoardcast->removeChild(clip, true);
    label->removeFromParentAndCleanup(true);
    label->setPosition(scrollingLabelHome);
    label->setAnchorPoint(CCPoint(0.5f, 0.5f));
    if (m_pNodeBoardcast)
        m_pNodeBoardcast->addChild(label, 0, 0);
    label->release();
}

void CMMain::checkBackendBroadcast(float)
{
    const JsonValue broadcast = DatModule::sharedDatModule()->_backendBroadcast;
    if (!broadcast.holdsObject())
        return;
    ccTimeValue now {};
    ccGetTimeOfDay(&now, nullptr);
    if (numberOf(broadcast["end_time"]) - static_cast<double>(now.tv_sec) < 1.0)
        return;
    float rate = static_cast<float>(numberOf(broadcast["rate"]));
    if (rate < kBackendBroadcastFloor)
        rate = kBackendBroadcastFloor;
    const float elapsed = static_cast<float>(ccTimeDifference(lastBackendBroadcastTime, now));
    if (elapsed <= backendBroadcastGap)
        return;
    scheduleTimerOnce(CC_TIMER_HANDLER(CMMain::queueBackendBroadcast), rate);
    const std::string message = broadcast["message"].stringOrEmpty();
    CCLabelTTF* measure = CCLabelTTF::create(message.c_str(), "Helvetica", 20.0f);
    const float width = measure ? measure->getContentSize().width : 0.0f;
    backendBroadcastGap = rate + std::ceil(width / kBroadcastSpeed);
    lastBackendBroadcastTime = now;
}

void CMMain::queueBackendBroadcast(float)
{
    const JsonValue broadcast = DatModule::sharedDatModule()->_backendBroadcast;
    if (!broadcast.holdsObject())
        return;
    JsonValue entry = JsonValue::parseString("{}");
    entry["content"] = broadcast["message"];
    JsonBox::JsonArray one;
    one.push_back(entry);
    DatModule::sharedDatModule()->addNewBroadcasts(one);
}
