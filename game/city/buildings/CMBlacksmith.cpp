/*
 * Fills the blacksmith's panel from the player's data and hands over to other panels when a button
 * is pressed. Loading the layout ends in refreshInfo, which writes the labels and the forging
 * countdown and starts the timers last. The countdown is worked out afresh from the data on each
 * call, so no remaining time is stored in the panel. The buttons add the next panel to the parent
 * first and remove this one only afterwards, so a failed load leaves the blacksmith on screen.
 */
#include "game/city/buildings/CMBlacksmith.h"

#include <cstdlib>

#include "engine/base/CCCommon.h"
#include "engine/base/CCTime.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/ui/links/EquipmentLink.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

// class, index, upgrade request, speed-up key, default error text,
// timer always, loading centred, alert at origin, click only when sending
const BuildingFamilyRow kBlacksmithRow = {
    "CMBlacksmith", 9, "blacksmith.upgrade", "blacksmith", "item_hint_008", true, false, false, false};

// A member of the player's data that is no object counts as empty too.
bool isEmptyObject(const JsonValue& value)
{
    // An array counts as empty even with entries in it: only an object with at least one member
    // gives false.
    return !value.holdsObject() || value.objectOrEmpty().empty();
}

}  // namespace

CMBlacksmith::CMBlacksmith() : BuildingPanel(kBlacksmithRow)
{ }

PANEL_BINDINGS(CMBlacksmith, BuildingPanel, PANEL_MEMBER(CMBlacksmith, m_pLabelCooldown),
    PANEL_MEMBER(CMBlacksmith, m_pLabelProduceCooldown),
    PANEL_MEMBER(CMBlacksmith, m_pLabelProduceCooldownTitle), PANEL_MEMBER(CMBlacksmith, m_pMenuItemProduce),
    PANEL_MEMBER(CMBlacksmith, m_pMenuItemFamilyMark),
    PANEL_MENU(CMBlacksmith, "onButtonProduce", onButtonProduce),
    PANEL_MENU(CMBlacksmith, "onButtonEvolution", onButtonEvolution),
    PANEL_MENU(CMBlacksmith, "onButtonFamilyMark", onButtonFamilyMark))

CMBlacksmith* CMBlacksmith::create()
{
    return createPanelWithOwnInit<CMBlacksmith>();
}

void CMBlacksmith::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    showIntro();
    refreshInfo();
}

void CMBlacksmith::refreshInfo()
{
    // Below the level the button is disabled and shows its greyed picture.
    if (m_pMenuItemFamilyMark)
        m_pMenuItemFamilyMark->setEnabled(playerData()["city"]["hq"]["lv"].intOrZero() >= kFamilyMarkHqLevel);
    showLevel();
    // Counted on the device's clock, once: the server's offset plays no part
    // here, and the label is not kept current.
    ccTimeValue now {};
    ccGetTimeOfDay(&now, nullptr);
    // Both figures are widened to double before they are subtracted. An "estimated" of 5000 read
    // at clock 4400 gives 600 seconds, ten minutes.
    setText(m_pLabelCooldown,
        formatTimeHMS(static_cast<double>(buildingData()["estimated"].wholeOrZero()) -
            static_cast<double>(now.tv_sec)));
    showUpgradeSection();
    // Called directly so that the forging labels are right at once, without waiting for the first
    // tick of the timers started next.
    updateOwnCountdown();
    scheduleTimers();
}

void CMBlacksmith::updateOwnCountdown()
{
    const JsonValue& building = buildingData();
    // Added wide: the figures come from the server, and their sum must not
    // overflow an int.
    const long long end =
        building["last_forge_time"].wholeOrZero() + building["cumulative_time"].wholeOrZero();
    // Negative while the end lies ahead. A last_forge_time of 1000 with a cumulative_time of 300
    // ends at 1300, so at server time 1240 this is -60 and the label counts 60 seconds. At 1300 it
    // is 0 and the cooldown is over; missing figures read as zero and give an end long past.
    const long long elapsed = getSecondsSinceServerTime(end);
    const bool cooling = elapsed < 0;
    // Set on every call in both directions, so the title and the figure disappear together once
    // the cooldown runs out.
    showNode(m_pLabelProduceCooldownTitle, cooling);
    showNode(m_pLabelProduceCooldown, cooling);
    if (cooling)
        setText(m_pLabelProduceCooldown, formatTimeHMS(-static_cast<double>(elapsed)));
}

void CMBlacksmith::replaceWith(const char* className, const char* file)
{
    playClickSound();
    CCNode* parent = getParent();
    if (!parent)
        return;
    // The loader has to be in the library before openPanel reads a layout that names the class.
    registerPanelLoader(CCNodeLoaderLibrary::sharedLoaderLibrary(), className);
    if (!openPanel(parent, file)) {
        CCConsoleLog("%s cannot be opened: the blacksmith stays", file);
        return;
    }
    // Kept as the last step, since leaving the parent may destroy this panel; no member may be
    // used after it.
    removeFromParentAndCleanup(true);
}

void CMBlacksmith::onButtonProduce(CCObject*)
{
    replaceWith("MProduce", "menu_produce.ccbi");
}

void CMBlacksmith::onButtonEvolution(CCObject*)
{
    replaceWith("MProduceEvolution", "menu_produce_evolution.ccbi");
}

void CMBlacksmith::onButtonFamilyMark(CCObject*)
{
    playClickSound();
    CCNode* parent = getParent();
    if (!parent)
        return;
    const JsonValue& player = playerData();
    // One filled member of the two is enough to go on; the notice comes only when both are empty,
    // and the blacksmith then stays open.
    if (isEmptyObject(player["family_piece"]) && isEmptyObject(player["family"])) {
        showAcceptAlert(parent, this, getLocalizedString("family_title002"), kFamilyMarkTag, kFamilyMarkTag);
        return;
    }
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
    registerPanelLoader(library, "MFamilyMarkCompose");
    // replaceWith does not serve here: the animation manager handed back by the load has to be
    // passed on to EquipmentLinks together with the new panel.
    CCBAnimationManager* manager = nullptr;
    CCNode* compose = loadCCBPanel("menu_familymark_compose.ccbi", parent, library, &manager);
    if (!compose) {
        CCConsoleLog("menu_familymark_compose.ccbi cannot be opened: the blacksmith stays");
        return;
    }
    centerPanel(compose);
    parent->addChild(compose, kFamilyMarkTag, kFamilyMarkTag);
    EquipmentLinks::get().setFamilyMarkComposeAnimationManager(compose, manager);
    removeFromParentAndCleanup(true);
}
