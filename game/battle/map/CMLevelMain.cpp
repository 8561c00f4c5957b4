/*
 * Runs the level map's HUD from the loading of its layout until it leaves the scene. Loading lays
 * the two bars over their pictures; entering then sets the menu, fills the labels from player data
 * and the level's files, shows what a battle left in the shared battle record and starts the story
 * on a first visit. After that, two one-second timers keep energy and broadcasts current, while
 * the button handlers open panels or change scenes. The level number and the zoom layer are found
 * through the parent, so the HUD has to hang under the map before it enters.
 */
#include "game/battle/map/CMLevelMain.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCPointExtension.h"
#include "engine/layout/CCBAnimationManager.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScheduler.h"
#include "engine/sprites/CCProgressTimer.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"
#include "engine/ui/CCControlButton.h"
#include "engine/ui/CCLayerPanZoom.h"
#include "game/battle/map/CMResult.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/GameRules.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/foundation/device/SndModule.h"
#include "game/ui/guides/CMTutorialSingleFunc.h"
#include "game/ui/links/FlowLink.h"
#include "game/ui/links/RewardsLink.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"
#include "game/ui/scenes/TransitionScene.h"
#include "game/ui/text/LabelText.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

// Holds both pictures of the zoom button; setScaleButtonFrame loads it before it asks for a frame
// by name.
const char* const kProgrammableSheet = "ui/programmable.plist";

// A line is the last one when its "nextid" is missing, empty or "0". The story then hides its box,
// while the dialogue before a battle goes on to the battle.
bool endsDialogue(const std::string& next)
{
    return next.empty() || next == "0";
}

// A bar that fills from the left over `picture`.
CCProgressTimer* barOver(CCSprite* picture)
{
    // The bar becomes a sibling of the picture, so a picture that has no parent yet gets none.
    // Callers must expect null, and refresh tests both bars before it sets them.
    if (!picture || !picture->getParent())
        return nullptr;
    CCSprite* fill = CCSprite::createWithSpriteFrame(picture->displayFrame());
    CCProgressTimer* bar = fill ? CCProgressTimer::create(fill) : nullptr;
    if (!bar)
        return nullptr;
    bar->setAnchorPoint(picture->getAnchorPoint());
    // The midpoint on the left edge and a change rate in x alone make the bar grow rightwards at
    // full height.
    bar->setMidpoint(ccp(0, 0));
    bar->setBarChangeRate(ccp(1, 0));
    bar->setType(kCCProgressTimerTypeBar);
    bar->setPosition(picture->getPosition());
    // The parent owns the bar from here on; the HUD keeps a plain pointer to it.
    picture->getParent()->addChild(bar);
    return bar;
}

}  // namespace

