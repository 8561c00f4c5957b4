/*
 * Shows one samurai of another player, with figures, skills and equipment, from JSON data held by
 * the panel and not from the local player's records. That data must be in place before
 * showSamurai, which stores the key the other methods look up through record(). The equipment
 * slots are created in onSceneEnter, so showSamurai has to come after it for the icons to appear.
 * Tapping a slot opens or closes the equipment box, and the two kill buttons switch the skill area
 * between the samurai's skills and its combo skill. Closing brings the parent form back.
 */
#include "game/samurai/roster/MSamuriUserInfo.h"

#include "engine/base/CCPointExtension.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/ItemIcons.h"
#include "game/foundation/data/SamuraiFigures.h"
#include "game/foundation/data/TableLookups.h"
#include "game/samurai/shared/SamuraiPanels.h"
#include "game/ui/lists/HGDroppableMenuItemImage.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGUILayer.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoading.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;
using namespace samuraipanels;

namespace {

// The equipped item's icon among a slot item's children (its faces are
// children too).
constexpr int kIconTag = 50;

// The item of a strip slot: its tag-3 menu's tag-1 child.
HGDroppableMenuItemImage* slotItem(CCNode* slot)
{
    CCNode* menu = slot ? slot->getChildByTag(3) : nullptr;
    return dynamic_cast<HGDroppableMenuItemImage*>(menu ? menu->getChildByTag(1) : nullptr);
}

// An empty slot can come as a missing value, read as an empty string, or as "0".
bool isEquipped(const std::string& uuid)
{
    return !uuid.empty() && uuid != "0";
}

}  // namespace

PANEL_BINDINGS(MSamuriUserInfo, PanelBinding, PANEL_MEMBER(MSamuriUserInfo, m_pLabelLevel),
    PANEL_MEMBER(MSamuriUserInfo, m_pLabelExp), PANEL_MEMBER(MSamuriUserInfo, m_pLabelDefence),
    PANEL_MEMBER(MSamuriUserInfo, m_pLabelAtk), PANEL_MEMBER(MSamuriUserInfo, m_pLabelDef),
    PANEL_MEMBER(MSamuriUserInfo, m_pLabelHP), PANEL_MEMBER(MSamuriUserInfo, m_pLabelTrooper),
    PANEL_MEMBER(MSamuriUserInfo, m_pLabelSkill1), PANEL_MEMBER(MSamuriUserInfo, m_pLabelSkillDesc1),
    PANEL_MEMBER(MSamuriUserInfo, m_pLabelSkill2), PANEL_MEMBER(MSamuriUserInfo, m_pLabelSkillDesc2),
    PANEL_MEMBER(MSamuriUserInfo, m_pLabelSkill3), PANEL_MEMBER(MSamuriUserInfo, m_pLabelSkillDesc3),
    PANEL_MEMBER(MSamuriUserInfo, m_pLabelSkillTitle), PANEL_MEMBER(MSamuriUserInfo, m_pLabelName),
    PANEL_MEMBER(MSamuriUserInfo, m_pSpritePic), PANEL_MEMBER(MSamuriUserInfo, m_pNodeInfo),
    PANEL_MEMBER(MSamuriUserInfo, m_pSpriteRare), PANEL_MEMBER(MSamuriUserInfo, m_pSpriteRareBg),
    PANEL_MEMBER(MSamuriUserInfo, m_pLabelIntelligent), PANEL_MEMBER(MSamuriUserInfo, m_pLabelPower),
    PANEL_MEMBER(MSamuriUserInfo, m_pLabelAtkAdd), PANEL_MEMBER(MSamuriUserInfo, m_pLabelDefAdd),
    PANEL_MEMBER(MSamuriUserInfo, m_pLayerExp), PANEL_MEMBER(MSamuriUserInfo, m_pLayerHp),
    PANEL_MEMBER(MSamuriUserInfo, m_pLayerPicClipping), PANEL_MEMBER(MSamuriUserInfo, m_pSpriteCurrEquipIcon),
    PANEL_MEMBER(MSamuriUserInfo, m_pLabelCurrEquipName), PANEL_MEMBER(MSamuriUserInfo, m_pLabelCurrEquipLv),
    PANEL_MEMBER(MSamuriUserInfo, m_pLabelCurrEquipProp),
    PANEL_MEMBER(MSamuriUserInfo, m_pLabelCurrEquipDesc), PANEL_MEMBER(MSamuriUserInfo, m_pNodeCurrEquipProp),
    PANEL_MEMBER(MSamuriUserInfo, m_pLabelCurrEvolutionProp),
    PANEL_MEMBER(MSamuriUserInfo, m_pButtonKillRight), PANEL_MEMBER(MSamuriUserInfo, m_pButtonKillLeft),
    PANEL_MEMBER(MSamuriUserInfo, m_pHListEquip),
    PANEL_MENU(MSamuriUserInfo, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(MSamuriUserInfo, "onButtonKillLeft", onButtonKillLeft),
    PANEL_MENU(MSamuriUserInfo, "onButtonKillRight", onButtonKillRight))

MSamuriUserInfo* MSamuriUserInfo::create()
{
    return createPanelWithOwnInit<MSamuriUserInfo>();
}

// Clipping cuts the portrait and the equipment strip off at the edges of their layers.
void MSamuriUserInfo::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (m_pLayerPicClipping)
        m_pLayerPicClipping->setClippingEnabled(true);
    if (m_pHListEquip)
        m_pHListEquip->setClippingEnabled(true);
}

