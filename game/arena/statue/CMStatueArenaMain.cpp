/*
 * Drives the country war panel from one stored server reply. Entering the scene sends
 * "country.init"; its handler stores the whole response in _country and redraws the labels, both
 * lists and the formation from it. The list rows and most buttons later read that same stored
 * value, by index or by key, so the lists must be rebuilt whenever it is replaced. Registering
 * ends in a second "country.init" rather than a local change, while viewing a past battle fetches
 * its data and leaves for the battle scene. The loading overlay spans each exchange that a player
 * waits for.
 */
#include "game/arena/statue/CMStatueArenaMain.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <unistd.h>

#include "engine/base/CCString.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"
#include "engine/ui/CCControlButton.h"
#include "game/arena/shared/ArenaHub.h"
#include "game/arena/shared/ArenaRows.h"
#include "game/arena/statue/CMStatueArenaRanking.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/links/SocialLink.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGListNode.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/PanelOver.h"
#include "game/ui/replies/ReplyStep.h"
#include "game/ui/scenes/TransitionScene.h"
#include "game/ui/text/LabelText.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

// The pattern must hold exactly one int conversion, since nothing checks it against the argument.
// Text beyond 63 bytes is cut, and a multi-byte character such as 区 takes several of those bytes,
// so this suits short labels only.
std::string format(const char* pattern, int value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// The two-number form, used for ranges and ratios: "%d区-%d区" with 1 and 8 gives "1区-8区". The
// pattern needs two int conversions in that order, and the result is cut at 95 bytes.
std::string format(const char* pattern, int first, int second)
{
    char text[96];
    std::snprintf(text, sizeof text, pattern, first, second);
    return text;
}

// Tells a real record from a missing one: null, a value of another type and an object without
// members all answer false. The callers use it to choose between showing a player or battle and
// hiding its place.
bool filled(const JsonValue& value)
{
    return value.holdsObject() && !value.objectOrEmpty().empty();
}

// A portrait not downloaded yet is an ordinary state: no sprite, no log line.
CCSprite* portraitOf(const std::string& sid)
{
    const std::string path = getDownloadPath("char/isa" + sid + ".png");
    const char* full = CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(path.c_str());
    // The file is tested for reading before the sprite is created, so a missing picture ends here
    // with null and the callers leave the place without a portrait.
    if (!full || access(full, R_OK) != 0)
        return nullptr;
    return CCSprite::create(path.c_str());
}

// Adds the portrait as a child in the middle of the holder. A missing holder or picture leaves
// everything as it was, so callers can pass the result of a failed child lookup directly.
void putPortrait(CCNode* holder, const std::string& sid)
{
    if (!holder)
        return;
    if (CCSprite* portrait = portraitOf(sid)) {
        const CCSize box = holder->getContentSize();
        // A portrait larger than its holder is shrunk into it: past its frame
        // it would stick out of a row and be cut at the list's edge.
        const CCSize size = portrait->getContentSize();
        // The smaller of the two ratios keeps the proportions and fits both sides. A 200 by 100
        // portrait in a 100 by 100 holder gets min(0.5, 1) = 0.5 and is drawn 100 by 50; one that
        // already fits keeps its own size.
        if (size.width > box.width || size.height > box.height)
            portrait->setScale(std::min(box.width / size.width, box.height / size.height));
        portrait->setPosition(CCPoint(box.width / 2, box.height / 2));
        holder->addChild(portrait);
    }
}

}  // namespace