// The quoted names are those the layout calls, and they need not equal the method's name:
// "onButtonScroll" leads to toggleScrollMenu. Renaming a method is free, renaming a string breaks
// the tie to the layout.
PANEL_BINDINGS(CMLevelMain, PanelBinding, PANEL_MEMBER(CMLevelMain, m_pButtonScale),
    PANEL_MEMBER(CMLevelMain, m_pLabelLevelName), PANEL_MEMBER(CMLevelMain, m_pLabelLevelProgress),
    PANEL_MEMBER(CMLevelMain, m_pLabelHP), PANEL_MEMBER(CMLevelMain, m_pLabelCooldown),
    PANEL_MEMBER(CMLevelMain, m_pLabelEnergyValue), PANEL_MEMBER(CMLevelMain, m_pNodeBoardcast),
    PANEL_MEMBER(CMLevelMain, m_pMenuItemNextDialogue), PANEL_MEMBER(CMLevelMain, m_pSpriteProgress),
    PANEL_MEMBER(CMLevelMain, m_pSpriteHp), PANEL_MEMBER(CMLevelMain, m_pNodeEnergyStatus1),
    PANEL_MEMBER(CMLevelMain, m_pNodeEnergyStatus2), PANEL_MEMBER(CMLevelMain, m_pNodeDialogueStory),
    PANEL_MEMBER(CMLevelMain, m_pLabelDialogueStory), PANEL_MEMBER(CMLevelMain, m_pMissionNew),
    PANEL_MENU(CMLevelMain, "onButtonNextDialogue", onButtonNextDialogue),
    PANEL_MENU(CMLevelMain, "openRewardsView", openRewardsView),
    PANEL_MENU(CMLevelMain, "onButtonScroll", toggleScrollMenu),
    PANEL_MENU(CMLevelMain, "onButtonNextDialogueStory", onButtonNextDialogueStory),
    PANEL_CONTROL(CMLevelMain, "onButtonBack", onButtonBack),
    PANEL_CONTROL(CMLevelMain, "onButtonStore", onButtonStore),
    PANEL_CONTROL(CMLevelMain, "onButtonFormation", onButtonFormation),
    PANEL_CONTROL(CMLevelMain, "onButtonBag", onButtonBag),
    PANEL_CONTROL(CMLevelMain, "onButtonSamuri", onButtonSamuri),
    PANEL_CONTROL(CMLevelMain, "onButtonOptions", onButtonOptions),
    PANEL_CONTROL(CMLevelMain, "onButtonLevel", onButtonLevel),
    PANEL_CONTROL(CMLevelMain, "onButtonScale", onButtonScale))

bool& CMLevelMain::scrollMenuClosed()
{
    // Starts as true, so the first HUD of a run folds its menu on entering.
    static bool closed = true;
    return closed;
}

bool& CMLevelMain::resumeTutorial()
{
    static bool resume = false;
    return resume;
}

CMLevelMain::~CMLevelMain() = default;

CMLevelMain* CMLevelMain::create()
{
    return createPanelWithOwnInit<CMLevelMain>();
}

bool CMLevelMain::init()
{
    if (!CCLayer::init())
        return false;
    // Only a first answer: onSceneEnter narrows it to levels whose map has not been opened yet
    // before it shows the mark.
    m_bHasIncompleteLevel = DatModule::sharedDatModule()->hasIncompleteInstance();
    return true;
}

void CMLevelMain::setAnimationManager(CCBAnimationManager* manager)
{
    // Passing null is how onSceneExit and cleanup give the timelines up; code that plays a
    // sequence therefore tests the field first.
    keepTimelines(m_pAnimationManager, manager);
}

void CMLevelMain::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    // A battle may have left the clock faster.
    CCDirector::sharedDirector()->getScheduler()->setTimeScale(1.0f);
    // The bars are made here and not in init because the picture members are still null until the
    // layout has been bound.
    m_pHpBar = barOver(m_pSpriteHp);
    m_pProgressBar = barOver(m_pSpriteProgress);
    // The new-mission mark answers a tap with the level list, where the
    // unfinished levels are; hidden, it takes none.
    CCSpriteFrame* picture = m_pMissionNew ? m_pMissionNew->displayFrame() : nullptr;
    if (picture) {
        // The mark's own picture, drawn over it, is what the finger meets.
        CCMenuItemSprite* mark = CCMenuItemSprite::create(CCSprite::createWithSpriteFrame(picture), nullptr,
            nullptr, this, CC_MENU_HANDLER(CMLevelMain::onButtonMissionNew));
        // Item and menu both start at the mark's lower left corner, so the tappable picture covers
        // the mark exactly and moves along when the mark bobs.
        mark->setAnchorPoint(CCPoint(0, 0));
        mark->setPosition(CCPoint(0, 0));
        CCMenu* menu = CCMenu::createWithItem(mark);
        menu->setPosition(CCPoint(0, 0));
        m_pMissionNew->addChild(menu);
    }
}

void CMLevelMain::onButtonMissionNew(CCObject*)
{
    onButtonLevel();
}

