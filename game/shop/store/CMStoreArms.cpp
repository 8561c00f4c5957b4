/*
 * Shows the goods of the store's arms tab, four to a card, and buys the selected one. On entering
 * the scene, chooseGoods filters the shop table into m_goods; buildGoodsStep then adds the cards
 * together but fills only one of them per timer tick, with list slot i standing for m_goods[i].
 * The selection has no field of its own: it is the slot whose highlight is visible, and the user
 * object of that slot's button is the row id. buySelected sends this id to the server, and
 * onBuyResponse merges the reply and updates the HUD.
 */
#include "game/shop/store/CMStoreArms.h"

#include <cstdlib>

#include "engine/base/CCArray.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelBMFont.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/GoodsPrices.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/foundation/net/NetModule.h"
#include "game/shop/shared/CardReveal.h"
#include "game/shop/shared/ItemCells.h"
#include "game/shop/store/CMStore.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"
#include "game/ui/text/LabelText.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

// The slots of a card are its children with tags 0 to 3; slotNode and the rounding in the loops
// below depend on this number.
constexpr int kSlotsPerCard = 4;
constexpr int kDaySeconds = 86400;

// The whole table, including rows chooseGoods has left out. Lookups by id use it, while positions
// in the list refer to m_goods.
const JsonValue& shopRows()
{
    return static_cast<const JsonValue&>(DatModule::sharedDatModule()->_shopPage1)["shop"]["base"];
}

bool isSet(const std::string& value)
{
    // The tables write "0" as well as an empty text for a column without a value.
    return !value.empty() && value != "0";
}

const char* armsCurrencyPicture(GoodsCurrency currency)
{
    switch (currency) {
    case GoodsCurrency::Coin:
        return CMStoreArms::kCoinPicture;
    case GoodsCurrency::Kizuna:
        return CMStoreArms::kKizunaPicture;
    case GoodsCurrency::Gold:
        return CMStoreArms::kGoldPicture;
    case GoodsCurrency::None:
        break;
    }
    // Null tells the caller to leave the currency icon's picture as it is.
    return nullptr;
}

}  // namespace

int CMStoreArms::saleBadgeTenthsOff(const GoodsPrice& price)
{
    // The badges say the sale's ratio: "8折" is 2 tenths off. A row sold at
    // its listed price, or at a ratio no badge names, shows none.
    const int tenths = price.saleTenths();
    // A ratio of 10 tenths or more fails the upper bound, and one too deep for the available
    // badges fails the lower; both give 0, which callers read as no badge.
    return tenths >= 10 - kSaleBadges && tenths <= 9 ? 10 - tenths : 0;
}

PANEL_BINDINGS(CMStoreArms, PanelBinding, PANEL_MEMBER(CMStoreArms, m_pItemList),
    PANEL_MEMBER(CMStoreArms, m_pLabelBasePropName), PANEL_MEMBER(CMStoreArms, m_pLabelBasePropValue),
    PANEL_MEMBER(CMStoreArms, m_pLabelAdvancedProp), PANEL_MEMBER(CMStoreArms, m_pLabelDesc),
    PANEL_MEMBER(CMStoreArms, m_pNodePropEquip), PANEL_MEMBER(CMStoreArms, m_pLabelPropItem))

CMStoreArms* CMStoreArms::create()
{
    return createPanelWithOwnInit<CMStoreArms>();
}

bool CMStoreArms::init()
{
    return CCLayer::init();
}

void CMStoreArms::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (!m_pItemList)
        return;
    m_pItemList->setClippingEnabled(true);
    m_pItemList->setKnobImage(nullptr);
}

CMStore* CMStoreArms::getStore() const
{
    return m_pStore.get(this);
}

void CMStoreArms::setStore(CMStore* store)
{
    m_pStore = store;
}

bool CMStoreArms::armsTutorial() const
{
    CMStore* store = getStore();
    return store && store->m_bArmsTutorial;
}

