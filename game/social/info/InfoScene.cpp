/*
 * Builds the info screen around one InfoLayer and delays the clearing of unused pictures until the
 * transition has ended.
 */
#include "game/social/info/InfoScene.h"

#include "engine/sprites/CCSpriteFrameCache.h"
#include "game/social/info/InfoLayer.h"
#include "game/ui/panels/PanelHelpers.h"

using namespace engine;

InfoScene* InfoScene::create()
{
    InfoScene* scene = new InfoScene();
    if (!scene->init()) {
        scene->release();
        return nullptr;
    }
    // The caller gets an autoreleased scene and must hand it on or retain it.
    scene->autorelease();
    return scene;
}

bool InfoScene::init()
{
    if (!CCScene::init())
        return false;
    // Without a layer the scene still counts as made, just empty.
    if (InfoLayer* layer = InfoLayer::create())
        addChild(layer);
    return true;
}

void InfoScene::onSceneEnterTransitionDone()
{
    CCScene::onSceneEnterTransitionDone();
    // Not during the fade: the outgoing screen's pictures are still drawn.
    scheduleTimerOnce(CC_TIMER_HANDLER(InfoScene::purgeUnusedResources), 0);
}

void InfoScene::purgeUnusedResources(float)
{
    dropUnusedPictures();
}
