/*
 * Fills the book of crests and the detail panel opened from it. On entering the scene the book
 * walks the crest table, adds one empty placeholder for every two rows and writes the collected
 * total. Each placeholder calls back to buildCrestColumn(), which finds its rows from the start
 * index stored as the placeholder's user object. Crest buttons carry their id the same way, so a
 * tap leads through onCrestSelected() to a detail panel that showCrest() fills. Whether a crest is
 * collected is looked up in the player's family_collect each time and not stored in the panel.
 */
#include "game/equipment/crests/MFamilyMarkIllustration.h"

#include <cstdlib>

#include "engine/base/CCString.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/equipment/crests/FamilyMarkPanels.h"
#include "game/equipment/shared/ItemRecords.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/PlayerChecks.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGListNode.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/PanelOver.h"

using namespace engine;
using namespace engine::extension;
using itemrecords::frameNamed;
using itemrecords::localized;
using itemrecords::player;
using itemrecords::setFrame;
using JsonBox::JsonValue;
using namespace familymarkpanels;

namespace {

const char kIllustrationCellFile[] = "menu_family_mark_illustration_item.ccbi";

// The cast selects the const operator[], so looking up a missing key cannot add it to the shared
// table. The result is a reference into that table, not a copy.
const JsonValue& crestRows()
{
    return static_cast<const JsonValue&>(DatModule::sharedDatModule()->_markList)["base"]["mark"];
}

// Accepts either spelling of the key: "id" wins when it holds a string, otherwise "ID" is read. A
// row with neither gives an empty string.
std::string idOf(const JsonValue& row)
{
    return row["id"].holdsString() ? row["id"].stringOrEmpty() : row["ID"].stringOrEmpty();
}

// A non-null entry is enough. Its "num" field, which showCrest() prints, is not looked at here.
bool collected(const std::string& id)
{
    return !player()["family_collect"][id].holdsNull();
}

}  // namespace

PANEL_BINDINGS(MFamilyMarkIllustration, PanelBinding, PANEL_MEMBER(MFamilyMarkIllustration, m_pHListItems),
    PANEL_MEMBER(MFamilyMarkIllustration, m_pLabelStatistics),
    PANEL_MENU(MFamilyMarkIllustration, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(MFamilyMarkIllustration, "onDoNothing", onDoNothing))

MFamilyMarkIllustration* MFamilyMarkIllustration::create()
{
    return createPanelWithLayerInit<MFamilyMarkIllustration>();
}

void MFamilyMarkIllustration::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (m_pHListItems)
        m_pHListItems->setClippingEnabled(true);
}

void MFamilyMarkIllustration::onSceneEnter()
{
    CCLayer::onSceneEnter();
    const JsonBox::JsonArray& rows = crestRows().arrayOrEmpty();
    // One cell is loaded just to learn its size, so that the placeholders can take up their space
    // before they have content. If the cell fails to load, they get the size 0 by 0.
    CCNode* sample = m_pHListItems ? loadCCBPanel(kIllustrationCellFile, this, library(), nullptr) : nullptr;
    const CCSize size = sample ? sample->getContentSize() : CCSize(0, 0);
    if (sample)
        sample->cleanup();
    int count = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        // Even indexes start a new column: 5 rows give placeholders at i = 0, 2 and 4 with the
        // tags 0, 1 and 2. The start index travels as text in the user object, and
        // buildCrestColumn() turns it back into a number.
        if (i % 2 == 0 && m_pHListItems) {
            HGListNode* placeholder = HGListNode::create();
            placeholder->setContentSize(size);
            placeholder->setShowCallback(
                this, CC_CALLFUNCN_HANDLER(MFamilyMarkIllustration::buildCrestColumn));
            placeholder->setUserObject(CCString::create(std::to_string(i)));
            placeholder->setTag(static_cast<int>(i / 2));
            m_pHListItems->addItem(placeholder);
        }
        // The count goes over the table's rows and not over family_collect, so an entry there
        // without a row in the table cannot push it above the total.
        if (collected(idOf(rows[i])))
            ++count;
    }
    // Without any crest there is nothing to divide by: none of none is 0 %.
    const int total = static_cast<int>(rows.size());
    // Multiplying first keeps the integer division useful, and the fraction is dropped: 7 of 30
    // gives 700 / 30 = 23, shown as 7/30(23%). The label reaches 100% only when no row is left
    // uncollected.
    const int percent = total > 0 ? count * 100 / total : 0;
    setLabel(m_pLabelStatistics,
        std::to_string(count) + "/" + std::to_string(total) + "(" + std::to_string(percent) + "%)");
}