int CMLevelMain::levelId() const
{
    // The parent is known only as a node, so its map side is asked for at run time. Without a map
    // above it the HUD falls back to level 1.
    const LevelMapView* map = dynamic_cast<LevelMapView*>(getParent());
    return map ? map->getLevelId() : 1;
}

int CMLevelMain::levelProgress(const JsonValue& levelData, const std::string& id)
{
    const JsonBox::JsonArray& enemies = levelData["EnemyPosList"]["EnemyPos"].arrayOrEmpty();
    // Nothing to beat is all beaten, as the level list shows it.
    if (enemies.empty())
        return 100;
    const JsonValue& teams = playerData()["instance_attack_list"][id]["team_info"];
    int beaten = 0;
    for (const JsonValue& enemy : enemies)
        if (teams[enemy["id"].stringOrEmpty()]["status"].intOrZero() > 0)
            ++beaten;
    // Whole-number division rounds down: 2 of 3 beaten give 200 / 3 = 66, and 100 appears only
    // when the last one has fallen.
    return beaten * 100 / static_cast<int>(enemies.size());
}

bool CMLevelMain::hasUnfinishedLevelNotEntered()
{
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    for (const auto& level : playerData()["instance_attack_list"].objectOrEmpty()) {
        if (level.second["team_info"].objectOrEmpty().size() >= 2)
            continue;
        // The key must be spelled as in onSceneEnter, which sets it to false on the first visit. A
        // level without a stored value reads as true, that is, as not entered.
        const std::string key = "level_" + level.first + "_showstory";
        if (defaults->getBoolForKey(key.c_str(), true))
            return true;
    }
    return false;
}

void CMLevelMain::refresh()
{
    const std::string id = std::to_string(levelId());
    JsonValue level;
    DatModule::readJsonFile(getDownloadPath("level/" + id + "/data.json"), level);
    // Read through a const reference, so looking up an absent key cannot alter the document.
    const JsonValue& levelView = level;
    setLabel(m_pLabelLevelName,
        levelView["EnemyPosList"]["name" + DatModule::sharedDatModule()->getLanguageSuffix()]
            .stringOrEmpty());
    const int progress = levelProgress(levelView, id);
    setLabel(m_pLabelLevelProgress, std::to_string(progress) + "%");
    if (m_pProgressBar)
        m_pProgressBar->setPercentage(static_cast<float>(progress));

    int hp = 0, mhp = 0;
    for (int slot = 1; slot <= kLineupPositions; ++slot) {
        const std::string key = playerData()["corp"][std::to_string(slot)].stringOrEmpty();
        // An empty text or "0" marks a free place in the formation; it adds nothing to either sum.
        if (key.empty() || key == "0")
            continue;
        hp += playerData()["samuri"][key]["hp"].intOrZero();
        mhp += playerData()["samuri"][key]["mhp"].intOrZero();
    }
    // The reserve troops fill the formation up to its maximum.
    const int shown = std::min(mhp, hp + playerData()["user"]["population"].intOrZero());
    setLabel(m_pLabelHP, std::to_string(shown) + "/" + std::to_string(mhp));
    // An empty formation has mhp 0 and gets an empty bar instead of a division by zero. The 100.0
    // moves the product to floating point, so large sums do not overflow an int.
    if (m_pHpBar)
        m_pHpBar->setPercentage(mhp > 0 ? static_cast<float>(shown * 100.0 / mhp) : 0.0f);

    // Called once by hand, since the timer's first tick comes a second later and the labels would
    // show the layout's own text until then.
    updateEnergy();
    scheduleTimer(CC_TIMER_HANDLER(CMLevelMain::updateEnergy), 1.0f);

    CCLayerPanZoom* panZoom =
        getParent() ? dynamic_cast<CCLayerPanZoom*>(getParent()->getChildByTag(2)) : nullptr;
    if (panZoom) {
        const float cover = panZoom->minScaleToCoverPanArea();
        // The same limit as in onButtonScale: the smallest allowed scale, at least 0.5, plus 0.01
        // of tolerance. Change both together, or the picture and the button's next move will
        // disagree.
        const float threshold = cover > 0.5f ? cover + 0.01f : 0.51f;
        setScaleButtonFrame(
            panZoom->getScaleX() < threshold ? "programmable_scale_1.png" : "programmable_scale_0.png");
    }
}

