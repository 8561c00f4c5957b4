/*
 * Plays the rows of the story table one at a time through fade-in, hold and fade-out: storyState
 * is the step, tickCount counts inside it and lineIndex names the row. update builds a row's
 * picture during the fade-in and endLine removes it, so at most one picture with its caption is
 * up. Taps push storyState along. The skip button, a row that cannot be built and the end of the
 * last row all meet in replaceWithTitle.
 */
#include "game/flow/boot/StoryScene.h"

#include "engine/base/CCCommon.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"
#include "game/flow/boot/TitleScene.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/device/SndModule.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace engine;
using JsonBox::JsonValue;

namespace {

// These are limits, and a step ends on the tick after its limit. An untouched line takes 46 + 61 +
// 46 = 153 ticks, about 2.5 s.
const int kFadeTicks = 45;
const int kHoldTicks = 60;

// The story rows, read without adding members to the table.
const JsonValue& storyRows()
{
    const JsonValue& story = DatModule::sharedDatModule()->_story;
    return story["base"]["base"];
}

}  // namespace

CCScene* StoryScene::createScene()
{
    CCScene* scene = CCScene::create();
    StoryScene* layer = StoryScene::create();
    if (!scene || !layer)
        return nullptr;
    scene->addChild(layer);
    return scene;
}

