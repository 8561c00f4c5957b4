#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/CCHandlers.h"
#include "engine/base/CCTime.h"
#include "engine/layout/CCBAnimationManager.h"
#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/city/hud/HudInterfaces.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCAction;
class CCLabelTTF;
class CCSprite;
namespace extension {
class CCControlButton;
}  // namespace extension
}  // namespace engine
class HGHPages;
class NUIEffectsView;

// The city's main form, root of "hud_c.ccbi": the player's name, level and
// counters, the scrolling menu of buttons, their "new" badges and the
// broadcast line. The city HUD holds it under tag 100.
class CMMain : public engine::CCLayer,
               public PanelBinding,
               public engine::extension::CCNodeLoaderListener,
               public engine::extension::CCBAnimationManagerDelegate,
               public MainFormUnlocks {
public:
    PANEL_BINDINGS_DECLARE(CMMain)

    CMMain() = default;
    ~CMMain() override;
    static CMMain* create();

    void onSceneEnter() override;
    void onSceneEnterTransitionDone() override;
    void onSceneExit() override;
    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchMoved(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchEnded(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchCancelled(engine::CCTouch* touch, engine::CCEvent* event) override;
    bool init() override;
    void sequenceDidComplete(const char* sequenceName) override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    // The timelines of the form's file, handed over by the HUD that read it
    // (retained); the form hears when a timeline completes.
    void setAnimationManager(engine::extension::CCBAnimationManager* manager);
    engine::extension::CCBAnimationManager* getAnimationManager() const { return mAnimationManager; }

    // Shows the player's current figures. The first time (`initial`) sets
    // them at once; later ones count up over 1.5 s and report gold gained or
    // spent to the game analytics.
    void refresh(bool initial);
    // Fits the player's name into the name label.
    void layoutUsername();
    void hideNewBadge();

    // Slides the menu of buttons closed or open. Six of its buttons ignore
    // taps until the timeline has run.
    void toggleScrollMenu(engine::CCObject* sender = nullptr);
    // What the push-reward button does.
    void openFeedbackReward(engine::CCObject* sender = nullptr, unsigned int event = 0);

    // Puts `badge` on the corner of `button` and bobs it there for ever.
    void placeBadge(engine::CCNode* badge, engine::CCNode* button);
    // Shows the menu's buttons the tutorial and the headquarters' level
    // have opened; after the tutorial, introduces them once per form.
    void updateMenuButtons();
    // Shows the button that the headquarters' level `level` opens with a
    // pop-up, `delay` seconds from now; false when that level opens none.
    bool unlockButton(int level, float delay) override;
    // The same for each button the headquarters' level opens, by name.
    void unlockIllustrationButton(float delay);
    void unlockArenaButton(float delay);
    void unlockSocialButton(float delay);
    // Whether the headquarters' level `level` opens a button of the menu.
    static bool hasUnlockAt(int level);
    // The headquarters' level from which the player can reach `button`: the
    // level that shows it, or the one that lets the menu turn to its second
    // page; 0 when the player can reach it now.
    int levelToReach(const engine::CCNode* button) const;
    // Plays the hierarchical animation of those files once on `node`'s
    // centre.
    void playIconPopup(engine::CCNode* node, const char* sheetFile, const char* animationFile);

    // Timers, scheduled on entering the scene.
    void updateAchievementBadge(float dt);
    void showNextBroadcast(float dt);
    void checkBackendBroadcast(float dt);
    void queueBackendBroadcast(float dt);

    engine::CCLabelTTF* getLabelUsername() const { return m_pLabelUsername; }
    engine::CCLabelTTF* getLabelLevel() const { return m_pLabelLevel; }
    engine::CCLabelTTF* getLabelCoin() const { return m_pLabelCoin; }
    engine::CCLabelTTF* getLabelGold() const { return m_pLabelGold; }
    engine::CCLabelTTF* getLabelPopulation() const { return m_pLabelPopulation; }
    engine::CCLabelTTF* getLabelKizuna() const { return m_pLabelKizuna; }
    engine::CCSprite* getBadgeNew() const { return m_pBadgeNew; }
    engine::CCLayerColor* getLayerColorUsername() const { return m_pLayerColorUsername; }
    bool isScrollMenuOpen() const { return scrollMenuOpen; }
    bool wasRoleInfoSent() const { return roleInfoSent; }
    bool wasIntroPlayed() const { return introPlayed; }
    HGHPages* getPages() const { return m_pHPages; }
    engine::CCNode* getNodeBoardcast() const { return m_pNodeBoardcast; }
    engine::CCNode* getNodeAnnouncement() const { return m_pNodeAnnouncement; }
    engine::CCNode* getArenaEventTag() const { return m_pArenaEventTag; }
    NUIEffectsView* getCashEffectsView() const { return cashEffectsView; }
    float getBackendBroadcastGap() const { return backendBroadcastGap; }
    // A button or badge of the layout by its member name; null for any other
    // name.
    engine::CCNode* memberNamed(const std::string& name) const;

    // Remembers, across city entries, that the player left the menu closed.
    static bool scrollMenuClosed;

    // The name label may not grow wider than this (points at content scale 1).
    static constexpr float kUsernameWidth = 140.0f;
    static constexpr float kUsernameFontStep = 3.0f;
    // Below this a name is unreadable anyway: the fitting stops there.
    static constexpr float kUsernameSmallestFont = 6.0f;
    static constexpr float kCountUpSeconds = 1.5f;
    // Map scales of the zoom button: below the threshold it zooms in.
    static constexpr float kZoomThreshold = 0.6f;
    static constexpr float kZoomedIn = 0.85f;
    static constexpr float kZoomedOut = 0.555f;
    static constexpr float kZoomSeconds = 0.1f;
    // Broadcasts scroll at this many points a second.
    static constexpr float kBroadcastSpeed = 30.0f;
    // From this headquarters' level the menu turns to its second page.
    static constexpr int kSecondPageLevel = 6;
    // The backend broadcast is never repeated more often than this.
    static constexpr float kBackendBroadcastFloor = 30.0f;

private:
    // What the form's files share (CMMain.cpp; the menu in CMMainMenu.cpp,
    // the badges and unlocks in CMMainBadges.cpp, the broadcast line in
    // CMMainBroadcast.cpp): the player's record as the server sent it, the
    // states its badges show, a badge's bob, the sheet of the zoom's picture.
    static JsonBox::JsonValue& player();
    static bool arenaEventOpen();
    // The store marks its first page seen; until then its badge may show.
    static bool storeVisited();
    static bool achievementIsNew();
    static engine::CCAction* bobbing();
    static constexpr const char* kScaleSheet = "ui/programmable.plist";

    // The menu's twenty buttons, one row each: what guards a tap, whether it
    // clicks, what it opens and how (CMMainMenu.cpp). Every button's selector
    // calls one handler with its row.
    struct MenuButton;
    static const MenuButton kMenuButtons[];
    // The buttons the headquarters' level opens, one row each.
    struct Unlock;
    static const Unlock kUnlocks[];

    template <std::size_t Row> void onMenuButton(engine::CCObject* sender, unsigned int event);
    template <std::size_t... Row>
    static std::vector<PanelBindingEntry> menuButtonBindings(std::index_sequence<Row...>);
    void pressMenuButton(const MenuButton& button);
    template <std::size_t Row> void onUnlockTimer(float dt);
    template <std::size_t... Row>
    static engine::CCTimerHandler unlockTimer(std::size_t row, std::index_sequence<Row...>);
    void playUnlock(const Unlock& unlock);
    void unlockButtonOf(engine::extension::CCControlButton* CMMain::*button, float delay);
    void zoomMap();

    bool pagesDragged() const;
    // Whether `sender` is a node on the menu's pages.
    bool liesOnPages(engine::CCObject* sender) const;
    engine::CCNode* openMenuPanel(const MenuButton& button);
    void switchScene(int type);
    engine::CCNode* cityMap() const;
    void setScalePicture(bool zoomedIn);
    void setMenuButtonsEnabled(bool enabled);

    void onIntroAnnouncement(float dt);
    void onIntroPushReward(float dt);
    void onIntroFirstPurchase(float dt);
    void popAndBounce(engine::CCNode* node);
    void playCashEffect();
    void removeFirstPurchase();
    void showEnteringBadges();
    void showOpeningBadges();
    void updateBoardBadge();
    void updateFeedbackBadge();
    void onBroadcastScrolled();

    void addPlayerTip();
    void sendRoleInfo();
    void reportMilestones(int hqLevel);

    engine::CCLabelTTF* m_pLabelUsername = nullptr;
    engine::CCLabelTTF* m_pLabelLevel = nullptr;
    engine::CCLabelTTF* m_pLabelCoin = nullptr;
    engine::CCLabelTTF* m_pLabelGold = nullptr;
    engine::CCLabelTTF* m_pLabelPopulation = nullptr;
    engine::CCLabelTTF* m_pLabelKizuna = nullptr;
    engine::CCLabelTTF* m_pLabelMsgNum = nullptr;
    engine::CCLabelTTF* m_pLabelMagLens = nullptr;
    engine::CCSprite* m_pSpriteCoin = nullptr;
    engine::CCSprite* m_pSpriteKizuna = nullptr;
    engine::CCSprite* m_pSpriteGold = nullptr;
    engine::CCSprite* m_pSpritePopulation = nullptr;
    engine::CCLayerColor* m_pLayerColorUsername = nullptr;
    engine::CCNode* m_pNodeBoardcast = nullptr;
    HGHPages* m_pHPages = nullptr;
    engine::extension::CCControlButton* m_pButtonScale = nullptr;
    engine::extension::CCControlButton* m_pButtonOptions = nullptr;
    engine::extension::CCControlButton* m_pButtonStore = nullptr;
    engine::extension::CCControlButton* m_pButtonMission = nullptr;
    engine::extension::CCControlButton* m_pButtonSamuri = nullptr;
    engine::extension::CCControlButton* m_pButtonBag = nullptr;
    engine::extension::CCControlButton* m_pButtonAchievements = nullptr;
    engine::extension::CCControlButton* m_pButtonVassal = nullptr;
    engine::extension::CCControlButton* m_pButtonSocial = nullptr;
    engine::extension::CCControlButton* m_pButtonAnnouncement = nullptr;
    engine::extension::CCControlButton* m_pButtonFirstPurchase = nullptr;
    engine::extension::CCControlButton* m_pButtonPushReward = nullptr;
    engine::extension::CCControlButton* m_pButtonIllustration = nullptr;
    engine::extension::CCControlButton* m_pButtonArena = nullptr;
    engine::CCNode* m_pNodeAnnouncement = nullptr;
    engine::CCNode* m_pArenaEventTag = nullptr;
    engine::CCSprite* m_pBadgeNew = nullptr;
    engine::CCSprite* m_pRewardNew = nullptr;
    engine::CCSprite* m_pAchievementNew = nullptr;
    engine::CCSprite* m_pMissionNew = nullptr;
    engine::CCSprite* m_pStoreNew = nullptr;
    engine::CCSprite* m_pBoardNew = nullptr;
    engine::CCSprite* m_pRankNew = nullptr;
    engine::CCSprite* m_pArenaNew = nullptr;
    engine::CCSprite* m_pSocialNew = nullptr;
    engine::CCSprite* m_pFeedBackNew = nullptr;
    engine::extension::CCBAnimationManager* mAnimationManager = nullptr;

    bool scrollMenuOpen = true;
    bool hasIncompleteInstance = false;
    bool roleInfoSent = false;
    bool introPlayed = false;
    NUIEffectsView* cashEffectsView = nullptr;
    float backendBroadcastGap = 0.0f;
    engine::ccTimeValue lastBackendBroadcastTime = {0, 0};
    // The label moved into the clipping layer for a scroll (retained) and
    // where it goes back to; released with the form should the scroll not
    // end.
    engine::CCLabelTTF* scrollingLabel = nullptr;
    engine::CCPoint scrollingLabelHome;
};

PANEL_LOADER(CMMain, engine::extension::CCLayerLoader);