// Ties the names used by the layout to members and handlers, so renaming either side means
// changing both. onButtonPlayerInfo and onButtonViewBattle are absent because buildPlayerRow and
// buildBattleRow attach them in code to each row's button.
PANEL_BINDINGS(CMStatueArenaMain, ArenaHubPanel, PANEL_MEMBER(CMStatueArenaMain, m_pNodeBG),
    PANEL_MEMBER(CMStatueArenaMain, _topHeader), PANEL_MEMBER(CMStatueArenaMain, _topUserName),
    PANEL_MEMBER(CMStatueArenaMain, _topServerName), PANEL_MEMBER(CMStatueArenaMain, m_pMenuItemJoin),
    PANEL_MEMBER(CMStatueArenaMain, m_pLabelJoin), PANEL_MEMBER(CMStatueArenaMain, _labelResulte),
    PANEL_MEMBER(CMStatueArenaMain, _labelResulte1), PANEL_MEMBER(CMStatueArenaMain, _arenaStartDay),
    PANEL_MEMBER(CMStatueArenaMain, m_pButtonJoin), PANEL_MEMBER(CMStatueArenaMain, m_pButtonMyBattle),
    PANEL_MEMBER(CMStatueArenaMain, m_pButtonOnSamuri), PANEL_MEMBER(CMStatueArenaMain, m_pSamuriList),
    PANEL_MEMBER(CMStatueArenaMain, m_pBattleList), PANEL_MEMBER(CMStatueArenaMain, _labelRank),
    PANEL_MEMBER(CMStatueArenaMain, p_Vlistnode), PANEL_MEMBER(CMStatueArenaMain, p_Hlistnode),
    PANEL_MEMBER(CMStatueArenaMain, m_pNodeFormation),
    PANEL_MENU(CMStatueArenaMain, "onButtonJoin", onButtonJoin),
    PANEL_MENU(CMStatueArenaMain, "onButtonMyBattle", onButtonMyBattle),
    PANEL_MENU(CMStatueArenaMain, "onButtonOnSamuri", onButtonOnSamuri),
    PANEL_MENU(CMStatueArenaMain, "onButtonReward", onButtonReward),
    PANEL_MENU(CMStatueArenaMain, "onButtonJoinArena", onButtonJoinArena),
    PANEL_MENU(CMStatueArenaMain, "onButtonCheckArena", onButtonCheckArena),
    PANEL_CONTROL(CMStatueArenaMain, "onButtonCheckJiangjun", onButtonCheckJiangjun))

CMStatueArenaMain* CMStatueArenaMain::create()
{
    return createPanelWithOwnInit<CMStatueArenaMain>();
}

CMStatueArenaLoader* CMStatueArenaLoader::create()
{
    CMStatueArenaLoader* loader = new CMStatueArenaLoader();
    // The loader is handed out autoreleased: a caller that keeps it beyond the current pool must
    // retain it.
    loader->autorelease();
    return loader;
}

// The war is asked for on every entry to the scene, so coming back to the panel replaces the state
// it held before. Until the reply arrives the overlay covers the panel.
void CMStatueArenaMain::onSceneEnter()
{
    CCLayer::onSceneEnter();
    placeHubBars();
    const CCSize size = window();
    if (m_pNodeBG)
        m_pNodeBG->setPosition(CCPoint(size.width / 2, size.height / 2));
    requestCountry(true);
}

void CMStatueArenaMain::onSceneEnterTransitionDone()
{
    CCLayer::onSceneEnterTransitionDone();
}

void CMStatueArenaMain::onSceneExit()
{
    CCLayer::onSceneExit();
}

void CMStatueArenaMain::onSceneExitTransitionStart()
{
    CCLayer::onSceneExitTransitionStart();
}

// The overlay is optional because two callers must not raise one: showPlayerData refreshes
// quietly, and onRegistrationResponse runs while the overlay of onButtonJoinArena is still up.
// Whichever way it was sent, onCountryInitResponse takes the overlay down.
void CMStatueArenaMain::requestCountry(bool overlay)
{
    NetModule* net = NetModule::create(this, 0);
    net->addRequest(
        this, NET_REPLY_HANDLER(CMStatueArenaMain::onCountryInitResponse), "country.init", nullptr);
    net->send();
    if (overlay)
        showLoadingOverlay(this, this, 1, true);
}

