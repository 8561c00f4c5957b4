#pragma once

#include <string>

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCLabelBMFont;
class CCLabelTTF;
class CCMenuItemImage;
class CCSprite;
namespace extension {
class CCControlButton;
}  // namespace extension
}  // namespace engine

// The store: three tabs over one content area (0 samurai, 1 arms and items,
// 2 lottery and recharge) and the purchase buttons, whose presses go to the
// page of the tab shown. Whoever opens it picks the tab and at most one of
// the tutorial flags before adding it; the pages put their overlays,
// effects and alerts on the hub. Tag 128 on the hub holds the tutorial's
// guiding overlays and the loading overlay of a running purchase alike.
class CMStore : public engine::CCLayer, public PanelBinding, public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(CMStore)
    static constexpr int kOverlayTag = 128;
    static constexpr int kGuideTag = 10000;
    static constexpr int kTutorialTag = 101;
    static constexpr int kSacrificeTag = 1000;
    static constexpr int kInfoTag = 1;
    static constexpr float kInfoDelay = 3.0f;
    // What tag kOverlayTag holds (a guiding or a loading overlay), null
    // while nothing does.
    engine::CCNode* overlay() { return getChildByTag(kOverlayTag); }

    static CMStore* create();
    bool init() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;
    void onSceneEnter() override;
    void onSceneExit() override;

    void onDoNothing(engine::CCObject* sender = nullptr);
    void onButtonSamuri(engine::CCObject* sender = nullptr);
    void onButtonArms(engine::CCObject* sender = nullptr);
    void onButtonLottery(engine::CCObject* sender = nullptr);
    void onButtonCloseView(engine::CCObject* sender = nullptr);
    void onButtonPurchase(engine::CCObject* sender = nullptr, unsigned int event = 0);
    void onButtonStoreSacrifice(engine::CCObject* sender = nullptr, unsigned int event = 0);
    void onButtonPurchaseFive(engine::CCObject* sender = nullptr, unsigned int event = 0);

    void showTutorial();
    void showTutorialArrow();
    void showTutorialShadow();
    // Kept for the collection book, which calls it after reopening the
    // store; the store shows the draw it had chosen (m_nChosenDraw)
    // whatever samurai the book names.
    void focusItem(std::string samuraiId);
    // A purchase's samurai shown in his detail kInfoDelay after the reply
    // (the tutorial's, or a rare one): the window is held until it opens.
    void showSamuraiInfoForTutorial(const std::string& baseId);
    void showSamuraiInfoForShadow(const std::string& baseId);
    void noteRareSamurai(const std::string& baseId);

    // The page of the tab shown, null when there is none.
    engine::CCNode* currentPage() const;
    // Adds a layout read for `owner` as a guiding overlay under tag 128 and
    // starts its pointer (its child of tag 0). Null when it does not load.
    engine::CCNode* addOverlay(const char* file, engine::CCObject* owner);

    int m_nCurrentTab = 0;
    // The slot id of the draw the player chose on the samurai page, -1
    // while none was: the page shows it chosen again whenever it is built
    // anew (another tab and back, the store the collection book reopens),
    // so the next purchase pays as the player chose.
    int m_nChosenDraw = -1;
    bool m_bTutorialBuyOne = false;
    bool m_bArmsTutorial = false;
    bool m_bTutorialRunning = false;
    bool m_bTutorialBuyFive = false;
    std::string m_strTutorialInfoId;
    std::string m_strShadowInfoId;
    std::string m_strRareSamuraiId;

    engine::CCLabelBMFont* _lblTitle = nullptr;
    engine::CCMenuItemImage* _btnTab1 = nullptr;
    engine::CCMenuItemImage* _btnTab2 = nullptr;
    engine::CCMenuItemImage* _btnTab3 = nullptr;
    engine::CCSprite* _sprTab1 = nullptr;
    engine::CCSprite* _sprTab2 = nullptr;
    engine::CCSprite* _sprTab3 = nullptr;
    engine::CCLabelTTF* m_pLabelTabName1 = nullptr;
    engine::CCLabelTTF* m_pLabelTabName2 = nullptr;
    engine::CCLabelTTF* m_pLabelTabName3 = nullptr;
    engine::extension::CCControlButton* m_pButtonPurchase = nullptr;
    engine::extension::CCControlButton* m_pButtonSacrifice = nullptr;
    engine::extension::CCControlButton* m_pButtonPurchaseFive = nullptr;
    engine::CCNode* _tabContents = nullptr;
    engine::CCSprite* m_pArrow = nullptr;
    engine::CCNode* m_pNodeTutorial0 = nullptr;

private:
    void showTab(int tab);
    void onSamuraiInfoForTutorialTimer(float dt);
    void onSamuraiInfoForShadowTimer(float dt);
    void onRareSamuraiTimer(float dt);
    void openSamuraiInfo(const std::string& baseId, bool resumeTutorial);
};

PANEL_LOADER(CMStore, engine::extension::CCLayerLoader);

// The pointer nudge every guiding overlay's hand runs: right and back, for ever.
void nudgePointer(engine::CCNode* pointer);

// Shows or hides a control and lets it take touches or not.
void setButtonShown(engine::extension::CCControlButton* button, bool shown);
