/*
 * Runs the market in two steps: a description panel that gives way to an exchange panel with three
 * pages of offers. Showing a page clears the list and the pick, then adds empty row nodes; each
 * row fills itself through its show callback, finding its offers from the row's tag. A pick sets
 * m_pSelected, which the exchange button needs before it sends the offer's id. Offers and holdings
 * are read afresh from the player data, so after a successful reply the data must be merged before
 * the page is shown again.
 */
#include "game/shop/market/CMMarket.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "engine/base/CCArray.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCLayer.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/SamuraiFigures.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/net/NetModule.h"
#include "game/shop/shared/ItemCells.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGListNode.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelButtons.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"
#include "game/ui/text/LabelText.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

// The general and equipment pages get at least this many rows, even with few or no offers; the
// cells without an offer stay as the layout draws them.
constexpr int kFewestItemRows = 3;
// Passed both to the loading overlay and to the box that reports the result.
constexpr int kAlertTag = 128;
// The holdings areas of the equipment and samurai pages: four amounts, each
// with its currency's picture.
constexpr int kFirstHoldingTag = 9;
// Added to the first tag this covers tags 9 to 12 under the page's holdings area.
constexpr int kHoldingSlots = 4;
// The samurai page's row: its own layout, as wide as the list.
const char kSamuraiRowFile[] = "menu_market_samuri_item.ccbi";
// Looked up among the children of a row's content, so it does not meet the holdings amount that
// also has tag 12 under its own area.
constexpr int kSamuraiCostTag = 12;
const char kExchanged[] = "兑换成功";
// Keys into the player's market data, indexed by page number minus one: page 2 reads "equip". The
// order must stay in step with the page numbers used in showPage.
const char* const kPages[] = {"general", "equip", "samurai"};

// The first and last member of a small object ("exchange", "cost").
const JsonBox::JsonObject::value_type* firstMember(const JsonValue& object)
{
    // Gives null when the value has no members. The pointer leads into the JSON object itself, so
    // it holds only while that object is left unchanged.
    const JsonBox::JsonObject& members = object.objectOrEmpty();
    return members.empty() ? nullptr : &*members.begin();
}

// Same rules as firstMember; for an object with a single member the two give the same one.
const JsonBox::JsonObject::value_type* lastMember(const JsonValue& object)
{
    const JsonBox::JsonObject& members = object.objectOrEmpty();
    return members.empty() ? nullptr : &*std::prev(members.end());
}

// Every market currency's small picture, by its id: the general goods'
// three souls, then the equipment page's two and the samurai page's two,
// each in its page's family with a colour and a number of its own.
const struct {
    const char* currency;
    const char* picture;
} kMarketCurrencyPictures[] = {
    {"800001", "juhun_small.png"},
    {"800002", "wuhun_small.png"},
    {"800003", "yinhun_small.png"},
    {"800004", "shenbing1_small.png"},
    {"800005", "shenbing2_small.png"},
    {"800006", "shenjiang1_small.png"},
    {"800007", "shenjiang2_small.png"},
};
// The equipment and samurai pages' own pictures: their offers' costs show
// it (the samurai rows' from their layout), and so does a holding of a
// currency the table above does not know.
const char kEquipPagePicture[] = "shenbing_small.png";
const char kSamuraiPagePicture[] = "shenjiang_small.png";

// Null means the table does not know the id, and each caller decides what follows: a general offer
// then leaves its cost label alone, while showHoldings falls back to the page's own picture.
const char* currencyPicture(const std::string& currency)
{
    for (const auto& entry : kMarketCurrencyPictures)
        if (currency == entry.currency)
            return entry.picture;
    return nullptr;
}

// A cost icon beside its label's text, as the offers show it.
void attachCostIcon(CCNode* costLabel, const char* frame)
{
    // The frame is looked up by name in the shared cache, which buildItemRow loads from kUiSheet
    // before it comes here.
    CCSprite* icon = frame && costLabel ? CCSprite::createWithSpriteFrameName(frame) : nullptr;
    if (!icon)
        return;
    icon->setScale(0.4f);
    // The icon's right edge sits at x 0 of the label, so the picture ends where the text begins,
    // however long the text is.
    icon->setAnchorPoint(ccp(1, 0.5f));
    icon->setPosition(ccp(0, 4));
    costLabel->addChild(icon);
}