// Redraws the whole panel from one reply. _country has to be assigned before the refresh calls,
// because they and the row builders read it instead of taking the reply as an argument.
void CMStatueArenaMain::onCountryInitResponse(NetModule*, JsonValue& reply)
{
    removeLoadingOverlay(this);
    ReplyStep step(reply);
    std::cout << step.response().toCompactString() << std::endl;
    // The war's state is shown whatever the outcome: a failed exchange
    // shows an empty war.
    _country = step.response();
    refreshUsername();
    refreshUserInfo();
    refreshCountryInfo();
    // The loaders are registered before the pages and the formation are refreshed, since those
    // read their layouts through the same library.
    for (const char* name : {"MHqFormation", "CMBag", "MSamuriList"})
        registerPanelLoader(library(), name);
    if (m_pSamuriList) {
        m_pSamuriList->setClippingEnabled(true);
        m_pSamuriList->setKnobImage(nullptr);
    }
    if (m_pBattleList)
        m_pBattleList->setClippingEnabled(true);
    // Both pages are filled now although one view shows at a time, so the view buttons only switch
    // visibility and send nothing. Page 2 sets its own note for an empty battle list, which is why
    // the note for a failed exchange has to follow it.
    refreshPage(1);
    refreshPage(2);
    // An empty war read from a failed exchange is no war without battles.
    if (!step.succeeded())
        showListEmptyNote(m_pBattleList, true, "statue_war_unread");
    refreshFormation();
    // Every reply returns the panel to the list of registered players, including the reply that
    // follows a registration.
    showView(m_pSamuriList);
    step.mergeBaseData();
    step.takeNews();
    // Scheduling again replaces the running timer: one board clock however
    // many replies came.
    scheduleTimer(CC_TIMER_HANDLER(CMStatueArenaMain::updateBroadcast), 1.0f);
}

void CMStatueArenaMain::refreshUserInfo()
{
    showPlayerFigures(true);
}

void CMStatueArenaMain::showPlayerData()
{
    // The figures of the top bar are the hub's (ArenaLayer, a HUD).
    requestCountry(false);
}

// The score and rank labels carry other content here than their names say: the daily value shows
// the country's number, the weekly value the range of servers, the daily caption the fee, and the
// current rank the registered players against the limit, as in "12/64".
void CMStatueArenaMain::refreshCountryInfo()
{
    const JsonValue& r = _country;
    // A non-zero my_formation counts as registered. The join button is then disabled and its
    // caption changed, and both come back if a later reply holds zero.
    const bool registered = r["my_formation"].intOrZero() != 0;
    if (m_pMenuItemJoin)
        m_pMenuItemJoin->setEnabled(!registered);
    setLabel(m_pLabelJoin, registered ? "已报名" : "参战");
    setLabel(_labelDailyScoreValue, format("%d区", r["country_id"].intOrZero()));
    setLabel(_labelWeeklyScoreValue,
        format("%d区-%d区", r["start_server"].intOrZero(), r["end_server"].intOrZero()));
    // The weekday is the server's text: it goes in whole, never as a format.
    setLabel(
        _arenaStartDay, "每周周" + r["start_day"].stringOrEmpty() + "，点击‘参战’按钮，\n报名参加将军之战！");
    setLabel(_labelDailyScore, format("参战将花费%d", r["cost_num"].intOrZero()));
    setLabel(_labelCurrentRankValue, format("%d/%d", r["current_num"].intOrZero(), r["max_num"].intOrZero()));
    const JsonValue& top = r["top"];
    if (filled(top)) {
        // A war that had no general before may have one now.
        if (_topHeader && _topHeader->getParent())
            _topHeader->getParent()->setVisible(true);
        setLabel(_topUserName, top["user_name"].stringOrEmpty());
        setLabel(_topServerName, format("%d区", top["server_id"].intOrZero()));
        putPortrait(_topHeader, top["sid"].stringOrEmpty());
    } else if (_topHeader && _topHeader->getParent()) {
        // Without a general the header's parent is hidden, which takes everything placed under
        // that parent with it.
        _topHeader->getParent()->setVisible(false);
    }
}

