#include "game/samurai/SamuraiNavigation.h"

#include "game/samurai/MHqFormation.h"
#include "game/samurai/MSamuriExpCard.h"
#include "game/samurai/MVassal.h"
#include "game/samurai/MVassalList.h"
#include "game/ui/links/SamuraiLink.h"
#include "game/ui/panels/PanelLoaders.h"

namespace {

class SamuraiLinkImpl : public SamuraiLink {
public:
    bool setFormationTutorialMode(engine::CCNode* formation, bool on) override
    {
        MHqFormation* lineup = dynamic_cast<MHqFormation*>(formation);
        if (lineup)
            lineup->setTutorialMode(on);
        return lineup != nullptr;
    }
};

}  // namespace

void registerSamuraiNavigation()
{
    static SamuraiLinkImpl link;
    SamuraiLinks::install(&link);
    providePanelLoader<MHqFormationLoader>("MHqFormation");
    providePanelLoader<MSamuriExpCardLoader>("MSamuriExpCard");
    providePanelLoader<MVassalListLoader>("MVassalList");
    providePanelLoader<MVassalLoader>("MVassal");
}