void CMLevelMain::setScaleButtonFrame(const char* name)
{
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    frames->addSpriteFramesWithFile(kProgrammableSheet);
    CCSpriteFrame* frame = frames->spriteFrameByName(name);
    if (!m_pButtonScale || !frame)
        return;
    // Both states get the frame, so a press does not flash the other picture.
    m_pButtonScale->setStateBackgroundFrame(frame, ControlState::Normal);
    m_pButtonScale->setStateBackgroundFrame(frame, ControlState::Pressed);
}

// Works out the energy to display from the stored value and the time since the last regrowth.
// Player data is only read, so each tick starts from the same stored value and no error adds up.
void CMLevelMain::updateEnergy(float)
{
    const int energy = playerData()["user"]["energy"].intOrZero();
    const long long since =
        getSecondsSinceServerTime(playerData()["user"]["last_energy_regrow_time"].wholeOrZero());
    int shown = energy;
    // Stays -1 while nothing regrows, which hides the countdown below.
    int rest = -1;
    if (energy < kEnergyRegrowLimit) {
        // A regrowth time ahead of the server clock counts as no time passed, so energy is not
        // lowered.
        const long long elapsed = std::max(0LL, since);
        // If a point took 300 seconds, 700 elapsed seconds would add 2 points and leave a rest of
        // 100, for a countdown of 200. The sum stops at the limit, and a stored value already at
        // or above the limit skips this branch and is shown as it is.
        shown = static_cast<int>(
            std::min<long long>(energy + elapsed / kEnergyRegrowSeconds, kEnergyRegrowLimit));
        rest = shown >= kEnergyRegrowLimit ? -1 : static_cast<int>(elapsed % kEnergyRegrowSeconds);
    }
    // Up to five points are drawn as icons, with 3 points leaving icons 1 to 3 full and 4 and 5
    // dimmed. From six on a single icon group with a number takes their place.
    if (shown < 6) {
        if (m_pNodeEnergyStatus1) {
            m_pNodeEnergyStatus1->setVisible(true);
            for (int tag = 1; tag <= 5; ++tag)
                if (CCRGBAProtocol* icon =
                        dynamic_cast<CCRGBAProtocol*>(m_pNodeEnergyStatus1->getChildByTag(tag)))
                    icon->setOpacity(tag <= shown ? 255 : 127);
        }
        if (m_pNodeEnergyStatus2)
            m_pNodeEnergyStatus2->setVisible(false);
    } else {
        if (m_pNodeEnergyStatus1)
            m_pNodeEnergyStatus1->setVisible(false);
        if (m_pNodeEnergyStatus2)
            m_pNodeEnergyStatus2->setVisible(true);
        setLabel(m_pLabelEnergyValue, " x " + std::to_string(shown));
    }
    if (!m_pLabelCooldown)
        return;
    m_pLabelCooldown->setVisible(rest >= 0);
    if (rest >= 0)
        m_pLabelCooldown->setString(formatTimeMS(std::abs(kEnergyRegrowSeconds - rest)).c_str());
}

// Reads the level's dialogue file anew on each call and looks for the first line with this id. The
// line is returned by value because the document dies with the call. A null value means that no
// line matched, which showDialogue takes as the sign to start the battle.
JsonValue CMLevelMain::getDialogueEntry(const std::string& lineId) const
{
    JsonValue dialogue;
    DatModule::readJsonFile(
        getDownloadPath("level/" + std::to_string(levelId()) + "/dialogue.json"), dialogue);
    const JsonValue& view = dialogue;
    for (const JsonValue& line : view["Dialog"]["stagedialog"].arrayOrEmpty())
        if (line["id"].stringOrEmpty() == lineId)
            return line;
    return JsonValue();
}