void CMStoreArms::onSceneEnter()
{
    CCLayer::onSceneEnter();
    // A page that enters the scene again starts over: the old cards go, and a count of 0 is what
    // makes buildGoodsStep choose the goods anew.
    if (m_pItemList)
        m_pItemList->removeAllItems();
    m_nBuiltCount = 0;
    // The first step is called directly, so the first card is filled as the page appears instead
    // of one interval later; the timer does the rest.
    buildGoodsStep();
    scheduleTimer(CC_TIMER_HANDLER(CMStoreArms::buildGoodsStep), kBuildInterval);
    // With scrolling off, the goods stay where they are while the tutorial's overlay lies over
    // them.
    if (armsTutorial() && m_pItemList)
        m_pItemList->scrollEnabled = false;
    // The mark is written before the HUD refresh, so the refresh works on data that already has
    // it.
    DatModule::sharedDatModule()->_shopPage1["_visited"] = 1;
    if (NUIHud* hud = nearestHud(this))
        hud->refreshUserInfo();
}

// Returns no true timestamp but the moment at which the device's own clock would show the server's
// UTC+8 time. The shop's opening hours are read as local wall time too, so the two compare
// correctly in whatever zone the device is set to.
std::time_t CMStoreArms::hotTimeNow()
{
    const std::time_t server = static_cast<std::time_t>(getSecondsSinceServerTime(0));
    std::tm parts;
    gmtime_r(&server, &parts);
    // The hour may pass 23, and mktime carries it over: 20:00 UTC becomes hour 28, which is 04:00
    // on the next day.
    parts.tm_hour += 8;
    // gmtime_r leaves this at 0; -1 lets mktime find out whether daylight saving applies.
    // Otherwise the result could be an hour off in summer.
    parts.tm_isdst = -1;
    return std::mktime(&parts);
}

// `now` must come from hotTimeNow; a plain server timestamp would be off by the difference between
// the device's zone and UTC+8. A row without days is never open.
bool CMStoreArms::hotRowOpen(const JsonValue& hotRow, std::time_t now)
{
    for (const JsonValue& day : hotRow["day"].arrayOrEmpty()) {
        const std::string openDay = day["openday"].stringOrEmpty();
        const std::time_t midnight = localWallTime(openDay);
        // Skips days that cannot contain `now` before their time windows are parsed.
        if (now < midnight || now > midnight + kDaySeconds)
            continue;
        for (const JsonValue& window : day["time"].arrayOrEmpty()) {
            const std::time_t begin = localWallTime(openDay + " " + window["begin"].stringOrEmpty());
            const std::time_t end = localWallTime(openDay + " " + window["end"].stringOrEmpty());
            // Both ends belong to the window: one from 10:00 to 12:00 is open at exactly 10:00:00
            // and at exactly 12:00:00. A window whose end lies before its begin matches nothing.
            if (begin <= now && now <= end)
                return true;
        }
    }
    return false;
}

void CMStoreArms::chooseGoods()
{
    // The arms tutorial leaves out event goods and, further down, hot goods, so what it shows does
    // not depend on running events or the time of day.
    const bool withEvents = !armsTutorial() && DatModule::sharedDatModule()->isEventOpen("1");
    const std::time_t now = hotTimeNow();
    const JsonValue& hotRows =
        static_cast<const JsonValue&>(DatModule::sharedDatModule()->_shopPageNew)["hotshop"]["base"];
    m_goods = JsonValue(JsonBox::JsonArray());
    std::size_t kept = 0;
    for (const JsonValue& row : shopRows().arrayOrEmpty()) {
        if (!withEvents && row["iseventitem"].stringOrEmpty() == "1")
            continue;
        const std::string hot = row["ishot1"].stringOrEmpty();
        if (isSet(hot)) {
            const JsonValue* hotRow = getRowById(hotRows, hot);
            // A row that names a hot entry the hot table lacks is dropped just like one outside
            // its hours.
            if (armsTutorial() || !hotRow || !hotRowOpen(*hotRow, now))
                continue;
        }
        // `kept` moves on only for rows that stay, so m_goods has no gaps: with the second of
        // three rows dropped, the others take positions 0 and 1.
        m_goods[kept++] = row;
    }
}

CCNode* CMStoreArms::slotNode(int index) const
{
    CCNode* container = m_pItemList ? m_pItemList->getContainer() : nullptr;
    CCArray* cards = container ? container->getChildren() : nullptr;
    // Index 6 is on card 6 / 4 = 1, in the child with tag 6 % 4 = 2. The order of the container's
    // children has to be the order in which the cards were added.
    const unsigned int card = static_cast<unsigned int>(index / kSlotsPerCard);
    if (!cards || card >= cards->count())
        return nullptr;
    CCNode* node = static_cast<CCNode*>(cards->objectAtIndex(card));
    return node->getChildByTag(index % kSlotsPerCard);
}

