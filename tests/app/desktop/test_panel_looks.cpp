// What a player would see wrong on a panel beyond its boxes: each rule on a
// scratch panel that breaks it, beside the sound version of the same panel.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/actions/CCActionInterval.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCLayer.h"
#include "engine/text/CCLabelTTF.h"
#include "game/ui/lists/HGMenu.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/EditSlide.h"
#include "game/ui/panels/ModalGuard.h"
#include "game/ui/text/HGNativeFrame.h"
#include "game/ui/text/HGNativeTextField.h"
#include "support/panel_kit.h"
#include "tools/looks/PanelLooks.h"

using namespace engine;

namespace {

const CCSize kLooksDesign(960, 640);
const ccColor4B kCream = {250, 240, 215, 255};
const ccColor3B kWhite = {255, 255, 255};
const ccColor3B kBrown = {90, 50, 20};
const ccColor3B kGreyedOut = {166, 166, 166};
// The paper boxes' colour, darker than the cream.
const ccColor4B kParchment = {232, 216, 180, 255};
const ccColor4B kBoard = {240, 232, 205, 255};

// A panel that takes every touch on it, as a modal panel does.
class HoldingLayer : public CCLayer {
public:
    static HoldingLayer* make()
    {
        auto* layer = new HoldingLayer();
        layer->init();
        layer->autorelease();
        layer->setTouchEnabled(true);
        return layer;
    }
    void registerTouchHandler() override
    {
        CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedHandler(this, -200, true);
    }
    bool touchBegan(CCTouch*, CCEvent*) override { return true; }
};

// Slides its panel a fifth of the window up while its field holds the
// keyboard: as the panels do, for a keyboard that covers the window (the
// slide's room for it, EditSlide, or `always` whatever keyboard takes the
// keys) and `heedless` of the window's top or not.
class Sliding : public HGNativeTextFieldDelegate {
public:
    Sliding(CCNode* panel, bool always, bool heedless)
        : m_panel(panel), m_always(always), m_heedless(heedless)
    { }
    void onTextFieldBeginEditing(HGNativeTextField*) override
    {
        if (m_always || m_heedless)
            slide(1);
        else
            m_slide.begin(m_panel);
    }
    void onTextFieldEndEditing(HGNativeTextField*) override
    {
        if (m_always || m_heedless)
            slide(-1);
        else
            m_slide.end(m_panel);
    }

private:
    void slide(float direction)
    {
        const float fifth = CCDirector::sharedDirector()->getWinSize().height / 5;
        const float rise = m_always ? fifth : hgKeyboardRise(fifth);
        m_panel->runAction(CCMoveBy::create(0.1f, CCPoint(0, direction * rise)));
    }

