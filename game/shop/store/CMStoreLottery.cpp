/*
 * Builds the recharge page's cards from the package table, tracks which one is selected and passes
 * finished store purchases on to their redemption. Entering the scene writes a price text into the
 * package rows and then lists them. The selection has no field of its own: it is the visibility of
 * a card's child 1, set by the first build and by taps and read back by getSelectedShopId. The
 * loading overlay and the order alert share one tag on the store node, so removing either goes
 * through that tag. Leaving the scene withdraws the page from the payment plug-ins it listens to.
 */
#include "game/shop/store/CMStoreLottery.h"

#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCString.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/DeviceHelper.h"
#include "game/foundation/net/NetModule.h"
#include "game/foundation/plugins/GameEventTracker.h"
#include "game/foundation/plugins/PluginManager.h"
#include "game/foundation/plugins/ProtocolDynamic.h"
#include "game/foundation/plugins/ProtocolIAP.h"
#include "game/foundation/store/IapModule.h"
#include "game/foundation/store/PriceText.h"
#include "game/shop/shared/CardReveal.h"
#include "game/shop/shared/ItemCells.h"
#include "game/shop/store/CMStore.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"
#include "game/ui/text/LabelText.h"

using namespace engine;
using namespace engine::extension;
using engine::plugin::PluginManager;
using engine::plugin::ProtocolDynamic;
using engine::plugin::ProtocolIAP;
using engine::plugin::StringMap;
using JsonBox::JsonValue;

namespace {

// A row panel tags its four cards 0 to 3, so package i lies in row i / 4 under tag i % 4: the
// sixth package (i = 5) is card 1 of the second row.
constexpr int kCardsPerRow = 4;

// The writable view of the rows that packageRows hands out as const; onSceneEnter needs it to add
// the _price column.
JsonValue& packages()
{
    return DatModule::sharedDatModule()->_shopPage2["shop"]["base"];
}

// The payment plug-ins that report results to the page (besides the
// configured channel).
constexpr const char* kListeningPlugins[] = {
    "IAPAlipay", "IAPGooglePlay", "DynamicQihooPay", "DynamicDJGame"};

}  // namespace

const JsonValue& CMStoreLottery::packageRows()
{
    return static_cast<const JsonValue&>(DatModule::sharedDatModule()->_shopPage2)["shop"]["base"];
}

PANEL_BINDINGS(CMStoreLottery, PanelBinding, PANEL_MEMBER(CMStoreLottery, m_pLabelBasePropName),
    PANEL_MEMBER(CMStoreLottery, m_pItemList), PANEL_MEMBER(CMStoreLottery, m_pLabelAdvancedProp),
    PANEL_MEMBER(CMStoreLottery, m_pLabelDesc), PANEL_MEMBER(CMStoreLottery, m_pLabelBasePropValue))

CMStoreLottery* CMStoreLottery::create()
{
    return createPanelWithOwnInit<CMStoreLottery>();
}

CMStoreLottery::~CMStoreLottery()
{
    // The chain is made and retained by the first redemption, and this release is the counterpart.
    // A page that never redeemed anything still holds null.
    if (m_pPurchases)
        m_pPurchases->release();
}

bool CMStoreLottery::init()
{
    return CCLayer::init();
}

void CMStoreLottery::setStore(CMStore* store)
{
    setStoreNode(store);
}

void CMStoreLottery::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    // The list is found by tag here, not through m_pItemList; a child 1 of another type fails the
    // cast and is left alone.
    if (HGVList* list = dynamic_cast<HGVList*>(getChildByTag(1))) {
        list->setClippingEnabled(true);
        list->setKnobImage(nullptr);
    }
}

void CMStoreLottery::onSceneEnter()
{
    CCConsoleLog("CMStoreLottery::onEntry");
    CCLayer::onSceneEnter();
    loadItems();
    // A row with the rmb text "30" gets the _price "30元". The text is written into the shared
    // table, and writing it again on a later entry gives the same result.
    JsonValue& rows = packages();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        JsonValue& row = rows[i];
        if (!row.holdsNull())
            row["_price"] = row["rmb"].stringOrEmpty() + "元";
    }
    // Labels take their text while a card is built, so the cards are built again now that the rows
    // have a price.
    loadItems();
}

