/*
 * Builds the samurai page of the store from the slot table and sends its purchases. Once the page
 * is given its store, loadSlots makes one card per table row and selects one; a tap on a card goes
 * through onSlotSelected to selectSlot, and buyOne and buyFive later act on that selection. A slot
 * is known by its row index, which is also its card's tag, while the store and the requests carry
 * the row's "id". Both purchases queue their requests on one NetModule, send them together and
 * then cover the store with a loading overlay.
 */
#include "game/shop/store/CMStoreSamuri.h"

#include <GLES2/gl2.h>

#include <cstdlib>

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCPointExtension.h"
#include "engine/hierarchies/CCHierarchiesAnimate.h"
#include "engine/hierarchies/CCHierarchiesSprite.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControlButton.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/PlayerChecks.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/net/NetModule.h"
#include "game/shop/store/CMStore.h"
#include "game/ui/actions/CCNodeFade.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/SamuraiLink.h"
#include "game/ui/lists/HGMenu.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"
#include "game/ui/text/LabelText.h"
#include "game/ui/text/NUITextBox.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

const JsonValue& slots()
{
    // The cast picks the const overload of operator[], so the lookup only reads the shared table.
    return static_cast<const JsonValue&>(DatModule::sharedDatModule()->_slotsBase)["slotsbase"]["slot"];
}

}  // namespace

// A negative slot, such as the -1 held before any selection, is turned into the table's size, one
// past the last row, instead of being cast to a huge unsigned index.
const JsonValue& CMStoreSamuri::slotAt(int slot)
{
    return slots()[static_cast<std::size_t>(slot < 0 ? slots().size() : slot)];
}

// Table figures may come as numbers or as text: 300 and "300" both give 300, and text that doesn't
// start with a number gives 0.
int CMStoreSamuri::integerOf(const JsonValue& value)
{
    return value.holdsInt() ? value.intOrZero() : std::atoi(value.stringOrEmpty().c_str());
}

std::string CMStoreSamuri::decimal(const JsonValue& value)
{
    return std::to_string(integerOf(value));
}

// The samurai table's row of a base id, through its index; null when absent.
const JsonValue& CMStoreSamuri::samuraiRow(const std::string& baseId)
{
    const JsonValue& table = DatModule::sharedDatModule()->_samuriBase;
    const JsonValue& index = table["dict"][baseId];
    // Static because the function returns a reference: the empty value must outlive the call.
    static const JsonValue none;
    if (!index.holdsInt() && !index.holdsString())
        return none;
    return table["base"]["base"][static_cast<std::size_t>(integerOf(index))];
}

// Searches the rows by id instead of going through "dict" as samuraiRow does; an id without a row
// gives 0.
int CMStoreSamuri::rarityOf(const std::string& baseId)
{
    const JsonValue& rows =
        static_cast<const JsonValue&>(DatModule::sharedDatModule()->_samuriBase)["base"]["base"];
    const JsonValue* row = getRowById(rows, baseId);
    return row ? integerOf((*row)["Rare"]) : 0;
}

PANEL_BINDINGS(CMStoreSamuri, PanelBinding, PANEL_MEMBER(CMStoreSamuri, _cardList),
    PANEL_MENU(CMStoreSamuri, "onButtonBack", onButtonBack))

CMStoreSamuri* CMStoreSamuri::create()
{
    return createPanelWithOwnInit<CMStoreSamuri>();
}

bool CMStoreSamuri::init()
{
    return CCLayer::init();
}

void CMStoreSamuri::nodeDidLoad(CCNode*, CCNodeLoader*)
{ }

CMStore* CMStoreSamuri::getStore() const
{
    return m_pStore.get(this);
}

void CMStoreSamuri::setStore(CMStore* store)
{
    m_pStore = store;
}

CCNode* CMStoreSamuri::hub() const
{
    return getStore();
}

void CMStoreSamuri::onButtonBack(CCObject*)
{
    playClickSound();
    // Must stay last: leaving the parent may drop the final reference to the page and destroy it.
    removeFromParentAndCleanup(true);
}

