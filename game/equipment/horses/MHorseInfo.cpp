/*
 * Shows one horse in detail and steps through its neighbours in the list that waits under the
 * panel. The list is looked up through the parent when needed and not stored, and its row nodes
 * supply the order. Both step buttons find the row of m_uuid and pass the neighbour's uuid to
 * showHorse, which redraws the panel in place. Closing makes the list visible again, and leaving
 * the scene frees unused images before the list is refreshed.
 */
#include "game/equipment/horses/MHorseInfo.h"

#include "engine/base/CCArray.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/render/CCTextureCache.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControlButton.h"
#include "game/equipment/shared/ItemRecords.h"
#include "game/equipment/shared/ListViews.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/device/SndModule.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelHelpers.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;
using namespace itemrecords;

namespace {

// Marks the stars that showHorse adds, so that the next call can find and remove them.
constexpr int kStarTag = 4242;

// Reads the uuid that a row carries as its user object. A null array, an index past the end or a
// user object of another type gives "".
std::string uuidAt(CCArray* rows, unsigned int index)
{
    CCNode* row = rows && index < rows->count() ? static_cast<CCNode*>(rows->objectAtIndex(index)) : nullptr;
    CCString* text = row ? dynamic_cast<CCString*>(row->getUserObject()) : nullptr;
    return text ? std::string(text->getCString()) : std::string();
}

// The rows are the children of the list's container, in child order; null when there is no list.
CCArray* rowsOf(HorseListView* list)
{
    return list && list->getList() ? list->getList()->getContainer()->getChildren() : nullptr;
}

}  // namespace

PANEL_BINDINGS(MHorseInfo, PanelBinding, PANEL_MEMBER(MHorseInfo, m_pSpritePic),
    PANEL_MEMBER(MHorseInfo, m_pSpriteRareBg), PANEL_MEMBER(MHorseInfo, m_pLabelSkill),
    PANEL_MEMBER(MHorseInfo, m_pLabelSkillDesc), PANEL_MEMBER(MHorseInfo, m_pLabelHistory),
    PANEL_MEMBER(MHorseInfo, m_pButtonNext), PANEL_MEMBER(MHorseInfo, m_pButtonPrevious),
    PANEL_MENU(MHorseInfo, "onButtonCloseForm", onButtonCloseForm),
    PANEL_CONTROL(MHorseInfo, "onButtonNext", onButtonNext),
    PANEL_CONTROL(MHorseInfo, "onButtonPrevious", onButtonPrevious))

MHorseInfo* MHorseInfo::create()
{
    return createPanelWithOwnInit<MHorseInfo>();
}

void MHorseInfo::onSceneEnter()
{
    CCLayer::onSceneEnter();
}

void MHorseInfo::onSceneExit()
{
    CCLayer::onSceneExit();
    // The children go first so that they no longer hold their images. Frames are purged before
    // textures because a cached frame keeps its texture in use.
    removeAllChildrenWithCleanup(true);
    CCSpriteFrameCache::sharedSpriteFrameCache()->removeUnusedSpriteFrames();
    CCTextureCache::sharedTextureCache()->removeUnusedTextures();
    if (HorseListView* list = horseList())
        list->refreshList();
}

void MHorseInfo::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    raisePriority(m_pButtonNext);
    raisePriority(m_pButtonPrevious);
}

HorseListView* MHorseInfo::horseList() const
{
    CCNode* parent = getParent();
    return parent ? dynamic_cast<HorseListView*>(parent->getChildByTag(1000)) : nullptr;
}

