/*
 * Takes a sweep of one level from its checks through the server request to the timed display of
 * its rewards. Entering the scene starts the first sweep at once: onButtonSweepAgain merges what
 * the last reply left pending, runChecks and checkBag either raise a warning or pass on to
 * requestSweep, and onSweepResponse stores the reply. An accepted warning re-enters the chain
 * through the alert's tag, so the checks before it are not repeated. From then on a timer calls
 * showNextResult, with m_nShownResults as the cursor into m_sweepRewards. The reply's player data
 * waits in m_pendingBaseData until the next sweep or until the panel goes, whichever comes first,
 * and leaving the scene hands the player back to the level list.
 */
#include "game/battle/levels/CMLevelSweep.h"

#include <cstdlib>
#include <cstring>

#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/hierarchies/CCHierarchiesSprite.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/text/CCLabelBMFont.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/ItemIcons.h"
#include "game/foundation/data/PlayerChecks.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TextTemplate.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/links/CityLink.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGUILayer.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/NUIEffectsView.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/WindowHold.h"
#include "game/ui/replies/ReplyStep.h"
#include "game/ui/text/LabelText.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

const char* const kEffect = "fx_level_sweep";

const JsonValue* itemRow(const std::string& id)
{
    const JsonValue& table = DatModule::sharedDatModule()->_itemBase;
    return getRowById(table["base"]["base"], id);
}

// The column is completed with the current language's suffix, so callers pass the bare name such
// as "name" or "itemdesc". An id without a row gives an empty string, which the callers show as it
// is.
std::string itemText(const std::string& id, const char* column)
{
    const JsonValue* row = itemRow(id);
    return row ? (*row)[column + DatModule::sharedDatModule()->getLanguageSuffix()].stringOrEmpty()
               : std::string();
}

// Called only for a nonzero stat, so the default stands for 4 and any other value outside 1 to 3;
// zero is handled by showNextResult itself.
const char* specialResultKey(int stat)
{
    switch (stat) {
    case 1:
        return "item_hint_303";
    case 2:
        return "item_hint_304";
    case 3:
        return "item_hint_305";
    default:
        return "item_hint_306";
    }
}

}  // namespace

// The pending data starts as a number, not an object, so mergePendingBaseData finds nothing to
// merge before the first reply. The sweep that onSceneEnter starts relies on this.
CMLevelSweep::CMLevelSweep() : m_pendingBaseData(0)
{ }

PANEL_BINDINGS(CMLevelSweep, PanelBinding, PANEL_MEMBER(CMLevelSweep, m_pItemList),
    PANEL_MEMBER(CMLevelSweep, m_pResultInfoList), PANEL_MEMBER(CMLevelSweep, m_pLevelNameLabel),
    PANEL_MEMBER(CMLevelSweep, m_pLabelLevelNum), PANEL_MEMBER(CMLevelSweep, m_pLabelOverplus),
    PANEL_MEMBER(CMLevelSweep, m_pButtonSweepAgain), PANEL_MEMBER(CMLevelSweep, m_pButtonGetReward),
    PANEL_MEMBER(CMLevelSweep, m_pButtonClose), PANEL_MEMBER(CMLevelSweep, m_pLayerLevelNum),
    PANEL_MEMBER(CMLevelSweep, m_pNodeCharge),
    PANEL_MENU(CMLevelSweep, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(CMLevelSweep, "onButtonSweepAgain", onButtonSweepAgain),
    PANEL_MENU(CMLevelSweep, "onButtonGetReward", onButtonGetReward))

CMLevelSweep* CMLevelSweep::create()
{
    return createPanelWithOwnInit<CMLevelSweep>();
}

bool CMLevelSweep::init()
{
    return CCLayer::init();
}

// Both lists grow past their own frame while results arrive, so they need clipping. The progress
// layer needs it for another reason: updateBattleProgress narrows the layer, and clipping is what
// then cuts off the rest of the bar inside it.
void CMLevelSweep::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (m_pResultInfoList) {
        m_pResultInfoList->setClippingEnabled(true);
        m_pResultInfoList->setKnobImage(nullptr);
    }
    if (m_pItemList)
        m_pItemList->setClippingEnabled(true);
    if (m_pLayerLevelNum)
        m_pLayerLevelNum->setClippingEnabled(true);
}

