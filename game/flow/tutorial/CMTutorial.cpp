/*
 * Leads the player through a numbered run of steps, as an overlay on the main form. runStep is the
 * centre: it reads the step's row in kStepTable, shows the dialogue on one side and then the next
 * button or one pointer group. From there a button runs the next step directly, sends a server
 * request whose reply runs it, or opens another panel or scene. Opening a panel removes the
 * overlay, so that panel carries the tutorial on from there. Stepping past the end saves the
 * finished progress, and the reply to that takes the overlay away.
 */
#include "game/flow/tutorial/CMTutorial.h"

#include <string>

#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCCommon.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TextTemplate.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/net/NetModule.h"
#include "game/foundation/services/AccountReport.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/CityLink.h"
#include "game/ui/links/RewardsLink.h"
#include "game/ui/links/SamuraiLink.h"
#include "game/ui/links/ShopLink.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"
#include "game/ui/scenes/TransitionScene.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

const char kSheet[] = "ui/tutorial.plist";
const char kCharacterFrame[] = "ui__tutorial__NPC2.png";
const char kSaveProgress[] = "tutorial.save_progress";
// Both tags are 0 without clashing, because they are looked up under different parents: the
// picture under a dialogue group, the pulse under a pointer group.
const int kPictureTag = 0;
const int kPulseTag = 0;
// Marks the pulse action, so a group shown again keeps the one it runs.
const int kPulseActionTag = 0x7475;

// What a step shows besides its dialogue.
enum class Shown { Nothing, Next, BottomRight, TopLeft };

// One row per step, indexed by the step number, so inserting a row shifts the steps after it,
// along with the numbers written out in runStep and onSceneEnter and the places in the pointers
// array.
struct StepRow {
    bool right;
    const char* textKey;  // null: the step says nothing new
    Shown shown;
};

CCNodeLoaderLibrary* sharedLibrary()
{
    return CCNodeLoaderLibrary::sharedLoaderLibrary();
}

// The pointer's pulse: out to the right and back, for ever.
CCAction* pulse()
{
    // The two moves are relative and cancel out, so the node comes back to its starting x after
    // each round and doesn't drift however long it runs.
    CCAction* action = CCRepeatForever::create(CCSequence::createWithTwoActions(
        CCMoveBy::create(CMTutorial::kPulseOutSeconds, CCPoint(CMTutorial::kPulseDistance, 0.0f)),
        CCMoveBy::create(CMTutorial::kPulseBackSeconds, CCPoint(-CMTutorial::kPulseDistance, 0.0f))));
    action->setTag(kPulseActionTag);
    return action;
}

void startPulse(CCNode* node)
{
    // A second pulse on the same node would add its moves to the first, so the tag is checked
    // before one is started.
    if (node && !node->getActionByTag(kPulseActionTag))
        node->runAction(pulse());
}

// These small functions give the differing link calls one signature, bool (*)(CCNode*), so that
// openTutorialPanel can take the set-up as a plain function pointer.
bool samuraiTutorial(CCNode* list)
{
    return SamuraiLinks::get().setSamuraiListTutorialMode(list, SamuraiListTutorial::Samurai);
}
bool samuriTutorial(CCNode* list)
{
    return SamuraiLinks::get().setSamuraiListTutorialMode(list, SamuraiListTutorial::Samuri);
}
bool mergeTutorial(CCNode* list)
{
    return SamuraiLinks::get().setSamuraiListTutorialMode(list, SamuraiListTutorial::Merge);
}
bool itemTutorial(CCNode* store)
{
    return ShopLinks::get().setStoreTutorialPart(store, StoreTutorial::Item);
}
bool fiveTutorial(CCNode* store)
{
    return ShopLinks::get().setStoreTutorialPart(store, StoreTutorial::Five);
}
bool achievementTutorial(CCNode* panel)
{
    return RewardsLinks::get().setAchievementTutorialMode(panel, true);
}
bool bagRewardTutorial(CCNode* panel)
{
    return ShopLinks::get().setBagRewardTutorialMode(panel, true);
}

}  // namespace

