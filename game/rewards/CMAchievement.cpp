/*
 * Runs the panel with the task page and the achievement page, and handles the achievements from
 * loading to the collected bonus. Opening a page requests its data once; the achievement reply is
 * written into the shared mission table, from which the groups are built and shown as a list of
 * placeholders. A placeholder gets its real row when the list shows it, and carries the table
 * index by which the row and its buttons find their achievement. A successful button request
 * changes "_status" in the table first and then redraws the rows from it.
 */
#include "game/rewards/CMAchievement.h"

#include <algorithm>
#include <cstdlib>

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCProgressTimer.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/DeviceHelper.h"
#include "game/foundation/net/NetModule.h"
#include "game/rewards/RewardsPanels.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/CityLink.h"
#include "game/ui/lists/HGListNode.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;
using namespace rewardspanels;

namespace {

// The achievement rows: the panel keeps their state from the server in them.
JsonValue& achievementRows()
{
    return DatModule::sharedDatModule()->_mission["base"]["base"];
}

// The status decides what a row shows: 0 is still open, 1 is reached with the bonus waiting, 2 is
// collected. A row the server has not reported on has no "_status" and reads as 0.
int statusOf(const JsonValue& achievement)
{
    return achievement["_status"].intOrZero();
}

}  // namespace

// An index out of range, including the -1 of indexOf(), gives the shared null value, so callers
// can read fields without checking first.
const JsonValue& CMAchievement::rowAt(const JsonValue& rows, int index)
{
    const JsonBox::JsonArray& list = rows.arrayOrEmpty();
    return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)]
                                                                  : sharedNullValue();
}

// A part of a row by its tag: the two buttons (8 and 12) sit in their menus
// (7 and 11), the other parts are the row's children.
CCNode* CMAchievement::partOf(CCNode* row, int tag)
{
    return tag == 8 || tag == 12 ? childOf(childOf(row, tag - 1), tag) : childOf(row, tag);
}

void CMAchievement::show(CCNode* row, std::initializer_list<int> tags, bool visible)
{
    for (int tag : tags)
        showNode(partOf(row, tag), visible);
}

CCMenuItem* CMAchievement::buttonOf(CCNode* row, int tag)
{
    return dynamic_cast<CCMenuItem*>(partOf(row, tag));
}

// The index a placeholder carries; -1 without one.
int CMAchievement::indexOf(CCNode* placeholder)
{
    // The index is stored as text by showAchievementGroup(), since a user object has to be an
    // engine object.
    CCString* text = placeholder ? dynamic_cast<CCString*>(placeholder->getUserObject()) : nullptr;
    return text ? std::atoi(text->getCString()) : -1;
}

// The row of a pressed row button, and its index: item, menu, row, placeholder.
CCNode* CMAchievement::rowOfButton(CCObject* sender)
{
    // This relies on the nesting in the row panel, where a button sits in a menu directly under
    // the row. A missing link on the way gives null instead of a wrong row.
    CCNode* item = dynamic_cast<CCNode*>(sender);
    CCNode* menu = item ? item->getParent() : nullptr;
    return menu ? menu->getParent() : nullptr;
}

int CMAchievement::indexOfButton(CCObject* sender)
{
    CCNode* row = rowOfButton(sender);
    return indexOf(row ? row->getParent() : nullptr);
}

// Rounds down, so 2 of 3 gives 66 and 100 is not shown before the target is reached. The product
// is formed in 64 bits because reached * 100 would overflow an int from 21474837 on. A target of 0
// gives 0 instead of a division by zero.
int CMAchievement::percentOf(int reached, int target)
{
    return target == 0 ? 0 : static_cast<int>(static_cast<long long>(reached) * 100 / target);
}