// Adds up "num" over the player's items that match either link. An item matching both is counted
// once, so two equal links and a stack of 3 give 3, not 6.
int CMStoreSamuri::voucherCount(int slot)
{
    const JsonValue& row = slotAt(slot);
    const std::string first = row["itemlink"].stringOrEmpty();
    const std::string second = row["itemlink2"].stringOrEmpty();
    int count = 0;
    for (const auto& item : playerData()["item"].objectOrEmpty()) {
        const std::string iid = item.second["iid"].stringOrEmpty();
        // The empty check matters when a slot has only one link: the other is then an empty
        // string, which would match every item without an "iid".
        if (!iid.empty() && (iid == first || iid == second))
            count += item.second["num"].intOrZero();
    }
    return count;
}

void CMStoreSamuri::showPlayerData()
{
    for (int slot = 0; slot < m_nSlotCount; ++slot)
        showVoucherCount(slot, voucherCount(slot));
}

void CMStoreSamuri::showVoucherCount(int slot, int count)
{
    CCNode* container = _cardList ? _cardList->getContainer() : nullptr;
    // Works only for a card already in the list's container, under the slot index as its tag; a
    // slot whose card failed to load is passed over.
    CCNode* card = container ? container->getChildByTag(slot) : nullptr;
    if (!card)
        return;
    if (count < 1) {
        // With no voucher the whole voucher display goes, the count's own label (tag 9) included.
        for (int tag : {6, 7, 8, 9})
            if (CCNode* node = card->getChildByTag(tag))
                node->setVisible(false);
        return;
    }
    setLabel(card->getChildByTag(kVoucherCountTag), std::to_string(count));
}

void CMStoreSamuri::showDescription(int slot)
{
    CCNode* area = getChildByTag(kDescriptionTag);
    if (!area)
        return;
    // The text box is added below with tag 0, so this removes the previous slot's text before the
    // new one is laid over it.
    area->removeChildByTag(0, true);
    const std::string text = "##C(0,0,0)##" +
        slotAt(slot)["desc" + DatModule::sharedDatModule()->getLanguageSuffix()].stringOrEmpty();
    const std::string font = DatModule::sharedDatModule()->getFontName();
    NUITextBox* box =
        NUITextBox::create(text.c_str(), font.c_str(), 20, CCSize(area->getContentSize().width, 0));
    if (!box)
        return;
    // Anchored by its top left corner to the area's top edge, so text of any length starts at the
    // top and runs down: in an area 200 high the corner sits at (0, 200).
    box->setAnchorPoint(ccp(0, 1));
    box->setPosition(ccp(0, area->getContentSize().height));
    area->addChild(box, 0, 0);
}

const char* CMStoreSamuri::currencyPicture(const std::string& costType)
{
    if (costType == "1")
        return "ui__store_samuri__icon_coin.png";
    if (costType == "2")
        return "ui__store_samuri__icon_kizuna.png";
    if (costType == "3")
        return "ui__store_samuri__icon_gold.png";
    if (costType == "4")
        return "ui__store_samuri__icon_sore.png";
    return nullptr;
}

CCNode* CMStoreSamuri::slotCard(int slot) const
{
    CCNode* container = _cardList ? _cardList->getContainer() : nullptr;
    return container ? container->getChildByTag(slot) : nullptr;
}

// Follows the tags loadSlots gives out: holder 1 in the card, menu 1 in the holder, banner item 1
// in the menu. The button over the rest of the card has tag 2 and is never the one returned.
CCMenuItem* CMStoreSamuri::slotButton(int slot) const
{
    CCNode* card = slotCard(slot);
    CCNode* holder = card ? card->getChildByTag(1) : nullptr;
    CCNode* menu = holder ? holder->getChildByTag(1) : nullptr;
    return dynamic_cast<CCMenuItem*>(menu ? menu->getChildByTag(1) : nullptr);
}

