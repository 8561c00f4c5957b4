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
// until the reply when it holds, as the game's panels do; or a button that
// sends nothing.
class PressPanel : public CCLayer, public PanelBinding {
public:
    static PressPanel* make(bool sends, bool holds)
    {
        auto* panel = new PressPanel();
        panel->init();
        panel->autorelease();
        panel->m_sends = sends;
        panel->m_holds = holds;
        panel->button =
            vmtest::itemAt(CCRect(380, 270, 200, 100), panel, CC_MENU_HANDLER(PressPanel::onPress));
        CCMenu* menu = CCMenu::createWithItem(panel->button);
        menu->setPosition(CCPoint(0, 0));
        panel->addChild(menu);
        return panel;
    }
    void onPress(CCObject*)
    {
        ++presses;
        if (!m_sends)
            return;
        NetModule* net = NetModule::create(this, 1);
        net->addRequest(this, NET_REPLY_HANDLER(PressPanel::onReply), kPressedRequest, nullptr);
        net->send();
        if (m_holds)
            showLoadingOverlay(this, this, 100);
    }
    void onReply(NetModule*, JsonValue&) { removeLoadingOverlay(this); }

    CCMenuItem* button = nullptr;
    int presses = 0;

private:
    bool m_sends = false;
    bool m_holds = false;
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
        bool sends;  // the button sends a request
        bool holds;  // its loading overlay holds the window until the reply
        int presses;  // the presses its button heard
        bool fault;  // the look says the request went out again
    } cases[] = {
        {"the loading overlay holds the window until the reply", true, true, 1, false},
        {"nothing holds the window", true, false, 2, true},
        {"a button that sends nothing is pressed once", false, false, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto answers = std::make_shared<HeldAnswers>();
        handleRequest(kPressedRequest, [answers](devserver::GatewayContext&) {
            answers->wait();
            return JsonValue::parseString("{}");
        });
        PressPanel* panel = PressPanel::make(c.sends, c.holds);
        run(panel);
        server().forgetRequests();
        roadkit::SecondPresses presses;
        roadkit::tap(panel->button);
        EXPECT_EQ(presses.checking(), c.sends);
        // The reveal: the reply held at the server while the frames go on.
        for (int i = 0; i < roadkit::SecondPresses::kRevealFrames && !HasFatalFailure(); ++i) {
            frame();
            presses.afterFrame();
        }
        EXPECT_EQ(windowHeld(), c.holds);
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
        EXPECT_EQ(pressedRequests(), c.sends ? c.presses : 0);
        const std::vector<roadkit::SecondPresses::Fault> faults = presses.takeFaults();
        ASSERT_EQ(faults.size(), c.fault ? 1u : 0u);
        if (c.fault)
            EXPECT_NE(faults[0].line.find("PressPanel: a second press during the action's reveal sent " +
                          std::string(kPressedRequest) + " again"),
                std::string::npos)
                << faults[0].line;
        // Held, the press during the reveal came and was taken by the hold.
        const std::string again = c.holds ? "1 of them" : "0 of them";
        EXPECT_NE(presses.summary().find(again), std::string::npos) << presses.summary();
    }
}

}  // namespace
