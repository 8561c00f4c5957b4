#include "game/flow/ReloadScene.h"

#include "engine/scene/CCDirector.h"
#include "game/flow/TitleScene.h"
#include "game/foundation/data/DatModule.h"

ReloadScene* ReloadScene::create()
{
    ReloadScene* scene = new ReloadScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

void ReloadScene::onSceneEnterTransitionDone()
{
    engine::CCScene::onSceneEnterTransitionDone();
    // Everything the module held belonged to the session that ended.
    DatModule::purgeSharedDatModule();
    if (TitleScene* title = TitleScene::create())
        engine::CCDirector::sharedDirector()->replaceScene(title);
}