void CMStoreSamuri::colourCards()
{
    CCNode* container = _cardList ? _cardList->getContainer() : nullptr;
    if (!container)
        return;
    for (int j = 0; j < m_nSlotCount; ++j) {
        CCMenuItemSprite* item = dynamic_cast<CCMenuItemSprite*>(slotButton(j));
        // White leaves a picture's own colours, while 127 of 255 darkens it to about half, so the
        // selected card stands out.
        if (item)
            item->setColor(j == m_nSelectedSlot ? ccc3(255, 255, 255) : ccc3(127, 127, 127));
    }
}

// Runs from onStoreSet, once the store is known, because the selection at the end reads the
// store's remembered draw.
void CMStoreSamuri::loadSlots()
{
    if (!_cardList)
        return;
    _cardList->setClippingEnabled(true);
    _cardList->setKnobImage(nullptr);
    const JsonValue table = slots();
    // Counts table rows, not cards. If the layout of row 1 of 3 fails to load, cards 0 and 2 still
    // match their rows and loops over the slots must expect a gap.
    m_nSlotCount = static_cast<int>(table.size());
    for (int i = 0; i < m_nSlotCount; ++i) {
        const JsonValue& row = table[static_cast<std::size_t>(i)];
        CCNode* card = loadCCBPanel("menu_store_samuri_card.ccbi", _cardList, library(), nullptr);
        if (!card)
            continue;
        card->setTag(i);

        const std::string picture = getDownloadPath("shop/" + row["slotimage"].stringOrEmpty());
        CCSprite* normal = CCSprite::create(picture.c_str());
        // Two sprites of one picture, since a node can have only one parent and the menu item
        // takes both as children. If either fails, both are replaced, so the two states never show
        // different pictures.
        CCSprite* selected = normal ? CCSprite::create(picture.c_str()) : nullptr;
        if (!normal || !selected) {
            normal = CCSprite::create("missing-texture.png");
            selected = CCSprite::create("missing-texture.png");
        }
        if (selected)
            selected->setColor(ccc3(160, 160, 160));
        CCNode* holder = card->getChildByTag(1);
        if (normal && holder) {
            CCMenuItemImage* item = new CCMenuItemImage();
            item->initWithImages(
                normal, selected, nullptr, this, CC_MENU_HANDLER(CMStoreSamuri::onSlotSelected));
            // Balances the new above; from here the menu's addChild keeps the item alive.
            item->autorelease();
            HGMenu* menu = HGMenu::createEmpty();
            menu->addChild(item, 0, 1);
            holder->addChild(menu, 0, 1);
            menu->setPosition(holder->getPosition());
            // The rest of the card, its price and vouchers among them, selects
            // it too: the card's board becomes a button drawn under the banner.
            // Being first in the menu's order it takes the banner's taps as
            // well, which select the same card.
            CCArray* parts = card->getChildren();
            CCSprite* board =
                parts && parts->count() ? dynamic_cast<CCSprite*>(parts->objectAtIndex(0)) : nullptr;
            CCSprite* face = board ? CCSprite::createWithSpriteFrame(board->displayFrame()) : nullptr;
            if (CCMenuItemSprite* whole = face ? CCMenuItemSprite::create(face, nullptr, this,
                                                     CC_MENU_HANDLER(CMStoreSamuri::onSlotSelected))
                                               : nullptr) {
                // The board's position is in the card's space and the button's must be in the
                // menu's, so it goes through world space. That needs the menu to be attached and
                // placed already, as it is above.
                whole->setPosition(menu->convertToNodeSpace(card->convertToWorldSpace(board->getPosition())));
                menu->addChild(whole, -1, 2);
                board->setVisible(false);
            }
        }

        // The frames must be in the cache before createWithSpriteFrameName looks up the currency
        // picture by name.
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/programmable.plist");
        // An unknown cost type gives null and leaves the layout's placeholder as it is.
        if (const char* icon = currencyPicture(row["costtype"].stringOrEmpty())) {
            CCNode* placeholder = card->getChildByTag(kCurrencyIconTag);
            // The position is copied before the placeholder is removed, as removal may free the
            // node. The new picture takes over both its place and its tag.
            const CCPoint at = placeholder ? placeholder->getPosition() : CCPoint(0, 0);
            if (placeholder)
                placeholder->removeFromParentAndCleanup(true);
            if (CCSprite* sprite = CCSprite::createWithSpriteFrameName(icon)) {
                sprite->setPosition(at);
                sprite->setScale(0.86f);
                card->addChild(sprite, 0, kCurrencyIconTag);
            }
        }
        setLabel(card->getChildByTag(kPriceTag), decimal(row["cost"]));
        // Must come before showVoucherCount, which looks the card up in the list's container.
        _cardList->addItem(card);
        showVoucherCount(i, voucherCount(i));
    }
    // With no slots nothing is selected; on a fresh page the selection stays -1 and both purchases
    // return at once.
    if (m_nSlotCount < 1)
        return;
    CMStore* store = getStore();
    int chosen = 0;
    // The store remembers a slot's id, not its index, so the choice survives a rebuilt page. With
    // ids 11, 12, 13 and 12 remembered, slot 1 is selected; no store, a negative value or an id no
    // longer in the table falls back to slot 0.
    for (int i = 0; store && store->m_nChosenDraw >= 0 && i < m_nSlotCount; ++i) {
        if (integerOf(slotAt(i)["id"]) == store->m_nChosenDraw) {
            chosen = i;
            break;
        }
    }
    selectSlot(chosen);
}

