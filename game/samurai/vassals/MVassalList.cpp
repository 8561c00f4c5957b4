/*
 * Lists the player's samurai for one of two purposes, told apart by the user object: none means
 * choosing a vassal for m_targetPosition, a CCString names the kind of card to be used on a
 * samurai. Whoever opens the list has to set it before the list enters the scene, where the
 * matching button is chosen. The selection is kept in no field of its own; it is read back from
 * the marked row whenever a button needs it. Confirming hands the samurai's key to the next panel,
 * and the list then removes itself.
 */
#include "game/samurai/vassals/MVassalList.h"

#include <cstdlib>
#include <cstring>

#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCProgressTimer.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/PlayerChecks.h"
#include "game/foundation/data/SamuraiFigures.h"
#include "game/foundation/data/TableLookups.h"
#include "game/samurai/raising/MSamuriAdvanced.h"
#include "game/samurai/raising/MSamuriExpCard.h"
#include "game/samurai/shared/SamuraiDetailHandOver.h"
#include "game/samurai/shared/SamuraiPanels.h"
#include "game/samurai/vassals/VassalHandOver.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/CityLink.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;
using namespace samuraipanels;

namespace {

// Shown when a promotion card is used on a samurai whose rarity is below 5.
const char kPromotionRefusal[] = "只有R5和特级武奖才可以进阶!";

}  // namespace

MVassalList::MVassalList() : SortedListForm(kOrderKey, kAscendingKey)
{ }

MVassalList::~MVassalList()
{
    // A sort chosen while feeding cards is that moment's; only the vassal
    // choice keeps it.
    if (!getUserObject())
        saveOrder();
}

PANEL_BINDINGS(MVassalList, SortedListForm, PANEL_MEMBER(MVassalList, m_pVassalList),
    PANEL_MEMBER(MVassalList, m_pButtonSetVassal), PANEL_MEMBER(MVassalList, m_pButtonSamuriExCard),
    PANEL_MEMBER(MVassalList, m_pNodeBottom), PANEL_MEMBER(MVassalList, m_pLabelSetVassal),
    PANEL_MEMBER(MVassalList, m_pLabelSamuriExCard),
    PANEL_MENU(MVassalList, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(MVassalList, "onButtonSamuriInfo", onButtonSamuriInfo),
    PANEL_MENU(MVassalList, "onButtonSetVassal", onButtonSetVassal),
    PANEL_MENU(MVassalList, "onButtonSamuriExCard", onButtonSamuriExCard))

MVassalList* MVassalList::create()
{
    return createPanelWithOwnInit<MVassalList>();
}

// Gives "" without a user object, and also for one that is not a CCString. onButtonSamuriExCard
// knows "expcard" and "promotioncard".
std::string MVassalList::mode() const
{
    CCString* text = dynamic_cast<CCString*>(getUserObject());
    return text ? std::string(text->getCString()) : std::string();
}

void MVassalList::onSceneEnter()
{
    NUIForm::onSceneEnter();
    // Any user object counts as card mode here, whatever its text.
    const bool cardMode = getUserObject() != nullptr;
    showNode(m_pLabelSetVassal, !cardMode);
    // Both buttons belong to the same layout, so the one not wanted is disabled as well as hidden.
    if (m_pButtonSetVassal) {
        m_pButtonSetVassal->setEnabled(!cardMode);
        m_pButtonSetVassal->setVisible(!cardMode);
    }
    showNode(m_pLabelSamuriExCard, cardMode);
    if (m_pButtonSamuriExCard) {
        m_pButtonSamuriExCard->setEnabled(cardMode);
        m_pButtonSamuriExCard->setVisible(cardMode);
    }
    refreshList();
}

void MVassalList::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    // One row for each samurai the player has; buildCell is the callback that fills a row in.
    addPlaceholderRows("menu_vassal_list_item.ccbi", player()["samuri"].objectOrEmpty().size(),
        CC_CALLFUNCN_HANDLER(MVassalList::buildCell));
}

void MVassalList::collectSamuraiKeys(std::vector<std::string>& keys) const
{
    // Samurai on other duties are not filtered out here; onButtonSetVassal refuses them when they
    // are chosen.
    keys = samuraiKeysInOrder(m_order);
}

void MVassalList::buildCell(CCNode* row)
{
    // Tags 11 and 18 are the cell's selection marks. The same pair goes to selectCellOf, and
    // getSelectedRow looks for 11, so the three must change together.
    CCNode* cell = buildRowCell(row, "menu_vassal_list_item.ccbi", {11, 18});
    if (!cell)
        return;
    const std::string key = rowKey(row);
    // Marks a samurai who already holds a vassal position.
    showNode(cell->getChildByTag(27), isInVassalPositions(key));
    showSamuraiCellFigures(cell, key);

    CCNode* menu = cell->getChildByTag(10);
    if (CCMenuItem* button = dynamic_cast<CCMenuItem*>(menu ? menu->getChildByTag(1) : nullptr))
        button->setHandler(this, CC_MENU_HANDLER(MVassalList::onCellSelected));
}

