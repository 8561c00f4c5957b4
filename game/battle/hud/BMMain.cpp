/*
 * Runs the battle's control panel: the queue of round portraits, the speed and skip buttons and
 * the dialogue boxes. Most methods ask getBattleCore first and cope with null; the battle record
 * then comes from DatModule. Skipping normally costs an item: onButtonSkip sends the request and
 * the battle jumps to its end only in onUseItemResponse, once the server has agreed. Dialogue is a
 * chain: showDialogue remembers the id on view, and the next button follows that line's nextid.
 */
#include "game/battle/hud/BMMain.h"

#include <cstring>

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCCommon.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScheduler.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "game/battle/hud/PortraitItems.h"
#include "game/battle/replay/BattleCore.h"
#include "game/battle/replay/BattleTables.h"
#include "game/battle/replay/ReplayShared.h"
#include "game/battle/replay/SamuriUnit.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

const ccColor3B kSkipAvailable = {255, 255, 0};
const ccColor3B kSkipUnavailable = {255, 255, 255};
const int kHistoryReplay = 5;
const int kQueueHolderTag = 3;
const int kQueueSizeTag = 311;
const int kPortraitHolderTag = 2;
const float kScrollSeconds = 0.2f;

}  // namespace

PANEL_BINDINGS(BMMain, PanelBinding, PANEL_MEMBER(BMMain, _samuriQueue),
    PANEL_MEMBER(BMMain, _buttonForwardMask), PANEL_MEMBER(BMMain, m_pLabelItemCount),
    PANEL_MEMBER(BMMain, m_pMenuItemSkip), PANEL_MEMBER(BMMain, m_pLabelSkip),
    PANEL_MEMBER(BMMain, m_pMenuItemNextDialogue), PANEL_MENU(BMMain, "onButtonSkip", onButtonSkip),
    PANEL_MENU(BMMain, "onButtonSpeed", onButtonSpeed),
    PANEL_MENU(BMMain, "onButtonNextDialogue", onButtonNextDialogue))

BMMain* BMMain::create()
{
    return createPanelWithOwnInit<BMMain>();
}

BMMain::~BMMain() = default;

BattleCore* BMMain::getBattleCore()
{
    return _core.get(this);
}

void BMMain::setBattleCore(BattleCore* core)
{
    _core = core;
}

void BMMain::onSceneEnter()
{
    CCLayer::onSceneEnter();
}

void BMMain::onSceneExit()
{
    CCLayer::onSceneExit();
    // Lets go of the timelines on leaving the scene; the methods that play a sequence check for
    // null.
    setAnimationManager(nullptr);
}

bool BMMain::touchBegan(CCTouch*, CCEvent*)
{
    return true;
}

void BMMain::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    const CCSize window = CCDirector::sharedDirector()->getWinSize();
    const float w = window.width, h = window.height;
    // Indexed by tag minus 1: the children tagged 1 to 5 go to the top left, top right, bottom
    // right, top centre and centre. In a window of 960 x 640 tag 3 lands on (960, 0).
    const CCPoint places[] = {
        CCPoint(0, h), CCPoint(w, h), CCPoint(w, 0), CCPoint(w / 2, h), CCPoint(w / 2, h / 2)};
    for (int tag = 1; tag <= 5; ++tag)
        if (CCNode* child = getChildByTag(tag))
            child->setPosition(places[tag - 1]);

    if (_samuriQueue) {
        // The queue takes its size from a marker node in the layout. Scrolling by hand is switched
        // off below because scrollRoundPortraits moves the queue as the rounds pass.
        CCNode* holder = getChildByTag(kQueueHolderTag);
        if (CCNode* size = holder ? holder->getChildByTag(kQueueSizeTag) : nullptr)
            _samuriQueue->setContentSize(size->getContentSize());
        _samuriQueue->setClippingEnabled(true);
        _samuriQueue->scrollEnabled = false;
    }
    // Skipping stays off until updateSkipButton is called.
    setSkipState(false, "", false);
}

void BMMain::setSkipState(bool enabled, const std::string& count, bool available)
{
    if (m_pMenuItemSkip)
        m_pMenuItemSkip->setEnabled(enabled);
    if (m_pLabelItemCount)
        m_pLabelItemCount->setString(count.c_str());
    if (m_pLabelSkip)
        m_pLabelSkip->setColor(available ? kSkipAvailable : kSkipUnavailable);
}

void BMMain::setAnimationManager(CCBAnimationManager* manager)
{
    keepTimelines(mAnimationManager, manager, this);
}