// Steps 2 and 4 hand over to the store and say nothing of their own.
static const StepRow kStepTable[CMTutorial::kSteps] = {
    {false, "tutorail_1001002", Shown::Next},
    {false, "tutorail_1001003", Shown::Next},
    {false, nullptr, Shown::Nothing},
    {true, "tutorail_1001004", Shown::Next},
    {false, nullptr, Shown::Nothing},
    {false, "tutorail_1001005", Shown::Next},
    {false, "tutorail_1001005", Shown::BottomRight},
    {true, "tutorail_1001006", Shown::BottomRight},
    {false, "tutorail_1001007", Shown::BottomRight},
    {true, "tutorail_1001008", Shown::Next},
    {true, "tutorail_1001009", Shown::BottomRight},
    {false, "tutorail_1001010", Shown::Next},
    {false, "tutorail_1001011", Shown::TopLeft},
    {false, "tutorail_1001012", Shown::TopLeft},
    {false, "tutorail_1001013", Shown::Next},
    {true, "tutorail_1001014", Shown::TopLeft},
    {true, "tutorail_1001015", Shown::TopLeft},
    {true, "tutorail_1001016", Shown::Next},
    {true, "tutorail_1001017", Shown::TopLeft},
    {true, "tutorail_1001017", Shown::TopLeft},
    {true, "tutorail_1001018", Shown::BottomRight},
    {false, "tutorail_1001019", Shown::Next},
    {false, "tutorail_1001020", Shown::BottomRight},
    {false, "tutorail_1001021", Shown::Next},
    {false, "tutorail_1001022", Shown::Next},
};

CMTutorial* CMTutorial::create()
{
    return createPanelWithLayerInit<CMTutorial>();
}

// ------------------------------------------------------------ the layout

PANEL_BINDINGS(CMTutorial, PanelBinding, PANEL_MEMBER(CMTutorial, m_pNodeDialogueLeft),
    PANEL_MEMBER(CMTutorial, m_pLabelTextLeft), PANEL_MEMBER(CMTutorial, m_pNodeDialogueRight),
    PANEL_MEMBER(CMTutorial, m_pLabelTextRight), PANEL_MEMBER(CMTutorial, m_pNodeNext),
    PANEL_MEMBER(CMTutorial, m_pNodeForceFormation), PANEL_MEMBER(CMTutorial, m_pNodeForceLevel),
    PANEL_MEMBER(CMTutorial, m_pNodeForceSamurai), PANEL_MEMBER(CMTutorial, m_pNodeForceCity),
    PANEL_MEMBER(CMTutorial, m_pNodeForceStoreFive), PANEL_MEMBER(CMTutorial, m_pNodeForceMerge),
    PANEL_MEMBER(CMTutorial, m_pNodeForceHQ), PANEL_MEMBER(CMTutorial, m_pNodeForceUpgrade),
    PANEL_MEMBER(CMTutorial, m_pNodeForceHouse), PANEL_MEMBER(CMTutorial, m_pNodeForceHouseCollect),
    PANEL_MEMBER(CMTutorial, m_pNodeForceBarrack), PANEL_MEMBER(CMTutorial, m_pNodeForceBarrackCollect),
    PANEL_MEMBER(CMTutorial, m_pNodeForceItem), PANEL_MEMBER(CMTutorial, m_pNodeForceAchievement),
    PANEL_MEMBER(CMTutorial, m_pNodeForceReward), PANEL_MEMBER(CMTutorial, m_pNodeForceStore),
    PANEL_MEMBER(CMTutorial, m_pNodeForceSamuri), PANEL_MENU(CMTutorial, "onDoNothing", onDoNothing),
    PANEL_MENU(CMTutorial, "onButtonNext", onButtonNext),
    PANEL_MENU(CMTutorial, "onButtonForceHQ", onButtonNext),
    PANEL_MENU(CMTutorial, "onButtonForceHouse", onButtonNext),
    PANEL_MENU(CMTutorial, "onButtonForceBarrack", onButtonNext),
    PANEL_MENU(CMTutorial, "onButtonOpenFormation", onButtonOpenFormation),
    PANEL_MENU(CMTutorial, "onButtonForceLevel", onButtonForceLevel),
    PANEL_MENU(CMTutorial, "onButtonForceCity", onButtonForceCity),
    PANEL_MENU(CMTutorial, "onButtonOpenUpgrade", onButtonOpenUpgrade),
    PANEL_MENU(CMTutorial, "onButtonHouseCollect", onButtonHouseCollect),
    PANEL_MENU(CMTutorial, "onButtonBarrackCollect", onButtonBarrackCollect),
    PANEL_MENU(CMTutorial, "onButtonForceSamurai", onButtonForceSamurai),
    PANEL_MENU(CMTutorial, "onButtonForceItem", onButtonForceItem),
    PANEL_MENU(CMTutorial, "onButtonForceSamuri", onButtonForceSamuri),
    PANEL_MENU(CMTutorial, "onButtonForceAchievement", onButtonForceAchievement),
    PANEL_MENU(CMTutorial, "onButtonForceReward", onButtonForceReward),
    PANEL_MENU(CMTutorial, "onButtonForceStoreFive", onButtonForceStoreFive),
    PANEL_MENU(CMTutorial, "onButtonForceMerge", onButtonForceMerge))

