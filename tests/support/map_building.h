#pragma once
// What lies behind an opened panel in the city, for tests of what a touch
// reaches: a building of the map and a counter of a menu's taps.

#include "engine/base/CCObject.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCLayer.h"
#include "game/city/map/AnimModel.h"

namespace vmtest {

// Counts the taps of the menu items it serves.
class TapCounter : public engine::CCObject {
public:
    void onTap(engine::CCObject*) { ++count; }
    int count = 0;
};

// A menu item covering `box` (its parent's points) that calls `handler`
// on `target`.
inline engine::CCMenuItem* itemAt(
    const engine::CCRect& box, engine::CCObject* target, engine::CCMenuHandler handler)
{
    engine::CCMenuItem* item = engine::CCMenuItem::create(target, handler);
    item->setContentSize(box.size);
    item->setAnchorPoint(engine::CCPoint(0, 0));
    item->setPosition(box.origin);
    return item;
}

// A menu at the origin whose one button covers `box` and counts its taps.
inline engine::CCMenu* buttonAt(const engine::CCRect& box, TapCounter* taps)
{
    engine::CCMenuItem* item = itemAt(box, taps, CC_MENU_HANDLER(TapCounter::onTap));
    engine::CCMenu* menu = engine::CCMenu::createWithItem(item);
    menu->setPosition(engine::CCPoint(0, 0));
    return menu;
}

// A building of the map: it hears touches as a building does (at the map's
// priority, not swallowing) wherever they fall, and counts them.
class MapBuilding : public engine::CCLayer {
public:
    static MapBuilding* make()
    {
        auto* building = new MapBuilding();
        building->init();
        building->autorelease();
        return building;
    }
    void onSceneEnter() override
    {
        engine::CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedHandler(
            this, AnimModel::kTouchPriority, false);
        engine::CCLayer::onSceneEnter();
    }
    void onSceneExit() override
    {
        engine::CCDirector::sharedDirector()->getTouchDispatcher()->removeHandler(this);
        engine::CCLayer::onSceneExit();
    }
    bool touchBegan(engine::CCTouch*, engine::CCEvent*) override
    {
        ++began;
        return true;
    }
    int began = 0;
};

}  // namespace vmtest