// The currency's picture the layout hangs on a holding's amount.
CCSprite* holdingPicture(CCNode* amount)
{
    // A node that never had a child may have no array at all, so the loop tests the array as well
    // as the count. The first child that is a sprite is taken as the picture.
    CCArray* children = amount ? amount->getChildren() : nullptr;
    for (unsigned int i = 0; children && i < children->count(); ++i)
        if (CCSprite* picture = dynamic_cast<CCSprite*>(static_cast<CCNode*>(children->objectAtIndex(i))))
            return picture;
    return nullptr;
}

// An unknown id gives a shared empty value instead of null, so callers can read fields straight
// away and get empty strings.
const JsonValue& samuraiTableRow(const std::string& id)
{
    static const JsonValue none;
    // The const view makes the lookups use the const operator[], so reading cannot alter the
    // shared table.
    const JsonValue& rows =
        static_cast<const JsonValue&>(DatModule::sharedDatModule()->_samuriBase)["base"]["base"];
    const JsonValue* row = getRowById(rows, id);
    return row ? *row : none;
}

}  // namespace

// --- The market panel ---

PANEL_BINDINGS(CMMarket, PanelBinding, PANEL_MEMBER(CMMarket, pDesc),
    PANEL_MENU(CMMarket, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(CMMarket, "onButtonExchange", onButtonExchange),
    PANEL_MENU(CMMarket, "onDoNothing", onDoNothing))

CMMarket* CMMarket::create()
{
    return createPanelWithOwnInit<CMMarket>();
}

// Calls CCLayer's init directly, passing over whatever NUIForm would add.
bool CMMarket::init()
{
    return CCLayer::init();
}

void CMMarket::onSceneEnter()
{
    CCLayer::onSceneEnter();
    setLabel(pDesc, getLocalizedString("building_desc7"));
}

// Mirrors onSceneEnter: both go past NUIForm to CCLayer, so leaving does not undo a step that
// entering never took. Change the two together.
void CMMarket::onSceneExit()
{
    CCLayer::onSceneExit();
}

void CMMarket::onButtonCloseForm(CCObject*)
{
    playClickSound();
    removeFromParentAndCleanup(true);
}

void CMMarket::onButtonExchange(CCObject*)
{
    // Taken before anything else because this panel loses its parent when it removes itself, and
    // the exchange has to be added to that same parent.
    CCNode* parent = getParent();
    // The loader must be registered before the layout is read, since the layout creates its
    // CMMarketInfo node through this library.
    registerPanelLoader(library(), "CMMarketInfo");
    if (CCNode* exchange =
            parent ? loadCCBPanel("menu_market_item.ccbi", parent, library(), nullptr) : nullptr) {
        centerPanel(exchange);
        parent->addChild(exchange, 1, 1);
    }
    // Kept last: removal can drop the final reference to this panel, so no member may be touched
    // after it.
    removeFromParentAndCleanup(true);
}

void CMMarket::onDoNothing(CCObject*)
{ }

// --- The exchange ---

PANEL_BINDINGS(CMMarketInfo, PanelBinding, PANEL_MEMBER(CMMarketInfo, m_PageSelected0),
    PANEL_MEMBER(CMMarketInfo, m_PageSelected1), PANEL_MEMBER(CMMarketInfo, m_PageSelected2),
    PANEL_MEMBER(CMMarketInfo, m_LayDescItem), PANEL_MEMBER(CMMarketInfo, m_LayDescEquip),
    PANEL_MEMBER(CMMarketInfo, m_LayDescSamuri), PANEL_MEMBER(CMMarketInfo, m_LayDesc),
    PANEL_MEMBER(CMMarketInfo, m_pItemList), PANEL_MENU(CMMarketInfo, "onDoNothing", onDoNothing),
    PANEL_MENU(CMMarketInfo, "onButtonClose", onButtonClose),
    PANEL_MENU(CMMarketInfo, "onButtonNormal", onButtonNormal),
    PANEL_MENU(CMMarketInfo, "onButtonWeapon", onButtonWeapon),
    PANEL_MENU(CMMarketInfo, "onButtonSamuri", onButtonSamuri),
    PANEL_MENU(CMMarketInfo, "onButtonExchange", onButtonExchange),
    PANEL_MENU(CMMarketInfo, "onButtonItemSelected", onButtonItemSelected))

CMMarketInfo* CMMarketInfo::create()
{
    return createPanelWithOwnInit<CMMarketInfo>();
}

bool CMMarketInfo::init()
{
    return CCLayer::init();
}

void CMMarketInfo::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (!m_pItemList)
        return;
    m_pItemList->setClippingEnabled(true);
    m_pItemList->setKnobImage(nullptr);
}

