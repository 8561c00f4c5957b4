/*
 * Shows how many samurai the player owns against the building's maximum and leads to the samurai
 * and horse lists. Both list buttons go through openList, which registers the list's loader, opens
 * its layout on the panel's parent and then removes the panel.
 */
#include "game/city/buildings/CMSamuri.h"

#include <string>

#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/text/CCLabelTTF.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

CMSamuri::CMSamuri() : BuildingPanel(*findBuildingFamilyRow("CMSamuri"))
{ }

PANEL_BINDINGS(CMSamuri, BuildingPanel, PANEL_MEMBER(CMSamuri, m_pLabelQuaitity),
    PANEL_MENU(CMSamuri, "onButtonOpenSamuriList", onButtonOpenSamuriList),
    PANEL_MENU(CMSamuri, "onButtonHorse", onButtonHorse))

CMSamuri* CMSamuri::create()
{
    return createPanelWithOwnInit<CMSamuri>();
}

void CMSamuri::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    showIntro();
    showPlayerData();
}

void CMSamuri::showPlayerData()
{
    showLevel();
    const JsonValue& samurai = playerData()["samuri"];
    // Each entry of the object counts as one samurai; data that is not an object counts as 0.
    // Twelve entries against a maximum of 10 read "12/10".
    const std::size_t owned = samurai.holdsObject() ? samurai.objectOrEmpty().size() : 0;
    // Written as it is: a count above the maximum is not clamped.
    if (m_pLabelQuaitity)
        m_pLabelQuaitity->setString(
            (std::to_string(owned) + "/" + std::to_string(buildingData()["samurai_max"].intOrZero()))
                .c_str());
    showUpgradeSection();
}

void CMSamuri::openList(const char* file, const char* className)
{
    playClickSound();
    CCNode* parent = getParent();
    if (!parent)
        return;
    // The loader must be registered before the layout is read, because the layout names the class
    // to build.
    registerPanelLoader(CCNodeLoaderLibrary::sharedLoaderLibrary(), className);
    // The base gives way even when the list cannot be read.
    openPanel(parent, file);
    // Removal comes last, since it may destroy this object; the parent was fetched beforehand for
    // the same reason.
    removeFromParentAndCleanup(true);
}

void CMSamuri::onButtonOpenSamuriList(CCObject*)
{
    openList("menu_samuri_list.ccbi", "MSamuriList");
}

void CMSamuri::onButtonHorse(CCObject*)
{
    openList("menu_horse_list.ccbi", "MHorseList");
}
