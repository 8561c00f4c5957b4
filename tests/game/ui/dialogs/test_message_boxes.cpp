// The one- and two-button message boxes read from writer-made layout files:
// shown with their texts, answered by taps through the touch dispatcher,
// calling back before they close; and layouts that lack what they bind.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCEGLViewProtocol.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/SndModule.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/text/NUITextBox.h"
#include "support/gl_context.h"
#include "support/panel_kit.h"
#include "tools/fixtures/Audio.h"
#include "tools/fixtures/Images.h"

using namespace engine;

namespace {

// Hears the boxes' answers: which handler, on which target, with which box,
// and whether the box was still on its parent then.
class Answer : public CCObject {
public:
    explicit Answer(std::vector<std::string>* heard, const char* name) : m_heard(heard), m_name(name) { }
    void onOk(CCObject* box) { note("ok", box); }
    void onCancel(CCObject* box) { note("cancel", box); }
    CCObject* lastBox = nullptr;
    bool wasOnParent = false;

private:
    void note(const char* what, CCObject* box)
    {
        m_heard->push_back(m_name + " " + what);
        lastBox = box;
        wasOnParent = static_cast<CCNode*>(box)->getParent() != nullptr;
    }
    std::vector<std::string>* m_heard;
    std::string m_name;
};

class MessageBoxes : public vmtest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(
            fixtures::writePng(dir.file("button.png"), fixtures::Image::solid(120, 60, {200, 50, 50, 255})));
        ASSERT_TRUE(fixtures::writePng(
            dir.file("alert_frame.png"), fixtures::Image::solid(16, 16, {30, 30, 30, 255})));
        ASSERT_TRUE(fixtures::writePng(
            dir.file("alert_view_frame.png"), fixtures::Image::solid(16, 16, {232, 220, 192, 255})));
        // On a pad the design size sits 32 × 64 points in from the corner.
        useWindow(CCDevice::padProfile(), 1024, 768, 1.0f);
        // The layouts' own button texts come from the string table.
        DatModule* data = DatModule::sharedDatModule();
        loadGameTables({{"stringlist", &data->_stringList}});
        DatModule::buildIdIndex(data->_stringList);
        writePanel("alert.ccbi", description("content/layouts/ui/alert.json"));
        writePanel("alert_view.ccbi", description("content/layouts/ui/alert_view.json"));
        // The click is a short tone, so a played click has an effect id.
        ASSERT_TRUE(fixtures::writeFile(dir.file("click.wav"), fixtures::wavBytes(fixtures::sineTone(200))));
        ASSERT_TRUE(fixtures::writeFile(dir.file("json/sound.json"),
            std::string(R"({"base": {"base": {"effect": {"sfx_click": ")") + dir.file("click.wav") +
                "\"}}}}"));
        freshSound();
        run(nullptr);
    }
    void TearDown() override
    {
        SndModule::purgeSharedSndModule();
        PanelTest::TearDown();
    }

    // A sound module that has played nothing yet.
    static void freshSound()
    {
        SndModule::purgeSharedSndModule();
        SndModule::sharedSndModule()->loadSoundTable();
    }
    static bool clicked() { return SndModule::sharedSndModule()->getLastEffectId() != 0; }

    // Shows a box on the running scene as the game does (z order = tag).
    void show(CCNode* box, int tag = 1001) { director->getRunningScene()->addChild(box, tag, tag); }
    bool showing(int tag = 1001) { return director->getRunningScene()->getChildByTag(tag) != nullptr; }

    std::vector<std::string> heard;
};

TEST_F(MessageBoxes, AlertShowsCentredCallsBackThenCloses)
{
    NUIAlert* alert = NUIAlert::createWithText(nullptr, "Not enough gold", "Fine");
    ASSERT_NE(alert, nullptr) << allLines();
    EXPECT_TRUE(alert->getPosition().equals(CCPoint(32, 64)));
    ASSERT_NE(alert->getLabelText(), nullptr);
    EXPECT_STREQ(alert->getLabelText()->getString(), "Not enough gold");
    ASSERT_NE(alert->getLabelButtonOKText(), nullptr);
    EXPECT_STREQ(alert->getLabelButtonOKText()->getString(), "Fine");
    ASSERT_NE(alert->getMenuItemButtonOK(), nullptr);

    Answer answer(&heard, "owner");
    alert->setCallback(&answer, CC_MENU_HANDLER(Answer::onOk));
    show(alert);
    const CCPoint button = vmtest::centreOf(alert->getMenuItemButtonOK());
    EXPECT_TRUE(button.equals(CCPoint(32 + 480, 64 + 192))) << button.x << ", " << button.y;

    // A tap beside the button is not an answer.
    tap(CCPoint(button.x + 200, button.y + 200));
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(showing());

    EXPECT_FALSE(clicked());
    tap(button);
    EXPECT_TRUE(clicked());
    EXPECT_EQ(heard, std::vector<std::string> {"owner ok"});
    EXPECT_EQ(answer.lastBox, alert);
    EXPECT_TRUE(answer.wasOnParent);
    EXPECT_FALSE(showing());
}

