/*
 * Lays out the collection book as a paged list and keeps track of which pages hold new cards.
 * onSceneEnter walks the samurai table once, adds an empty placeholder for every two kinds and
 * counts the new ones by page; buildCardColumn fills a placeholder when the list calls it back.
 * Tapping a collected card opens its detail panel and, if the card is new, tells the server, whose
 * reply updates the mark, the page count and the player data. The store's collection delta, when
 * present, selects the opening page and makes closing lead back to the store.
 */
#include "game/samurai/book/CMIllustration.h"

#include <cstdlib>

#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCString.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/net/NetModule.h"
#include "game/samurai/book/MIllustrationInfo.h"
#include "game/samurai/shared/SamuraiPanels.h"
#include "game/ui/links/ShopLink.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGListNode.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/PanelOver.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;
using namespace samuraipanels;

namespace {

constexpr int kLastBookId = 9999;
constexpr int kCardsPerPage = 10;
constexpr int kColumnsPerPage = kCardsPerPage / 2;

// Compares the id as a number, so 9999 is in the book and 10000 is not. onSceneEnter and
// buildCardColumn must both skip by this test, or the columns would show other kinds than the ones
// counted.
bool inBook(const JsonValue& row)
{
    return std::atoi(row["ID"].stringOrEmpty().c_str()) <= kLastBookId;
}

// The key of kind `sid`'s entry in `collect`: the first in key order with
// that "sid"; "" when there is none.
std::string entryKeyOf(const JsonValue& collect, const std::string& sid)
{
    for (const auto& member : collect.objectOrEmpty())
        if (member.second["sid"].stringOrEmpty() == sid)
            return member.first;
    return std::string();
}

const JsonValue& collection()
{
    return player()["samurai_collect"];
}

// The card node of a card's menu item: the item's parent's parent.
CCNode* cardOf(CCNode* item)
{
    CCNode* menu = item ? item->getParent() : nullptr;
    return menu ? menu->getParent() : nullptr;
}

}  // namespace

PANEL_BINDINGS(CMIllustration, PanelBinding, PANEL_MEMBER(CMIllustration, m_pHListItems),
    PANEL_MEMBER(CMIllustration, m_pLabelStatistics), PANEL_MEMBER(CMIllustration, m_pMenuItemNext),
    PANEL_MENU(CMIllustration, "onDoNothing", onDoNothing),
    PANEL_MENU(CMIllustration, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(CMIllustration, "onButtonNext", onButtonNext))

CMIllustration* CMIllustration::create()
{
    return createPanelWithLayerInit<CMIllustration>();
}

void CMIllustration::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (m_pHListItems)
        m_pHListItems->setClippingEnabled(true);
}

// The percentage is cut down, not rounded: 7 of 30 gives 700 / 30 = 23, so the text reads
// "7/30(23%)". The test for zero avoids a division by zero when the table has no rows for the
// book.
std::string CMIllustration::statisticsText(int collected, int shown)
{
    const int percent = shown > 0 ? collected * 100 / shown : 0;
    return std::to_string(collected) + "/" + std::to_string(shown) + "(" + std::to_string(percent) + "%)";
}

// An empty object counts as not coming from the store, just like a delta that was never set.
bool CMIllustration::openedFromStore() const
{
    return m_storeCollect.holdsObject() && !m_storeCollect.objectOrEmpty().empty();
}

void CMIllustration::onSceneEnter()
{
    CCLayer::onSceneEnter();
    // Loaded only to measure it. The placeholders need the size of a real column now, while their
    // cards are built later.
    CCNode* sample = loadCCBPanel("menu_illustration_item.ccbi", this, library(), nullptr);
    const CCSize size = sample ? sample->getContentSize() : CCSize();
    if (sample)
        sample->cleanup();
    const JsonBox::JsonArray& rows = samuraiRows().arrayOrEmpty();
    int shown = 0;
    int collected = 0;
    int startPage = -1;
    m_newCountByPage.clear();
    for (size_t j = 0; j < rows.size(); ++j) {
        const JsonValue& row = rows[j];
        if (!inBook(row))
            continue;
        const std::string sid = row["ID"].stringOrEmpty();
        // Counts kinds in the book, not table rows, so a skipped row never starts a column of its
        // own.
        if (shown % 2 == 0 && m_pHListItems) {
            HGListNode* column = HGListNode::create();
            column->setContentSize(size);
            column->setShowCallback(this, CC_CALLFUNCN_HANDLER(CMIllustration::buildCardColumn));
            // The row index travels as text on the placeholder; buildCardColumn reads it back to
            // know where its two cards begin.
            column->setUserObject(CCString::create(std::to_string(j)));
            column->setTag(static_cast<int>(j / 2));
            m_pHListItems->addItem(column);
        }
        const std::string key = entryKeyOf(collection(), sid);
        bool isNew = false;
        if (!key.empty()) {
            ++collected;
            isNew = collection()[key]["is_show"].intOrZero() == 1;
        }
        // Ten kinds make a page: the 23rd kind has shown = 22 and falls on page 2, counted from
        // zero. The vector grows as pages are reached, so pages without new cards still have an
        // entry of 0.
        const size_t page = static_cast<size_t>(shown / kCardsPerPage);
        if (m_newCountByPage.size() <= page)
            m_newCountByPage.resize(page + 1, 0);
        if (isNew)
            ++m_newCountByPage[page];
        // Once a page is found the search stops, so the first new kind in table order decides, not
        // the order of the delta.
        if (startPage == -1) {
            const std::string delta = entryKeyOf(m_storeCollect, sid);
            if (!delta.empty() && m_storeCollect[delta]["is_show"].intOrZero() == 1)
                startPage = static_cast<int>(j / kCardsPerPage);
        }
        ++shown;
    }
    setLabel(m_pLabelStatistics, statisticsText(collected, shown));
    // Without a store delta the book opens as if "Next" had been pressed, which goes to a page
    // with new cards or hides the button when there is none.
    if (!openedFromStore()) {
        scrollTo(-1);
        onButtonNext(nullptr);
        return;
    }
    scrollTo(startPage);
    if (m_pMenuItemNext)
        m_pMenuItemNext->setVisible(nextPageWithNews(startPage) >= 0);
}

