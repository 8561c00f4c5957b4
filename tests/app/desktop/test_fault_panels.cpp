// The faults road's panels: each city panel of its table, opened on the
// game's own content against the development server and made to ask the
// way the road makes it, sends only gateway requests its row lists. The road
// sets the panel's faults for those names alone, so a request the panel
// sends that its row does not list would pass every fault unmet.
#include "app/desktop/roads/faults/FaultPanels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "game/city/hud/CityHudLoaders.h"
#include "game/flow/GameNavigation.h"
#include "game/foundation/data/DatModule.h"
#include "game/ui/panels/PanelLoading.h"
#include "support/panel_kit.h"
#include "support/recording_hud.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

class FaultPanelsTest : public vmtest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        if (HasFatalFailure())
            return;
        // The game's content as the hot update leaves it: the resource
        // folder is the writable one too, its "download" folder in place.
        DatModule::purgeSharedDatModule();
        vmtest::PanelGround ground;
        ground.writable = false;
        ground.builtContent = true;
        ground.registration = installGameNavigation;
        ground.loaders = {"LoadingLayer", "NUIAlert", "NUIAlertView"};
        ASSERT_NO_FATAL_FAILURE(standOn(ground));
        CCFileUtilsDesktop::setWritablePath(dir.path());
        CCUserDefault::purgeSharedUserDefault();
        registerCityHudLoaders(extension::CCNodeLoaderLibrary::sharedLoaderLibrary());
        DatModule* data = DatModule::sharedDatModule();
        data->loadStringTable();
        data->loadDataTables();
        data->loadCityTable();
        // The veteran's city, where every panel has something to show and
        // to ask for (the mail, the messages, the friends, the market).
        JsonValue veteran = JsonValue::parseFile(VM_DEVSERVER_CONTENT_DIR "/players/veteran.json");
        ASSERT_TRUE(veteran.holdsObject());
        veteran["running_upgrades"] = JsonValue();
        ASSERT_NO_FATAL_FAILURE(seedPlayer(veteran.toCompactString()));
        ASSERT_NO_FATAL_FAILURE(startServer());
    }
    void TearDown() override
    {
        PanelTest::TearDown();
        CCUserDefault::purgeSharedUserDefault();
        CCFileUtilsDesktop::setWritablePath("");
    }
};

TEST_F(FaultPanelsTest, EachCityPanelSendsOnlyTheGatewayRequestsItsRowLists)
{
    int played = 0;
    for (const FaultPanel& row : faultPanels()) {
        if (!row.className)
            continue;  // a form of the title
        SCOPED_TRACE(row.action);
        ++played;
        // (That the server answers each name is FaultsRoadCases' to check.)
        const std::set<std::string> listed(row.requests.begin(), row.requests.end());
        EXPECT_EQ(listed.size(), row.requests.size()) << "a name listed twice";

        vmtest::RecordingHud* hud = vmtest::RecordingHud::create();
        ASSERT_NO_FATAL_FAILURE(run(hud));
        deliverReplies();
        server().forgetRequests();
        CCNode* panel = openPanel(hud, row.file);
        ASSERT_NE(panel, nullptr) << allLines();
        // Made to ask as the road makes it, a frame at a time until it has.
        bool asked = false;
        for (int i = 0; i < 600 && !asked && !HasFatalFailure(); ++i) {
            asked = row.ask(panel, hud);
            deliverReplies();
            frame();
        }
        ASSERT_TRUE(asked) << "the panel could not be made to ask";
        settleAfterReplies(6.0);

        const std::vector<vmtest::GatewayRequest> sent = gatewayRequests();
        if (row.requests.empty()) {
            // Its faults are set on another server's endpoint: a gateway
            // request would be one the road never faults.
            for (const vmtest::GatewayRequest& request : sent)
                ADD_FAILURE() << "sends " << request.name << " to the gateway, which its row does not list";
            continue;
        }
        EXPECT_FALSE(sent.empty()) << "asked the gateway nothing: the road's faults would never fire";
        // The fault meets the first: the road reads from the row's head
        // whether the failed request was a read.
        if (!sent.empty())
            EXPECT_EQ(sent.front().name, row.requests.front())
                << "the row's first is not what the panel asks first";
        for (const vmtest::GatewayRequest& request : sent)
            EXPECT_EQ(listed.count(request.name), 1u)
                << "sends " << request.name
                << ", which its row does not list: the road's faults never meet it";
    }
    EXPECT_EQ(played, 9);
}

}  // namespace