void CMTutorial::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    // Loading leaves the overlay at step 0; whoever wants it elsewhere calls runStep again
    // afterwards.
    runStep(0);
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    frames->addSpriteFramesWithFile(kSheet);
    CCSpriteFrame* character = frames->spriteFrameByName(kCharacterFrame);
    for (CCNode* dialogue : {m_pNodeDialogueLeft, m_pNodeDialogueRight}) {
        CCSprite* picture =
            dialogue ? dynamic_cast<CCSprite*>(dialogue->getChildByTag(kPictureTag)) : nullptr;
        // Without the frame or a sprite under the tag, the picture stays as the layout made it.
        if (picture && character)
            picture->setDisplayFrame(character);
    }
}

// ------------------------------------------------------------ the steps

void CMTutorial::onSceneEnter()
{
    // The step is looked at once, on entering. Loading sets it to 0, so the menu is touched only
    // if the step was moved on before the overlay entered; steps reached later by its buttons
    // don't pass through here.
    CCLayer::onSceneEnter();
    // The steps that point into the main form's scroll menu want it open,
    // those that point past it want it closed.
    if (step == 7 || step == 23)
        CityLinks::get().setMainScrollMenuOpen(getParent(), true);
    else if (step == 11 || step == 14 || step == 17)
        CityLinks::get().setMainScrollMenuOpen(getParent(), false);
}

// Clears what an earlier step may have shown, the next button included, so that runStep has only
// to show what the new step needs. The dialogues are left to showDialogue.
void CMTutorial::hideAllPointers()
{
    CCNode* hidden[] = {m_pNodeForceFormation, m_pNodeForceLevel, m_pNodeForceSamurai, m_pNodeForceCity,
        m_pNodeForceStoreFive, m_pNodeForceMerge, m_pNodeForceHQ, m_pNodeForceUpgrade, m_pNodeForceHouse,
        m_pNodeForceHouseCollect, m_pNodeForceBarrack, m_pNodeForceBarrackCollect, m_pNodeForceItem,
        m_pNodeForceAchievement, m_pNodeForceReward, m_pNodeNext};
    for (CCNode* node : hidden) {
        if (node)
            node->setVisible(false);
    }
}

