/*
 * Handles the buttons of the options panel: three open a further panel over this one, one opens a
 * web page and one closes the layer. Handlers are looked up by string in resolveMenuItemSelector,
 * and the three panel buttons share openAbove, which hangs the new panel on this layer's parent.
 */
#include "game/flow/OptionsLayer.h"

#include <string>

#include "engine/layout/CCNodeLoaderLibrary.h"
#include "game/flow/TitleLayer.h"
#include "game/foundation/device/DeviceHelper.h"
#include "game/foundation/device/SndModule.h"
#include "game/ui/panels/PanelLoading.h"

using namespace engine;
using namespace engine::extension;

const char* const OptionsLayer::kPortalUrl = "https://games.vastmerel.example/portal";

namespace {

void playClick()
{
    SndModule::sharedSndModule()->playEffect("sfx_click");
}

}  // namespace

OptionsLayer* OptionsLayer::create()
{
    return createPanelWithLayerInit<OptionsLayer>();
}

CCMenuHandler OptionsLayer::resolveMenuItemSelector(CCObject* target, const char* selectorName)
{
    // The null test must come before the std::string is built, since constructing one from a null
    // pointer is undefined.
    if (target != this || !selectorName)
        return nullptr;
    const std::string name = selectorName;
    if (name == "onButtonOption")
        return CC_MENU_HANDLER(OptionsLayer::onButtonOption);
    if (name == "onButtonHelp")
        return CC_MENU_HANDLER(OptionsLayer::onButtonHelp);
    if (name == "onButtonAbout")
        return CC_MENU_HANDLER(OptionsLayer::onButtonAbout);
    if (name == "onButtonOtherGame")
        return CC_MENU_HANDLER(OptionsLayer::onButtonOtherGame);
    if (name == "onButtonClose")
        return CC_MENU_HANDLER(OptionsLayer::onButtonClose);
    return nullptr;
}

ControlHandler OptionsLayer::resolveControlSelector(CCObject*, const char*)
{
    return nullptr;
}

bool OptionsLayer::assignMemberVariable(CCObject*, const char*, CCNode*)
{
    return false;
}

void OptionsLayer::nodeDidLoad(CCNode*, CCNodeLoader*)
{ }

void OptionsLayer::openAbove(const char* file)
{
    // Without a parent the file is not even loaded, as the panel would have nowhere to go.
    CCNode* parent = getParent();
    CCNode* panel =
        parent ? loadCCBPanel(file, this, CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr) : nullptr;
    // The panel becomes a sibling one z-order higher, 6 if this layer is at 5, so closing this
    // layer does not remove it.
    if (panel)
        parent->addChild(panel, getZOrder() + 1, kPanelTag);
}

void OptionsLayer::onButtonOption(CCObject*)
{
    playClick();
    openAbove("cm_volumn.ccbi");
}

void OptionsLayer::onButtonHelp(CCObject*)
{
    playClick();
    openAbove("cm_help.ccbi");
}

void OptionsLayer::onButtonAbout(CCObject*)
{
    playClick();
    openAbove("cm_about.ccbi");
}

void OptionsLayer::onButtonOtherGame(CCObject*)
{
    DeviceHelper::sharedDeviceHelper()->openUrl(kPortalUrl);
}

void OptionsLayer::onButtonClose(CCObject*)
{
    // The parent must be asked before the removal, which detaches this layer and may destroy it.
    // With another kind of parent, or none, the cast gives null and the layer just closes.
    if (TitleLayer* title = dynamic_cast<TitleLayer*>(getParent()))
        title->showStartButtons();
    removeFromParentAndCleanup(true);
}
