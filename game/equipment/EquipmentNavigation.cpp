/*
 * Connects the equipment panels to the rest of the game in two ways. Loaders are provided under
 * class names, so that a caller can ask for a panel by its name and layout file, and a link object
 * lets a caller pass data to a loaded panel it holds only as a plain node. The link finds the real
 * panel type at run time and answers false when the node is something else. One function sets up
 * both, and it has to run before a panel is asked for by name or the link is used.
 */
#include "game/equipment/EquipmentNavigation.h"

#include "game/equipment/crests/MFamilyMarkCompose.h"
#include "game/equipment/crests/MFamilyMarkIllustration.h"
#include "game/equipment/crests/MFamilyMarkInfo.h"
#include "game/equipment/crests/MFamilyMarkList.h"
#include "game/equipment/crests/MFamilyMarkSmelt.h"
#include "game/equipment/forge/MProduce.h"
#include "game/equipment/forge/MProduceEvolution.h"
#include "game/equipment/horses/MHorseInfo.h"
#include "game/equipment/horses/MHorseList.h"
#include "game/equipment/horses/MHorseProduce.h"
#include "game/equipment/research/MAccelerate.h"
#include "game/equipment/research/MHqChooseTech.h"
#include "game/equipment/research/MTempleTech.h"
#include "game/ui/links/EquipmentLink.h"
#include "game/ui/panels/PanelLoaders.h"

namespace {

// The equipment operations the other features call; each panel that answers one
// overrides it here.
class EquipmentLinkImpl : public EquipmentLink {
public:
    bool setAccelerateBuildingKey(engine::CCNode* panel, const std::string& key) override
    {
        // The cast gives null for a null node as well as for a panel of another class, so both end
        // in false and nothing is set. The other overrides follow the same pattern.
        MAccelerate* speedUp = dynamic_cast<MAccelerate*>(panel);
        if (!speedUp)
            return false;
        speedUp->setBuildingKey(key);
        return true;
    }
    bool setProduceItem(engine::CCNode* panel, const std::string& uuid) override
    {
        MProduce* forge = dynamic_cast<MProduce*>(panel);
        if (!forge)
            return false;
        forge->setItem(uuid);
        return true;
    }
    bool setFamilyMarkComposeAnimationManager(
        engine::CCNode* panel, engine::extension::CCBAnimationManager* manager) override
    {
        MFamilyMarkCompose* compose = dynamic_cast<MFamilyMarkCompose*>(panel);
        if (!compose)
            return false;
        compose->setAnimationManager(manager);
        return true;
    }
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
    // Static because install receives its address: the object has to outlive this call. A second
    // call installs the same object again.
    static EquipmentLinkImpl link;
    EquipmentLinks::install(&link);
    // Each name must match the text callers pass to registerPanelLoader, such as
    // "MProduceEvolution" in the horse list or "MFamilyMarkCompose" in reopenCompose.
    providePanelLoader<MAccelerateLoader>("MAccelerate");
    providePanelLoader<MProduceLoader>("MProduce");
    providePanelLoader<MHorseProduceLoader>("MHorseProduce");
    providePanelLoader<MFamilyMarkComposeLoader>("MFamilyMarkCompose");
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
