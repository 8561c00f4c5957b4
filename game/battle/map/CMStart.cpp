/*
 * Runs the attack panel of one map position, from its buttons to the stored battle record. The
 * start button checks missing health and bag room, and sendAttack posts the request;
 * onAttackResponse then shows an error, offers a paid attack, or stores the record and moves on to
 * dialogue or battle. The level and position ids feed the request, the level file lookup and the
 * sweep panel, and setLevel has to run after the layout has loaded, as nodeDidLoad resets both.
 * The description board is built on demand under m_pParentNode.
 */
#include "game/battle/map/CMStart.h"

#include <cstring>

#include "engine/base/CCArray.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"
#include "game/battle/map/CMSweepAttack.h"
#include "game/battle/map/LevelViews.h"
#include "game/foundation/data/BagSlots.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/GameRules.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/net/NetModule.h"
#include "game/foundation/plugins/GameEventTracker.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/links/ShopLink.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"
#include "game/ui/scenes/TransitionScene.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

// An absent value can be an empty string or the text "0", so both count as unset.
bool isSet(const std::string& value)
{
    return !value.empty() && value != "0";
}

}  // namespace

PANEL_BINDINGS(CMStart, PanelBinding, PANEL_MEMBER(CMStart, m_pParentNode),
    PANEL_MENU(CMStart, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(CMStart, "onButtonStart", onButtonStart), PANEL_MENU(CMStart, "onButtonSweep", onButtonSweep),
    PANEL_MENU(CMStart, "onButtonItemDescription", onButtonItemDescription))

CMStart* CMStart::create()
{
    return createPanelWithOwnInit<CMStart>();
}

bool CMStart::init()
{
    return CCLayer::init();
}

// Takes the position the panel acts on and shows or hides the sweep item to match. The item is
// found by its handler rather than by a tag, and only in menus that are direct children of the
// panel; one nested deeper would keep its visibility.
void CMStart::setLevel(const std::string& levelId, const std::string& enemyPosId)
{
    m_levelId = levelId;
    m_enemyPosId = enemyPosId;
    // Only a beaten position can be swept: for one never won the server
    // refuses the sweep, so it is not offered.
    const bool beaten =
        playerData()["instance_attack_list"][levelId]["team_info"][enemyPosId]["status"].intOrZero() > 0;
    // A node without children may have no array at all, so both loops test the pointer before they
    // count.
    CCArray* children = getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i) {
        CCMenu* menu = dynamic_cast<CCMenu*>(static_cast<CCNode*>(children->objectAtIndex(i)));
        CCArray* items = menu ? menu->getChildren() : nullptr;
        for (unsigned int j = 0; items && j < items->count(); ++j)
            if (CCMenuItem* item = dynamic_cast<CCMenuItem*>(static_cast<CCNode*>(items->objectAtIndex(j))))
                if (item->getHandler() == CC_MENU_HANDLER(CMStart::onButtonSweep))
                    item->setVisible(beaten);
    }
}

void CMStart::setScript(const std::string& script)
{
    m_script = script;
}

void CMStart::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    m_enemyPosId = "10001";
    m_levelId = "1";
    CCNode* content = getChildByTag(5);
    // The mark with tag 100 shows only while event "2" is open. A layout without the mark, or
    // without the content node 5, is left as it is.
    if (CCNode* mark = content ? content->getChildByTag(100) : nullptr)
        mark->setVisible(DatModule::sharedDatModule()->isEventOpen("2"));
}

void CMStart::onSceneEnter()
{
    // Registers by hand and then calls CCNode's version, not CCLayer's. The last argument, false,
    // leaves touches unswallowed, so the panel can watch presses for the description board while
    // its menus still receive them.
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedHandler(this, kTouchPriority, false);
    setTouchEnabled(true);
    CCNode::onSceneEnter();
}

void CMStart::onSceneExit()
{
    CCDirector::sharedDirector()->getTouchDispatcher()->removeHandler(this);
    CCNode::onSceneExit();
    // The board is held here only as a plain pointer, so removing it and clearing the pointer go
    // together; a stale pointer would be used by the next touch or description tap.
    if (m_pDescriptionBoard) {
        m_pDescriptionBoard->removeFromParentAndCleanup(true);
        m_pDescriptionBoard = nullptr;
    }
}