TEST_F(MessageBoxes, AlertWithoutCallbackClosesOnOk)
{
    NUIAlert* alert = NUIAlert::createWithText(nullptr, "Saved", "OK");
    ASSERT_NE(alert, nullptr) << allLines();
    show(alert, 126);
    tap(alert->getMenuItemButtonOK());
    EXPECT_TRUE(clicked());
    EXPECT_FALSE(showing(126));
    frame();
}

// A box holds every tap while it shows: a menu beneath it (the HUD's
// buttons, anywhere on the window) is not reached, and is again once the
// box has gone.
TEST_F(MessageBoxes, ABoxHoldsTheTapsMeantForTheMenuBeneathIt)
{
    for (bool view : {false, true}) {
        SCOPED_TRACE(view ? "two buttons" : "one button");
        Answer beneath(&heard, "beneath");
        CCMenuItemImage* item = CCMenuItemImage::create(
            dir.file("button.png").c_str(), nullptr, &beneath, CC_MENU_HANDLER(Answer::onOk));
        ASSERT_NE(item, nullptr);
        CCMenu* menu = CCMenu::create(item, nullptr);
        menu->setPosition(CCPoint(100, 700));  // far from the box's buttons
        director->getRunningScene()->addChild(menu, 0, 7);
        CCNode* box = view
            ? static_cast<CCNode*>(NUIAlertView::createWithText(nullptr, "Really?", "Yes", "No"))
            : static_cast<CCNode*>(NUIAlert::createWithText(nullptr, "Not enough gold", "Fine"));
        ASSERT_NE(box, nullptr) << allLines();
        show(box);
        frame();
        heard.clear();
        tap(item);
        EXPECT_TRUE(heard.empty()) << "the menu beneath answered";
        EXPECT_TRUE(showing());
        box->removeFromParentAndCleanup(true);
        frame();
        tap(item);
        EXPECT_EQ(heard, std::vector<std::string> {"beneath ok"});
        menu->removeFromParentAndCleanup(true);
        heard.clear();
    }
}

