/*
 * Builds the scene around a city core child and hands it out autoreleased; if the core cannot be
 * made, init fails and create returns null.
 */
#include "game/city/scene/CityScene.h"

#include "game/city/scene/CityCore.h"
#include "game/foundation/json/JsonBox.h"

using namespace engine;

CityScene* CityScene::create()
{
    CityScene* scene = new CityScene();
    if (!scene->init()) {
        scene->release();
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

CityScene::~CityScene()
{
    CC_SAFE_RELEASE(attachedObject);
}

bool CityScene::init()
{
    if (!CCScene::init())
        return false;
    CityCore* core = CityCore::create(JsonBox::JsonValue());
    if (!core)
        return false;
    cityCore = core;
    addChild(core, kCoreZOrder, kCoreTag);
    return true;
}

void CityScene::setAttachedObject(CCObject* object)
{
    // Retained before the old one is released, so setting the same object again cannot destroy it.
    CC_SAFE_RETAIN(object);
    CC_SAFE_RELEASE(attachedObject);
    attachedObject = object;
}
