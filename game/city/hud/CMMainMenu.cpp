// The main form's menu: its buttons' table (what each opens and how), a
// tap through its guard, the scrolling menu's pages and the map's zoom.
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

// ---- The menu's tables ----

// What a button of the menu does once its guard let the tap through.
enum class MenuAction {
    kFormPanel,  // opens its panel on the HUD, the form owning the layout
    kHudPanel,  // opens its panel on the HUD, the HUD owning the layout
    kScene,  // switches to another screen
    kZoom,  // zooms the city map in or out
};

// One row drives one button: menuButtonBindings turns its selector into a binding, and
// pressMenuButton reads the remaining fields as guard, sound, action and badge. The rows are
// positional initialisers, so a new or moved field here means changing each row of kMenuButtons in
// step.
struct CMMain::MenuButton {
    // Doubles as the row's key: openFeedbackReward finds its row by this text, so renaming a
    // selector has to be done there too.
    const char* selector;
    // A tap that ends a swipe across the menu's pages does nothing.
    bool ignoredAfterSwipe;
    // When set, a tap counts only while this button shows.
    CCControlButton* CMMain::*shownOnly;
    // Rows with false open without the click from pressMenuButton; the two store rows, for
    // example, stay silent here.
    bool click;
    MenuAction action;
    // Empty for kScene and kZoom rows, which do not reach openMenuPanel.
    const char* file;  // the panel's layout
    const char* className;  // the panel's class, whose loader it needs
    int zOrder, tag;  // the panel's place on the HUD
    // Read for kScene rows only; panel and zoom rows leave it 0.
    int scene;  // the screen switched to
    // The link call that sets the opened panel up; null for none.
    void (*setUp)(CCNode* panel);
    // The badge the button clears once it has acted; null for none.
    CCSprite* CMMain::*clearedBadge;
};

namespace {

// Runs as the setUp of the onButtonStoreLottery row. That row loads the same layout and class as
// onButtonStore, and this call on the loaded store, made before the store joins the HUD, is the
// difference between the two.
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

// ---- Buttons, scrolling menu and zoom ----

template <std::size_t Row> void CMMain::onMenuButton(CCObject* sender, unsigned int)
{
    // A button on the pages that a swipe across them started on stays shut,
    // whatever its row says: the finger meant the pages, not the button.
    if (pagesDragged() && liesOnPages(sender))
        return;
    // Row is a template argument, so each table row gets its own handler function. The handler
    // knows its row from its type and needs neither the sender nor a search by selector.
    pressMenuButton(kMenuButtons[Row]);
}

// Climbs from the sender through its parents until it meets the pages node or runs out of parents.
// A null sender, a sender that is not a node, or a form without pages gives false, and the tap
// then goes on to pressMenuButton.
bool CMMain::liesOnPages(CCObject* sender) const
{
    for (CCNode* node = dynamic_cast<CCNode*>(sender); node && m_pHPages; node = node->getParent())
        if (node == m_pHPages)
            return true;
    return false;
}

// Takes the row numbers as a pack and expands it into one entry per row, pairing
// kMenuButtons[Row].selector with onMenuButton<Row>. With rows 0 to 19 the result holds twenty
// entries in table order.
template <std::size_t... Row>
std::vector<PanelBindingEntry> CMMain::menuButtonBindings(std::index_sequence<Row...>)
{
    return {PANEL_CONTROL(CMMain, kMenuButtons[Row].selector, onMenuButton<Row>)...};
}

// Names the layout's members and selectors for this class and chains to the table of PanelBinding,
// so the base class's entries are kept. A member or button that the layout should fill or call
// needs an entry here.
const PanelBindingTable& CMMain::bindingTable()
{
    // Adding or removing a row stops the build here until the count is changed as well, which
    // makes a change in the table's length a deliberate one.
    static_assert(std::size(kMenuButtons) == 20, "the menu has twenty buttons");
    // A function-local static: the lambda runs on the first call and later calls return the same
    // table, so the entries must not depend on a particular form.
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
        // The menu's buttons follow the entries written by hand. Their handlers come from
        // kMenuButtons, so a new row is bound without another line here; onButtonScroll stays
        // apart because toggleScrollMenu takes no row.
        for (const PanelBindingEntry& button :
            menuButtonBindings(std::make_index_sequence<std::size(kMenuButtons)>()))
            entries.push_back(button);
        return entries;
    }());
    return table;
}

// Reads the pages' own moved flag and gives false when the form has no pages, so callers need no
// null check.
bool CMMain::pagesDragged() const
{
    return m_pHPages && m_pHPages->moved;
}