// Shows step n and makes it the current one. The order matters: the old pointers are hidden before
// the new one is shown, and steps 2 and 4 hand over last, since they take the overlay or its
// children away.
void CMTutorial::runStep(int n)
{
    step = n;
    hideAllPointers();
    // Guards both the table and the pointers array below against a number outside them. Step 24 is
    // the last row listed, so the next press gives 25 and leaves the table.
    const bool inTable = n >= 0 && n < kSteps;
    showDialogue(inTable && kStepTable[n].right, inTable ? kStepTable[n].textKey : nullptr);
    if (!inTable) {
        // Any step past the table ends the tutorial (a negative one is no
        // step at all).
        if (n >= kEndStep)
            finish();
        return;
    }

    // The pointer group of each step that shows one, at the corner its row
    // names.
    CCNode* const pointers[kSteps] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        m_pNodeForceFormation, m_pNodeForceLevel, m_pNodeForceSamurai, nullptr, m_pNodeForceCity, nullptr,
        m_pNodeForceHQ, m_pNodeForceUpgrade, nullptr, m_pNodeForceHouse, m_pNodeForceHouseCollect, nullptr,
        m_pNodeForceBarrack, m_pNodeForceBarrackCollect, m_pNodeForceStoreFive, nullptr, m_pNodeForceMerge,
        nullptr, nullptr};
    // The pointer comes from the array, its corner from the row: step 6 shows
    // m_pNodeForceFormation at the bottom right, step 12 m_pNodeForceHQ at the top left.
    switch (kStepTable[n].shown) {
    case Shown::Next:
        if (m_pNodeNext)
            m_pNodeNext->setVisible(true);
        break;
    case Shown::BottomRight:
        showPointer(pointers[n], Corner::BottomRight);
        break;
    case Shown::TopLeft:
        showPointer(pointers[n], Corner::TopLeft);
        break;
    case Shown::Nothing:
        break;
    }

    // Step 2 loads the store and puts it on the overlay's parent, and only then removes the
    // overlay, because the parent is out of reach afterwards. The overlay goes even when the store
    // could not be loaded.
    if (n == 2) {
        // The store runs the purchase part itself and brings the overlay back.
        if (CCNode* store = loadPanel("menu_store.ccbi", "CMStore")) {
            ShopLinks::get().setStoreTutorialPart(store, StoreTutorial::Open);
            if (CCNode* parent = getParent())
                parent->addChild(store, kStoreZOrder, kStoreTag);
        }
        removeSelf();
    } else if (n == 4) {
        if (CCNode* host = getHostPanel())
            ShopLinks::get().showStoreTutorialArrow(host);
        // The store's own pointer guides now; the overlay stays, empty, so
        // the store can close it with itself.
        removeAllChildrenWithCleanup(true);
    }
}

// Brings up one speaker and hides the other. A null key leaves the label's text as it was, which
// is what steps without words of their own get.
void CMTutorial::showDialogue(bool right, const char* textKey)
{
    CCNode* speaking = right ? m_pNodeDialogueRight : m_pNodeDialogueLeft;
    CCNode* silent = right ? m_pNodeDialogueLeft : m_pNodeDialogueRight;
    // The placing and the pop-in run only when the speaker was hidden. Steps 5 and 6 both speak
    // from the left, so going from one to the other leaves the bubble standing.
    if (speaking && !speaking->isVisible()) {
        // The overlay is centred on the window, so these are the screen's
        // edges whatever its own width.
        const float width = getContentSize().width;
        const float window = CCDirector::sharedDirector()->getWinSize().width;
        speaking->setVisible(true);
        // Positions are in the overlay's own coordinates. With an overlay 640 wide in a window 960
        // wide, its left edge is at screen x 160; the left speaker gets -160 and the right one
        // 800, which are screen x 0 and 960.
        speaking->setPositionX(right ? (width + window) * 0.5f : (width - window) * 0.5f);
        if (speaking->getParent())
            speaking->getParent()->reorderChild(speaking, 1);
        speaking->setScale(kPopInScale);
        speaking->runAction(CCScaleTo::create(kPopInSeconds, 1.0f));
    }
    if (silent)
        silent->setVisible(false);
    CCLabelTTF* label = right ? m_pLabelTextRight : m_pLabelTextLeft;
    if (label && textKey)
        label->setString(getLocalizedString(textKey).c_str());
}

// Puts the group at a corner of the window, worked out from the overlay's centre as in
// showDialogue, and starts its pulse. A null group shows nothing, so a step whose node is missing
// from the layout still runs.
void CMTutorial::showPointer(CCNode* group, Corner corner)
{
    if (!group)
        return;
    const CCSize size = getContentSize();
    const CCSize window = CCDirector::sharedDirector()->getWinSize();
    group->setVisible(true);
    // For an overlay of 640 × 960 in a window of 768 × 1024, the bottom right is (704, -32) and
    // the top left (-64, 992), in the overlay's coordinates with y pointing up.
    if (corner == Corner::BottomRight)
        group->setPosition(
            CCPoint((window.width - size.width) * 0.5f + size.width, (size.height - window.height) * 0.5f));
    else
        group->setPosition(CCPoint((size.width - window.width) * 0.5f, (size.height + window.height) * 0.5f));
    // It is the child that pulses, not the group, so the group's position stays at the corner.
    startPulse(group->getChildByTag(kPulseTag));
}

