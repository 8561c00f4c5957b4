/*
 * Lists the recharge packages as cards and carries a purchase from the store payment to the
 * server's exchange. loadItems builds the cards from the shared shop data; the selection lives
 * only in which card's highlight is visible, and getSelectedShopId reads it back from there. A
 * finished payment leads to redeemPendingPurchase, which places an order for a pending record;
 * onPendingOrderPlaced then sends its receipt and onExchangeBought settles the record. An accepted
 * exchange starts the next round, until no record is pending. The record's slot number travels on
 * each request as its user object.
 */
#include "game/shop/CMStoreLottery.h"

#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCString.h"
#include "engine/base/CCTime.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/net/NetModule.h"
#include "game/foundation/store/IapModule.h"
#include "game/foundation/store/IapRecordStore.h"
#include "game/shop/CMStore.h"
#include "game/shop/CardReveal.h"
#include "game/shop/ItemCells.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

constexpr int kCardsPerRow = 4;

// Gives write access to the package rows, which onSceneEnter needs to add the price text; code
// that only reads goes through packageRows.
JsonValue& packages()
{
    return DatModule::sharedDatModule()->_shopPage2["shop"]["base"];
}

const JsonValue& packageRows()
{
    return static_cast<const JsonValue&>(DatModule::sharedDatModule()->_shopPage2)["shop"]["base"];
}

void setLabel(CCNode* node, const std::string& text)
{
    if (CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(node))
        label->setString(text.c_str());
}

void show(CCNode* node, bool visible)
{
    if (node)
        node->setVisible(visible);
}

// Reads a slot number back from a request's user object: the text "2" gives 2. A missing sender or
// text gives -1, negative like the result that redeemPendingPurchase takes as no record.
int slotOf(CCNode* sender)
{
    CCString* text = sender ? dynamic_cast<CCString*>(sender->getUserObject()) : nullptr;
    return text ? std::atoi(text->getCString()) : -1;
}

}  // namespace

PANEL_BINDINGS(CMStoreLottery, PanelBinding, PANEL_MEMBER(CMStoreLottery, m_pLabelBasePropName),
    PANEL_MEMBER(CMStoreLottery, m_pItemList), PANEL_MEMBER(CMStoreLottery, m_pLabelAdvancedProp),
    PANEL_MEMBER(CMStoreLottery, m_pLabelDesc), PANEL_MEMBER(CMStoreLottery, m_pLabelBasePropValue))

CMStoreLottery* CMStoreLottery::create()
{
    return createPanelWithOwnInit<CMStoreLottery>();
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
    JsonValue& rows = packages();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The price text gets a field of its own, so "6" in "rmb" becomes "6元" in "_price" while
        // "rmb" stays unchanged, however often the page is entered.
        JsonValue& row = rows[i];
        if (!row.holdsNull())
            row["_price"] = row["rmb"].stringOrEmpty() + "元";
    }
    // The cards have to be built again, since loadItems copies "_price" into the labels and the
    // first pass ran before the loop above wrote it.
    loadItems();
}

