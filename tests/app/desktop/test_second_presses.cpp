// One press, one action: the tour presses again where a press sent a
// request, at once (a double click) and a few frames into the action's
// reveal while the window is held. A panel that holds the window with its
// loading overlay until the reply sends the request once; one that holds
// nothing sends it again, and the look says so.
#include "app/desktop/roadkit/SecondPresses.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "app/desktop/roadkit/SceneNodes.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/network/CCHttpClient.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/WindowHold.h"
#include "support/http_worker.h"
#include "support/map_building.h"
#include "support/panel_kit.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

const char* const kPressedRequest = "fixture.pressed";

// A panel whose button sends kPressedRequest, showing the loading overlay
// until the reply when it holds, as the game's panels do, and closing at
// the press when it closes (its overlay then shown on what it lay on); or a
// button that sends nothing.
class PressPanel : public CCLayer, public PanelBinding {
public:
    struct Kind {
        bool sends = false;
        bool holds = false;
        bool closes = false;
    };
    static PressPanel* make(Kind kind)
    {
        auto* panel = new PressPanel();
        panel->init();
        panel->autorelease();
        panel->m_kind = kind;
        panel->button = vmtest::itemAt(kPressedBox, panel, CC_MENU_HANDLER(PressPanel::onPress));
        CCMenu* menu = CCMenu::createWithItem(panel->button);
        menu->setPosition(CCPoint(0, 0));
        panel->addChild(menu);
        return panel;
    }
    void onPress(CCObject*)
    {
        ++presses;
        if (!m_kind.sends)
            return;
        NetModule* net = NetModule::create(this, 1);
        net->addRequest(this, NET_REPLY_HANDLER(PressPanel::onReply), kPressedRequest, nullptr);
        net->send();
        m_overlayHolder = m_kind.closes ? getParent() : this;
        if (m_kind.holds)
            showLoadingOverlay(m_overlayHolder, this, 100);
        if (m_kind.closes)
            removeFromParentAndCleanup(true);
    }
    void onReply(NetModule*, JsonValue&) { removeLoadingOverlay(m_overlayHolder); }

    CCMenuItem* button = nullptr;
    int presses = 0;
    static const CCRect kPressedBox;

private:
    Kind m_kind;
    CCNode* m_overlayHolder = nullptr;  // the panel, or what it lay on
};

const CCRect PressPanel::kPressedBox(380, 270, 200, 100);

// What the panel lies on, with a button of its own under the panel's.
class PressHud : public CCLayer, public PanelBinding {
public:
    static PressHud* make()
    {
        auto* hud = new PressHud();
        hud->init();
        hud->autorelease();
        hud->addChild(vmtest::buttonAt(PressPanel::kPressedBox, &hud->taps));
        return hud;
    }
    vmtest::TapCounter taps;
};

// Holds the server's answers until opened, so that the reply is still
// under way a few frames after the press, however fast the server is.
class HeldAnswers {
public:
    void wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait_for(lock, std::chrono::seconds(20), [this] { return m_open; });
    }
    void open()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_wake.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_open = false;
};

class SecondPressesTest : public vmtest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        if (HasFatalFailure())
            return;
        writePanel("loading.ccbi", description("content/layouts/ui/loading.json"));
        ASSERT_NO_FATAL_FAILURE(startServer());
    }

    // The requests of kPressedRequest the gateway received.
    int pressedRequests()
    {
        int count = 0;
        for (const vmtest::GatewayRequest& request : gatewayRequests())
            count += request.name == kPressedRequest ? 1 : 0;
        return count;
    }
};

TEST_F(SecondPressesTest, APressThatSentARequestSendsItOnceHoweverOftenItIsPressedAgain)
{
    const struct {
        const char* what;
        PressPanel::Kind kind;
        int presses;  // the presses the panel's button heard
        bool pressedAgain;  // the check pressed again at once
        const char* fault;  // what the look says, null for nothing
    } cases[] = {
        {"the loading overlay holds the window until the reply", {true, true, false}, 1, true, nullptr},
        {"nothing holds the window", {true, false, false}, 2, true,
            "PressPanel: a second press during the action's reveal sent fixture.pressed again"},
        {"a button that sends nothing is pressed once", {false, false, false}, 1, false, nullptr},
        {"the panel closes at the press and the overlay holds", {true, true, true}, 1, true, nullptr},
        // The HUD's button that came under the finger is not pressed: the
        // road would not know where it stood.
        {"the panel closes at the press and nothing holds", {true, false, true}, 1, false,
            "PressPanel: nothing held the window during the action's reveal (it sent fixture.pressed): a "
            "second press would reach (anonymous namespace)::PressHud's button"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto answers = std::make_shared<HeldAnswers>();
        handleRequest(kPressedRequest, [answers](devserver::GatewayContext&) {
            answers->wait();
            return JsonValue::parseString("{}");
        });
        PressHud* hud = PressHud::make();
        PressPanel* panel = PressPanel::make(c.kind);
        panel->retain();
        hud->addChild(panel);
        run(hud);
        server().forgetRequests();
        roadkit::SecondPresses presses;
        roadkit::tap(panel->button);
        EXPECT_EQ(presses.checking(), c.pressedAgain);
        // The reveal: the reply held at the server while the frames go on.
        for (int i = 0; i < roadkit::SecondPresses::kRevealFrames && !HasFatalFailure(); ++i) {
            frame();
            presses.afterFrame();
        }
        EXPECT_EQ(windowHeld(), c.kind.holds);
        answers->open();
        for (int spare = 100; presses.checking() && !HasFatalFailure(); --spare) {
            ASSERT_GT(spare, 0) << "the reveal never ended";
            if (extension::CCHttpClient::pendingCount() > 0)
                ASSERT_TRUE(vmtest::waitForHttpWorker());
            frame();
            presses.afterFrame();
        }
        ASSERT_NO_FATAL_FAILURE(deliverReplies());

        EXPECT_EQ(panel->presses, c.presses);
        EXPECT_EQ(hud->taps.count, 0);
        EXPECT_EQ(pressedRequests(), c.kind.sends ? c.presses : 0);
        const std::vector<roadkit::SecondPresses::Fault> faults = presses.takeFaults();
        ASSERT_EQ(faults.size(), c.fault ? 1u : 0u);
        if (c.fault)
            EXPECT_NE(faults[0].line.find(c.fault), std::string::npos) << faults[0].line;
        // Held, the press during the reveal came and was taken by the hold.
        const std::string again = c.kind.holds ? "1 of them" : "0 of them";
        EXPECT_NE(presses.summary().find(again), std::string::npos) << presses.summary();
        panel->release();
    }
}

}  // namespace
