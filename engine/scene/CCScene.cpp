/*
 * Builds a screen's root node: the constructor sets how it is anchored, and create() deletes the
 * scene and returns null when init() finds no director to give the window size.
 */
#include "engine/scene/CCScene.h"

#include "engine/scene/CCDirector.h"

namespace engine {

CCScene::CCScene()
{
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(CCPoint(0.5f, 0.5f));
}

CCScene::~CCScene() = default;

bool CCScene::init()
{
    if (!CCDirector::hasSharedDirector())
        return false;
    setContentSize(CCDirector::sharedDirector()->getWinSize());
    return true;
}

CCScene* CCScene::create()
{
    CCScene* scene = new CCScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

}  // namespace engine