void CMIllustration::scrollTo(int page)
{
    if (!m_pHListItems)
        return;
    m_pHListItems->scrollToPage(page);
}

// With counts {0, 2, 0, 1}, page 1 leads to 3 and page 3 gives -1. A negative page starts the
// search at page 0, so the first page is considered too.
int CMIllustration::nextPageWithNews(int page) const
{
    for (size_t i = static_cast<size_t>(page < 0 ? 0 : page + 1); i < m_newCountByPage.size(); ++i)
        if (m_newCountByPage[i] >= 1)
            return static_cast<int>(i);
    return -1;
}

// Fills one placeholder with up to two cards. It starts at the stored row and moves on past rows
// outside the book: from row 6, if row 7 is skipped, row 8 becomes the second card.
void CMIllustration::buildCardColumn(CCNode* placeholder)
{
    CCNode* item =
        placeholder ? loadCCBPanel("menu_illustration_item.ccbi", this, library(), nullptr) : nullptr;
    if (!item)
        return;
    const JsonBox::JsonArray& rows = samuraiRows().arrayOrEmpty();
    CCString* text = dynamic_cast<CCString*>(placeholder->getUserObject());
    const int start = text ? std::atoi(text->getCString()) : 0;
    int placed = 0;
    for (size_t j = static_cast<size_t>(start); j < rows.size() && placed <= 1; ++j) {
        const JsonValue& row = rows[j];
        if (!inBook(row))
            continue;
        // The layout is addressed by tags: 0 and 1 are the two cards. Inside a card, 1 is the menu
        // with the button at 2, 3 the portrait, 4 the number, 5 the name and 6 the mark for new
        // cards.
        CCNode* card = item->getChildByTag(placed % 2);
        CCNode* menu = card ? card->getChildByTag(1) : nullptr;
        CCMenuItem* button = dynamic_cast<CCMenuItem*>(menu ? menu->getChildByTag(2) : nullptr);
        const std::string sid = row["ID"].stringOrEmpty();
        const std::string key = entryKeyOf(collection(), sid);
        if (card) {
            setLabel(card->getChildByTag(5), localized(row, "Name"));
            setLabel(card->getChildByTag(4), "NO." + std::to_string(start + 1 + placed));
        }
        if (button) {
            button->setHandler(this, CC_MENU_HANDLER(CMIllustration::onCardTapped));
            // The collection key, not the kind's id, is stored on the button, since onCardTapped
            // needs it to find the entry and to send it. A kind not collected has no key, and its
            // button is disabled.
            if (!key.empty())
                button->setUserObject(CCString::create(key));
            button->setEnabled(!key.empty());
        }
        CCNode* portrait = card ? card->getChildByTag(3) : nullptr;
        CCNode* mark = card ? card->getChildByTag(6) : nullptr;
        if (!key.empty()) {
            setFrame(portrait, frameOfFile(getDownloadPath("char/isa" + sid + ".png")));
            const bool isNew = collection()[key]["is_show"].intOrZero() == 1;
            if (mark) {
                mark->setVisible(isNew);
                // The two scalings take a quarter second each and repeat without end, which makes
                // the mark pulse.
                if (isNew)
                    mark->runAction(CCRepeatForever::create(CCSequence::createWithTwoActions(
                        CCScaleTo::create(0.25f, 1.159f, 1.634f), CCScaleTo::create(0.25f, 1.22f, 1.72f))));
            }
        } else {
            // The sheet has to be loaded first, because frameNamed looks only in the frame cache.
            CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/programmable.plist");
            setFrame(portrait, frameNamed("ui__illustration__unkown.png"));
        }
        ++placed;
    }
    // Happens for the last column when the number of kinds is odd: 31 kinds fill 15 columns and
    // leave one card for the 16th.
    if (placed % 2 == 1) {
        CCNode* second = item->getChildByTag(1);
        CCNode* menu = second ? second->getChildByTag(1) : nullptr;
        if (CCMenuItem* button = dynamic_cast<CCMenuItem*>(menu ? menu->getChildByTag(2) : nullptr))
            button->setEnabled(false);
        // No kind is left for it: the layout's sample texts would show.
        if (second)
            second->setVisible(false);
    }
    // onCollectShowReply climbs this parent chain from the button to the placeholder to read its
    // tag, so adding a node in between would break that lookup.
    placeholder->addChild(item);
}

