/*
 * Runs the store's hub: it swaps one tab page at a time into _tabContents and lays the tutorial's
 * overlays over it. Entering the scene goes through the handler of the chosen tab into showTab,
 * which unloads the old page, loads the new one and hands it the hub; the purchase buttons then
 * forward to the page found under the current tab's tag. The samurai detail requests keep an id,
 * start a one-shot timer and hold the window for the same delay.
 */
#include "game/shop/store/CMStore.h"

#include <cmath>

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCPointExtension.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelBMFont.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControlButton.h"
#include "game/foundation/data/DatModule.h"
#include "game/shop/store/StorePage.h"
#include "game/ui/links/CityLink.h"
#include "game/ui/links/FlowLink.h"
#include "game/ui/links/SamuraiLink.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/PanelOver.h"
#include "game/ui/panels/WindowHold.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

constexpr float kPageX = -58.0f;
constexpr int kLongSlotTable = 4;  // samurai slots from which the list scrolls
constexpr int kLongShopRows = 3;  // rows of four goods from which the list scrolls

// Both arrays are indexed by the tab number, so their entries must stay in the order of the tabs
// and of each other.
const char* const kPageFiles[] = {
    "menu_store_samuri.ccbi", "menu_store_arms.ccbi", "menu_store_lottery.ccbi"};
const char* const kPageClasses[] = {"CMStoreSamuri", "CMStoreArms", "CMStoreLottery"};

// Whether the list of the tab scrolls past what the page shows at once.
bool tabIsLong(int tab)
{
    DatModule* data = DatModule::sharedDatModule();
    if (tab == 0)
        return static_cast<const JsonValue&>(data->_slotsBase)["samuri"].size() >= kLongSlotTable;
    const JsonValue& page = tab == 1 ? data->_shopPage1 : data->_shopPage2;
    const std::size_t goods = page["shop"]["base"].size();
    // Rounds up to whole rows: 12 goods make 3 rows and do not scroll, 13 make (13 + 3) / 4 = 4
    // rows and do.
    return (goods + 3) / 4 > kLongShopRows;
}

}  // namespace

void nudgePointer(CCNode* pointer)
{
    if (!pointer)
        return;
    // The two moves cancel out, 10 right in half a second and 10 back in a quarter, so the pointer
    // does not drift however long it repeats.
    pointer->runAction(CCRepeatForever::create(static_cast<CCActionInterval*>(CCSequence::create(
        CCMoveBy::create(0.5f, ccp(10, 0)), CCMoveBy::create(0.25f, ccp(-10, 0)), nullptr))));
}

void setButtonShown(CCControlButton* button, bool shown)
{
    if (!button)
        return;
    button->setVisible(shown);
    button->setEnabledState(shown);
}

PANEL_BINDINGS(CMStore, PanelBinding, PANEL_MEMBER(CMStore, _lblTitle), PANEL_MEMBER(CMStore, _btnTab1),
    PANEL_MEMBER(CMStore, _btnTab2), PANEL_MEMBER(CMStore, _btnTab3), PANEL_MEMBER(CMStore, _sprTab1),
    PANEL_MEMBER(CMStore, _sprTab2), PANEL_MEMBER(CMStore, _sprTab3), PANEL_MEMBER(CMStore, m_pLabelTabName1),
    PANEL_MEMBER(CMStore, m_pLabelTabName2), PANEL_MEMBER(CMStore, m_pLabelTabName3),
    PANEL_MEMBER(CMStore, m_pButtonPurchase), PANEL_MEMBER(CMStore, m_pButtonSacrifice),
    PANEL_MEMBER(CMStore, m_pButtonPurchaseFive), PANEL_MEMBER(CMStore, _tabContents),
    PANEL_MEMBER(CMStore, m_pArrow), PANEL_MEMBER(CMStore, m_pNodeTutorial0),
    PANEL_MENU(CMStore, "onDoNothing", onDoNothing), PANEL_MENU(CMStore, "onButtonSamuri", onButtonSamuri),
    PANEL_MENU(CMStore, "onButtonArms", onButtonArms),
    PANEL_MENU(CMStore, "onButtonLottery", onButtonLottery),
    PANEL_MENU(CMStore, "onButtonCloseView", onButtonCloseView),
    PANEL_CONTROL(CMStore, "onButtonPurchase", onButtonPurchase),
    PANEL_CONTROL(CMStore, "onButtonStoreSacrifice", onButtonStoreSacrifice),
    PANEL_CONTROL(CMStore, "onButtonPurchaseFive", onButtonPurchaseFive))