// Builds the cell for the one or two crests that begin at the stored index and hangs it under the
// placeholder. If the index text is missing or the cell fails to load, nothing is added.
void MFamilyMarkIllustration::buildCrestColumn(CCNode* placeholder)
{
    CCString* first = placeholder ? dynamic_cast<CCString*>(placeholder->getUserObject()) : nullptr;
    CCNode* cell = first ? loadCCBPanel(kIllustrationCellFile, this, library(), nullptr) : nullptr;
    if (!cell)
        return;
    const JsonBox::JsonArray& rows = crestRows().arrayOrEmpty();
    const size_t start = static_cast<size_t>(std::atoi(first->getCString()));
    int filled = 0;
    // filled counts the rows found for this column, even when the cell lacks a slot for one,
    // because continue still runs the loop's increments. With 5 rows and start 4 only m = 0 passes
    // the bounds test, so filled ends at 1.
    for (size_t m = 0; m < 2 && start + m < rows.size(); ++m, ++filled) {
        CCNode* slot = cell->getChildByTag(static_cast<int>(m));
        if (!slot)
            continue;
        const JsonValue& row = rows[start + m];
        const std::string id = idOf(row);
        setLabel(slot->getChildByTag(5), localized(row, "name"));
        setLabel(slot->getChildByTag(4), "NO." + std::to_string(start + m + 1));
        CCNode* menu = slot->getChildByTag(1);
        if (CCMenuItem* button = dynamic_cast<CCMenuItem*>(menu ? menu->getChildByTag(2) : nullptr)) {
            button->setHandler(this, CC_MENU_HANDLER(MFamilyMarkIllustration::onCrestSelected));
            // onCrestSelected() reads the id back from the button. The button of an uncollected
            // crest is disabled, so its detail cannot be opened from the book.
            button->setUserObject(CCString::create(id));
            button->setEnabled(collected(id));
        }
        if (!collected(id)) {
            CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/programmable.plist");
            setFrame(slot->getChildByTag(3), frameNamed("ui__illustration__unkown.png"));
        } else {
            showPicture(slot->getChildByTag(3), getFamilyMarkImage(id, 1));
        }
    }
    // In a table of odd length the last column has a second slot with no crest behind it. The loop
    // never reached that slot, so its button is switched off here.
    if (filled == 1) {
        CCNode* slot = cell->getChildByTag(1);
        CCNode* menu = slot ? slot->getChildByTag(1) : nullptr;
        if (CCMenuItem* button = dynamic_cast<CCMenuItem*>(menu ? menu->getChildByTag(2) : nullptr))
            button->setEnabled(false);
    }
    placeholder->addChild(cell);
}

void MFamilyMarkIllustration::onCrestSelected(CCObject* sender)
{
    CCNode* button = dynamic_cast<CCNode*>(sender);
    CCString* id = button ? dynamic_cast<CCString*>(button->getUserObject()) : nullptr;
    if (!id)
        return;
    // The loader is registered before the layout is loaded, because the cast below succeeds only
    // if the layout's root is created as this class.
    registerPanelLoader(library(), "MFamilyMarkIllustrationInfo");
    MFamilyMarkIllustrationInfo* info = dynamic_cast<MFamilyMarkIllustrationInfo*>(
        loadCCBPanel("menu_family_mark_illustration_info.ccbi", this, library(), nullptr));
    if (!info)
        return;
    openDialog(this, info, 1, 1);
    info->showCrest(id->getCString());
}

void MFamilyMarkIllustration::onButtonCloseForm(CCObject*)
{
    removeFromParentAndCleanup(true);
}

void MFamilyMarkIllustration::onDoNothing(CCObject*)
{ }

// When the compose panel opened this book, leaving the book brings that panel back under the same
// parent.
void MFamilyMarkIllustration::onSceneExit()
{
    CCLayer::onSceneExit();
    if (openedByCompose(this))
        reopenCompose(getParent());
}

