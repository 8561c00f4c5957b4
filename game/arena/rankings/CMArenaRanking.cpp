/*
 * Asks the server for a ranking and shows it as two lists, players and the rewards for each range
 * of places. A request method sets the mode and sends; the reply handler stores the data, fills
 * the player's own row and the reward list at once, and starts a timer that fills the ranking row
 * by row. The stored mode decides which figures and which place each row shows. The lists are
 * stretched on entering the scene, since their room depends on the main panel beside this one.
 * Pressing a reward item opens a tip, kept in one pointer that must be cleared whenever the tip is
 * removed.
 */
#include "game/arena/rankings/CMArenaRanking.h"

#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCTouch.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelBMFont.h"
#include "engine/text/CCLabelTTF.h"
#include "game/arena/main/CMArenaMain.h"
#include "game/arena/shared/ArenaRows.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TextTemplate.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"
#include "game/ui/text/LabelText.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

// A reward row holds its item slots under the tags 2, 3 and 4.
constexpr int kItemSlots = 3;
constexpr int kFirstSlotTag = 2;
constexpr int kTipAncestor = 7;

// The row's info button hidden and off, its back and the unused parts hidden.
void hideInfo(CCNode* row)
{
    // The info node is only a holder; the button itself is its child with tag 1. Either may be
    // absent, and then that part is skipped.
    CCNode* info = row->getChildByTag(ArenaRow::kInfo);
    showNode(info, false);
    if (CCMenuItem* button = dynamic_cast<CCMenuItem*>(info ? info->getChildByTag(1) : nullptr)) {
        button->setVisible(false);
        button->setEnabled(false);
    }
    showNode(row->getChildByTag(ArenaRow::kInfoBack), false);
}

}  // namespace

// A range of 1 to 1 goes through the localized template as a single place, while 4 to 10 gives
// "第4位～" and, indented on the next line, "第10位".
std::string rewardRangeText(int first, int last)
{
    if (first == last)
        return fillTextTemplate(getLocalizedString("item_hint_012"), {std::to_string(first)});
    return "第" + std::to_string(first) + "位～\n  第" + std::to_string(last) + "位";
}

// Builds plain text from an item's table row. Of attack, defence and hit points only the first
// that is neither empty nor "0" is shown, in that order: batk "0" with bdef "35" and bhp "200"
// shows just the 35.
std::string rewardItemTip(const JsonValue& row)
{
    const JsonValue& equip = row["equip"];
    std::string tip = row["name_sc"].stringOrEmpty() + "\n";
    const std::string atk = textOf(equip["batk"]), def = textOf(equip["bdef"]), hp = textOf(equip["bhp"]);
    if (!atk.empty() && atk != "0")
        tip += getLocalizedString("item_hint_034") + "+" + atk;
    else if (!def.empty() && def != "0")
        tip += "\n" + getLocalizedString("item_hint_033") + "+" + def;
    else if (!hp.empty() && hp != "0")
        tip += "\n" + getLocalizedString("item_hint_032") + "+" + hp;
    // An empty skill or "0" means the item has none, and the tip then ends after the figure.
    const std::string skill = textOf(equip["Skill"]);
    if (!skill.empty() && skill != "0") {
        DatModule* data = DatModule::sharedDatModule();
        // The cast selects the const operator[], so the lookup reads the shared table without
        // being able to change it.
        const JsonValue* skillRow =
            getRowById(static_cast<const JsonValue&>(data->_skillBase)["base"]["base"], skill);
        // The description's column carries the language suffix in its name. An id without a row in
        // the table adds nothing to the tip.
        if (skillRow)
            tip += "\n\n" + (*skillRow)["SkillDesc" + data->getLanguageSuffix()].stringOrEmpty();
    }
    return tip;
}

// The members start null and take their nodes by name from the layout, which is why the methods
// below test them before use.
PANEL_BINDINGS(CMArenaRanking, PanelBinding, PANEL_MEMBER(CMArenaRanking, m_pNodeBottom),
    PANEL_MEMBER(CMArenaRanking, m_pNodeTop), PANEL_MEMBER(CMArenaRanking, m_pNodeLeft),
    PANEL_MEMBER(CMArenaRanking, m_pNodeRight), PANEL_MEMBER(CMArenaRanking, m_pNodePlayer),
    PANEL_MEMBER(CMArenaRanking, m_pLabelTitle), PANEL_MEMBER(CMArenaRanking, m_pLabelTitleItemList),
    PANEL_MEMBER(CMArenaRanking, m_pLabelTitleUserList), PANEL_MEMBER(CMArenaRanking, m_pLabelItemListTips),
    PANEL_MEMBER(CMArenaRanking, m_pLabelUserListTips), PANEL_MEMBER(CMArenaRanking, m_pItemList),
    PANEL_MEMBER(CMArenaRanking, m_pUserList), PANEL_MEMBER(CMArenaRanking, m_pBgItemList),
    PANEL_MEMBER(CMArenaRanking, m_pBgUserList), PANEL_MEMBER(CMArenaRanking, m_pBgPlayerTag),
    PANEL_MEMBER(CMArenaRanking, m_pNodeAlign1), PANEL_MEMBER(CMArenaRanking, m_pNodeAlign2),
    PANEL_MEMBER(CMArenaRanking, m_pArrow))