void MSamuriUserInfo::onSceneEnter()
{
    // The plain layer's entry: the panel claims no touches of its own.
    CCLayer::onSceneEnter();
    if (!m_pHListEquip)
        return;
    // The frames must be in the cache before frameNamed looks up the slot faces in the loop.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/samuri.plist");
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
    for (int i = 0; i < kSlots; ++i) {
        CCNode* slot = loadCCBPanel("menu_info_equip_item.ccbi", this, library, nullptr);
        // A failed load ends the loop and leaves fewer slots; the methods that look slots up by
        // tag skip the missing ones.
        if (!slot)
            return;
        // The tag is how showEquipments and onEquipSlotTapped find the slot again. Tags count from
        // 0 but the keys in "arm" from 1, so slot tag 2 belongs to "3".
        slot->setTag(i);
        if (HGDroppableMenuItemImage* item = slotItem(slot)) {
            item->setHandler(this, CC_MENU_HANDLER(MSamuriUserInfo::onEquipSlotTapped));
            item->setDraggable(nullptr);
        }
        setFrame(slot->getChildByTag(1), frameNamed(kSlotFrames[i]));
        m_pHListEquip->addItem(slot);
    }
}

// Returns a reference into m_samuraiData for the current m_samuraiKey, so the data must not be
// replaced while a caller still holds the result.
const JsonValue& MSamuriUserInfo::record() const
{
    return static_cast<const JsonValue&>(m_samuraiData)[m_samuraiKey];
}

// Names and descriptions are paired by position, so the two label lists must keep the same order.
SkillPage MSamuriUserInfo::skillPage() const
{
    return {m_pLabelSkillTitle, m_pButtonKillLeft, m_pButtonKillRight,
        {m_pLabelSkill1, m_pLabelSkill2, m_pLabelSkill3},
        {m_pLabelSkillDesc1, m_pLabelSkillDesc2, m_pLabelSkillDesc3}};
}

void MSamuriUserInfo::showSamurai(const std::string& key)
{
    // The equipment box may still show an item of the samurai viewed before, so it is hidden
    // first. The key must be stored before record() is called, as that reads it.
    showNode(m_pNodeCurrEquipProp, false);
    m_samuraiKey = key;
    const JsonValue& samurai = record();
    // The record is found by the samurai's own key, but its table row by "sid", which holds the
    // values used for name, rarity and skills.
    const JsonValue& row = rowOf(samuraiRows(), samurai["sid"].stringOrEmpty());
    // The crest in use is the first the other player's data names.
    CrestBonus bonus;
    const JsonValue& family = m_familyData;
    // The emptiness test protects begin(), which must not be dereferenced on an empty object.
    // Without a crest the bonus keeps its initial values.
    if (family.holdsObject() && !family.objectOrEmpty().empty())
        bonus = crestBonusOf(family.objectOrEmpty().begin()->second);

    setLabel(m_pLabelName, localized(row, "Name"));
    const int level = samurai["lv"].intOrZero();
    setLabel(m_pLabelLevel, std::to_string(level));
    setLabel(m_pLabelDefence, std::to_string(samurai["led"].intOrZero()));
    setLabel(m_pLabelPower, std::to_string(samurai["pow"].intOrZero()));
    setLabel(m_pLabelIntelligent, std::to_string(samurai["int"].intOrZero()));
    const int hp = samurai["hp"].intOrZero();
    // The crest raises the maximum but not the current value: 900 of 1000 with a bonus of 50 shows
    // "900/1050". The bars below receive the same sum, so label and bar agree.
    const int maxHp = samurai["mhp"].intOrZero() + bonus.hp;
    setLabel(m_pLabelHP, std::to_string(hp) + "/" + std::to_string(maxHp));

    sizeDetailBars(m_pLayerHp, m_pLayerExp, hp, maxHp, row, level, samurai["exp"].intOrZero());
    setFrame(m_pSpritePic, frameOfFile(portraitPath(samurai["sid"].stringOrEmpty())));
    // Loaded before the rarity background and badge are looked up by frame name.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/programmable_info.plist");
    const std::string rare = row["Rare"].stringOrEmpty();
    RarityFrames frames = rarityFrames(rare);
    // Another player's badges are always the simplified ones.
    if (rare == "9")
        frames.badge = "ui__info__rare9_sc.png";
    else if (!(rare.size() == 1 && rare[0] >= '1' && rare[0] <= '5'))
        frames.badge = "ui__info__rare99_sc.png";
    setFrame(m_pSpriteRareBg, frameNamed(frames.background));
    setFrame(m_pSpriteRare, frameNamed(frames.badge));

    showSkillPage(skillPage(), row, level);

    const int troopAttack = getTroopBaseAtk(samurai);
    const int troopDefence = getTroopBaseDef(samurai);
    setLabel(m_pLabelAtk, std::to_string(troopAttack));
    setLabel(m_pLabelDef, std::to_string(troopDefence));
    // The bracketed figure is a total, not an increase. With 120 from the troop, 300 from
    // getAtkWithoutTroop and a bonus of 20, the labels read "120" and "(440)". Defence is put
    // together the same way.
    setLabel(
        m_pLabelAtkAdd, "(" + std::to_string(bonus.attack + troopAttack + getAtkWithoutTroop(samurai)) + ")");
    setLabel(m_pLabelDefAdd,
        "(" + std::to_string(bonus.defence + troopDefence + getDefWithoutTroop(samurai)) + ")");
    const JsonValue& soldiers = DatModule::sharedDatModule()->_soldierBase;
    setLabel(
        m_pLabelTrooper, localized(rowOf(soldiers["base"]["base"], samurai["tid"].stringOrEmpty()), "Name"));
    showEquipments();
}