// Order matters: both guards come before the click, so a refused tap makes no sound and leaves the
// badge alone. It is also called directly by openFeedbackReward, which skips the sender check in
// onMenuButton but not the guards here.
void CMMain::pressMenuButton(const MenuButton& button)
{
    // Applies to the row wherever its button sits, while onMenuButton's check covers buttons on
    // the pages whatever the row says. A row with false, such as onButtonOptions, can thus still
    // act after a swipe if its button lies outside the pages.
    if (button.ignoredAfterSwipe && pagesDragged())
        return;
    if (button.shownOnly) {
        // The table holds a pointer to member, resolved here against this form. A button the
        // layout did not fill in counts as hidden, so the tap is dropped.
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
    // The badge is hidden after the action without looking at openMenuPanel's result. A tap on
    // onButtonIllustration, for example, opens the leaderboard layout and then hides m_pRankNew.
    if (button.clearedBadge)
        showNode(this->*button.clearedBadge, false);
}

// Loads the row's layout, sets the panel up and hangs it on the HUD, which is this form's parent.
// It gives null, with nothing added, when the form has no parent or the layout does not load.
CCNode* CMMain::openMenuPanel(const MenuButton& button)
{
    CCNode* hud = getParent();
    if (!hud)
        return nullptr;
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
    // The loader for the panel's class has to be in the library before the layout is read, because
    // the layout names that class and the library is what turns the name into an object.
    registerPanelLoader(library, button.className);
    // The owner is the object the layout is loaded for: the HUD in kHudPanel rows, this form in
    // the other panel rows. The cast to CCObject gives both branches of the conditional one common
    // type.
    CCObject* owner = button.action == MenuAction::kHudPanel ? static_cast<CCObject*>(hud) : this;
    CCNode* panel = loadCCBPanel(button.file, owner, library, nullptr);
    if (!panel)
        return nullptr;
    // Centring and setUp both come before addChild, so the panel already has its place and, for
    // the lottery row, its tab when it becomes part of the HUD.
    centerPanel(panel);
    if (button.setUp)
        button.setUp(panel);
    hud->addChild(panel, button.zOrder, button.tag);
    return panel;
}

// Goes by way of a TransitionScene that is told its destination before the fade of 0.01 seconds
// starts. If either object cannot be created, the current scene stays.
void CMMain::switchScene(int type)
{
    TransitionScene* next = TransitionScene::create();
    if (!next)
        return;
    next->setNextScene(type, -1);
    if (CCTransitionFade* fade = CCTransitionFade::create(0.01f, next, ccBLACK))
        CCDirector::sharedDirector()->replaceScene(fade);
}

// Opens the reward panel without a tap on its button. It goes through the table row, so file,
// class, z order and tag stay in one place; the selector is compared as text, not as a pointer.
void CMMain::openFeedbackReward(CCObject*, unsigned int)
{
    for (const MenuButton& button : kMenuButtons)
        if (std::string(button.selector) == "onButtonPushReward")
            pressMenuButton(button);
}

// The map belongs to the parent, reached through the MainFormHost interface. A form without a
// parent, or under one that does not implement it, gets null, which zoomMap checks.
CCNode* CMMain::cityMap() const
{
    MainFormHost* host = dynamic_cast<MainFormHost*>(getParent());
    return host ? host->cityMap() : nullptr;
}

void CMMain::setScalePicture(bool zoomedIn)
{
    if (!m_pButtonScale)
        return;
    // True picks the picture ending in 0 and false the one ending in 1. The frame is looked up by
    // name, so its sheet must already be in the cache; otherwise the button keeps its present
    // picture.
    CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(
        zoomedIn ? "programmable_scale_0.png" : "programmable_scale_1.png");
    if (!frame)
        return;
    // Both states get the same frame, so pressing the button does not bring back the picture of
    // the other zoom.
    m_pButtonScale->setStateBackgroundFrame(frame, Normal);
    m_pButtonScale->setStateBackgroundFrame(frame, Pressed);
}

// Decides the direction from the map's present scale, not from a stored flag: below kZoomThreshold
// it goes to kZoomedIn, at or above it to kZoomedOut. A scale changed by other means is therefore
// taken into account.
void CMMain::zoomMap()
{
    // Comes before setScalePicture, which finds its frames in this cache by name.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(kScaleSheet);
    CCNode* map = cityMap();
    if (!map)
        return;
    const bool zoomIn = map->getScale() < kZoomThreshold;
    // The picture changes at once to the target state, while the map takes kZoomSeconds to get
    // there.
    setScalePicture(zoomIn);
    map->runAction(CCScaleToPanZoom::create(kZoomSeconds, zoomIn ? kZoomedIn : kZoomedOut));
}

// Covers the six buttons listed, not the whole table; a button the layout left null is skipped.
void CMMain::setMenuButtonsEnabled(bool enabled)
{
    CCControlButton* buttons[] = {m_pButtonStore, m_pButtonMission, m_pButtonSamuri, m_pButtonBag,
        m_pButtonAchievements, m_pButtonSocial};
    for (CCControlButton* button : buttons)
        if (button)
            button->setEnabledState(enabled);
}

// Flips the menu and plays the matching timeline with the buttons disabled. From open,
// scrollMenuOpen becomes false, scrollMenuClosed true, the pages return to page 0 and
// closeScrollMenu runs; from closed, the two flags are reversed and openScrollMenu runs.
void CMMain::toggleScrollMenu(CCObject*)
{
    SndModule::sharedSndModule()->playEffect("sfx_scroll");
    setMenuButtonsEnabled(false);
    // Kept from before the flip, since the timeline, the closed flag and the page reset all depend
    // on the old state.
    const bool wasOpen = scrollMenuOpen;
    scrollMenuOpen = !scrollMenuOpen;
    const char* timeline = wasOpen ? "closeScrollMenu" : "openScrollMenu";
    scrollMenuClosed = wasOpen;
    if (wasOpen && m_pHPages)
        m_pHPages->setPage(0);
    // A negative id means the manager has no such timeline. Both branches end in the same
    // completion path, which is handed the timeline's name.
    if (mAnimationManager && mAnimationManager->sequenceIdNamed(timeline) >= 0)
        mAnimationManager->playSequenceNamed(timeline);
    else
        // Without the timeline (the form has left its scene) the buttons
        // would wait for ever.
        sequenceDidComplete(timeline);
}
