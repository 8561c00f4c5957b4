#pragma once

#include "engine/scene/CCLayer.h"

#include <string>

namespace engine {
class CCScene;
class CCSprite;
}  // namespace engine

// The first screen after start-up: the launch picture, held for 46 ticks of
// 1/60 s and faded out over the next 46, then a 0.01 s fade to the story (on
// the first start of each application version) or to the title. A tap hides
// the picture and leaves 46 ticks later; a second tap leaves at once. On
// entering it has the sound module read its table. Without a launch picture
// the ticks run the same on an empty screen.
class SplashScene : public engine::CCLayer {
public:
    // Steps of the sequence.
    static constexpr int kStateShow = 0;
    static constexpr int kStateFadeOut = 1;
    static constexpr int kStateWait = 4;  // after a tap: empty screen
    static constexpr int kStateLeave = 5;
    static constexpr int kStateGone = 6;

    // A plain scene holding a new splash layer; null when it cannot be made.
    static engine::CCScene* createScene();
    static SplashScene* create();

    bool init() override;

    void onSceneEnter() override;
    void onSceneEnterTransitionDone() override;
    void onSceneExit() override;

    // Takes every touch; the end of one skips ahead.
    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchMoved(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchEnded(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchCancelled(engine::CCTouch* touch, engine::CCEvent* event) override;

    // One tick of the sequence (the delta is not read).
    void update(float delta) override;

    int getSplashState() const { return splashState; }
    int getTickCount() const { return tickCount; }
    // Null when the picture could not be loaded.
    engine::CCSprite* getLaunchSprite() const { return launchSprite; }

    // The picture for the target platform: the official one on iPhone and
    // iPad, the plain one elsewhere.
    static const char* launchPictureFor(int targetPlatform);
    // The user-default key that records the story was shown for `version`.
    static std::string storyShownKey(const std::string& version);

private:
    // Checks the key, marks the story shown when it was not, and fades to
    // the story or the title.
    void leave();

    int splashState = kStateShow;
    int tickCount = 0;
    bool titlePrepared = false;
    engine::CCSprite* launchSprite = nullptr;  // a child, not retained here
};
