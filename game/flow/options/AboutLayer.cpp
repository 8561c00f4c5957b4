/*
 * Shows a panel whose content needs no code: once the layout is loaded its list is held still, and
 * the close button takes the panel off its parent.
 */
#include "game/flow/options/AboutLayer.h"

#include <string>

#include "game/flow/account/FormFields.h"
#include "game/ui/lists/HGVList.h"

using namespace engine;
using namespace engine::extension;

AboutLayer* AboutLayer::create()
{
    return createPanelWithoutInit<AboutLayer>();
}

PANEL_BINDINGS(AboutLayer, PanelBinding, PANEL_MEMBER(AboutLayer, m_pVList),
    PANEL_MENU(AboutLayer, "onDoNothing", onDoNothing),
    PANEL_MENU(AboutLayer, "onButtonCloseForm", onButtonCloseForm))

void AboutLayer::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    formfields::holdListStill(m_pVList);
}

// Bound as a menu handler, so a press on its item is accepted without effect.
void AboutLayer::onDoNothing(CCObject*)
{ }

void AboutLayer::onButtonCloseForm(CCObject*)
{
    removeFromParentAndCleanup(true);
}