// Can run again for another samurai: the old icon is removed before the slot is tested, so a slot
// that is now empty does not keep it. Removing by kIconTag spares the item's faces, which are
// children too. An icon that cannot be created leaves the slot bare.
void MSamuriUserInfo::showEquipments()
{
    CCNode* slots = m_pHListEquip ? m_pHListEquip->getContainer() : nullptr;
    if (!slots)
        return;
    const JsonValue& arm = record()["arm"];
    for (int n = 1; n <= kSlots; ++n) {
        HGDroppableMenuItemImage* item = slotItem(slots->getChildByTag(n - 1));
        if (!item)
            continue;
        item->setDraggable(nullptr);
        item->removeChildByTag(kIconTag, true);
        const std::string uuid = arm[std::to_string(n)].stringOrEmpty();
        if (!isEquipped(uuid))
            continue;
        if (CCSprite* icon = createOwnedItemIcon(m_itemData, uuid)) {
            const CCSize size = item->getContentSize();
            icon->setPosition(ccp(size.width / 2, size.height / 2));
            item->addChild(icon, 1, kIconTag);
        }
    }
}

// While the box is open, a tap on any slot just closes it, so seeing another item takes a second
// tap. Otherwise the sender is compared with each slot's item to find the slot, and an empty slot
// opens nothing.
void MSamuriUserInfo::onEquipSlotTapped(CCObject* sender)
{
    if (m_pNodeCurrEquipProp && m_pNodeCurrEquipProp->isVisible()) {
        m_pNodeCurrEquipProp->setVisible(false);
        return;
    }
    CCNode* slots = m_pHListEquip ? m_pHListEquip->getContainer() : nullptr;
    for (int i = 0; slots && i < kSlots; ++i) {
        CCNode* slot = slots->getChildByTag(i);
        if (!slot || slotItem(slot) != sender)
            continue;
        const std::string uuid = record()["arm"][std::to_string(slot->getTag() + 1)].stringOrEmpty();
        if (isEquipped(uuid))
            showEquipDetail(uuid);
        return;
    }
}

// Text and icon both come from m_itemData under the same uuid. The icon is created just when there
// is a sprite to take it.
void MSamuriUserInfo::showEquipDetail(const std::string& uuid)
{
    m_equipUuid = uuid;
    showEquipmentBox({m_pNodeCurrEquipProp, m_pLabelCurrEquipName, m_pLabelCurrEquipLv, m_pLabelCurrEquipProp,
                         m_pLabelCurrEvolutionProp, m_pLabelCurrEquipDesc, m_pSpriteCurrEquipIcon},
        itemLook(static_cast<const JsonValue&>(m_itemData)[uuid]),
        m_pSpriteCurrEquipIcon ? createOwnedItemIcon(m_itemData, uuid) : nullptr);
}

// When the record has no "sid", the key itself is used to find the table row. Whether the combo is
// active is judged from the formation and samurai data held by the panel, not from the local
// player's.
void MSamuriUserInfo::onButtonKillRight(CCObject*)
{
    const std::string sid = record()["sid"].stringOrEmpty();
    const JsonValue& row = rowOf(samuraiRows(), sid.empty() ? m_samuraiKey : sid);
    showComboSkill(skillPage(), row, comboActive(m_samuraiKey, row, m_corpData, m_samuraiData));
}

// Finds the row as onButtonKillRight does. Without a "sid" there is no level to rely on, so the
// skills are shown as for level 1; otherwise the record's "lv" is used.
void MSamuriUserInfo::onButtonKillLeft(CCObject*)
{
    const std::string sid = record()["sid"].stringOrEmpty();
    const JsonValue& row = rowOf(samuraiRows(), sid.empty() ? m_samuraiKey : sid);
    backToSkills(skillPage(), row, sid.empty() ? 1 : record()["lv"].intOrZero());
}

void MSamuriUserInfo::onButtonCloseForm(CCObject*)
{
    // The parent form is made visible before the removal, which can destroy this panel and its
    // pointer to the form. With no form set, the panel simply goes.
    playClickSound();
    if (CCNode* form = m_pParentForm.get())
        form->setVisible(true);
    removeFromParentAndCleanup(true);
}
