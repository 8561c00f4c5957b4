#pragma once

#include <cstddef>
#include <string>

#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/render/ccTypes.h"
#include "game/city/buildings/CMBuilding.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PlayerDataView.h"

namespace engine {
class CCLabelTTF;
class CCMenuItemImage;
}  // namespace engine
class NetModule;
class NUIHud;
class ReplyStep;

// What sets the building panels apart in the part they share, one row per
// panel class. A new building panel adds its row here and derives from
// BuildingPanel; the upgrade section, its buttons and its timer follow.
struct BuildingFamilyRow {
    const char* className;
    int buildingIndex;  // the building's row in the city table
    const char* upgradeRequest;
    const char* speedUpKey;  // the module of the upgrade request
    const char* defaultErrorText;  // string-table key of a refusal without a code
    bool timerAlways;  // otherwise the 1 s timer runs only when opened during an upgrade
    bool loadingCentred;
    bool alertAtOrigin;  // the error box is placed at (0, 0)
    bool clickOnlyWhenSending;  // no click when the button opens the speed-up panel
};

extern const BuildingFamilyRow kBuildingFamily[];
extern const std::size_t kBuildingFamilySize;
// The row of a panel class; null for a class that has none.
const BuildingFamilyRow* findBuildingFamilyRow(const std::string& className);

// The building panels' common part: the upgrade section (description, level,
// the next level's price, the running upgrade's countdown and speed-up entry,
// or "﹣﹣﹣" at the top level), the upgrade, close and info buttons, the
// upgrade reply and the once-a-second refresh. The section is in one of
// three states read from the player's data: top level (button disabled),
// upgrading (the button opens the speed-up panel) and idle (the button asks
// the server for the next level; the server alone decides).
//
// The panel follows the record: whenever the level the player's data holds
// is not the one it shows (a speed-up's reply, the data read again), every
// figure of the panel is shown again from it, what the level gives with the
// level. An upgrade that ends, while the panel counts it down or before it
// opened, is not raised by the game's own hand: the player's record is read
// again once (RecordRefresh), where the server has raised the level, and
// every view on the screen shows it; meanwhile the upgrade button waits.
class BuildingPanel : public CMBuilding,
                      public engine::extension::CCNodeLoaderListener,
                      public PlayerDataView {
public:
    // The shared selectors and members; each panel's table adds its own.
    PANEL_BINDINGS_DECLARE(BuildingPanel)

    void updateTimers(float delta) override;
    // Every figure of the panel from the player's data and the tables: the
    // level, the upgrade section and the panel's own countdown here; a panel
    // with figures of its own shows them all.
    void showPlayerData() override;

    void onButtonOpenUpgrade(engine::CCObject* sender);
    void onButtonCloseForm(engine::CCObject* sender);
    void onButtonInfo(engine::CCObject* sender);
    void onUpgradeReply(NetModule* module, JsonBox::JsonValue& reply);

    const BuildingFamilyRow& family() const { return *m_family; }

    engine::CCLabelTTF* getLabelIntro() const { return _labelIntro; }
    engine::CCLabelTTF* getLabelLevel() const { return m_pLabelLevel; }
    engine::CCNode* getNodeUpgradeCost() const { return m_pNodeUpgradeCost; }
    engine::CCLabelTTF* getLabelUpgradeCost() const { return m_pLabelUpgradeCost; }
    engine::CCNode* getNodeAccelerate() const { return m_pNodeAccelerate; }
    engine::CCLabelTTF* getLabelUpgradeCooldown() const { return m_pLabelUpgradeCooldown; }
    engine::CCMenuItemImage* getMenuItemUpgrade() const { return m_pMenuItemUpgrade; }

    // The speed-up panel goes to the HUD under this tag and z order.
    static const int kSpeedUpTag = 1001;
    // The error box of a refused reply goes to the panel under this tag and z order.
    static const int kAlertTag = 1;

protected:
    // `family` must outlive the panel (a row of kBuildingFamily).
    explicit BuildingPanel(const BuildingFamilyRow& family);

    // The player's record of this building ("city" → key), read only.
    const JsonBox::JsonValue& buildingData() const;
    // The building's level row `level`; null when the level table has none.
    const JsonBox::JsonValue* levelRow(int level) const;

    // Sets buildingIndex from the family row and the description.
    void showIntro();
    void showLevel();
    // The price or the countdown of the section, as at load; schedules the
    // timer here for the panels that run it only during an upgrade.
    void showUpgradeSection();
    // The 1 s timer of the panels that always run it.
    void scheduleTimers();
    // A collection countdown: shown with the time left while the next
    // collection lies ahead or is just now, hidden once it is due.
    void showCollectionCountdown(engine::CCNode* title, engine::CCLabelTTF* label);

    // The panel's second countdown, restated every second after the section's.
    virtual void updateOwnCountdown() { }
    // Steps of a successful upgrade before the panel closes.
    virtual void onUpgradeSucceeded() { }
    // The one-button error box of a refused reply, on the panel; `defaultKey`
    // names the text shown when the reply carries no error code.
    void showReplyError(const ReplyStep& step, const char* defaultKey);
    // The HUD the panel sits on, or null.
    NUIHud* hud() const;
    // The level the panel last showed; -1 before it showed one.
    int shownLevel() const { return m_shownLevel; }

    engine::CCLabelTTF* _labelIntro = nullptr;
    engine::CCLabelTTF* m_pLabelLevel = nullptr;
    engine::CCNode* m_pNodeUpgradeCost = nullptr;
    engine::CCLabelTTF* m_pLabelUpgradeCost = nullptr;
    engine::CCNode* m_pNodeAccelerate = nullptr;
    engine::CCLabelTTF* m_pLabelUpgradeCooldown = nullptr;
    engine::CCMenuItemImage* m_pMenuItemUpgrade = nullptr;
    engine::CCLabelTTF* m_pLabelUpgrade = nullptr;

private:
    // The section without an upgrade under way: the price, and the button
    // once the record holds the level the last upgrade reached.
    void showIdleSection();

    const BuildingFamilyRow* m_family;
    int m_shownLevel = -1;  // the level showLevel last wrote
    // The price's colour as the layout gave it, kept before it first turns red.
    engine::ccColor3B m_costColour {255, 255, 255};
    bool m_costColourKept = false;

protected:
    // The garrison panel of `buildingType` in this panel's place on its
    // parent; the panel stays when it has no parent or the file cannot be read.
    void openStation(const char* buildingType);
    // Whether a samurai is garrisoned in the building.
    bool hasGarrisonSamurai() const;
    // "amount(raised)": the amount with the garrison's `ratePercent` added,
    // rounded up.
    static std::string withGarrisonBonus(int amount, float ratePercent);
};
