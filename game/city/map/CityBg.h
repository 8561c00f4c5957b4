#pragma once

#include "engine/scene/CCLayer.h"
#include "game/foundation/json/JsonBox.h"

class NUIEffectsView;

// The bottom of the city map: the land picture scaled to the map's width and
// the ambient life on it (clouds, water, fish, the water's shadow and a flock
// of birds that crosses the map again and again). Its content size is the
// whole map, which the city's pan-zoom layer takes as its own.
class CityBg : public engine::CCLayer {
public:
    // The map is this many pixels wide on every device.
    static constexpr float kMapWidthPixels = 2048.0f;
    static constexpr int kBirdCount = 5;

    static CityBg* create();
    // Starts decoding the land's and the buildings' pictures on threads of
    // their own, for a city about to be built.
    static void prefetchPictures();
    ~CityBg() override;

    // Touches are never switched on for the background; these only keep the
    // layer from claiming one if they were.
    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchMoved(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchEnded(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchCancelled(engine::CCTouch* touch, engine::CCEvent* event) override;
    bool init() override;

    // Started once by the city's set-up, after the first frames are drawn.
    void startAmbientEffects();
    void spawnBirds();
    void resetBirds();
    void onBirdStart(engine::CCNode* bird);
    void flyBirds();

    // Where bird `b` of the flock rests, in map pixels with y up (before the
    // content scale); the flock keeps this shape up to its jitter.
    static engine::CCPoint birdFormationPoint(int b);

    NUIEffectsView* getEffectsView() const { return effectsView; }
    int getBirdCount() const { return birdCount; }
    const JsonBox::JsonValue& getBirdTags() const { return birdTags; }

private:
    void buildLand();

    NUIEffectsView* effectsView = nullptr;  // child
    int birdCount = kBirdCount;
    JsonBox::JsonValue birdTags = JsonBox::JsonValue(JsonBox::JsonArray());
};