// Fills the lists with empty placeholders of the right size; the real rows are built by the show
// callbacks. A view other than 1 or 2 changes nothing.
void CMStatueArenaMain::refreshPage(int view)
{
    const JsonValue& r = _country;
    if (view == 1) {
        if (!m_pSamuriList)
            return;
        m_pSamuriList->removeAllItems();
        // This copy of the row layout is loaded only to learn its size and is never added to the
        // panel. If the layout cannot be read, the list stays empty, as its old rows are already
        // gone.
        CCNode* sample = loadCCBPanel("menu_statue_samuri_item.ccbi", this, library(), nullptr);
        if (!sample)
            return;
        const CCSize rowSize = sample->getContentSize();
        sample->cleanup();
        const size_t count = r["user_list"].arrayOrEmpty().size();
        for (size_t i = 0; i < count; ++i) {
            HGListNode* placeholder = HGListNode::create();
            placeholder->setContentSize(rowSize);
            // The tag is the player's index in user_list, and buildPlayerRow looks the entry up by
            // it when the callback runs. The list therefore has to be refilled whenever user_list
            // changes, or the tags would name other players.
            placeholder->setShowCallback(this, CC_CALLFUNCN_HANDLER(CMStatueArenaMain::buildPlayerRow));
            placeholder->setTag(static_cast<int>(i));
            m_pSamuriList->addItem(placeholder);
        }
        return;
    }
    if (view != 2)
        return;
    const JsonValue& current = r["battle_list"]["current"];
    // A negative is_attack marks the player as beaten, and the opponent is then captioned as the
    // winner. A missing value reads as 0 and takes the other branch.
    if (current["is_attack"].intOrZero() < 0) {
        setLabel(_labelResulte, "失败");
        setLabel(_labelResulte1, "胜者");
    } else {
        const int rank = current["rank"].intOrZero();
        // A player in no stage of the war (not registered) has reached no
        // field: "入围0强" would name one.
        std::string standing = rank > 0 ? format("入围%d强", rank) : getLocalizedString("statue_not_entered");
        // A name from the bonus table replaces the general wording when its rank is equal to the
        // player's. Rank 8 reads "入围8强" unless a tier of rank 8 exists; with several such tiers
        // the last one wins.
        for (const JsonValue& tier : r["bonus"].arrayOrEmpty())
            if (tier["rank"].intOrZero() == rank)
                standing = tier["name"].stringOrEmpty();
        setLabel(_labelResulte, standing);
        setLabel(_labelResulte1, "征战对手");
    }
    const JsonValue& opponent = current["data"];
    const bool present = filled(opponent);
    if (p_Hlistnode) {
        // Children 0 to 9 make up the opponent's display and kNoOpponentTag is the note shown in
        // its place. The two are switched oppositely, so a reply without an opponent also hides
        // what an earlier one showed.
        for (int tag = 0; tag <= 9; ++tag)
            if (CCNode* part = p_Hlistnode->getChildByTag(tag))
                part->setVisible(present);
        if (CCNode* none = p_Hlistnode->getChildByTag(kNoOpponentTag))
            none->setVisible(!present);
        if (present) {
            if (CCSprite* portrait = portraitOf(opponent["sid"].stringOrEmpty())) {
                if (CCNode* holder = childOf(childOf(p_Hlistnode, 0), 0)) {
                    portrait->setAnchorPoint(holder->getAnchorPoint());
                    portrait->setContentSize(holder->getContentSize());
                    const CCSize box = holder->getContentSize();
                    portrait->setPosition(CCPoint(box.width / 2, box.height / 2));
                    holder->addChild(portrait);
                }
            }
            setLabel(p_Hlistnode->getChildByTag(2), opponent["user_name"].stringOrEmpty());
            setLabel(p_Hlistnode->getChildByTag(3), format("%d", opponent["hq_level"].intOrZero()));
            setLabel(p_Hlistnode->getChildByTag(4), format("%d区", opponent["server_id"].intOrZero()));
        }
    }
    if (!m_pBattleList)
        return;
    m_pBattleList->removeAllItems();
    CCNode* sample = loadCCBPanel("menu_statue_battle_item.ccbi", this, library(), nullptr);
    if (!sample)
        return;
    const CCSize rowSize = sample->getContentSize();
    sample->cleanup();
    int battles = 0;
    // Past battles are kept under string keys, not in an array, so each placeholder carries its
    // key as a user object where the player rows use a tag. Entries that hold no record are
    // skipped and do not count towards the total.
    for (const auto& entry : r["battle_list"]["last"].objectOrEmpty()) {
        if (!filled(entry.second))
            continue;
        HGListNode* placeholder = HGListNode::create();
        placeholder->setContentSize(rowSize);
        placeholder->setShowCallback(this, CC_CALLFUNCN_HANDLER(CMStatueArenaMain::buildBattleRow));
        placeholder->setUserObject(CCString::create(entry.first));
        m_pBattleList->addItem(placeholder);
        ++battles;
    }
    // The call is made for both outcomes, so the flag follows the current count and does not
    // depend on what an earlier refresh left.
    showListEmptyNote(m_pBattleList, battles == 0, "statue_past_battles_empty");
}