CMStore* CMStore::create()
{
    return createPanelWithOwnInit<CMStore>();
}

bool CMStore::init()
{
    return CCLayer::init();
}

void CMStore::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    // Handlers with lower numbers get a touch earlier, so -128 puts these buttons ahead of those
    // at 0. Buttons the layout did not bind are skipped.
    for (CCControlButton* button : {m_pButtonPurchaseFive, m_pButtonPurchase, m_pButtonSacrifice})
        if (button)
            button->setHandlerPriority(-128);
}

CCNode* CMStore::addOverlay(const char* file, CCObject* owner)
{
    CCNode* overlay = loadCCBPanel(file, owner, library(), nullptr);
    if (!overlay)
        return nullptr;
    // An overlay already under this tag is not replaced by adding another, so callers that want
    // only one remove the old one first.
    addChild(overlay, 1, kOverlayTag);
    nudgePointer(overlay->getChildByTag(0));
    return overlay;
}

void CMStore::onSceneEnter()
{
    CCLayer::onSceneEnter();
    // The tab opens through its button handler and is therefore built as a tap would build it,
    // click sound included. A tab number outside 0 to 2 builds no page.
    switch (m_nCurrentTab) {
    case 0:
        onButtonSamuri();
        break;
    case 1:
        onButtonArms();
        break;
    case 2:
        onButtonLottery();
        break;
    default:
        break;
    }
    if (m_bTutorialBuyOne)
        addOverlay("menu_store_shadow.ccbi", this);
    if (m_bArmsTutorial) {
        // When the store opens on tab 1, showTab has just added the "menu_store_shadow3.ccbi"
        // overlay under this tag; it must go before the opening one takes its place.
        removeChildByTag(kOverlayTag, true);
        addOverlay("menu_store_shadow1.ccbi", this);
    }
    // The guide sits above everything the hub shows, pages and overlays alike.
    if (m_pNodeTutorial0) {
        // Removing the guide drops its parent's reference, which may be the last one. The retain
        // keeps the node alive until addChild holds it again, and the release then balances the
        // count.
        m_pNodeTutorial0->retain();
        m_pNodeTutorial0->removeFromParentAndCleanup(true);
        addChild(m_pNodeTutorial0, kGuideTag, kGuideTag);
        m_pNodeTutorial0->release();
    }
    if (!m_bTutorialRunning)
        showNode(m_pNodeTutorial0, false);
    else
        showTutorial();
    // This comes after showTutorial, which removes the overlay under tag 128 and would take this
    // one with it.
    if (m_bTutorialBuyFive)
        addOverlay("menu_store_shadow4.ccbi", this);
}

void CMStore::onSceneExit()
{
    CCLayer::onSceneExit();
    // The children go first, so that pictures only they were using are no longer in use when the
    // unused ones are dropped.
    removeAllChildrenWithCleanup(true);
    dropUnusedPictures();
    CCNode* parent = getParent();
    if (parent && CityLinks::get().isCityHud(parent))
        CityLinks::get().resumeTutorial(parent);
}

void CMStore::onDoNothing(CCObject*)
{ }

void CMStore::onButtonSamuri(CCObject*)
{
    showTab(0);
}

void CMStore::onButtonArms(CCObject*)
{
    showTab(1);
}

void CMStore::onButtonLottery(CCObject*)
{
    showTab(2);
}

