/*
 * Puts the registries, the data module and the clock that tests share back to their starting
 * state, in one pass. The director is ended first, through endDirector, while the data, loaders
 * and links it may still reach are in place.
 */
#include "support/shared_state.h"

#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCClock.h"
#include "engine/base/CCScriptSupport.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/scene/CCDirector.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/ui/links/BattleLink.h"
#include "game/ui/links/CityLink.h"
#include "game/ui/links/EquipmentLink.h"
#include "game/ui/links/FlowLink.h"
#include "game/ui/links/RewardsLink.h"
#include "game/ui/links/SamuraiLink.h"
#include "game/ui/links/ShopLink.h"
#include "game/ui/links/SocialLink.h"
#include "game/ui/links/TrooperLink.h"
#include "game/ui/panels/PanelLoaders.h"
#include "support/scene_fixture.h"

namespace vmtest {

void resetSharedState()
{
    // The director first: what it lets go of may still read the data.
    if (engine::CCDirector::hasSharedDirector())
        endDirector();
    DatModule::purgeSharedDatModule();
    engine::CCScriptEngineRegistry::purgeSharedRegistry();
    engine::extension::CCNodeLoaderLibrary* loaders =
        engine::extension::CCNodeLoaderLibrary::sharedLoaderLibrary();
    // Releasing takes the standard loaders along with those a test added, so they are registered
    // again at once; without that the next test would start with an empty library.
    loaders->releaseAllLoaders();
    loaders->registerStandardLoaders();
    clearPanelLoaders();
    clearSceneFactories();
    BattleLinks::install(nullptr);
    CityLinks::install(nullptr);
    EquipmentLinks::install(nullptr);
    FlowLinks::install(nullptr);
    RewardsLinks::install(nullptr);
    SamuraiLinks::install(nullptr);
    ShopLinks::install(nullptr);
    SocialLinks::install(nullptr);
    TrooperLinks::install(nullptr);
    // A clock still set by hand would carry its time into the next test.
    engine::CCClock::useSystemTime();
}

}  // namespace vmtest
