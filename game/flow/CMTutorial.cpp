/*
 * Runs a scripted tutorial as an overlay on its parent form. A step number picks a table row, and
 * runStep turns that row into a speaker, a text and either the next button or a pointer group. A
 * tap then moves to the next step, opens another panel in tutorial mode, changes the scene, or
 * sends a request whose reply moves on. Opening a panel removes the overlay, whereas a request
 * keeps it up under a loading overlay until the reply arrives. Running past the table saves the
 * finished progress, and that reply removes the overlay.
 */
#include "game/flow/CMTutorial.h"

#include <string>

#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCCommon.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"
#include "game/city/buildings/BuildingPanel.h"
#include "game/city/hud/CMMain.h"
#include "game/city/hud/CityHud.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/net/NetModule.h"
#include "game/foundation/plugins/GameEventTracker.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/CityLink.h"
#include "game/ui/links/RewardsLink.h"
#include "game/ui/links/SamuraiLink.h"
#include "game/ui/links/ShopLink.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/PanelMembers.h"
#include "game/ui/replies/ReplyStep.h"
#include "game/ui/scenes/TransitionScene.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

const char kSheet[] = "ui/tutorial.plist";
const char kCharacterFrame[] = "ui__tutorial__NPC2.png";
const char kSaveProgress[] = "tutorial.save_progress";
// Both tags can be 0 because they are looked up under different parents: the picture under a
// dialogue node, the pulsing child under a pointer group or the level list's shadow.
const int kPictureTag = 0;
const int kPulseTag = 0;
// Marks the pulse action, so a group shown again keeps the one it runs.
const int kPulseActionTag = 0x7475;

// What a step shows besides its dialogue.
enum class Shown { Nothing, Next, BottomRight, TopLeft };

// One row per step, indexed by the step number. `right` picks which of the two dialogue nodes
// speaks, and neighbouring steps may share a text, as 5 and 6 do, so that only the pointer
// changes.
struct StepRow {
    bool right;
    const char* textKey;  // null: the step says nothing new
    Shown shown;
};

CCNodeLoaderLibrary* sharedLibrary()
{
    return CCNodeLoaderLibrary::sharedLoaderLibrary();
}

void playClick()
{
    SndModule::sharedSndModule()->playEffect("sfx_click");
}

// The pointer's pulse: out to the right and back, for ever.
CCAction* pulse()
{
    // The two moves are relative and cancel out, so each round ends where it began; unequal
    // distances would make the pointer drift further with every repeat.
    CCAction* action = CCRepeatForever::create(CCSequence::createWithTwoActions(
        CCMoveBy::create(CMTutorial::kPulseOutSeconds, CCPoint(CMTutorial::kPulseDistance, 0.0f)),
        CCMoveBy::create(CMTutorial::kPulseBackSeconds, CCPoint(-CMTutorial::kPulseDistance, 0.0f))));
    action->setTag(kPulseActionTag);
    return action;
}

void startPulse(CCNode* node)
{
    if (node && !node->getActionByTag(kPulseActionTag))
        node->runAction(pulse());
}

CMMain* mainFormOf(CCNode* parent)
{
    // Gives null without a parent, without a child of that tag, or when the child is of another
    // class, so callers have to test the result.
    return parent ? dynamic_cast<CMMain*>(parent->getChildByTag(CityHud::kMainFormTag)) : nullptr;
}

// The game analytics learn the player's account again after the
// headquarters' level changed.
void reportAccount()
{
    // Reads the headquarters' level from the player's data, so the reply that raised it must have
    // been merged before this is called.
    DatModule* data = DatModule::sharedDatModule();
    const JsonValue& login = data->_loginData;
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    GameEventTracker::AccountHandle account =
        GameEventTracker::setAccount(login["data"]["player_data"]["uid"].stringOrEmpty().c_str());
    // A visitor is reported as type 0 without a name; other accounts are type 1 and carry the
    // stored user name.
    if (static_cast<const JsonValue&>(data->_accountInfo)["is_visitor"].boolOrFalse()) {
        GameEventTracker::setAccountType(account, 0);
    } else {
        GameEventTracker::setAccountType(account, 1);
        GameEventTracker::setAccountName(account, defaults->getStringForKey("username", "").c_str());
    }
    GameEventTracker::setLevel(account, playerData()["city"]["hq"]["lv"].intOrZero());
    // With nothing stored the id is -1, so a server entry that lacks its id, and thus reads as 0,
    // is not taken for a match.
    const int lastServer = defaults->getIntegerForKey("sever_id_last_used", -1);
    for (const JsonValue& server : login["data"]["game_server"].arrayOrEmpty()) {
        if (!server.holdsNull() && server["server_id"].intOrZero() == lastServer) {
            GameEventTracker::setGameServer(account, server["server_name"].stringOrEmpty().c_str());
            break;
        }
    }
}

