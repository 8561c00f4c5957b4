/*
 * Shows what a battle brought as one or two pages in a single panel. showBattleRewards reads the
 * reward from _battleData, fills the first page and then empties that data, so the same battle
 * can't be shown twice. Each close tap goes through onButtonCloseDetail, which turns to the score
 * page if one is due and otherwise removes the panel after a delay.
 */
#include "game/arena/modes/CMArenaRewards.h"

#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCPointExtension.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "game/arena/shared/ArenaRows.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/SndModule.h"
#include "game/ui/actions/CCRemove.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/text/TextColours.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

int scoreBonus()
{
    return arenaInt(arenaPlayer()["arena"]["score_bonus"]);
}

}  // namespace

PANEL_BINDINGS(CMArenaRewards, PanelBinding, PANEL_MEMBER(CMArenaRewards, m_pNodeAlert),
    PANEL_MEMBER(CMArenaRewards, m_pItemNode), PANEL_MEMBER(CMArenaRewards, m_pItemFrame),
    PANEL_MEMBER(CMArenaRewards, m_pLabelAlertTitle), PANEL_MEMBER(CMArenaRewards, m_pLabelItemName),
    PANEL_MEMBER(CMArenaRewards, m_pLabelItemNum), PANEL_MEMBER(CMArenaRewards, m_pLabelGetScore),
    PANEL_MENU(CMArenaRewards, "onButtonCloseDetail", onButtonCloseDetail))

CMArenaRewards* CMArenaRewards::create()
{
    return createPanelWithOwnInit<CMArenaRewards>();
}

bool CMArenaRewards::init()
{
    return CCLayer::init();
}

void CMArenaRewards::showBattleRewards(const JsonValue&)
{
    DatModule* data = DatModule::sharedDatModule();
    // A copy: the entry is forgotten below, with the battle it came from.
    const JsonValue rewards = static_cast<const JsonValue&>(data->_battleData)["base"]["rewards"];
    // Without an item id there is no reward: the method ends before the alert is shown, and
    // _battleData is kept as it is.
    if (rewards["iid"].holdsNull())
        return;
    const int iid = arenaInt(rewards["iid"]);
    const int num = arenaInt(rewards["num"]);
    // League score has no item page; any other reward shows its item first,
    // then the score page when the win brought a score bonus.
    m_nPageCount = 1;
    // The count of 2 is an upper limit: the second page still needs a score bonus of at least 1,
    // which is checked when the first is closed.
    if (iid != kScoreRewardId) {
        m_nPageCount = 2;
        fillItemPage(iid, num);
    }
    // The text is set now for either page, since showScorePage just makes the label visible.
    const int bonus = scoreBonus();
    if (m_pLabelGetScore)
        m_pLabelGetScore->setString((
            getLocalizedString("item_hint_014") + std::to_string(bonus) + getLocalizedString("item_hint_016"))
                                        .c_str());
    // League score with a bonus opens on the score page at once, title hidden. In the other cases
    // the label is hidden, for an item reward until the first close.
    if (iid == kScoreRewardId && bonus >= 1)
        showScorePage(true);
    else
        showNode(m_pLabelGetScore, false);
    showNode(m_pNodeAlert, true);
    data->_battleData = JsonValue();
    SndModule::sharedSndModule()->playEffect("update");
}

void CMArenaRewards::fillItemPage(int iid, int num)
{
    const JsonValue* row = getRowById(
        static_cast<const JsonValue&>(DatModule::sharedDatModule()->_itemBase)["base"]["base"], iid);
    // An id that is not in the item table leaves icon, name and number as they are in the panel.
    if (!row)
        return;
    // Used twice: as text to pick the frame, and as a number to colour the name, where an empty
    // text becomes 0.
    const std::string rarity = (*row)["equip"]["rare"].stringOrEmpty();
    CCSprite* frame = arenaRarityFrame(rarity);
    if (CCSprite* icon = arenaItemIcon(*row)) {
        // Puts the icon's lower left corner on the frame's, as a child's default position is (0,
        // 0).
        icon->setAnchorPoint(ccp(0, 0));
        frame->addChild(icon);
    }
    if (m_pItemNode) {
        const CCSize size = m_pItemNode->getContentSize();
        // Centres the frame in its node: a node of 80 by 80 places it at (40, 40).
        frame->setPosition(ccp(size.width / 2, size.height / 2));
        m_pItemNode->addChild(frame);
    }
    if (m_pLabelItemName) {
        m_pLabelItemName->setString(
            (*row)["name" + DatModule::sharedDatModule()->getLanguageSuffix()].stringOrEmpty().c_str());
        paintByRarity(m_pLabelItemName, std::atoi(rarity.c_str()),
            m_pItemFrame ? m_pItemFrame->getChildByTag(kNamePlateTag) : nullptr);
    }
    if (m_pLabelItemNum)
        m_pLabelItemNum->setString(("x " + std::to_string(num)).c_str());
}

void CMArenaRewards::showScorePage(bool hideTitle)
{
    showNode(m_pItemNode, false);
    showNode(m_pItemFrame, false);
    if (hideTitle)
        showNode(m_pLabelAlertTitle, false);
    showNode(m_pLabelItemName, false);
    showNode(m_pLabelItemNum, false);
    showNode(m_pLabelGetScore, true);
}

void CMArenaRewards::onButtonCloseDetail(CCObject*)
{
    playClickSound();
    ++m_nPage;
    // With the page counter at 0 and an item reward, the first tap makes it 1, below 2, and a
    // bonus turns to the score page; the second makes it 2 and closes. A league reward has one
    // page, so its first tap closes.
    if (m_nPage < m_nPageCount && scoreBonus() >= 1) {
        showScorePage(false);
        return;
    }
    // The closing nullptr is required: it marks the end of the action list for CCSequence::create.
    runAction(CCSequence::create(CCDelayTime::create(kCloseDelay), CCRemove::create(), nullptr));
}