// Draws the formation from player_detail in two independent steps per slot: who stands there, from
// corp, and whether the slot is open, from the formation table. Without player_detail it returns
// early and the slots stay as they are.
void CMStatueArenaMain::refreshFormation()
{
    const JsonValue& detail = country()["player_detail"];
    if (!filled(detail) || !m_pNodeFormation)
        return;
    CCNode* slots = m_pNodeFormation->getChildByTag(1);
    if (!slots)
        return;
    const JsonValue& corp = detail["corp"];
    const std::string leader = corp["leader"].stringOrEmpty();
    const std::string formationId = corp["formation"].stringOrEmpty();
    const int level = detail["formation"][formationId].intOrZero();
    const JsonValue* row = getRowById(
        static_cast<const JsonValue&>(DatModule::sharedDatModule()->_formation)["formation"]["base"],
        formationId);
    // The sheet has to be in the frame cache before the loop, because the lock frame is looked up
    // there by name.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/programmable.plist");
    // Cells count from 1 in the data and slots are tagged from 0 in the layout, so cell 5 is the
    // slot tagged 4.
    for (int cell = 1; cell <= 9; ++cell) {
        CCNode* slot = slots->getChildByTag(cell - 1);
        if (!slot)
            continue;
        // The card is loaded once and kept under tag 0; later refreshes find it there and only
        // change its content.
        CCNode* card = slot->getChildByTag(0);
        if (!card) {
            card = loadCCBPanel("menu_form_samuri_item.ccbi", this, library(), nullptr);
            if (card)
                slot->addChild(card, 0, 0);
        }
        if (card) {
            // Hidden first and shown again only for an occupied cell, so a samurai removed since
            // the last refresh disappears. An empty key, the key "0" and a key without a samurai
            // record all count as unoccupied.
            card->setVisible(false);
            const std::string key = corp[std::to_string(cell)].stringOrEmpty();
            const JsonValue& samurai = detail["samurai"][key];
            if (!key.empty() && key != "0" && !samurai.holdsNull()) {
                card->setVisible(true);
                if (CCSprite* face = dynamic_cast<CCSprite*>(card->getChildByTag(0)))
                    if (CCSprite* portrait = portraitOf(samurai["sid"].stringOrEmpty()))
                        face->setDisplayFrame(portrait->displayFrame());
                // Both values are keys of the samurai table, so the mark shows on the one card
                // whose key corp names as leader.
                if (CCNode* mark = card->getChildByTag(2))
                    mark->setVisible(key == leader);
                setLabel(card->getChildByTag(1), format("Lv.%d", samurai["lv"].intOrZero()));
            }
        }
        slot->setVisible(false);
        // The row's b1 to b7 name the cells the formation uses, in the order its levels open them.
        // With b3 = "5" and level 2, the slot of cell 5 is shown but locked, because position 3 is
        // above the level. Cells that no column names stay hidden, as do all slots when the
        // formation has no table row.
        for (int position = 1; row && position <= 7; ++position) {
            if (std::atoi((*row)["b" + std::to_string(position)].stringOrEmpty().c_str()) != cell)
                continue;
            slot->setVisible(true);
            if (position > level)
                if (CCSprite* sprite = dynamic_cast<CCSprite*>(slot))
                    if (CCSpriteFrame* lock = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(
                            "programmable_formation_pnl_lock.png"))
                        sprite->setDisplayFrame(lock);
        }
    }
}

// Called by the list through the show callback, with the placeholder made in refreshPage. The row
// goes in as a child of the placeholder, and onButtonPlayerInfo relies on that nesting to find the
// index again.
void CMStatueArenaMain::buildPlayerRow(CCNode* placeholder)
{
    if (!placeholder)
        return;
    const JsonValue& entry = country()["user_list"][static_cast<size_t>(placeholder->getTag())];
    CCNode* row = loadCCBPanel("menu_statue_samuri_item.ccbi", this, library(), nullptr);
    if (!row)
        return;
    putPortrait(childOf(childOf(row, 1), 0), entry["sid"].stringOrEmpty());
    setLabel(row->getChildByTag(2), entry["user_name"].stringOrEmpty());
    setLabel(row->getChildByTag(3), format("%d", entry["hq_level"].intOrZero()));
    setLabel(row->getChildByTag(4), format("%d服", entry["server_id"].intOrZero()));
    if (CCMenuItem* button = dynamic_cast<CCMenuItem*>(childOf(childOf(row, 6), 0)))
        button->setHandler(this, CC_MENU_HANDLER(CMStatueArenaMain::onButtonPlayerInfo));
    placeholder->addChild(row);
}