// Here the form's own entry does run, unlike in CMMarket. m_nPage starts at 0, so the first entry
// builds page 1; a later entry with page 1 still current returns early from showPage, and one with
// another page current goes back to page 1.
void CMMarketInfo::onSceneEnter()
{
    NUIForm::onSceneEnter();
    showPage(1);
}

void CMMarketInfo::onDoNothing(CCObject*)
{ }

void CMMarketInfo::onButtonClose(CCObject*)
{
    playClickSound();
    removeFromParentAndCleanup(true);
}

void CMMarketInfo::onButtonNormal(CCObject*)
{
    showPage(1);
}

void CMMarketInfo::onButtonWeapon(CCObject*)
{
    showPage(2);
}

void CMMarketInfo::onButtonSamuri(CCObject*)
{
    showPage(3);
}

// Before the first page is shown m_nPage is 0, and the shared empty value makes goods() and
// holdings() come out empty too. Otherwise the live player data is read on each call, so merged
// changes show without any copy to refresh.
const JsonValue& CMMarketInfo::pageData() const
{
    static const JsonValue none;
    if (m_nPage < 1 || m_nPage > 3)
        return none;
    return playerData()["city"]["market"]["base"][kPages[m_nPage - 1]];
}

// Compares ids as decimal text, because the buttons carry them as strings. The loop runs to the
// end, so of two offers with the same id the later one wins. The result points into the player
// data and should not be kept across a merge.
const JsonValue* CMMarketInfo::offerById(const std::string& id) const
{
    const JsonValue* found = nullptr;
    for (const JsonValue& offer : goods().arrayOrEmpty())
        if (std::to_string(offer["id"].intOrZero()) == id)
            found = &offer;
    return found;
}

// Costs are stored as text and holdings as integers, hence the atoi. With costs of "5" and "10" in
// two currencies and holdings of 7 and 3, only the first is met and the result is 1. A currency
// the player lacks counts as 0.
int CMMarketInfo::metCosts(const JsonValue& offer) const
{
    int met = 0;
    for (const auto& cost : offer["cost"].objectOrEmpty())
        if (std::atoi(cost.second.stringOrEmpty().c_str()) <= holdings()[cost.first].intOrZero())
            ++met;
    return met;
}

void CMMarketInfo::showPlayerData()
{
    const int page = m_nPage;
    // showPage ignores a request for the current page, so the number is cleared first to force a
    // rebuild. If no page was shown yet, page is 0 and the call changes nothing.
    m_nPage = 0;
    showPage(page);
}

