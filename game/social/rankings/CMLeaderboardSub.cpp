/*
 * Shows the rankings of one board. setBoardIndex reads the board's tab keys, builds the tabs and
 * requests the first ranking; onTabButton requests another. The reply is kept in m_rankList, from
 * which rebuildRankingList lays out empty placeholders, and buildRankingRow fills each one when
 * the list calls for it. Tags carry the indexes throughout: a tab's tag points into m_tabKeys and
 * a placeholder's tag into m_rankList, so those arrays and their nodes have to change together.
 */
#include "game/social/rankings/CMLeaderboardSub.h"

#include "engine/base/CCArray.h"
#include "engine/base/CCPointExtension.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/ReputationTitles.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/net/NetModule.h"
#include "game/social/friends/MFriendInfo.h"
#include "game/social/shared/SocialPanels.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGListNode.h"
#include "game/ui/lists/HGMenu.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/PanelOver.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using namespace socialpanels;
using JsonBox::JsonValue;

namespace {

// The request, caption and figure of each tab key the rankings know.
struct RankingTab {
    // Compared as text with the keys in the board's "sub" array.
    const char* key;
    // The name of the server request; init copies it into the leaderboard table, where
    // requestRanking reads it.
    const char* request;
    // Goes into the row's label as it stands.
    const char* caption;
    // The field of a ranked entry whose number is shown beside the caption.
    const char* figure;
};
// One line joins a request to the way its reply is shown: key "2" sends arena.refresh_rank_list
// and each row then prints the entry's "score". A new ranking needs its line here for its rows to
// get a caption and figure.
const RankingTab kRankingTabs[] = {
    {"0", "hq.get_rank_list", "本丸等级", "hq_level"},
    {"1", "player.get_gold_rank_list", "花费小判", "gold_cost"},
    {"2", "arena.refresh_rank_list", "当前积分", "score"},
    {"3", "arena.refresh_challenge_rank_list", "当前名声", "reputation"},
    {"4", "player.get_population_rank_list", "当前兵力", "population"},
    {"5", "player.get_coin_rank_list", "當前銅幣", "coin"},
};

// Returns a pointer into the constant table, so nobody frees it. An unknown key gives null, and
// buildRankingRow then leaves the caption and figure labels untouched.
const RankingTab* rankingTabOf(const std::string& key)
{
    for (const RankingTab& tab : kRankingTabs)
        if (key == tab.key)
            return &tab;
    return nullptr;
}

}  // namespace
PANEL_BINDINGS(CMLeaderboardSub, PanelBinding, PANEL_MEMBER(CMLeaderboardSub, m_pNodeMenu),
    PANEL_MEMBER(CMLeaderboardSub, m_pTab), PANEL_MEMBER(CMLeaderboardSub, m_pList),
    PANEL_MENU(CMLeaderboardSub, "onButtonCloseView", onButtonCloseView),
    PANEL_MENU(CMLeaderboardSub, "onTabButton", onTabButton))

void CMLeaderboardSub::registerTouchHandler()
{
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedHandler(this, 0, true);
}

CMLeaderboardSub* CMLeaderboardSub::create()
{
    return createPanelWithOwnInit<CMLeaderboardSub>();
}

bool CMLeaderboardSub::init()
{
    if (!CCLayer::init())
        return false;
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/leaderboard.plist");
    // The rankings' requests are the client's to name, whatever the table
    // says.
    JsonValue& table = DatModule::sharedDatModule()->_leaderboard;
    // This writes to the shared table, so the names stay after the panel closes, and opening
    // another panel just writes the same values again. Keys outside kRankingTabs keep the request
    // the table gives them.
    for (const RankingTab& tab : kRankingTabs)
        table["base"]["req"][tab.key]["acc"] = tab.request;
    return true;
}

void CMLeaderboardSub::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (m_pTab) {
        m_pTab->setClippingEnabled(true);
        m_pTab->scrollEnabled = false;
    }
    if (m_pList) {
        m_pList->setClippingEnabled(true);
        m_pList->setKnobImage(nullptr);
    }
}