// The cast covers both a panel without a user object and one holding another type: either way the
// id is empty.
std::string CMLevelSweep::getLevelId() const
{
    CCString* id = dynamic_cast<CCString*>(getUserObject());
    return id ? id->getCString() : std::string();
}

JsonValue CMLevelSweep::levelData() const
{
    JsonValue data;
    DatModule::readJsonFile(getDownloadPath("level/" + getLevelId() + "/data.json"), data);
    return data;
}

// One entry in EnemyPos counts as one battle. The same number is the total of the progress label
// and the energy a sweep needs, so a level with 5 entries asks for 5 energy.
int CMLevelSweep::getBattleCount() const
{
    const JsonValue data = levelData();
    return static_cast<int>(data["EnemyPosList"]["EnemyPos"].arrayOrEmpty().size());
}

namespace {

// The figure is stored as text. A missing or non-numeric one becomes 0 through atoi, and then a
// population of 0 is already enough. Despite the key's name, the callers use it as a minimum.
int populationCap(const JsonValue& level)
{
    return std::atoi(level["EnemyPosList"]["caps"].stringOrEmpty().c_str());
}

}  // namespace

bool CMLevelSweep::hasEnoughPopulation() const
{
    return playerFigure("population") >= populationCap(levelData());
}

// Gives the whole requirement, not the shortfall, since the warning text names what the level
// needs: with a need of 30, a population of 20 gives 30 and a population of 30 gives 0.
int CMLevelSweep::getRequiredPopulation() const
{
    const int cap = populationCap(levelData());
    return playerFigure("population") < cap ? cap : 0;
}

bool CMLevelSweep::hasEnoughEnergy() const
{
    return playerFigure("energy") >= getBattleCount();
}

// Follows getRequiredPopulation: the full cost when the energy is too low, otherwise 0. With 5
// battles, an energy of 3 gives 5, and an energy of 5 gives 0.
int CMLevelSweep::getRequiredEnergy() const
{
    const int count = getBattleCount();
    return playerFigure("energy") < count ? count : 0;
}

bool CMLevelSweep::isWithinFreeSweeps() const
{
    const JsonValue& sweep = playerData()["sweep"];
    return sweep["current"].intOrZero() <= sweep["free"].intOrZero();
}

bool CMLevelSweep::hasSweepGold() const
{
    return playerFigure("gold") >= kSweepGold;
}

// Does nothing while there is no effects view, that is before onSceneEnter has made one and after
// onSceneExit has dropped it.
void CMLevelSweep::playSweepEffect(const char* animation, bool loop)
{
    if (!m_pEffectsView)
        return;
    const CCSize& size = getContentSize();
    const int tag = m_pEffectsView->playEffect(
        kEffect, ccp(size.width / 2, size.height / 2), 0, animation, loop ? 1 : 0, 1.0f, 0, 0);
    // The view was created for this panel, so the effect is looked up by its tag among the panel's
    // own children, not among the view's.
    if (CCHierarchiesSprite* effect = dynamic_cast<CCHierarchiesSprite*>(getChildByTag(tag)))
        effect->setFlipX(true);
}

void CMLevelSweep::onSceneEnter()
{
    CCLayer::onSceneEnter();
    // The view has to exist before the idle effect is asked for, or playSweepEffect would return
    // without playing it.
    m_pEffectsView = NUIEffectsView::create(this);
    if (m_pEffectsView)
        addChild(m_pEffectsView, 0, 0);
    playSweepEffect("idle", true);
    if (m_pLevelNameLabel) {
        const JsonValue data = levelData();
        const std::string name =
            data["EnemyPosList"]["name" + DatModule::sharedDatModule()->getLanguageSuffix()].stringOrEmpty();
        m_pLevelNameLabel->setString(name.c_str());
    }
    updateBattleProgress(m_nShownResults);
    updateSweepCount();
    // Opening the panel counts as pressing the button, so the checks run and a sweep may be
    // requested without a touch. It comes last because a warning or the loading overlay should
    // appear over a panel that is already filled in.
    onButtonSweepAgain();
}