// Fills the whole panel for one horse. It is called again for each step, so whatever an earlier
// horse left behind has to be replaced or removed.
void MHorseInfo::showHorse(const std::string& uuid)
{
    m_uuid = uuid;
    const JsonValue horse = item(uuid);
    const std::string id = horse["iid"].stringOrEmpty();
    const JsonValue& row = itemRow(id);
    const JsonValue& equip = row["equip"];

    setLabel(m_pLabelHistory, localized(row, "itemdesc"));
    if (m_pSpritePic) {
        // If the picture can't be created, the sprite keeps the one it had.
        if (CCSprite* picture = CCSprite::create(getDownloadPath("item/ho" + id + ".png").c_str()))
            m_pSpritePic->setDisplayFrame(picture->displayFrame());
    }
    // Loaded before the frames are asked for by name below.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/programmable_info.plist");

    if (m_pSpritePic) {
        // Removed even if the new horse has no stars, or those of the previous horse would remain.
        m_pSpritePic->removeChildByTag(kStarTag, true);
        const int promotion = horse["promotion"].intOrZero();
        // Promotion 2 picks "ui__samuri_star_big_2.png"; 0 shows no stars.
        CCSpriteFrame* star = promotion >= 1
            ? frameNamed("ui__samuri_star_big_" + std::to_string(promotion) + ".png")
            : nullptr;
        if (star) {
            CCSprite* stars = CCSprite::createWithSpriteFrame(star);
            const CCSize size = m_pSpritePic->getContentSize();
            stars->setPosition(ccp(size.width / 2, size.height / 2));
            m_pSpritePic->addChild(stars, 100, kStarTag);
        }
    }

    const std::string rare = equip["rare"].stringOrEmpty();
    // A rarity outside 1 to 4 gets the background of rarity 1, so the frame name stays within the
    // known set.
    const bool known = rare == "1" || rare == "2" || rare == "3" || rare == "4";
    setFrame(m_pSpriteRareBg, frameNamed("horse_info_bg_rare" + (known ? rare : std::string("1")) + ".png"));

    // A skill id the skill table lacks reads as empty texts.
    const std::string skill = equip["Skill"].stringOrEmpty();
    // The text "0" stands for no skill and hides both labels.
    const bool hasSkill = skill != "0";
    showNode(m_pLabelSkill, hasSkill);
    showNode(m_pLabelSkillDesc, hasSkill);
    if (hasSkill) {
        const JsonValue& skillRowOfHorse = skillRow(skill);
        setLabel(m_pLabelSkill, localized(skillRowOfHorse, "SkillName"));
        setLabel(m_pLabelSkillDesc, localized(skillRowOfHorse, "SkillDesc"));
        if (m_pLabelSkill)
            m_pLabelSkill->setColor(ccc3(0, 0, 0));
        if (m_pLabelSkillDesc)
            m_pLabelSkillDesc->setColor(ccc3(0, 0, 0));
    }

    CCArray* rows = rowsOf(horseList());
    // Guards the count() - 1 below, which would wrap round on an empty list because the count is
    // unsigned.
    const bool listed = rows && rows->count() > 0;
    // The first row has no previous and the last no next, so a list of one horse hides both
    // buttons.
    showNode(m_pButtonPrevious, listed && uuid != uuidAt(rows, 0));
    showNode(m_pButtonNext, listed && uuid != uuidAt(rows, rows->count() - 1));
}

void MHorseInfo::onButtonCloseForm(CCObject*)
{
    SndModule::sharedSndModule()->playEffect("sfx_click");
    // Done before the removal, since the list is reached through this panel's parent. The cast
    // copes with a null list.
    if (CCNode* list = dynamic_cast<CCNode*>(horseList()))
        list->setVisible(true);
    removeFromParentAndCleanup(true);
}

void MHorseInfo::onButtonNext(CCObject*, unsigned int)
{
    CCArray* rows = rowsOf(horseList());
    if (!rows)
        return;
    // Comparing i + 1 with the count avoids subtracting from an unsigned zero and stops before the
    // last row, which has no successor. With rows a, b, c and b shown, i = 1 matches and c is
    // shown.
    for (unsigned int i = 0; i + 1 < rows->count(); ++i) {
        if (uuidAt(rows, i) == m_uuid) {
            showHorse(uuidAt(rows, i + 1));
            return;
        }
    }
}

void MHorseInfo::onButtonPrevious(CCObject*, unsigned int)
{
    CCArray* rows = rowsOf(horseList());
    if (!rows)
        return;
    for (unsigned int i = 0; i + 1 < rows->count(); ++i) {
        // Looks one row ahead and shows the row before the match: with rows a, b, c and b shown, i
        // = 0 matches and a is shown. The first row is not matched, so nothing happens there.
        if (uuidAt(rows, i + 1) == m_uuid) {
            showHorse(uuidAt(rows, i));
            return;
        }
    }
}
