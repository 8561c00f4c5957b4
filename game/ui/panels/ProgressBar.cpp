/*
 * Turns a sprite's current frame into a horizontal bar and limits what show receives to a finite 0
 * to 100 before the progress timer gets it.
 */
#include "game/ui/panels/ProgressBar.h"

#include <algorithm>
#include <cmath>

#include "engine/base/CCPointExtension.h"
#include "engine/sprites/CCSprite.h"

using namespace engine;

ProgressBar* ProgressBar::createOver(CCSprite* picture)
{
    if (!picture || !picture->displayFrame())
        return nullptr;
    CCSprite* copy = CCSprite::createWithSpriteFrame(picture->displayFrame());
    if (!copy)
        return nullptr;
    ProgressBar* bar = new ProgressBar();
    if (!bar->initWithProgressSprite(copy)) {
        delete bar;
        return nullptr;
    }
    bar->autorelease();
    bar->setAnchorPoint(ccp(0, 0));
    bar->setType(kCCProgressTimerTypeBar);
    // The midpoint pins the left edge and the change rate varies the width alone: 25 shows the
    // left quarter at full height.
    bar->setMidpoint(ccp(0, 0));
    bar->setBarChangeRate(ccp(1, 0));
    return bar;
}

ProgressBar* ProgressBar::putInto(CCNode* source, CCNode* holder, float percentage)
{
    if (!holder)
        return nullptr;
    // Built before the holder is emptied, so the source may itself lie inside the holder.
    ProgressBar* bar = createOver(dynamic_cast<CCSprite*>(source));
    if (!bar)
        return nullptr;
    bar->show(percentage);
    holder->removeAllChildrenWithCleanup(true);
    holder->addChild(bar);
    return bar;
}

void ProgressBar::show(float percentage)
{
    setPercentage(shownPercentage(percentage));
}

float ProgressBar::shownPercentage(float percentage)
{
    // NaN would pass through the clamp below, as its comparisons are false, and positive infinity
    // would show a full bar.
    if (!std::isfinite(percentage))
        return 0.0f;
    return std::min(std::max(percentage, 0.0f), 100.0f);
}
