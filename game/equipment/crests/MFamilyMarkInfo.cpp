/*
 * Shows one row of a crest list in detail and lets the player step to its neighbours. The opener
 * hands over the rows and an index through setRows(); from then on a timer started at load time
 * calls refresh() once a second, which redraws everything from m_rows, m_index and the player's
 * current data. The step buttons only move m_index, so their effect appears at the next tick. The
 * panel expects its list as a sibling with tag 1000, shows it again on closing and has it refresh
 * its indicators on leaving the scene.
 */
#include "game/equipment/crests/MFamilyMarkInfo.h"

#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControlButton.h"
#include "game/equipment/crests/FamilyMarkPanels.h"
#include "game/equipment/crests/FamilyMarkRecords.h"
#include "game/equipment/shared/ItemRecords.h"
#include "game/equipment/shared/ListViews.h"
#include "game/foundation/data/PlayerChecks.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/ProgressBar.h"

using namespace engine;
using namespace engine::extension;
using itemrecords::localized;
using itemrecords::player;
using JsonBox::JsonValue;
using namespace familymarkpanels;

PANEL_BINDINGS(MFamilyMarkInfo, PanelBinding, PANEL_MEMBER(MFamilyMarkInfo, m_pMarkIconNode),
    PANEL_MEMBER(MFamilyMarkInfo, m_pLabelName), PANEL_MEMBER(MFamilyMarkInfo, m_pLabelDesc),
    PANEL_MEMBER(MFamilyMarkInfo, m_pLabelName1), PANEL_MEMBER(MFamilyMarkInfo, m_pLabelLevel),
    PANEL_MEMBER(MFamilyMarkInfo, m_pSpriteExpBg), PANEL_MEMBER(MFamilyMarkInfo, m_pSpriteExp),
    PANEL_MEMBER(MFamilyMarkInfo, m_pLabelProgress), PANEL_MEMBER(MFamilyMarkInfo, m_pLabelBase),
    PANEL_MEMBER(MFamilyMarkInfo, m_pLabelSkill1Name), PANEL_MEMBER(MFamilyMarkInfo, m_pLabelSkill1Desc),
    PANEL_MEMBER(MFamilyMarkInfo, m_pLabelSkill2Name), PANEL_MEMBER(MFamilyMarkInfo, m_pLabelSkill2Desc),
    PANEL_MEMBER(MFamilyMarkInfo, m_pSamuriListNode), PANEL_MEMBER(MFamilyMarkInfo, m_pButtonNext),
    PANEL_MEMBER(MFamilyMarkInfo, m_pButtonPrevious),
    PANEL_MENU(MFamilyMarkInfo, "onButtonCloseForm", onButtonCloseForm),
    PANEL_CONTROL(MFamilyMarkInfo, "onButtonNext", onButtonNext),
    PANEL_CONTROL(MFamilyMarkInfo, "onButtonPrevious", onButtonPrevious))

MFamilyMarkInfo* MFamilyMarkInfo::create()
{
    return createPanelWithOwnInit<MFamilyMarkInfo>();
}

void MFamilyMarkInfo::onSceneEnter()
{
    CCLayer::onSceneEnter();
}

void MFamilyMarkInfo::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    askFirst(m_pButtonNext);
    askFirst(m_pButtonPrevious);
    // The timer starts before setRows() has been called. Until then m_index is -1 and refresh()
    // stops at its range test, so no row is read too early.
    scheduleTimer(CC_TIMER_HANDLER(MFamilyMarkInfo::refresh), 1.0f);
}

void MFamilyMarkInfo::setRows(const JsonValue& rows, int index)
{
    m_rows = rows;
    m_index = index;
}

// The list is searched for among the siblings by tag 1000 and then checked by type. A missing
// child or one of another type both give false, since dynamic_cast turns null into null.
bool MFamilyMarkInfo::underList() const
{
    CCNode* parent = getParent();
    return parent && dynamic_cast<FamilyMarkListView*>(parent->getChildByTag(1000));
}

