#pragma once

#include <string>

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/json/JsonBox.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"
#include "game/ui/panels/PlayerDataView.h"
#include "game/ui/panels/ScreenRef.h"

#include <initializer_list>
#include <map>
#include <vector>

namespace engine {
class CCMenuItem;
class CCMenuItemImage;
}  // namespace engine
class HGVList;

// The player's tasks and achievements, on two pages. The task page lists the
// task table with the player's progress, claims finished tasks and takes the
// player where a task is done; the achievement page lists the achievement
// table in four groups, claims finished ones and completes link ones. Each
// page's list is asked for once per opening; rows are built when they first
// show.
class CMAchievement : public engine::CCLayer,
                      public PanelBinding,
                      public engine::extension::CCNodeLoaderListener,
                      public PlayerDataView {
public:
    PANEL_BINDINGS_DECLARE(CMAchievement)
    static CMAchievement* create();

    static constexpr int kTasks = 1;
    static constexpr int kAchievements = 2;
    static constexpr int kAlertTag = 1;
    static constexpr int kGroupsTag = 100;
    static constexpr int kBuildingMenuTag = 1001;

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;
    void onSceneEnter() override;
    void onSceneExit() override;

    void onDoNothing(engine::CCObject* sender);
    void onButtonCloseForm(engine::CCObject* sender);
    void onMainSwitchType(engine::CCObject* sender);
    void onButtonSwichType(engine::CCObject* sender);

    void switchMainType(int type);
    void showAchievementGroup(int group);
    void buildAchievementGroups();
    void refreshAchievementRows();
    // The lists are the server's answers to requests of their own: the page
    // showing asks for its list again, the other when it next shows.
    void showPlayerData() override;
    void buildTaskRow(engine::CCNode* placeholder);
    void buildAchievementRow(engine::CCNode* placeholder);
    void showTaskProgress(engine::CCNode* row, int taskId);
    void showTaskClaimable(engine::CCNode* row, int taskId);
    void showTaskDone(engine::CCNode* row);
    // A copy of the player's entry of the task; null when it has none.
    JsonBox::JsonValue findPlayerTask(const std::string& taskId) const;

    void onButtonGetTaskReward(engine::CCObject* sender);
    void onButtonAchievementComplete(engine::CCObject* sender);
    void onButtonAchievementBonus(engine::CCObject* sender);
    void onTaskListResponse(NetModule* net, JsonBox::JsonValue& reply);
    void onTaskRewardResponse(NetModule* net, JsonBox::JsonValue& reply);
    void onAchievementListResponse(NetModule* net, JsonBox::JsonValue& reply);
    void onAchievementCompleteResponse(NetModule* net, JsonBox::JsonValue& reply);
    void onAchievementBonusResponse(NetModule* net, JsonBox::JsonValue& reply);

    // Task navigation: the go-to button of a task in progress.
    void opentTargetTask(engine::CCObject* sender);
    void openBuildingMenu(const std::string& building);
    void openStore();

    void setTutorialMode(bool on) { m_bTutorialMode = on; }
    bool isTutorialMode() const { return m_bTutorialMode; }
    HGVList* getTaskList() const { return m_pTaskLists; }
    HGVList* getAchievementList() const { return m_pVListItems; }
    // The indexes (in the achievement table) listed in `group`.
    std::vector<int> groupEntries(int group) const;

private:
    // Sends a request of the panel with the loading overlay at `zOrder`.
    NetModule* sendRequest(
        const char* name, const std::string& parameter, NetReplyHandler handler, int zOrder);
    void applyAchievementState(engine::CCNode* row, const JsonBox::JsonValue& achievement, bool building);
    void showReplyError(const JsonBox::JsonValue& reply, engine::CCNode* parent);

    // What both pages' rows share: one layout, its parts by tag, the index
    // of the table row a placeholder (or a row's button) stands for, the
    // progress bar and a reward's text.
    static constexpr const char* kRowFile = "menu_achievement_item.ccbi";
    static const JsonBox::JsonValue& rowAt(const JsonBox::JsonValue& rows, int index);
    static engine::CCNode* partOf(engine::CCNode* row, int tag);
    static void show(engine::CCNode* row, std::initializer_list<int> tags, bool visible);
    static engine::CCMenuItem* buttonOf(engine::CCNode* row, int tag);
    static int indexOf(engine::CCNode* placeholder);
    static engine::CCNode* rowOfButton(engine::CCObject* sender);
    static int indexOfButton(engine::CCObject* sender);
    static int percentOf(int reached, int target);
    static void showProgress(engine::CCNode* holder, engine::CCNode* label, int percent);
    static std::string itemText(const std::string& id, const std::string& count);

    HGVList* m_pVListItems = nullptr;
    HGVList* m_pTaskLists = nullptr;
    engine::CCNode* m_pNodeTask = nullptr;
    engine::CCNode* m_pNodeAchievement = nullptr;
    engine::CCMenuItemImage* m_pMenuTask = nullptr;
    engine::CCMenuItemImage* m_pMenuAchievement = nullptr;
    engine::CCNode* m_pNodeTutorial0 = nullptr;
    engine::CCNode* m_pNodeTutorial1 = nullptr;

    int m_nMainType = kTasks;
    int m_nAchievementGroup = 1;
    bool m_bTasksLoaded = false;
    bool m_bAchievementsLoaded = false;
    ScreenRef<engine::CCNode> m_pCityHud;  // the city HUD it was opened on
    bool m_bTutorialMode = false;
    std::map<std::string, std::vector<int>> m_pAchievementGroups;
};

PANEL_LOADER(CMAchievement, engine::extension::CCLayerLoader);