// Rebuilds the list from nothing, so an earlier selection is lost and the first package is
// selected again if its card is found.
void CMStoreLottery::loadItems()
{
    if (!m_pItemList)
        return;
    m_pItemList->removeAllItems();
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    frames->addSpriteFramesWithFile("ui/programmable.plist");
    const std::string suffix = DatModule::sharedDatModule()->getLanguageSuffix();
    CCNode* row = nullptr;
    int i = 0;
    for (const JsonValue& package : packageRows().arrayOrEmpty()) {
        // Every fourth package opens a new row: index 5 lands in the second row on the card with
        // tag 1. If a row fails to load, its four packages get no card, but the count goes on, so
        // later packages keep their places.
        if (i % kCardsPerRow == 0) {
            row = loadCCBPanel(
                "menu_store_lottery_card.ccbi", this, CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr);
            if (row)
                m_pItemList->addItem(row);
        }
        CCNode* card = row ? row->getChildByTag(i % kCardsPerRow) : nullptr;
        const bool first = i == 0;
        ++i;
        if (!card)
            continue;
        const JsonValue& item = itemTableRow(package["uuid"].stringOrEmpty());
        setLabel(card->getChildByTag(2), item["name" + suffix].stringOrEmpty());
        setLabel(card->getChildByTag(3), package["_price"].stringOrEmpty());
        if (package["ishot"].stringOrEmpty() != "0")
            show(card->getChildByTag(7), true);
        if (package["isnew"].stringOrEmpty() != "0")
            show(card->getChildByTag(8), true);
        // Values 1 to 5 map to the badge tags 9 to 13, so "3" shows tag 11; empty or non-numeric
        // text reads as 0 and shows none.
        const int sale = std::atoi(package["issale"].stringOrEmpty().c_str());
        if (sale >= 1 && sale <= 5)
            show(card->getChildByTag(8 + sale), true);
        CCSprite* frame = dynamic_cast<CCSprite*>(card->getChildByTag(6));
        show(frame, true);
        if (CCMenuItem* button = dynamic_cast<CCMenuItem*>(itemCellButton(card))) {
            button->setHandler(this, CC_MENU_HANDLER(CMStoreLottery::onCardSelected));
            // The button carries the package's id, not the item's; onCardSelected and
            // getSelectedShopId both rely on it to name the package.
            button->setUserObject(CCString::create(package["id"].stringOrEmpty()));
        }
        if (first) {
            show(card->getChildByTag(1), true);
            showItemDescription(package["uuid"].stringOrEmpty());
        }
        const std::string picture = item["image"]["imageicon"].stringOrEmpty();
        if (!picture.empty() && picture != "0" && frame) {
            CCSprite* icon = CCSprite::create(getDownloadPath("item/" + picture).c_str());
            std::string rarity = "item___rare" + item["equip"]["rare"].stringOrEmpty() + ".png";
            // A rarity without a frame of its own falls back to rarity 0; if that is missing too,
            // the layout's own frame picture stays.
            if (!frames->spriteFrameByName(rarity.c_str()))
                rarity = "item___rare0.png";
            CCSpriteFrame* rarityFrame = frames->spriteFrameByName(rarity.c_str());
            if (icon) {
                if (rarityFrame)
                    frame->setDisplayFrame(rarityFrame);
                icon->setAnchorPoint(CCPoint(0, 0));
                frame->addChild(icon);
            }
        }
    }
}

void CMStoreLottery::onCardSelected(CCObject* sender)
{
    SndModule::sharedSndModule()->playEffect("sfx_click");
    CCArray* rows = m_pItemList ? m_pItemList->getContainer()->getChildren() : nullptr;
    // All highlights are cleared first because getSelectedShopId returns the first visible one; a
    // leftover on an earlier card would be bought instead of the tapped one.
    for (unsigned int r = 0; rows && r < rows->count(); ++r) {
        CCNode* row = static_cast<CCNode*>(rows->objectAtIndex(r));
        for (int c = 0; c < kCardsPerRow; ++c)
            if (CCNode* card = row->getChildByTag(c))
                show(card->getChildByTag(1), false);
    }
    CCNode* button = dynamic_cast<CCNode*>(sender);
    // The button sits in a menu and the menu in the card, so the card is two parents up.
    CCNode* card = button && button->getParent() ? button->getParent()->getParent() : nullptr;
    show(card ? card->getChildByTag(1) : nullptr, true);
    CCString* id = button ? dynamic_cast<CCString*>(button->getUserObject()) : nullptr;
    if (const JsonValue* package = id ? getRowById(packageRows(), id->getCString()) : nullptr)
        showItemDescription((*package)["uuid"].stringOrEmpty());
}

// Scans rows and cards in order and gives the id of the first highlighted card whose button
// carries one; an empty result makes buySelectedItem return without buying.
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

// Without a payment channel the package is bought from the store; the
// completed purchase is kept as a pending record before it is redeemed.
void CMStoreLottery::buySelectedItem(CCObject*)
{
    const std::string id = getSelectedShopId();
    const JsonValue* package = id.empty() ? nullptr : getRowById(packageRows(), id);
    if (!package)
        return;
    // The "cost_gold" text serves as the store's product id; redeemPendingPurchase matches the
    // same field to get from a record back to its package.
    IapModule::sharedIapModule()->buyProduct((*package)["cost_gold"].stringOrEmpty(), this,
        CC_CALLFUNCND_HANDLER(CMStoreLottery::onStorePurchaseFinished));
    if (m_pStoreNode)
        showLoadingOverlay(m_pStoreNode, this, 1, false);
}

// Neither argument is read: the stored records alone decide what follows, so a call with none
// pending redeems nothing.
void CMStoreLottery::onStorePurchaseFinished(CCNode*, void*)
{
    redeemPendingPurchase();
}

void CMStoreLottery::removeOverlay()
{
    if (m_pStoreNode)
        m_pStoreNode->removeChildByTag(kOverlayTag, true);
}