// Rebuilds the whole view for one page. m_nPage has to be set before anything else, since goods(),
// holdings() and the row builders all read it.
void CMMarketInfo::showPage(int page)
{
    if (page == m_nPage)
        return;
    m_nPage = page;
    showNode(m_PageSelected0, page == 1);
    showNode(m_PageSelected1, page == 2);
    showNode(m_PageSelected2, page == 3);
    // The description stays hidden until an offer is picked on the new page.
    showNode(m_LayDesc, false);
    showNode(m_LayDescItem, page == 1);
    showNode(m_LayDescEquip, page == 2);
    showNode(m_LayDescSamuri, page == 3);
    if (!m_pItemList)
        return;
    m_pItemList->removeAllItems();
    // The cells and the pick are plain pointers into the rows just removed, so they must be
    // dropped together with them. Clearing the pick before the refresh is what turns the exchange
    // button off.
    m_vCells.clear();
    m_pSelected = nullptr;
    refreshExchangeButton();
    // This row is loaded only to measure it; every list row gets its size, although their contents
    // are loaded later.
    CCNode* sample =
        loadCCBPanel(page == 3 ? kSamuraiRowFile : "menu_bag_item.ccbi", this, library(), nullptr);
    if (!sample)
        return;
    // The sample never enters the scene, so its actions and scheduled calls are ended by hand.
    sample->cleanup();
    const CCSize rowSize = sample->getContentSize();
    if (page == 1) {
        // The general page has three fixed currencies, shown in the labels tagged 7, 8 and 9 in
        // this order.
        const char* currencies[] = {"800001", "800002", "800003"};
        for (int i = 0; i < 3; ++i)
            setLabel(m_LayDescItem ? m_LayDescItem->getChildByTag(7 + i) : nullptr,
                std::to_string(holdings()[currencies[i]].intOrZero()));
    } else {
        showHoldings(
            page == 2 ? static_cast<CCNode*>(m_LayDescEquip) : static_cast<CCNode*>(m_LayDescSamuri));
    }
    const int offers = static_cast<int>(goods().size());
    // The samurai page has one offer to a row. The others round up: with n cells to a row, 3n + 1
    // offers give 4n / n = 4 rows, while n + 1 offers give 2 and are raised to the minimum of 3.
    const int rows =
        page == 3 ? offers : std::max(kFewestItemRows, (offers + kCellsPerRow - 1) / kCellsPerRow);
    for (int i = 0; i < rows; ++i) {
        HGListNode* row = HGListNode::create();
        row->setContentSize(rowSize);
        // The tag is the row's position, and the builders work out from it which offers belong to
        // the row.
        row->setTag(i);
        // The row goes in empty and is filled when the list shows it. The callback is set before
        // addItem so that it is in place for the first showing.
        row->setShowCallback(this, CC_CALLFUNCN_HANDLER(CMMarketInfo::onRowShown));
        m_pItemList->addItem(row);
    }
}

// Relies on m_nPage still being the page the row was made for, which holds because showPage
// empties the list whenever it changes the page.
void CMMarketInfo::onRowShown(CCNode* row)
{
    if (m_nPage == 3)
        buildSamuraiRow(row);
    else
        buildItemRow(row);
}

