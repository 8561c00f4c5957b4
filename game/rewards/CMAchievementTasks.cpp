// The tasks panel's task page: the task list with the player's progress,
// a finished task's claim and the way to where a task is done (a building's
// menu, the store, a panel of the city or the arena).
#include "game/rewards/CMAchievement.h"

#include <algorithm>
#include <cstdlib>

#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/transitions/CCTransition.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TaskTargets.h"
#include "game/foundation/data/TextTemplate.h"
#include "game/foundation/net/NetModule.h"
#include "game/rewards/RewardsPanels.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/CityLink.h"
#include "game/ui/links/ShopLink.h"
#include "game/ui/lists/HGListNode.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"
#include "game/ui/scenes/TransitionScene.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;
using namespace rewardspanels;

namespace {

// Gives a reference into the shared task table, so the callers below read its rows in place. The
// const cast makes the lookups go through the read-only subscript.
const JsonValue& taskRows()
{
    return static_cast<const JsonValue&>(DatModule::sharedDatModule()->_task)["TaskList"]["task"];
}

}  // namespace

// Scans the player's list and returns the first entry with this id. Ids are compared as numbers,
// so "07" finds entry 7; text that is no number counts as 0.
JsonValue CMAchievement::findPlayerTask(const std::string& taskId) const
{
    const int id = std::atoi(taskId.c_str());
    for (const JsonValue& entry : playerData()["task"]["list"].arrayOrEmpty())
        if (entry["id"].intOrZero() == id)
            return entry;
    // Callers test this with holdsNull() and treat such a task as in progress, status 0.
    return JsonValue();
}

// Rebuilds the whole list from the reply. The base data is merged before the passes below, because
// findPlayerTask reads the player's data and not the reply. A result other than 0 or 1 changes no
// row and raises no alert, but the overlay still goes and the list counts as not loaded.
void CMAchievement::onTaskListResponse(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    const int result = step.response()["result"].intOrZero();
    if (result == 1 && m_pTaskLists) {
        step.mergeBaseData();
        // One row is loaded only to be measured: it gets no parent, and its size lets the list lay
        // out placeholders before their real rows exist.
        CCNode* sample = loadCCBPanel(kRowFile, this, library(), nullptr);
        const CCSize size = sample ? sample->getContentSize() : CCSize(0, 0);
        if (sample)
            sample->cleanup();
        m_pTaskLists->removeAllItems();
        m_pTaskLists->getContainer()->cleanup();
        const JsonBox::JsonArray& rows = taskRows().arrayOrEmpty();
        // Claimable first, then in progress (a task without an entry too),
        // then claimed.
        for (int status : {1, 0, 2}) {
            // Each pass walks the table from the start, so rows of equal status keep table order.
            // With statuses 0, 1, 2, 1 the list shows table rows 1, 3, 0, 2. A status outside 0 to
            // 2 matches no pass and is not listed.
            for (size_t i = 0; i < rows.size(); ++i) {
                const JsonValue entry = findPlayerTask(textOf(rows[i]["ID"]));
                const int taskStatus = entry.holdsNull() ? 0 : entry["status"].intOrZero();
                if (taskStatus != status)
                    continue;
                HGListNode* placeholder = HGListNode::create();
                placeholder->setContentSize(size);
                placeholder->setShowCallback(this, CC_CALLFUNCN_HANDLER(CMAchievement::buildTaskRow));
                // The index is the row's place in the task table, not in the sorted list: the
                // first item shown above carries "1". buildTaskRow and the button handlers look
                // the task up by it.
                placeholder->setUserObject(CCString::create(std::to_string(i)));
                m_pTaskLists->addItem(placeholder);
            }
        }
    } else if (result == 0) {
        // A reply without a readable result counts as 0 and lands here too.
        showAcceptAlert(
            this, this, getLocalizedString("ui_task_list_failed") + step.errorText(), 1, kAlertTag);
    }
    removeLoadingOverlay(this);
    step.takeNews();
    // A list that failed is asked for again the next time the tasks show.
    m_bTasksLoaded = result == 1;
}

// Runs when the list first shows the placeholder. The status is looked up again here, so the row
// shows the task as the player's data has it now, even if that changed since the list was sorted.
void CMAchievement::buildTaskRow(CCNode* placeholder)
{
    const JsonValue& task = rowAt(taskRows(), indexOf(placeholder));
    CCNode* row = loadCCBPanel(kRowFile, this, library(), nullptr);
    if (!row || !placeholder)
        return;
    setLabel(childOf(row, 4), localized(task, "Name"));
    setLabel(childOf(row, 5), localized(task, "Desc"));
    setLabel(childOf(row, 6), itemText(textOf(task["BonusItem"]["id"]), textOf(task["BonusItem"]["num"])));
    const std::string id = textOf(task["ID"]);
    const JsonValue entry = findPlayerTask(id);
    const int status = entry.holdsNull() ? 0 : entry["status"].intOrZero();
    if (status == 2)
        showTaskDone(row);
    else if (status == 1)
        showTaskClaimable(row, std::atoi(id.c_str()));
    else if (status == 0)
        showTaskProgress(row, std::atoi(id.c_str()));
    placeholder->addChild(row);
}

