// The road against a failing server: its table of cases agrees with the
// faults the development server can inject, and what a player sees after a
// failure is judged the same way the road judges it.
#include "app/desktop/FaultsRoad.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/data/TableLookups.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "support/panel_kit.h"
#include "tools/devserver/DevServer.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

using namespace engine;

namespace {

// Every case's fault can fire on its endpoint, and every endpoint the road
// uses is tried with every kind the server can show there (one result more
// than asked for is no failure for the client, and "none" is none).
TEST(FaultsRoadCases, EachEndpointIsTriedWithEveryFaultItCanShow)
{
    std::map<std::string, std::set<std::string>> tried;
    for (const FaultsRoad::Case& c : FaultsRoad::cases()) {
        devserver::Fault fault;
        ASSERT_TRUE(devserver::parseFault(c.kind, fault)) << c.kind;
        EXPECT_TRUE(devserver::faultApplies(c.endpoint, fault))
            << c.action << " " << c.endpoint << "=" << c.kind;
        EXPECT_TRUE(tried[std::string(c.action) + "/" + c.endpoint].insert(c.kind).second)
            << "twice: " << c.action << " " << c.kind;
    }
    const char* const kinds[] = {"http500", "stall", "garbage", "no_result", "short_result", "long_result",
        "err_id", "bad_crc", "bad_md5", "cut_short", "result_not_array"};
    for (const auto& place : tried) {
        const std::string endpoint = place.first.substr(place.first.find('/') + 1);
        for (const char* kind : kinds) {
            devserver::Fault fault;
            ASSERT_TRUE(devserver::parseFault(kind, fault));
            const bool expected =
                devserver::faultApplies(endpoint, fault) && std::string(kind) != "long_result";
            EXPECT_EQ(place.second.count(kind) == 1, expected) << place.first << " " << kind;
        }
    }
    for (const char* action :
        {"login", "server list", "hot update", "enter city", "mail panel", "purchase", "battle"}) {
        bool found = false;
        for (const auto& place : tried)
            found = found || place.first.rfind(std::string(action) + "/", 0) == 0;
        EXPECT_TRUE(found) << action;
    }
}

class FaultsRoadView : public vmtest::PanelTest { };

// What the player sees, judged: a message with words answers the failure;
// a box without words, a loading overlay left up or nothing at all do not.
TEST_F(FaultsRoadView, AFailureIsAnsweredByAMessageWithWordsAndNoOverlay)
{
    const struct {
        const char* name;
        const char* message;  // null: no message box
        bool overlay;
        const char* fault;
    } cases[] = {
        {"a message", "无法连接网络，请重试。", false, ""},
        {"a box without words", "", false, "a message box without a text"},
        {"a message under the overlay", "无法连接网络，请重试。", true,
            "a message under a stuck loading overlay"},
        {"the overlay alone", nullptr, true, "a stuck loading overlay"},
        {"nothing", nullptr, false, "no message"},
    };
    writeGamePanels("ui", {"alert", "loading"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCLayer* holder = CCLayer::create();
        run(holder);
        if (c.message) {
            NUIAlert* alert =
                NUIAlert::createWithText(holder, c.message, getLocalizedString("globe_accpect").c_str());
            ASSERT_NE(alert, nullptr) << allLines();
            holder->addChild(alert, 1, 1);
        }
        if (c.overlay)
            showLoadingOverlay(holder, holder, 2);
        frame();
        const FailureView view = lookAtFailure(holder->getParent());
        EXPECT_EQ(view.message, c.message != nullptr);
        EXPECT_EQ(view.overlay, c.overlay);
        EXPECT_EQ(faultInView(view), c.fault);
    }
}

}  // namespace