StoryScene* StoryScene::create()
{
    StoryScene* layer = new StoryScene();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool StoryScene::init()
{
    if (!CCLayer::init())
        return false;
    const CCSize size = CCDirector::sharedDirector()->getWinSize();
    CCLabelTTF* label = CCLabelTTF::create("全部跳过>>", "Helvetica", 32);
    CCMenuItemLabel* item =
        label ? CCMenuItemLabel::create(label, this, CC_MENU_HANDLER(StoryScene::skipAll)) : nullptr;
    // The argument list of CCMenu::create ends with nullptr. If the label or the item cannot be
    // made, the story plays without a skip button.
    skipMenu = item ? CCMenu::create(item, nullptr) : nullptr;
    if (skipMenu) {
        skipMenu->setPosition(CCPoint(size.width - 80, 20));
        // The caption is wider and taller than the corner leaves room for:
        // the button moves in from the edges, so its whole caption shows.
        const float margin = 8;
        const CCSize button = item->getContentSize();
        // Offsets count from the menu's origin, 80 left of and 20 above the corner. A 200 x 36
        // caption moves by (-28, 6), which puts its right and bottom edges 8 from the window's; a
        // 100 x 20 one already fits and stays at (0, 0).
        item->setPosition(CCPoint(std::min(0.0f, 80 - margin - button.width * 0.5f),
            std::max(0.0f, margin + button.height * 0.5f - 20)));
        addChild(skipMenu);
    }
    storyState = kStateFadeIn;
    tickCount = 0;
    lineIndex = 0;
    // Loaded before the first tick, because rowCount and buildLine read the table without loading
    // it.
    DatModule::sharedDatModule()->loadStoryTable();
    return true;
}

void StoryScene::onSceneEnter()
{
    CCLayer::onSceneEnter();
    SndModule::sharedSndModule()->playBackgroundMusic("battlebgm", true, true);
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedHandler(this, 0, true);
}

void StoryScene::onSceneEnterTransitionDone()
{
    CCLayer::onSceneEnterTransitionDone();
    scheduleTimer(CC_TIMER_HANDLER(StoryScene::update), 1.0f / 60);
}

void StoryScene::onSceneExit()
{
    // The timer and the touch handler end with the stage, so a replaced story neither advances nor
    // takes taps.
    unscheduleTimer(CC_TIMER_HANDLER(StoryScene::update));
    CCDirector::sharedDirector()->getTouchDispatcher()->removeHandler(this);
    CCLayer::onSceneExit();
}

bool StoryScene::touchBegan(CCTouch*, CCEvent*)
{
    return true;
}

void StoryScene::touchMoved(CCTouch*, CCEvent*)
{ }

void StoryScene::touchEnded(CCTouch*, CCEvent*)
{
    // In the fade-out a tap counts as one extra tick: 20 becomes 21 and the fade runs on, while 45
    // becomes 46 and ends the line here.
    ++tickCount;
    // The increment below relies on fade-in, hold and fade-out being the consecutive values 0, 1
    // and 2.
    switch (storyState) {
    case kStateFadeIn:
    case kStateHold:
        // A picture caught while fading in keeps its opacity through the hold.
        ++storyState;
        tickCount = 0;
        break;
    case kStateFadeOut:
        if (tickCount > kFadeTicks)
            endLine();
        break;
    default:
        break;
    }
}

void StoryScene::update(float)
{
    const int n = ++tickCount;
    switch (storyState) {
    case kStateFadeIn: {
        if (n > kFadeTicks) {
            storyState = kStateHold;
            tickCount = 0;
            break;
        }
        // On a row's first tick no child has the tag, so the picture is built; later ticks find
        // it. A row that cannot be built ends the whole story, not just that row.
        if (!getChildByTag(kLineTag) && !buildLine()) {
            fadeToTitle();
            break;
        }
        // A quarter sine rising: n = 1 gives opacity 8, n = 15 gives 127 and n = 45 the full 255.
        if (CCSprite* picture = dynamic_cast<CCSprite*>(getChildByTag(kLineTag)))
            picture->setOpacity(static_cast<uint8_t>(std::sin(M_PI_2 * n / kFadeTicks) * 255.0));
        break;
    }
    case kStateHold:
        if (n > kHoldTicks) {
            storyState = kStateFadeOut;
            tickCount = 0;
        }
        break;
    case kStateFadeOut:
        if (n > kFadeTicks) {
            endLine();
        } else if (CCSprite* picture = dynamic_cast<CCSprite*>(getChildByTag(kLineTag))) {
            // The fade-in's curve turned round: 246 at n = 1, 0 at n = 45. The next tick calls
            // endLine.
            picture->setOpacity(static_cast<uint8_t>((std::sin(M_PI_2 * n / -kFadeTicks) + 1.0) * 255.0));
        }
        break;
    default:
        break;
    }
}

int StoryScene::rowCount() const
{
    const JsonValue& rows = storyRows();
    // A table of another shape counts as empty, so buildLine refuses row 0 and the title follows.
    return rows.holdsArray() ? static_cast<int>(rows.size()) : 0;
}

bool StoryScene::buildLine()
{
    // Keeps lineIndex inside the array that is indexed below.
    if (lineIndex >= rowCount()) {
        CCConsoleLog("StoryScene: the story table has no row %d", lineIndex);
        return false;
    }
    const JsonValue& row = storyRows().arrayOrEmpty()[static_cast<size_t>(lineIndex)];
    const std::string pid = row["pid"].stringOrEmpty();
    CCSprite* picture = pid.empty() ? nullptr : CCSprite::create(pid.c_str());
    if (!picture) {
        CCConsoleLog("StoryScene: no picture '%s' for row %d", pid.c_str(), lineIndex);
        return false;
    }
    const CCSize size = CCDirector::sharedDirector()->getWinSize();
    const CCSize pictureSize = picture->getContentSize();
    // Hanging from the top edge.
    picture->setAnchorPoint(CCPoint(0.5f, 0.0f));
    // The anchor is on the bottom edge, so y is the height left under the picture: one 480 tall in
    // a 640 window sits at 160 and touches the top.
    picture->setPosition(CCPoint(size.width * 0.5f, size.height - pictureSize.height));
    // update sets the first visible opacity in the same tick.
    picture->setOpacity(0);
    addChild(picture, 1, kLineTag);

    const std::string column = "text" + DatModule::sharedDatModule()->getLanguageSuffix();
    // A missing column gives an empty caption and not a failure: the picture alone still makes the
    // line.
    const std::string text = row[column].stringOrEmpty();
    if (CCLabelTTF* caption = CCLabelTTF::create(
            text.c_str(), "Helvetica", 28, CCSize(pictureSize.width - 80, 0), kCCTextAlignmentLeft)) {
        caption->setAnchorPoint(CCPoint(0.0f, 1.0f));
        // Just under the picture's left edge.
        caption->setPosition(CCPoint(5, -10));
        // As the picture's child, the caption goes when endLine removes the picture.
        picture->addChild(caption, 1, kLineTag);
    }
    return true;
}

void StoryScene::endLine()
{
    // With three rows, 2 becomes 3, which is no longer below rowCount, so the title follows.
    ++lineIndex;
    removeChildByTag(kLineTag, true);
    if (lineIndex < rowCount()) {
        storyState = kStateFadeIn;
        tickCount = 0;
    } else {
        fadeToTitle();
    }
}

void StoryScene::skipAll(CCObject*)
{
    storyState = kStateFadeOut;
    tickCount = 0;
    // With the index past the last row, a fade-out that still runs to its end leads endLine to the
    // title and not to another row.
    lineIndex = rowCount();
    replaceWithTitle();
}

void StoryScene::fadeToTitle()
{
    // update and touchEnded do nothing in kStateFinished, so the sequence stands still while the
    // title takes over.
    storyState = kStateFinished;
    replaceWithTitle();
}

void StoryScene::replaceWithTitle()
{
    // If the title or its fade cannot be made, the present scene stays.
    if (TitleScene* title = TitleScene::create()) {
        if (CCTransitionFade* fade = CCTransitionFade::create(0.01f, title, ccBLACK))
            CCDirector::sharedDirector()->replaceScene(fade);
    }
}
