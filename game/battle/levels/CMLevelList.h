#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/NUIForm.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCLabelTTF;
class CCMenuItemImage;
}  // namespace engine
class HGVList;

// The campaign's levels as a scrolling list: the normal levels the player
// has reached, or the activity levels that open only on certain days and
// hours. Rows are built when they first scroll into view; open activity rows
// count down to the end of their window. Touching a row selects it, touching
// it again (or the enter button) goes to its level map; a closed row says
// why instead.
class CMLevelList : public NUIForm, public PanelBinding, public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(CMLevelList)
    static constexpr int kTypeNormal = 1;
    static constexpr int kTypeActivity = 2;
    // Tags of a row's children.
    static constexpr int kTagIcon = 1;
    static constexpr int kTagName = 2;
    static constexpr int kTagDescription = 3;
    static constexpr int kTagBarPicture = 4;
    static constexpr int kTagRowMenu = 5;
    static constexpr int kTagRowButton = 6;
    static constexpr int kTagSelected = 7;
    static constexpr int kTagSelectedGlow = 8;
    static constexpr int kTagPercent = 9;
    static constexpr int kTagBarHolder = 10;
    static constexpr int kTagCountdown = 21;
    static constexpr int kTagStatus = 22;
    static constexpr int kTagPerfect = 23;
    static constexpr int kTagEventMark = 100;
    static constexpr int kTagWhiteCopy = 1;
    static CMLevelList* create();

    void onSceneEnter() override;
    void onSceneExit() override;
    bool init() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void onButtonCloseForm(engine::CCObject* sender);
    void onButtonGotoLevel(engine::CCObject* sender);
    void onButtonSwitchToTypeNormal(engine::CCObject* sender);
    void onButtonSwitchToTypeActivity(engine::CCObject* sender);
    void onButtonLevelItem(engine::CCObject* sender);

    void switchType(int type);
    void rebuildList();
    // Fills a placeholder with its row, the first time it is shown.
    void buildLevelItem(engine::CCNode* placeholder);
    void updateCountdowns(float delta);

    int getListType() const { return m_listType; }
    HGVList* getLevelList() const { return m_pLevelList; }
    // The rows built so far, in list order, and the placeholder of level
    // `level`'s row, built or not.
    std::vector<engine::CCNode*> builtRows() const;
    engine::CCNode* placeholderOfLevel(int level) const;
    // A row's button (a touch selects the row, the next enters it) and
    // whether the row shows as selected.
    static engine::CCNode* rowButton(engine::CCNode* row);
    static bool isRowSelected(engine::CCNode* row);
    engine::CCMenuItemImage* getButtonTypeNormal() const { return m_pButtonTypeNormal; }
    engine::CCMenuItemImage* getButtonTypeActivity() const { return m_pButtonTypeActivity; }
    const std::vector<int>& getCountdownTags() const { return m_countdownTags; }

    // The server clock's present moment as wall-clock fields of UTC+8,
    // turned back into seconds with the device's zone (`fields` receives
    // them): activity times in the tables are read the same way, so the two
    // compare as UTC+8 times whatever zone the device is in.
    static std::time_t listTime(std::tm* fields = nullptr);

private:
    JsonBox::JsonValue& stageRows();
    std::string defaultLevelId() const;
    void enterRow(engine::CCNode* row);
    void showClosedMessage(engine::CCNode* row);
    void buildActivityState(engine::CCNode* row, JsonBox::JsonValue& stage);
    void buildEventMark(engine::CCNode* row, JsonBox::JsonValue& stage, const JsonBox::JsonValue& event);

    engine::CCNode* m_pMenu = nullptr;
    HGVList* m_pLevelList = nullptr;
    engine::CCLabelTTF* m_pLabelLevelEnter = nullptr;
    engine::CCLabelTTF* m_pLabelTypeNormal = nullptr;
    engine::CCLabelTTF* m_pLabelTypeActivity = nullptr;
    engine::CCMenuItemImage* m_pButtonEnter = nullptr;
    engine::CCMenuItemImage* m_pButtonTypeNormal = nullptr;
    engine::CCMenuItemImage* m_pButtonTypeActivity = nullptr;
    int m_listType = 0;
    int m_typeCount = 0;
    std::vector<int> m_countdownIndices;
    std::vector<int> m_countdownTags;
};

PANEL_LOADER(CMLevelList, engine::extension::CCLayerLoader);
