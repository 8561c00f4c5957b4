#include "game/equipment/EquipmentNavigation.h"

#include "game/equipment/MHorseInfo.h"
#include "game/equipment/MHorseList.h"
#include "game/equipment/MProduceEvolution.h"
#include "game/ui/links/EquipmentLink.h"
#include "game/ui/panels/PanelLoaders.h"

namespace {

// The equipment operations the other features call; each panel that answers one
// overrides it here.
class EquipmentLinkImpl : public EquipmentLink { };

}  // namespace

void registerEquipmentNavigation()
{
    static EquipmentLinkImpl link;
    EquipmentLinks::install(&link);
    providePanelLoader<MHorseListLoader>("MHorseList");
    providePanelLoader<MHorseInfoLoader>("MHorseInfo");
    providePanelLoader<MProduceEvolutionLoader>("MProduceEvolution");
}