// The entry is looked up by key in the current _country, not captured when the placeholder was
// made, so a key that no longer has a record simply builds no row.
void CMStatueArenaMain::buildBattleRow(CCNode* placeholder)
{
    CCString* key = placeholder ? dynamic_cast<CCString*>(placeholder->getUserObject()) : nullptr;
    if (!key)
        return;
    const JsonValue& entry = country()["battle_list"]["last"][std::string(key->getCString())];
    if (!filled(entry))
        return;
    CCNode* row = loadCCBPanel("menu_statue_battle_item.ccbi", this, library(), nullptr);
    if (!row)
        return;
    putPortrait(childOf(childOf(row, 1), 0), entry["sid"].stringOrEmpty());
    if (CCMenuItem* button = dynamic_cast<CCMenuItem*>(childOf(childOf(row, 2), 0))) {
        // The key is placed on the button itself, so onButtonViewBattle reads it straight from its
        // sender and does not depend on how deep the button sits in the row.
        button->setUserObject(CCString::create(key->getCString()));
        button->setHandler(this, CC_MENU_HANDLER(CMStatueArenaMain::onButtonViewBattle));
    }
    placeholder->addChild(row);
}

// Shows one of the three views and hides the other two; null hides them all. Views the layout did
// not bind are skipped.
void CMStatueArenaMain::showView(CCNode* shown)
{
    // The cast gives the braced list a single element type, which it could not deduce from an
    // HGVList pointer beside CCNode pointers.
    for (CCNode* view : {static_cast<CCNode*>(m_pSamuriList), p_Hlistnode, m_pNodeFormation})
        if (view)
            view->setVisible(view == shown);
}

void CMStatueArenaMain::onButtonJoin(CCObject*)
{
    showView(m_pSamuriList);
}

void CMStatueArenaMain::onButtonMyBattle(CCObject*)
{
    showView(p_Hlistnode);
}

void CMStatueArenaMain::onButtonOnSamuri(CCObject*)
{
    showView(m_pNodeFormation);
}

void CMStatueArenaMain::onButtonReward(CCObject*)
{
    registerPanelLoader(library(), "CMStatueArenaRanking");
    CCNode* panel = loadCCBPanel("arena_arena_reward.ccbi", this, library(), nullptr);
    if (!panel)
        return;
    std::cout << _country.toCompactString() << std::endl;
    // The bonus tiers are handed over before the panel joins the tree. They come from the last
    // reply, so opening the rewards sends no request.
    if (CMStatueArenaRanking* ranking = dynamic_cast<CMStatueArenaRanking*>(panel))
        ranking->setBonusList(country()["bonus"]);
    centerPanel(panel);
    addChild(panel, kRewardTag, kRewardTag);
}

void CMStatueArenaMain::onButtonJoinArena(CCObject*)
{
    playClickSound();
    NetModule* net = NetModule::create(this, 0);
    net->addRequest(
        this, NET_REPLY_HANDLER(CMStatueArenaMain::onRegistrationResponse), "country.registration", nullptr);
    net->send();
    // Held until the war is shown again with the player in it, or refused.
    showLoadingOverlay(this, this, 1, true);
}

// Any code outside 80000 to 80007, including the 0 read when the reply holds no err, gets the
// general failure text.
const char* CMStatueArenaMain::registrationErrorText(int code)
{
    switch (code) {
    case 80000:
        return "国战的人数以达到上限";
    case 80001:
        return "国战的尚未开启";
    case 80002:
        return "国战的报名已经结束";
    case 80003:
        return "你的小判不足，无法报名";
    case 80004:
        return "国战的组合uid 不存在";
    case 80005:
        return "你已经报过名了";
    case 80006:
        return "该区服没法参加国战";
    case 80007:
        return "报名未开始";
    default:
        return "操作失败";
    }
}

// A success shows nothing by itself: it asks for the war again, and the overlay raised by
// onButtonJoinArena stays until that second reply is handled. A refusal ends here, so this branch
// has to remove the overlay itself.
void CMStatueArenaMain::onRegistrationResponse(NetModule*, JsonValue& reply)
{
    ReplyStep step(reply);
    std::cout << step.response().toCompactString() << std::endl;
    if (step.succeeded()) {
        step.mergeBaseData();
        requestCountry(false);
        return;
    }
    removeLoadingOverlay(this);
    // A refusal changes nothing: no news, no broadcasts are taken from it.
    // An exchange that failed says so in the network's words (a reply that
    // could not be read: the registration may have gone through).
    const int code = step.response()["err"].intOrZero();
    showAcceptAlert(this, this,
        NetModule::isExchangeFailure(code) ? step.errorText() : registrationErrorText(code), kAlertTag,
        kAlertTag);
}