// A task missing from the table gets target 0. With "Var" "20" and a stored count of "5",
// percentOf is given 5 and 20.
void CMAchievement::showTaskProgress(CCNode* row, int taskId)
{
    const std::string id = std::to_string(taskId);
    const JsonValue* task = getRowById(taskRows(), id);
    const int target = task ? std::atoi(textOf((*task)["Var"]).c_str()) : 0;
    // The count is kept as text; a number reads as none.
    const int reached = std::atoi(findPlayerTask(id)["num"].stringOrEmpty().c_str());
    showProgress(childOf(row, 14), childOf(row, 15), percentOf(reached, target));
    // The shown and hidden tags of each of the three state methods together cover the same
    // thirteen parts. That lets a row change state in place, as a claimed one does; a part added
    // to one method needs a place in the other two.
    show(row, {14, 15, 2, 7, 8, 13}, true);
    show(row, {1, 3, 9, 10, 11, 12, 16}, false);
    if (CCMenuItem* goTo = buttonOf(row, 8))
        goTo->setHandler(this, CC_MENU_HANDLER(CMAchievement::opentTargetTask));
}

// The id is not needed here: the claim button finds its task through the placeholder's index.
void CMAchievement::showTaskClaimable(CCNode* row, int)
{
    show(row, {14, 15, 1, 2, 9, 7, 8, 13, 10}, false);
    show(row, {3, 11, 12, 16}, true);
    if (CCMenuItem* claim = buttonOf(row, 12))
        claim->setHandler(this, CC_MENU_HANDLER(CMAchievement::onButtonGetTaskReward));
}

void CMAchievement::showTaskDone(CCNode* row)
{
    show(row, {14, 15, 3, 2, 9, 7, 8, 13, 11, 12, 16}, false);
    show(row, {1, 10}, true);
}

// Claims the task of the pressed row. The button is hidden before the request goes, so a second
// press cannot send the same claim again.
void CMAchievement::onButtonGetTaskReward(CCObject* sender)
{
    CCNode* row = rowOfButton(sender);
    const JsonValue& task = rowAt(taskRows(), indexOfButton(sender));
    if (!row)
        return;
    showNode(partOf(row, 12), false);
    NetModule* net = sendRequest("task.get_task_reward", textOf(task["ID"]),
        NET_REPLY_HANDLER(CMAchievement::onTaskRewardResponse), 128);
    // The reply handler reads the row back from the request to know which one to turn to done.
    net->setUserObject(row);
}

// Turns the claimed row to done where it stands; it moves behind the unclaimed ones only when the
// list is next built. The row may be null, and then the data and the HUD are still updated.
void CMAchievement::onTaskRewardResponse(NetModule* net, JsonValue& reply)
{
    const ReplyStep step(reply);
    CCNode* row = net ? dynamic_cast<CCNode*>(net->getUserObject()) : nullptr;
    const int result = step.response()["result"].intOrZero();
    if (result == 1) {
        if (row)
            showTaskDone(row);
        step.mergeBaseData();
        // Without a city HUD the claim still takes effect, only the message is left out. The task
        // id for the message comes from the request, so it does not depend on the row.
        if (NUIHud* hud = dynamic_cast<NUIHud*>(m_pCityHud.get(this))) {
            hud->refreshUserInfo();
            // The claim says what it gave: the task's reward.
            const JsonValue* task = getRowById(taskRows(), textOf(step.request()[1]));
            if (task)
                hud->showMessage(fillTextTemplate(getLocalizedString("task_reward_gained"),
                    {itemText(textOf((*task)["BonusItem"]["id"]), textOf((*task)["BonusItem"]["num"]))}));
        }
    } else if (result == 0 && row) {
        // A reply that could not be read may hide a claim the server made:
        // the list is asked for again and its rows built anew, so the words
        // stand on the panel, not on a row about to go.
        const bool unread = NetModule::isExchangeFailure(step.response()["err"].intOrZero());
        showReplyError(reply, unread ? static_cast<CCNode*>(this) : row);
    }
    removeLoadingOverlay(this);
    step.takeNews();
}