// Also rebuilds the page when the tab asked for is already the one shown, because the old page is
// removed without comparing the two.
void CMStore::showTab(int tab)
{
    playClickSound();
    if (tab == 0) {
        setButtonShown(m_pButtonPurchaseFive, true);
    } else {
        setButtonShown(m_pButtonPurchaseFive, false);
        setButtonShown(m_pButtonSacrifice, false);
    }
    // A page's tag is its tab number, so this must run while m_nCurrentTab still names the old
    // tab; after the assignment below, the old page would be left in place.
    if (_tabContents)
        _tabContents->removeChildByTag(m_nCurrentTab, true);
    m_nCurrentTab = tab;
    showNode(_sprTab1, tab == 0);
    showNode(_sprTab2, tab == 1);
    showNode(_sprTab3, tab == 2);

    // The page's class has to be registered before its layout is read, or the reader could not
    // create it.
    registerPanelLoader(library(), kPageClasses[tab]);
    CCNode* page = loadCCBPanel(kPageFiles[tab], this, library(), nullptr);
    if (page) {
        if (StorePage* content = dynamic_cast<StorePage*>(page)) {
            // The page gets its hub before it joins the scene. CMStoreArms::onSceneEnter, for one,
            // already asks the hub for the tutorial flag when it chooses its goods.
            content->setStore(this);
            content->onStoreSet();
        }
        // The offset is divided by the content scale: at a factor of 2 the page sits at -29.
        page->setPositionX(kPageX / CCDirector::sharedDirector()->getContentScaleFactor());
        // A page of the store: its tabs and its close beside it stay live.
        addPage(_tabContents, page, 0, tab);
    }
    showNode(m_pArrow, tabIsLong(tab));

    // In the arms tutorial, opening this tab moves the guidance on: the overlay that pointed here
    // is exchanged for the page's own.
    if (tab == 1 && m_bArmsTutorial) {
        removeChildByTag(kOverlayTag, true);
        addOverlay("menu_store_shadow3.ccbi", this);
    }
}

CCNode* CMStore::currentPage() const
{
    return _tabContents ? _tabContents->getChildByTag(m_nCurrentTab) : nullptr;
}

void CMStore::onButtonCloseView(CCObject*)
{
    playClickSound();
    // Stays the last statement, since the parent may hold the only reference to the hub.
    removeFromParentAndCleanup(true);
}

void CMStore::onButtonPurchase(CCObject* sender, unsigned int)
{
    playClickSound();
    // Without a page, or with one that is no StorePage, the press only makes its sound.
    if (StorePage* page = dynamic_cast<StorePage*>(currentPage()))
        page->purchase(sender);
}

void CMStore::onButtonPurchaseFive(CCObject*, unsigned int)
{
    playClickSound();
    if (m_nCurrentTab != 0)
        return;
    if (StorePage* page = dynamic_cast<StorePage*>(currentPage()))
        page->purchaseFive();
    if (!m_bTutorialBuyFive)
        return;
    // The earliest overlay goes: the opening's shadow, not the purchase's loading overlay.
    removeChildByTag(kOverlayTag, true);
    if (CCNode* shadow = addOverlay("menu_store_shadow2.ccbi", this)) {
        // The overlay is added at once but stays hidden for a second; the action runs on the
        // hidden node and shows it.
        shadow->setVisible(false);
        shadow->runAction(CCSequence::create(CCDelayTime::create(1.0f), CCShow::create(), nullptr));
    }
}

void CMStore::onButtonStoreSacrifice(CCObject*, unsigned int)
{
    playClickSound();
    // The sacrifice panel hangs on the hub's parent, not on the hub, because the hub removes
    // itself at the end. Without a parent there is nowhere to put it, and the store stays open.
    CCNode* parent = getParent();
    if (!parent)
        return;
    registerPanelLoader(library(), "MSacrifice");
    if (CCNode* sacrifice = loadCCBPanel("menu_sacrifice.ccbi", parent, library(), nullptr)) {
        SamuraiLinks::get().setSacrificeFromStore(sacrifice, true);
        centerPanel(sacrifice);
        parent->addChild(sacrifice, kSacrificeTag, kSacrificeTag);
    }
    removeFromParentAndCleanup(true);
}