void CMStoreLottery::showErrorAlert(const ReplyStep& step)
{
    if (m_pStoreNode)
        step.showError(m_pStoreNode, ReplyStep::kDefaultErrorKey, 1, kAlertTag, this);
}

// Handles one record per call. With two pending records that are both accepted, onExchangeBought
// calls this again for the second, and the third call gets a negative slot and stops.
void CMStoreLottery::redeemPendingPurchase()
{
    std::string receipt;
    std::string productId;
    const int slot = findPendingIapRecord(receipt, productId);
    if (slot < 0) {
        removeOverlay();
        return;
    }
    // The last package selling the product names it.
    std::string packageId;
    for (const JsonValue& package : packageRows().arrayOrEmpty())
        if (package["cost_gold"].stringOrEmpty() == productId)
            packageId = package["id"].stringOrEmpty();
    NetModule* net = NetModule::create(this, 0);
    if (!net)
        return;
    net->addRequest(this, NET_REPLY_HANDLER(CMStoreLottery::onPendingOrderPlaced), "shop.place_order",
        packageId.c_str(), nullptr);
    // The slot goes along as text so that the reply handler can reload the very record this order
    // was placed for.
    net->setUserObject(CCString::create(std::to_string(slot)));
    net->send();
    if (m_pStoreNode && !m_pStoreNode->getChildByTag(kOverlayTag))
        showLoadingOverlay(m_pStoreNode, this, 1, false);
}

void CMStoreLottery::onPendingOrderPlaced(NetModule* sender, JsonValue& reply)
{
    const ReplyStep step(reply);
    if (step.succeeded()) {
        const int slot = slotOf(sender);
        std::string receipt;
        std::string productId;
        loadIapRecord(slot, receipt, productId);
        step.mergeBaseData();
        const JsonValue& transaction = step.response()["transaction_id"];
        JsonValue parameters;
        // The exchange pairs the paid receipt with the order the server has just opened; that
        // order's id may arrive as a number or as text and is sent as text.
        parameters["receipt"] = receipt;
        parameters["transaction_id"] =
            transaction.holdsInt() ? std::to_string(transaction.intOrZero()) : transaction.stringOrEmpty();
        const JsonValue name("shop.buy_exchange");
        if (NetModule* net = NetModule::create(this, 0)) {
            net->addRequestWithValues(
                this, NET_REPLY_HANDLER(CMStoreLottery::onExchangeBought), &name, &parameters, nullptr);
            net->setUserObject(CCString::create(std::to_string(slot)));
            net->send();
        }
    } else {
        showErrorAlert(step);
        removeOverlay();
    }
    step.takeNews();
}

void CMStoreLottery::onExchangeBought(NetModule* sender, JsonValue& reply)
{
    const ReplyStep step(reply);
    const bool accepted = step.succeeded();
    // Decides whether the stored record goes. An accepted receipt is dropped; a refused one stays
    // if "repeat" is 1 or "err" is -1, so a refusal with "repeat" 0 and "err" 5 drops it too.
    bool drop = accepted;
    if (accepted) {
        step.mergeBaseData();
        if (NUIHud* hud = nearestHud(this))
            hud->refreshUserInfo();
    } else {
        showErrorAlert(step);
        // A receipt the server may still take stays for a later try.
        drop = !(step.response()["repeat"].intOrZero() == 1 || step.response()["err"].intOrZero() == -1);
    }
    if (drop) {
        // Removal yields the product id for the report. It has to come before the
        // redeemPendingPurchase call below, which could otherwise find the same record still
        // pending and redeem it twice.
        const std::string productId = removeIapRecord(slotOf(sender));
        DatModule* data = DatModule::sharedDatModule();
        ccTimeValue clock {};
        ccGetTimeOfDay(&clock, nullptr);
        const int now = static_cast<int>(clock.tv_sec);
        JsonValue report;
        report["uid"] = playerData()["user"]["uid"].stringOrEmpty();
        report["svr"] = std::to_string(data->getCurrentServerId());
        report["pid"] = productId;
        report["date"] = formatDate(now);
        report["time"] = formatTimeOfDay(now);
        data->trackPurchase(report);
    }
    step.takeNews();
    // Only an accepted exchange goes on to the next record. Going on after a refusal could pick up
    // the record just kept and repeat the same request without end.
    if (accepted)
        redeemPendingPurchase();
    else
        removeOverlay();
}
