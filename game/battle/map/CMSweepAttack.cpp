/*
 * Sweeps a position several times with one request and reveals the results line by line. A sweep
 * button asks for confirmation, then checkAndSweep and bagStep look for shortages; an alert
 * carries the mode in its user object, and its tag tells onAlertConfirmed where to resume.
 * onTeamSweepResponse keeps the rewards and starts a timer, and showNextResult adds a line a tick
 * while the buttons stay off. A result with stat 0 makes closing show an alert first, and leaving
 * a level map loads that map again.
 */
#include "game/battle/map/CMSweepAttack.h"

#include <cstdlib>
#include <cstring>

#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"
#include "game/battle/map/LevelViews.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/PlayerChecks.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TextTemplate.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/WindowHold.h"
#include "game/ui/replies/ReplyStep.h"
#include "game/ui/scenes/TransitionScene.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

// Reads back the mode that showView put on the alert, as a handler is given only the view. A
// sender that is no node, or holds no string, gives an empty mode, for which onSweepConfirmed and
// onBagFullConfirmed send nothing.
std::string modeOf(CCObject* view)
{
    CCNode* node = dynamic_cast<CCNode*>(view);
    CCString* mode = node ? dynamic_cast<CCString*>(node->getUserObject()) : nullptr;
    return mode ? mode->getCString() : std::string();
}

const char* confirmationKey(const std::string& mode)
{
    return mode == "1" ? "item_hint_157" : "item_hint_158";
}

// The line of the n-th (1-based) result.
std::string resultLine(const JsonValue& result, int n)
{
    const std::string number = std::to_string(n);
    const std::string iid = result["iid"].stringOrEmpty();
    // Only stat 0 can name an item: with a set iid the line carries its name and count, without
    // one just the number. Values outside 0 to 3 share the default text.
    switch (result["stat"].intOrZero()) {
    case 0:
        if (!iid.empty() && iid != "0")
            return fillTextTemplate(getLocalizedString("item_hint_301"),
                {number, itemName(iid), std::to_string(result["num"].intOrZero())});
        return fillTextTemplate(getLocalizedString("item_hint_302"), {number});
    case 1:
        return fillTextTemplate(getLocalizedString("item_hint_303"), {number});
    case 2:
        return fillTextTemplate(getLocalizedString("item_hint_304"), {number});
    case 3:
        return fillTextTemplate(getLocalizedString("item_hint_305"), {number});
    default:
        return fillTextTemplate(getLocalizedString("item_hint_306"), {number});
    }
}

}  // namespace

PANEL_BINDINGS(CMSweepAttack, PanelBinding, PANEL_MEMBER(CMSweepAttack, m_pNodeInfoList),
    PANEL_MEMBER(CMSweepAttack, m_pButtonSweepByfive), PANEL_MEMBER(CMSweepAttack, m_pButtonSweepByTen),
    PANEL_MEMBER(CMSweepAttack, m_pButtonGetReward), PANEL_MEMBER(CMSweepAttack, m_pButtonClose),
    PANEL_MEMBER(CMSweepAttack, m_pLabelText),
    PANEL_MENU(CMSweepAttack, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(CMSweepAttack, "onButtonSweepByfive", onButtonSweepByfive),
    PANEL_MENU(CMSweepAttack, "onButtonSweepByTen", onButtonSweepByTen),
    PANEL_MENU(CMSweepAttack, "onButtonGetReward", onButtonGetReward))

CMSweepAttack* CMSweepAttack::create()
{
    return createPanelWithOwnInit<CMSweepAttack>();
}

bool CMSweepAttack::init()
{
    return CCLayer::init();
}

// The five-sweep button passes mode "1" and the ten-sweep button "2", which comes to one energy a
// sweep, and in goldNeeded to five gold. Anything other than "1" is charged as ten.
int CMSweepAttack::energyNeeded(const std::string& mode)
{
    return mode == "1" ? 5 : 10;
}

int CMSweepAttack::goldNeeded(const std::string& mode)
{
    return mode == "1" ? 25 : 50;
}

void CMSweepAttack::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (m_pNodeInfoList) {
        m_pNodeInfoList->setClippingEnabled(true);
        m_pNodeInfoList->setKnobImage(nullptr);
    }
    // Starts disabled and is turned on by setButtonsEnabled once a sweep's results have been
    // shown.
    if (m_pButtonGetReward)
        m_pButtonGetReward->setEnabled(false);
}