PANEL_BINDINGS(MFamilyMarkIllustrationInfo, PanelBinding,
    PANEL_MEMBER(MFamilyMarkIllustrationInfo, m_pMarkIconNode),
    PANEL_MEMBER(MFamilyMarkIllustrationInfo, m_pLabelName),
    PANEL_MEMBER(MFamilyMarkIllustrationInfo, m_pLabelDesc),
    PANEL_MEMBER(MFamilyMarkIllustrationInfo, m_pLabelName1),
    PANEL_MEMBER(MFamilyMarkIllustrationInfo, m_pLabelOwn),
    PANEL_MEMBER(MFamilyMarkIllustrationInfo, m_pLabelComposed),
    PANEL_MEMBER(MFamilyMarkIllustrationInfo, m_pLabelBase),
    PANEL_MEMBER(MFamilyMarkIllustrationInfo, m_pLabelSkill1Name),
    PANEL_MEMBER(MFamilyMarkIllustrationInfo, m_pLabelSkill1Desc),
    PANEL_MEMBER(MFamilyMarkIllustrationInfo, m_pLabelSkill2Name),
    PANEL_MEMBER(MFamilyMarkIllustrationInfo, m_pLabelSkill2Desc),
    PANEL_MEMBER(MFamilyMarkIllustrationInfo, m_pSamuriListNode),
    PANEL_MENU(MFamilyMarkIllustrationInfo, "onButtonCloseForm", onButtonCloseForm))

MFamilyMarkIllustrationInfo* MFamilyMarkIllustrationInfo::create()
{
    return createPanelWithOwnInit<MFamilyMarkIllustrationInfo>();
}

void MFamilyMarkIllustrationInfo::onSceneEnter()
{
    CCLayer::onSceneEnter();
}

// The children go before dropUnusedPictures() runs, so the nodes that displayed this panel's
// pictures are no longer attached by then.
void MFamilyMarkIllustrationInfo::onSceneExit()
{
    CCLayer::onSceneExit();
    removeAllChildrenWithCleanup(true);
    dropUnusedPictures();
}

// Fills the panel for one crest id. Picture and texts are those of level 1, whatever levels the
// player's own crests have reached.
void MFamilyMarkIllustrationInfo::showCrest(const std::string& id)
{
    m_id = id;
    const JsonValue& row = kindRow(id);
    if (m_pMarkIconNode)
        showPicture(m_pMarkIconNode->getChildByTag(1), getFamilyMarkImage(id, 1));
    setLabel(m_pLabelName, localized(row, "name"));
    setLabel(m_pLabelDesc, localized(row, "markdesc"));
    setLabel(m_pLabelName1, localized(row, "name1"));
    // Owned and composed come from different records. Owned counts the crests in "family" with
    // this id, while composed is the "num" kept in family_collect, or 0 without an entry.
    int owned = 0;
    for (const auto& crest : player()["family"].objectOrEmpty())
        if (crest.second["family_mark_id"].stringOrEmpty() == id)
            ++owned;
    setLabel(m_pLabelOwn, std::to_string(owned));
    const JsonValue& composed = player()["family_collect"][id];
    setLabel(m_pLabelComposed, composed.holdsNull() ? "0" : std::to_string(composed["num"].intOrZero()));
    std::string description, skill1Name, skill1Desc, skill2Name, skill2Desc;
    getFamilyMarkLevelInfo(id, 1, description, skill1Name, skill1Desc, skill2Name, skill2Desc);
    setLabel(m_pLabelBase, description);
    setLabel(m_pLabelSkill1Name, skill1Name);
    setLabel(m_pLabelSkill1Desc, skill1Desc);
    setLabel(m_pLabelSkill2Name, skill2Name);
    setLabel(m_pLabelSkill2Desc, skill2Desc);
    std::string names[3];
    getFamilyMarkSamuraiNames(id, names[0], names[1], names[2]);
    for (int i = 0; i < 3 && m_pSamuriListNode; ++i)
        setLabel(m_pSamuriListNode->getChildByTag(i), names[i]);
}

void MFamilyMarkIllustrationInfo::onButtonCloseForm(CCObject*)
{
    playClickSound();
    removeFromParentAndCleanup(true);
}
