#include "game/flow/GameNavigation.h"

#include "game/battle/BattleNavigation.h"
#include "game/battle/BattleScene.h"
#include "game/city/CityNavigation.h"
#include "game/flow/ReloadScene.h"
#include "game/flow/TitleScene.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/samurai/SamuraiNavigation.h"

void installGameNavigation()
{
    installSceneFactory(
        SceneKind::Title, [](int) -> engine::CCScene* { return TitleScene::create(); },
        [](engine::CCScene* scene) { return dynamic_cast<TitleScene*>(scene) != nullptr; });
    installSceneFactory(
        SceneKind::Reload, [](int) -> engine::CCScene* { return ReloadScene::create(); },
        [](engine::CCScene* scene) { return dynamic_cast<ReloadScene*>(scene) != nullptr; });
    installSceneFactory(
        SceneKind::Battle, [](int) -> engine::CCScene* { return BattleScene::create(); },
        [](engine::CCScene* scene) { return dynamic_cast<BattleScene*>(scene) != nullptr; });
    registerCityNavigation();
    registerBattleNavigation();
    registerSamuraiNavigation();
}
