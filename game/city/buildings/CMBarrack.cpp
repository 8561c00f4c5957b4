/*
 * Lets the player raise troops in the barrack, either bought with coins through a slider or
 * collected free. refreshInfo sets the slider's range and the labels from the player's data and
 * the level tables, at load and again after a successful collection. Both ways send
 * "barrack.collect" and share onCollectReply, which merges the reply before it refreshes the panel
 * and reports how many troopers were gained. The upgrade section, its timer and the way to the
 * garrison panel come from BuildingPanel.
 */
#include "game/city/buildings/CMBarrack.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControlSlider.h"
#include "engine/ui/CCInvocation.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/PlayerChecks.h"
#include "game/foundation/data/SamuraiFigures.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TextTemplate.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

// In cocos2d-x the lower number is offered a touch first, so a negative value puts the slider
// ahead of handlers at 0.
constexpr int kSliderTouchPriority = -129;

int intOfText(const JsonValue& value)
{
    return std::atoi(value.stringOrEmpty().c_str());
}

const JsonValue& nullRow()
{
    // Static, so that references to it stay valid. It stands in for a row that was not found, and
    // intOfText then gives 0 for its figures.
    static const JsonValue none;
    return none;
}

// How many troopers `coins` buy at `price` each less `reduction` percent. A
// price that the reduction takes to nothing (or that the tables make no
// number) sets no limit; a huge count stops at INT_MAX.
int affordableTroopers(int coins, int price, double reduction)
{
    // A price of 40 with 25 percent off makes 30 each, so 1000 coins give 33.3 and the result is
    // 33.
    const double unit = price * (1.0 - reduction / 100.0);
    // Written as a negation so that NaN, which is not greater than 0 either, is caught too.
    if (!(unit > 0) || !std::isfinite(unit))
        return INT_MAX;
    const double count = coins / unit;
    // Casting a double beyond the int range is undefined, so such a count is stopped before the
    // cast. NaN also lands here and gives 0.
    if (!(count < static_cast<double>(INT_MAX)))
        return count != count ? 0 : INT_MAX;
    return static_cast<int>(count);
}

}  // namespace

// The lookup is dereferenced at once, so this name has to match a row of kBuildingFamily.
CMBarrack::CMBarrack() : BuildingPanel(*findBuildingFamilyRow("CMBarrack"))
{ }

PANEL_BINDINGS(CMBarrack, BuildingPanel, PANEL_MEMBER(CMBarrack, m_pLabelPopulation),
    PANEL_MEMBER(CMBarrack, m_pLabelCooldown), PANEL_MEMBER(CMBarrack, m_pLabelFreeArmyQuantity),
    PANEL_MEMBER(CMBarrack, m_pLabelBuyTroopersQuantity), PANEL_MEMBER(CMBarrack, m_pLabelBuyTroopersCost),
    PANEL_MEMBER(CMBarrack, m_pSladerAvater), PANEL_MEMBER(CMBarrack, m_pMenuItemFreeArmy),
    PANEL_MEMBER(CMBarrack, m_pMenuItemBuyArmy), PANEL_MEMBER(CMBarrack, m_pMenuItemStation),
    PANEL_MEMBER(CMBarrack, m_pMenuItemStationSamuri), PANEL_MEMBER(CMBarrack, m_pNodeBuyArmy),
    PANEL_MEMBER(CMBarrack, m_pLabelCooldownTitle), PANEL_MENU(CMBarrack, "onButtonStation", onButtonStation),
    PANEL_MENU(CMBarrack, "onButtonStationSamuri", onButtonStation),
    PANEL_MENU(CMBarrack, "onButtonBuyArmy", onButtonBuyArmy),
    PANEL_MENU(CMBarrack, "onButtonFreeArmy", onButtonFreeArmy),
    PANEL_MENU(CMBarrack, "onButtonToggleBuyArmyInterface", onButtonToggleBuyArmyInterface))

CMBarrack* CMBarrack::create()
{
    return createPanelWithOwnInit<CMBarrack>();
}

// The barrack is no modal form: the plain layer's steps leave the touches
// under it alone, and the form's inverse scale stays unset.
bool CMBarrack::init()
{
    return CCLayer::init();
}

void CMBarrack::onSceneEnter()
{
    CCLayer::onSceneEnter();
}