// Can also start the tutorial in a store opened without it: the flags are set here, and the
// buy-one overlay gives way to the tutorial panel.
void CMStore::showTutorial()
{
    showNode(m_pNodeTutorial0, true);
    removeChildByTag(kOverlayTag, true);
    m_bTutorialBuyOne = false;
    m_bTutorialRunning = true;
    CCNode* parent = getParent();
    registerPanelLoader(library(), "CMTutorial");
    CCNode* overlay = loadCCBPanel("tutorial.ccbi", this, library(), nullptr);
    if (!overlay)
        return;
    centerPanel(overlay);
    FlowLinks::get().setTutorialHostPanel(overlay, this);
    FlowLinks::get().runTutorialStep(overlay, 3);
    // The panel becomes a sibling of the hub, so removing the hub's children does not remove it.
    if (parent)
        parent->addChild(overlay, kTutorialTag, kTutorialTag);
    nudgePointer(overlay->getChildByTag(0));
}

void CMStore::showTutorialArrow()
{
    if (!m_pNodeTutorial0)
        return;
    m_pNodeTutorial0->setVisible(true);
    if (CCNode* pointer = m_pNodeTutorial0->getChildByTag(0)) {
        pointer->setVisible(true);
        nudgePointer(pointer);
    }
}

void CMStore::showTutorialShadow()
{
    if (!m_bTutorialRunning)
        return;
    CCNode* shadow = loadCCBPanel("menu_store_shadow2.ccbi", this, library(), nullptr);
    // The old overlay goes even when the new layout failed to load, so after a failure none is
    // left.
    removeChildByTag(kOverlayTag, true);
    if (!shadow)
        return;
    addChild(shadow, 1, kOverlayTag);
    nudgePointer(shadow->getChildByTag(0));
}

void CMStore::focusItem(std::string)
{ }

void CMStore::showSamuraiInfoForTutorial(const std::string& baseId)
{
    // Each kind of request has its own id and timer, so a second kind arriving within the delay
    // does not overwrite the first.
    m_strTutorialInfoId = baseId;
    scheduleTimerOnce(CC_TIMER_HANDLER(CMStore::onSamuraiInfoForTutorialTimer), kInfoDelay);
    holdWindowFor(this, kInfoDelay);
}

void CMStore::showSamuraiInfoForShadow(const std::string& baseId)
{
    m_strShadowInfoId = baseId;
    scheduleTimerOnce(CC_TIMER_HANDLER(CMStore::onSamuraiInfoForShadowTimer), kInfoDelay);
    holdWindowFor(this, kInfoDelay);
}

void CMStore::noteRareSamurai(const std::string& baseId)
{
    // No detail opens for this one: its timer handler is empty, so the effect is the kept id and
    // the window held for 3 seconds.
    m_strRareSamuraiId = baseId;
    scheduleTimerOnce(CC_TIMER_HANDLER(CMStore::onRareSamuraiTimer), kInfoDelay);
    holdWindowFor(this, kInfoDelay);
}

void CMStore::openSamuraiInfo(const std::string& baseId, bool resumeTutorial)
{
    registerPanelLoader(library(), "MIllustrationInfo");
    CCNode* info = loadCCBPanel("menu_illustration_info.ccbi", this, library(), nullptr);
    if (!info)
        return;
    // The two flags are always opposites: the tutorial's detail passes true and false, the
    // shadow's false and true. The card's samurai is set after the dialog has opened.
    SamuraiLinks::get().setSamuraiCardStoreTutorial(info, resumeTutorial, !resumeTutorial);
    openDialog(this, info, 1, kInfoTag);
    SamuraiLinks::get().showSamuraiCard(info, baseId);
}

void CMStore::onSamuraiInfoForTutorialTimer(float)
{
    openSamuraiInfo(m_strTutorialInfoId, true);
}

void CMStore::onSamuraiInfoForShadowTimer(float)
{
    openSamuraiInfo(m_strShadowInfoId, false);
}

// A rare purchase is only kept; the reveal already announced it.
void CMStore::onRareSamuraiTimer(float)
{ }
