// The tasks panel opened from the city's main menu keeps the taps on what it
// shows from the city behind it, after a list it could not read was
// answered with a message and the message closed: the title plate over its
// frame's top edge and the group buttons past its left edge are the panel's
// too, the group shown (whose button is off) among them.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/CCArray.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "game/city/map/AnimModel.h"
#include "game/rewards/CMAchievement.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/panels/PanelLoading.h"
#include "rewards_panel_test.h"
#include "support/map_building.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/GatewayHandlers.h"
#include "tools/devserver/HandlerKit.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

const char kTouchedTasks[] = R"({"city": {"hq": {"lv": 2}}, "item": {}, "task": {"list": [
    {"id": 1, "num": "3", "status": 1}, {"id": 2, "num": "15", "status": 0}]}})";

// How the list's read fails: the server refuses it, or the exchange fails
// (a fault of the server's on that request).
struct ReadFailure {
    const char* what;
    devserver::Fault fault;  // None: the refusal below
    JsonValue refusal;
};

class AchievementTouchesTest : public rewardstest::RewardsPanelTest {
protected:
    void SetUp() override
    {
        RewardsPanelTest::SetUp();
        if (HasFatalFailure())
            return;
        seedPlayer(kTouchedTasks);
        startServer();
        building = vmtest::MapBuilding::make();
        hud->getParent()->addChild(building, -1);
        CCMenuItem* row = CCMenuItem::create(&hudTaps, CC_MENU_HANDLER(vmtest::TapCounter::onTap));
        row->setContentSize(CCSize(960, 640));
        row->setAnchorPoint(CCPoint(0, 0));
        CCMenu* menu = CCMenu::createWithItem(row);
        menu->setPosition(CCPoint(0, 0));
        hud->addChild(menu);
        frames(1);
    }
    static NUIAlert* alertOf(CCNode* panel)
    {
        CCArray* children = panel->getChildren();
        for (unsigned int i = 0; children && i < children->count(); ++i)
            if (NUIAlert* alert = dynamic_cast<NUIAlert*>(children->objectAtIndex(i)))
                return alert;
        return nullptr;
    }
    // The group buttons, by group (1 to 4).
    static CCMenuItem* groupButton(CMAchievement* panel, int group)
    {
        CCNode* groups =
            panel->getChildByTag(CMAchievement::kGroupsTag)->getChildByTag(CMAchievement::kGroupsTag);
        return dynamic_cast<CCMenuItem*>(groups->getChildByTag(group)->getChildByTag(group));
    }
    void settle()
    {
        deliverReplies();
        frames(2);
    }
    vmtest::TapCounter hudTaps;
    vmtest::MapBuilding* building = nullptr;
};

TEST_F(AchievementTouchesTest, AfterAFailedReadsMessageTheCityBehindHearsNoTapOnThePanel)
{
    const ReadFailure failures[] = {
        {"refused with a code", devserver::Fault::None, devserver::failureWithErr(1103)},
        {"refused without one", devserver::Fault::None, devserver::failure(0)},
        {"the exchange failed", devserver::Fault::Http503, JsonValue()},
        {"the reply was unreadable", devserver::Fault::Garbage, JsonValue()},
        {"the reply was another request's", devserver::Fault::OtherReply, JsonValue()},
    };
    const devserver::GatewayHandlerTable served;
    for (const ReadFailure& failure : failures) {
        for (const char* request : {"task.get_task_list", "achievement.get_all"}) {
            SCOPED_TRACE(std::string(failure.what) + ", " + request);
            for (const char* read : {"task.get_task_list", "achievement.get_all"})
                handleRequest(read, *served.find(read));
            if (failure.fault == devserver::Fault::None) {
                const JsonValue refusal = failure.refusal;
                handleRequest(request, [refusal](devserver::GatewayContext&) { return refusal; });
            } else {
                ASSERT_TRUE(server().server().setFault("gateway", failure.fault, 1, {request}));
            }
            // As the main menu opens it.
            CMAchievement* panel = open<CMAchievement>("menu_achievement.ccbi");
            ASSERT_NE(panel, nullptr);
            centerPanel(panel);
            hud->addChild(panel, 1000, 1000);
            settle();
            CCNode* feats = member<CCNode>("m_pMenuAchievement", panel);
            ASSERT_NE(feats, nullptr);
            const bool tasksFail = std::string(request) == "task.get_task_list";
            if (!tasksFail) {
                tap(feats);
                settle();
            }
            NUIAlert* alert = alertOf(panel);
            ASSERT_NE(alert, nullptr) << "the failed read said nothing";
            tap(alert->getMenuItemButtonOK());
            frames(1);
            ASSERT_EQ(alertOf(panel), nullptr) << "the message did not close";
            server().server().clearFaults();
            if (tasksFail) {
                tap(feats);  // 成就
                settle();
            }
            ASSERT_FALSE(groupButton(panel, 1)->isEnabled()) << "the first group is not the one shown";

            const struct {
                const char* what;
                CCPoint at;
            } onThePanel[] = {
                {"the 成就 tab", vmtest::centreOf(feats)},
                {"the title plate over the frame's top edge", CCPoint(480, 602)},
                {"the shown group's button past the frame's left edge", CCPoint(60, 470)},
                {"the frame's empty corner", CCPoint(100, 60)},
                {"the list", CCPoint(480, 300)},
                {"another group's button past the frame's left edge", CCPoint(60, 330)},
            };
            for (const auto& spot : onThePanel) {
                const int before = building->began;
                tap(spot.at);
                settle();
                EXPECT_EQ(building->began, before) << "a tap on " << spot.what << " reached the map";
            }
            EXPECT_TRUE(groupButton(panel, 1)->isEnabled() && !groupButton(panel, 3)->isEnabled())
                << "the third group's button did not take its tap";
            // Beside the panel the map still hears; the HUD's buttons under
            // the panel never do.
            tap(CCPoint(20, 320));
            EXPECT_EQ(building->began, 1);
            EXPECT_EQ(hudTaps.count, 0);
            EXPECT_EQ(alertOf(panel), nullptr) << "a tap asked for something that failed";

            panel->removeFromParentAndCleanup(true);
            building->began = 0;
            frames(1);
        }
    }
    server().server().clearFaults();
}

}  // namespace