void CMMarketInfo::buildItemRow(CCNode* row)
{
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    // Must come before the rarity frames and cost icons below are looked up by name.
    frames->addSpriteFramesWithFile(kUiSheet);
    CCNode* content = loadCCBPanel("menu_bag_item.ccbi", this, library(), nullptr);
    if (!row || !content)
        return;
    row->addChild(content, 0, 0);
    const JsonValue& offers = goods();
    for (int c = 0; c < kCellsPerRow; ++c) {
        // Offers run left to right, then down: cell 1 of row 2 shows offer 2 * kCellsPerRow + 1.
        // Past the last offer the loop stops and the remaining cells are left untouched.
        const std::size_t index = static_cast<std::size_t>(kCellsPerRow * row->getTag() + c);
        if (index >= offers.size())
            break;
        const JsonValue& offer = offers[index];
        CCNode* cell = content->getChildByTag(c);
        if (!cell)
            continue;
        // General goods give their last member and cost their last; equipment gives its first.
        const auto* given = m_nPage == 1 ? lastMember(offer["exchange"]) : firstMember(offer["exchange"]);
        const auto* cost = lastMember(offer["cost"]);
        // onButtonItemSelected accepts only cells found in this list, so a cell without an offer
        // cannot be picked. Each cell with an offer is entered once: here on the general page, at
        // the end of the loop on the equipment page.
        if (m_nPage == 1)
            m_vCells.push_back(cell);
        // The button carries the offer's id as text; both the description and the exchange request
        // read it back from there.
        if (CCNode* button = itemCellButton(cell))
            button->setUserObject(CCString::createFormatted("%d", offer["id"].intOrZero()));
        const JsonValue& item = itemTableRow(given ? given->first : std::string());
        const std::string picture = item["image"]["imageicon"].stringOrEmpty();
        // A missing picture or "0" means there is nothing to draw, and the cell then gets no icon,
        // name or cost, though it is still recorded as a cell.
        if (!picture.empty() && picture != "0") {
            CCSprite* icon = CCSprite::create(getDownloadPath("item/" + picture).c_str());
            // A rarity of "3" asks for item___rare3.png; a rarity without a frame in the cache
            // falls back to item___rare0.png. If that is missing as well, the layout's own frame
            // stays.
            std::string rarity = "item___rare" + item["equip"]["rare"].stringOrEmpty() + ".png";
            if (!frames->spriteFrameByName(rarity.c_str()))
                rarity = "item___rare0.png";
            CCSprite* frame = dynamic_cast<CCSprite*>(cell->getChildByTag(6));
            CCSpriteFrame* rarityFrame = frames->spriteFrameByName(rarity.c_str());
            if (icon && frame) {
                frame->setVisible(true);
                if (rarityFrame)
                    frame->setDisplayFrame(rarityFrame);
                // Anchored at its lower left corner, the icon starts at the frame's own corner and
                // moves and hides with the frame.
                icon->setAnchorPoint(ccp(0, 0));
                frame->addChild(icon);
            }
            CCNode* name = cell->getChildByTag(2);
            showNode(name, true);
            setLabel(name, item["name" + suffix()].stringOrEmpty());
            CCNode* costLabel = cell->getChildByTag(3);
            if (m_nPage == 1) {
                if (const char* frameName = cost ? currencyPicture(cost->first) : nullptr) {
                    attachCostIcon(costLabel, frameName);
                    setLabel(costLabel, cost->second.stringOrEmpty());
                    showNode(costLabel, true);
                }
            } else {
                attachCostIcon(costLabel, kEquipPagePicture);
                // Equipment may cost several currencies, so the label counts them instead of
                // naming an amount: "1 / 2" means one of two costs is covered.
                setLabel(costLabel,
                    std::to_string(metCosts(offer)) + " / " +
                        std::to_string(offer["cost"].objectOrEmpty().size()));
                showNode(costLabel, true);
            }
        }
        if (m_nPage == 2)
            m_vCells.push_back(cell);
    }
}

// One row is one offer, so the row's tag is directly the index into goods(). The content is added
// with tag 0, which onSamuraiSelected relies on to find it again.
void CMMarketInfo::buildSamuraiRow(CCNode* row)
{
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(kUiSheet);
    CCNode* content = loadCCBPanel(kSamuraiRowFile, this, library(), nullptr);
    if (!row || !content)
        return;
    row->addChild(content, 0, 0);
    const JsonValue& offer = goods()[static_cast<std::size_t>(row->getTag())];
    const auto* given = firstMember(offer["exchange"]);
    const std::string id = given ? given->first : std::string();
    const JsonValue& samurai = samuraiTableRow(id);
    // How many of its costs the player meets, beside the currency's picture
    // the row lays out.
    setLabel(content->getChildByTag(kSamuraiCostTag),
        std::to_string(metCosts(offer)) + "/" + std::to_string(offer["cost"].objectOrEmpty().size()));
    const std::string name = samurai["Name" + suffix()].stringOrEmpty();
    setLabel(content->getChildByTag(1), name);
    setLabel(content->getChildByTag(5), samurai["Led"].stringOrEmpty());
    setLabel(content->getChildByTag(6), samurai["Pow"].stringOrEmpty());
    setLabel(content->getChildByTag(7), samurai["Int"].stringOrEmpty());
    setLabel(content->getChildByTag(2), "1");
    // The samurai's row names its troop by id in "tid"; the troop's name comes from a second table
    // and is left blank when the id is not found there.
    const JsonValue* troop =
        getRowById(static_cast<const JsonValue&>(DatModule::sharedDatModule()->_soldierBase)["base"]["base"],
            samurai["tid"].stringOrEmpty());
    setLabel(content->getChildByTag(8), troop ? (*troop)["Name" + suffix()].stringOrEmpty() : std::string());
    // The sprite is created only to borrow its frame for the face the layout already placed; if
    // the file does not load, the layout's picture remains.
    if (CCSprite* portrait = CCSprite::create(getDownloadPath("char/" + getSamuraiAnimName(id)).c_str()))
        if (CCSprite* face = dynamic_cast<CCSprite*>(content->getChildByTag(16)))
            face->setDisplayFrame(portrait->displayFrame());
    CCNode* holder = content->getChildByTag(10);
    // The button sits two levels below the content (content, holder, button), and
    // onSamuraiSelected climbs the same two levels back up. The handler is set here in code, so it
    // can differ from the one used by item cells.
    if (CCMenuItem* button = dynamic_cast<CCMenuItem*>(holder ? holder->getChildByTag(1) : nullptr)) {
        button->setHandler(this, CC_MENU_HANDLER(CMMarketInfo::onSamuraiSelected));
        // The offer's index, not the row itself: the row holds the button, so
        // the button holding the row would keep both alive for ever.
        button->setUserObject(CCString::createFormatted("%d", row->getTag()));
    }
}