    CCNode* m_panel;
    bool m_always;
    bool m_heedless;
    EditSlide m_slide;
};

// The scratch panel: a cream frame 500 × 300 whose bottom lies at `frameY`
// on a layer that holds touches or not.
struct Scratch {
    bool holds = true;
    float frameY = 170;
    ccColor4B frameColour = kCream;
    ccColor3B labelColour = kBrown;
    std::vector<std::pair<std::string, CCPoint>> labels = {{"招募武将", CCPoint(480, 380)}};
    bool field = false;
    ccColor3B fieldColour = kBrown;
    // The panel slides for any keyboard, the desktop's too.
    bool slidesAlways = false;
    // The panel slides a fifth up, the window's top or not.
    bool slidesHeedless = false;
    // A board drawn over the first label (an item's board opened over a list).
    bool covered = false;
    // Texts drawn after the board, on it (the item's name and its worth).
    std::vector<std::pair<std::string, CCPoint>> onBoard;
    // A list of five rows, three showing, each row one button in a menu:
    // a plain menu, or one that shares its touches (HGMenu). The panel holds
    // its taps as the game's panels do, with a guard.
    enum class Rows { kNone, kPlainMenus, kSharingMenus } rows = Rows::kNone;
};

class PanelLooksTest : public vmtest::PanelTest {
protected:
    CCNode* build(const Scratch& scratch)
    {
        const bool guarded = scratch.rows != Scratch::Rows::kNone;
        CCLayer* panel = scratch.holds && !guarded ? HoldingLayer::make() : CCLayer::create();
        if (guarded)
            ModalGuard::guard(panel);
        CCLayerColor* frame = CCLayerColor::create(scratch.frameColour, 500, 300);
        frame->setPosition(CCPoint(230, scratch.frameY));
        panel->addChild(frame);
        for (const auto& label : scratch.labels) {
            CCLabelTTF* text = CCLabelTTF::create(label.first.c_str(), "", 22);
            text->setColor(scratch.labelColour);
            text->setPosition(CCPoint(label.second.x, label.second.y - 170 + scratch.frameY));
            panel->addChild(text);
        }
        if (scratch.covered && !scratch.labels.empty()) {
            CCLayerColor* board = CCLayerColor::create(kBoard, 240, 100);
            const CCPoint at = scratch.labels.front().second;
            board->setPosition(CCPoint(at.x - 120, at.y - 50 - 170 + scratch.frameY));
            panel->addChild(board);
        }
        for (const auto& label : scratch.onBoard) {
            CCLabelTTF* text = CCLabelTTF::create(label.first.c_str(), "", 22);
            text->setColor(kBrown);
            text->setPosition(CCPoint(label.second.x, label.second.y - 170 + scratch.frameY));
            panel->addChild(text);
        }
        rowsList = nullptr;
        if (scratch.rows != Scratch::Rows::kNone) {
            HGVList* list = HGVList::create();
            list->setContentSize(CCSize(300, 150));
            list->setPosition(CCPoint(330, scratch.frameY + 20));
            list->setClippingEnabled(true);
            panel->addChild(list);
            rowsList = list;
        }
        if (scratch.field) {
            HGNativeTextField* field = HGNativeTextField::create("", CCSize(300, 40), "", 20);
            field->setTextColor(scratch.fieldColour);
            field->setPosition(CCPoint(330, scratch.frameY + 60));
            sliding.reset(new Sliding(panel, scratch.slidesAlways, scratch.slidesHeedless));
            field->setDelegate(sliding.get());
            panel->addChild(field);
        }
        return panel;
    }

    // The rows come once the list is on the scene, as a reply brings them:
    // their menus register after the list.
    void fillRows(const Scratch& scratch)
    {
        if (!rowsList)
            return;
        for (int i = 0; i < 5; ++i) {
            CCNode* row = CCNode::create();
            row->setContentSize(CCSize(300, 50));
            CCMenuItem* item = CCMenuItem::create();
            item->setContentSize(CCSize(280, 44));
            item->setPosition(CCPoint(150, 25));
            CCMenu* menu = scratch.rows == Scratch::Rows::kPlainMenus ? CCMenu::create(item, nullptr)
                                                                      : HGMenu::create(item, nullptr);
            menu->setPosition(CCPoint(0, 0));
            row->addChild(menu);
            rowsList->addItem(row);
        }
    }