// A press outside the visible board hides it but keeps it as a child. The test is made in the
// board's own space and counts the edges as inside: on a board 200 wide, x 200 leaves it open and
// x 201 hides it.
bool CMStart::touchBegan(CCTouch* touch, CCEvent*)
{
    if (m_pDescriptionBoard && m_pDescriptionBoard->isVisible()) {
        const CCPoint at = m_pDescriptionBoard->convertTouchToNodeSpace(touch);
        const CCSize& size = m_pDescriptionBoard->getContentSize();
        if (at.x < 0 || at.y < 0 || at.x > size.width || at.y > size.height)
            m_pDescriptionBoard->setVisible(false);
    }
    return true;
}

void CMStart::touchMoved(CCTouch*, CCEvent*)
{ }
void CMStart::touchEnded(CCTouch*, CCEvent*)
{ }
void CMStart::touchCancelled(CCTouch*, CCEvent*)
{ }

void CMStart::onButtonCloseForm(CCObject*)
{
    playClickSound();
    removeFromParentAndCleanup(true);
}

// Asks a question whose OK calls okHandler on this panel. With withZOrder the view goes in at
// order 1 under kAlertTag, otherwise at the panel's origin with the default order. If the view
// can't be made, nothing is shown and okHandler isn't called.
void CMStart::showAlertView(const std::string& text, const char* okText, const char* cancelText,
    CCMenuHandler okHandler, bool withZOrder)
{
    NUIAlertView* view = NUIAlertView::createWithText(this, text.c_str(), okText, cancelText);
    if (!view)
        return;
    view->setOkCallback(this, okHandler);
    if (withZOrder) {
        addChild(view, 1, kAlertTag);
    } else {
        view->setPosition(ccp(0, 0));
        addChild(view);
    }
}

void CMStart::showAlert(const std::string& text, const char* buttonText)
{
    NUIAlert* alert = NUIAlert::createWithText(this, text.c_str(), buttonText);
    if (!alert)
        return;
    alert->setPosition(ccp(0, 0));
    addChild(alert, 1, kAlertTag);
}

// Adds up the health missing across the lineup and asks first when the population can't cover it.
// With members at 70 of 100 and 80 of 80 the deficit is 30, so a population of 20 asks and one of
// 30 goes on. A bag at or over its capacity asks too, a missing capacity counting as 0. Confirming
// either question attacks at once, so the bag is not checked after the population question.
void CMStart::onButtonStart(CCObject*)
{
    int deficit = 0;
    for (int slot = 1; slot <= kLineupPositions; ++slot) {
        const std::string key = playerData()["corp"][std::to_string(slot)].stringOrEmpty();
        if (!isSet(key))
            continue;
        const JsonValue& samurai = playerData()["samuri"][key];
        deficit += samurai["mhp"].intOrZero() - samurai["hp"].intOrZero();
    }
    if (deficit >= 1 && playerData()["user"]["population"].intOrZero() < deficit) {
        showAlertView(getLocalizedString("item_hint_010"), nullptr, nullptr,
            CC_MENU_HANDLER(CMStart::onAttackConfirmed), false);
        return;
    }
    const unsigned int held = static_cast<unsigned int>(playerData()["item"].objectOrEmpty().size());
    if (held >= static_cast<unsigned int>(storedBagSlots(playerData()["user"]["bag"]).value_or(0))) {
        showAlertView(getLocalizedString("item_hint_106"), nullptr, nullptr,
            CC_MENU_HANDLER(CMStart::onAttackConfirmed), false);
        return;
    }
    playClickSound();
    sendAttack(false, playerData()["tutorial"]["tutorial"].intOrZero() == kTutorialStepBeforeAttack);
}

void CMStart::onAttackConfirmed(CCObject*)
{
    playClickSound();
    sendAttack(false, false);
}