void CMMarketInfo::showDescription(const std::string& name, const std::string& text)
{
    showNode(m_LayDesc, true);
    setLabel(m_LayDesc ? m_LayDesc->getChildByTag(1) : nullptr, name);
    setLabel(m_LayDesc ? m_LayDesc->getChildByTag(2) : nullptr, text);
}

// Fills the four amounts from left to right and hides those left over. If the player holds 800004
// and the offers ask for 800004 and 800005, the set has two entries: tags 9 and 10 show them, 11
// and 12 are hidden.
void CMMarketInfo::showHoldings(CCNode* area)
{
    // The page's currencies: those the player holds and those its offers
    // ask for, each once, in the order of their ids.
    std::set<std::string> currencies;
    for (const auto& held : holdings().objectOrEmpty())
        currencies.insert(held.first);
    for (const JsonValue& offer : goods().arrayOrEmpty())
        for (const auto& cost : offer["cost"].objectOrEmpty())
            currencies.insert(cost.first);
    // Each amount beside its own currency's picture, so the player tells
    // the holdings apart.
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    frames->addSpriteFramesWithFile(kUiSheet);
    auto currency = currencies.begin();
    for (int slot = 0; slot < kHoldingSlots; ++slot) {
        CCNode* amount = area ? area->getChildByTag(kFirstHoldingTag + slot) : nullptr;
        const bool used = currency != currencies.end();
        // Reads the id and steps to the next currency in one go, so the end test above must come
        // first.
        const std::string id = used ? *currency++ : std::string();
        showNode(amount, used);
        if (!used)
            continue;
        const char* picture = currencyPicture(id);
        if (!picture)
            picture = m_nPage == 3 ? kSamuraiPagePicture : kEquipPagePicture;
        // The layout's picture is kept and only its frame is swapped; when the frame is not in the
        // cache the old picture stays.
        CCSprite* icon = holdingPicture(amount);
        if (CCSpriteFrame* frame = icon ? frames->spriteFrameByName(picture) : nullptr)
            icon->setDisplayFrame(frame);
        // A currency that only the offers ask for is shown with 0.
        setLabel(amount, std::to_string(holdings()[id].intOrZero()));
    }
}

void CMMarketInfo::onButtonItemSelected(CCObject* sender)
{
    CCNode* button = dynamic_cast<CCNode*>(sender);
    // The cell is two levels above its button. Anything not recorded by buildItemRow is ignored.
    CCNode* cell = button && button->getParent() ? button->getParent()->getParent() : nullptr;
    if (!cell || std::find(m_vCells.begin(), m_vCells.end(), cell) == m_vCells.end())
        return;
    for (CCNode* each : m_vCells)
        showNode(each->getChildByTag(1), false);
    // On the item pages the pick is the cell, on the samurai page it is the button itself.
    // onButtonExchange depends on this difference when it looks for the id.
    m_pSelected = cell;
    refreshExchangeButton();
    showNode(cell->getChildByTag(1), true);
    CCString* id = dynamic_cast<CCString*>(button->getUserObject());
    const JsonValue* offer = id ? offerById(id->getCString()) : nullptr;
    if (!offer)
        return;
    const auto* given = firstMember((*offer)["exchange"]);
    const JsonValue& item = itemTableRow(given ? given->first : std::string());
    showDescription(item["name" + suffix()].stringOrEmpty(), item["itemdesc" + suffix()].stringOrEmpty());
}