// The one place where the selection changes. The index is stored first because colourCards reads
// it, and the id is handed to the store for the next loadSlots.
void CMStoreSamuri::selectSlot(int slot)
{
    CMStore* store = getStore();
    m_nSelectedSlot = slot;
    showDescription(slot);
    if (store) {
        store->m_nChosenDraw = integerOf(slotAt(slot)["id"]);
        // Slots of cost type "4" trade the five-draw button for the sacrifice button; the two are
        // never shown together by this choice.
        const bool sacrifice = slotAt(slot)["costtype"].stringOrEmpty() == "4";
        setButtonShown(store->m_pButtonPurchaseFive, !sacrifice);
        setButtonShown(store->m_pButtonSacrifice, sacrifice);
    }
    colourCards();
}

void CMStoreSamuri::onSlotSelected(CCObject* sender)
{
    CMStore* store = getStore();
    CCNode* item = dynamic_cast<CCNode*>(sender);
    // Climbs from item to menu to holder to card. The banner button and the whole-card button
    // share one menu, so the same three steps serve both, and the card's tag is the slot.
    CCNode* card = item && item->getParent() && item->getParent()->getParent()
        ? item->getParent()->getParent()->getParent()
        : nullptr;
    if (!card)
        return;
    selectSlot(card->getTag());
    if (store && store->m_bTutorialRunning) {
        if (store->m_pNodeTutorial0)
            store->m_pNodeTutorial0->setVisible(false);
        store->addOverlay("menu_store_shadow.ccbi", this);
    }
}

void CMStoreSamuri::buyOne()
{
    CMStore* store = getStore();
    if (m_nSelectedSlot < 0)
        return;
    NetModule* net = NetModule::create(this, 0);
    if (!net)
        return;
    const JsonValue name("shop.buy_samurai_shop");
    // The request names the slot by its table id, not by its position in the list.
    const JsonValue slot(integerOf(slotAt(m_nSelectedSlot)["id"]));
    net->addRequestWithValues(
        this, NET_REPLY_HANDLER(CMStoreSamuri::onBuyOneResponse), &name, &slot, nullptr);
    const JsonValue save("tutorial.save_progress");
    // Each tutorial flag adds its own save behind the purchase in the same send, so none, one or
    // both steps may go out.
    for (int step : {1, 2}) {
        const bool wanted = store && (step == 1 ? store->m_bTutorialBuyOne : store->m_bTutorialRunning);
        if (!wanted)
            continue;
        JsonValue progress;
        progress["tutorial"] = step;
        net->addRequestWithValues(
            this, NET_REPLY_HANDLER(CMStoreSamuri::onSaveProgressResponse), &save, &progress, nullptr);
    }
    // Emptied before sending, so nothing collected by an earlier purchase is carried into this
    // one.
    m_newCollected = JsonValue();
    net->send();
    if (hub())
        showLoadingOverlay(hub(), this, 1, false);
}