void CMLevelMain::showStoryLine(const std::string& lineId)
{
    const JsonValue line = getDialogueEntry(lineId);
    // Set before the label is tested, because onButtonNextDialogueStory finds the following line
    // through this id.
    m_currentDialogueId = lineId;
    if (!m_pLabelDialogueStory)
        return;
    m_pLabelDialogueStory->setString(
        line["dialog" + DatModule::sharedDatModule()->getLanguageSuffix()].stringOrEmpty().c_str());
    // A tap can move on while the old line is still fading. Its pending sequence has to go first,
    // or its final call would skip the new line early.
    m_pLabelDialogueStory->stopAllActions();
    // Each line lasts 0.5 + 3 + 0.5 = 4 seconds and then calls the handler a tap would call, so
    // the story runs to its end untouched.
    m_pLabelDialogueStory->runAction(
        CCSequence::create(CCFadeIn::create(0.5f), CCDelayTime::create(3.0f), CCFadeOut::create(0.5f),
            CCCallFuncO::create(this, CC_CALLFUNCO_HANDLER(CMLevelMain::onButtonNextDialogueStory), nullptr),
            nullptr));
}

void CMLevelMain::onButtonNextDialogueStory(CCObject*)
{
    playClickSound();
    const std::string next = getDialogueEntry(m_currentDialogueId)["nextid"].stringOrEmpty();
    if (!endsDialogue(next))
        showStoryLine(next);
    else if (m_pNodeDialogueStory)
        m_pNodeDialogueStory->setVisible(false);
}

void CMLevelMain::startBattle()
{
    TransitionScene* next = TransitionScene::create();
    if (!next)
        return;
    // The target is set before the scene is replaced, so the transition knows where to lead once
    // it runs.
    next->setNextScene(TransitionScene::kSceneBattle, -1);
    CCDirector::sharedDirector()->replaceScene(CCTransitionFade::create(0.01f, next, ccBLACK));
}

bool CMLevelMain::isDialogueShown()
{
    for (int tag : {3, 4})
        if (CCNode* box = getChildByTag(tag))
            if (box->isVisible())
                return true;
    return false;
}

void CMLevelMain::showDialogue(const std::string& lineId)
{
    const JsonValue entry = getDialogueEntry(lineId);
    // An unknown line id must not leave the player stuck on the map, so the battle starts at once.
    if (entry.holdsNull()) {
        startBattle();
        return;
    }
    // The lines alternate between two boxes: count 0 uses tag 3, count 1 tag 4, count 2 tag 3
    // again. The earlier box stays visible, so both sides of the talk can be read together.
    CCNode* box = getChildByTag(m_dialogueCount % 2 == 1 ? 4 : 3);
    ++m_dialogueCount;
    const std::string lang = DatModule::sharedDatModule()->getLanguageSuffix();
    if (box) {
        setLabel(box->getChildByTag(2), entry["name" + lang].stringOrEmpty());
        setLabel(box->getChildByTag(3), entry["dialog" + lang].stringOrEmpty());
        // The new sprite serves only as a source for the picture; the slot in the box keeps its
        // place and size settings. If the image cannot be loaded, the slot keeps the portrait it
        // had.
        if (CCSprite* portrait =
                CCSprite::create(getDownloadPath("char/" + entry["icon"].stringOrEmpty()).c_str()))
            if (CCSprite* slot = dynamic_cast<CCSprite*>(box->getChildByTag(1)))
                slot->setDisplayFrame(portrait->displayFrame());
        box->setVisible(true);
    }
    if (m_pMenuItemNextDialogue)
        m_pMenuItemNextDialogue->setEnabled(true);
    // onButtonNextDialogue reads the next id from here, so it has to name the line now on screen.
    m_currentDialogueId = lineId;
}