// Updates the main form and sends the final progress. The overlay stays on its parent until
// onFinishReply, which needs that parent for the next dialog and the user info.
void CMTutorial::finish()
{
    CityLink& city = CityLinks::get();
    if (city.updateMainFormButtons(getParent()))
        city.openFeedbackReward(getParent());
    const JsonValue name(kSaveProgress);
    JsonValue progress;
    progress["tutorial"] = kFinishedProgress;
    NetModule* net = NetModule::create(this, 0);
    net->addRequestWithValues(this, NET_REPLY_HANDLER(CMTutorial::onFinishReply), &name, &progress, nullptr);
    net->send();
}

// ------------------------------------------------------------ the buttons

void CMTutorial::onDoNothing(CCObject*)
{ }

// Also bound to the HQ, house and barrack pointers, whose press just moves on: at step 12 the HQ
// pointer leads to step 13, which shows the upgrade pointer.
void CMTutorial::onButtonNext(CCObject*)
{
    playClickSound();
    runStep(step + 1);
}

// Returns the panel centred but without a parent, so the caller can prepare it before adding it;
// null when it could not be loaded.
CCNode* CMTutorial::loadPanel(const char* file, const char* className)
{
    // The loader must be registered before the layout is read, because the reader finds the class
    // by its name.
    registerPanelLoader(sharedLibrary(), className);
    CCNode* panel = loadCCBPanel(file, this, sharedLibrary(), nullptr);
    if (panel)
        centerPanel(panel);
    return panel;
}

// The shared path of the buttons that hand the tutorial to another panel: load, set up, add beside
// the overlay, remove the overlay.
void CMTutorial::openTutorialPanel(const char* file, const char* className, bool (*setUp)(CCNode*))
{
    playClickSound();
    if (CCNode* panel = loadPanel(file, className)) {
        // The panel is put in its tutorial mode before it joins the scene, so it is already in
        // that mode when it enters.
        setUp(panel);
        if (CCNode* parent = getParent())
            parent->addChild(panel, kPanelZOrder, kPanelTag);
    }
    // This has to come last, as getParent() gives nothing once the overlay is removed. It runs
    // whether or not the panel was loaded.
    removeSelf();
}

// Three buttons open this same list layout; the set-up function alone decides which part of the
// tutorial the list plays.
void CMTutorial::onButtonForceSamurai(CCObject*)
{
    openTutorialPanel("menu_samuri_list.ccbi", "MSamuriList", samuraiTutorial);
}

void CMTutorial::onButtonForceSamuri(CCObject*)
{
    openTutorialPanel("menu_samuri_list.ccbi", "MSamuriList", samuriTutorial);
}

void CMTutorial::onButtonForceMerge(CCObject*)
{
    openTutorialPanel("menu_samuri_list.ccbi", "MSamuriList", mergeTutorial);
}

void CMTutorial::onButtonForceItem(CCObject*)
{
    openTutorialPanel("menu_store.ccbi", "CMStore", itemTutorial);
}

// Opens the same store as onButtonForceItem, set to a different tutorial part.
void CMTutorial::onButtonForceStoreFive(CCObject*)
{
    openTutorialPanel("menu_store.ccbi", "CMStore", fiveTutorial);
}

void CMTutorial::onButtonForceAchievement(CCObject*)
{
    openTutorialPanel("menu_achievement.ccbi", "CMAchievement", achievementTutorial);
}

void CMTutorial::onButtonForceReward(CCObject*)
{
    openTutorialPanel("menu_bag_reward.ccbi", "CMBagReward", bagRewardTutorial);
}

// Takes the same steps as openTutorialPanel, but adds the panel at a z-order of its own and
// without a tag, so it can't be found by kPanelTag.
void CMTutorial::onButtonOpenFormation(CCObject*)
{
    playClickSound();
    if (CCNode* formation = loadPanel("menu_form.ccbi", "MHqFormation")) {
        SamuraiLinks::get().setFormationTutorialMode(formation, true);
        if (CCNode* parent = getParent())
            parent->addChild(formation, kFormationZOrder);
    }
    removeSelf();
}