void CMStoreSamuri::alertOnHubParent(const std::string& text)
{
    CCNode* parent = hub() ? hub()->getParent() : nullptr;
    if (!parent)
        return;
    NUIAlert* alert =
        NUIAlert::createWithText(this, text.c_str(), getLocalizedString("globe_accpect").c_str());
    if (!alert)
        return;
    centerPanel(alert);
    // kAlertTag serves as z-order and as tag: the high order draws the alert above the siblings
    // below 1001, the store among them if its order is lower.
    parent->addChild(alert, kAlertTag, kAlertTag);
}

// Checks price and then room on the player's local data before anything is sent; the first check
// that fails picks the one message shown.
void CMStoreSamuri::buyFive()
{
    CMStore* store = getStore();
    if (m_nSelectedSlot < 0)
        return;
    const JsonValue& row = slotAt(m_nSelectedSlot);
    // Each voucher held pays for one of the five draws: at a cost of 300 with 2 vouchers the total
    // is 300 * 3 = 900. With 5 or more it is zero or less, which no balance of zero or above falls
    // short of.
    const int total = integerOf(row["cost"]) * (kFive - voucherCount(m_nSelectedSlot));
    const JsonValue& user = playerData()["user"];
    const std::string costType = row["costtype"].stringOrEmpty();
    const char* refusal = nullptr;
    if (costType == "1" && user["coin"].intOrZero() < total)
        refusal = "sys_error1100";
    else if (costType == "3" && user["gold"].intOrZero() < total)
        refusal = "sys_error1104";
    else if (costType == "2" && user["kizuna"].intOrZero() < total)
        refusal = "sys_error1103";
    if (!refusal) {
        // All five must fit: with a limit of 100 and 96 samurai owned the room is 4 and the
        // purchase is refused, while 95 owned just passes.
        const int room = playerData()["city"]["samuri"]["samurai_max"].intOrZero() -
            static_cast<int>(playerData()["samuri"].objectOrEmpty().size());
        if (room < kFive)
            refusal = "town_error004";
    }
    if (refusal) {
        alertOnHubParent(getLocalizedString(refusal));
        return;
    }
    NetModule* net = NetModule::create(this, 0);
    if (!net)
        return;
    const JsonValue name("shop.buy_samurai_shop");
    const JsonValue slot(integerOf(row["id"]));
    // Five separate purchases of the same slot, numbered 0 to 4, go out in one send, and each
    // names onBuyFiveResponse as its reply handler.
    for (int i = 0; i < kFive; ++i) {
        const JsonValue number(i);
        net->addRequestWithValues(
            this, NET_REPLY_HANDLER(CMStoreSamuri::onBuyFiveResponse), &name, &slot, &number, nullptr);
    }
    if (store && store->m_bTutorialBuyFive) {
        const JsonValue save("tutorial.save_progress");
        JsonValue progress;
        progress["tutorial"] = 9;
        net->addRequestWithValues(
            this, NET_REPLY_HANDLER(CMStoreSamuri::onSaveProgressResponse), &save, &progress, nullptr);
    }
    m_newCollected = JsonValue();
    net->send();
    if (hub())
        showLoadingOverlay(hub(), this, 1, false);
}

// Takes the saved step from the request that the reply belongs to, not from the page's state, so
// one handler serves every step sent by buyOne and buyFive. A failed save merges nothing, but its
// news is still taken.
void CMStoreSamuri::onSaveProgressResponse(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    if (step.succeeded()) {
        JsonValue saved;
        saved["tutorial"] = step.request()[1];
        DatModule::mergeJson(DatModule::sharedDatModule()->_userDataServer, saved);
        step.mergeBaseData();
    }
    step.takeNews();
}