void CMLevelMain::onButtonNextDialogue(CCObject*)
{
    playClickSound();
    const std::string next = getDialogueEntry(m_currentDialogueId)["nextid"].stringOrEmpty();
    if (endsDialogue(next))
        startBattle();
    else
        showDialogue(next);
}

void CMLevelMain::showResult(CCObject*)
{
    registerPanelLoader(library(), "CMResult");
    CCBAnimationManager* manager = nullptr;
    CCNode* popup = loadCCBPanel("level_result.ccbi", this, library(), &manager);
    if (!popup)
        return;
    centerPanel(popup);
    if (CMResult* result = dynamic_cast<CMResult*>(popup))
        result->setAnimationManager(manager);
    // Order 2 puts the result above the rewards panel, which openRewardsView adds at 1.
    addChild(popup, 2, 2);
}

void CMLevelMain::openRewardsView(CCObject* sender)
{
    // The chest of the map's menu: without a battle's reward to draw it says
    // so instead of opening an empty draw.
    const JsonValue& battle = DatModule::sharedDatModule()->_battleData;
    // A null sender marks the call from onSceneEnter, which has already checked for "iid"; only a
    // tap can reach the alert.
    if (sender && !battle["base"]["rewards"].hasMember("iid")) {
        playClickSound();
        showAcceptAlert(this, this, getLocalizedString("ui_no_battle_reward"), 1, 1);
        return;
    }
    registerPanelLoader(library(), "MRewards");
    CCBAnimationManager* manager = nullptr;
    CCNode* panel = loadCCBPanel("menu_rewards.ccbi", this, library(), &manager);
    if (!panel)
        return;
    centerPanel(panel);
    const JsonValue& record = DatModule::sharedDatModule()->_battleData;
    // The panel receives its rewards before it is added, so it does not enter the scene without
    // them.
    RewardsLinks::get().setBattleRewards(panel, record["base"]["rewards"], manager);
    addChild(panel, 1, 1);
}

// Opens one of the menu's panels beside the HUD: it is added to the HUD's parent, not to the HUD,
// with kMenuPanelTag as both drawing order and tag. Without a parent, or when the layout fails to
// load, only the click is heard.
void CMLevelMain::openMenuPanel(const char* loaderName, const char* file)
{
    playClickSound();
    CCNode* parent = getParent();
    if (loaderName)
        registerPanelLoader(library(), loaderName);
    CCNode* panel = parent ? loadCCBPanel(file, this, library(), nullptr) : nullptr;
    if (!panel)
        return;
    centerPanel(panel);
    parent->addChild(panel, kMenuPanelTag, kMenuPanelTag);
}

void CMLevelMain::onButtonBack(CCObject*, unsigned int)
{
    playClickSound();
    TransitionScene* next = TransitionScene::create();
    if (!next)
        return;
    next->setNextScene(TransitionScene::kSceneCity, -1);
    CCDirector::sharedDirector()->replaceScene(CCTransitionFade::create(0.01f, next, ccBLACK));
}

void CMLevelMain::onButtonStore(CCObject*, unsigned int)
{
    openMenuPanel("CMStore", "menu_store.ccbi");
}

void CMLevelMain::onButtonFormation(CCObject*, unsigned int)
{
    openMenuPanel("MHqFormation", "menu_form.ccbi");
}

void CMLevelMain::onButtonBag(CCObject*, unsigned int)
{
    openMenuPanel("CMBag", "menu_bag.ccbi");
}

void CMLevelMain::onButtonSamuri(CCObject*, unsigned int)
{
    openMenuPanel("MSamuriList", "menu_samuri_list.ccbi");
}

void CMLevelMain::onButtonOptions(CCObject*, unsigned int)
{
    openMenuPanel("CMOptions", "menu_options.ccbi");
}

void CMLevelMain::onButtonLevel(CCObject*, unsigned int)
{
    openMenuPanel("CMLevelList", "menu_level_list.ccbi");
}

