#pragma once

#include "engine/scene/CCLayer.h"

namespace engine {
class CCMenu;
class CCScene;
}  // namespace engine

// The opening story, shown before the title on the first start of each
// application version: the rows of the story table ("json/story.json") one
// after the other, each a picture hanging from the top edge with its caption
// in the player's language under it. A picture fades in for 46 ticks of
// 1/60 s, stays 61 and fades out over 46; then the next row comes, and after
// the last the title. A tap hurries the picture on; the button in the lower
// right corner skips the whole story. An empty table or a picture that does
// not load leads straight to the title.
class StoryScene : public engine::CCLayer {
public:
    static constexpr int kStateFadeIn = 0;
    static constexpr int kStateHold = 1;
    static constexpr int kStateFadeOut = 2;
    static constexpr int kStateFinished = 3;

    // Tag of the current picture (on the layer) and of its caption (on the
    // picture).
    static constexpr int kLineTag = 1;

    // A plain scene holding a new story layer; null when it cannot be made.
    static engine::CCScene* createScene();
    static StoryScene* create();

    // Builds the skip button and loads the story table.
    bool init() override;

    void onSceneEnter() override;
    void onSceneEnterTransitionDone() override;
    void onSceneExit() override;

    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchMoved(engine::CCTouch* touch, engine::CCEvent* event) override;
    // Hurries the current picture along.
    void touchEnded(engine::CCTouch* touch, engine::CCEvent* event) override;

    // One tick of the sequence (the delta is not read).
    void update(float delta) override;
    // The skip button: to the title at once.
    void skipAll(engine::CCObject* sender);

    int getStoryState() const { return storyState; }
    int getTickCount() const { return tickCount; }
    int getLineIndex() const { return lineIndex; }
    engine::CCMenu* getSkipMenu() const { return skipMenu; }

private:
    int rowCount() const;
    // Adds the picture and caption of row lineIndex; false when the row has
    // no picture that loads.
    bool buildLine();
    // The current line is over: the next row, or the title after the last.
    void endLine();
    // Finished: to the title.
    void fadeToTitle();
    void replaceWithTitle();

    int storyState = kStateFadeIn;
    int tickCount = 0;
    int lineIndex = 0;
    engine::CCMenu* skipMenu = nullptr;  // a child, not retained here
};