TEST_F(MessageBoxes, AlertViewButtonsCallTheirOwnHandlerThenClose)
{
    struct Case {
        const char* name;
        bool ok;  // which button is tapped
        bool sameTarget;  // OK and cancel handlers on one target
        const char* expect;  // what is heard
    };
    const Case cases[] = {
        {"ok, one target", true, true, "first ok"},
        {"cancel, one target", false, true, "first cancel"},
        {"ok, two targets", true, false, "first ok"},
        {"cancel, two targets", false, false, "second cancel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        freshSound();
        NUIAlertView* view = NUIAlertView::createWithText(nullptr, "Leave the battle?", nullptr, nullptr);
        ASSERT_NE(view, nullptr) << allLines();
        Answer first(&heard, "first");
        Answer second(&heard, "second");
        view->setOkCallback(&first, CC_MENU_HANDLER(Answer::onOk));
        view->setCancelCallback(c.sameTarget ? &first : &second, CC_MENU_HANDLER(Answer::onCancel));
        centerPanel(view);
        show(view);

        const std::vector<CCMenuItem*> items = vmtest::findAll<CCMenuItem>(view);
        ASSERT_EQ(items.size(), 2u);
        tap(items[c.ok ? 0 : 1]);
        EXPECT_EQ(heard, std::vector<std::string> {c.expect});
        // Only OK clicks.
        EXPECT_EQ(clicked(), c.ok);
        Answer& called = heard.empty() || heard[0].rfind("first", 0) == 0 ? first : second;
        EXPECT_EQ(called.lastBox, view);
        EXPECT_TRUE(called.wasOnParent);
        EXPECT_FALSE(showing());
        frame();
    }
}

TEST_F(MessageBoxes, AlertViewLaysOutTheMessageAndLeavesPlacingToTheCaller)
{
    NUIAlertView* view = NUIAlertView::createWithText(
        nullptr, "##C(255,0,0)##Warning## this cannot be undone", nullptr, nullptr);
    ASSERT_NE(view, nullptr) << allLines();
    EXPECT_TRUE(view->getPosition().equals(CCPoint(0, 0)));
    // Null texts keep the layout's labels.
    EXPECT_EQ(view->getLabelOk()->getString(), getLocalizedString("globe_accpect"));
    EXPECT_EQ(view->getLabelNo()->getString(), getLocalizedString("globe_cancel"));

    CCNode* area = view->getTextContents();
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(area->getChildrenCount(), 1u);
    auto* box = dynamic_cast<NUITextBox*>(area->getChildren()->objectAtIndex(0));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->getAnchorPoint().equals(CCPoint(0.5f, 1.0f)));
    EXPECT_TRUE(box->getPosition().equals(CCPoint(0, area->getContentSize().height)));
    EXPECT_GT(box->getChildrenCount(), 0u);

    view->setButtonTexts("Leave", nullptr);
    EXPECT_STREQ(view->getLabelOk()->getString(), "Leave");
    EXPECT_EQ(view->getLabelNo()->getString(), getLocalizedString("globe_cancel"));
    view->setButtonTexts(nullptr, "Stay");
    EXPECT_STREQ(view->getLabelOk()->getString(), "Leave");
    EXPECT_STREQ(view->getLabelNo()->getString(), "Stay");
}

// A node's rectangle in window pixels (GL origin, bottom left).
struct PixelRect {
    int left, bottom, right, top;
    bool holds(int x, int y) const { return x >= left && x < right && y >= bottom && y < top; }
};

PixelRect windowRect(CCNode* node)
{
    const CCPoint low = node->convertToWorldSpace(CCPoint(0, 0));
    const CCPoint high =
        node->convertToWorldSpace(CCPoint(node->getContentSize().width, node->getContentSize().height));
    CCEGLViewProtocol* view = CCDirector::sharedDirector()->getOpenGLView();
    const CCRect& port = view->getViewPortRect();
    return {static_cast<int>(port.origin.x + low.x * view->getScaleX()),
        static_cast<int>(port.origin.y + low.y * view->getScaleY()),
        static_cast<int>(port.origin.x + high.x * view->getScaleX()),
        static_cast<int>(port.origin.y + high.y * view->getScaleY())};
}

