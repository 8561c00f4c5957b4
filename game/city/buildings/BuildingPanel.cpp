/*
 * Drives the upgrade section that the building panels share, and the reply to an upgrade request.
 * The view is worked out from the player's data: showUpgradeSection paints it, and updateTimers
 * works it out again at each tick, so a merged reply shows up without being announced. The button
 * takes its meaning from what is painted: with the countdown visible it opens the speed-up panel,
 * otherwise it sends the family's request. What differs between panels comes from a
 * kBuildingFamily row and from hooks such as onUpgradeSucceeded and updateOwnCountdown.
 */
#include "game/city/buildings/BuildingPanel.h"

#include <cmath>
#include <cstdlib>

#include "engine/base/CCPointExtension.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/PlayerChecks.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/foundation/net/NetModule.h"
#include "game/foundation/net/RecordRefresh.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/EquipmentLink.h"
#include "game/ui/links/SamuraiLink.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

const BuildingFamilyRow kBuildingFamily[] = {
    // class, index, upgrade request, speed-up key, default error text,
    // timer always, loading centred, alert at origin, click only when sending
    {"CMBarrack", 4, "barrack.upgrade", "barrack", "item_hint_008", true, false, true, false},
    {"CMHouse", 10, "house.upgrade", "house", "item_hint_073", true, false, true, false},
    {"CMHQ", 3, "hq.upgrade", "hq", "item_hint_008", false, false, false, false},
    {"CMTemple", 0, "templechurch.upgrade", "templechurch", "item_hint_008", true, false, false, false},
    {"CMChurch", 1, "templechurch.upgrade", "templechurch", "item_hint_008", true, true, false, false},
    {"CMLab", 7, "lab.upgrade", "lab", "item_hint_008", true, true, true, true},
    {"CMDojo", 8, "dojo.upgrade", "dojo", "item_hint_008", false, true, false, false},
    {"CMSamuri", 2, "samuraibase.upgrade", "samuraibase", "item_hint_008", false, false, false, false},
};

const std::size_t kBuildingFamilySize = sizeof(kBuildingFamily) / sizeof(kBuildingFamily[0]);

// Compares the text, not the pointer. The row returned lives as long as the program, which is what
// a panel keeping it in m_family needs.
const BuildingFamilyRow* findBuildingFamilyRow(const std::string& className)
{
    for (const BuildingFamilyRow& row : kBuildingFamily) {
        if (className == row.className)
            return &row;
    }
    return nullptr;
}

namespace {

// The string every building panel shows in place of a price at the top level.
const char kTopLevelMark[] = "﹣﹣﹣";

void setEnabled(CCMenuItem* item, bool enabled)
{
    if (item)
        item->setEnabled(enabled);
}

}  // namespace

BuildingPanel::BuildingPanel(const BuildingFamilyRow& family) : m_family(&family)
{ }