CCNode* CMStoreArms::goodsSlot(const std::string& id) const
{
    const JsonValue& goods = m_goods;
    // Only positions already filled are searched, so goods whose card is still waiting for its
    // tick count as not found.
    for (int i = 0; i < m_nBuiltCount && static_cast<std::size_t>(i) < goods.size(); ++i)
        if (goods[static_cast<std::size_t>(i)]["id"].stringOrEmpty() == id)
            return slotNode(i);
    return nullptr;
}

void CMStoreArms::buildGoodsStep(float)
{
    // A count of 0 marks the first step. The cards are all added here, still empty, so slotNode
    // can find each position before it is filled.
    if (m_nBuiltCount == 0) {
        chooseGoods();
        const int chosen = static_cast<int>(m_goods.size());
        // Steps by whole cards: 9 goods give i = 0, 4 and 8, hence three cards, the last with one
        // slot in use.
        for (int i = 0; i < chosen; i += kSlotsPerCard) {
            CCNode* card =
                m_pItemList ? loadCCBPanel("menu_store_arms_card.ccbi", this, library(), nullptr) : nullptr;
            if (card)
                m_pItemList->addItem(card);
        }
    }
    const int total = static_cast<int>(m_goods.size());
    // The timer stops on the call after the last fill: 9 goods are filled as 4, 4 and 1, and the
    // fourth call unschedules it. An empty choice ends here as well.
    if (m_nBuiltCount >= total) {
        unscheduleTimer(CC_TIMER_HANDLER(CMStoreArms::buildGoodsStep));
        return;
    }
    // fillGoods finds its pictures by frame name, so the sheet has to be in the cache beforehand.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/programmable.plist");
    const int last = std::min(m_nBuiltCount + kSlotsPerCard, total);
    for (int i = m_nBuiltCount; i < last; ++i)
        fillGoods(i);
    m_nBuiltCount = last;
}

void CMStoreArms::fillGoods(int index)
{
    CCNode* slot = slotNode(index);
    if (!slot)
        return;
    const JsonValue& row = static_cast<const JsonValue&>(m_goods)[static_cast<std::size_t>(index)];
    const JsonValue& item = itemTableRow(row["uuid"].stringOrEmpty());
    const std::string suffix = DatModule::sharedDatModule()->getLanguageSuffix();
    setLabel(slot->getChildByTag(2), item["name" + suffix].stringOrEmpty());

    // The price as the server takes it (GoodsPrices.h): the sale's while its
    // window holds the server's clock, over the listed one struck through.
    const GoodsPrice price = goodsPriceAt(row, static_cast<std::time_t>(getSecondsSinceServerTime(0)));

    // Later flags override earlier ones: hot, then new, then the sale's.
    std::string badge;
    if (row["ishot"].stringOrEmpty() != "0")
        badge = "ui__store__HOT" + suffix + ".png";
    if (row["isnew"].stringOrEmpty() != "0")
        badge = "ui__app__icon_new" + suffix + ".png";
    // 2 tenths off gives "ui__store__20off" followed by the language suffix.
    if (const int tenthsOff = saleBadgeTenthsOff(price))
        badge = "ui__store__" + std::to_string(tenthsOff) + "0off" + suffix + ".png";
    // The badge is shown only once its frame was found, so a badge without a picture in this
    // language does not appear with the wrong one.
    if (!badge.empty() && setFrame(slot->getChildByTag(7), badge))
        showNode(slot->getChildByTag(7), true);

    setLabel(slot->getChildByTag(8), row["count"].stringOrEmpty());
    CCNode* icon = slot->getChildByTag(kCurrencyIconTag);
    showNode(icon, true);
    if (const char* picture = armsCurrencyPicture(price.currency))
        setFrame(icon, picture);
    // Goods without a currency get an empty price instead of a number.
    setLabel(slot->getChildByTag(kListedPriceTag),
        price.currency == GoodsCurrency::None ? std::string() : std::to_string(price.listed));
    showNode(slot->getChildByTag(6), true);

    if (price.onSale) {
        CCNode* salePrice = slot->getChildByTag(kSalePriceTag);
        setLabel(salePrice, std::to_string(price.sale));
        showNode(salePrice, true);
        CCNode* strike = slot->getChildByTag(11);
        CCNode* normal = slot->getChildByTag(kListedPriceTag);
        // The strike is stretched to the width of the listed price, so that label must have its
        // text by now: a price 60 wide over a strike 20 wide gives a scale of 3. The width check
        // prevents a division by zero.
        if (strike && normal && strike->getContentSize().width > 0) {
            strike->setScaleX(normal->getContentSize().width / strike->getContentSize().width);
            strike->setVisible(true);
        }
    }

    CCNode* menu = slot->getChildByTag(4);
    if (CCMenuItem* button = dynamic_cast<CCMenuItem*>(menu ? menu->getChildByTag(5) : nullptr)) {
        button->setHandler(this, CC_MENU_HANDLER(CMStoreArms::onItemTapped));
        // This is the id of the shop row, not of the item, because it is what the purchase sends
        // to the server.
        button->setUserObject(CCString::create(row["id"].stringOrEmpty()));
    }
    // The first goods start out selected, so the purchase button works and the details are filled
    // before anything is tapped.
    if (index == 0) {
        showNode(slot->getChildByTag(1), true);
        showItemInfo(row["uuid"].stringOrEmpty());
    }

    const std::string picture = item["image"]["imageicon"].stringOrEmpty();
    if (isSet(picture)) {
        CCSprite* sprite = CCSprite::create(getDownloadPath("item/" + picture).c_str());
        std::string rarityFrame = "item___rare" + item["equip"]["rare"].stringOrEmpty() + ".png";
        if (!CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(rarityFrame.c_str()))
            rarityFrame = "item___rare0.png";
        CCNode* frame = slot->getChildByTag(6);
        // The sprite is null when the downloaded picture cannot be loaded; the frame then keeps
        // its look from the layout.
        if (sprite && frame) {
            setFrame(frame, rarityFrame);
            sprite->setAnchorPoint(ccp(0, 0));
            frame->addChild(sprite);
        }
    }
}