void CMStatueArenaMain::onButtonPlayerInfo(CCObject* sender)
{
    playClickSound();
    CCNode* node = dynamic_cast<CCNode*>(sender);
    // Three steps up lead from the button to its holder (tag 6), to the row, and to the
    // placeholder whose tag is the index in user_list. Adding a level to the row layout or to
    // buildPlayerRow means changing this count.
    for (int i = 0; i < 3 && node; ++i)
        node = node->getParent();
    if (!node)
        return;
    const JsonValue& entry = country()["user_list"][static_cast<size_t>(node->getTag())];
    openPlayerCard(entry["uid"].stringOrEmpty(), false);
}

void CMStatueArenaMain::onButtonCheckArena(CCObject*)
{
    playClickSound();
    openPlayerCard(country()["battle_list"]["current"]["data"]["uid"].stringOrEmpty(), false);
}

void CMStatueArenaMain::onButtonCheckJiangjun(CCObject*, unsigned int)
{
    const JsonValue& top = country()["top"];
    // The card opens only while the war has a general; the true flag tells the card that this
    // player is the general.
    if (filled(top))
        openPlayerCard(top["uid"].stringOrEmpty(), true);
}

void CMStatueArenaMain::openPlayerCard(const std::string& uid, bool general)
{
    registerPanelLoader(library(), "MFormationUserInfo");
    CCNode* card = loadCCBPanel("menu_form_userinfo.ccbi", this, library(), nullptr);
    if (!card)
        return;
    SocialLinks::get().setFormationUserInfoPlayer(card, uid, general);
    const CCSize size = window();
    // Centres a card designed at 960 by 640, converted to points by the content scale. A window of
    // 1136 by 640 at scale 1 puts its origin at (88, 0); a window smaller than the design gives a
    // negative offset, so the card overhangs both sides equally.
    card->setPosition(
        CCPoint((size.width - 960 / contentScale()) / 2, (size.height - 640 / contentScale()) / 2));
    openDialog(this, card, kCardTag, kCardTag, this);
}

void CMStatueArenaMain::onButtonViewBattle(CCObject* sender)
{
    playClickSound();
    CCNode* node = dynamic_cast<CCNode*>(sender);
    CCString* key = node ? dynamic_cast<CCString*>(node->getUserObject()) : nullptr;
    if (!key)
        return;
    const JsonValue& entry = country()["battle_list"]["last"][std::string(key->getCString())];
    if (!filled(entry))
        return;
    const std::string battleId = entry["battle_id"].stringOrEmpty();
    NetModule* net = NetModule::create(this, 0);
    // The battle id is the request's one argument, and the nullptr closes the argument list.
    net->addRequest(this, NET_REPLY_HANDLER(CMStatueArenaMain::onViewBattleResponse), "country.view_battle",
        battleId.c_str(), nullptr);
    net->send();
    showLoadingOverlay(this, this, 1, true);
}

// On success the overlay is left up because the scene is being left; on failure it is removed so
// that the player can go on using the panel. News is taken from the reply in both cases.
void CMStatueArenaMain::onViewBattleResponse(NetModule*, JsonValue& reply)
{
    ReplyStep step(reply);
    if (step.succeeded()) {
        DatModule* data = DatModule::sharedDatModule();
        data->_battleData = step.response()["data"];
        // The type is written into the stored copy, so this has to follow the assignment above,
        // which replaces the whole value.
        data->_battleData["data"]["type"] = 5;
        leaveFor(TransitionScene::kSceneBattle);
    } else {
        step.showError(this, ReplyStep::kDefaultErrorKey, kAlertTag, kAlertTag, this);
        removeLoadingOverlay(this);
    }
    step.takeNews();
}

void CMStatueArenaMain::onButtonBack(CCObject*, unsigned int)
{
    playClickSound();
    // Stops the one-second updateBroadcast timer, and any other timer of this panel, before the
    // change of scene begins.
    unscheduleAllTimers();
    leaveFor(TransitionScene::kSceneCity);
}
