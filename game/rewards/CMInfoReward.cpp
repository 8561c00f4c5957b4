/*
 * Shares a list strip among three cells of one layout as soon as the panel's own layout is loaded,
 * and stops the strip from scrolling. No reward data is read here, and the close handler just
 * takes the panel away.
 */
#include "game/rewards/CMInfoReward.h"

#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelBMFont.h"
#include "engine/text/CCLabelTTF.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoading.h"

using namespace engine;
using namespace engine::extension;

PANEL_BINDINGS(CMInfoReward, PanelBinding, PANEL_MEMBER(CMInfoReward, m_pLabelTitle),
    PANEL_MEMBER(CMInfoReward, m_pButtonOK), PANEL_MEMBER(CMInfoReward, m_pLabelOK),
    PANEL_MEMBER(CMInfoReward, m_pLabelSentenceP1), PANEL_MEMBER(CMInfoReward, m_pLabelUserName),
    PANEL_MEMBER(CMInfoReward, m_pLabelSentenceP2), PANEL_MEMBER(CMInfoReward, _pListItem),
    PANEL_MEMBER(CMInfoReward, m_pArrowL), PANEL_MEMBER(CMInfoReward, m_pArrowR),
    PANEL_MENU(CMInfoReward, "onButtonClose", onButtonClose))

CMInfoReward* CMInfoReward::create()
{
    return createPanelWithoutInit<CMInfoReward>();
}

void CMInfoReward::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (!_pListItem)
        return;
    _pListItem->setClippingEnabled(true);
    const CCSize strip = _pListItem->getContentSize();
    // A strip 300 wide gives three cells of 100, which fill it exactly.
    const float width = strip.width / kCellCount;
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
    for (int i = 0; i < kCellCount; ++i) {
        CCNode* cell = loadCCBPanel("info_reward_item.ccbi", this, library, nullptr);
        // A cell that fails to load is skipped; the others keep their third of the width and their
        // own index as tag.
        if (!cell)
            continue;
        cell->setTag(i);
        cell->setContentSize(CCSize(width, strip.height));
        // Child 1 is set at the middle of the cell's upper edge and child 2 at the middle of its
        // lower edge, since y grows upwards.
        if (CCNode* top = cell->getChildByTag(1))
            top->setPosition(CCPoint(width * 0.5f, strip.height));
        if (CCNode* bottom = cell->getChildByTag(2))
            bottom->setPosition(CCPoint(width * 0.5f, 0));
        _pListItem->addItem(cell);
    }
    // Three thirds fit the strip, so there is nothing beyond its edges to scroll to.
    _pListItem->scrollEnabled = false;
}

void CMInfoReward::onButtonClose(CCObject*)
{
    playClickSound();
    // This can release the panel, so no member may be touched after it.
    removeFromParentAndCleanup(true);
}
