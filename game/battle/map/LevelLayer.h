#pragma once

#include <string>

#include "engine/base/CCGeometry.h"
#include "game/battle/map/LevelViews.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/NUIHud.h"

namespace engine {
class CCNode;
class CCObject;
class CCTouch;
class CCEvent;
namespace extension {
class CCLayerPanZoom;
}
}  // namespace engine
class NUIEffectsView;

// The campaign map of one level: the level's picture in a pan-and-zoom
// layer, its enemy positions as animated figures the player touches to open
// the start panel, drifting clouds, and the level HUD on top. The view
// (scale and position) is kept per level across visits.
class LevelLayer : public NUIHud, public LevelMapView {
public:
    static constexpr int kEffectsTag = 0;
    static constexpr int kHudTag = 1;
    static constexpr int kPanZoomTag = 2;
    static constexpr int kCloudCount = 20;
    static constexpr float kLowerScaleLimit = 0.25f;
    static constexpr float kUpperScaleLimit = 1.5f;
    static constexpr float kCloudInterval = 0.05f;
    static constexpr int kTutorialStepFirstEnemy = 3;

    struct Cloud {
        float x = 0;
        float y = 0;
        float speed = 0;
        float tag = -1;
    };

    // What a figure of "icontype" `iconType` and a beaten flag looks like.
    struct FigureLook {
        std::string image;  // the touch area's picture
        std::string sheet;  // the animation files
        std::string animations;
        std::string animation;  // the animation played for ever
    };
    static FigureLook figureLook(int iconType, bool beaten);

    LevelLayer();
    ~LevelLayer() override;
    static LevelLayer* create(int levelId);

    void onSceneEnter() override;
    void onSceneExit() override;
    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchMoved(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchEnded(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchCancelled(engine::CCTouch* touch, engine::CCEvent* event) override;

    void refreshUserInfo() override;
    virtual bool initWithLevel(int levelId);
    int getLevelId() const override { return m_levelId; }

    void onEnemyTouched(engine::CCObject* sender);
    void createClouds();
    void updateClouds(float delta);

    engine::extension::CCLayerPanZoom* getPanZoom() const;
    const JsonBox::JsonValue& getLevelData() const { return m_levelData; }
    const Cloud& getCloud(int index) const { return m_clouds[index]; }
    NUIEffectsView* getEffectsView() const { return m_pEffectsView; }

    // The user default keys of the level's view ("scale", "posx", "posy").
    static std::string viewKey(int levelId, const char* what);

private:
    engine::CCNode* createFigure(int index, const JsonBox::JsonValue& entry, const JsonBox::JsonValue& state,
        engine::CCNode* mapLayer, float backgroundHeight, engine::CCPoint* centre);
    void placeHud();

    int m_levelId = 1;
    JsonBox::JsonValue m_levelData;
    Cloud m_clouds[kCloudCount];
    NUIEffectsView* m_pEffectsView = nullptr;  // a child of the layer
};
