// An opened panel keeps touches on it from what lies behind: a building, the
// main form's buttons and lists, the city map's drag; its own buttons and
// lists still work, and a touch beside a dialog still reaches what is behind.
#include <gtest/gtest.h>

#include <string>

#include "engine/input/CCTouchDispatcher.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCLayer.h"
#include "engine/ui/CCScrollView.h"
#include "game/city/map/AnimModel.h"
#include "game/ui/panels/NUIForm.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoading.h"
#include "support/panel_kit.h"

using namespace engine;
using engine::extension::CCScrollView;

namespace {

const ccColor4B kCream = {250, 240, 215, 255};

// Counts the taps of the menu items it serves.
class Taps : public CCObject {
public:
    void onTap(CCObject*) { ++count; }
    int count = 0;
};

// A targeted handler that takes every touch, as a building on the map does
// (at the map's priority, not swallowing).
class Building : public CCLayer {
public:
    static Building* make()
    {
        auto* layer = new Building();
        layer->init();
        layer->autorelease();
        return layer;
    }
    void onSceneEnter() override
    {
        CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedHandler(
            this, AnimModel::kTouchPriority, false);
        CCLayer::onSceneEnter();
    }
    void onSceneExit() override
    {
        CCDirector::sharedDirector()->getTouchDispatcher()->removeHandler(this);
        CCLayer::onSceneExit();
    }
    bool touchBegan(CCTouch*, CCEvent*) override
    {
        ++began;
        return true;
    }
    int began = 0;
};

// Panels of their own class, as the game's are; a plain layer stands for a
// layout without one (a guide's shadow).
class DialogPanel : public CCLayer, public PanelBinding {
public:
    static DialogPanel* make()
    {
        auto* panel = new DialogPanel();
        panel->init();
        panel->autorelease();
        return panel;
    }
};

class FormPanel : public NUIForm, public PanelBinding {
public:
    static FormPanel* make()
    {
        auto* panel = new FormPanel();
        panel->init();
        panel->autorelease();
        return panel;
    }
};

CCMenu* buttonAt(const CCRect& box, Taps* taps)
{
    CCMenuItem* item = CCMenuItem::create(taps, CC_MENU_HANDLER(Taps::onTap));
    item->setContentSize(box.size);
    item->setAnchorPoint(CCPoint(0, 0));
    item->setPosition(box.origin);
    CCMenu* menu = CCMenu::createWithItem(item);
    menu->setPosition(CCPoint(0, 0));
    return menu;
}

enum class Kind { kDialog, kForm, kPlainLayout };

struct Case {
    const char* what;
    Kind kind;
    bool heldOnFrame;  // a tap on the frame's empty area reaches nothing behind
    bool heldBeside;  // nor does one beside the frame
};

class ModalGuardTest : public vmtest::PanelTest { };

TEST_F(ModalGuardTest, ATapOnAnOpenedPanelReachesOnlyThePanel)
{
    const Case cases[] = {
        {"a dialog over the main form and the city", Kind::kDialog, true, false},
        {"a building's form over the city", Kind::kForm, true, true},
        {"a plain layout lets taps through", Kind::kPlainLayout, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Taps behindTaps, ownTaps;
        // Behind: a building over the whole map, and the main form's button
        // row over the bottom and over the frame's middle.
        CCLayer* city = CCLayer::create();
        Building* building = Building::make();
        city->addChild(building);
        city->addChild(buttonAt(CCRect(0, 0, 960, 640), &behindTaps));
        run(city);

        // The panel: a cream frame 500 × 300 in the middle, a button and a
        // list (a scroll view taller than its window) of its own.
        CCLayer* panel = c.kind == Kind::kDialog ? static_cast<CCLayer*>(DialogPanel::make())
            : c.kind == Kind::kForm              ? static_cast<CCLayer*>(FormPanel::make())
                                                 : CCLayer::create();
        CCLayerColor* frame = CCLayerColor::create(kCream, 500, 300);
        frame->setPosition(CCPoint(230, 170));
        panel->addChild(frame);
        panel->addChild(buttonAt(CCRect(600, 190, 100, 50), &ownTaps));
        CCScrollView* list = CCScrollView::create();
        list->setPosition(CCPoint(260, 260));
        list->setTouchEnabled(true);
        list->setContentSize(CCSize(200, 600));
        panel->addChild(list);
        centerPanel(panel);
        city->addChild(panel, kOpenedPanelZOrder);
        frames(1);

        const int backBefore = back->began;
        tap(CCPoint(550, 400));  // the frame's empty area
        const bool held = building->began == 0 && behindTaps.count == 0 && back->began == backBefore;
        EXPECT_EQ(held, c.heldOnFrame) << "building " << building->began << ", main form " << behindTaps.count
                                       << ", map " << back->began - backBefore;

        if (c.kind != Kind::kPlainLayout) {
            // The panel's own button and list still work.
            tap(CCPoint(650, 215));
            EXPECT_EQ(ownTaps.count, 1);
            const float before = list->scrollOffset().y;
            pad.drag(CCPoint(360, 330), CCPoint(360, 420), 6, 1);
            EXPECT_NE(list->scrollOffset().y, before) << "the list did not scroll";
        }

        // Beside the frame: a dialog leaves it to what is behind.
        const int buildingBefore = building->began;
        const int tapsBefore = behindTaps.count;
        tap(CCPoint(100, 40));
        const bool heldBeside = building->began == buildingBefore && behindTaps.count == tapsBefore;
        EXPECT_EQ(heldBeside, c.heldBeside);

        // Closed, it keeps nothing from the city.
        panel->removeFromParentAndCleanup(true);
        const int afterClose = behindTaps.count;
        tap(CCPoint(550, 400));
        EXPECT_EQ(behindTaps.count, afterClose + 1);
        run(nullptr);
    }
}

}  // namespace