void CMBarrack::onSceneExit()
{
    CCLayer::onSceneExit();
}

void CMBarrack::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    showIntro();
    // The layout only marks the place: the slider is built here and added beside that node, and
    // refreshInfo gives it the node's position. Without the marker no slider is created, which is
    // why the methods below test buySlider.
    CCNode* host = m_pSladerAvater ? m_pSladerAvater->getParent() : nullptr;
    if (host) {
        buySlider = CCControlSlider::create(CCSprite::create("ui/ctrl/ui__barrack__main_1.png"),
            CCSprite::create("ui/ctrl/ui__barrack__main_2.png"),
            CCSprite::create("ui/ctrl/ui__barrack__main_3.png"));
        // Stays off until onButtonToggleBuyArmyInterface opens the buying section.
        buySlider->setEnabledState(false);
        buySlider->addHandlerForControlEvents(
            this, CC_CONTROL_HANDLER(CMBarrack::onSliderChanged), CCControl::ValueChanged);
        host->addChild(buySlider, 1, kSliderTag);
    }
    refreshInfo();
    scheduleTimers();
}

int CMBarrack::trooperPrice() const
{
    const JsonValue* row = levelRow(buildingData()["lv"].intOrZero());
    return intOfText((row ? *row : nullRow())["TroopersCost"]);
}

// The limit comes from the level of the "hq" building, not the barrack's. Without a row it is 0,
// and atCeiling is then true even for a population of 0.
int CMBarrack::populationCeiling() const
{
    const JsonValue* rows = getBuildingLevelTable("hq");
    const int level = playerData()["city"]["hq"]["lv"].intOrZero();
    const JsonValue* row = rows ? getRowById(static_cast<const JsonValue&>(*rows), level) : nullptr;
    return intOfText((row ? *row : nullRow())["TroopersLimit"]);
}

bool CMBarrack::atCeiling() const
{
    return playerData()["user"]["population"].intOrZero() >= populationCeiling();
}

void CMBarrack::refreshInfo()
{
    const JsonValue& player = playerData();
    showLevel();
    const JsonValue* found = levelRow(buildingData()["lv"].intOrZero());
    const JsonValue& row = found ? *found : nullRow();
    const JsonValue* hqRows = getBuildingLevelTable("hq");
    const JsonValue* hqFound = hqRows
        ? getRowById(static_cast<const JsonValue&>(*hqRows), player["city"]["hq"]["lv"].intOrZero())
        : nullptr;
    const JsonValue& hqRow = hqFound ? *hqFound : nullRow();

    const int price = intOfText(row["TroopersCost"]);
    const int coins = player["user"]["coin"].intOrZero();
    const double reduction = getBarrackGarrisonReduction();
    const int ceiling = intOfText(hqRow["TroopersLimit"]);
    const int population = player["user"]["population"].intOrZero();

    // Both sides as 64-bit: a ceiling far below the population must not wrap.
    const long long room = static_cast<long long>(ceiling) - population;
    // The bound is the smaller of what the coins buy and what the population leaves room for.
    // Coins for 33 with 480 of 500 places taken give 20; at 520 of 500 the room is -20 and the
    // bound becomes 0.
    long long most = affordableTroopers(coins, price, reduction);
    if (room < most)
        most = room;
    const int upper = most < 0 ? 0 : static_cast<int>(most);
    if (buySlider) {
        buySlider->setLowerBound(0);
        buySlider->setUpperBound(static_cast<float>(upper));
        // Each refresh puts the slider back at the upper bound, dropping an earlier choice.
        buySlider->setSliderValue(static_cast<float>(upper));
        if (m_pSladerAvater)
            buySlider->setPosition(m_pSladerAvater->getPosition());
        buySlider->setHandlerPriority(kSliderTouchPriority);
    }

    if (m_pMenuItemStationSamuri && hasGarrisonSamurai())
        m_pMenuItemStationSamuri->setVisible(true);

    setText(m_pLabelPopulation, std::to_string(population) + "/" + hqRow["TroopersLimit"].stringOrEmpty());
    const int chosen = buySlider ? static_cast<int>(buySlider->sliderValue()) : 0;
    setText(m_pLabelBuyTroopersQuantity, std::to_string(chosen));
    // Widened before multiplying: 50000 troopers at 50000 each make 2500000000, more than a 32-bit
    // int holds.
    setText(m_pLabelBuyTroopersCost, std::to_string(static_cast<long long>(price) * chosen));

    const int free = intOfText(row["TrooperFree"]);
    setText(m_pLabelFreeArmyQuantity, withGarrisonBonus(free, getBarrackGarrisonRate()));

    showUpgradeSection();
    updateOwnCountdown();
}