void BMMain::sequenceDidComplete(const char* sequenceName)
{
    // Going through an action lets this callback return before endAdd starts, so a sequence is not
    // begun from inside the end of another.
    if (sequenceName && std::strcmp(sequenceName, "startAdd") == 0)
        runAction(CCCallFunc::create(this, CC_CALLFUNC_HANDLER(BMMain::playEndAdd)));
}

void BMMain::playEndAdd()
{
    if (mAnimationManager)
        mAnimationManager->playSequenceNamed("endAdd");
}

int BMMain::battleType()
{
    BattleCore* core = getBattleCore();
    const JsonValue& record = core ? core->record() : DatModule::sharedDatModule()->_battleData;
    return tableInt(static_cast<const JsonValue&>(record)["data"]["type"]);
}

// --- Round portraits ------------------------------------------------------------

void BMMain::setRoundPortraits(const std::vector<std::string>& names)
{
    if (_samuriQueue) {
        // An empty entry (or an item that cannot be read) keeps its place
        // in the queue with no width.
        const std::vector<CCNode*> items = PortraitItems::build(names, _samuriQueue, kPortraitHolderTag);
        for (size_t i = 0; i < items.size(); ++i) {
            // The tag is the round's index; scrollRoundPortraits finds the portrait by it.
            items[i]->setTag(static_cast<int>(i));
            _samuriQueue->addItem(items[i]);
        }
    }

    // A battle with a friend's help shows the friend's name 20 above that unit. The text colour -1
    // has all bits set, which is white, and the shadow colour 0 is black.
    BattleCore* core = getBattleCore();
    if (core && core->_hasFriendHelp) {
        BattleFloatingText* hud = dynamic_cast<BattleFloatingText*>(getParent());
        SamuriUnit* friendUnit = core->unitAt(core->_friendUnitIndex);
        if (hud && friendUnit) {
            const CCPoint at = core->positionOf(friendUnit);
            hud->showFloatingText(core->_friendName, CCPoint(at.x, at.y + 20.0f), 12.0f, 32.0f, -1, 0);
        }
    }
    // Its end is reported to sequenceDidComplete, which goes on to endAdd.
    if (mAnimationManager)
        mAnimationManager->playSequenceNamed("startAdd");
}

void BMMain::scrollRoundPortraits()
{
    BattleCore* core = getBattleCore();
    // Once the index reaches the round count there is no portrait left to move past.
    if (!core || !_samuriQueue || core->_roundIndex >= core->_roundCount)
        return;
    CCNode* container = _samuriQueue->getContainer();
    CCNode* item = container ? container->getChildByTag(core->_roundIndex) : nullptr;
    // Moves the container left by the width of this round's portrait, so one 80 wide shifts the
    // queue by -80. An empty entry has no width and shifts nothing, which keeps the queue in step
    // with the rounds.
    if (item)
        container->runAction(CCMoveBy::create(kScrollSeconds, CCPoint(-item->getContentSize().width, 0.0f)));
}

// --- Speed and skip ------------------------------------------------------------------

void BMMain::setDoubleSpeed()
{
    // Speed is set in two places, on the core and as the time scale, and both have to agree; the
    // mask is hidden while the battle runs fast.
    if (BattleCore* core = getBattleCore())
        core->setSpeed(2.0f);
    if (_buttonForwardMask)
        _buttonForwardMask->setVisible(false);
    setTimeScale(2.0f);
}

void BMMain::onButtonSpeed(CCObject*)
{
    playClickSound();
    BattleCore* core = getBattleCore();
    if (!core)
        return;
    // This is the state to change to, not the present one: at speed 2 it is true, so the speed
    // drops to 1 and the mask appears; at 1 it is false and the speed becomes 2.
    const bool normal = core->getSpeed() > 1.0f;
    core->setSpeed(normal ? 1.0f : 2.0f);
    if (_buttonForwardMask)
        _buttonForwardMask->setVisible(normal);
    setTimeScale(core->getSpeed());
}

void BMMain::updateSkipButton(bool enabled)
{
    if (!enabled) {
        setSkipState(false, "", false);
        return;
    }
    // Replaying an old battle costs nothing, so skipping is allowed without items and no count is
    // shown.
    if (battleType() == kHistoryReplay) {
        setSkipState(true, "", true);
        return;
    }
    const int count = skipItemCount();
    if (count < 1)
        setSkipState(false, "", false);
    else
        setSkipState(true, std::to_string(count), true);
}