// The progress bar: the battle's bar filling from the left, in the middle of
// `holder`, and the percentage in `label`.
void CMAchievement::showProgress(CCNode* holder, CCNode* label, int percent)
{
    // The label is set before the holder is checked, so the percentage appears even when the bar
    // cannot be built.
    setLabel(label, std::to_string(percent) + "%");
    if (!holder)
        return;
    // The sprite is created by frame name, which is looked up in the frame cache, so the sheet has
    // to be loaded first.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/programmable.plist");
    CCSprite* picture = CCSprite::createWithSpriteFrameName("ui__battle__progress1.png");
    CCProgressTimer* bar = picture ? CCProgressTimer::create(picture) : nullptr;
    if (!bar)
        return;
    bar->setType(kCCProgressTimerTypeBar);
    bar->setMidpoint(ccp(0, 0));
    // The change rate lets only the width follow the percentage; the height stays full. With the
    // midpoint at x 0, 35 percent uncovers the left 35 percent of the picture.
    bar->setBarChangeRate(ccp(1, 0));
    bar->setPercentage(static_cast<float>(percent));
    const CCSize size = holder->getContentSize();
    bar->setPosition(ccp(size.width / 2, size.height / 2));
    holder->addChild(bar);
}

std::string CMAchievement::itemText(const std::string& id, const std::string& count)
{
    return localized(itemRow(id), "name") + " x " + count;
}

PANEL_BINDINGS(CMAchievement, PanelBinding, PANEL_MEMBER(CMAchievement, m_pVListItems),
    PANEL_MEMBER(CMAchievement, m_pTaskLists), PANEL_MEMBER(CMAchievement, m_pNodeTask),
    PANEL_MEMBER(CMAchievement, m_pNodeAchievement), PANEL_MEMBER(CMAchievement, m_pMenuTask),
    PANEL_MEMBER(CMAchievement, m_pMenuAchievement), PANEL_MEMBER(CMAchievement, m_pNodeTutorial0),
    PANEL_MEMBER(CMAchievement, m_pNodeTutorial1), PANEL_MENU(CMAchievement, "onDoNothing", onDoNothing),
    PANEL_MENU(CMAchievement, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(CMAchievement, "onMainSwitchType", onMainSwitchType),
    PANEL_MENU(CMAchievement, "onButtonSwichType", onButtonSwichType))

CMAchievement* CMAchievement::create()
{
    return createPanelWithLayerInit<CMAchievement>();
}

void CMAchievement::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    // Either list may be missing from the loaded panel, so each is tested before it is set up.
    for (HGVList* list : {m_pVListItems, m_pTaskLists}) {
        if (!list)
            continue;
        list->setKnobImage(nullptr);
        list->setClippingEnabled(true);
    }
}

void CMAchievement::onSceneEnter()
{
    CCLayer::onSceneEnter();
    m_pCityHud = CityLinks::get().isCityHud(getParent()) ? getParent() : nullptr;
    // Enters through the same path as a press on a page button, so the remembered page sends its
    // first request here. Entering again with the data loaded sends none.
    switchMainType(m_nMainType);
}

void CMAchievement::onSceneExit()
{
    if (CityLinks::get().isCityHud(getParent()))
        CityLinks::get().resumeTutorial(getParent());
    CCLayer::onSceneExit();
}

void CMAchievement::onDoNothing(CCObject*)
{ }

void CMAchievement::onButtonCloseForm(CCObject*)
{
    playClickSound();
    // Removal may release the last reference to the panel, so nothing may use its members after
    // this call.
    removeFromParentAndCleanup(true);
}

void CMAchievement::onMainSwitchType(CCObject* sender)
{
    playClickSound();
    CCNode* item = dynamic_cast<CCNode*>(sender);
    // The tag of the menu item is the page type itself; a tag that is neither page type changes
    // nothing.
    if (item)
        switchMainType(item->getTag());
}

void CMAchievement::onButtonSwichType(CCObject* sender)
{
    playClickSound();
    CCNode* item = dynamic_cast<CCNode*>(sender);
    if (item)
        showAchievementGroup(item->getTag());
}