void CMStart::onAttackWithGold(CCObject*)
{
    playClickSound();
    sendAttack(true, false);
}

// The pending flag is set only once a NetModule exists: set earlier, it would lock the panel after
// a failed creation, since the reply is what clears it. A paid attack adds "1" as a fourth value,
// and an unpaid one has null in that place.
void CMStart::sendAttack(bool paid, bool saveTutorial)
{
    if (m_attackPending)
        return;
    NetModule* net = NetModule::create(this, 0);
    if (!net)
        return;
    m_attackPending = true;
    const JsonValue name("instance.attack");
    const JsonValue level(m_levelId);
    const JsonValue position(m_enemyPosId);
    const JsonValue gold("1");
    net->addRequestWithValues(this, NET_REPLY_HANDLER(CMStart::onAttackResponse), &name, &level, &position,
        paid ? &gold : nullptr, nullptr);
    // Queued on the same NetModule before send, so the step from 3 to 4 goes out together with the
    // attack.
    if (saveTutorial) {
        const JsonValue save("tutorial.save_progress");
        JsonValue step;
        step["tutorial"] = kTutorialStepBeforeAttack + 1;
        net->addRequestWithValues(this, NET_REPLY_HANDLER(CMStart::onTutorialSaved), &save, &step, nullptr);
    }
    net->send();
    m_overlayHost = getParent();
    if (CCNode* parent = getParent())
        showLoadingOverlay(parent, this, 1, true);
}

void CMStart::onAttackResponse(NetModule*, JsonValue& reply)
{
    // Cleared before the outcome is known, because the gold question below leads back into
    // sendAttack, which returns at once while the flag is set.
    m_attackPending = false;
    if (CCNode* host = m_overlayHost.get(this))
        host->removeChildByTag(LoadingLayer::kLoadingOverlayTag, true);
    m_overlayHost.reset();
    CCNode* parent = getParent();
    const ReplyStep step(reply);
    const JsonValue& response = step.response();
    if (!step.succeeded()) {
        const std::string text = step.errorText();
        // Error 1105 offers the store. Any other code first looks for a text of its own, so 12
        // tries sys_error12, and the reply's text is used when that comes back empty.
        if (response["err"].intOrZero() == kNeedsStoreError) {
            showAlertView("##C(0,0,0)##" + text, getLocalizedString("globe_accpect").c_str(),
                getLocalizedString("globe_cancel").c_str(), CC_MENU_HANDLER(CMStart::onOpenStore), true);
        } else {
            const std::string coded =
                getLocalizedString("sys_error" + std::to_string(response["err"].intOrZero()));
            showAlert(coded.empty() ? text : coded, getLocalizedString("globe_accpect").c_str());
        }
        step.takeNews();
        return;
    }
    // A negative restNum stores no battle record and offers the attack again for 100 gold. Zero, a
    // positive number or a missing value goes on to the battle.
    const JsonValue& rest = response["data"]["restNum"];
    if (!rest.holdsNull() && rest.intOrZero() < 0) {
        const std::string text = "##C(0,0,0)##" + getLocalizedString("item_hint_152") + "\n\n" +
            std::string(21, ' ') + getLocalizedString("item_hint_035") + std::to_string(kPaidAttackGold) +
            "##I(ui__city__icon_gold.png)##";
        showAlertView(text, getLocalizedString("globe_accpect").c_str(),
            getLocalizedString("globe_cancel").c_str(), CC_MENU_HANDLER(CMStart::onAttackWithGold), true);
        return;
    }

    // The background comes from this position's row in the level's downloaded file. Without a row
    // an empty name is stored.
    JsonValue level;
    DatModule::readJsonFile(getDownloadPath("level/" + m_levelId + "/data.json"), level);
    const JsonValue* row =
        getRowById(static_cast<const JsonValue&>(level)["EnemyPosList"]["EnemyPos"], m_enemyPosId);
    DatModule* data = DatModule::sharedDatModule();
    // The record goes into the shared DatModule because it has to outlive this panel and its
    // scene. record is a reference to it, so the fields set below land in the shared copy.
    data->_battleData = response["data"]["battle_data"];
    JsonValue& record = data->_battleData;
    record["background"] = row ? (*row)["background"].stringOrEmpty() : std::string();
    record["data"]["type"] = 3;
    record["levelid"] = m_levelId;

    CCNode* content = getChildByTag(5);
    CCLabelTTF* nameLabel = dynamic_cast<CCLabelTTF*>(content ? content->getChildByTag(6) : nullptr);
    const std::string mission = nameLabel && nameLabel->getString() ? nameLabel->getString() : "";
    GameEventTracker::onMissionBegin(mission.c_str());
    // The mission is reported as begun and ended in one go, as the result is already in the
    // record. The const cast picks the read-only lookup, so asking for a missing key can't add it
    // to the record.
    if (static_cast<const JsonValue&>(record)["base"]["result"]["result"].intOrZero() == 1)
        GameEventTracker::onMissionCompleted(mission.c_str());
    else
        GameEventTracker::onMissionFailed(mission.c_str(), "fail");
    if (static_cast<const JsonValue&>(record)["base"]["opp"]["corp"]["username"].holdsNull())
        record["base"]["opp"]["corp"]["username"] = mission;

    // The flag tells the map, on return, that the attack opened a level.
    const std::size_t before = playerData()["instance_attack_list"].size();
    // The levels are counted on both sides of the merge, since the merge is what brings a new one
    // into the player data. Going from 3 to 4 writes true; no growth writes false, which also
    // clears an older true.
    step.mergeBaseData();
    const std::size_t after = playerData()["instance_attack_list"].size();
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    defaults->setBoolForKey("open_result_view_flag", after > before);
    defaults->flush();
    step.takeNews();

    // Without a script the battle transition starts at once. With one, the dialogue host at the
    // parent's tag 1 gets the script and this panel goes away.
    if (m_script.empty()) {
        TransitionScene* next = TransitionScene::create();
        if (next) {
            next->setNextScene(TransitionScene::kSceneBattle, -1);
            CCDirector::sharedDirector()->replaceScene(CCTransitionFade::create(0.01f, next, ccBLACK));
        }
        return;
    }
    // Keep this panel alive while the dialogue starts; the HUD may replace the scene.
    retain();
    if (LevelDialogueHost* hud =
            dynamic_cast<LevelDialogueHost*>(parent ? parent->getChildByTag(1) : nullptr))
        hud->showDialogue(m_script);
    removeFromParentAndCleanup(true);
    // Balances the retain above and may destroy the panel, so no member may be touched after it.
    release();
}