CMArenaRanking* CMArenaRanking::create()
{
    return createPanelWithOwnInit<CMArenaRanking>();
}

bool CMArenaRanking::init()
{
    return CCLayer::init();
}

void CMArenaRanking::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    if (m_pNodeBottom)
        m_pNodeBottom->setPosition(ccp(win.width / 2, 0));
    if (m_pNodeTop)
        m_pNodeTop->setPosition(ccp(win.width / 2, win.height));
    for (HGVList* list : {m_pItemList, m_pUserList}) {
        if (!list)
            continue;
        list->setClippingEnabled(true);
        list->setKnobImage(nullptr);
    }
}

// Finishes the layout here and not in nodeDidLoad because it needs the parent, through which the
// main panel's bars are found and measured.
void CMArenaRanking::onSceneEnter()
{
    CCLayer::onSceneEnter();
    // Passing false lets touches go on to the lists and buttons, so this layer can watch for
    // touches outside the tip without blocking them. The handler is taken off again in
    // onSceneExit.
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedHandler(this, kTouchPriority, false);
    const float h = CCDirector::sharedDirector()->getWinSize().height;
    CCNode* hub = getParent();
    CMArenaMain* main = hub ? dynamic_cast<CMArenaMain*>(hub->getChildByTag(ArenaHub::kMainTag)) : nullptr;
    // 46 and 142 stand in for the heights of the two bars when the main panel or the bar's node is
    // not there.
    const float top = main && main->m_pNodeTop ? heightOf(main->m_pNodeTop) : 46;
    const float bottom = main && main->m_pNodeBottomLeague ? heightOf(main->m_pNodeBottomLeague) : 142;
    const float player = heightOf(m_pNodePlayer);

    // The ranking side: the list takes what the bars and the own row leave.
    const float height = h - top - bottom - player - 84 / contentScale();
    // The shift is how much taller the list's room is than the list. In a window 960 high at scale
    // 1, with bars of 46 and 142 and an own row of 100, the room is 588; a list of 400 gives a
    // shift of 188.
    const float shift = m_pUserList ? height - heightOf(m_pUserList) : 0;
    if (m_pUserList) {
        // For that list the position drops by 184 and the height becomes 584, so a list placed by
        // its lower edge keeps its top at the same spot and grows downwards.
        m_pUserList->setPositionY(m_pUserList->getPositionY() - shift + 4);
        m_pUserList->setContentSize(CCSize(m_pUserList->getContentSize().width, height - 4));
    }
    // The picture is scaled, not resized, so its height must not be zero. Subtracting 72 where the
    // list subtracts 84 leaves it 12 units taller than the list's room at scale 1.
    if (m_pBgUserList && heightOf(m_pBgUserList) > 0)
        m_pBgUserList->setScaleY((h - top - bottom - player - 72 / contentScale()) / heightOf(m_pBgUserList));
    // The own row and its background stand below the ranking, so they go down by the full shift.
    for (CCNode* node : {static_cast<CCNode*>(m_pNodePlayer), static_cast<CCNode*>(m_pBgPlayerTag)})
        if (node)
            node->setPositionY(node->getPositionY() - shift);

    // The reward side, between its two bounds.
    const float a1 = heightOf(m_pNodeAlign1) / contentScale(), a2 = heightOf(m_pNodeAlign2) / contentScale();
    // At scale 1 in a window 960 high, bounds of 80 and 60 leave 820 for the background and, after
    // the margin of 24, 796 for the list.
    if (m_pBgItemList && heightOf(m_pBgItemList) > 0)
        m_pBgItemList->setScaleY((h - a1 - a2) / heightOf(m_pBgItemList));
    const float height2 = h - a1 - a2 - 24 / contentScale();
    const float shift2 = m_pItemList ? height2 - heightOf(m_pItemList) : 0;
    if (m_pItemList) {
        m_pItemList->setPositionY(m_pItemList->getPositionY() - shift2);
        m_pItemList->setContentSize(CCSize(m_pItemList->getContentSize().width, height2));
    }
    // The arrow moves by the same amount as the reward list, keeping its place relative to the
    // list's lower edge.
    if (m_pArrow)
        m_pArrow->setPositionY(m_pArrow->getPositionY() - shift2);
}