// These small functions bind one mode each, giving the different link calls the single shape that
// openTutorialPanel accepts as its `setUp`.
bool samuraiTutorial(CCNode* list)
{
    return SamuraiLinks::get().setSamuraiListTutorialMode(list, SamuraiListTutorial::Samurai);
}
// Samuri and Samurai are two separate list modes despite the near-identical spelling, so the two
// functions must not be merged or swapped.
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

CMTutorial::~CMTutorial()
{
    // Holds the same node members as the kNodes table in assignMemberVariable; a member added
    // there needs its release here. Members the layout never supplied are still null, which the
    // macro skips.
    CCNode** members[] = {&m_pNodeDialogueLeft, &m_pNodeDialogueRight, &m_pNodeNext, &m_pNodeForceFormation,
        &m_pNodeForceLevel, &m_pNodeForceSamurai, &m_pNodeForceCity, &m_pNodeForceStoreFive,
        &m_pNodeForceMerge, &m_pNodeForceHQ, &m_pNodeForceUpgrade, &m_pNodeForceHouse,
        &m_pNodeForceHouseCollect, &m_pNodeForceBarrack, &m_pNodeForceBarrackCollect, &m_pNodeForceItem,
        &m_pNodeForceAchievement, &m_pNodeForceReward, &m_pNodeForceStore, &m_pNodeForceSamuri};
    for (CCNode** member : members)
        CC_SAFE_RELEASE(*member);
    CC_SAFE_RELEASE(m_pLabelTextLeft);
    CC_SAFE_RELEASE(m_pLabelTextRight);
}

// ------------------------------------------------------------ the layout

CCMenuHandler CMTutorial::resolveMenuItemSelector(CCObject* target, const char* selectorName)
{
    if (target != this || !selectorName)
        return nullptr;
    // Three of the force buttons share onButtonNext because their tap merely leads to the
    // following pointer: headquarters from step 12 to 13, house from 15 to 16, barrack from 18 to
    // 19. The request goes out from the button shown at that second step.
    static const struct {
        const char* name;
        CCMenuHandler handler;
    } kHandlers[] = {
        {"onDoNothing", CC_MENU_HANDLER(CMTutorial::onDoNothing)},
        {"onButtonNext", CC_MENU_HANDLER(CMTutorial::onButtonNext)},
        {"onButtonForceHQ", CC_MENU_HANDLER(CMTutorial::onButtonNext)},
        {"onButtonForceHouse", CC_MENU_HANDLER(CMTutorial::onButtonNext)},
        {"onButtonForceBarrack", CC_MENU_HANDLER(CMTutorial::onButtonNext)},
        {"onButtonOpenFormation", CC_MENU_HANDLER(CMTutorial::onButtonOpenFormation)},
        {"onButtonForceLevel", CC_MENU_HANDLER(CMTutorial::onButtonForceLevel)},
        {"onButtonForceCity", CC_MENU_HANDLER(CMTutorial::onButtonForceCity)},
        {"onButtonOpenUpgrade", CC_MENU_HANDLER(CMTutorial::onButtonOpenUpgrade)},
        {"onButtonHouseCollect", CC_MENU_HANDLER(CMTutorial::onButtonHouseCollect)},
        {"onButtonBarrackCollect", CC_MENU_HANDLER(CMTutorial::onButtonBarrackCollect)},
        {"onButtonForceSamurai", CC_MENU_HANDLER(CMTutorial::onButtonForceSamurai)},
        {"onButtonForceItem", CC_MENU_HANDLER(CMTutorial::onButtonForceItem)},
        {"onButtonForceSamuri", CC_MENU_HANDLER(CMTutorial::onButtonForceSamuri)},
        {"onButtonForceAchievement", CC_MENU_HANDLER(CMTutorial::onButtonForceAchievement)},
        {"onButtonForceReward", CC_MENU_HANDLER(CMTutorial::onButtonForceReward)},
        {"onButtonForceStoreFive", CC_MENU_HANDLER(CMTutorial::onButtonForceStoreFive)},
        {"onButtonForceMerge", CC_MENU_HANDLER(CMTutorial::onButtonForceMerge)},
    };
    const std::string name = selectorName;
    for (const auto& entry : kHandlers) {
        if (name == entry.name)
            return entry.handler;
    }
    return nullptr;
}