// Steps down from the tab's card through its child 0, the holder and the menu to the item. The
// last two are found by the tag 0 that setBoardIndex gives them.
CCNode* CMLeaderboardSub::tabItem(int index) const
{
    CCNode* tab = m_pTab ? m_pTab->getContainer()->getChildByTag(index) : nullptr;
    return childOf(childOf(childOf(childOf(tab, 0), 0), 0), 0);
}

// The row is added to its placeholder without a tag, so it is taken as the first child. A
// placeholder that has not been filled has no children and yields null.
CCNode* CMLeaderboardSub::rowItem(int index) const
{
    CCNode* placeholder = m_pList ? m_pList->getContainer()->getChildByTag(index) : nullptr;
    CCArray* children = placeholder ? placeholder->getChildren() : nullptr;
    CCNode* row = children && children->count() ? static_cast<CCNode*>(children->objectAtIndex(0)) : nullptr;
    return childOf(childOf(row, 8), 0);
}

// Call it once, after the layout is loaded, since tabs are appended to m_pTab. A negative board is
// read as board 0. Without a tab strip no tabs are built, but the first ranking is still
// requested.
void CMLeaderboardSub::setBoardIndex(int board)
{
    m_nBoardIndex = board;
    m_nTabIndex = 0;
    m_tabKeys = boards()[static_cast<size_t>(board < 0 ? 0 : board)]["sub"].arrayOrEmpty();
    const JsonValue& table = DatModule::sharedDatModule()->_leaderboard;
    for (size_t i = 0; i < m_tabKeys.size() && m_pTab; ++i) {
        CCNode* tab = loadCCBPanel("menu_leaderboard_sub_tab.ccbi", this, library(), nullptr);
        if (!tab)
            continue;
        tab->setTag(static_cast<int>(i));
        CCSpriteFrameCache* cache = CCSpriteFrameCache::sharedSpriteFrameCache();
        CCSprite* normal =
            CCSprite::createWithSpriteFrame(cache->spriteFrameByName("ui_btn_ld_tab_normal.png"));
        CCSprite* pressed =
            CCSprite::createWithSpriteFrame(cache->spriteFrameByName("ui_btn_ld_tab_pressed.png"));
        // The disabled look uses the pressed image, because the selected tab is the disabled one.
        // It is a separate sprite since each can have only one parent.
        CCSprite* disabled =
            CCSprite::createWithSpriteFrame(cache->spriteFrameByName("ui_btn_ld_tab_pressed.png"));
        CCNode* holder = childOf(childOf(tab, 0), 0);
        if (normal && pressed && disabled && holder) {
            CCMenuItemSprite* item = CCMenuItemSprite::create(
                normal, pressed, disabled, this, CC_MENU_HANDLER(CMLeaderboardSub::onTabButton));
            item->setTag(0);
            item->setPosition(ccp(0, 0));
            // The first tab starts out selected, matching the request at the end of this method.
            if (i == 0)
                item->setEnabled(false);
            HGMenu* menu = HGMenu::create(item, nullptr);
            menu->setPosition(ccp(0, 0));
            // The tag 0 on the menu, like the one on the item, is needed by tabItem.
            holder->addChild(menu, 0, 0);
        }
        const std::string key = m_tabKeys[i].stringOrEmpty();
        setLabel(childOf(childOf(tab, 0), 1),
            getLocalizedString(table["base"]["tabs"][key]["title"].stringOrEmpty()));
        m_pTab->addItem(tab);
    }
    requestRanking(0);
}

void CMLeaderboardSub::onTabButton(CCObject* sender)
{
    playClickSound();
    // Four steps up from the item: menu, holder, the tab's child 0, then the tab card that carries
    // the index.
    CCNode* tab = ancestor(dynamic_cast<CCNode*>(sender), 4);
    if (!tab)
        return;
    m_nTabIndex = tab->getTag();
    // Enabling all the tabs before disabling the chosen one leaves a single tab disabled without
    // having to remember the previous one. A disabled item takes no presses, so the ranking on
    // show is not requested again by its own tab.
    for (size_t i = 0; i < m_tabKeys.size(); ++i)
        enable(tabItem(static_cast<int>(i)), true);
    enable(tabItem(m_nTabIndex), false);
    requestRanking(m_nTabIndex);
}

