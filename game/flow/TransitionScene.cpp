/*
 * Builds the scene in two steps, autoreleased or null when init fails, and stores which screen
 * comes next.
 */
#include "game/flow/TransitionScene.h"

TransitionScene* TransitionScene::create()
{
    TransitionScene* scene = new TransitionScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

void TransitionScene::setNextScene(int type, int parameter)
{
    _nextSceneType = type;
    _nextSceneParameter = parameter;
}
