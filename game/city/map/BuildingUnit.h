#pragma once

#include <string>

#include "engine/base/CCGeometry.h"
#include "engine/base/CCHandlers.h"
#include "engine/base/CCTime.h"
#include "game/city/map/AnimModel.h"
#include "game/city/map/CityMapOwner.h"
#include "game/foundation/json/JsonBox.h"

namespace engine {
class CCHierarchiesSprite;
class CCLabelTTF;
class CCLayerColor;
class CCSprite;
}  // namespace engine

class NUIEffectsView;

// One building of the castle town on the city map: its picture, its name and
// level, a badge once a collection or upgrade time has passed, while an
// upgrade runs a plate under the name with the time it has left (once it
// runs out, the player's record is read again for the level reached:
// RecordRefresh), and the tap that opens the building's panel on the city
// HUD.
//
// The unit listens to touches without swallowing them, so the map under it
// still pans and zooms with the same fingers; a tap only counts as a click
// when it was short and the map neither moved nor zoomed meanwhile.
class BuildingUnit : public AnimModel {
public:
    // The tag a building panel carries on the HUD while it is open.
    static constexpr int kOpenBuildingPanelTag = 100001;
    static constexpr int kNameLabelTag = 10000;
    static constexpr int kLevelUpEffectTag = 100000;
    static constexpr int kUpgradePlateTag = 10001;
    // The longest press that still counts as a tap, in seconds.
    static constexpr double kMaxTapSeconds = 0.2;

    // Null when the layout entry's animation files do not load.
    static BuildingUnit* create(const JsonBox::JsonValue& layoutEntry);
    virtual bool initWithData(const JsonBox::JsonValue& layoutEntry);
    // A unit without a building: only the placeholder picture. The city never
    // builds one this way.
    bool init() override;

    ~BuildingUnit() override;

    void onSceneEnter() override;
    void onSceneExit() override;
    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchMoved(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchEnded(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchCancelled(engine::CCTouch* touch, engine::CCEvent* event) override;

    virtual engine::CCCallFuncOHandler getClickHandler() { return clickHandler; }
    virtual engine::CCObject* getClickTarget() { return clickTarget; }
    virtual std::string getBuildingKey() { return buildingKey; }
    virtual void setBuildingKey(const std::string& key) { buildingKey = key; }
    virtual std::string getDisplayName() { return displayName; }
    virtual void setDisplayName(const std::string& name) { displayName = name; }
    virtual std::string getMenuFile() { return menuFile; }
    virtual void setMenuFile(const std::string& file) { menuFile = file; }
    // The map that made the unit (the city core), reached only through what
    // it owns up to.
    virtual CityMapOwner* getCityCore() { return cityCore; }
    virtual void setCityCore(CityMapOwner* core) { cityCore = core; }
    virtual bool isClickable() { return clickable; }
    virtual void setClickable(bool on) { clickable = on; }
    virtual JsonBox::JsonValue getServerData() { return serverData; }
    virtual void setServerData(const JsonBox::JsonValue& data) { serverData = data; }

    // The picture's rectangle in the unit's own space; zero without a picture.
    engine::CCRect getSpriteRect();
    // A research building that has just been chosen fades in and becomes
    // clickable.
    void playRevealAnimation();
    // The flash over the picture after an upgrade, with its sound.
    void playLevelUpEffect();

    // Opens the building's panel on the city HUD, with its bubble next to
    // the tap, unless the HUD is not there yet or a building panel is open.
    void onClicked(engine::CCObject* unit);
    void onFrameUpdate(float dt);
    void showTroopBadge(bool show);
    void showCoinBadge(bool show);
    void showUpgradeBadge(bool show);

    bool hitTest(engine::CCTouch* touch);
    void playClickAnimation();
    void playIdleAnimation();
    void invokeClickHandler();
    void onRevealDone();

    engine::CCHierarchiesSprite* getSprite() const { return sprite; }
    engine::CCSprite* getImage() const { return image; }
    engine::CCLabelTTF* getNameLabel() const { return nameLabel; }
    // The running upgrade's plate and its text ("升级中 00:59:59"); the
    // plate shows only while the building's "estimated" lies ahead on the
    // server's clock.
    engine::CCLayerColor* getUpgradePlate() const { return upgradePlate; }
    engine::CCLabelTTF* getUpgradeLabel() const { return upgradeLabel; }
    bool isUpgradeShown() const;
    NUIEffectsView* getBadgeEffects() const { return badgeEffects; }
    NUIEffectsView* getImageEffects() const { return imageEffects; }
    const engine::CCPoint& getClickPoint() const { return clickPoint; }
    bool isPressed() const { return pressed; }
    bool isTroopBadgeShown() const { return troopBadgeShown; }
    bool isCoinBadgeShown() const { return coinBadgeShown; }
    bool isUpgradeBadgeShown() const { return upgradeBadgeShown; }

private:
    // The badge of one kind: shows it once, or clears it and stops every
    // badge effect.
    void showBadge(bool show, bool& shownFlag, const char* effect);
    // The name with " Lv." and the level once the building is built.
    std::string labelText(int level) const;
    void setLabelText(const std::string& text);
    // The plate of a running upgrade, shown with `remaining` seconds, or
    // hidden for none (0 or less).
    void showUpgradeTime(long long remaining);
    // Keeps the plate under the name, at the name's scale.
    void placeUpgradePlate();
    engine::CCNode* panZoomLayer() { return getParent(); }

    engine::CCHierarchiesSprite* sprite = nullptr;  // child
    engine::CCSprite* image = nullptr;  // child
    engine::CCLabelTTF* nameLabel = nullptr;  // child
    engine::CCCallFuncOHandler clickHandler = nullptr;
    engine::CCObject* clickTarget = nullptr;  // not retained
    std::string buildingKey;
    std::string displayName;
    std::string menuFile;
    CityMapOwner* cityCore = nullptr;  // not retained: the core owns the map
    JsonBox::JsonValue serverData;
    bool clickable = false;
    bool pressed = false;
    bool troopBadgeShown = false;
    bool coinBadgeShown = false;
    bool upgradeBadgeShown = false;
    engine::ccTimeValue touchStartTime = {0, 0};
    float touchStartScale = 1.0f;
    engine::CCPoint touchStartPosition;
    engine::CCPoint clickPoint;
    NUIEffectsView* badgeEffects = nullptr;  // child
    NUIEffectsView* imageEffects = nullptr;  // child of the picture
    std::string shownText;
    engine::CCLayerColor* upgradePlate = nullptr;  // child
    engine::CCLabelTTF* upgradeLabel = nullptr;  // child of the plate
    long long shownRemaining = 0;
};