void CMLevelSweep::onSceneExit()
{
    CCLayer::onSceneExit();
    // A panel taken away with its scene still owes the player its last
    // sweep: merge it now, the one time.
    mergePendingBaseData();
    // The view is a child of the panel and may go with it, so the pointer is dropped here rather
    // than kept past the scene.
    m_pEffectsView = nullptr;
    CCNode* parent = getParent();
    // A parent leaving with its scene gets no new panel: nobody would see it,
    // and it would join the children the parent is taking out.
    if (!parent || !parent->isRunning())
        return;
    // The list's loader is registered first, because openPanel needs it to build the CMLevelList
    // named in the layout.
    registerPanelLoader(library(), "CMLevelList");
    openPanel(parent, "menu_level_list.ccbi");
}

// Shows progress by resizing the clipping layer around the bar picture, whose own size stays the
// full width. With 3 of 4 battles shown and a picture 200 wide, the layer becomes 150 wide. The
// results are clamped between 0 and the picture's size.
void CMLevelSweep::updateBattleProgress(int shown)
{
    const int total = getBattleCount();
    if (m_pLabelLevelNum)
        m_pLabelLevelNum->setString((std::to_string(shown) + "/" + std::to_string(total)).c_str());
    CCNode* bar = m_pLayerLevelNum ? m_pLayerLevelNum->getChildByTag(0) : nullptr;
    if (!bar)
        return;
    const CCSize& size = bar->getContentSize();
    // No battles, no bar: the picture is never overrun.
    int width = total > 0 ? static_cast<int>(static_cast<double>(shown) * size.width / total) : 0;
    int height = static_cast<int>(size.height);
    if (width < 0)
        width = 0;
    if (height < 0)
        height = 0;
    if (width > static_cast<int>(size.width))
        width = static_cast<int>(size.width);
    m_pLayerLevelNum->setContentSize(CCSize(static_cast<float>(width), static_cast<float>(height)));
}

void CMLevelSweep::updateSweepCount()
{
    const JsonValue& sweep = playerData()["sweep"];
    const int current = sweep["current"].intOrZero();
    const int free = sweep["free"].intOrZero();
    const bool spent = current >= free;
    // The count stops at the free limit: with 3 free sweeps, a current of 1 reads "1/3" and a
    // current of 5 reads "3/3", the latter with the charge node visible.
    const std::string text = std::to_string(spent ? free : current) + "/" + std::to_string(free);
    if (m_pLabelOverplus)
        m_pLabelOverplus->setString(text.c_str());
    if (m_pNodeCharge)
        m_pNodeCharge->setVisible(spent);
}

void CMLevelSweep::mergePendingBaseData()
{
    if (!m_pendingBaseData.holdsObject() || m_pendingBaseData.size() == 0)
        return;
    DatModule::mergeJson(DatModule::sharedDatModule()->_userDataServer, m_pendingBaseData);
    // Emptying the value is what makes the merge happen once. Closing by a button merges first and
    // then reaches onSceneExit, whose second call returns at the check above.
    m_pendingBaseData = JsonValue();
    // The HUD is told only while it is on screen; one leaving with its scene
    // has nothing left to show.
    NUIHud* hud = dynamic_cast<NUIHud*>(getParent());
    if (hud && hud->isRunning())
        hud->refreshUserInfo();
}

void CMLevelSweep::onButtonSweepAgain(CCObject*)
{
    playClickSound();
    // Merged before the checks, so that they judge the player by the figures left after the last
    // sweep. It also has to happen before a new reply arrives, since setPendingBaseData overwrites
    // what is still waiting.
    mergePendingBaseData();
    runChecks(0);
}