TEST_F(MessageBoxes, LongMessagesWrapInsideTheBox)
{
    // The frames at the size the game draws them: the alert dark under white
    // text, the confirmation light paper under dark ink.
    ASSERT_TRUE(
        fixtures::writePng(dir.file("alert_frame.png"), fixtures::Image::solid(560, 320, {30, 30, 30, 255})));
    ASSERT_TRUE(fixtures::writePng(
        dir.file("alert_view_frame.png"), fixtures::Image::solid(560, 320, {232, 220, 192, 255})));
    // Sixty characters each.
    const char* const chinese = "部分武将兵力不足，预备兵也不够补满。扫荡5次需要5点体力。确定扫荡吗？仍要出战"
                                "吗？今日的挑战次数已用完，请明天早点来吧！";
    const char* const latin = "The castle gates stay shut until every soldier is back home.";
    const struct {
        const char* name;
        bool confirm;
        const char* text;
    } cases[] = {
        {"alert, Chinese", false, chinese},
        {"alert, Latin", false, latin},
        {"confirm, Chinese", true, chinese},
        {"confirm, Latin", true, latin},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCNode* box = nullptr;
        if (c.confirm) {
            box = NUIAlertView::createWithText(nullptr, c.text, nullptr, nullptr);
            if (box)
                centerPanel(box);
        } else {
            box = NUIAlert::createWithText(nullptr, c.text, "OK");
        }
        ASSERT_NE(box, nullptr) << allLines();
        show(box);
        frame();

        // The frame is the box's first child; the buttons sit at its foot,
        // the message above them.
        const PixelRect frameRect = windowRect(static_cast<CCNode*>(box->getChildren()->objectAtIndex(0)));
        int buttonsTop = frameRect.bottom;
        for (CCMenuItem* item : vmtest::findAll<CCMenuItem>(box))
            buttonsTop = std::max(buttonsTop, windowRect(item).top);
        const vmtest::Pixels pixels = vmtest::readFramebuffer();
        ASSERT_GT(pixels.width, 0);
        size_t outside = 0;
        int textLow = pixels.height;
        int textHigh = -1;
        // The text's pixels: light on the alert, dark ink on the
        // confirmation (whose ink cannot be told from the black around the
        // box, so only the alert counts text outside).
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x) {
                const uint8_t* p = pixels.at(x, y);
                const bool ink = c.confirm ? (p[0] < 110 && p[1] < 110 && p[2] < 110)
                                           : (p[0] >= 150 && p[1] >= 150 && p[2] >= 150);
                if (!ink)
                    continue;
                if (!frameRect.holds(x, y)) {
                    if (!c.confirm)
                        ++outside;
                } else if (y >= buttonsTop) {
                    textLow = std::min(textLow, y);
                    textHigh = std::max(textHigh, y);
                }
            }
        // The ink of a line of 24-point text spans about 24 pixels, two lines
        // well over 36.
        const bool wrapped = textHigh >= 0 && textHigh - textLow > 36;
        std::string picture;
        if (outside != 0 || !wrapped)
            picture = vmtest::saveFailureImage(
                pixels, std::string("message-box-") + (c.confirm ? "confirm" : "alert"));
        EXPECT_EQ(outside, 0u) << "text drawn outside the box: " << picture;
        EXPECT_TRUE(wrapped) << "the message is not wrapped inside the box: " << picture;
        box->removeFromParentAndCleanup(true);
        frame();
    }
}

TEST_F(MessageBoxes, LayoutsLackingWhatTheyBindAreLoggedNotFollowed)
{
    // An alert without its OK item: shown, texts set, no button to wire.
    writePanel("alert.ccbi", R"({"root": {"class": "NUIAlert", "children": [
        {"class": "CCLabelTTF", "member": "m_pLabelText", "assign": "root",
         "properties": [{"type": "Text", "name": "string", "value": "x"}]}]}})");
    NUIAlert* alert = NUIAlert::createWithText(nullptr, "message", "OK");
    ASSERT_NE(alert, nullptr) << allLines();
    EXPECT_EQ(alert->getMenuItemButtonOK(), nullptr);
    EXPECT_STREQ(alert->getLabelText()->getString(), "message");
    EXPECT_EQ(countLines("m_pMenuItemButtonOK"), 1u) << allLines();
    show(alert);
    tap(CCPoint(512, 256));
    EXPECT_TRUE(showing());

    // A view without its text area: shown without the message.
    clearLog();
    writePanel("alert_view.ccbi", R"({"root": {"class": "NUIAlertView"}})");
    NUIAlertView* view = NUIAlertView::createWithText(nullptr, "message", "Yes", "No");
    ASSERT_NE(view, nullptr) << allLines();
    EXPECT_EQ(view->getTextContents(), nullptr);
    EXPECT_EQ(countLines("_textContents"), 1u) << allLines();

    // A member of the wrong class is refused, not misused.
    clearLog();
    writePanel("alert.ccbi", R"({"root": {"class": "NUIAlert", "children": [
        {"class": "CCNode", "member": "m_pLabelText", "assign": "root"}]}})");
    alert = NUIAlert::createWithText(nullptr, "message", "OK");
    ASSERT_NE(alert, nullptr) << allLines();
    EXPECT_EQ(alert->getLabelText(), nullptr);
    EXPECT_EQ(countLines("m_pLabelText"), 1u) << allLines();

    // A root of another class, or no file: no box.
    clearLog();
    writePanel("alert.ccbi", R"({"root": {"class": "CCLayer"}})");
    EXPECT_EQ(NUIAlert::createWithText(nullptr, "message", "OK"), nullptr);
    EXPECT_EQ(countLines("not an NUIAlert"), 1u) << allLines();
    std::remove(dir.file("ccb_sc/alert_view.ccbi").c_str());
    EXPECT_EQ(NUIAlertView::createWithText(nullptr, "message", nullptr, nullptr), nullptr);
}

}  // namespace
