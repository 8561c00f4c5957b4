/*
 * Fills the samurai base's panel and leads on to the samurai and horse lists. nodeDidLoad draws
 * the intro and level through inherited methods, adds the owned count against the maximum, and
 * ends with the upgrade section. Both buttons run through openList, which swaps this panel for the
 * list under the same parent.
 */
#include "game/city/CMSamuri.h"

#include <cstring>
#include <string>

#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/text/CCLabelTTF.h"
#include "game/city/CityReplies.h"
#include "game/foundation/device/SndModule.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/PanelMembers.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

CMSamuri::CMSamuri() : BuildingPanel(*findBuildingFamilyRow("CMSamuri"))
{ }

CMSamuri::~CMSamuri()
{
    CC_SAFE_RELEASE(m_pLabelQuaitity);
}

CMSamuri* CMSamuri::create()
{
    return createPanelWithOwnInit<CMSamuri>();
}

CCMenuHandler CMSamuri::resolveMenuItemSelector(CCObject* target, const char* name)
{
    // A foreign target or a null name ends here, without asking BuildingPanel.
    if (target != this || !name)
        return nullptr;
    if (std::strcmp(name, "onButtonOpenSamuriList") == 0)
        return CC_MENU_HANDLER(CMSamuri::onButtonOpenSamuriList);
    if (std::strcmp(name, "onButtonHorse") == 0)
        return CC_MENU_HANDLER(CMSamuri::onButtonHorse);
    return BuildingPanel::resolveMenuItemSelector(target, name);
}

bool CMSamuri::assignMemberVariable(CCObject* target, const char* name, CCNode* node)
{
    if (target == this && name && std::strcmp(name, "m_pLabelQuaitity") == 0)
        return assignPanelMember(m_pLabelQuaitity, node, name);
    return BuildingPanel::assignMemberVariable(target, name, node);
}

void CMSamuri::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    showIntro();
    showLevel();
    const JsonValue& samurai = cityreplies::player()["samuri"];
    // Anything but an object counts as none owned. With 7 entries and a maximum of 5 the label
    // reads "7/5".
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
    SndModule::sharedSndModule()->playEffect("sfx_click");
    CCNode* parent = getParent();
    if (!parent)
        return;
    // Registered first, so that the class can be found by name while openPanel reads the layout.
    registerPanelLoader(CCNodeLoaderLibrary::sharedLoaderLibrary(), className);
    // The base gives way even when the list cannot be read.
    openPanel(parent, file);
    // Comes last: the removal may drop the last reference to this panel, so no member may be used
    // after it.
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