// Warning tags double as positions in the chain: a check runs only if its tag is above the one
// just accepted. Starting with 0 runs them from the population on; accepting the energy warning
// calls this with 2, which skips population and energy and goes on with the free sweeps. The first
// failure ends the pass, and the alert's handler resumes it.
void CMLevelSweep::runChecks(int confirmedTag)
{
    if (confirmedTag < kWarningPopulation && !hasEnoughPopulation()) {
        showWarning(kWarningPopulation,
            fillTextTemplate(getLocalizedString("item_hint_154"), {std::to_string(getRequiredPopulation())}),
            CC_MENU_HANDLER(CMLevelSweep::onAlertConfirmed));
        return;
    }
    if (confirmedTag < kWarningEnergy && !hasEnoughEnergy()) {
        showWarning(kWarningEnergy,
            fillTextTemplate(getLocalizedString("item_hint_153"), {std::to_string(getRequiredEnergy())}),
            CC_MENU_HANDLER(CMLevelSweep::onAlertConfirmed));
        return;
    }
    if (confirmedTag < kWarningFreeSweeps && !isWithinFreeSweeps()) {
        showWarning(kWarningFreeSweeps, getLocalizedString("item_hint_155"),
            CC_MENU_HANDLER(CMLevelSweep::onAlertConfirmed));
        return;
    }
    // The gold is asked for only once the player has accepted paying for
    // a sweep beyond the free ones.
    if (confirmedTag == kWarningFreeSweeps && !hasSweepGold()) {
        showWarning(kWarningGoldOrBag, "##C(0,0,0)##" + getLocalizedString("town_error003"),
            CC_MENU_HANDLER(CMLevelSweep::onAlertConfirmed));
        return;
    }
    checkBag();
}

void CMLevelSweep::checkBag()
{
    // Counts the entries of the item object, not the quantities in them, so a stack takes one
    // place. With a capacity of 40, 39 entries go on to the request and 40 bring up the warning.
    const unsigned int held = static_cast<unsigned int>(playerData()["item"].objectOrEmpty().size());
    const unsigned int capacity = static_cast<unsigned int>(playerFigure("bag"));
    if (held < capacity) {
        requestSweep();
        return;
    }
    showWarning(kWarningGoldOrBag, getLocalizedString("item_hint_106"),
        CC_MENU_HANDLER(CMLevelSweep::onBagFullConfirmed));
}

// The tag given to the view is how onAlertConfirmed learns which warning was accepted, so it must
// match the check that failed. Without a parent to hold the alert nothing is shown and the pass
// simply ends.
void CMLevelSweep::showWarning(int tag, const std::string& text, CCMenuHandler okHandler)
{
    CCNode* parent = getParent();
    if (!parent)
        return;
    NUIAlertView* view = NUIAlertView::createWithText(this, text.c_str(), nullptr, nullptr);
    if (!view)
        return;
    view->setOkCallback(this, okHandler);
    centerPanel(view);
    parent->addChild(view, kWarningZOrder, tag);
}

void CMLevelSweep::onAlertConfirmed(CCObject* alert)
{
    CCNode* view = dynamic_cast<CCNode*>(alert);
    const int tag = view ? view->getTag() : 0;
    // Only tags 1 to 3 resume the chain. The gold warning carries 4 and goes straight to the bag,
    // the one check left after it.
    if (tag >= kWarningPopulation && tag <= kWarningFreeSweeps)
        runChecks(tag);
    else
        checkBag();
}

void CMLevelSweep::onBagFullConfirmed(CCObject*)
{
    playClickSound();
    // Goes directly to the request; passing through checkBag again would find the same full bag
    // and repeat the warning.
    requestSweep();
}

void CMLevelSweep::requestSweep()
{
    NetModule* net = NetModule::create(this, 0);
    if (!net)
        return;
    const JsonValue name("instance.sweep");
    const JsonValue level(getLevelId());
    // The null pointer ends the list of values. The level id sent here is read back from the
    // request in onSweepResponse to find the rewards, so the order of the values matters.
    net->addRequestWithValues(this, NET_REPLY_HANDLER(CMLevelSweep::onSweepResponse), &name, &level, nullptr);
    net->send();
    showLoadingOverlay(this, this, LoadingLayer::kLoadingOverlayTag);
}