void CMBarrack::updateOwnCountdown()
{
    showCollectionCountdown(m_pLabelCooldownTitle, m_pLabelCooldown);
}

void CMBarrack::onSliderChanged(CCObject*, unsigned int)
{
    const int price = trooperPrice();
    // The cast drops the fraction, so 7.9 becomes 7. refreshInfo and onButtonBuyArmy cut the value
    // the same way, which keeps the number shown equal to the number sent.
    const int chosen = buySlider ? static_cast<int>(buySlider->sliderValue()) : 0;
    setText(m_pLabelBuyTroopersQuantity, std::to_string(chosen));
    setText(m_pLabelBuyTroopersCost, std::to_string(static_cast<long long>(price) * chosen));
}

void CMBarrack::onButtonToggleBuyArmyInterface(CCObject*)
{
    // The ceiling blocks only the opening; a section already open can still be closed.
    if (m_pNodeBuyArmy && !m_pNodeBuyArmy->isVisible() && atCeiling()) {
        if (NUIHud* owner = hud())
            owner->showRefusal(getLocalizedString("sys_error3012"));
        return;
    }
    playClickSound();
    if (!m_pNodeBuyArmy)
        return;
    m_pNodeBuyArmy->setVisible(!m_pNodeBuyArmy->isVisible());
    // Follows the section's visibility, so the slider does not react while the section is closed.
    if (buySlider)
        buySlider->setEnabledState(m_pNodeBuyArmy->isVisible());
}

void CMBarrack::onButtonBuyArmy(CCObject*)
{
    playClickSound();
    const int chosen = buySlider ? static_cast<int>(buySlider->sliderValue()) : 0;
    if (std::to_string(chosen) == "0")
        return;
    NetModule* net = NetModule::create(this, 0);
    const JsonValue name("barrack.collect");
    const JsonValue cost("cost");
    // Sent as a number and without a price: the request says how many troopers, not what they
    // cost.
    const JsonValue count(chosen);
    net->addRequestWithValues(
        this, NET_REPLY_HANDLER(CMBarrack::onCollectReply), &name, &cost, &count, nullptr);
    net->send();
    showLoadingOverlay(this, this, 1);
}

void CMBarrack::onButtonFreeArmy(CCObject*)
{
    if (atCeiling()) {
        if (NUIHud* owner = hud())
            owner->showRefusal(getLocalizedString("sys_error3012"));
        return;
    }
    playClickSound();
    NetModule* net = NetModule::create(this, 0);
    // The same request as the paid one, with "free" in place of "cost" and no count.
    net->addRequest(this, NET_REPLY_HANDLER(CMBarrack::onCollectReply), "barrack.collect", "free", nullptr);
    net->send();
    showLoadingOverlay(this, this, 1);
}

void CMBarrack::onButtonStation(CCObject*)
{
    openStation("barrack");
}

void CMBarrack::onCollectReply(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    if (step.succeeded()) {
        // Taken before the merge overwrites it: 480 before and 500 after give the 20 reported
        // below.
        const int before = playerData()["user"]["population"].intOrZero();
        if (m_pNodeBuyArmy)
            m_pNodeBuyArmy->setVisible(false);
        if (buySlider)
            buySlider->setEnabledState(false);
        step.mergeBaseData();
        if (NUIHud* owner = hud())
            owner->refreshUserInfo();
        refreshInfo();
        removeLoadingOverlay(this);
        const int gained = playerData()["user"]["population"].intOrZero() - before;
        if (gained >= 1) {
            if (NUIHud* owner = hud())
                owner->showMessage(fillCount(getLocalizedString("item_hint_123"), gained));
        }
        // The task data stands beside the base data in the reply, so it needs a merge of its own.
        DatModule::mergeJson(DatModule::sharedDatModule()->_userDataServer, step.response()["task"]);
    } else {
        showReplyError(step, family().defaultErrorText);
        removeLoadingOverlay(this);
    }
    step.takeNews();
}