// The row whose mark 11 is showing is the selected one; with none selected, getSelectedKey gives
// the "" that its callers test for.
CCNode* MVassalList::getSelectedRow() const
{
    return markedRow(11);
}

std::string MVassalList::getSelectedKey() const
{
    return rowKey(getSelectedRow());
}

void MVassalList::onCellSelected(CCObject* sender)
{
    selectCellOf(sender, {11, 18});
}

void MVassalList::onButtonCloseForm(CCObject*)
{
    playClickSound();
    // Goes back to where this purpose starts: the bag for a card, the vassal positions otherwise.
    // The user object is read before the removal, which may destroy the list.
    CityLinks::get().openPanel(getUserObject() ? "menu_bag.ccbi" : "menu_vassal.ccbi");
    removeFromParentAndCleanup(true);
}

void MVassalList::onButtonSamuriInfo(CCObject*)
{
    playClickSound();
    CCNode* parent = getParent();
    if (!parent)
        return;
    // The list is only hidden, and only if the detail opened, so its selection is kept.
    if (openSamuraiDetail(parent, m_targetPosition, getSelectedKey()))
        showNode(this, false);
}

void MVassalList::onButtonSetVassal(CCObject*)
{
    playClickSound();
    const std::string key = getSelectedKey();
    if (key.empty())
        return;
    const std::string duty = samuraiOf(key)["duty"].stringOrEmpty();
    // Refuses anyone in formation, on a duty other than "vassal", or already in a position. The
    // duty "vassal" alone does not refuse: such a samurai may be placed as long as no position
    // holds him.
    if (isInFormation(key) || (!duty.empty() && duty != "vassal") || isInVassalPositions(key)) {
        showAcceptAlert(this, this, getLocalizedString("vassal_cannot_set"), 1, 1);
        return;
    }
    CCNode* parent = getParent();
    if (!parent)
        return;
    registerPanelLoader(library(), "MVassal");
    CCNode* panel = loadCCBPanel("menu_vassal.ccbi", parent, library(), nullptr);
    VassalPositionsHandOver* handOver = dynamic_cast<VassalPositionsHandOver*>(panel);
    if (!handOver)
        return;
    centerPanel(panel);
    // Must come before addChild: MVassal sends its change request on entering the scene, from what
    // was handed over here. A negative m_targetPosition turns into a huge number in the cast,
    // which setPendingVassal ignores.
    handOver->setPendingVassal(key, static_cast<unsigned int>(m_targetPosition));
    parent->addChild(panel, 1000, 1000);
    removeFromParentAndCleanup(true);
}

void MVassalList::onButtonSamuriExCard(CCObject*)
{
    playClickSound();
    const std::string key = getSelectedKey();
    CCNode* parent = getParent();
    // Without a selection the list stays open. Past this point it closes whatever happens, even if
    // the next panel fails to load.
    if (key.empty() || !parent)
        return;
    retain();  // the list leaves its parent below, and may be its last holder
    const std::string which = mode();
    if (which == "expcard") {
        registerPanelLoader(library(), "MSamuriExpCard");
        MSamuriExpCard* panel = dynamic_cast<MSamuriExpCard*>(
            loadCCBPanel("menu_samuri_expcard.ccbi", parent, library(), nullptr));
        if (panel) {
            centerPanel(panel);
            panel->setSamurai(key);
            parent->addChild(panel, 1000, 1000);
        }
    } else if (which == "promotioncard") {
        // Rarity 4 is refused, 5 goes on to the promotion panel. The alert is put on the parent
        // because the list itself is about to leave.
        if (rarityOf(key) < 5) {
            showAcceptAlert(parent, this, kPromotionRefusal, 1001, 1001);
        } else {
            registerPanelLoader(library(), "MSamuriAdvanced");
            if (MSamuriAdvanced* panel = dynamic_cast<MSamuriAdvanced*>(
                    loadCCBPanel("menu_samuri_advanced.ccbi", parent, library(), nullptr))) {
                centerPanel(panel);
                // The samurai is set before the panel is added, so it is known by the time the
                // panel enters the scene.
                panel->setSamurai(key);
                parent->addChild(panel, 1000, 1000);
            }
        }
    }
    removeFromParentAndCleanup(true);
    // Balances the retain above and may destroy the list, so nothing of it may be used after this.
    release();
}