NetModule* CMAchievement::sendRequest(
    const char* name, const std::string& parameter, NetReplyHandler handler, int zOrder)
{
    NetModule* net = NetModule::create(this, 0);
    // The argument list ends at nullptr. A request without a parameter leaves the argument out
    // instead of sending an empty string. A parameter comes back as request()[1] in the reply,
    // where the achievement handlers read the id.
    if (parameter.empty())
        net->addRequest(this, handler, name, nullptr);
    else
        net->addRequest(this, handler, name, parameter.c_str(), nullptr);
    net->send();
    // The overlay stays until the reply arrives. The handlers for achievement replies remove it on
    // success and on refusal alike, and a new handler has to do the same.
    showLoadingOverlay(this, this, zOrder);
    return net;
}

void CMAchievement::showReplyError(const JsonValue& reply, CCNode* parent)
{
    ReplyStep(reply).showError(parent, ReplyStep::kDefaultErrorKey, 1, kAlertTag, this);
}

void CMAchievement::switchMainType(int type)
{
    // The group buttons belong to the achievement page.
    if (type == kTasks || type == kAchievements)
        showNode(getChildByTag(kGroupsTag), type == kAchievements);
    if (type == kTasks) {
        showNode(m_pNodeAchievement, false);
        showNode(m_pNodeTask, true);
        // The button of the open page is disabled and the other enabled, so the page in view
        // cannot be chosen again.
        if (m_pMenuTask)
            m_pMenuTask->setEnabled(false);
        if (m_pMenuAchievement)
            m_pMenuAchievement->setEnabled(true);
        if (!m_bTasksLoaded)
            sendRequest("task.get_task_list", "", NET_REPLY_HANDLER(CMAchievement::onTaskListResponse), 1);
    } else if (type == kAchievements) {
        showNode(m_pNodeTask, false);
        showNode(m_pNodeAchievement, true);
        if (m_pMenuAchievement)
            m_pMenuAchievement->setEnabled(false);
        if (m_pMenuTask)
            m_pMenuTask->setEnabled(true);
        if (!m_bAchievementsLoaded)
            sendRequest(
                "achievement.get_all", "", NET_REPLY_HANDLER(CMAchievement::onAchievementListResponse), 1);
        // In tutorial mode the list is held still, so the rows do not slide away from under the
        // pointers.
        if (m_bTutorialMode && m_pVListItems)
            m_pVListItems->scrollEnabled = false;
        // Both pointers start hidden. The first appears when a row with a waiting bonus is built,
        // the second once a bonus has been collected.
        for (CCNode* pointer : {m_pNodeTutorial0, m_pNodeTutorial1}) {
            showNode(pointer, false);
            if (CCNode* moving = childOf(pointer, 0))
                moving->runAction(CCRepeatForever::create(static_cast<CCActionInterval*>(CCSequence::create(
                    CCMoveBy::create(0.5f, ccp(10, 0)), CCMoveBy::create(0.25f, ccp(-10, 0)), nullptr))));
        }
    }
}

void CMAchievement::showPlayerData()
{
    // Both pages are marked stale, but only the visible one is requested now. The other loads when
    // switchMainType() next opens it.
    m_bTasksLoaded = false;
    m_bAchievementsLoaded = false;
    if (m_pNodeTask && m_pNodeTask->isVisible())
        sendRequest("task.get_task_list", "", NET_REPLY_HANDLER(CMAchievement::onTaskListResponse), 1);
    else if (m_pNodeAchievement && m_pNodeAchievement->isVisible())
        sendRequest(
            "achievement.get_all", "", NET_REPLY_HANDLER(CMAchievement::onAchievementListResponse), 1);
}

