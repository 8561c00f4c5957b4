#include "game/flow/GameNavigation.h"

#include "game/city/CityNavigation.h"
#include "game/flow/ReloadScene.h"
#include "game/flow/TitleScene.h"
#include "game/foundation/navigation/SceneFactories.h"

void installGameNavigation()
{
    installSceneFactory(
        SceneKind::Title, [](int) -> engine::CCScene* { return TitleScene::create(); },
        [](engine::CCScene* scene) { return dynamic_cast<TitleScene*>(scene) != nullptr; });
    installSceneFactory(
        SceneKind::Reload, [](int) -> engine::CCScene* { return ReloadScene::create(); },
        [](engine::CCScene* scene) { return dynamic_cast<ReloadScene*>(scene) != nullptr; });
    registerCityNavigation();
}