void CMArenaRanking::onSceneExit()
{
    CCDirector::sharedDirector()->getTouchDispatcher()->removeHandler(this);
    CCLayer::onSceneExit();
}

bool CMArenaRanking::touchBegan(CCTouch* touch, CCEvent*)
{
    if (m_pTipBox && touch) {
        // The tip is a child of this layer and its bounding box is in the layer's coordinates, so
        // the touch is converted to them before the test.
        const CCPoint at = convertToNodeSpace(touch->getLocation());
        if (!m_pTipBox->boundingBox().containsPoint(at)) {
            m_pTipBox->removeFromParentAndCleanup(true);
            // The pointer does not own the tip. Left set after the removal it could point to a
            // freed node at the next touch.
            m_pTipBox = nullptr;
        }
    }
    return true;
}

void CMArenaRanking::showTips(const std::string& userText, const std::string& itemText)
{
    setLabel(m_pLabelUserListTips, userText);
    showNode(m_pLabelUserListTips, true);
    setLabel(m_pLabelItemListTips, itemText);
    showNode(m_pLabelItemListTips, true);
}

// Shared by both rankings. The waiting text appears in both lists before the request goes out and
// stays until the reply handler replaces or hides it.
void CMArenaRanking::sendRequest(const char* name)
{
    const std::string waiting = getLocalizedString("item_hint_013");
    showTips(waiting, waiting);
    NetModule* net = NetModule::create(this, 0);
    if (!net)
        return;
    const JsonValue request(name);
    net->addRequestWithValues(this, NET_REPLY_HANDLER(CMArenaRanking::onRankListResponse), &request, nullptr);
    net->send();
}

void CMArenaRanking::requestRankList()
{
    // The mode is set before sending because both requests share one reply handler, which picks
    // the figures by this field.
    m_nRankMode = kLeagueMode;
    sendRequest("arena.refresh_rank_list");
}

void CMArenaRanking::requestChallengeRankList()
{
    m_nRankMode = kChallengeMode;
    // Only the challenge ranking writes its own titles; for the league those of the layout stay.
    setLabel(m_pLabelTitleUserList, "下克上排行");
    setLabel(m_pLabelTitleItemList, "下克上奖励");
    sendRequest("arena.refresh_challenge_rank_list");
}

void CMArenaRanking::onRankListResponse(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    const JsonValue& data = step.response()["data"];
    if (!step.succeeded()) {
        // The lists could not be had: they say so, and nothing is built from
        // what the reply lacks (no "no rankings yet", no row of the player
        // at a score of 0).
        showTips(getLocalizedString("item_hint_003"), getLocalizedString("item_hint_004"));
        step.takeNews();
        return;
    }
    // The parts are kept in members because the timer goes on filling rows after this handler has
    // returned.
    m_jsonUserList = data["list"].arrayOrEmpty();
    m_jsonPlayer = data["player"];
    m_jsonRewardList = data["bonus"].arrayOrEmpty();
    step.mergeBaseData();
    step.takeNews();
    refreshPlayerRow();
    buildRewardList();
    // -1 tells buildUserList to make its rows anew, even if an earlier build had not finished.
    m_nBuildIndex = -1;
    buildUserList();
}

void CMArenaRanking::refreshPlayerRow()
{
    if (!m_pNodePlayer)
        return;
    // The own row carries tag 1 and is loaded only once; a later reply fills the same row again.
    CCNode* row = m_pNodePlayer->getChildByTag(1);
    if (!row) {
        row = loadCCBPanel("arena_list_item.ccbi", m_pUserList, library(), nullptr);
        if (!row)
            return;
        m_pNodePlayer->addChild(row, 1, 1);
    }
    fillOwnRow(row, 140, "Helvetica");
    // The figure and the place of his row in the list the same reply brought,
    // so that the own row never tells another place than the list.
    if (m_nRankMode == kChallengeMode)
        showChallengeFigures(row, arenaInt(m_jsonPlayer["reputation"]));
    else
        showLeagueFigures(row, arenaInt(m_jsonPlayer["score"]), arenaInt(m_jsonPlayer["rate"]), true);
    showRowPlace(row, arenaInt(m_jsonPlayer["rank"]));
}