void CMAchievement::onAchievementListResponse(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    m_nAchievementGroup = 1;
    const JsonValue& response = step.response();
    if (step.succeeded()) {
        JsonValue& rows = achievementRows();
        // The reply's "data" is keyed by achievement id. Its figures are stored under names with a
        // leading underscore beside the table's own fields, and an id without a row in the table
        // is passed over.
        for (const auto& member : response["data"].objectOrEmpty()) {
            JsonValue* row = getRowById(rows, member.first);
            if (!row)
                continue;
            (*row)["_status"] = member.second["status"];
            (*row)["_current_num"] = member.second["current_num"];
            (*row)["_target_num"] = member.second["target_num"];
        }
        step.mergeBaseData();
        // The groups depend on the statuses just written, so they are built after the loop and
        // before the group is shown.
        buildAchievementGroups();
    } else {
        showAcceptAlert(
            this, this, getLocalizedString("ui_achievement_list_failed") + step.errorText(), 1, kAlertTag);
    }
    removeLoadingOverlay(this);
    step.takeNews();
    showAchievementGroup(m_nAchievementGroup);
    m_bAchievementsLoaded = true;
}

// Fills each group with table indexes in two passes, so that rows with a waiting bonus stand above
// the open ones. Say row 0 is open without a link, row 1 has status 1, row 2 is open and linked to
// row 1, and row 3 has status 2, all in one group: the result is 1, 0. Row 2 follows at a rebuild
// after row 1 has reached status 2, and collected rows are not listed.
void CMAchievement::buildAchievementGroups()
{
    if (m_pVListItems)
        m_pVListItems->removeAllItems();
    m_pAchievementGroups.clear();
    const JsonValue& rows = achievementRows();
    const JsonBox::JsonArray& list = rows.arrayOrEmpty();
    for (size_t i = 0; i < list.size(); ++i)
        if (statusOf(list[i]) == 1)
            m_pAchievementGroups[textOf(list[i]["group"])].push_back(static_cast<int>(i));
    for (size_t i = 0; i < list.size(); ++i) {
        if (statusOf(list[i]) != 0)
            continue;
        const std::string link = textOf(list[i]["idlink"]);
        // An empty link or "0" means no predecessor. A link to an id that is not in the table
        // keeps the row out, since its predecessor cannot count as collected.
        const JsonValue* linked = link.empty() || link == "0" ? nullptr : getRowById(rows, link);
        if (link.empty() || link == "0" || (linked && statusOf(*linked) == 2))
            m_pAchievementGroups[textOf(list[i]["group"])].push_back(static_cast<int>(i));
    }
}

std::vector<int> CMAchievement::groupEntries(int group) const
{
    // Groups are keyed by the text of the table's "group" field, so the number is turned into text
    // for the lookup.
    const auto found = m_pAchievementGroups.find(std::to_string(group));
    return found == m_pAchievementGroups.end() ? std::vector<int>() : found->second;
}

void CMAchievement::showAchievementGroup(int group)
{
    if (group > 4)
        return;
    // The buttons are nested by equal tags: the container lies in a node with the same tag, and
    // button n lies in a parent that also has tag n.
    CCNode* buttons = childOf(getChildByTag(kGroupsTag), kGroupsTag);
    for (int tag = 1; tag <= 4; ++tag)
        if (CCMenuItem* item = dynamic_cast<CCMenuItem*>(childOf(childOf(buttons, tag), tag)))
            item->setEnabled(tag != group);
    if (!m_pVListItems)
        return;
    // This row is loaded only for its size. The placeholders need the right height before their
    // rows exist, or the list could not lay them out.
    CCNode* sample = loadCCBPanel(kRowFile, this, library(), nullptr);
    const CCSize size = sample ? sample->getContentSize() : CCSize(0, 0);
    if (sample)
        sample->cleanup();
    m_pVListItems->removeAllItems();
    m_pVListItems->getContainer()->cleanup();
    const auto found = m_pAchievementGroups.find(std::to_string(group));
    if (found == m_pAchievementGroups.end())
        return;
    for (int index : found->second) {
        HGListNode* placeholder = HGListNode::create();
        placeholder->setContentSize(size);
        // The row is built when the list calls back for this placeholder, which spares loading a
        // panel for each entry up front.
        placeholder->setShowCallback(this, CC_CALLFUNCN_HANDLER(CMAchievement::buildAchievementRow));
        placeholder->setUserObject(CCString::create(std::to_string(index)));
        m_pVListItems->addItem(placeholder);
    }
    refreshAchievementRows();
}