// Reads the level's downloaded file on each call. The figure is stored as text, and a missing one
// becomes 0, which a population of 0 or more meets.
int CMSweepAttack::requiredPopulation() const
{
    JsonValue level;
    DatModule::readJsonFile(getDownloadPath("level/" + m_levelId + "/data.json"), level);
    return std::atoi(static_cast<const JsonValue&>(level)["EnemyPosList"]["caps"].stringOrEmpty().c_str());
}

// The alert is added to this panel's parent, so without a parent nothing is shown and the sweep
// goes no further. The tag has to match the check that failed, because onAlertConfirmed picks the
// next step by it.
void CMSweepAttack::showView(
    int tag, const std::string& text, const std::string& mode, CCMenuHandler okHandler)
{
    CCNode* parent = getParent();
    NUIAlertView* view =
        parent ? NUIAlertView::createWithText(this, text.c_str(), nullptr, nullptr) : nullptr;
    if (!view)
        return;
    view->setOkCallback(this, okHandler);
    view->setUserObject(CCString::create(mode));
    centerPanel(view);
    parent->addChild(view, kViewZOrder, tag);
}

void CMSweepAttack::onButtonSweepByfive(CCObject*)
{
    playClickSound();
    showView(kTagConfirm, getLocalizedString(confirmationKey("1")), "1",
        CC_MENU_HANDLER(CMSweepAttack::onSweepConfirmed));
}

void CMSweepAttack::onButtonSweepByTen(CCObject*)
{
    playClickSound();
    showView(kTagConfirm, getLocalizedString(confirmationKey("2")), "2",
        CC_MENU_HANDLER(CMSweepAttack::onSweepConfirmed));
}

void CMSweepAttack::onSweepConfirmed(CCObject* view)
{
    playClickSound();
    const std::string mode = modeOf(view);
    if (!mode.empty())
        checkAndSweep(mode);
}

// The first shortage of population or energy stops here and asks, and onAlertConfirmed takes up
// the rest. Having exactly the needed amount passes: in mode "2" an energy of 10 goes on and 9
// asks.
void CMSweepAttack::checkAndSweep(const std::string& mode)
{
    const int population = requiredPopulation();
    if (playerFigure("population") < population) {
        showView(kTagPopulation,
            fillTextTemplate(getLocalizedString("item_hint_154"), {std::to_string(population)}), mode,
            CC_MENU_HANDLER(CMSweepAttack::onAlertConfirmed));
        return;
    }
    if (playerFigure("energy") < energyNeeded(mode)) {
        showView(kTagEnergy,
            fillTextTemplate(getLocalizedString("item_hint_153"), {std::to_string(energyNeeded(mode))}), mode,
            CC_MENU_HANDLER(CMSweepAttack::onAlertConfirmed));
        return;
    }
    if (playerFigure("gold") < goldNeeded(mode)) {
        requestTeamSweep(mode);
        return;
    }
    bagStep(mode);
}

// Asks only when the bag has no room: 19 items in a bag of 20 send the request at once, while 20
// ask first. Confirming that question sends the request all the same.
void CMSweepAttack::bagStep(const std::string& mode)
{
    const std::size_t held = playerData()["item"].objectOrEmpty().size();
    if (static_cast<long long>(held) < playerFigure("bag")) {
        requestTeamSweep(mode);
        return;
    }
    showView(kTagConfirm, getLocalizedString("item_hint_106"), mode,
        CC_MENU_HANDLER(CMSweepAttack::onBagFullConfirmed));
}