// Starts from an emptied list, so it can be called repeatedly. When a row panel fails to load or
// lacks a card, that package is skipped but the index still advances, so later packages keep their
// places.
void CMStoreLottery::loadItems()
{
    if (!m_pItemList)
        return;
    m_pItemList->removeAllItems();
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    // The rarity pictures are looked up by name further down, so their sheet is put in the cache
    // before the loop.
    frames->addSpriteFramesWithFile("ui/programmable.plist");
    const std::string suffix = DatModule::sharedDatModule()->getLanguageSuffix();
    CCNode* row = nullptr;
    int i = 0;
    for (const JsonValue& package : packageRows().arrayOrEmpty()) {
        if (i % kCardsPerRow == 0) {
            row = loadCCBPanel(
                "menu_store_lottery_card.ccbi", this, CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr);
            if (row)
                m_pItemList->addItem(row);
        }
        CCNode* card = row ? row->getChildByTag(i % kCardsPerRow) : nullptr;
        // Taken before i moves on. If the first package has no card, no other card takes over as
        // the initial selection.
        const bool first = i == 0;
        ++i;
        if (!card)
            continue;
        const JsonValue& item = itemTableRow(package["uuid"].stringOrEmpty());
        setLabel(card->getChildByTag(2), item["name" + suffix].stringOrEmpty());
        setLabel(card->getChildByTag(3), package["_price"].stringOrEmpty());
        if (package["ishot"].stringOrEmpty() != "0")
            showNode(card->getChildByTag(7), true);
        if (package["isnew"].stringOrEmpty() != "0")
            showNode(card->getChildByTag(8), true);
        const int sale = std::atoi(package["issale"].stringOrEmpty().c_str());
        // Children 9 to 13 are the sale badges: an issale of "2" shows child 10. Text that is not
        // a number reads as 0 and shows no badge.
        if (sale >= 1 && sale <= 5)
            showNode(card->getChildByTag(8 + sale), true);
        CCSprite* frame = dynamic_cast<CCSprite*>(card->getChildByTag(6));
        showNode(frame, true);
        // The id string on the button is the link from a card back to its package; onCardSelected,
        // packageButtons and getSelectedShopId all read it from there.
        if (CCMenuItem* button = dynamic_cast<CCMenuItem*>(itemCellButton(card))) {
            button->setHandler(this, CC_MENU_HANDLER(CMStoreLottery::onCardSelected));
            button->setUserObject(CCString::create(package["id"].stringOrEmpty()));
        }
        if (first) {
            showNode(card->getChildByTag(1), true);
            showItemDescription(package["uuid"].stringOrEmpty());
        }
        const std::string picture = item["image"]["imageicon"].stringOrEmpty();
        // An item without a picture name, or with "0" for one, keeps the frame as the layout has
        // it.
        if (!picture.empty() && picture != "0" && frame) {
            CCSprite* icon = CCSprite::create(getDownloadPath("item/" + picture).c_str());
            std::string rarity = "item___rare" + item["equip"]["rare"].stringOrEmpty() + ".png";
            // A rarity for which the cache has no picture is drawn with the frame of rarity 0.
            if (!frames->spriteFrameByName(rarity.c_str()))
                rarity = "item___rare0.png";
            CCSpriteFrame* rarityFrame = frames->spriteFrameByName(rarity.c_str());
            if (icon) {
                if (rarityFrame)
                    frame->setDisplayFrame(rarityFrame);
                // The icon is anchored by its lower-left corner and keeps its default position, so
                // it starts at the frame's own corner.
                icon->setAnchorPoint(CCPoint(0, 0));
                frame->addChild(icon);
            }
        }
    }
}

void CMStoreLottery::onCardSelected(CCObject* sender)
{
    playClickSound();
    // All highlights are hidden before one is shown, so that at most one stays visible.
    // getSelectedShopId depends on this, as it returns the first visible one it meets.
    CCArray* rows = m_pItemList ? m_pItemList->getContainer()->getChildren() : nullptr;
    for (unsigned int r = 0; rows && r < rows->count(); ++r) {
        CCNode* row = static_cast<CCNode*>(rows->objectAtIndex(r));
        for (int c = 0; c < kCardsPerRow; ++c)
            if (CCNode* card = row->getChildByTag(c))
                showNode(card->getChildByTag(1), false);
    }
    CCNode* button = dynamic_cast<CCNode*>(sender);
    // The button lies two levels below its card, so the card is the parent of its parent.
    CCNode* card = button && button->getParent() ? button->getParent()->getParent() : nullptr;
    showNode(card ? card->getChildByTag(1) : nullptr, true);
    CCString* id = button ? dynamic_cast<CCString*>(button->getUserObject()) : nullptr;
    // An id the table does not list moves the highlight but leaves the previous description
    // standing.
    if (const JsonValue* package = id ? getRowById(packageRows(), id->getCString()) : nullptr)
        showItemDescription((*package)["uuid"].stringOrEmpty());
}