// Sets the parts of a row that depend on its status. It serves new rows and rows already on show,
// so it first hides all of these parts and then reveals those of the current status. Hiding menus
// 7 and 11 hides their buttons 8 and 12 with them. An open achievement with an "mtype" other than
// "5" shows none of these parts.
void CMAchievement::applyAchievementState(CCNode* row, const JsonValue& achievement, bool building)
{
    show(row, {3, 9, 7, 1, 10, 11, 13}, false);
    const int status = statusOf(achievement);
    const float middle = row->getContentSize().height / 2;
    if (textOf(achievement["mtype"]) == "5" && status == 0) {
        if (CCNode* waiting = childOf(row, 13))
            waiting->setPositionY(middle);
        show(row, {13, 11}, true);
        // Only type "5" is completed by a press; its button also opens the page named in "var1".
        if (CCMenuItem* complete = buttonOf(row, 12))
            complete->setHandler(this, CC_MENU_HANDLER(CMAchievement::onButtonAchievementComplete));
    } else if (status == 1) {
        show(row, {3, 9, 7}, true);
        if (building)
            if (CCNode* decoration = childOf(row, 9))
                decoration->setPositionY(middle);
        if (CCNode* menu = childOf(row, 7))
            menu->setPositionY(middle);
        if (CCMenuItem* bonus = buttonOf(row, 8))
            bonus->setHandler(this, CC_MENU_HANDLER(CMAchievement::onButtonAchievementBonus));
        // Only building a row brings up the first pointer. A later refresh leaves it alone, so it
        // does not return after the bonus reply has hidden it.
        if (building && m_bTutorialMode)
            showNode(m_pNodeTutorial0, true);
    } else if (status == 2) {
        show(row, {1, 10}, true);
    }
}

void CMAchievement::buildAchievementRow(CCNode* placeholder)
{
    const JsonValue& achievement = rowAt(achievementRows(), indexOf(placeholder));
    CCNode* row = loadCCBPanel(kRowFile, this, library(), nullptr);
    if (!row || !placeholder)
        return;
    setLabel(childOf(row, 4), localized(achievement, "name"));
    setLabel(childOf(row, 5), localized(achievement, "desc"));
    std::string rewards;
    for (int slot = 1; slot <= 5; ++slot) {
        const JsonValue& item = achievement["item" + std::to_string(slot)];
        const std::string id = textOf(item["id"]);
        // An unused reward slot has no id or "0". With slots 1 and 3 filled, the text is "A x 2, B
        // x 5": the comma is added only once something stands before it.
        if (id.empty() || id == "0")
            continue;
        rewards += (rewards.empty() ? "" : ", ") + itemText(id, textOf(item["count"]));
    }
    setLabel(childOf(row, 6), rewards);
    // Without progress figures from the server, the bar and its percentage are hidden instead of
    // showing 0%.
    if (achievement["_current_num"].holdsNull()) {
        show(row, {14, 15}, false);
    } else {
        showProgress(childOf(row, 14), childOf(row, 15),
            percentOf(achievement["_current_num"].intOrZero(), achievement["_target_num"].intOrZero()));
    }
    applyAchievementState(row, achievement, true);
    // The row has to be the placeholder's first child: refreshAchievementRows() takes child 0 as
    // the row, and indexOfButton() finds the index through the row's parent.
    placeholder->addChild(row);
    if (m_bTutorialMode && m_pNodeTutorial0 && m_pNodeTutorial0->getParent()) {
        // Drawn above the rows again.
        CCNode* parent = m_pNodeTutorial0->getParent();
        // Removing the pointer drops its parent's reference, so it is retained until it has been
        // added again. Removal without cleanup keeps its movement running.
        m_pNodeTutorial0->retain();
        m_pNodeTutorial0->removeFromParentAndCleanup(false);
        parent->addChild(m_pNodeTutorial0);
        m_pNodeTutorial0->release();
    }
}