// Checks the level, opens the target's place and then closes this panel. When the level is too low
// the alert is shown and the panel stays open.
void CMAchievement::opentTargetTask(CCObject* sender)
{
    const JsonValue& task = rowAt(taskRows(), indexOfButton(sender));
    const std::string id = std::to_string(std::atoi(textOf(task["ID"]).c_str()));
    const bool held = !findPlayerTask(id).holdsNull();
    // A task the player has no entry of gets no target and level 0, so it passes the level check,
    // opens nothing and the panel just closes.
    const std::string code = held ? textOf(task["target"]) : std::string();
    const int level = held ? std::atoi(textOf(task["level"]).c_str()) : 0;
    // The required level itself is enough: for level 5, headquarters at 4 are refused and at 5 let
    // through.
    if (playerData()["city"]["hq"]["lv"].intOrZero() < level) {
        // The text comes from the data: its marker is filled, never used as
        // a format.
        const std::string text = fillTextTemplate(getLocalizedString("level_limit"), {std::to_string(level)});
        if (NUIAlert* alert =
                NUIAlert::createWithText(this, text.c_str(), getLocalizedString("globe_accpect").c_str()))
            addChild(alert);
        return;
    }
    auto openOnHud = [this](const char* file, const char* panelClass) {
        CCNode* cityHud = m_pCityHud.get(this);
        if (!cityHud)
            return;
        // The loader has to be registered before the file is opened, since the layout needs it to
        // build the panel's class.
        registerPanelLoader(library(), panelClass);
        openPanel(cityHud, file);
    };
    // Where each target leads is its row's (TaskTargets.h); a code without
    // a row leads nowhere.
    if (const TaskTarget* target = code.empty() ? nullptr : findTaskTarget(code)) {
        switch (target->goTo) {
        case TaskGoTo::kBuildingMenu:
            openBuildingMenu(target->goToWhere);
            break;
        case TaskGoTo::kStore:
            openStore();
            break;
        case TaskGoTo::kHudPanel:
            openOnHud(target->goToWhere, target->goToClass);
            break;
        case TaskGoTo::kArena:
            if (TransitionScene* next = TransitionScene::create()) {
                next->setNextScene(TransitionScene::kSceneArena, -1);
                if (CCTransitionFade* fade = CCTransitionFade::create(0.01f, next, ccc3(0, 0, 0)))
                    CCDirector::sharedDirector()->replaceScene(fade);
            }
            break;
        }
    }
    // Must stay last: the openers above still use the HUD, the parent and the library of this
    // panel, and the removal may destroy it.
    removeFromParentAndCleanup(true);
}

// Opens the menu named in the building's table row. Nothing opens when there is no HUD, no menu
// file or no unit of that building in the city.
void CMAchievement::openBuildingMenu(const std::string& building)
{
    CCNode* cityHud = m_pCityHud.get(this);
    if (!cityHud)
        return;
    const JsonValue* row = getRowById(
        static_cast<const JsonValue&>(DatModule::sharedDatModule()->_city0)["base"]["base"], building);
    const std::string file = row ? textOf((*row)["menu"]) : std::string();
    CCNode* menu = file.empty() ? nullptr : loadCCBPanel(file.c_str(), this, library(), nullptr);
    if (!menu)
        return;
    // The menu's bubble goes over the last unit of that building, kept inside
    // the window so that its buttons and its close can be reached.
    bool placed = false;
    CCPoint at;
    // The loop does not stop at a match, so with three units of the building the third one's
    // position is kept.
    for (CCNode* unit : CityLinks::get().buildingUnits(cityHud->getParent())) {
        if (!unit || CityLinks::get().buildingKeyOf(unit) != building || !unit->getParent())
            continue;
        // A unit's position is in its parent's space, so the parent converts it; the bubble needs
        // world coordinates because it hangs on the HUD.
        at = unit->getParent()->convertToWorldSpaceAR(unit->getPosition());
        placed = true;
    }
    if (!placed)
        return;
    centerPanel(menu);
    // The menu is added before it is placed, so placeBubbleAt works on a node that already has its
    // parent. 1001 serves as both z-order and tag.
    cityHud->addChild(menu, kBuildingMenuTag, kBuildingMenuTag);
    placeBubbleAt(menu, at);
}

// The store goes on this panel's parent, so it outlives the panel, which is removed right after.
// Its tab is set before it is added.
void CMAchievement::openStore()
{
    CCNode* parent = getParent();
    registerPanelLoader(library(), "CMStore");
    CCNode* store = parent ? loadCCBPanel("menu_store.ccbi", this, library(), nullptr) : nullptr;
    if (!store)
        return;
    ShopLinks::get().setStoreTab(store, 0);
    centerPanel(store);
    parent->addChild(store, 1, 1);
}