ControlHandler CMTutorial::resolveControlSelector(CCObject*, const char*)
{
    return nullptr;
}

bool CMTutorial::assignMemberVariable(CCObject*, const char* memberName, CCNode* node)
{
    if (!memberName)
        return false;
    const std::string name = memberName;
    // The labels are handled apart from the table below, which can only point to members of type
    // CCNode*.
    if (name == "m_pLabelTextLeft")
        return assignPanelMember(m_pLabelTextLeft, node, memberName);
    if (name == "m_pLabelTextRight")
        return assignPanelMember(m_pLabelTextRight, node, memberName);
    // Each entry pairs a layout name with a pointer to member, so one loop can fill whichever
    // field of this object the name selects.
    static const struct {
        const char* name;
        CCNode* CMTutorial::*member;
    } kNodes[] = {
        {"m_pNodeDialogueLeft", &CMTutorial::m_pNodeDialogueLeft},
        {"m_pNodeDialogueRight", &CMTutorial::m_pNodeDialogueRight},
        {"m_pNodeNext", &CMTutorial::m_pNodeNext},
        {"m_pNodeForceFormation", &CMTutorial::m_pNodeForceFormation},
        {"m_pNodeForceLevel", &CMTutorial::m_pNodeForceLevel},
        {"m_pNodeForceSamurai", &CMTutorial::m_pNodeForceSamurai},
        {"m_pNodeForceCity", &CMTutorial::m_pNodeForceCity},
        {"m_pNodeForceStoreFive", &CMTutorial::m_pNodeForceStoreFive},
        {"m_pNodeForceMerge", &CMTutorial::m_pNodeForceMerge},
        {"m_pNodeForceHQ", &CMTutorial::m_pNodeForceHQ},
        {"m_pNodeForceUpgrade", &CMTutorial::m_pNodeForceUpgrade},
        {"m_pNodeForceHouse", &CMTutorial::m_pNodeForceHouse},
        {"m_pNodeForceHouseCollect", &CMTutorial::m_pNodeForceHouseCollect},
        {"m_pNodeForceBarrack", &CMTutorial::m_pNodeForceBarrack},
        {"m_pNodeForceBarrackCollect", &CMTutorial::m_pNodeForceBarrackCollect},
        {"m_pNodeForceItem", &CMTutorial::m_pNodeForceItem},
        {"m_pNodeForceAchievement", &CMTutorial::m_pNodeForceAchievement},
        {"m_pNodeForceReward", &CMTutorial::m_pNodeForceReward},
        {"m_pNodeForceStore", &CMTutorial::m_pNodeForceStore},
        {"m_pNodeForceSamuri", &CMTutorial::m_pNodeForceSamuri},
    };
    for (const auto& entry : kNodes) {
        if (name == entry.name)
            return assignPanelMember(this->*entry.member, node, memberName);
    }
    return false;
}

void CMTutorial::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    // The members have been assigned by now, so the first step can be shown. Loading therefore
    // always leaves the overlay at step 0; to begin elsewhere, runStep has to be called again
    // afterwards.
    runStep(0);
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    // The sheet has to be in the cache before the frame can be found by name. If the frame is
    // missing, the pictures keep what the layout gave them.
    frames->addSpriteFramesWithFile(kSheet);
    CCSpriteFrame* character = frames->spriteFrameByName(kCharacterFrame);
    for (CCNode* dialogue : {m_pNodeDialogueLeft, m_pNodeDialogueRight}) {
        CCSprite* picture =
            dialogue ? dynamic_cast<CCSprite*>(dialogue->getChildByTag(kPictureTag)) : nullptr;
        if (picture && character)
            picture->setDisplayFrame(character);
    }
}