void CMStoreArms::onItemTapped(CCObject* sender)
{
    playClickSound();
    const int total = static_cast<int>(m_goods.size());
    // Rounds up to full cards, so 9 goods give (9 + 3) / 4 * 4 = 12 slots, and the unused ones on
    // the last card are cleared too.
    const int slots = (total + kSlotsPerCard - 1) / kSlotsPerCard * kSlotsPerCard;
    for (int i = 0; i < slots; ++i)
        if (CCNode* slot = slotNode(i))
            showNode(slot->getChildByTag(1), false);
    CCNode* item = dynamic_cast<CCNode*>(sender);
    // The button sits in a menu and the menu in the slot, hence two parents up; this reverses the
    // tags 4 and 5 used in fillGoods.
    CCNode* slot = item && item->getParent() ? item->getParent()->getParent() : nullptr;
    if (slot)
        showNode(slot->getChildByTag(1), true);
    CCString* id = item ? dynamic_cast<CCString*>(item->getUserObject()) : nullptr;
    if (id) {
        if (const JsonValue* row = getRowById(shopRows(), id->getCString()))
            showItemInfo((*row)["uuid"].stringOrEmpty());
    }
    CMStore* store = getStore();
    // In the arms tutorial a tap on any goods moves the guidance on; the old overlay is removed
    // first because both use the same tag.
    if (store && store->m_bArmsTutorial) {
        store->removeChildByTag(CMStore::kOverlayTag, true);
        store->addOverlay("menu_store_shadow.ccbi", this);
    }
}