void MFamilyMarkInfo::refresh(float)
{
    const JsonValue& rows = m_rows;
    const int count = static_cast<int>(rows.arrayOrEmpty().size());
    // From the second row on, next is visible only while another row follows: with 5 rows, index 3
    // shows it (3 < 4) and index 4 hides it. Previous is hidden at index 0 and at the initial -1.
    if (m_index < 1) {
        showNode(m_pButtonNext, true);
        showNode(m_pButtonPrevious, false);
    } else {
        showNode(m_pButtonNext, m_index < count - 1);
        showNode(m_pButtonPrevious, true);
    }
    // Outside the rows nothing is redrawn, and the labels keep what they last showed.
    if (m_index < 0 || m_index >= count || !rows.holdsArray())
        return;
    const JsonValue& row = rows[static_cast<size_t>(m_index)];
    const std::string kind = row["family_mark_id"].stringOrEmpty();
    const int level = row["level"].intOrZero();
    const int experience = row["exp"].intOrZero();
    const JsonValue& kindOfRow = kindRow(kind);
    // Names and placed flags share one order, and the same index is also the tag of the label in
    // the samurai node.
    std::string names[3];
    getFamilyMarkSamuraiNames(kind, names[0], names[1], names[2]);
    bool placed[3] = {false, false, false};
    checkFamilyMarkSamurai(kind, placed[0], placed[1], placed[2]);
    std::string description, skill1Name, skill1Desc, skill2Name, skill2Desc;
    getFamilyMarkLevelInfo(kind, level, description, skill1Name, skill1Desc, skill2Name, skill2Desc);

    if (m_pMarkIconNode) {
        showPicture(m_pMarkIconNode->getChildByTag(1), getFamilyMarkImage(kind, level));
        const std::string inUse = player()["use_family_mark"].stringOrEmpty();
        bool holds = inUse.empty();
        // A row can stand for several crests, so every key in its sid array is compared with the
        // one in use.
        for (const JsonValue& key : row["sid"].arrayOrEmpty())
            holds = holds || key.stringOrEmpty() == inUse;
        showNode(m_pMarkIconNode->getChildByTag(2), holds);
    }
    setLabel(m_pLabelName, localized(kindOfRow, "name"));
    setLabel(m_pLabelDesc, localized(kindOfRow, "markdesc"));
    setLabel(m_pLabelName1, localized(kindOfRow, "name1"));
    setLabel(m_pLabelLevel, std::to_string(level));
    ProgressBar::putInto(m_pSpriteExp, m_pSpriteExpBg, familyMarkProgressPercent(level, experience));
    setLabel(m_pLabelProgress, familyMarkProgressText(level, experience));
    setLabel(m_pLabelBase, description);
    setLabel(m_pLabelSkill1Name, skill1Name);
    setLabel(m_pLabelSkill1Desc, skill1Desc);
    setLabel(m_pLabelSkill2Name, skill2Name);
    setLabel(m_pLabelSkill2Desc, skill2Desc);
    for (int i = 0; i < 3 && m_pSamuriListNode; ++i) {
        // Colour and text are set on a CCLabelTTF, so a child of another type is skipped. Black
        // marks a samurai that is placed, mid grey one that is not.
        CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(m_pSamuriListNode->getChildByTag(i));
        if (!label)
            continue;
        label->setColor(placed[i] ? ccc3(0, 0, 0) : ccc3(128, 128, 128));
        label->setString(names[i].c_str());
    }
}

// Steps only while the list is still beside the panel; without it the index stays where it is.
void MFamilyMarkInfo::onButtonNext(CCObject*, unsigned int)
{
    if (underList())
        ++m_index;
}

void MFamilyMarkInfo::onButtonPrevious(CCObject*, unsigned int)
{
    if (underList())
        --m_index;
}

void MFamilyMarkInfo::onButtonCloseForm(CCObject*)
{
    playClickSound();
    // MFamilyMarkList hides itself when it opens this panel, so it must be made visible again
    // here. This comes before the removal because the list is reached through getParent().
    if (underList())
        getParent()->getChildByTag(1000)->setVisible(true);
    removeFromParentAndCleanup(true);
}

void MFamilyMarkInfo::onSceneExit()
{
    CCLayer::onSceneExit();
    removeAllChildrenWithCleanup(true);
    dropUnusedPictures();
    CCNode* parent = getParent();
    // In MFamilyMarkList this call also disables the info and serve buttons, so the list comes
    // back with both switched off.
    if (FamilyMarkListView* list =
            parent ? dynamic_cast<FamilyMarkListView*>(parent->getChildByTag(1000)) : nullptr)
        list->refreshOrderIndicators();
}