// ------------------------------------------------------------ the steps

void CMTutorial::onSceneEnter()
{
    // The check below uses the step held at the moment of entering, so a different starting step
    // must be set before the overlay is added to a running parent. Steps reached later do not pass
    // through here.
    CCLayer::onSceneEnter();
    CMMain* form = mainFormOf(getParent());
    if (!form)
        return;
    const bool open = form->isScrollMenuOpen();
    // Steps 7 and 23 need the scroll menu open, steps 11, 14 and 17 need it closed. The call is a
    // toggle, so the current state is tested first; otherwise a menu already in place would be
    // flipped the wrong way.
    if ((step == 7 || step == 23) && !open)
        form->toggleScrollMenu();
    else if ((step == 11 || step == 14 || step == 17) && open)
        form->toggleScrollMenu();
}

void CMTutorial::hideAllPointers()
{
    // The next button counts as a pointer here, while the dialogue nodes are left to showDialogue,
    // which keeps a speaker standing from one step to the next.
    CCNode* hidden[] = {m_pNodeForceFormation, m_pNodeForceLevel, m_pNodeForceSamurai, m_pNodeForceCity,
        m_pNodeForceStoreFive, m_pNodeForceMerge, m_pNodeForceHQ, m_pNodeForceUpgrade, m_pNodeForceHouse,
        m_pNodeForceHouseCollect, m_pNodeForceBarrack, m_pNodeForceBarrackCollect, m_pNodeForceItem,
        m_pNodeForceAchievement, m_pNodeForceReward, m_pNodeNext};
    for (CCNode* node : hidden) {
        if (node)
            node->setVisible(false);
    }
}

void CMTutorial::runStep(int n)
{
    // The number is stored even when it lies outside the table, and everything is hidden before
    // the new row is applied, so nothing from the previous step stays beside the new pointer.
    step = n;
    hideAllPointers();
    const bool inTable = n >= 0 && n < kSteps;
    // Outside the table this shows the left dialogue with a null key, so its last text stays up
    // while the finishing request is under way.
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
    // The array above is indexed like the step table and must be kept in line with it: a row that
    // names a corner needs a group at the same index, for a null group makes showPointer return
    // without showing anything. Row 12, for example, is TopLeft and finds the headquarters' group.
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

    if (n == 2) {
        // The store runs the purchase part itself and brings the overlay back.
        if (CCNode* store = loadPanel("menu_store.ccbi", "CMStore")) {
            // The tutorial part is set before the store is added, so it is already in force when
            // the store enters the scene.
            ShopLinks::get().setStoreTutorialPart(store, StoreTutorial::Open);
            if (CCNode* parent = getParent())
                parent->addChild(store, kStoreZOrder, kStoreTag);
        }
        // The overlay goes even if the store could not be loaded. This comes after getParent has
        // been used, since removal clears the parent.
        removeSelf();
    } else if (n == 4) {
        if (hostPanel)
            ShopLinks::get().showStoreTutorialArrow(hostPanel);
        // The store's own pointer guides now; the overlay stays, empty, so
        // the store can close it with itself.
        removeAllChildrenWithCleanup(true);
    }
}

void CMTutorial::showDialogue(bool right, const char* textKey)
{
    CCNode* speaking = right ? m_pNodeDialogueRight : m_pNodeDialogueLeft;
    CCNode* silent = right ? m_pNodeDialogueLeft : m_pNodeDialogueRight;
    // The entrance is played only for a speaker who was hidden. From step 0 to step 1 the left one
    // stays and just changes text; from step 14 to 15 the right one pops in and the left one goes.
    if (speaking && !speaking->isVisible()) {
        // The overlay is centred on the window, so these are the screen's
        // edges whatever its own width.
        const float width = getContentSize().width;
        const float window = CCDirector::sharedDirector()->getWinSize().width;
        speaking->setVisible(true);
        // With an overlay 960 wide in a window of 1136, the right speaker stands at (960 + 1136) /
        // 2 = 1048 and the left one at (960 - 1136) / 2 = -88, which are 1136 apart.
        speaking->setPositionX(right ? (width + window) * 0.5f : (width - window) * 0.5f);
        if (speaking->getParent())
            speaking->getParent()->reorderChild(speaking, 1);
        // The small scale is set at once and the action grows it back to 1, so the node is not
        // seen at full size first.
        speaking->setScale(kPopInScale);
        speaking->runAction(CCScaleTo::create(kPopInSeconds, 1.0f));
    }
    if (silent)
        silent->setVisible(false);
    CCLabelTTF* label = right ? m_pLabelTextRight : m_pLabelTextLeft;
    // A null key leaves the label's previous text in place; it does not hide the dialogue.
    if (label && textKey)
        label->setString(getLocalizedString(textKey).c_str());
}