void CMStoreArms::showItemInfo(const std::string& itemId)
{
    const JsonValue& item = itemTableRow(itemId);
    const std::string suffix = DatModule::sharedDatModule()->getLanguageSuffix();
    const std::string description = item["itemdesc" + suffix].stringOrEmpty();
    const std::string shown = description == "0" ? std::string() : description;
    const std::string type = item["type"].stringOrEmpty();
    // Types "1" and "20" are shown with base property and skill; other types use a single label
    // for their description.
    if (type != "1" && type != "20") {
        showNode(m_pLabelPropItem, true);
        showNode(m_pNodePropEquip, false);
        setLabel(m_pLabelPropItem, shown);
        return;
    }
    showNode(m_pLabelPropItem, false);
    showNode(m_pNodePropEquip, true);
    const JsonValue& equip = item["equip"];
    std::string name;
    std::string value;
    const struct {
        const char* column;
        const char* text;
    } properties[] = {{"batk", "item_hint_034"}, {"bdef", "item_hint_033"}, {"bhp", "item_hint_032"}};
    // Only the first property with a value is shown: with batk "0", bdef "12" and bhp "30", the
    // labels read the bdef text and "+12".
    for (const auto& property : properties) {
        const std::string figureText = equip[property.column].stringOrEmpty();
        if (figureText != "0" && !figureText.empty()) {
            name = getLocalizedString(property.text);
            value = "+" + figureText;
            break;
        }
    }
    // Set even when nothing was found, since empty texts are what clears the figures of the item
    // shown before.
    setLabel(m_pLabelBasePropName, name);
    setLabel(m_pLabelBasePropValue, value);
    const std::string skill = equip["Skill"].stringOrEmpty();
    std::string skillText;
    if (isSet(skill)) {
        const JsonValue skillRow = findRowById(
            static_cast<const JsonValue&>(DatModule::sharedDatModule()->_skillBase)["base"]["base"], skill);
        skillText = skillRow["SkillDesc" + suffix].stringOrEmpty();
    }
    setLabel(m_pLabelAdvancedProp, skillText);
    setLabel(m_pLabelDesc, shown);
}

void CMStoreArms::buySelected()
{
    playClickSound();
    std::string id;
    const int total = static_cast<int>(m_goods.size());
    const int slots = (total + kSlotsPerCard - 1) / kSlotsPerCard * kSlotsPerCard;
    // Finds the selection by its visible highlight. A slot without an id on its button, such as an
    // unused one on the last card, is passed over.
    for (int i = 0; i < slots; ++i) {
        CCNode* slot = slotNode(i);
        CCNode* frame = slot ? slot->getChildByTag(1) : nullptr;
        CCNode* menu = slot ? slot->getChildByTag(4) : nullptr;
        CCNode* button = menu ? menu->getChildByTag(5) : nullptr;
        CCString* text = button ? dynamic_cast<CCString*>(button->getUserObject()) : nullptr;
        if (frame && frame->isVisible() && text)
            id = text->getCString();
    }
    // With nothing selected, no request is sent and no loading overlay appears.
    if (id.empty())
        return;
    NetModule* net = NetModule::create(this, 0);
    if (!net)
        return;
    const JsonValue name("shop.buy_normal");
    const JsonValue row(id);
    // The order matters: the row id is the second value, and onBuyResponse reads it back as
    // request()[1]. The null ends the list.
    net->addRequestWithValues(this, NET_REPLY_HANDLER(CMStoreArms::onBuyResponse), &name, &row, nullptr);
    net->send();
    if (CMStore* store = getStore())
        showLoadingOverlay(store, this, 1, true);
}

void CMStoreArms::onBuyResponse(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    CMStore* store = getStore();
    if (step.succeeded()) {
        // The merge comes before the HUD refresh, so the HUD shows the player's amounts after the
        // purchase.
        step.mergeBaseData();
        if (store)
            removeLoadingOverlay(store);
        if (NUIHud* hud = nearestHud(this)) {
            hud->refreshUserInfo();
            // The goods are identified by the id that was sent, not by the current highlight. A
            // row no longer in the table leaves the name empty, and the message shows only its
            // fixed text.
            const JsonValue* row = getRowById(shopRows(), step.request()[1].stringOrEmpty());
            const std::string suffix = DatModule::sharedDatModule()->getLanguageSuffix();
            const std::string item = row
                ? itemTableRow((*row)["uuid"].stringOrEmpty())["name" + suffix].stringOrEmpty()
                : std::string();
            hud->showMessage(item + getLocalizedString("item_hint_100"));
        }
    } else {
        if (store)
            step.showError(store, ReplyStep::kDefaultErrorKey, 1, 1, this);
        if (store)
            removeLoadingOverlay(store);
    }
    step.takeNews();
    // In the arms tutorial the store closes after the reply, whether the purchase succeeded or
    // failed. This has to come last, because removing the hub takes this page with it.
    if (store && store->m_bArmsTutorial)
        store->removeFromParentAndCleanup(true);
}
