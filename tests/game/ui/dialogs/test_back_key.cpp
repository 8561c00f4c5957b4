// The back key's one rule (Escape on the desktop): of the panels shown on
// the running scene, the one drawn last closes through its close button
// (its cancel, or its OK when that is all it shows), wherever it lies, or
// with the hub it is a page of through the hub's; a dialog, which takes
// every tap, before what is drawn over it outside it, and by its own way
// out only; a box a panel shows as a dialog by the box's own button;
// nothing while a holder holds the key, while a loading
// overlay is on top, while the top panel shows no close button or a disabled
// one, or while the screens change.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/input/CCKeypadDispatcher.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCLayer.h"
#include "engine/scene/CCScene.h"
#include "engine/transitions/CCTransition.h"
#include "game/ui/dialogs/BackKey.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"
#include "game/ui/panels/PanelOver.h"
#include "support/panel_kit.h"

using namespace engine;

namespace {

// Lays panels on a screen, sends a back key press through the director's keypad dispatcher and
// compares which buttons answered with an expected list. The closing handlers of BackKeyScratch
// add the panel's name and the kind of button to the shared backKeyPresses, then take the panel
// off its parent, so a later press meets what is left. The list is cleared before each test and
// again before each laid-out case. An empty expected list means that the press must reach no
// button at all.
std::vector<std::string> backKeyPresses;

// A panel whose buttons are bound as a layout binds them: a close button
// (or, `cancelOnly`, a cancel button instead), or none.
class BackKeyScratch : public CCLayer, public PanelBinding {
public:
    PANEL_BINDINGS_DECLARE(BackKeyScratch)
    enum class Button { Close, Cancel, DisabledClose, Ok, None };
    // Close and DisabledClose share the last branch and the same handler; only DisabledClose turns
    // its item off. With None the panel gets no button, which makes it a page that depends on its
    // hub.
    static BackKeyScratch* make(const std::string& name, Button button = Button::Close)
    {
        BackKeyScratch* panel = createPanelWithLayerInit<BackKeyScratch>();
        panel->name = name;
        if (button == Button::Cancel)
            panel->addButton(CC_MENU_HANDLER(BackKeyScratch::onButtonCancel));
        else if (button == Button::Ok)
            panel->addButton(CC_MENU_HANDLER(BackKeyScratch::onButtonOK));
        else if (button != Button::None)
            panel->addButton(CC_MENU_HANDLER(BackKeyScratch::onButtonCloseForm))
                ->setEnabled(button != Button::DisabledClose);
        return panel;
    }
    // A button calling `handler` of the panel, under `holder` (the panel by
    // default, or a box of its own).
    CCMenuItem* addButton(CCMenuHandler handler, CCNode* holder = nullptr)
    {
        // The item calls this panel even when its menu hangs under another holder. A cancel placed
        // in a separate question layer is thus still noted under the name of the panel that made
        // the button.
        CCMenuItem* item = CCMenuItem::create(this, handler);
        CCMenu* menu = CCMenu::create();
        menu->addChild(item);
        (holder ? holder : this)->addChild(menu);
        return item;
    }
    void onButtonCloseForm(CCObject*) { close("close"); }
    void onButtonCancel(CCObject*) { close("cancel"); }
    void onButtonOK(CCObject*) { close("ok"); }
    void onButtonCloseDetail(CCObject*) { close("close detail"); }
    // Only notes the press and leaves the panel in place; it stands for a button that is no way
    // out.
    void onButtonDice(CCObject*) { backKeyPresses.push_back(name + " dice"); }
    std::string name;

private:
    void close(const char* how)
    {
        // The note comes before the removal, because leaving the parent can drop the last
        // reference and destroy the panel together with its name.
        backKeyPresses.push_back(name + " " + how);
        removeFromParentAndCleanup(true);
    }
};

// Ties the selector names, spelled as a layout would spell them, to the handlers that the scratch
// buttons call.
PANEL_BINDINGS(BackKeyScratch, PanelBinding,
    PANEL_MENU(BackKeyScratch, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(BackKeyScratch, "onButtonCancel", onButtonCancel),
    PANEL_MENU(BackKeyScratch, "onButtonOK", onButtonOK),
    PANEL_MENU(BackKeyScratch, "onButtonCloseDetail", onButtonCloseDetail),
    PANEL_MENU(BackKeyScratch, "onButtonDice", onButtonDice))

// Holds the back key while `holds`.
class ScratchHolder : public CCLayer, public BackKeyHolder {
public:
    // The holder is autoreleased, so the screen it is added to keeps it alive and a case has
    // nothing to release.
    static ScratchHolder* make(bool holds)
    {
        auto* holder = new ScratchHolder();
        holder->init();
        holder->autorelease();
        holder->holds = holds;
        return holder;
    }
    bool holdsBackKey() override { return holds; }
    bool holds = false;
};

class BackKeyRuleTest : public vmtest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be asked
        // for here before the rest of the setup runs.
        if (HasFatalFailure())
            return;
        backKeyPresses.clear();
        // The case that awaits a reply shows the loading overlay, which is read from this layout.
        writePanel("loading.ccbi", description("content/layouts/ui/loading.json"));
    }
    static void pressBack()
    {
        CCDirector::sharedDirector()->getKeypadDispatcher()->dispatchKeypadMSG(kTypeBackClicked);
    }
};

