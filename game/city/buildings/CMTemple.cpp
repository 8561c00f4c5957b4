/*
 * Sets up the shared research panel as the temple's, type 2.
 */
#include "game/city/buildings/CMTemple.h"

CMTemple::CMTemple() : ResearchBuildingPanel(*findBuildingFamilyRow("CMTemple"), kResearchType)
{ }

CMTemple* CMTemple::create()
{
    return createPanelWithOwnInit<CMTemple>();
}