// Opens the level list and, as a separate node on the same parent, a shadow layout with the
// pulsing pointer. The shadow has its own tag, because it isn't a child of the list and has to be
// found and removed by itself.
void CMTutorial::onButtonForceLevel(CCObject*)
{
    playClickSound();
    if (CCNode* parent = getParent()) {
        registerPanelLoader(sharedLibrary(), "CMLevelList");
        openPanel(parent, "menu_level_list.ccbi");
        if (CCNode* shadow = loadCCBPanel("menu_level_list_shadow.ccbi", this, sharedLibrary(), nullptr)) {
            centerPanel(shadow);
            parent->addChild(shadow, kShadowZOrder, kShadowTag);
            startPulse(shadow->getChildByTag(kPulseTag));
        }
    }
    removeSelf();
}

// Leaves for the city by replacing the whole scene, so removeSelf isn't needed: the overlay goes
// with the old scene. If the transition scene can't be made, nothing changes and the button can be
// pressed again.
void CMTutorial::onButtonForceCity(CCObject*)
{
    playClickSound();
    TransitionScene* next = TransitionScene::create();
    if (!next)
        return;
    next->setNextScene(TransitionScene::kSceneCity, -1);
    if (CCTransitionFade* fade = CCTransitionFade::create(0.01f, next, ccBLACK))
        CCDirector::sharedDirector()->replaceScene(fade);
}

void CMTutorial::onButtonOpenUpgrade(CCObject*)
{
    playClickSound();
    // The last argument is the progress to save, which is counted apart from the steps: the
    // upgrade at step 13 saves 6, the house at step 16 saves 7 and the barrack at step 19 saves 8.
    sendStepRequest("hq.upgrade", nullptr, &CMTutorial::onHqUpgradeReply, 6);
}

void CMTutorial::onButtonHouseCollect(CCObject*)
{
    playClickSound();
    sendStepRequest("house.collect", nullptr, &CMTutorial::onHouseCollectReply, 7);
}

void CMTutorial::onButtonBarrackCollect(CCObject*)
{
    playClickSound();
    sendStepRequest("barrack.collect", "free", &CMTutorial::onBarrackCollectReply, 8);
}

// Puts the step's own request and the saving of the progress into one module and sends them
// together. Their replies go to separate handlers, and it is the first request's handler that
// moves the tutorial on.
void CMTutorial::sendStepRequest(const char* request, const char* parameter,
    void (CMTutorial::*handler)(NetModule*, JsonValue&), int progress)
{
    NetModule* net = NetModule::create(this, 0);
    // The cast turns a CMTutorial member pointer into the general handler type, which is valid
    // because the target passed with it is this same object.
    net->addRequest(this, static_cast<NetReplyHandler>(handler), request, parameter, nullptr);
    const JsonValue name(kSaveProgress);
    JsonValue saved;
    saved["tutorial"] = progress;
    net->addRequestWithValues(
        this, NET_REPLY_HANDLER(CMTutorial::onSaveProgressReply), &name, &saved, nullptr);
    net->send();
    // The loading overlay stays up until nextStepAfter removes it, so a reply handler used here
    // has to end up there.
    showLoadingOverlay(this, this, kLoadingZOrder, true);
}

// ------------------------------------------------------------ the replies

void CMTutorial::onSaveProgressReply(NetModule*, JsonValue& reply)
{
    const ReplyStep answer(reply);
    if (answer.succeeded()) {
        // The request's parameter is {"tutorial": n}, so the player's data
        // holds "tutorial" → "tutorial" = n, as the server has it now.
        JsonValue progress;
        // For a saved 6 the merged value is {"tutorial": {"tutorial": 6}}.
        progress["tutorial"] = answer.request()[1];
        DatModule::mergeJson(DatModule::sharedDatModule()->_userDataServer, progress);
        answer.mergeBaseData();
    } else {
        const std::string text = answer.errorText("item_hint_068");
        if (NUIAlert* alert = NUIAlert::createWithText(this, text.c_str(), "OK"))
            addChild(alert, kAlertZOrder, kAlertTag);
    }
    // The news is taken after success and failure alike.
    answer.takeNews();
}

