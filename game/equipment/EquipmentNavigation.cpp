#include "game/equipment/EquipmentNavigation.h"

#include "game/equipment/MFamilyMarkIllustration.h"
#include "game/equipment/MFamilyMarkInfo.h"
#include "game/equipment/MFamilyMarkList.h"
#include "game/equipment/MFamilyMarkSmelt.h"
#include "game/equipment/MHorseInfo.h"
#include "game/equipment/MHorseList.h"
#include "game/equipment/MHqChooseTech.h"
#include "game/equipment/MProduceEvolution.h"
#include "game/equipment/MTempleTech.h"
#include "game/ui/links/EquipmentLink.h"
#include "game/ui/panels/PanelLoaders.h"

namespace {

// The equipment operations the other features call; each panel that answers one
// overrides it here.
class EquipmentLinkImpl : public EquipmentLink {
public:
    bool setTechBuildingType(engine::CCNode* panel, int type) override
    {
        MTempleTech* research = dynamic_cast<MTempleTech*>(panel);
        if (!research)
            return false;
        research->setBuildingType(type);
        return true;
    }
};

}  // namespace

void registerEquipmentNavigation()
{
    static EquipmentLinkImpl link;
    EquipmentLinks::install(&link);
    providePanelLoader<MHorseListLoader>("MHorseList");
    providePanelLoader<MHorseInfoLoader>("MHorseInfo");
    providePanelLoader<MProduceEvolutionLoader>("MProduceEvolution");
    providePanelLoader<MTempleTechLoader>("MTempleTech");
    providePanelLoader<MHqChooseTechLoader>("MHqChooseTech");
    providePanelLoader<MFamilyMarkListLoader>("MFamilyMarkList");
    providePanelLoader<MFamilyMarkInfoLoader>("MFamilyMarkInfo");
    providePanelLoader<MFamilyMarkSmeltLoader>("MFamilyMarkSmelt");
    providePanelLoader<MFamilyMarkIllustrationLoader>("MFamilyMarkIllustration");
    providePanelLoader<MFamilyMarkIllustrationInfoLoader>("MFamilyMarkIllustrationInfo");
}