// Takes the saved step from the request that was sent, not from the reply. The request's second
// value is an object with tutorial 4, so the merge gives tutorial.tutorial = 4, the path
// onButtonStart reads.
void CMStart::onTutorialSaved(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    if (!step.succeeded()) {
        showAlert(step.errorText("item_hint_068"), "OK");
        return;
    }
    DatModule* data = DatModule::sharedDatModule();
    JsonValue saved;
    saved["tutorial"] = step.request()[1];
    DatModule::mergeJson(data->_userDataServer, saved);
    step.mergeBaseData();
}

void CMStart::onOpenStore(CCObject*)
{
    playClickSound();
    CCNode* parent = getParent();
    // The loader has to be registered before the layout is read, because the reader finds custom
    // classes through the library. The store is added to this panel's parent, and the panel itself
    // stays open.
    registerPanelLoader(library(), "CMStore");
    CCNode* store = parent ? loadCCBPanel("menu_store.ccbi", this, library(), nullptr) : nullptr;
    if (!store)
        return;
    centerPanel(store);
    ShopLinks::get().setStoreTab(store, 1);
    parent->addChild(store, kStoreTag, kStoreTag);
}

void CMStart::onButtonSweep(CCObject*)
{
    playClickSound();
    CCNode* parent = getParent();
    library()->registerLoader("CMSweepAttack", CMSweepAttackLoader::create());
    CCNode* panel = parent ? loadCCBPanel("menu_level_sweep_attack.ccbi", this, library(), nullptr) : nullptr;
    if (!panel)
        return;
    centerPanel(panel);
    // The ids are handed over before the sweep panel joins the scene, so no button on it can be
    // tapped while they are missing.
    if (CMSweepAttack* sweep = dynamic_cast<CMSweepAttack*>(panel)) {
        sweep->setLevelId(m_levelId);
        sweep->setEnemyPosId(m_enemyPosId);
    }
    parent->addChild(panel);
    // Comes last, since leaving the parent may destroy this panel.
    removeFromParentAndCleanup(true);
}