// Stores the progress as for the other steps, then passes the main form on to its next entry
// dialog. The parent is fetched while the overlay still hangs on it, and the overlay is removed
// last.
void CMTutorial::onFinishReply(NetModule* module, JsonValue& reply)
{
    onSaveProgressReply(module, reply);
    CCNode* parent = getParent();
    CityLinks::get().showNextEntryDialog(parent);
    if (NUIHud* hud = dynamic_cast<NUIHud*>(parent))
        hud->refreshUserInfo();
    removeSelf();
}

void CMTutorial::showFailure(const ReplyStep& answer)
{
    answer.showError(this, "item_hint_008", kAlertZOrder, kAlertTag, this);
}

// Called after success and failure alike, so a refused request doesn't hold the player at the
// step. The loading overlay is removed first, before the next step is shown. runStep may take this
// object off its parent, which is why the callers retain it.
void CMTutorial::nextStepAfter(const ReplyStep& answer)
{
    removeLoadingOverlay(this);
    answer.takeNews();
    runStep(step + 1);
}

void CMTutorial::announceCollection(const std::string& text)
{
    // A cast from a null parent gives null too, so this one test covers both no parent and a
    // parent of another kind.
    if (NUIHud* hud = dynamic_cast<NUIHud*>(getParent())) {
        hud->showMessage(text);
        hud->refreshUserInfo();
    }
}

void CMTutorial::onHqUpgradeReply(NetModule*, JsonValue& reply)
{
    // Kept alive while the next step may close it.
    retain();
    const ReplyStep answer(reply);
    if (answer.succeeded()) {
        // The merge must come before the level is reported below, since playerData() would
        // otherwise still hold the old one.
        answer.mergeBaseData();
        CCNode* parent = getParent();
        // The buildings are looked for under the parent's parent; without one the effect is
        // skipped and the rest goes on.
        if (CCNode* core = parent ? parent->getParent() : nullptr) {
            CityLink& city = CityLinks::get();
            for (CCNode* unit : city.buildingUnits(core)) {
                if (unit && city.buildingKeyOf(unit) == "hq")
                    city.playLevelUpEffect(unit);
            }
        }
        reportPlayerAccount(playerData()["city"]["hq"]["lv"].intOrZero());
        if (NUIHud* hud = dynamic_cast<NUIHud*>(parent))
            hud->refreshUserInfo();
    } else {
        showFailure(answer);
    }
    nextStepAfter(answer);
    release();
}

// Held by retain and release for the same reason as in onHqUpgradeReply: nextStepAfter may remove
// the overlay while this is still running.
void CMTutorial::onHouseCollectReply(NetModule*, JsonValue& reply)
{
    retain();
    const ReplyStep answer(reply);
    // Only 1 is a collection; other results are refusals.
    if (answer.response()["result"].intOrZero() == 1) {
        // The coin count is read from the reply itself, unlike the barrack's, which has to be
        // worked out from the player's data.
        const int coins = answer.response()["data"]["coin"].intOrZero();
        answer.mergeBaseData();
        announceCollection(fillCount(getLocalizedString("item_hint_074"), coins));
    } else {
        showFailure(answer);
    }
    nextStepAfter(answer);
    release();
}

// Handles the barrack's reply like the house's, then also opens the main scroll menu, whatever the
// result was.
void CMTutorial::onBarrackCollectReply(NetModule*, JsonValue& reply)
{
    retain();
    const ReplyStep answer(reply);
    if (answer.response()["result"].intOrZero() == 1) {
        // The gain is the difference across the merge, so the old value has to be read first: 120
        // before and 150 after announce 30.
        const int before = playerData()["user"]["population"].intOrZero();
        answer.mergeBaseData();
        const int gained = playerData()["user"]["population"].intOrZero() - before;
        announceCollection(fillCount(getLocalizedString("item_hint_123"), gained));
    } else {
        showFailure(answer);
    }
    nextStepAfter(answer);
    // Comes after the next step has been shown and before the release, while this object is
    // certain to be alive.
    CityLinks::get().setMainScrollMenuOpen(getParent(), true);
    release();
}

void CMTutorial::removeSelf()
{
    // A handler of the overlay's own may be running: the overlay lives to
    // the end of the frame.
    retain();
    // Pairs with the retain, so the count is unchanged in the end but the last release waits for
    // the pool to drain. Callers may therefore finish their work after removeSelf, though
    // getParent() no longer gives them the main form.
    autorelease();
    removeFromParentAndCleanup(true);
}