// Resumes behind the check the player has just waived, so that it isn't asked again. A population
// alert goes on to energy and then gold, an energy alert to gold, and any other tag straight to
// bagStep. In mode "2" with energy 8 and gold 60, confirming the population alert brings up the
// energy alert, and confirming that one leads to the bag.
void CMSweepAttack::onAlertConfirmed(CCObject* view)
{
    const std::string mode = modeOf(view);
    CCNode* node = dynamic_cast<CCNode*>(view);
    const int tag = node ? node->getTag() : 0;
    const bool goldEnough = playerFigure("gold") >= goldNeeded(mode);
    if (tag == kTagPopulation) {
        if (playerFigure("energy") < energyNeeded(mode))
            showView(kTagEnergy,
                fillTextTemplate(getLocalizedString("item_hint_153"), {std::to_string(energyNeeded(mode))}),
                mode, CC_MENU_HANDLER(CMSweepAttack::onAlertConfirmed));
        else if (goldEnough)
            bagStep(mode);
        else
            showView(kTagConfirm, getLocalizedString("item_hint_155"), mode,
                CC_MENU_HANDLER(CMSweepAttack::onAlertConfirmed));
    } else if (tag == kTagEnergy) {
        if (goldEnough)
            bagStep(mode);
        else
            showView(kTagConfirm, getLocalizedString(confirmationKey(mode)), mode,
                CC_MENU_HANDLER(CMSweepAttack::onAlertConfirmed));
    } else {
        bagStep(mode);
    }
}

void CMSweepAttack::onBagFullConfirmed(CCObject* view)
{
    playClickSound();
    const std::string mode = modeOf(view);
    if (!mode.empty())
        requestTeamSweep(mode);
}

void CMSweepAttack::requestTeamSweep(const std::string& mode)
{
    NetModule* net = NetModule::create(this, 0);
    if (!net)
        return;
    // Only the ids and the mode are sent. The costs worked out on this side decide which questions
    // are asked and are not part of the request.
    net->addRequest(this, NET_REPLY_HANDLER(CMSweepAttack::onTeamSweepResponse), "instance.team_sweep",
        m_levelId.c_str(), m_enemyPosId.c_str(), mode.c_str(), nullptr);
    net->send();
    if (CCNode* parent = getParent())
        showLoadingOverlay(parent, this, 1, true);
}

// A button the layout doesn't provide stays null and is skipped. The close button is in the list
// too, so it is off while results are still being revealed.
void CMSweepAttack::setButtonsEnabled(bool enabled)
{
    for (CCMenuItemImage* button :
        {m_pButtonSweepByfive, m_pButtonSweepByTen, m_pButtonGetReward, m_pButtonClose})
        if (button)
            button->setEnabled(enabled);
}

void CMSweepAttack::onTeamSweepResponse(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    const JsonValue& response = step.response();
    CCNode* parent = getParent();
    if (step.succeeded()) {
        step.mergeBaseData();
        // The counter is the index of the next reward, so it returns to 0 before the timer starts.
        // Left at 5 from an earlier sweep, it would skip the first five results of this one.
        m_nShownCount = 0;
        setSweepRewards(response["data"]["rewards"][m_levelId][m_enemyPosId]);
        if (m_pNodeInfoList)
            m_pNodeInfoList->removeAllItems();
        setButtonsEnabled(false);
        if (m_pLabelText)
            m_pLabelText->setVisible(false);
        scheduleTimer(CC_TIMER_HANDLER(CMSweepAttack::showNextResult), kRevealInterval);
        // One result a tick: nothing is swept again or claimed before the
        // last has shown.
        holdWindowFor(this, static_cast<float>(m_sweepRewards.arrayOrEmpty().size()) * kRevealInterval);
    } else if (parent) {
        step.showError(parent, ReplyStep::kDefaultErrorKey, kViewZOrder, kViewZOrder, this);
    }
    if (parent)
        parent->removeChildByTag(LoadingLayer::kLoadingOverlayTag, true);
    step.takeNews();
}

