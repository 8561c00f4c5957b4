/*
 * Ties the shared research panel to the church's family row.
 */
#include "game/city/buildings/CMChurch.h"

CMChurch::CMChurch() : ResearchBuildingPanel(*findBuildingFamilyRow("CMChurch"), kResearchType)
{ }

CMChurch* CMChurch::create()
{
    return createPanelWithOwnInit<CMChurch>();
}
