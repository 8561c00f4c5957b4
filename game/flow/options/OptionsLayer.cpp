/*
 * Runs the title's options menu: its buttons open a sub-panel, send the browser to the portal or
 * close the menu. The panel buttons meet in openAbove, which loads a layout and puts it on the
 * menu's own parent, so the menu must already have one.
 */
#include "game/flow/options/OptionsLayer.h"

#include <string>

#include "engine/layout/CCNodeLoaderLibrary.h"
#include "game/flow/account/TitleHost.h"
#include "game/foundation/device/DeviceHelper.h"
#include "game/foundation/device/SndModule.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/PanelOver.h"

using namespace engine;
using namespace engine::extension;

const char* const OptionsLayer::kPortalUrl = "https://games.vastmerel.example/portal";

OptionsLayer* OptionsLayer::create()
{
    return createPanelWithLayerInit<OptionsLayer>();
}

PANEL_BINDINGS(OptionsLayer, PanelBinding, PANEL_MENU(OptionsLayer, "onButtonOption", onButtonOption),
    PANEL_MENU(OptionsLayer, "onButtonHelp", onButtonHelp),
    PANEL_MENU(OptionsLayer, "onButtonAbout", onButtonAbout),
    PANEL_MENU(OptionsLayer, "onButtonOtherGame", onButtonOtherGame),
    PANEL_MENU(OptionsLayer, "onButtonClose", onButtonClose))

void OptionsLayer::nodeDidLoad(CCNode*, CCNodeLoader*)
{ }

// Does nothing when the menu has no parent or the layout gives no panel. The panel goes one
// z-order above the menu: with the menu at 5 it lands at 6.
void OptionsLayer::openAbove(const char* file)
{
    CCNode* parent = getParent();
    CCNode* panel =
        parent ? loadCCBPanel(file, this, CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr) : nullptr;
    if (panel)
        openDialog(parent, panel, getZOrder() + 1, kPanelTag);
}

void OptionsLayer::onButtonOption(CCObject*)
{
    playClickSound();
    openAbove("cm_volumn.ccbi");
}

void OptionsLayer::onButtonHelp(CCObject*)
{
    playClickSound();
    openAbove("cm_help.ccbi");
}

void OptionsLayer::onButtonAbout(CCObject*)
{
    playClickSound();
    openAbove("cm_about.ccbi");
}

void OptionsLayer::onButtonOtherGame(CCObject*)
{
    DeviceHelper::sharedDeviceHelper()->openUrl(kPortalUrl);
}

void OptionsLayer::onButtonClose(CCObject*)
{
    // The parent has to be asked before the removal, which clears it; under a parent that isn't a
    // TitleHost the menu just closes.
    if (TitleHost* title = dynamic_cast<TitleHost*>(getParent()))
        title->showStartButtons();
    removeFromParentAndCleanup(true);
}
