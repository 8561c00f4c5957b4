/*
 * Shows what one collection at the house brings and carries that collection out. Entering the
 * scene fills the figures through refreshInfo, which reads the player's data and the table row of
 * the building's level. The collect button sends a request and raises the loading overlay;
 * onCollectReply then adds the gained coins to the shared player data, merges the reply's base
 * data and has the HUD redraw itself, in that order. On success a coin sprite flies to the main
 * form while the window is held for exactly as long.
 */
#include "game/city/buildings/CMHouse.h"

#include <cstdlib>

#include "engine/actions/CCActionEase.h"
#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCPointExtension.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/city/hud/CityHud.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/SamuraiFigures.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TextTemplate.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/WindowHold.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

// The main form's coin group on the HUD and, in that, the coin figure.
constexpr int kCoinGroupTag = 1;
constexpr int kCoinFigureTag = 10;
// The start marker in "collect_coin.ccbi".
constexpr int kCoinStartTag = 10;

}  // namespace

// The row is dereferenced at once, so the building family table must hold an entry under this
// exact name.
CMHouse::CMHouse() : BuildingPanel(*findBuildingFamilyRow("CMHouse"))
{ }

// Two layout selectors, "onButtonStation" and "onButtonStationSamuri", lead to the same handler,
// so either control opens the garrison choice.
PANEL_BINDINGS(CMHouse, BuildingPanel, PANEL_MEMBER(CMHouse, m_pLabelCooldown),
    PANEL_MEMBER(CMHouse, m_pLabelGainCoin), PANEL_MEMBER(CMHouse, m_pMenuItemStationSamuri),
    PANEL_MEMBER(CMHouse, m_pLabelCooldownTitle), PANEL_MEMBER(CMHouse, mBtnFormation),
    PANEL_MENU(CMHouse, "onButtonStation", onButtonStation),
    PANEL_MENU(CMHouse, "onButtonStationSamuri", onButtonStation),
    PANEL_MENU(CMHouse, "onButtonImpose", onButtonImpose))

CMHouse* CMHouse::create()
{
    return createPanelWithOwnInit<CMHouse>();
}

void CMHouse::onSceneEnter()
{
    NUIForm::onSceneEnter();
    refreshInfo();
}

void CMHouse::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    // The figures are not filled by a direct call here; onSceneEnter does that once the panel
    // joins the scene.
    showIntro();
    scheduleTimers();
}

void CMHouse::refreshInfo()
{
    showLevel();
    const JsonValue* row = levelRow(buildingData()["lv"].intOrZero());
    // The table keeps the amount as text. A missing row or a text that does not start with a
    // number gives 0.
    const int produce = row ? std::atoi((*row)["MoneyProduct"].stringOrEmpty().c_str()) : 0;
    setText(m_pLabelGainCoin, withGarrisonBonus(produce, getHouseGarrisonRate()));
    // Zero is only a starting value; updateOwnCountdown runs last in this method and so has the
    // final say on the label.
    setText(m_pLabelCooldown, formatTimeHMS(0));
    showUpgradeSection();
    // This only turns the button on. Without a garrisoned samurai its visibility stays as it was.
    if (m_pMenuItemStationSamuri && hasGarrisonSamurai())
        m_pMenuItemStationSamuri->setVisible(true);
    updateOwnCountdown();
}

void CMHouse::updateOwnCountdown()
{
    showCollectionCountdown(m_pLabelCooldownTitle, m_pLabelCooldown);
}

void CMHouse::onButtonImpose(CCObject*)
{
    SndModule::sharedSndModule()->playEffect("sfx_coin");
    NetModule* net = NetModule::create(this, 0);
    // The handler has to be attached before send(). The overlay raised below is taken down in both
    // branches of onCollectReply.
    net->addRequest(this, NET_REPLY_HANDLER(CMHouse::onCollectReply), "house.collect", nullptr);
    net->send();
    showLoadingOverlay(this, this, 1);
}

void CMHouse::onButtonStation(CCObject*)
{
    openStation("house");
}

void CMHouse::flyCoin()
{
    CCNode* effect =
        loadCCBPanel("collect_coin.ccbi", this, CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr);
    if (!effect)
        return;
    addChild(effect);
    CCNode* start = effect->getChildByTag(kCoinStartTag);
    // Without the button, or while it has no parent, the marker keeps the place the layout gave
    // it.
    if (start && mBtnFormation && mBtnFormation->getParent())
        start->setPosition(mBtnFormation->getParent()->convertToWorldSpace(mBtnFormation->getPosition()));

    // The sheet must be in the frame cache before a sprite can be created by frame name.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/programmable.plist");
    CCSprite* coin = CCSprite::createWithSpriteFrameName("ui__arena__icon_coin.png");
    if (!coin)
        return;
    coin->setAnchorPoint(ccp(1.0f, 0.5f));
    if (start)
        coin->setPosition(start->getPosition());
    effect->addChild(coin);

    // The city's HUD always holds the main form; without it the coin has
    // nowhere to go and does not show.
    CCNode* hudNode = getParent();
    CCNode* form = hudNode ? hudNode->getChildByTag(CityHud::kMainFormTag) : nullptr;
    CCNode* group = form ? form->getChildByTag(kCoinGroupTag) : nullptr;
    CCNode* figure = group ? group->getChildByTag(kCoinFigureTag) : nullptr;
    if (!figure) {
        onCoinArrived(coin);
        return;
    }
    // The figure's position is relative to its group, so the group converts it. The result is used
    // as a position inside the effect, which lines up only while the effect's space coincides with
    // the world's.
    const CCPoint target = group->convertToWorldSpace(figure->getPosition());
    // The easing rate of 0.7 makes the coin start fast and slow down: at half the time it has
    // covered about 0.62 of the way (0.5 to the power 0.7). The callback receives the node that
    // ran the action, which is the coin.
    coin->runAction(
        CCSequence::createWithTwoActions(CCEaseIn::create(CCMoveTo::create(kCoinFlightSeconds, target), 0.7f),
            CCCallFuncN::create(this, CC_CALLFUNCN_HANDLER(CMHouse::onCoinArrived))));
}

void CMHouse::onCoinArrived(CCNode* coin)
{
    if (coin)
        coin->setVisible(false);
}

void CMHouse::onCollectReply(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    if (step.succeeded()) {
        // The taxes' coin flies to the figure: nothing is collected again
        // or opened until it has arrived.
        flyCoin();
        holdWindowFor(this, kCoinFlightSeconds);
        const int gained = step.response()["data"]["coin"].intOrZero();
        JsonValue& coins = DatModule::sharedDatModule()->_userDataServer["user"]["coin"];
        // The gain is added to the stored amount: 500 held and 120 gained leave 620. A reply
        // without the figure adds 0.
        coins = JsonValue(coins.intOrZero() + gained);
        const std::string text = fillCount(getLocalizedString("item_hint_074"), gained);
        // The merge comes after the local addition and before refreshUserInfo, so the HUD reads
        // the data as both have left it.
        step.mergeBaseData();
        if (NUIHud* owner = hud()) {
            owner->showMessage(text);
            owner->refreshUserInfo();
        }
        removeLoadingOverlay(this);
    } else {
        showReplyError(step, "item_hint_075");
        removeLoadingOverlay(this);
    }
    step.takeNews();
}