void CMLevelSweep::setButtonsEnabled(bool enabled)
{
    for (CCMenuItemImage* button : {m_pButtonGetReward, m_pButtonSweepAgain, m_pButtonClose})
        if (button)
            button->setEnabled(enabled);
}

void CMLevelSweep::onSweepResponse(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    const JsonValue& request = step.request();
    const JsonValue& answer = step.response();
    if (step.succeeded()) {
        setPendingBaseData(answer["base_data"]);
        // The cursor returns to 0 together with the new rewards; otherwise showNextResult would
        // skip as many of them as the last sweep had shown.
        m_nShownResults = 0;
        // Rewards are keyed by level id, taken from the request being answered.
        setSweepRewards(answer["data"]["rewards"][request[1].stringOrEmpty()]);
        updateSweepCount();
        if (m_pItemList)
            m_pItemList->removeAllItems();
        if (m_pResultInfoList)
            m_pResultInfoList->removeAllItems();
        // Stays in force until showNextResult runs past the last reward and enables the buttons
        // again.
        setButtonsEnabled(false);
        if (m_pEffectsView)
            m_pEffectsView->stopAllEffects();
        scheduleTimer(CC_TIMER_HANDLER(CMLevelSweep::showNextResult), kRevealInterval);
        // One result a tick: nothing is swept again or claimed before the
        // last has shown.
        holdWindowFor(this, static_cast<float>(m_sweepRewards.objectOrEmpty().size()) * kRevealInterval);
    } else if (CCNode* parent = getParent()) {
        step.showError(parent, ReplyStep::kDefaultErrorKey, kWarningZOrder, kWarningZOrder, this);
    }
    // Outside both branches, so the overlay requestSweep put up also goes when the request fails.
    removeChildByTag(LoadingLayer::kLoadingOverlayTag, true);
    step.takeNews();
}

