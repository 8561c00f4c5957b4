/*
 * Fills the five day cells once the layout has loaded, without sending any request. For each day
 * it joins the player's login count, the day's row of the gift table and the item row that the
 * gift names. The parts of one day sit under separate holders but share the day number as their
 * tag, so one loop reaches them all. Closing starts the next entry dialog and then removes the
 * panel.
 */
#include "game/rewards/CMDailyBonus.h"

#include <string>

#include "engine/base/CCPointExtension.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/rewards/RewardsPanels.h"
#include "game/ui/links/CityLink.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;
using namespace rewardspanels;

PANEL_BINDINGS(CMDailyBonus, PanelBinding, PANEL_MEMBER(CMDailyBonus, m_pMenu),
    PANEL_MEMBER(CMDailyBonus, m_pNodeSelected), PANEL_MEMBER(CMDailyBonus, m_pNodeToday),
    PANEL_MEMBER(CMDailyBonus, m_pNodeLabel), PANEL_MEMBER(CMDailyBonus, m_pNodeNum),
    PANEL_MEMBER(CMDailyBonus, m_pMenuItemConfirm), PANEL_MENU(CMDailyBonus, "onDoNothing", onDoNothing),
    PANEL_MENU(CMDailyBonus, "onButtonCloseForm", onButtonCloseForm))

CMDailyBonus* CMDailyBonus::create()
{
    return createPanelWithoutInit<CMDailyBonus>();
}

void CMDailyBonus::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    const int today = playerData()["series_login_days"].intOrZero();
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    // The sheet is loaded before the loop, which looks its frames up by name.
    frames->addSpriteFramesWithFile("ui/programmable.plist");
    const JsonValue& days =
        static_cast<const JsonValue&>(DatModule::sharedDatModule()->_giftDaily)["base"]["base"];
    for (int day = 1; day <= kDays; ++day) {
        // With a count of 3, days 1 and 2 are marked received, 3 is today, and 4 and 5 are
        // disabled. A count of 0 disables all five; above 5 all are received and none is today.
        showNode(childOf(m_pNodeSelected, day), day < today);
        showNode(childOf(m_pNodeToday, day), day == today);
        CCMenuItem* item = dynamic_cast<CCMenuItem*>(childOf(m_pMenu, day));
        if (!item)
            continue;
        const JsonValue* row = getRowById(days, day);
        // A day missing from the table reads from the shared null value, so its texts come out
        // empty instead of the loop failing.
        const JsonValue& reward = row ? *row : sharedNullValue();
        const JsonValue& base = itemRow(textOf(reward["itemid"]));
        const std::string frameName = "item___rare" + base["equip"]["rare"].stringOrEmpty() + ".png";
        // An item without a rarity gives "item___rare.png"; a name the cache lacks falls back to
        // the rare0 frame.
        CCSprite* frame = frames->spriteFrameByName(frameName.c_str())
            ? CCSprite::createWithSpriteFrameName(frameName.c_str())
            : CCSprite::createWithSpriteFrameName("item___rare0.png");
        setLabel(childOf(m_pNodeLabel, day), localized(base, "name"));
        setLabel(childOf(m_pNodeNum, day), textOf(reward["count"]));
        if (frame) {
            if (CCSprite* icon = itemPicture(base["image"]["imageicon"].stringOrEmpty())) {
                icon->setAnchorPoint(ccp(0, 0));
                frame->addChild(icon);
            }
            const CCSize size = item->getContentSize();
            frame->setPosition(ccp(size.width / 2, size.height / 2));
            item->addChild(frame);
        }
        if (today < day)
            item->setEnabled(false);
    }
}

void CMDailyBonus::onDoNothing(CCObject*)
{ }

void CMDailyBonus::onButtonCloseForm(CCObject*)
{
    playClickSound();
    // The parent has to be read before the removal, which detaches the panel from it.
    CityLinks::get().showNextEntryDialog(getParent());
    removeFromParentAndCleanup(true);
}