std::vector<CCMenuItem*> CMStoreLottery::packageButtons() const
{
    std::vector<CCMenuItem*> buttons;
    CCArray* rows = m_pItemList ? m_pItemList->getContainer()->getChildren() : nullptr;
    for (unsigned int r = 0; rows && r < rows->count(); ++r) {
        CCNode* row = static_cast<CCNode*>(rows->objectAtIndex(r));
        for (int c = 0; c < kCardsPerRow; ++c) {
            auto* button = dynamic_cast<CCMenuItem*>(itemCellButton(row->getChildByTag(c)));
            // Cards left unfilled at the end of the last row carry no id string and are passed
            // over: with six packages, that is cards 2 and 3 of the second row.
            if (button && dynamic_cast<CCString*>(button->getUserObject()))
                buttons.push_back(button);
        }
    }
    return buttons;
}

std::string CMStoreLottery::getSelectedShopId()
{
    CCArray* rows = m_pItemList ? m_pItemList->getContainer()->getChildren() : nullptr;
    for (unsigned int r = 0; rows && r < rows->count(); ++r) {
        CCNode* row = static_cast<CCNode*>(rows->objectAtIndex(r));
        for (int c = 0; c < kCardsPerRow; ++c) {
            CCNode* card = row->getChildByTag(c);
            CCNode* highlight = card ? card->getChildByTag(1) : nullptr;
            CCNode* button = itemCellButton(card);
            CCString* id = button ? dynamic_cast<CCString*>(button->getUserObject()) : nullptr;
            // A card counts as selected only if it also carries an id, so an unfilled card with a
            // visible highlight is ignored.
            if (highlight && highlight->isVisible() && id)
                return id->getCString();
        }
    }
    return std::string();
}

void CMStoreLottery::showItemDescription(const std::string& itemId)
{
    setLabel(m_pLabelDesc,
        itemTableRow(itemId)["itemdesc" + DatModule::sharedDatModule()->getLanguageSuffix()].stringOrEmpty());
}

void CMStoreLottery::onSceneExit()
{
    // Only a registration that still points at this page is cleared; a listener that has since
    // replaced it stays. A plug-in that is not there comes in as null, fails both casts and is
    // skipped.
    const auto release = [this](engine::plugin::PluginProtocol* plugin) {
        if (ProtocolIAP* iap = dynamic_cast<ProtocolIAP*>(plugin)) {
            if (iap->getPayResultListener() == this)
                iap->setPayResultListener(nullptr);
        } else if (ProtocolDynamic* dynamic = dynamic_cast<ProtocolDynamic*>(plugin)) {
            if (dynamic->getPayResultListener() == this)
                dynamic->setPayResultListener(nullptr);
        }
    };
    PluginManager* plugins = PluginManager::sharedPluginManager();
    for (const char* name : kListeningPlugins)
        release(plugins->getPlugin(name));
    release(plugins->getPlugin(getProtocolType().c_str()));
    // A payment result may still be waiting for its scheduler pass; without this it could fire
    // after the page has left the scene.
    unscheduleTimer(CC_TIMER_HANDLER(CMStoreLottery::showPaymentResult));
    CCLayer::onSceneExit();
}

void CMStoreLottery::onStorePurchaseFinished(CCNode*, void*)
{
    redeemPendingPurchase();
}

void CMStoreLottery::removeOverlay()
{
    // Takes away whatever holds the tag, be it a loading overlay or an order alert. With the alert
    // goes its order key.
    if (CCNode* store = getStoreNode())
        store->removeChildByTag(kOverlayTag, true);
}

void CMStoreLottery::showErrorAlert(const ReplyStep& step)
{
    // The alert goes up under kAlertTag, not kOverlayTag, so a removeOverlay that follows does not
    // take it down.
    if (CCNode* store = getStoreNode())
        step.showError(store, ReplyStep::kDefaultErrorKey, 1, kAlertTag, this);
}

void CMStoreLottery::redeemPendingPurchase()
{
    // One chain serves all redemptions of the page; later calls continue with it.
    if (!m_pPurchases) {
        m_pPurchases = PendingPurchaseChain::create(this, this);
        m_pPurchases->retain();
    }
    m_pPurchases->redeemNext();
}

void CMStoreLottery::showPurchaseOverlay()
{
    CCNode* store = getStoreNode();
    // Anything already under the tag stays, so a second overlay is not stacked and an order alert
    // keeps its key.
    if (store && !store->getChildByTag(kOverlayTag))
        showLoadingOverlay(store, this, 1, false);
}

void CMStoreLottery::showPurchaseRefusal(const JsonValue& reply)
{
    showErrorAlert(ReplyStep(reply));
}

void CMStoreLottery::onPurchaseCredited()
{
    if (NUIHud* hud = nearestHud(this))
        hud->refreshUserInfo();
}