void CMAchievement::refreshAchievementRows()
{
    CCArray* placeholders = m_pVListItems ? m_pVListItems->getContainer()->getChildren() : nullptr;
    for (unsigned int i = 0; placeholders && i < placeholders->count(); ++i) {
        CCNode* placeholder = static_cast<CCNode*>(placeholders->objectAtIndex(i));
        CCArray* children = placeholder->getChildren();
        // A placeholder without children has not been shown yet. It needs no refresh, because its
        // row reads the current status when it is built.
        if (!children || children->count() == 0)
            continue;
        applyAchievementState(static_cast<CCNode*>(children->objectAtIndex(0)),
            rowAt(achievementRows(), indexOf(placeholder)), false);
    }
}

void CMAchievement::onButtonAchievementComplete(CCObject* sender)
{
    // The index leads back to the table row, whose id is sent. The reply handler finds the row by
    // that id, so it does not depend on the button or the list still being the same.
    const JsonValue& achievement = rowAt(achievementRows(), indexOfButton(sender));
    sendRequest("achievement.complete", textOf(achievement["id"]),
        NET_REPLY_HANDLER(CMAchievement::onAchievementCompleteResponse), 1);
    // The page opens while the request is under way, whatever its answer.
    if (textOf(achievement["mtype"]) == "5")
        DeviceHelper::sharedDeviceHelper()->openUrl(textOf(achievement["var1"]));
}

void CMAchievement::onButtonAchievementBonus(CCObject* sender)
{
    const JsonValue& achievement = rowAt(achievementRows(), indexOfButton(sender));
    sendRequest("achievement.bonus", textOf(achievement["id"]),
        NET_REPLY_HANDLER(CMAchievement::onAchievementBonusResponse), 1);
}

void CMAchievement::onAchievementCompleteResponse(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    if (step.succeeded()) {
        // The new status is written locally, so the refresh below can offer the bonus without
        // loading the whole list again.
        if (JsonValue* row = getRowById(achievementRows(), textOf(step.request()[1])))
            (*row)["_status"] = 1;
        step.mergeBaseData();
        refreshAchievementRows();
        // The message and the player's figures belong to the HUD; when the panel hangs under
        // another kind of node, this step is left out.
        if (NUIHud* hud = dynamic_cast<NUIHud*>(getParent())) {
            hud->refreshUserInfo();
            hud->showMessage(getLocalizedString("item_hint_101"));
        }
    } else {
        showReplyError(reply, this);
    }
    step.takeNews();
    removeLoadingOverlay(this);
}

void CMAchievement::onAchievementBonusResponse(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    if (step.succeeded()) {
        // Status 2 switches the row to its collected look. It stays in the list, and achievements
        // linked to it join only when the groups are built again.
        if (JsonValue* row = getRowById(achievementRows(), textOf(step.request()[1])))
            (*row)["_status"] = 2;
        step.mergeBaseData();
        refreshAchievementRows();
        if (NUIHud* hud = dynamic_cast<NUIHud*>(getParent())) {
            hud->refreshUserInfo();
            hud->showMessage(getLocalizedString("item_hint_101"));
        }
        // The tutorial moves on only after the server has granted the bonus; a refusal leaves the
        // first pointer in place.
        if (m_bTutorialMode) {
            showNode(m_pNodeTutorial0, false);
            showNode(m_pNodeTutorial1, true);
        }
    } else {
        // The table is left untouched on a refusal, so the row keeps its bonus button and the
        // player can press it again.
        showReplyError(reply, this);
    }
    step.takeNews();
    removeLoadingOverlay(this);
}