// Reveals one reward per tick. The entries can't be indexed, so each call walks from the start
// past those already shown: after 2 shown, it stops at the third and k is 3.
void CMLevelSweep::showNextResult(float)
{
    const JsonValue& rewards = m_sweepRewards;
    const JsonBox::JsonObject& entries = rewards.objectOrEmpty();
    auto entry = entries.begin();
    for (int i = 0; entry != entries.end() && i < m_nShownResults; ++i)
        ++entry;
    // The end is found one tick after the last reward: with 5 rewards, the sixth tick stops the
    // timer and frees the buttons. An empty set of rewards ends here on the first tick.
    if (entry == entries.end()) {
        unscheduleTimer(CC_TIMER_HANDLER(CMLevelSweep::showNextResult));
        setButtonsEnabled(true);
        playSweepEffect("run", true);
        return;
    }
    const JsonValue& reward = entry->second;
    const int k = m_nShownResults + 1;
    const int stat = reward["stat"].intOrZero();
    const std::string iid = reward["iid"].stringOrEmpty();
    std::string text;
    // A nonzero stat wins over an item id in the same reward. After that, an empty id or "0" means
    // nothing was found, and the last branch says so.
    if (stat != 0) {
        text = fillTextTemplate(getLocalizedString(specialResultKey(stat)), {std::to_string(k)});
    } else if (!iid.empty() && iid != "0") {
        const int count = reward["num"].intOrZero();
        text = fillTextTemplate(getLocalizedString("item_hint_301"),
            {std::to_string(k), itemText(iid, "name"), std::to_string(count)});
        CCNode* tile = loadCCBPanel("menu_level_sweep_item.ccbi", this, library(), nullptr);
        if (tile && m_pItemList) {
            m_pItemList->addItem(tile);
            CCNode* holder = tile->getChildByTag(1);
            if (CCMenuItem* button = dynamic_cast<CCMenuItem*>(holder ? holder->getChildByTag(5) : nullptr)) {
                button->setHandler(this, CC_MENU_HANDLER(CMLevelSweep::onButtonRewardItem));
                // The id travels with the button, where onButtonRewardItem reads it to show the
                // description.
                button->setUserObject(CCString::create(iid));
            }
            if (CCNode* frame = tile->getChildByTag(2)) {
                if (CCSprite* icon = createItemIcon(iid)) {
                    const CCSize& size = frame->getContentSize();
                    icon->setPosition(ccp(size.width / 2, size.height / 2));
                    frame->addChild(icon);
                }
                frame->setVisible(true);
            }
            setLabel(tile->getChildByTag(3), std::to_string(count));
            // The newest tile stays in view at the right edge.
            CCNode* container = m_pItemList->getContainer();
            const float tileWidth = tile->getContentSize().width;
            const unsigned int tiles = container ? container->getChildrenCount() : 0;
            // The new tile is already in the count. In a list 300 wide, a fourth tile 100 wide
            // makes 400, so the container slides to x = 300 - 400 = -100. The move takes half a
            // second and so ends before the next tick.
            if (container && m_pItemList->getContentSize().width < tileWidth * tiles) {
                container->runAction(CCMoveTo::create(0.5f,
                    ccp(m_pItemList->getContentSize().width - tiles * tileWidth,
                        container->getPosition().y)));
            }
        }
        updateBattleProgress(k);
    } else {
        text = fillTextTemplate(getLocalizedString("item_hint_302"), {std::to_string(k)});
    }

    if (CCLabelTTF* line = CCLabelTTF::create(text.c_str(), "", 20)) {
        line->setColor(ccc3(0, 0, 0));
        if (m_pResultInfoList) {
            m_pResultInfoList->addItem(line);
            CCNode* container = m_pResultInfoList->getContainer();
            // The total height is estimated as the new line's height times the number of lines,
            // which holds while the lines are equally high.
            const unsigned int lines = container ? container->getChildrenCount() : 0;
            if (container &&
                m_pResultInfoList->getContentSize().height < line->getContentSize().height * lines)
                container->runAction(CCMoveTo::create(0.5f, ccp(container->getPosition().x, 0)));
        }
    }
    // Advanced only at the end, since the lookup and k above both depend on the old value.
    m_nShownResults += 1;
    playSweepEffect("atk", false);
}

void CMLevelSweep::onButtonRewardItem(CCObject* item)
{
    playClickSound();
    CCNode* node = dynamic_cast<CCNode*>(item);
    CCString* id = node ? dynamic_cast<CCString*>(node->getUserObject()) : nullptr;
    CCNode* parent = getParent();
    if (!id || !parent)
        return;
    const std::string text = itemText(id->getCString(), "itemdesc");
    NUIAlert* alert =
        NUIAlert::createWithText(this, text.c_str(), getLocalizedString("globe_accpect").c_str());
    if (alert)
        parent->addChild(alert, kWarningZOrder, kWarningZOrder);
}

void CMLevelSweep::onButtonCloseForm(CCObject*)
{
    playClickSound();
    mergePendingBaseData();
    // Must stay the last statement: removal runs onSceneExit, which opens the level list, and may
    // release the panel itself.
    removeFromParentAndCleanup(true);
}

// Differs from closing only in the message, shown when at least one item tile was added and the
// parent is the city's HUD. The rewards themselves come with the merged data, whichever button is
// used.
void CMLevelSweep::onButtonGetReward(CCObject*)
{
    playClickSound();
    mergePendingBaseData();
    CCNode* container = m_pItemList ? m_pItemList->getContainer() : nullptr;
    CCNode* parent = getParent();
    if (container && container->getChildrenCount() > 0 && parent && CityLinks::get().isCityHud(parent)) {
        if (NUIHud* hud = dynamic_cast<NUIHud*>(parent))
            hud->showMessage(getLocalizedString("item_hint_101"));
    }
    removeFromParentAndCleanup(true);
}