    std::unique_ptr<Sliding> sliding;
    HGVList* rowsList = nullptr;
};

TEST_F(PanelLooksTest, EachRuleTellsItsScratchPanelAndPassesTheSoundOne)
{
    struct Case {
        const char* what;
        std::function<void(Scratch&)> change;
        std::vector<std::string> kinds;
    };
    const Case cases[] = {
        {"sound: brown text on cream, a panel that holds its taps", [](Scratch&) {}, {}},
        {"white text on cream", [](Scratch& s) { s.labelColour = kWhite; },
            {"text blends into its background"}},
        {"text the colour of its ground",
            [](Scratch& s) { s.labelColour = ccc3(kCream.r, kCream.g, kCream.b); },
            {"text blends into its background"}},
        {"a greyed-out text on paper (a locked skill)",
            [](Scratch& s) {
                s.frameColour = kParchment;
                s.labelColour = kGreyedOut;
            },
            {}},
        {"a grey too pale even for a greyed-out text",
            [](Scratch& s) {
                s.frameColour = kParchment;
                s.labelColour = ccc3(220, 220, 220);
            },
            {"text blends into its background"}},
        {"brown on paper", [](Scratch& s) { s.frameColour = kParchment; }, {}},
        {"a pale text under a board opened over it",
            [](Scratch& s) {
                s.labelColour = ccc3(kBoard.r, kBoard.g, kBoard.b);
                s.covered = true;
            },
            {}},
        {"an unfilled marker",
            [](Scratch& s) {
                s.labels = {{"%sender 的来信", CCPoint(480, 380)}};
            },
            {"text shows a marker"}},
        {"a percent that is no marker",
            [](Scratch& s) {
                s.labels = {{"攻击 +20%", CCPoint(480, 380)}};
            },
            {}},
        {"two labels over each other",
            [](Scratch& s) {
                s.labels = {{"第一行文字", CCPoint(480, 380)}, {"第二行文字", CCPoint(490, 386)}};
            },
            {"labels overlap"}},
        {"a count under a board, the board's text across it",
            [](Scratch& s) {
                s.labels = {{"x 1", CCPoint(480, 380)}};
                s.covered = true;
                s.onBoard = {{"虎彻 攻击+120", CCPoint(480, 384)}};
            },
            {}},
        {"two labels across each other on a board over a count",
            [](Scratch& s) {
                s.labels = {{"x 1", CCPoint(480, 380)}};
                s.covered = true;
                s.onBoard = {{"第一行文字", CCPoint(480, 380)}, {"第二行文字", CCPoint(490, 386)}};
            },
            {"labels overlap"}},
        {"two labels one above the other",
            [](Scratch& s) {
                s.labels = {{"第一行文字", CCPoint(480, 380)}, {"第二行文字", CCPoint(480, 340)}};
            },
            {}},
        {"a text and its shadow",
            [](Scratch& s) {
                s.labels = {{"招募武将", CCPoint(480, 380)}, {"招募武将", CCPoint(481, 379)}};
            },
            {}},
        {"a panel that lets taps through", [](Scratch& s) { s.holds = false; },
            {"tap passes through the panel"}},
        {"a list whose rows' buttons are plain menus",
            [](Scratch& s) { s.rows = Scratch::Rows::kPlainMenus; }, {"list does not follow a drag"}},
        {"a list whose rows' buttons share their touches",
            [](Scratch& s) { s.rows = Scratch::Rows::kSharingMenus; }, {}},
        {"a field typing white on cream",
            [](Scratch& s) {
                s.field = true;
                s.fieldColour = kWhite;
            },
            {"typed text blends into its field"}},
        {"a field whose panel slides out of the window",
            [](Scratch& s) {
                s.field = true;
                s.frameY = 300;
                s.slidesHeedless = true;
            },
            {"panel leaves the window on focus"}},
        {"a field whose panel slides and stays in",
            [](Scratch& s) {
                s.field = true;
                s.slidesHeedless = true;
            },
            {}},
        {"a field whose panel slides no higher than the window's top",
            [](Scratch& s) {
                s.field = true;
                s.frameY = 300;
            },
            {}},
        {"a field whose panel slides for the desktop's keyboard",
            [](Scratch& s) {
                s.field = true;
                s.slidesAlways = true;
            },
            {"panel moves on focus"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch;
        c.change(scratch);
        CCNode* panel = build(scratch);
        run(panel);
        fillRows(scratch);
        const CCPoint before = panel->getPosition();
        std::vector<std::string> kinds;
        std::string lines;
        for (const PanelFault& fault : checkPanelLooks(panel, kLooksDesign)) {
            kinds.push_back(fault.kind);
            lines += "  " + describeFault(fault) + "\n";
        }
        EXPECT_EQ(kinds, c.kinds) << lines;
        // Looking leaves the panel where it was, and gives nothing behind it
        // a touch.
        EXPECT_EQ(panel->getPosition().y, before.y);
        EXPECT_EQ(back->began, 0);
        run(nullptr);
    }
}

TEST(PanelLooks, MarkersLeftUnfilledAreFoundOnceEach)
{
    const struct {
        const char* text;
        std::vector<std::string> markers;
    } cases[] = {
        {"%sender 给你发来了一封信", {"%sender"}},
        {"获得 %d 金币，共 %d 金币", {"%d"}},
        {"第%1$s关", {"%1$s"}},
        {"欢迎 {name} 回来", {"{name}"}},
        {"攻击+20%", {}},
        {"100% 完成", {}},
        {"{}", {}},
        {"普通的文字", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(unfilledMarkers(c.text), c.markers) << c.text;
}

TEST(PanelLooks, ContrastRatiosRunFromOneToTwentyOne)
{
    EXPECT_NEAR(contrastRatio(ccc3(0, 0, 0), ccc3(255, 255, 255)), 21.0, 0.01);
    EXPECT_NEAR(contrastRatio(ccc3(120, 80, 40), ccc3(120, 80, 40)), 1.0, 1e-9);
    EXPECT_LT(contrastRatio(kWhite, ccc3(kCream.r, kCream.g, kCream.b)), kLeastContrast);
    EXPECT_GT(contrastRatio(kBrown, ccc3(kCream.r, kCream.g, kCream.b)), kLeastContrast);
}

}  // namespace