// Runs in three phases told apart by m_nBuildIndex. The direct call with -1 creates the blank rows
// and starts the timer, each tick then fills one row, and the tick after the last row stops the
// timer. For 20 players that is 21 ticks of 0.1 seconds, a little over two seconds.
void CMArenaRanking::buildUserList(float)
{
    const int count = static_cast<int>(m_jsonUserList.size());
    // An empty ranking shows its message and starts no timer.
    if (count == 0) {
        setLabel(m_pLabelUserListTips, getLocalizedString("item_hint_005"));
        showNode(m_pLabelUserListTips, true);
        return;
    }
    if (m_nBuildIndex == -1) {
        if (m_pUserList) {
            m_pUserList->removeAllItems();
            for (int i = 0; i < count; ++i) {
                CCNode* row = loadCCBPanel("arena_list_item.ccbi", m_pUserList, library(), nullptr);
                // If a row cannot be loaded the list simply ends there; fillUserRow skips the
                // indexes that have no row.
                if (!row)
                    break;
                // The tag is the entry's index, by which fillUserRow finds the row again on a
                // later tick.
                row->setTag(i);
                m_pUserList->addItem(row);
            }
        }
        showNode(m_pLabelUserListTips, false);
        // Filling is spread over ticks, so a long ranking does not do all that work in a single
        // frame.
        scheduleTimer(CC_TIMER_HANDLER(CMArenaRanking::buildUserList), kRowSeconds);
        m_nBuildIndex = 0;
        return;
    }
    if (m_nBuildIndex < count) {
        // The index moves on even when the row is missing, so the build always reaches its end.
        fillUserRow(m_nBuildIndex++);
        return;
    }
    unscheduleTimer(CC_TIMER_HANDLER(CMArenaRanking::buildUserList));
}

void CMArenaRanking::fillUserRow(int index)
{
    // The rows are looked up in the list's container by the tag given when they were created. The
    // index is checked as well, since the method is public.
    CCNode* row = m_pUserList ? m_pUserList->getContainer()->getChildByTag(index) : nullptr;
    if (!row || index < 0 || index >= static_cast<int>(m_jsonUserList.size()))
        return;
    const JsonValue entry = m_jsonUserList[static_cast<size_t>(index)];
    ::fillRivalRow(row, entry, 160, "Helvetica", nullptr, nullptr, nullptr);
    if (m_nRankMode == kChallengeMode) {
        showChallengeFigures(row, arenaInt(entry["reputation"]));
        showRowPlace(row, arenaInt(entry["challenge_rank"]));
    } else {
        // In the league the place is the position in the list, so index 0 shows as 1, whereas a
        // challenge entry brings its own place.
        showLeagueFigures(row, arenaInt(entry["score"]), arenaInt(entry["rate"]), false);
        showRowPlace(row, index + 1);
    }
    hideInfo(row);
    // Ranking rows are read, not pressed.
    CCNode* holder = row->getChildByTag(ArenaRow::kButton);
    // As with the info part, the button is the child with tag 1 of a holder node. It stays visible
    // but no longer answers presses.
    if (CCMenuItem* button = dynamic_cast<CCMenuItem*>(holder ? holder->getChildByTag(1) : nullptr))
        button->setEnabled(false);
}

void CMArenaRanking::buildRewardList()
{
    if (!m_pItemList)
        return;
    m_pItemList->removeAllItems();
    // The waiting text goes first, and the label comes back only if there are no rewards to list.
    showNode(m_pLabelItemListTips, false);
    if (m_jsonRewardList.empty()) {
        setLabel(m_pLabelItemListTips, getLocalizedString("item_hint_011"));
        showNode(m_pLabelItemListTips, true);
        return;
    }
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/programmable.plist");
    for (size_t k = 0; k < m_jsonRewardList.size(); ++k) {
        CCNode* row = loadCCBPanel("arena_rr_item.ccbi", m_pItemList, library(), nullptr);
        if (!row)
            break;
        row->setTag(static_cast<int>(k));
        m_pItemList->addItem(row);
        // Unlike the ranking, each reward row is filled as soon as it is added, without a timer.
        fillRewardRow(row, m_jsonRewardList[k]);
    }
}

