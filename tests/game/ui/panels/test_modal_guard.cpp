// An opened panel keeps touches on it from what lies behind: a building, the
// main form's buttons and lists, the city map's drag; its own buttons and
// lists still work, and a touch beside a dialog still reaches what is behind,
// but for the buttons of the HUD the dialog lies on.
// A message opened over a guarded panel takes the taps on it, however and
// whenever it was added, and a guard goes with its panel, however the panel
// leaves.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/input/CCTouchDispatcher.h"
#include "engine/input/CCTouchHandler.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCLayer.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCScrollView.h"
#include "game/city/map/AnimModel.h"
#include "game/ui/lists/HGMenu.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/ModalGuard.h"
#include "game/ui/panels/NUIForm.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/PanelOver.h"
#include "game/ui/text/HGNativeTextField.h"
#include "support/map_building.h"
#include "support/panel_kit.h"
#include "support/recording_hud.h"
#include "support/window_input.h"

using namespace engine;
using engine::extension::CCScrollView;

namespace {

const ccColor4B kCream = {250, 240, 215, 255};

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

// A dialog panel of its own class with a cream frame over `box` (window
// points, as opened in the middle) and a button at `button`.
DialogPanel* dialogWith(const CCRect& box, const CCRect& button, vmtest::TapCounter* taps)
{
    DialogPanel* panel = DialogPanel::make();
    CCLayerColor* frame = CCLayerColor::create(kCream, box.size.width, box.size.height);
    frame->setPosition(box.origin);
    panel->addChild(frame);
    panel->addChild(vmtest::buttonAt(button, taps));
    centerPanel(panel);
    return panel;
}

// The guards the touch dispatcher asks.
int guardsListed()
{
    int guards = 0;
    CCObject* object = nullptr;
    CCARRAY_FOREACH(CCDirector::sharedDirector()->getTouchDispatcher()->getTargetedHandlers(), object)
    {
        if (dynamic_cast<ModalGuard*>(static_cast<CCTouchHandler*>(object)->getDelegate()))
            ++guards;
    }
    return guards;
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
        vmtest::TapCounter behindTaps, ownTaps;
        // Behind: a building over the whole map, and the main form's button
        // row over the bottom and over the frame's middle.
        CCLayer* city = CCLayer::create();
        vmtest::MapBuilding* building = vmtest::MapBuilding::make();
        city->addChild(building);
        city->addChild(vmtest::buttonAt(CCRect(0, 0, 960, 640), &behindTaps));
        run(city);

        // The panel: a cream frame 500 × 300 in the middle, a button and a
        // list (a scroll view taller than its window) of its own.
        CCLayer* panel = c.kind == Kind::kDialog ? static_cast<CCLayer*>(DialogPanel::make())
            : c.kind == Kind::kForm              ? static_cast<CCLayer*>(FormPanel::make())
                                                 : CCLayer::create();
        CCLayerColor* frame = CCLayerColor::create(kCream, 500, 300);
        frame->setPosition(CCPoint(230, 170));
        panel->addChild(frame);
        panel->addChild(vmtest::buttonAt(CCRect(600, 190, 100, 50), &ownTaps));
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

// A list of `rows` rows 100 high in `box`, as a reply fills one.
HGVList* listIn(const CCRect& box, int rows)
{
    HGVList* list = HGVList::create();
    list->setContentSize(box.size);
    list->setPosition(box.origin);
    list->setClippingEnabled(true);
    for (int i = 0; i < rows; ++i) {
        CCNode* row = CCNode::create();
        row->setContentSize(CCSize(box.size.width, 100));
        list->addItem(row);
    }
    return list;
}

// The wheel, turned through the window, moves the list under the pointer
// that a touch there would reach: an opened dialog's own list, not the
// list behind it; nothing over the dialog's empty frame; the list behind
// beside the dialog, and everywhere once the dialog has closed.
TEST_F(ModalGuardTest, TheWheelTurnsTheListATouchThereWouldReach)
{
    CCLayer* city = CCLayer::create();
    HGVList* behind = listIn(CCRect(0, 0, 960, 640), 12);
    city->addChild(behind);
    run(city);
    DialogPanel* panel = DialogPanel::make();
    CCLayerColor* frame = CCLayerColor::create(kCream, 500, 300);
    frame->setPosition(CCPoint(230, 170));
    panel->addChild(frame);
    HGVList* own = listIn(CCRect(260, 200, 200, 240), 6);
    panel->addChild(own);
    centerPanel(panel);
    city->addChild(panel, kOpenedPanelZOrder);
    frames(1);

    const auto y = [](HGVList* list) { return list->getContainer()->getPositionY(); };
    const struct {
        const char* what;
        CCPoint at;
        bool ownMoves;
        bool behindMoves;
    } cases[] = {
        {"over the dialog's list", CCPoint(360, 320), true, false},
        {"over the dialog's empty frame", CCPoint(600, 320), false, false},
        {"beside the dialog", CCPoint(100, 40), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const float ownBefore = y(own);
        const float behindBefore = y(behind);
        vmtest::mouseWheel(c.at, -2);
        frames(1);
        EXPECT_EQ(y(own) != ownBefore, c.ownMoves);
        EXPECT_EQ(y(behind) != behindBefore, c.behindMoves);
    }
    panel->removeFromParentAndCleanup(true);
    const float behindBefore = y(behind);
    vmtest::mouseWheel(CCPoint(600, 320), -2);
    EXPECT_GT(y(behind), behindBefore) << "closed, the dialog keeps nothing from the list behind";
    run(nullptr);
}

TEST_F(ModalGuardTest, BesideAPanelOnAHudTheHudsButtonsStayStill)
{
    // The scene: the map (a building over it all) and the HUD, whose button
    // row along the bottom peeks past the dialog's frame; on the HUD a
    // panel with a button of its own, and a message over it.
    vmtest::TapCounter hudTaps, ownTaps, messageTaps;
    CCLayer* scene = CCLayer::create();
    vmtest::MapBuilding* building = vmtest::MapBuilding::make();
    scene->addChild(building);
    vmtest::RecordingHud* hud = vmtest::RecordingHud::create();
    hud->addChild(vmtest::buttonAt(CCRect(0, 0, 960, 100), &hudTaps));
    scene->addChild(hud, 1);
    run(scene);
    // Counts after each tap, in turn: the message over the dialog holds the
    // whole window until its button closes it; then the dialog holds the
    // HUD's buttons beside it and leaves the map free.
    const struct {
        const char* what;
        CCPoint at;
        int hud, own, message;
        bool building;
    } taps[] = {
        {"a HUD button beside the message", CCPoint(100, 40), 0, 0, 0, false},
        {"the dialog's own button beside the message", CCPoint(650, 215), 0, 0, 0, false},
        {"the message's button", CCPoint(480, 450), 0, 0, 1, false},
        {"a HUD button beside the dialog", CCPoint(100, 40), 0, 0, 1, true},
        {"the dialog's own button", CCPoint(650, 215), 0, 1, 1, false},
    };
    DialogPanel* dialog = dialogWith(CCRect(230, 90, 500, 300), CCRect(600, 190, 100, 50), &ownTaps);
    hud->addChild(dialog, kOpenedPanelZOrder);
    DialogPanel* message = dialogWith(CCRect(380, 420, 200, 80), CCRect(430, 430, 100, 40), &messageTaps);
    hud->addChild(message, kOpenedPanelZOrder + 1);
    frames(1);
    for (const auto& t : taps) {
        SCOPED_TRACE(t.what);
        const int began = building->began;
        tap(t.at);
        EXPECT_EQ(hudTaps.count, t.hud);
        EXPECT_EQ(ownTaps.count, t.own);
        EXPECT_EQ(messageTaps.count, t.message);
        EXPECT_EQ(building->began > began, t.building) << "the map beside the HUD's panels still hears taps";
        if (messageTaps.count && message) {
            message->removeFromParentAndCleanup(true);  // as its button would
            message = nullptr;
        }
    }
    // Closed, the HUD's buttons answer again.
    dialog->removeFromParentAndCleanup(true);
    tap(CCPoint(100, 40));
    EXPECT_EQ(hudTaps.count, 1);
    run(nullptr);
}

// A panel opened over another on the HUD (a board over its picker) holds
// the lower panel's buttons under it, rows that share their press
// included. Beside a page the lower panel (its hub) acts and holds the map
// beneath as it did alone; beside a dialog nothing acts.
TEST_F(ModalGuardTest, APanelOverAnotherHoldsTheLowerOnesButtonsAndTheLowerOneHoldsTheMap)
{
    enum class Kind { kPage, kDialog, kCentred };
    struct Tap {
        const char* what;
        CCPoint at;
        int hud, picker, row;
        bool building;
    };
    // Counts after each tap, in turn.
    const Tap besidePage[] = {
        {"the board's row over the picker's button", CCPoint(480, 320), 0, 0, 1, false},
        {"the board's frame over the picker's button", CCPoint(480, 380), 0, 0, 1, false},
        {"the picker's frame beside the board", CCPoint(180, 500), 0, 0, 1, false},
        {"the picker's button beside the board", CCPoint(230, 300), 0, 1, 1, false},
        {"the HUD's button beside both", CCPoint(60, 30), 0, 1, 1, true},
    };
    // A dialog holds the whole window: beside it nothing acts, the map
    // under the lower panel included.
    const Tap besideDialog[] = {
        {"the board's row over the picker's button", CCPoint(480, 320), 0, 0, 1, false},
        {"the board's frame over the picker's button", CCPoint(480, 380), 0, 0, 1, false},
        {"the picker's frame beside the board", CCPoint(180, 500), 0, 0, 1, false},
        {"the picker's button beside the board", CCPoint(230, 300), 0, 0, 1, false},
        {"the HUD's button beside both", CCPoint(60, 30), 0, 0, 1, false},
    };
    const struct {
        const char* what;
        Kind kind;
        const Tap* taps;
    } kinds[] = {
        {"a page", Kind::kPage, besidePage},
        {"a dialog", Kind::kDialog, besideDialog},
        {"a centred panel over another, however it was added", Kind::kCentred, besideDialog},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.what);
        vmtest::TapCounter hudTaps, pickerTaps, rowTaps;
        CCLayer* scene = CCLayer::create();
        vmtest::MapBuilding* building = vmtest::MapBuilding::make();
        scene->addChild(building);
        vmtest::RecordingHud* hud = vmtest::RecordingHud::create();
        hud->addChild(vmtest::buttonAt(CCRect(0, 0, 960, 60), &hudTaps));
        scene->addChild(hud, 1);
        run(scene);
        // The picker: a frame with a button across its middle; over it the
        // board, a smaller frame with a row whose menu shares the press.
        DialogPanel* picker = dialogWith(CCRect(130, 80, 700, 480), CCRect(200, 250, 560, 150), &pickerTaps);
        hud->addChild(picker, kOpenedPanelZOrder);
        DialogPanel* board = DialogPanel::make();
        CCLayerColor* frame = CCLayerColor::create(kCream, 400, 300);
        frame->setPosition(CCPoint(280, 170));
        board->addChild(frame);
        CCMenuItem* row =
            vmtest::itemAt(CCRect(290, 280, 380, 80), &rowTaps, CC_MENU_HANDLER(vmtest::TapCounter::onTap));
        HGMenu* rows = HGMenu::create(row, nullptr);
        rows->setPosition(CCPoint(0, 0));
        board->addChild(rows);
        if (k.kind == Kind::kPage) {
            addPage(picker, board, 1, 1);
        } else if (k.kind == Kind::kDialog) {
            openDialog(picker, board, 1, 1);
        } else {
            centerPanel(board);
            hud->addChild(board, kOpenedPanelZOrder + 1);
        }
        frames(1);
        for (int i = 0; i < 5; ++i) {
            const Tap& t = k.taps[i];
            SCOPED_TRACE(t.what);
            const int began = building->began;
            tap(t.at);
            EXPECT_EQ(hudTaps.count, t.hud);
            EXPECT_EQ(pickerTaps.count, t.picker);
            EXPECT_EQ(rowTaps.count, t.row);
            EXPECT_EQ(building->began > began, t.building);
        }
        run(nullptr);
    }
}

// What a dialog on a HUD draws past its frame's edge is the dialog too: a
// tap on it that none of the dialog's own handlers takes (a tab shown as
// the current one, so off; a title plate; a caption; a row its list shows)
// reaches nothing behind. What it does not draw (a hidden plate, a row
// scrolled out of its list's window) leaves the map beside it free.
TEST_F(ModalGuardTest, WhatADialogDrawsPastItsFrameHoldsTheTapsOnIt)
{
    vmtest::TapCounter hudTaps, ownTaps, tabTaps;
    CCLayer* scene = CCLayer::create();
    vmtest::MapBuilding* building = vmtest::MapBuilding::make();
    scene->addChild(building);
    vmtest::RecordingHud* hud = vmtest::RecordingHud::create();
    hud->addChild(vmtest::buttonAt(CCRect(0, 0, 960, 640), &hudTaps));
    scene->addChild(hud, 1);
    run(scene);

    // The frame spans (230, 170) to (730, 470).
    DialogPanel* dialog = dialogWith(CCRect(230, 170, 500, 300), CCRect(600, 190, 100, 50), &ownTaps);
    CCMenu* tabs = vmtest::buttonAt(CCRect(130, 380, 140, 50), &tabTaps);
    CCMenuItem* tab = static_cast<CCMenuItem*>(tabs->getChildren()->objectAtIndex(0));
    tab->addChild(CCLayerColor::create(kCream, 140, 50));
    tab->setEnabled(false);
    dialog->addChild(tabs);
    CCLayerColor* plate = CCLayerColor::create(kCream, 160, 48);
    plate->setPosition(CCPoint(400, 450));
    dialog->addChild(plate);
    CCLabelTTF* caption = CCLabelTTF::create("说明", "DejaVu Sans", 20);
    caption->setPosition(CCPoint(800, 420));
    dialog->addChild(caption);
    CCLayerColor* hidden = CCLayerColor::create(kCream, 100, 60);
    hidden->setPosition(CCPoint(760, 100));
    hidden->setVisible(false);
    dialog->addChild(hidden);
    // A list whose window, (740, 180) to (840, 280), lies past the right
    // edge: one row shows in it, the other is scrolled out above it.
    CCScrollView* list = CCScrollView::create();
    list->setViewportSize(CCSize(100, 100));
    list->setContentSize(CCSize(100, 200));
    list->setPosition(CCPoint(740, 180));
    for (float y : {0.0f, 150.0f}) {
        CCLayerColor* row = CCLayerColor::create(kCream, 100, 40);
        row->setPosition(CCPoint(0, y));
        list->addChild(row);
    }
    dialog->addChild(list);
    hud->addChild(dialog, kOpenedPanelZOrder);
    frames(1);

    const struct {
        const char* what;
        CCPoint at;
        bool reachesTheMap;
    } taps[] = {
        {"the tab shown, past the left edge", CCPoint(180, 405), false},
        {"the title plate, over the top edge", CCPoint(480, 490), false},
        {"the caption, past the right edge", CCPoint(800, 420), false},
        {"the row in the list's window", CCPoint(790, 200), false},
        {"the frame's empty area", CCPoint(300, 300), false},
        {"the row scrolled out of the window", CCPoint(790, 350), true},
        {"the hidden plate", CCPoint(800, 130), true},
        {"beside all of it", CCPoint(100, 100), true},
    };
    for (const auto& t : taps) {
        SCOPED_TRACE(t.what);
        const int began = building->began;
        tap(t.at);
        EXPECT_EQ(building->began > began, t.reachesTheMap);
    }
    EXPECT_EQ(hudTaps.count, 0);
    EXPECT_EQ(tabTaps.count, 0);
    EXPECT_EQ(ownTaps.count, 0);
    run(nullptr);
}

TEST_F(ModalGuardTest, AMessageOverAGuardedPanelTakesTheTapsOnIt)
{
    enum class Where { kPanelsChild, kAboveThePanel, kOnTheScene, kAboveButAddedFirst };
    const struct {
        const char* what;
        Where where;
        bool form;  // the panel is a form, whose guard takes the whole window
    } cases[] = {
        {"the panel's child", Where::kPanelsChild, false},
        {"above the panel on its parent", Where::kAboveThePanel, false},
        {"on the scene over everything", Where::kOnTheScene, false},
        {"above the panel, added before it", Where::kAboveButAddedFirst, false},
        {"the form's child", Where::kPanelsChild, true},
        {"above the form, added before it", Where::kAboveButAddedFirst, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vmtest::TapCounter behindTaps, panelTaps, panelTapsBeside, messageTaps;
        CCLayer* city = CCLayer::create();
        city->addChild(vmtest::buttonAt(CCRect(0, 0, 960, 640), &behindTaps));
        run(city);

        // The panel: a frame of 700 × 400 with a button in the middle, which
        // the message covers, and one at its left, which it leaves free.
        CCLayer* panel = nullptr;
        if (c.form) {
            panel = FormPanel::make();
            CCLayerColor* frame = CCLayerColor::create(kCream, 700, 400);
            frame->setPosition(CCPoint(130, 120));
            panel->addChild(frame);
            panel->addChild(vmtest::buttonAt(CCRect(430, 300, 100, 40), &panelTaps));
            panel->addChild(vmtest::buttonAt(CCRect(150, 140, 100, 40), &panelTapsBeside));
            centerPanel(panel);
        } else {
            panel = dialogWith(CCRect(130, 120, 700, 400), CCRect(430, 300, 100, 40), &panelTaps);
            panel->addChild(vmtest::buttonAt(CCRect(150, 140, 100, 40), &panelTapsBeside));
        }
        // The message: 300 × 200 in the middle, its button at its foot.
        DialogPanel* message =
            dialogWith(CCRect(330, 220, 300, 200), CCRect(430, 230, 100, 40), &messageTaps);
        // Both are held while frames run between their openings.
        panel->retain();
        message->retain();
        switch (c.where) {
        case Where::kPanelsChild:
            city->addChild(panel, kOpenedPanelZOrder);
            frames(1);
            panel->addChild(message, 10);
            break;
        case Where::kAboveThePanel:
            city->addChild(panel, kOpenedPanelZOrder);
            frames(1);
            city->addChild(message, kOpenedPanelZOrder + 1);
            break;
        case Where::kOnTheScene:
            city->addChild(panel, kOpenedPanelZOrder);
            frames(1);
            city->getParent()->addChild(message, 10);
            break;
        case Where::kAboveButAddedFirst:
            // A reply opens the panel under a message that is already up.
            city->addChild(message, kOpenedPanelZOrder + 1);
            frames(1);
            city->addChild(panel, kOpenedPanelZOrder);
            break;
        }
        frames(1);
        panel->release();
        message->release();

        tap(CCPoint(480, 320));  // the message's middle, over the panel's button
        EXPECT_EQ(panelTaps.count, 0) << "the tap went through the message";
        EXPECT_EQ(behindTaps.count, 0);
        tap(CCPoint(480, 250));  // the message's button
        EXPECT_EQ(messageTaps.count, 1);
        EXPECT_EQ(panelTaps.count, 0);
        tap(CCPoint(200, 160));  // the panel's button beside the message: it holds the window
        EXPECT_EQ(panelTapsBeside.count, 0);
        EXPECT_EQ(behindTaps.count, 0);

        // Once the message has gone the panel's button under it works.
        message->removeFromParentAndCleanup(true);
        tap(CCPoint(480, 320));
        EXPECT_EQ(panelTaps.count, 1);
        run(nullptr);
    }
}

// A hub draws its bars over the page a panel was opened on. Over a page,
// the bars act, on it or beside it; over a dialog opened there they lie
// beneath it like the rest of the hub, but a message opened over the dialog
// takes its taps.
TEST_F(ModalGuardTest, AHubsBarsDrawnOverADialogLieBeneathIt)
{
    for (bool dialog : {false, true}) {
        SCOPED_TRACE(dialog ? "a dialog" : "a page");
        vmtest::TapCounter onFrame, beside, own, messageTaps;
        CCLayer* hub = CCLayer::create();
        run(hub);
        DialogPanel* page = DialogPanel::make();
        addPage(hub, page, 1, 1);
        DialogPanel* card = dialogWith(CCRect(280, 170, 400, 300), CCRect(430, 200, 100, 40), &own);
        if (dialog)
            openDialog(page, card, 20000, 20000);
        else
            addPage(page, card, 20000, 20000);
        // The bars: one over the card's frame, one beside it.
        hub->addChild(vmtest::buttonAt(CCRect(300, 400, 100, 40), &onFrame), 5);
        hub->addChild(vmtest::buttonAt(CCRect(820, 300, 100, 40), &beside), 5);
        frames(1);
        tap(CCPoint(350, 420));
        tap(CCPoint(870, 320));
        EXPECT_EQ(onFrame.count, dialog ? 0 : 1);
        EXPECT_EQ(beside.count, dialog ? 0 : 1);
        tap(CCPoint(480, 220));
        EXPECT_EQ(own.count, 1);

        DialogPanel* message =
            dialogWith(CCRect(330, 220, 300, 200), CCRect(430, 230, 100, 40), &messageTaps);
        hub->addChild(message, 10);
        frames(1);
        tap(CCPoint(480, 250));
        EXPECT_EQ(messageTaps.count, 1);
        EXPECT_EQ(own.count, 1);
        run(nullptr);
    }
}

TEST_F(ModalGuardTest, AGuardGoesWithItsPanelHoweverThePanelGoes)
{
    struct Opened {
        CCLayer* city;
        CCLayer* holder;  // the panel's parent, itself on the city
        CCLayer* panel;
    };
    const struct {
        const char* what;
        std::function<void(const Opened&)> leave;
        bool onTheScene;  // the panel stays on the scene, hidden: its guard stays listed
    } cases[] = {
        {"it closes", [](const Opened& o) { o.panel->removeFromParentAndCleanup(true); }, false},
        {"its parent leaves the screen", [](const Opened& o) { o.holder->removeFromParentAndCleanup(true); },
            false},
        {"its parent drops every child",
            [](const Opened& o) { o.holder->removeAllChildrenWithCleanup(true); }, false},
        {"it is hidden", [](const Opened& o) { o.panel->setVisible(false); }, true},
        {"its parent is hidden", [](const Opened& o) { o.holder->setVisible(false); }, true},
        {"a reply opens another after its parent left the screen",
            [](const Opened& o) {
                o.holder->removeFromParentAndCleanup(false);
                CCLayer* late = DialogPanel::make();
                CCLayerColor* frame = CCLayerColor::create(kCream, 500, 300);
                frame->setPosition(CCPoint(230, 170));
                late->addChild(frame);
                centerPanel(late);
                o.holder->addChild(late, kOpenedPanelZOrder + 1);
            },
            false},
    };
    for (const auto& c : cases) {
        for (const bool form : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (form ? ", a form" : ", a dialog"));
            vmtest::TapCounter behindTaps, ownTaps;
            Opened o;
            o.city = CCLayer::create();
            o.city->addChild(vmtest::buttonAt(CCRect(0, 0, 960, 640), &behindTaps));
            o.holder = CCLayer::create();
            o.city->addChild(o.holder, 1);
            run(o.city);
            if (form) {
                o.panel = FormPanel::make();
                CCLayerColor* frame = CCLayerColor::create(kCream, 500, 300);
                frame->setPosition(CCPoint(230, 170));
                o.panel->addChild(frame);
                o.panel->addChild(vmtest::buttonAt(CCRect(600, 190, 100, 50), &ownTaps));
                centerPanel(o.panel);
            } else {
                o.panel = dialogWith(CCRect(230, 170, 500, 300), CCRect(600, 190, 100, 50), &ownTaps);
            }
            o.holder->addChild(o.panel, kOpenedPanelZOrder);
            frames(1);
            tap(CCPoint(550, 400));
            ASSERT_EQ(behindTaps.count, 0) << "the panel does not hold the tap to begin with";

            o.holder->retain();
            c.leave(o);
            frames(1);
            EXPECT_EQ(guardsListed(), c.onTheScene ? 1 : 0);
            tap(CCPoint(550, 400));
            EXPECT_EQ(behindTaps.count, 1) << "the tap on the gone panel's place did not reach the city";
            EXPECT_EQ(ownTaps.count, 0);
            o.holder->release();
            run(nullptr);
            EXPECT_EQ(guardsListed(), 0);
        }
    }
}

// The text fields draw above the whole scene: a panel opened over a field's
// own hides the field and takes the keyboard from it while it lies over the
// field or, as a dialog over the field's panel, holds the whole window, and
// only then.
TEST_F(ModalGuardTest, AFieldUnderAnOpenedPanelHidesAndGivesTheKeyboardUp)
{
    enum class Over { kDialog, kMessageBox, kPlainLayout };
    const struct {
        const char* what;
        Over kind;
        CCRect frame;  // window points
        int zOrder;  // beside the field's panel at kOpenedPanelZOrder
        bool visible;
        bool covers;
    } cases[] = {
        {"a dialog over the field", Over::kDialog, CCRect(230, 170, 500, 300), kOpenedPanelZOrder + 1, true,
            true},
        {"a dialog over its panel, beside the field: it holds the whole window", Over::kDialog,
            CCRect(600, 400, 300, 200), kOpenedPanelZOrder + 1, true, true},
        {"a dialog under its panel", Over::kDialog, CCRect(230, 170, 500, 300), kOpenedPanelZOrder - 1, true,
            false},
        {"a hidden dialog over the field", Over::kDialog, CCRect(230, 170, 500, 300), kOpenedPanelZOrder + 1,
            false, false},
        {"a message box beside the field, which takes the whole window", Over::kMessageBox,
            CCRect(600, 400, 300, 200), kOpenedPanelZOrder + 1, true, true},
        {"a plain layout over the field (a guide's shadow)", Over::kPlainLayout, CCRect(230, 170, 500, 300),
            kOpenedPanelZOrder + 1, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CCLayer* city = CCLayer::create();
        run(city);
        vmtest::TapCounter taps;
        DialogPanel* own = dialogWith(CCRect(100, 100, 760, 440), CCRect(0, 0, 1, 1), &taps);
        HGNativeTextField* field = HGNativeTextField::create("", CCSize(200, 30), "DejaVu Sans", 20);
        field->setPosition(CCPoint(300, 300));
        own->addChild(field);
        city->addChild(own, kOpenedPanelZOrder);
        frames(1);
        HGTextOverlay* overlay = field->getNativeField();
        ASSERT_TRUE(field->openKeyboard());

        CCLayer* other = c.kind == Over::kPlainLayout ? CCLayer::create() : DialogPanel::make();
        CCLayerColor* frame = CCLayerColor::create(kCream, c.frame.size.width, c.frame.size.height);
        frame->setPosition(c.frame.origin);
        other->addChild(frame);
        centerPanel(other);
        if (c.kind == Over::kMessageBox)
            ModalGuard::guard(other, true);
        other->setVisible(c.visible);
        city->addChild(other, c.zOrder);
        frames(1);
        EXPECT_EQ(overlay->isHidden(), c.covers);
        EXPECT_EQ(overlay->isFirstResponder(), !c.covers);

        // Gone, it leaves the field shown again.
        other->removeFromParentAndCleanup(true);
        frames(1);
        EXPECT_FALSE(overlay->isHidden());
        run(nullptr);
    }
}

}  // namespace