void CMIllustration::onCardTapped(CCObject* sender)
{
    CCMenuItem* button = dynamic_cast<CCMenuItem*>(sender);
    if (!button)
        return;
    registerPanelLoader(library(), "MIllustrationInfo");
    CCNode* detail = loadCCBPanel("menu_illustration_info.ccbi", this, library(), nullptr);
    openDialog(this, detail, 1, 1);
    // Kept for onCollectShowReply, which has to find the tapped card again when the answer
    // arrives.
    m_pSelectedCard = button;
    const std::string key = userText(button);
    const JsonValue& entry = collection()[key];
    if (MIllustrationInfo* info = dynamic_cast<MIllustrationInfo*>(detail))
        info->showSamurai(entry["sid"].stringOrEmpty());
    // Only a card that is still new is reported to the server; others just open.
    if (entry["is_show"].intOrZero() != 1)
        return;
    const JsonValue name("samurai.samurai_collect_show");
    const JsonValue sent(key);
    NetModule* net = NetModule::create(this, 0);
    net->addRequestWithValues(
        this, NET_REPLY_HANDLER(CMIllustration::onCollectShowReply), &name, &sent, nullptr);
    net->send();
}

void CMIllustration::onCollectShowReply(NetModule*, JsonValue& reply)
{
    ReplyStep step(reply);
    if (step.succeeded()) {
        const std::string key = userText(m_pSelectedCard);
        const JsonValue delta = step.response()["base_data"]["samurai_collect"];
        const JsonBox::JsonObject& members = delta.objectOrEmpty();
        // Compares the answer with the card selected now. If another card was tapped in the
        // meantime, the keys differ and neither mark nor count is touched, but the data is still
        // merged below.
        if (!members.empty() && members.begin()->first == key) {
            CCNode* card = cardOf(m_pSelectedCard);
            if (CCNode* mark = card ? card->getChildByTag(6) : nullptr)
                mark->setVisible(members.begin()->second["is_show"].intOrZero() != 0);
            // menu, card, column item, placeholder
            CCNode* column = card && card->getParent() ? card->getParent()->getParent() : nullptr;
            const size_t page = column ? static_cast<size_t>(column->getTag() / kColumnsPerPage) : 0;
            if (column && page < m_newCountByPage.size())
                --m_newCountByPage[page];
        }
        step.mergeBaseData();
    }
    // Runs for failed replies too, unlike the merge.
    step.takeNews();
}

// Ignores its sender, which lets onSceneEnter call it with null. After a jump the button stays
// visible only if a later page also has new cards; it never wraps round to earlier pages.
void CMIllustration::onButtonNext(CCObject*)
{
    const int page = m_pHListItems ? m_pHListItems->currentPage : -1;
    const int next = nextPageWithNews(page);
    if (next < 0) {
        if (m_pMenuItemNext)
            m_pMenuItemNext->setVisible(false);
        return;
    }
    scrollTo(next);
    if (m_pMenuItemNext)
        m_pMenuItemNext->setVisible(nextPageWithNews(next) >= 0);
}

void CMIllustration::onDoNothing(CCObject*)
{ }

// When the book came from the store, a new store panel is added to the book's parent before the
// book goes. The parent is fetched first because removal detaches the book from it, and the
// removal comes last because it may destroy this object.
void CMIllustration::onButtonCloseForm(CCObject*)
{
    CCNode* parent = getParent();
    if (openedFromStore() && parent) {
        registerPanelLoader(library(), "CMStore");
        if (CCNode* store = loadCCBPanel("menu_store.ccbi", this, library(), nullptr)) {
            ShopLinks::get().setStoreTab(store, 0);
            // A negative draw means none was chosen, so the store is left on its own default.
            if (m_storeDraw >= 0)
                ShopLinks::get().setStoreDraw(store, m_storeDraw);
            centerPanel(store);
            parent->addChild(store, 1000, 1000);
            if (!m_focusSid.empty())
                ShopLinks::get().focusItem(store, m_focusSid);
        }
    }
    removeFromParentAndCleanup(true);
}
