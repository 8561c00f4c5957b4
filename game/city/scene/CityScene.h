#pragma once

#include "engine/scene/CCScene.h"

class CityCore;

// The castle town's screen: it holds the city core, which builds and runs
// the map and the HUD.
class CityScene : public engine::CCScene {
public:
    static constexpr int kCoreTag = 2;
    static constexpr int kCoreZOrder = 2;

    // Null when the scene or its core cannot be made.
    static CityScene* create();
    ~CityScene() override;
    virtual bool init();

    // An object the scene keeps alive for whoever sets it.
    virtual engine::CCObject* getAttachedObject() { return attachedObject; }
    virtual void setAttachedObject(engine::CCObject* object);
    virtual CityCore* getCityCore() { return cityCore; }
    virtual void setCityCore(CityCore* core) { cityCore = core; }

protected:
    CityScene() = default;

private:
    engine::CCObject* attachedObject = nullptr;  // retained
    CityCore* cityCore = nullptr;  // child
};