void CMLevelMain::onButtonScale(CCObject*, unsigned int)
{
    playClickSound();
    CCLayerPanZoom* panZoom =
        getParent() ? dynamic_cast<CCLayerPanZoom*>(getParent()->getChildByTag(2)) : nullptr;
    if (!panZoom)
        return;
    const float cover = panZoom->minScaleToCoverPanArea();
    // A cover scale of 0.7 makes the button switch between 0.7 and 2.0, one of 0.3 between 0.5 and
    // 2.0. Above 2.0 both ends equal the cover scale, so the map does not shrink below what covers
    // its area.
    const float low = cover > 0.5f ? cover : 0.5f;
    const float high = cover > 2.0f ? cover : 2.0f;
    float target = low;
    // The tolerance lets a scale that ended slightly off the lower end still count as zoomed out.
    // Any scale in between, as after a pinch, goes to the lower end first.
    if (panZoom->getScaleX() < low + 0.01f) {
        setScaleButtonFrame("programmable_scale_0.png");
        target = high;
    } else {
        setScaleButtonFrame("programmable_scale_1.png");
    }
    panZoom->runAction(CCScaleToPanZoom::create(0.1f, target));
}

void CMLevelMain::toggleScrollMenu(CCObject*)
{
    SndModule::sharedSndModule()->playEffect("sfx_scroll");
    m_bScrollMenuOpen = !m_bScrollMenuOpen;
    // The shared flag is written with each toggle, so the next HUD opens its menu the way this one
    // was left.
    scrollMenuClosed() = !m_bScrollMenuOpen;
    if (m_pAnimationManager)
        m_pAnimationManager->playSequenceNamed(m_bScrollMenuOpen ? "openScrollMenu" : "closeScrollMenu");
}

void CMLevelMain::updateBroadcast(float)
{
    DatModule* data = DatModule::sharedDatModule();
    // One broadcast at a time: while a line is showing, the queue waits and is looked at again on
    // the next tick.
    if (!m_pNodeBoardcast || m_pNodeBoardcast->isVisible() || !data->_broadcastList.holdsArray() ||
        data->_broadcastList.size() == 0)
        return;
    JsonBox::JsonArray& list = data->_broadcastList.arrayRef();
    // Copied out, because the entry is erased before its text is shown.
    JsonValue content = list.front()["content"];
    const std::string text = data->formatBroadcastText(content);
    // Erased before the checks below, so a line that cannot be shown is dropped instead of
    // blocking the queue at every tick.
    list.erase(list.begin());
    CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(m_pNodeBoardcast->getChildByTag(0));
    CCNode* frame = m_pNodeBoardcast->getChildByTag(1);
    if (!label)
        return;
    // The text is set before measuring, since the label's size follows its text.
    label->setString(text.c_str());
    // A line wider than its frame is not shown at all.
    if (frame && label->getContentSize().width >= frame->getContentSize().width)
        return;
    m_pNodeBoardcast->setVisible(true);
    CCObject* child = nullptr;
    CCARRAY_FOREACH(m_pNodeBoardcast->getChildren(), child)
    {
        if (CCNode* node = dynamic_cast<CCNode*>(child))
            node->runAction(CCSequence::create(
                CCFadeIn::create(0.5f), CCDelayTime::create(5.0f), CCFadeOut::create(0.5f), nullptr));
    }
    // The children's fades take 0.5 + 5 + 0.5 = 6 seconds; the node hides after 7, when they have
    // finished, and so frees the place for the next line.
    m_pNodeBoardcast->runAction(
        CCSequence::createWithTwoActions(CCDelayTime::create(7.0f), CCHide::create()));
}