void CMSweepAttack::showNextResult(float)
{
    const JsonBox::JsonArray& results = m_sweepRewards.arrayOrEmpty();
    // Serves a reply without results: the first tick finds nothing to show, stops the timer and
    // turns the buttons back on, which would otherwise stay off.
    if (m_nShownCount >= static_cast<int>(results.size())) {
        unscheduleTimer(CC_TIMER_HANDLER(CMSweepAttack::showNextResult));
        setButtonsEnabled(true);
        return;
    }
    const JsonValue& result = results[static_cast<std::size_t>(m_nShownCount)];
    // A single result with stat 0 is enough for the closing alert, even when it names no item, and
    // later results don't clear the flag.
    if (result["stat"].intOrZero() == 0)
        m_bRewardsReceived = true;
    const std::string line = resultLine(result, m_nShownCount + 1);
    if (CCLabelTTF* label = CCLabelTTF::create(line.c_str(), "", 20)) {
        label->setColor(ccc3(240, 230, 210));  // light on the dark sweep panel
        if (m_pNodeInfoList) {
            m_pNodeInfoList->addItem(label);
            CCNode* container = m_pNodeInfoList->getContainer();
            // The lines are all taken to be as tall as the newest. With lines of 24 in a list of
            // 200, eight make 192 and nothing moves; the ninth makes 216 and the container slides
            // to y 0.
            const unsigned int lines = container ? container->getChildrenCount() : 0;
            // The newest line scrolls into view.
            if (container &&
                label->getContentSize().height * lines > m_pNodeInfoList->getContentSize().height)
                container->runAction(CCMoveTo::create(0.5f, ccp(container->getPosition().x, 0)));
        }
    }
    ++m_nShownCount;
    // Stops on the tick that shows the last line, so three results take three ticks, the same span
    // as the hold set in onTeamSweepResponse.
    if (m_nShownCount >= static_cast<int>(results.size())) {
        unscheduleTimer(CC_TIMER_HANDLER(CMSweepAttack::showNextResult));
        setButtonsEnabled(true);
    }
}

// Once a reward has come in, the panel closes through the alert's handler. If the alert can't be
// made it closes at once, so the player is never stuck on it.
void CMSweepAttack::onButtonCloseForm(CCObject*)
{
    playClickSound();
    if (!m_bRewardsReceived) {
        removeFromParentAndCleanup(true);
        return;
    }
    NUIAlert* alert = NUIAlert::createWithText(
        this, getLocalizedString("item_hint_156").c_str(), getLocalizedString("globe_accpect").c_str());
    if (!alert) {
        removeFromParentAndCleanup(true);
        return;
    }
    alert->setCallback(this, CC_MENU_HANDLER(CMSweepAttack::onClosingAlertConfirmed));
    addChild(alert, 1, 1);
}

// Sends no request: the reply's data was merged in onTeamSweepResponse, so what is left is to
// close in the same way.
void CMSweepAttack::onButtonGetReward(CCObject* sender)
{
    onButtonCloseForm(sender);
}

void CMSweepAttack::onClosingAlertConfirmed(CCObject*)
{
    // The alert is this panel's child and finishes its own handling after
    // this returns: the panel stays alive until the frame ends.
    retain();
    autorelease();
    removeFromParentAndCleanup(true);
}

// A node still has its parent while it is being removed, so the map can be asked for its level
// here. The scene is then replaced by a transition back to that level; under any other parent the
// panel just leaves.
void CMSweepAttack::onSceneExit()
{
    CCLayer::onSceneExit();
    const LevelMapView* map = dynamic_cast<LevelMapView*>(getParent());
    if (!map)
        return;
    TransitionScene* next = TransitionScene::create();
    if (!next)
        return;
    next->setNextScene(TransitionScene::kSceneLevel, map->getLevelId());
    CCDirector::sharedDirector()->replaceScene(CCTransitionFade::create(0.01f, next, ccBLACK));
    SndModule::sharedSndModule()->playEffect("sfx_startstage1");
}