// Sends the request of one tab and covers the panel until the reply. An index outside m_tabKeys is
// ignored, which also covers a board with no tabs at all.
void CMLeaderboardSub::requestRanking(int tab)
{
    if (tab < 0 || tab >= static_cast<int>(m_tabKeys.size()))
        return;
    const std::string key = m_tabKeys[static_cast<size_t>(tab)].stringOrEmpty();
    const JsonValue& table = DatModule::sharedDatModule()->_leaderboard;
    const std::string request = table["base"]["req"][key]["acc"].stringOrEmpty();
    // Leaving here, before the overlay is added, matters: only a reply takes the overlay away.
    if (request.empty())
        return;
    NetModule* net = NetModule::create(this, 0);
    net->addRequest(this, NET_REPLY_HANDLER(CMLeaderboardSub::onRankingResponse), request.c_str(), nullptr);
    net->send();
    // One overlay serves however many requests are waiting, and the tag doubles as its z-order.
    // The alert's tag is one higher, so it is drawn above.
    if (!getChildByTag(kOverlayTag))
        if (CCNode* overlay = loadCCBPanel("loading.ccbi", this, library(), nullptr))
            addChild(overlay, kOverlayTag, kOverlayTag);
}

void CMLeaderboardSub::onRankingResponse(NetModule*, JsonValue& reply)
{
    // The overlay goes first, whether the request succeeded or not, so that a failure does not
    // leave the panel covered.
    if (getChildByTag(kOverlayTag))
        removeChildByTag(kOverlayTag, true);
    ReplyStep step(reply);
    if (step.succeeded()) {
        m_rankList = step.response()["data"]["list"].arrayOrEmpty();
        step.mergeBaseData();
    } else {
        // A ranking that could not be had says so, rather than showing the
        // list empty as if nobody were ranked.
        showAcceptAlert(
            this, this, getLocalizedString("item_hint_003") + "：" + step.errorText(), kAlertTag, kAlertTag);
    }
    step.takeNews();
    rebuildRankingList();
}

// Empties the list and gives it one placeholder per entry of m_rankList. If the row layout cannot
// be loaded the list stays empty.
void CMLeaderboardSub::rebuildRankingList()
{
    if (!m_pList)
        return;
    m_pList->removeAllItems();
    // Loaded only to be measured; it is not added to the list.
    CCNode* sample = loadCCBPanel("menu_leaderboard_sub_item.ccbi", m_pList, library(), nullptr);
    if (!sample)
        return;
    const CCSize size = sample->getContentSize();
    // Stops the actions and timers the sample may have started, as it is never shown.
    sample->cleanup();
    const std::string self = playerIdOf(player()["user"]);
    HGListNode* own = nullptr;
    for (size_t i = 0; i < m_rankList.size(); ++i) {
        HGListNode* placeholder = HGListNode::create();
        // With the full row size set in advance, the list knows its whole length before a single
        // row is built.
        placeholder->setContentSize(size);
        placeholder->setShowCallback(this, CC_CALLFUNCN_HANDLER(CMLeaderboardSub::buildRankingRow));
        placeholder->setTag(static_cast<int>(i));
        m_pList->addItem(placeholder);
        // The check for an empty id matters, since an entry without an id would also give an empty
        // text and pass for the player. The first match wins.
        if (!own && !self.empty() && playerIdOf(m_rankList[i]) == self)
            own = placeholder;
    }
    // A player opens a board to see where he stands: when his row falls
    // below the rows that show, the list opens moved down to it. Scrolled
    // to, not pinned beneath: the server ranks him among the others, so his
    // row is one of the list's own, and the list keeps its one look.
    if (own)
        m_pList->scrollItemIntoView(own);
}