PANEL_BINDINGS(BuildingPanel, PanelBinding, PANEL_MEMBER(BuildingPanel, _labelIntro),
    PANEL_MEMBER(BuildingPanel, m_pLabelLevel), PANEL_MEMBER(BuildingPanel, m_pNodeUpgradeCost),
    PANEL_MEMBER(BuildingPanel, m_pLabelUpgradeCost), PANEL_MEMBER(BuildingPanel, m_pNodeAccelerate),
    PANEL_MEMBER(BuildingPanel, m_pLabelUpgradeCooldown), PANEL_MEMBER(BuildingPanel, m_pMenuItemUpgrade),
    PANEL_MEMBER(BuildingPanel, m_pLabelUpgrade),
    PANEL_MENU(BuildingPanel, "onButtonOpenUpgrade", onButtonOpenUpgrade),
    PANEL_MENU(BuildingPanel, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(BuildingPanel, "onButtonInfo", onButtonInfo))

const JsonValue& BuildingPanel::buildingData() const
{
    return playerData()["city"][buildingKey()];
}

// Null stands for a missing level table as well as a missing row. The upgrade section asks for the
// current level plus one and takes null as the top level: if the last row is 10, a building at
// level 10 asks for 11 and gets null.
const JsonValue* BuildingPanel::levelRow(int level) const
{
    const JsonValue* rows = getBuildingLevelTable(buildingKey());
    return rows ? getRowById(static_cast<const JsonValue&>(*rows), level) : nullptr;
}

NUIHud* BuildingPanel::hud() const
{
    return dynamic_cast<NUIHud*>(getParent());
}

void BuildingPanel::showIntro()
{
    buildingIndex = m_family->buildingIndex;
    const JsonValue& rows =
        static_cast<const JsonValue&>(DatModule::sharedDatModule()->_city0)["base"]["base"];
    const std::string column = "intro" + DatModule::sharedDatModule()->getLanguageSuffix();
    // The index is a position in the table, not an id: CMBarrack's 4 takes the fifth row. Outside
    // the table the label keeps the text it had.
    if (buildingIndex >= 0 && static_cast<std::size_t>(buildingIndex) < rows.size())
        setText(_labelIntro, rows[static_cast<std::size_t>(buildingIndex)][column].stringOrEmpty());
}

void BuildingPanel::showLevel()
{
    // updateTimers compares this with the record. A repaint that did not note the level here would
    // leave the two unequal and be repeated at every tick.
    m_shownLevel = buildingData()["lv"].intOrZero();
    setText(m_pLabelLevel, std::to_string(m_shownLevel));
}

void BuildingPanel::showUpgradeSection()
{
    const JsonValue& building = buildingData();
    const JsonValue* next = levelRow(building["lv"].intOrZero() + 1);
    if (!next) {
        setText(m_pLabelUpgradeCost, kTopLevelMark);
        showNode(m_pNodeUpgradeCost, true);
        showNode(m_pNodeAccelerate, false);
        setEnabled(m_pMenuItemUpgrade, false);
        return;
    }
    const std::string cost = (*next)["Cost"].stringOrEmpty();
    setText(m_pLabelUpgradeCost, cost);
    if (m_pLabelUpgradeCost) {
        // Shown again on the next level's price, the colour follows the
        // coins the player holds now: red only while they fall short.
        if (!m_costColourKept) {
            // Read once: on a later call the label may already be red, and red would then be kept
            // as the normal colour.
            m_costColour = m_pLabelUpgradeCost->getColor();
            m_costColourKept = true;
        }
        // Holding exactly the price is enough: 800 coins against a cost of 800 keep the normal
        // colour, 799 turn it red.
        const bool fallsShort = playerData()["user"]["coin"].intOrZero() < std::atoi(cost.c_str());
        m_pLabelUpgradeCost->setColor(fallsShort ? ccc3(255, 0, 0) : m_costColour);
    }
    // Measured from the end time to now, so it is negative while the upgrade runs: an end 90
    // seconds ahead gives -90, shown as a countdown of 90 seconds.
    const long long remaining = getSecondsSinceServerTime(building["estimated"].wholeOrZero());
    if (remaining < 0) {
        showNode(m_pNodeAccelerate, true);
        showNode(m_pNodeUpgradeCost, false);
        setText(m_pLabelUpgradeCooldown, formatTimeHMS(-remaining));
        if (!m_family->timerAlways)
            scheduleTimer(CC_TIMER_HANDLER(CMBuilding::updateTimers), 1.0f);
    } else {
        showIdleSection();
    }
}

// updateTimers comes here again at each tick while no upgrade runs, so the button returns on the
// first one where readIfUpgradeEnded gives false.
void BuildingPanel::showIdleSection()
{
    showNode(m_pNodeUpgradeCost, true);
    showNode(m_pNodeAccelerate, false);
    // An upgrade whose time came since the record was read raised the
    // level on the server: the record is read, and until it comes the
    // button would start the next level at a price the panel does not show.
    setEnabled(m_pMenuItemUpgrade, !RecordRefresh::readIfUpgradeEnded(buildingKey()));
}

void BuildingPanel::scheduleTimers()
{
    scheduleTimer(CC_TIMER_HANDLER(CMBuilding::updateTimers), 1.0f);
}

void BuildingPanel::showPlayerData()
{
    showLevel();
    showUpgradeSection();
    updateOwnCountdown();
}

// Works the state out from the end time instead of counting a stored number down, so late ticks do
// not add up to a wrong countdown.
void BuildingPanel::updateTimers(float)
{
    const JsonValue& building = buildingData();
    // A reply brought another level while the panel is open (a speed-up's,
    // the record read again): every figure follows it, what the level gives
    // as well as the price of the next.
    if (m_shownLevel >= 0 && building["lv"].intOrZero() != m_shownLevel)
        showPlayerData();
    const long long end = building["estimated"].wholeOrZero();
    const long long remaining = getSecondsSinceServerTime(end);
    // Tested ahead of the countdown, so that an end time still in the record cannot offer a
    // speed-up at the top level.
    if (!levelRow(building["lv"].intOrZero() + 1)) {
        setText(m_pLabelUpgradeCost, kTopLevelMark);
        showNode(m_pNodeUpgradeCost, true);
        showNode(m_pNodeAccelerate, false);
        setEnabled(m_pMenuItemUpgrade, false);
    } else if (remaining < 0) {
        showNode(m_pNodeAccelerate, true);
        showNode(m_pNodeUpgradeCost, false);
        setText(m_pLabelUpgradeCooldown, formatTimeHMS(-remaining));
    } else {
        // The countdown the panel showed has run out, or ran out before it
        // opened: the record read again holds the level reached.
        showIdleSection();
    }
    updateOwnCountdown();
}

void BuildingPanel::showCollectionCountdown(CCNode* title, CCLabelTTF* label)
{
    const long long elapsed = getSecondsSinceServerTime(buildingData()["next_collect_time"].wholeOrZero());
    // Zero still counts as ahead: -30 shows 30 seconds, 0 shows a countdown of zero, and 1 hides
    // both nodes.
    const bool ahead = elapsed <= 0;
    showNode(title, ahead);
    showNode(label, ahead);
    if (ahead)
        setText(label, formatTimeHMS(static_cast<double>(-elapsed)));
}

void BuildingPanel::onButtonOpenUpgrade(CCObject*)
{
    if (!m_family->clickOnlyWhenSending)
        playClickSound();
    // The visible countdown node is what tells this button that an upgrade is under way; hiding it
    // for another reason would turn the next press into an upgrade request.
    if (m_pNodeAccelerate && m_pNodeAccelerate->isVisible()) {
        CCNode* parent = getParent();
        if (!parent)
            return;
        CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
        registerPanelLoader(library, "MAccelerate");
        CCNode* speedUp = loadCCBPanel("menu_accelerate.ccbi", this, library, nullptr);
        if (!speedUp)
            return;
        centerPanel(speedUp);
        // Set before addChild, so the panel knows its building by the time it joins the scene.
        EquipmentLinks::get().setAccelerateBuildingKey(speedUp, m_family->speedUpKey);
        parent->addChild(speedUp, kSpeedUpTag, kSpeedUpTag);
        return;
    }
    if (m_family->clickOnlyWhenSending)
        playClickSound();
    NetModule* net = NetModule::create(this, 0);
    net->addRequest(
        this, NET_REPLY_HANDLER(BuildingPanel::onUpgradeReply), m_family->upgradeRequest, nullptr);
    net->send();
    showLoadingOverlay(this, this, 1, m_family->loadingCentred);
}

void BuildingPanel::onButtonCloseForm(CCObject*)
{
    playClickSound();
    removeFromParentAndCleanup(true);
}

void BuildingPanel::onButtonInfo(CCObject*)
{
    openInfoPanel();
}

void BuildingPanel::showReplyError(const ReplyStep& step, const char* defaultKey)
{
    NUIAlert* alert = step.showError(this, defaultKey, kAlertTag, kAlertTag);
    if (alert && m_family->alertAtOrigin)
        alert->setPosition(ccp(0, 0));
}

void BuildingPanel::onUpgradeReply(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    if (step.succeeded()) {
        // The merge goes first so that onUpgradeSucceeded works on the player's new data.
        step.mergeBaseData();
        onUpgradeSucceeded();
        closeAfterUpgrade();
    } else {
        showReplyError(step, m_family->defaultErrorText);
        removeLoadingOverlay(this);
    }
    // Works from the reply held by the local step, so it does not depend on the panel still being
    // open.
    step.takeNews();
}

void BuildingPanel::openStation(const char* buildingType)
{
    // The garrison panels go to the HUD under this tag and z order.
    constexpr int kStationTag = 1000;
    playClickSound();
    CCNode* parent = getParent();
    if (!parent)
        return;
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
    registerPanelLoader(library, "MStation");
    // The parent is passed here, where the speed-up panel is given this one, because this panel
    // leaves at the end while the station stays.
    CCNode* station = loadCCBPanel("menu_station.ccbi", parent, library, nullptr);
    if (!station)
        return;
    centerPanel(station);
    SamuraiLinks::get().setStationBuildingType(station, buildingType);
    parent->addChild(station, kStationTag, kStationTag);
    // Comes last, since the removal may free this panel.
    removeFromParentAndCleanup(true);
}

bool BuildingPanel::hasGarrisonSamurai() const
{
    const JsonValue& props = buildingData()["props"];
    // The array must be known to hold something before props[0] is read. Only the first entry
    // counts, and an empty sid there means that nobody is garrisoned.
    return !props.arrayOrEmpty().empty() && !props[0]["sid"].stringOrEmpty().empty();
}

std::string BuildingPanel::withGarrisonBonus(int amount, float ratePercent)
{
    // For 50 at 15 percent, 115 * 50 / 100 is 57.5, rounded up to 58, which reads "50(58)". At 0
    // percent it reads "50(50)".
    const float raised = std::ceil((ratePercent + 100.0f) * static_cast<float>(amount) / 100.0f);
    return std::to_string(amount) + "(" + std::to_string(static_cast<int>(raised)) + ")";
}
