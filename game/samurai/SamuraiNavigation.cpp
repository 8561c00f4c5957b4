#include "game/samurai/SamuraiNavigation.h"

#include "game/samurai/MHqFormation.h"
#include "game/samurai/MSamuriExpCard.h"
#include "game/samurai/MVassal.h"
#include "game/samurai/MVassalList.h"
#include "game/ui/navigation/PanelLoaders.h"

void registerSamuraiNavigation()
{
    providePanelLoader<MHqFormationLoader>("MHqFormation");
    providePanelLoader<MSamuriExpCardLoader>("MSamuriExpCard");
    providePanelLoader<MVassalListLoader>("MVassalList");
    providePanelLoader<MVassalLoader>("MVassal");
}