// Called with a placeholder when it comes into view; the tag says which entry to show. A null
// placeholder becomes index -1 and is dropped by the range check.
void CMLeaderboardSub::buildRankingRow(CCNode* placeholder)
{
    const int index = placeholder ? placeholder->getTag() : -1;
    if (index < 0 || index >= static_cast<int>(m_rankList.size()))
        return;
    const JsonValue& entry = m_rankList[static_cast<size_t>(index)];
    CCNode* row = loadCCBPanel("menu_leaderboard_sub_item.ccbi", m_pList, library(), nullptr);
    if (!row)
        return;
    if (CCNode* frame = childOf(childOf(row, 1), 0))
        if (CCSprite* portrait = portraitOf(entry["sid"].stringOrEmpty())) {
            const CCSize size = frame->getContentSize();
            portrait->setPosition(ccp(size.width * 0.5f, size.height * 0.5f));
            fitInto(portrait, size.width, size.height);
            frame->addChild(portrait);
        }
    // Places count from 1: the entry with tag 0 is shown as "1". The number is the position in the
    // reply, not a field of the entry.
    setLabel(childOf(row, 2), std::to_string(index + 1));
    setLabel(childOf(row, 3), entry["user_name"].stringOrEmpty());
    // An index past the end of m_tabKeys gives an empty key, which matches no line of
    // kRankingTabs.
    const std::string key = m_nTabIndex < static_cast<int>(m_tabKeys.size())
        ? m_tabKeys[static_cast<size_t>(m_nTabIndex)].stringOrEmpty()
        : std::string();
    if (const RankingTab* tab = rankingTabOf(key)) {
        setLabel(childOf(row, 4), tab->caption);
        setLabel(childOf(row, 6), std::to_string(entry[tab->figure].intOrZero()));
    }
    setLabel(childOf(row, 5), getLocalizedString("arena_revolt_title"));
    setLabel(childOf(row, 7), getReputationTitle(entry["reputation"].intOrZero()));
    // The same button that rowItem looks up; onRankingRowClicked counts its steps up from here.
    if (CCMenuItem* item = dynamic_cast<CCMenuItem*>(childOf(childOf(row, 8), 0)))
        item->setHandler(this, CC_MENU_HANDLER(CMLeaderboardSub::onRankingRowClicked));
    placeholder->addChild(row);
}

void CMLeaderboardSub::onRankingRowClicked(CCObject* sender)
{
    // Three steps up from the button: the row's child 8, the row, then the placeholder with the
    // entry's index.
    CCNode* placeholder = ancestor(dynamic_cast<CCNode*>(sender), 3);
    const int index = placeholder ? placeholder->getTag() : -1;
    // The card is opened two levels above this panel, so without a grandparent the press does
    // nothing.
    CCNode* grandparent = getParent() ? getParent()->getParent() : nullptr;
    if (index < 0 || index >= static_cast<int>(m_rankList.size()) || !grandparent)
        return;
    registerPanelLoader(library(), "MFriendInfo");
    MFriendInfo* card =
        dynamic_cast<MFriendInfo*>(loadCCBPanel("menu_friend_info.ccbi", this, library(), nullptr));
    if (!card)
        return;
    card->setPosition(ccp(handX(), handY()));
    // A reference, not a copy: the mark set next is written into m_rankList itself and stays there
    // until another reply replaces the list. It has to be set before setPlayerInfo receives the
    // entry.
    JsonValue& entry = m_rankList[static_cast<size_t>(index)];
    entry["from_arena"] = 1;
    card->setButtonsVisible(true);
    card->setPlayerInfo(entry);
    openDialog(grandparent, card, kCardTag, kCardTag, this);
}

void CMLeaderboardSub::onButtonCloseView(CCObject*)
{
    playClickSound();
    // Nothing may touch the panel after this, since the parent can hold the last reference.
    removeFromParentAndCleanup(true);
}