using Scratch = BackKeyScratch;

TEST_F(BackKeyRuleTest, ThePanelDrawnLastClosesWhereverItLies)
{
    // Each row builds its tree in lay, before the screen runs, and lists in presses what a single
    // back press must leave in backKeyPresses.
    const struct {
        const char* what;
        std::function<void(CCNode* screen)> lay;
        std::vector<std::string> presses;
    } cases[] = {
        {"the higher of two siblings",
            [](CCNode* screen) {
                // The higher panel is added first, so the order of adding alone would give the
                // wrong answer.
                screen->addChild(Scratch::make("over"), 2);
                screen->addChild(Scratch::make("under"), 1);
            },
            {"over close"}},
        {"of two at one z order, the later",
            [](CCNode* screen) {
                // Equal z orders are drawn in the order of adding, so the second child ends up on
                // top.
                screen->addChild(Scratch::make("first"), 1);
                screen->addChild(Scratch::make("later"), 1);
            },
            {"later close"}},
        {"a panel opened on another",
            [](CCNode* screen) {
                Scratch* board = Scratch::make("board");
                board->addChild(Scratch::make("rankings"), 1);
                screen->addChild(board, 1);
            },
            {"rankings close"}},
        {"not one put behind its parent",
            [](CCNode* screen) {
                Scratch* board = Scratch::make("board");
                // A negative z order draws a child before its parent, which leaves the board as
                // the panel drawn last.
                board->addChild(Scratch::make("behind"), -1);
                screen->addChild(board, 1);
            },
            {"board close"}},
        {"a panel beside the HUD, over it",
            [](CCNode* screen) {
                CCLayer* hud = CCLayer::create();
                hud->addChild(Scratch::make("on the hud"), 1000);
                screen->addChild(hud, 1);
                // Z orders count among siblings only: 20000 is weighed against the HUD's 1, and
                // the 1000 inside the HUD plays no part.
                screen->addChild(Scratch::make("beside"), 20000);
            },
            {"beside close"}},
        {"a panel on the HUD over one beside it, below",
            [](CCNode* screen) {
                CCLayer* hud = CCLayer::create();
                hud->addChild(Scratch::make("on the hud"), 1);
                // The reverse of the case before: the HUD's 5 beats the 0 beside it, so everything
                // on the HUD is drawn later, whatever its own z order.
                screen->addChild(hud, 5);
                screen->addChild(Scratch::make("beside"), 0);
            },
            {"on the hud close"}},
        {"a hidden one passed over",
            [](CCNode* screen) {
                screen->addChild(Scratch::make("shown"), 1);
                Scratch* hidden = Scratch::make("hidden");
                hidden->setVisible(false);
                screen->addChild(hidden, 2);
            },
            {"shown close"}},
        {"a panel with only a cancel",
            [](CCNode* screen) { screen->addChild(Scratch::make("question", Scratch::Button::Cancel), 1); },
            {"question cancel"}},
        {"a page without a close button, through its hub's",
            [](CCNode* screen) {
                Scratch* hub = Scratch::make("hub");
                // The page is the panel on top but has no button, so the search goes up to the
                // panel that contains it.
                hub->addChild(Scratch::make("page", Scratch::Button::None), 1);
                screen->addChild(hub, 1);
            },
            {"hub close"}},
        {"a page in a page, through the nearest panel with a button",
            [](CCNode* screen) {
                // The search climbs two levels here, from part past page to hub, since neither of
                // the first two has a button.
                Scratch* hub = Scratch::make("hub");
                Scratch* page = Scratch::make("page", Scratch::Button::None);
                page->addChild(Scratch::make("part", Scratch::Button::None), 1);
                hub->addChild(page, 1);
                screen->addChild(hub, 1);
            },
            {"hub close"}},
        {"none on a page whose hub's close button is disabled",
            [](CCNode* screen) {
                // A disabled close button ends the search with no press; it is not treated like a
                // missing one.
                Scratch* hub = Scratch::make("busy hub", Scratch::Button::DisabledClose);
                hub->addChild(Scratch::make("page", Scratch::Button::None), 1);
                screen->addChild(hub, 1);
            },
            {}},
        {"none on one without a close button, nor under it",
            [](CCNode* screen) {
                screen->addChild(Scratch::make("under"), 1);
                // The guide lies beside the other panel and not inside it, so climbing from the
                // guide finds no button, and the panel beneath is not tried instead.
                screen->addChild(Scratch::make("guide", Scratch::Button::None), 2);
            },
            {}},
        {"none on one whose close button is disabled",
            [](CCNode* screen) {
                screen->addChild(Scratch::make("under"), 1);
                screen->addChild(Scratch::make("busy", Scratch::Button::DisabledClose), 2);
            },
            {}},
        {"none while a reply is awaited",
            [](CCNode* screen) {
                Scratch* waiting = Scratch::make("waiting");
                screen->addChild(waiting, 1);
                // The overlay is checked while the tree is built, so a layout that fails to load
                // is told apart from a press that got through.
                EXPECT_NE(showLoadingOverlay(waiting, waiting, 1), nullptr);
            },
            {}},
        {"none while a holder holds, even under the panel",
            [](CCNode* screen) {
                // The holder lies below the panel at z order 1 against 2. Its place does not
                // matter; what holdsBackKey returns does.
                screen->addChild(ScratchHolder::make(true), 1);
                screen->addChild(Scratch::make("over"), 2);
            },
            {}},
        {"a holder that lets go",
            [](CCNode* screen) {
                screen->addChild(ScratchHolder::make(false), 1);
                screen->addChild(Scratch::make("over"), 2);
            },
            {"over close"}},
        {"a letter whose one way out is its OK",
            [](CCNode* screen) { openDialog(screen, Scratch::make("letter", Scratch::Button::Ok), 1, 1); },
            {"letter ok"}},
        {"none on one whose OK stands beside another button",
            [](CCNode* screen) {
                // With the dice button beside it the OK is no longer the only button, so it does
                // not count as a way out. In the letter case above it stands alone and is pressed.
                Scratch* entry = Scratch::make("name entry", Scratch::Button::Ok);
                entry->addButton(CC_MENU_HANDLER(BackKeyScratch::onButtonDice));
                screen->addChild(entry, 1);
            },
            {}},
        {"a dialog, not the hub's bars drawn over it outside it",
            [](CCNode* screen) {
                Scratch* page = Scratch::make("page");
                screen->addChild(page, 1);
                // The bars at 5 are drawn after the page at 1 and all it contains, so by drawing
                // order alone they would win. The card wins because it is a dialog.
                openDialog(page, Scratch::make("card"), 20000, 20000);
                screen->addChild(Scratch::make("bars"), 5);
            },
            {"card close"}},
        {"a panel inside a dialog, before the dialog",
            [](CCNode* screen) {
                Scratch* form = Scratch::make("form");
                // Being a dialog does not put the form ahead of its own content: the part is drawn
                // after it and closes first.
                form->addChild(Scratch::make("part"), 1);
                openDialog(screen, form, 1, 1);
            },
            {"part close"}},
        {"none on a dialog without a way out, nor under it",
            [](CCNode* screen) {
                Scratch* hub = Scratch::make("hub");
                screen->addChild(hub, 1);
                // A page without a button would pass the press up to the hub. A dialog does not,
                // so the hub's close button stays untouched.
                openDialog(hub, Scratch::make("card", Scratch::Button::None), 1, 1);
            },
            {}},
        {"a box of the panel's own shown over it, by its own close",
            [](CCNode* screen) {
                Scratch* draw = Scratch::make("draw");
                CCNode* box = CCNode::create();
                draw->addChild(box, 1);
                draw->addButton(CC_MENU_HANDLER(BackKeyScratch::onButtonCloseDetail), box);
                // Makes the plain box count as a dialog. The press then goes to the button inside
                // it, although the panel has a close button of its own.
                guardDialogBox(box);
                screen->addChild(draw, 1);
            },
            {"draw close detail"}},
        {"the panel's close once its box is hidden",
            [](CCNode* screen) {
                Scratch* draw = Scratch::make("draw");
                CCNode* box = CCNode::create();
                draw->addChild(box, 1);
                draw->addButton(CC_MENU_HANDLER(BackKeyScratch::onButtonCloseDetail), box);
                guardDialogBox(box);
                // The box stays guarded but is no longer visible, so it drops out of the search
                // and the panel's own close button answers again.
                box->setVisible(false);
                screen->addChild(draw, 1);
            },
            {"draw close"}},
        {"a question of a plain layout, by the cancel its opener answers",
            [](CCNode* screen) {
                Scratch* smelt = Scratch::make("smelt");
                screen->addChild(smelt, 1);
                CCLayer* question = CCLayer::create();
                // The question is a bare CCLayer with no bindings. Its cancel button calls smelt,
                // which is also given to openDialog as the last argument, so the press is noted
                // under smelt.
                smelt->addButton(CC_MENU_HANDLER(BackKeyScratch::onButtonCancel), question);
                openDialog(screen, question, 2, 2, smelt);
            },
            {"smelt cancel"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Presses from the previous case would otherwise be compared with this one's expected
        // list.
        backKeyPresses.clear();
        CCLayer* screen = CCLayer::create();
        c.lay(screen);
        run(screen);
        pressBack();
        EXPECT_EQ(backKeyPresses, c.presses);
        run(nullptr);
    }
}

TEST_F(BackKeyRuleTest, OnePanelAPressAndNothingOnceNoneIsLeft)
{
    CCLayer* screen = CCLayer::create();
    screen->addChild(Scratch::make("under"), 1);
    screen->addChild(Scratch::make("over"), 2);
    run(screen);
    // However often the game asks to listen, one press closes one panel.
    listenForBackKey();
    // If a repeated request added a second listener, the first press below would close both panels
    // and note two entries instead of one.
    listenForBackKey();
    pressBack();
    EXPECT_EQ(backKeyPresses, (std::vector<std::string> {"over close"}));
    pressBack();
    // The second press closed "under", so this third one finds no panel and the list stays at two
    // entries.
    pressBack();
    EXPECT_EQ(backKeyPresses, (std::vector<std::string> {"over close", "under close"}));
    EXPECT_EQ(screen->getChildrenCount(), 0u);
}

TEST_F(BackKeyRuleTest, NothingClosesWhileTheScreensChange)
{
    CCLayer* screen = CCLayer::create();
    screen->addChild(Scratch::make("leaving"), 1);
    run(screen);
    CCScene* next = CCScene::create();
    // This panel is a direct child of the scene, with no screen layer between them, and is still
    // found once the scene runs.
    next->addChild(Scratch::make("next"), 1);
    CCDirector::sharedDirector()->replaceScene(CCTransitionFade::create(1.0f, next));
    frames(2);
    // Makes sure that the press falls inside the one second fade; without a transition running,
    // the empty list checked next would prove nothing about it.
    ASSERT_NE(dynamic_cast<CCTransitionScene*>(CCDirector::sharedDirector()->getRunningScene()), nullptr);
    pressBack();
    EXPECT_TRUE(backKeyPresses.empty());
    // Lets the fade run out, so that the next scene is the running one and its panel answers. The
    // leaving panel never appears in the list.
    frames(90);
    pressBack();
    EXPECT_EQ(backKeyPresses, (std::vector<std::string> {"next close"}));
}

}  // namespace