// Names only the first set stat, tried in the order batk, bdef, bhp without comparing them: batk 5
// with bhp 300 gives just the batk line. An id without a row gives an empty text, for which the
// caller opens no board.
std::string CMStart::itemDescription(const std::string& id)
{
    DatModule* data = DatModule::sharedDatModule();
    const std::string lang = data->getLanguageSuffix();
    const JsonValue* found = getRowById(static_cast<const JsonValue&>(data->_itemBase)["base"]["base"], id);
    if (!found)
        return std::string();
    const JsonValue& row = *found;
    const JsonValue& equip = row["equip"];
    auto stat = [&](const char* key) { return equip[key].stringOrEmpty(); };
    std::string text;
    if (isSet(stat("batk")))
        text = getLocalizedString("item_hint_034") + "+" + stat("batk");
    else if (isSet(stat("bdef")))
        text = "\n" + getLocalizedString("item_hint_033") + "+" + stat("bdef");
    else if (isSet(stat("bhp")))
        text = "\n" + getLocalizedString("item_hint_032") + "+" + stat("bhp");
    const std::string skill = stat("Skill");
    if (isSet(skill)) {
        const JsonValue skillRow =
            findRowById(static_cast<const JsonValue&>(data->_skillBase)["base"]["base"], skill);
        text += "\n\n" + skillRow["SkillDesc" + lang].stringOrEmpty();
    }
    const std::string own = row["itemdesc" + lang].stringOrEmpty();
    if (own != "0")
        text += "\n\n" + own;
    return text;
}

// A tap while the board is visible only hides it. Otherwise the item id is read from the user
// object of the sender's parent node, and nothing opens when there is none.
void CMStart::onButtonItemDescription(CCObject* sender)
{
    playClickSound();
    if (m_pDescriptionBoard && m_pDescriptionBoard->isVisible()) {
        m_pDescriptionBoard->setVisible(false);
        return;
    }
    CCNode* item = dynamic_cast<CCNode*>(sender);
    CCString* id =
        item && item->getParent() ? dynamic_cast<CCString*>(item->getParent()->getUserObject()) : nullptr;
    if (!id)
        return;
    const std::string text = itemDescription(id->getCString());
    if (text.empty() || !m_pParentNode)
        return;
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/level.plist");
    CCSprite* board = CCSprite::createWithSpriteFrameName("mmstar_board.png");
    if (!board)
        return;
    // A board that was only hidden is still a child, so it is removed before the pointer moves to
    // the new one; otherwise hidden boards would pile up under m_pParentNode.
    if (m_pDescriptionBoard)
        m_pDescriptionBoard->removeFromParentAndCleanup(true);
    const CCSize size = board->getContentSize();
    // Positions the board by its centre so that it overlaps the right edge of m_pParentNode by 10.
    // A parent 300 wide and a board 200 wide give x 390, so the board spans 290 to 490.
    board->setPosition(ccp(m_pParentNode->getContentSize().width + size.width / 2 - 10, size.height / 2));
    m_pParentNode->addChild(board);
    if (CCLabelTTF* label = CCLabelTTF::create(text.c_str(), "Marker Felt", 20,
            CCSize(size.width - 15, size.height - 10), kCCTextAlignmentLeft, kCCVerticalTextAlignmentTop)) {
        label->setPosition(ccp(size.width / 2 + 5, size.height / 2 - 5));
        label->setColor(ccc3(0, 0, 0));
        board->addChild(label);
    }
    m_pDescriptionBoard = board;
}
