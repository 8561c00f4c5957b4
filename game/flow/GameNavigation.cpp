/*
 * Fills the table of scene factories for seven scene kinds, then runs the registration functions
 * of ten features. Each factory is a pair: one function builds the scene from an int argument, the
 * other tells by class whether a given scene is of that kind. The level and arena factories use
 * the argument; the others ignore it. The lambdas capture nothing, and no scene is built until one
 * of them is called.
 */
#include "game/flow/GameNavigation.h"

#include "game/arena/ArenaNavigation.h"
#include "game/arena/scene/ArenaScene.h"
#include "game/battle/BattleNavigation.h"
#include "game/battle/map/LevelScene.h"
#include "game/battle/scene/BattleScene.h"
#include "game/city/CityNavigation.h"
#include "game/city/scene/CityScene.h"
#include "game/equipment/EquipmentNavigation.h"
#include "game/flow/boot/TitleScene.h"
#include "game/flow/ingame/OptionsNavigation.h"
#include "game/flow/tutorial/TutorialNavigation.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/rewards/RewardsNavigation.h"
#include "game/samurai/SamuraiNavigation.h"
#include "game/shop/ShopNavigation.h"
#include "game/social/SocialNavigation.h"
#include "game/social/info/InfoScene.h"

void installGameNavigation()
{
    // The test uses dynamic_cast, so it also accepts subclasses and answers false for a null
    // scene.
    installSceneFactory(
        SceneKind::Title, [](int) -> engine::CCScene* { return TitleScene::create(); },
        [](engine::CCScene* scene) { return dynamic_cast<TitleScene*>(scene) != nullptr; });
    installSceneFactory(
        SceneKind::Reload, [](int) -> engine::CCScene* { return ReloadScene::create(); },
        [](engine::CCScene* scene) { return dynamic_cast<ReloadScene*>(scene) != nullptr; });
    installSceneFactory(
        SceneKind::Battle, [](int) -> engine::CCScene* { return BattleScene::create(); },
        [](engine::CCScene* scene) { return dynamic_cast<BattleScene*>(scene) != nullptr; });
    installSceneFactory(
        SceneKind::Level,
        [](int level) -> engine::CCScene* {
            // Zero is passed on as a level, and a negative number means none was given: 0 calls
            // create(0), while -1 calls create() with no argument.
            return level >= 0 ? LevelScene::create(level) : LevelScene::create();
        },
        [](engine::CCScene* scene) { return dynamic_cast<LevelScene*>(scene) != nullptr; });
    installSceneFactory(
        SceneKind::City, [](int) -> engine::CCScene* { return CityScene::create(); },
        [](engine::CCScene* scene) { return dynamic_cast<CityScene*>(scene) != nullptr; });
    installSceneFactory(
        SceneKind::Info, [](int) -> engine::CCScene* { return InfoScene::create(); },
        [](engine::CCScene* scene) { return dynamic_cast<InfoScene*>(scene) != nullptr; });
    installSceneFactory(
        SceneKind::Arena,
        [](int mode) -> engine::CCScene* {
            // The same rule with the test turned round: mode 0 reaches create(0), -1 takes
            // create() without a mode.
            return mode < 0 ? ArenaScene::create() : ArenaScene::create(mode);
        },
        [](engine::CCScene* scene) { return dynamic_cast<ArenaScene*>(scene) != nullptr; });
    registerCityNavigation();
    registerBattleNavigation();
    registerSamuraiNavigation();
    registerEquipmentNavigation();
    registerShopNavigation();
    registerSocialNavigation();
    registerRewardsNavigation();
    registerOptionsNavigation();
    registerTutorialNavigation();
    registerArenaNavigation();
}