void CMMarketInfo::onSamuraiSelected(CCObject* sender)
{
    CCNode* button = dynamic_cast<CCNode*>(sender);
    // Clears the mark, tag 11, on every row before setting it on the picked one. A row not yet
    // filled has no child with tag 0, hence the null check inside the loop.
    CCArray* rows = m_pItemList ? m_pItemList->getContainer()->getChildren() : nullptr;
    for (unsigned int r = 0; rows && r < rows->count(); ++r) {
        CCNode* content = static_cast<CCNode*>(rows->objectAtIndex(r))->getChildByTag(0);
        showNode(content ? content->getChildByTag(11) : nullptr, false);
    }
    CCNode* content = button && button->getParent() ? button->getParent()->getParent() : nullptr;
    showNode(content ? content->getChildByTag(11) : nullptr, true);
    CCString* index = button ? dynamic_cast<CCString*>(button->getUserObject()) : nullptr;
    const JsonValue& offer = goods()[static_cast<std::size_t>(index ? std::atoi(index->getCString()) : -1)];
    const auto* given = firstMember(offer["exchange"]);
    const JsonValue& samurai = samuraiTableRow(given ? given->first : std::string());
    showDescription(samurai["Name" + suffix()].stringOrEmpty(), samurai["desc" + suffix()].stringOrEmpty());
    // The samurai button carries the offer's index, not its id, so the id is stored separately for
    // the exchange request.
    m_strSelectedId = std::to_string(offer["id"].intOrZero());
    m_pSelected = button;
    // Has to follow the assignment, because the button's state is derived from m_pSelected.
    refreshExchangeButton();
}

void CMMarketInfo::refreshExchangeButton()
{
    // Nothing picked, nothing to exchange: the button shows it is disabled.
    showButtonEnabled(menuItemBoundTo(this, "onButtonExchange"), m_pSelected != nullptr);
}

void CMMarketInfo::onButtonExchange(CCObject*)
{
    if (!m_pSelected)
        return;
    std::string id = m_strSelectedId;
    // On the item pages the id is read from the picked cell's button; m_strSelectedId is written
    // only by the samurai page and is used only there.
    if (m_nPage != 3) {
        CCNode* button = itemCellButton(m_pSelected);
        CCString* text = button ? dynamic_cast<CCString*>(button->getUserObject()) : nullptr;
        id = text ? text->getCString() : "";
    }
    NetModule* net = NetModule::create(this, 0);
    if (!net)
        return;
    net->addRequest(this, NET_REPLY_HANDLER(CMMarketInfo::onExchangeResponse), "shop.market_exchange",
        id.c_str(), nullptr);
    net->send();
    // One press, one exchange: the overlay holds the window until the
    // reply's box says what it did.
    showLoadingOverlay(this, this, kAlertTag);
}

// Takes down the overlay first, so the window is usable again whether the server agreed or
// refused. Both outcomes end in one box that differs only in its text.
void CMMarketInfo::onExchangeResponse(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    removeLoadingOverlay(this);
    step.takeNews();
    const JsonValue& response = step.response();
    std::string text;
    // Success needs "result" to be an integer other than 0. A reply with 1 passes; 0, the text "1"
    // or no result at all is treated as a refusal.
    if (!(response["result"].holdsInt() && response["result"].intOrZero() != 0)) {
        // The refusal's code in "error", else "err"; its text through the
        // one error-text path, which never leaves the alert without words.
        int code = response["error"].intOrZero();
        if (code == 0)
            code = response["err"].intOrZero();
        text = NetModule::getErrorTextOfCode(code, getLocalizedString(ReplyStep::kDefaultErrorKey));
    } else {
        // The merge must come before the redraw, which reads the player data. Redrawing also drops
        // the pick, so another exchange needs a new choice first.
        step.mergeBaseData();
        showPlayerData();
        text = kExchanged;
    }
    if (NUIAlert* alert = showAcceptAlert(this, this, text, kAlertTag, kAlertTag))
        alert->setPosition(ccp(0, 0));
}
