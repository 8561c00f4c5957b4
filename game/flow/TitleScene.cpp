#include "game/flow/TitleScene.h"

TitleScene* TitleScene::create()
{
    TitleScene* scene = new TitleScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}