void CMTutorial::showPointer(CCNode* group, Corner corner)
{
    if (!group)
        return;
    const CCSize size = getContentSize();
    const CCSize window = CCDirector::sharedDirector()->getWinSize();
    group->setVisible(true);
    // The positions are in the overlay's own coordinates, and the overlay is centred in the
    // window. For an overlay of 960 by 640 in a window of 1136 by 768, the bottom right corner is
    // (88 + 960, -64) = (1048, -64) and the top left corner is (-88, 704).
    if (corner == Corner::BottomRight)
        group->setPosition(
            CCPoint((window.width - size.width) * 0.5f + size.width, (size.height - window.height) * 0.5f));
    else
        group->setPosition(CCPoint((size.width - window.width) * 0.5f, (size.height + window.height) * 0.5f));
    // The pulse runs on a child of the group, so the group itself stays at its corner and can be
    // placed again without disturbing the motion.
    startPulse(group->getChildByTag(kPulseTag));
}

void CMTutorial::finish()
{
    // The form is brought up to date before the request is sent, without waiting for the answer.
    // The overlay stays until onFinishReply removes it.
    if (CMMain* form = mainFormOf(getParent())) {
        form->updateMenuButtons();
        form->openFeedbackReward();
    }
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

void CMTutorial::onButtonNext(CCObject*)
{
    playClick();
    // From the last row this leaves the table, and runStep goes on to finish.
    runStep(step + 1);
}

CCNode* CMTutorial::loadPanel(const char* file, const char* className)
{
    // The class must be registered in the shared library before the file is read, because the same
    // library is then used to build the nodes. The panel is returned centred but without a parent;
    // adding it is left to the caller.
    registerPanelLoader(sharedLibrary(), className);
    CCNode* panel = loadCCBPanel(file, this, sharedLibrary(), nullptr);
    if (panel)
        centerPanel(panel);
    return panel;
}

void CMTutorial::openTutorialPanel(const char* file, const char* className, bool (*setUp)(CCNode*))
{
    playClick();
    if (CCNode* panel = loadPanel(file, className)) {
        // The mode is set while the panel is still detached, so it is known when addChild brings
        // it into the running scene. The result of `setUp` is not used.
        setUp(panel);
        if (CCNode* parent = getParent())
            parent->addChild(panel, kPanelZOrder, kPanelTag);
    }
    // Runs whether or not the panel was loaded, and last, because the parent is needed to attach
    // the panel.
    removeSelf();
}

void CMTutorial::onButtonForceSamurai(CCObject*)
{
    openTutorialPanel("menu_samuri_list.ccbi", "MSamuriList", samuraiTutorial);
}

void CMTutorial::onButtonForceSamuri(CCObject*)
{
    // The same list layout serves three buttons; only the mode passed along tells the list what to
    // guide the player through.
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

void CMTutorial::onButtonOpenFormation(CCObject*)
{
    playClick();
    if (CCNode* formation = loadPanel("menu_form.ccbi", "MHqFormation")) {
        SamuraiLinks::get().setFormationTutorialMode(formation, true);
        // Unlike the panels opened by openTutorialPanel, the formation gets no tag, so it cannot
        // be found under kPanelTag.
        if (CCNode* parent = getParent())
            parent->addChild(formation, kFormationZOrder);
    }
    removeSelf();
}

void CMTutorial::onButtonForceLevel(CCObject*)
{
    playClick();
    if (CCNode* parent = getParent()) {
        registerPanelLoader(sharedLibrary(), "CMLevelList");
        // Two layers go onto the parent: the level list, and a separate shadow layout whose tagged
        // child pulses as the pointer. The shadow has a tag and order of its own, so it can be
        // told apart from the list.
        openPanel(parent, "menu_level_list.ccbi");
        if (CCNode* shadow = loadCCBPanel("menu_level_list_shadow.ccbi", this, sharedLibrary(), nullptr)) {
            centerPanel(shadow);
            parent->addChild(shadow, kShadowZOrder, kShadowTag);
            startPulse(shadow->getChildByTag(kPulseTag));
        }
    }
    removeSelf();
}

void CMTutorial::onButtonForceCity(CCObject*)
{
    playClick();
    TransitionScene* next = TransitionScene::create();
    // Without a new scene the overlay stays as it is and the button can be tapped again. On
    // success there is no removeSelf, since the overlay goes with the scene being replaced.
    if (!next)
        return;
    next->setNextScene(TransitionScene::kSceneCity, -1);
    if (CCTransitionFade* fade = CCTransitionFade::create(0.01f, next, ccBLACK))
        CCDirector::sharedDirector()->replaceScene(fade);
}

void CMTutorial::onButtonOpenUpgrade(CCObject*)
{
    playClick();
    // The progress saved is a coarser count than the step number: the upgrade at step 13 saves 6,
    // the house at step 16 saves 7 and the barrack at step 19 saves 8.
    sendStepRequest("hq.upgrade", nullptr, &CMTutorial::onHqUpgradeReply, 6);
}

void CMTutorial::onButtonHouseCollect(CCObject*)
{
    playClick();
    sendStepRequest("house.collect", nullptr, &CMTutorial::onHouseCollectReply, 7);
}

void CMTutorial::onButtonBarrackCollect(CCObject*)
{
    playClick();
    sendStepRequest("barrack.collect", "free", &CMTutorial::onBarrackCollectReply, 8);
}

void CMTutorial::sendStepRequest(const char* request, const char* parameter,
    void (CMTutorial::*handler)(NetModule*, JsonValue&), int progress)
{
    // Two requests travel in one module, the step's action and the saving of progress, each with
    // its own reply handler. The progress is queued without waiting to learn whether the action
    // succeeded.
    NetModule* net = NetModule::create(this, 0);
    // The cast turns a CMTutorial member pointer into the general handler type. That holds only
    // because the target passed beside it is this same object.
    net->addRequest(this, static_cast<NetReplyHandler>(handler), request, parameter, nullptr);
    const JsonValue name(kSaveProgress);
    JsonValue saved;
    saved["tutorial"] = progress;
    net->addRequestWithValues(
        this, NET_REPLY_HANDLER(CMTutorial::onSaveProgressReply), &name, &saved, nullptr);
    net->send();
    // The action's handler takes this overlay away again; onSaveProgressReply does not, so a new
    // action handler must call removeLoadingOverlay itself.
    showLoadingOverlay(this, this, kLoadingZOrder, true);
}

// ------------------------------------------------------------ the replies

void CMTutorial::onSaveProgressReply(NetModule*, JsonValue& reply)
{
    JsonValue& response = reply["response"];
    // Any result but 0 counts as saved here, whereas the collect handlers accept only 1.
    if (response["result"].intOrZero() != 0) {
        // The request's parameter is {"tutorial": n}, so the player's data
        // holds "tutorial" → "tutorial" = n, as the server has it now.
        JsonValue progress;
        progress["tutorial"] = static_cast<const JsonValue&>(reply)["request"][1];
        DatModule::mergeJson(DatModule::sharedDatModule()->_userDataServer, progress);
        ReplyStep(reply).mergeBaseData();
    } else {
        const std::string text = NetModule::getErrorText(response, getLocalizedString("item_hint_068"));
        if (NUIAlert* alert = NUIAlert::createWithText(this, text.c_str(), "OK"))
            addChild(alert, kAlertZOrder, kAlertTag);
    }
    // News in the reply is taken whether the save succeeded or was refused.
    ReplyStep(reply).takeNews();
}

void CMTutorial::onFinishReply(NetModule* module, JsonValue& reply)
{
    // The ordinary handling of saved progress comes first, so the dialogs and figures refreshed
    // below already rest on the merged data.
    onSaveProgressReply(module, reply);
    CCNode* parent = getParent();
    // The two casts are independent: a parent may be one kind of hud, both or neither, and each
    // part runs only where it applies.
    if (CityHud* hud = dynamic_cast<CityHud*>(parent))
        hud->showNextEntryDialog();
    if (NUIHud* hud = dynamic_cast<NUIHud*>(parent))
        hud->refreshUserInfo();
    removeSelf();
}

void CMTutorial::showFailure(JsonValue& response)
{
    // Only tells the player. The action handlers go on to the next step after a refusal as well,
    // so a failed action does not hold the tutorial up.
    showAcceptAlert(this, this, NetModule::getErrorText(response, getLocalizedString("item_hint_008")),
        kAlertZOrder, kAlertTag);
}

void CMTutorial::onHqUpgradeReply(NetModule*, JsonValue& reply)
{
    // Kept alive while the next step may close it.
    retain();
    JsonValue& response = reply["response"];
    if (response["result"].intOrZero() != 0) {
        // Merged first, because both reportAccount and the refreshed user info read the player's
        // data, which must hold the new level by then.
        ReplyStep(reply).mergeBaseData();
        CCNode* parent = getParent();
        // The building units are sought from the parent's parent, so without that node the
        // level-up effect is left out and the rest still runs.
        if (CCNode* core = parent ? parent->getParent() : nullptr) {
            CityLink& city = CityLinks::get();
            for (CCNode* unit : city.buildingUnits(core)) {
                if (unit && city.buildingKeyOf(unit) == "hq")
                    city.playLevelUpEffect(unit);
            }
        }
        reportAccount();
        if (NUIHud* hud = dynamic_cast<NUIHud*>(parent))
            hud->refreshUserInfo();
    } else {
        showFailure(response);
    }
    removeLoadingOverlay(this);
    ReplyStep(reply).takeNews();
    runStep(step + 1);
    // Balances the retain at the top and may destroy the overlay, so it has to stay the last
    // statement.
    release();
}

void CMTutorial::onHouseCollectReply(NetModule*, JsonValue& reply)
{
    retain();
    JsonValue& response = reply["response"];
    // Only 1 is a collection; other results are refusals.
    if (response["result"].intOrZero() == 1) {
        // The amount comes from the reply itself, so no comparison with the earlier balance is
        // needed, unlike in the barrack's handler.
        const int coins = static_cast<const JsonValue&>(response)["data"]["coin"].intOrZero();
        ReplyStep(reply).mergeBaseData();
        if (NUIHud* hud = dynamic_cast<NUIHud*>(getParent())) {
            hud->showMessage(fillCount(getLocalizedString("item_hint_074"), coins));
            hud->refreshUserInfo();
        }
    } else {
        showFailure(response);
    }
    removeLoadingOverlay(this);
    ReplyStep(reply).takeNews();
    runStep(step + 1);
    release();
}

void CMTutorial::onBarrackCollectReply(NetModule*, JsonValue& reply)
{
    retain();
    JsonValue& response = reply["response"];
    if (response["result"].intOrZero() == 1) {
        // Must be read before the merge overwrites it. The gain shown is the difference: with 120
        // before and 150 after, the message says 30.
        const int before = playerData()["user"]["population"].intOrZero();
        ReplyStep(reply).mergeBaseData();
        const int gained = playerData()["user"]["population"].intOrZero() - before;
        if (NUIHud* hud = dynamic_cast<NUIHud*>(getParent())) {
            hud->showMessage(fillCount(getLocalizedString("item_hint_123"), gained));
            hud->refreshUserInfo();
        }
    } else {
        showFailure(response);
    }
    removeLoadingOverlay(this);
    ReplyStep(reply).takeNews();
    runStep(step + 1);
    // The step has just become 20, whose pointer sits at the bottom right, and onSceneEnter does
    // not run again for it, so the menu is opened here. The test keeps the toggle from closing an
    // open one.
    if (CMMain* form = mainFormOf(getParent())) {
        if (!form->isScrollMenuOpen())
            form->toggleScrollMenu();
    }
    release();
}

void CMTutorial::removeSelf()
{
    // A handler of the overlay's own may be running: the overlay lives to
    // the end of the frame.
    retain();
    autorelease();
    // Afterwards the overlay has no parent, so a caller that still needs it must fetch it
    // beforehand, as onFinishReply does.
    removeFromParentAndCleanup(true);
}