void BMMain::onButtonSkip(CCObject*)
{
    playClickSound();
    // A replay jumps to its end at once, with no request to the server. The time scale goes back
    // to 1 first, so what follows runs at normal speed.
    if (battleType() == kHistoryReplay) {
        setTimeScale(1.0f);
        if (BattleCore* core = getBattleCore())
            core->skipToEnd();
        return;
    }
    std::string key;
    // Called here for the key of the item entry to spend; a key that is still empty means there is
    // nothing to use.
    skipItemCount(&key);
    if (key.empty())
        return;
    // Off before the request is sent, so a second tap cannot spend another item while the first is
    // under way.
    setSkipState(false, "", false);

    NetModule* net = NetModule::create(this, 0);
    const JsonValue name("backpack.use_item");
    const JsonValue entry(key);
    // The order of the values matters: the reply handler reads the key back as request()[1]. The
    // null pointer ends the list.
    net->addRequestWithValues(this, NET_REPLY_HANDLER(BMMain::onUseItemResponse), &name, &entry, nullptr);
    net->send();
    showLoadingOverlay(this, this, 1, true);
}

void BMMain::onUseItemResponse(NetModule*, JsonValue& reply)
{
    DatModule* data = DatModule::sharedDatModule();
    const ReplyStep step(reply);
    if (!step.succeeded()) {
        step.showError(this, ReplyStep::kDefaultErrorKey, 1, kAlertTag);
        removeLoadingOverlay(this);
    } else {
        const std::string key = tableText(step.request()[1]);
        // The spent entry is erased before the merge, so that an entry the reply sends for the
        // same key, such as the rest of the stack, survives.
        if (data->_userDataServer.hasMember("item"))
            data->_userDataServer["item"].objectRef().erase(key);
        step.mergeBaseData();
        removeLoadingOverlay(this);
        setTimeScale(1.0f);
        if (BattleCore* core = getBattleCore())
            core->skipToEnd();
        // Counted after the merge, so the label shows what is left once this item has been used.
        const int left = skipItemCount();
        // One skip per battle: the button stays off whatever is left.
        setSkipState(false, left < 1 ? "" : std::to_string(left), false);
    }
    // Taken after a failed request as well as after a successful one.
    step.takeNews();
}

// --- Dialogue ----------------------------------------------------------------------------

JsonValue BMMain::findDialogue(const std::string& dialogueId)
{
    // Reads the level's dialogue file again on every call and returns a copy of the first line
    // with this id, since the parsed file is gone on return. An unknown id gives a null value,
    // which callers test with holdsNull.
    BattleCore* core = getBattleCore();
    const JsonValue& record = core ? core->record() : DatModule::sharedDatModule()->_battleData;
    const std::string level = tableText(static_cast<const JsonValue&>(record)["levelid"]);
    JsonValue file;
    DatModule::readJsonFile(getDownloadPath("level/" + level + "/dialogue.json"), file);
    const JsonValue& lines = static_cast<const JsonValue&>(file)["Dialog"]["stagedialog"];
    for (const JsonValue& line : lines.arrayOrEmpty())
        if (tableText(line["id"]) == dialogueId)
            return line;
    return JsonValue();
}

void BMMain::showDialogue(const std::string& dialogueId)
{
    const JsonValue entry = findDialogue(dialogueId);
    if (entry.holdsNull())
        return;
    // Lines alternate between two boxes: the first goes to tag 6, the second to 7, the third to 6
    // again. The other box is not touched, so the previous line stays on view. An id that is not
    // found does not advance the count.
    CCNode* box = getChildByTag(_dialogueCount % 2 == 0 ? 6 : 7);
    ++_dialogueCount;
    const std::string suffix = languageSuffix();
    if (box) {
        if (CCLabelTTF* name = dynamic_cast<CCLabelTTF*>(box->getChildByTag(2)))
            name->setString(entry["name" + suffix].stringOrEmpty().c_str());
        if (CCLabelTTF* text = dynamic_cast<CCLabelTTF*>(box->getChildByTag(3)))
            text->setString(entry["dialog" + suffix].stringOrEmpty().c_str());
        CCSprite* portrait = dynamic_cast<CCSprite*>(box->getChildByTag(1));
        CCSprite* picture = CCSprite::create(getDownloadPath("char/" + tableText(entry["icon"])).c_str());
        // Without a picture for this line the box keeps the portrait it had.
        if (portrait && picture)
            portrait->setDisplayFrame(picture->displayFrame());
        box->setVisible(true);
    }
    if (m_pMenuItemNextDialogue)
        m_pMenuItemNextDialogue->setEnabled(true);
    // Remembered even if the layout lacks the box, so the next button can still follow the chain.
    _currentDialogueId = dialogueId;
}

void BMMain::onButtonNextDialogue(CCObject*)
{
    playClickSound();
    const JsonValue entry = findDialogue(_currentDialogueId);
    if (entry.holdsNull())
        return;
    const std::string next = tableText(entry["nextid"]);
    // An empty nextid or "0" ends the chain: the last line stays on view and further taps change
    // nothing.
    if (!next.empty() && next != "0")
        showDialogue(next);
}