// Slot j, its name label and the item at index j belong together: the second item goes to the slot
// tagged 3 and to the second name label. Slots without an item are hidden.
void CMArenaRanking::fillRewardRow(CCNode* row, const JsonValue& entry)
{
    setLabel(row->getChildByTag(1), rewardRangeText(arenaInt(entry["rank_1"]), arenaInt(entry["rank_2"])));
    const JsonBox::JsonArray& items = entry["bonus"].arrayOrEmpty();
    const JsonValue& table =
        static_cast<const JsonValue&>(DatModule::sharedDatModule()->_itemBase)["base"]["base"];
    // The row has three places: rewards beyond them are not shown.
    for (int j = 0; j < kItemSlots; ++j) {
        CCNode* slot = row->getChildByTag(kFirstSlotTag + j);
        if (!slot)
            continue;
        if (j >= static_cast<int>(items.size())) {
            slot->setVisible(false);
            continue;
        }
        CCMenuItem* button = dynamic_cast<CCMenuItem*>(slot->getChildByTag(1));
        const JsonValue& item = items[static_cast<size_t>(j)];
        const JsonValue* itemRow = getRowById(table, textOf(item["id"]));
        // An item whose id is not in the table is passed over, and its slot stays as the layout
        // made it, with no handler and no tip.
        if (!button || !itemRow)
            continue;
        setLabel(row->getChildByTag(kRewardRowFirstNameTag + j), itemName(textOf(item["id"])));
        button->setHandler(this, CC_MENU_HANDLER(CMArenaRanking::onRewardItem));
        // The tip's text is built now and travels with the button, so onRewardItem needs neither
        // the reply nor the item table.
        button->setUserObject(CCString::create(rewardItemTip(*itemRow)));
        const CCSize size = button->getContentSize();
        CCSprite* frame = arenaRarityFrame((*itemRow)["equip"]["rare"].stringOrEmpty());
        frame->setPosition(ccp(size.width / 2, size.height / 2));
        if (CCSprite* icon = arenaItemIcon(*itemRow)) {
            icon->setAnchorPoint(ccp(0, 0));
            frame->addChild(icon);
        }
        const std::string count = "x " + std::to_string(arenaInt(item["number"]));
        if (CCLabelTTF* label = CCLabelTTF::create(count.c_str(), "Helvetica", 24)) {
            label->setColor(ccc3(253, 193, 71));
            label->setAnchorPoint(ccp(1, 0));
            // Anchored at its right edge, the count ends at nine tenths of the button's width and
            // grows to the left: on a button 100 wide it always ends at 90, however many digits it
            // has.
            label->setPosition(ccp(0.9f * size.width, 0));
            frame->addChild(label);
        }
        // The icon and the count are children of the frame, so the frame is the one node added to
        // the button.
        button->addChild(frame);
    }
}

// Opens the tip for the pressed item from the text fillRewardRow left on its button. A tip still
// showing is removed first, so two never stand at once.
void CMArenaRanking::onRewardItem(CCObject* sender)
{
    playClickSound();
    if (m_pTipBox && m_pTipBox->isVisible()) {
        m_pTipBox->removeFromParentAndCleanup(true);
        m_pTipBox = nullptr;
    }
    CCNode* button = dynamic_cast<CCNode*>(sender);
    CCString* text = button ? dynamic_cast<CCString*>(button->getUserObject()) : nullptr;
    if (!text)
        return;
    CCSpriteFrameCache* cache = CCSpriteFrameCache::sharedSpriteFrameCache();
    cache->addSpriteFramesWithFile("ui/level.plist");
    CCSpriteFrame* frame = cache->spriteFrameByName("mmstar_board.png");
    CCSprite* box = frame ? CCSprite::createWithSpriteFrame(frame) : nullptr;
    // Without the board picture no tip opens, and the pointer stays null.
    if (!box)
        return;
    // Centred on the screen the list sits in, which the row's seventh ancestor spans.
    CCNode* area = button;
    // The climb stops early when a node has no parent, so a shallower tree centres the tip on its
    // topmost node.
    for (int i = 0; i < kTipAncestor && area->getParent(); ++i)
        area = area->getParent();
    const CCSize span = area->getContentSize();
    // The centre passes through world coordinates because the area and this layer need not share
    // an origin.
    box->setPosition(convertToNodeSpace(area->convertToWorldSpace(ccp(span.width / 2, span.height / 2))));
    addChild(box, kTipZOrder);
    const CCSize size = box->getContentSize();
    // The size makes the text wrap inside the board. A board of 300 by 200 gets a label of 285 by
    // 190, centred on (155, 95).
    if (CCLabelTTF* label = CCLabelTTF::create(text->getCString(), "Marker Felt", 20,
            CCSize(size.width - 15, size.height - 10), kCCTextAlignmentLeft, kCCVerticalTextAlignmentTop)) {
        label->setColor(ccc3(0, 0, 0));
        label->setPosition(ccp(size.width / 2 + 5, size.height / 2 - 5));
        box->addChild(label);
    }
    // Set only once the tip is in the layer; from here on touchBegan can close it.
    m_pTipBox = box;
}