void CMLevelMain::onSceneEnter()
{
    CCLayer::onSceneEnter();
    // The layout starts open; the menu closes again when the player left it so.
    if (scrollMenuClosed())
        toggleScrollMenu();
    refresh();

    DatModule* data = DatModule::sharedDatModule();
    if (!data->_battleData.holdsNull()) {
        const JsonValue& record = data->_battleData;
        // The rewards panel reads the battle record itself, so this branch leaves it in place.
        if (record["base"]["rewards"].hasMember("iid")) {
            openRewardsView();
        } else if (record["data"]["type"].intOrZero() == 3) {
            registerPanelLoader(library(), "CMTutorialSingleFunc");
            if (CCNode* intro = loadCCBPanel("tutorial_single_func.ccbi", this, library(), nullptr)) {
                centerPanel(intro);
                if (CMTutorialSingleFunc* pages = dynamic_cast<CMTutorialSingleFunc*>(intro))
                    pages->setFeatureKey("defeated");
                addChild(intro, 1001, 1001);
            }
            // Cleared once used, so the introduction does not return on the next visit.
            data->_battleData = JsonValue();
        }
    }

    const std::string key = "level_" + std::to_string(levelId()) + "_showstory";
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    if (defaults->getBoolForKey(key.c_str(), true)) {
        // Stored and flushed before the story plays: a story broken off halfway does not start
        // again on the next visit.
        defaults->setBoolForKey(key.c_str(), false);
        defaults->flush();
        if (m_pNodeDialogueStory)
            m_pNodeDialogueStory->setVisible(true);
        showStoryLine(std::to_string(kStoryLineId));
        // A level's intro is read with the menu folded away; the player's
        // choice for the next visits stays as it was.
        if (m_bScrollMenuOpen) {
            m_bScrollMenuOpen = false;
            if (m_pAnimationManager)
                m_pAnimationManager->playSequenceNamed("closeScrollMenu");
        }
    } else if (m_pNodeDialogueStory) {
        m_pNodeDialogueStory->setVisible(false);
    }

    scheduleTimer(CC_TIMER_HANDLER(CMLevelMain::updateBroadcast), 1.0f);
    // The mark tells of a new level: once its map has opened (this one
    // included, just above), it is new no more.
    m_bHasIncompleteLevel = m_bHasIncompleteLevel && hasUnfinishedLevelNotEntered();
    if (m_bHasIncompleteLevel && m_pMissionNew) {
        m_pMissionNew->setVisible(true);
        // Five points up and five down cancel out, so the endless repeat does not make the mark
        // drift.
        m_pMissionNew->runAction(CCRepeatForever::create(CCSequence::createWithTwoActions(
            CCMoveBy::create(0.35f, ccp(0, 5)), CCMoveBy::create(0.35f, ccp(0, -5)))));
    }
    if (resumeTutorial()) {
        // Taken back before loading, so one request from the city gives one tutorial.
        resumeTutorial() = false;
        registerPanelLoader(library(), "CMTutorial");
        if (CCNode* overlay = loadCCBPanel("tutorial.ccbi", this, library(), nullptr)) {
            centerPanel(overlay);
            FlowLinks::get().runTutorialStep(overlay, kTutorialStep);
            addChild(overlay, 1, 1);
        }
        // The story or the remembered choice may have folded the menu, and the tutorial opens it
        // again. Going through the toggle also records it as open for later visits.
        if (!m_bScrollMenuOpen)
            toggleScrollMenu();
    }
}

void CMLevelMain::onSceneExit()
{
    // The base class leaves the scene first, while the timelines are still held; only then are
    // they released.
    CCLayer::onSceneExit();
    setAnimationManager(nullptr);
}

void CMLevelMain::cleanup()
{
    CCLayer::cleanup();
    setAnimationManager(nullptr);
}

// Claims each touch offered to the HUD, whatever its position; the empty handlers below then let
// the rest of that touch pass without effect.
bool CMLevelMain::touchBegan(CCTouch*, CCEvent*)
{
    return true;
}

void CMLevelMain::touchMoved(CCTouch*, CCEvent*)
{ }
void CMLevelMain::touchEnded(CCTouch*, CCEvent*)
{ }
void CMLevelMain::touchCancelled(CCTouch*, CCEvent*)
{ }
