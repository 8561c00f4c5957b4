// A player at the tutorial's saved step 1 in the whole game's city, against
// the in-process development server: the HUD's entry chain opens the store
// in its tutorial mode, and the store asks the HUD to resume the tutorial
// as it leaves the screen. The player closing it gets it back, once a close;
// the city leaving (a session the server ended, another screen) takes it
// along and opens none.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/ui/CCControlButton.h"
#include "game/city/city_map_kit.h"
#include "game/flow/GameNavigation.h"
#include "game/flow/tutorial/CMTutorial.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/foundation/net/NetModule.h"
#include "game/shop/store/CMStore.h"
#include "game/ui/dialogs/NUIAlert.h"

using namespace engine;

namespace {

// The stores the game has read so far. A store that opened another as it
// left would do so without end: past kStoreReadsCap the read fails, which
// ends such a chain within the test.
int storesRead = 0;
constexpr int kStoreReadsCap = 50;

class CountedStoreLoader : public CMStoreLoader {
public:
    static CountedStoreLoader* create()
    {
        CountedStoreLoader* loader = new CountedStoreLoader();
        loader->autorelease();
        return loader;
    }

protected:
    CCNode* createNode(CCNode* parent, extension::CCBReader* reader) override
    {
        if (++storesRead > kStoreReadsCap)
            return nullptr;
        return CMStoreLoader::createNode(parent, reader);
    }
};

class CityTutorialTest : public citytest::CityMapTest {
protected:
    void SetUp() override
    {
        CityMapTest::SetUp();
        if (HasFatalFailure())
            return;
        DatModule* data = DatModule::sharedDatModule();
        loadGameTables({{"stringlist", &data->_stringList}, {"slotsbase", &data->_slotsBase}});
        DatModule::buildIdIndex(data->_stringList);
        installGameNavigation();
        providePanelLoader<CountedStoreLoader>("CMStore");
        storesRead = 0;
        ASSERT_NO_FATAL_FAILURE(seedPlayer(R"({"tutorial": {"tutorial": 1}})"));
        ASSERT_NO_FATAL_FAILURE(startServer());
        server().forgetRequests();
    }

    // The city entered and built; its HUD, on which the entry chain has
    // opened the tutorial's store.
    CityHud* enterCity()
    {
        if (!startCity())
            return nullptr;
        finishSetup();
        frames(2);
        CityHud* hud = core ? core->getHud() : nullptr;
        EXPECT_NE(store(hud), nullptr) << "the entry chain opened no store";
        EXPECT_EQ(storesRead, 1);
        return hud;
    }
    // The HUD's store (an alert may share its tag).
    static CMStore* store(CityHud* hud)
    {
        for (CCNode* child : vmtest::childrenOf(hud))
            if (CMStore* found = dynamic_cast<CMStore*>(child))
                return found;
        return nullptr;
    }
    // The HUD's newest tutorial overlay (one that has handed over stays,
    // empty).
    static CMTutorial* overlay(CityHud* hud)
    {
        CMTutorial* newest = nullptr;
        for (CCNode* child : vmtest::childrenOf(hud))
            if (CMTutorial* found = dynamic_cast<CMTutorial*>(child))
                newest = found;
        return newest;
    }

    // The menu item under `root` that calls `handler`, shown with all its
    // parents; null when none is.
    static CCMenuItem* shownItem(CCNode* root, CCMenuHandler handler)
    {
        for (CCMenuItem* item : vmtest::findAll<CCMenuItem>(root)) {
            bool shown = item->getHandler() == handler;
            for (CCNode* node = item; shown && node && node != root; node = node->getParent())
                shown = node->isVisible();
            if (shown)
                return item;
        }
        return nullptr;
    }

    // The player goes on through the store's tutorial as it leads: the
    // overlay's next, then the purchase of the samurai it points at.
    void buyAsTheTutorialLeads(CityHud* hud)
    {
        ASSERT_NO_FATAL_FAILURE(tapNext(hud));
        ASSERT_NE(store(hud), nullptr);
        tap(store(hud)->m_pButtonPurchase);
        deliverReplies();
        ASSERT_FALSE(gatewayRequests().empty()) << "the purchase asked nothing";
        EXPECT_EQ(gatewayRequests()[0].name, "shop.buy_samurai_shop");
    }
    // The overlay's next, at the store's tutorial step 3: the overlay hands
    // over to the store's arrow.
    void tapNext(CityHud* hud)
    {
        ASSERT_NE(overlay(hud), nullptr);
        ASSERT_EQ(overlay(hud)->getStep(), 3);
        CCMenuItem* next = shownItem(overlay(hud), CC_MENU_HANDLER(CMTutorial::onButtonNext));
        ASSERT_NE(next, nullptr) << "the store's tutorial shows no next";
        tap(next);
        frames(1);
        EXPECT_EQ(overlay(hud)->getStep(), 4);
    }
};

TEST_F(CityTutorialTest, TheCityLeavingWithTheTutorialsStoreOpenOpensNoOtherStore)
{
    const struct {
        const char* name;
        std::function<void(CityHud*)> leave;
        bool restarted;  // the game restarted, owing the player the session's end
    } ways[] = {
        {"another screen takes the city's place", [this](CityHud*) { run(nullptr); }, false},
        {"the server ends the session at the tutorial's purchase",
            [this](CityHud* hud) {
                ASSERT_TRUE(server().server().setFault("gateway", devserver::Fault::ErrId));
                buyAsTheTutorialLeads(hud);
            },
            true},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        storesRead = 0;
        server().forgetRequests();
        CityHud* hud = enterCity();
        ASSERT_NE(store(hud), nullptr);
        way.leave(hud);
        // A restart fades to black over a second first.
        stepSeconds(1.5);
        EXPECT_EQ(storesRead, 1) << "the store opened again as the city left";
        EXPECT_FALSE(isSceneOfKind(director->getRunningScene(), SceneKind::City));
        if (way.restarted) {
            EXPECT_TRUE(isSceneOfKind(director->getRunningScene(), SceneKind::Reload) ||
                isSceneOfKind(director->getRunningScene(), SceneKind::Title));
            EXPECT_EQ(NetModule::takeRestartNotice(), "sys_error15001");
        }
        server().server().clearFaults();
    }
}

TEST_F(CityTutorialTest, TheStoreThePlayerClosesAfterAFailedPurchaseOpensAgainOnceAClose)
{
    CityHud* hud = enterCity();
    ASSERT_NE(store(hud), nullptr);
    // The purchase fails, and so does the reading of the player's data
    // after it: the store says the purchase may have gone through, and
    // stays.
    ASSERT_TRUE(server().server().setFault("gateway", devserver::Fault::Http503));
    ASSERT_NO_FATAL_FAILURE(buyAsTheTutorialLeads(hud));
    frames(2);
    ASSERT_NE(store(hud), nullptr) << "the failed purchase closed the store";
    EXPECT_EQ(storesRead, 1);
    const std::vector<NUIAlert*> boxes = vmtest::findAll<NUIAlert>(hud);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(textOf(boxes[0]->getLabelText()), NetModule::getErrorTextOfCode(NetModule::kRecordUnknown, ""));

    // Each close by the player, the failure's box put away first: the
    // tutorial takes the store up again, once.
    for (int close = 1; close <= 3; ++close) {
        SCOPED_TRACE(close);
        CMStore* open = store(hud);
        ASSERT_NE(open, nullptr);
        for (NUIAlert* box : vmtest::findAll<NUIAlert>(hud)) {
            tap(shownItem(box, CC_MENU_HANDLER(NUIAlert::onButtonOk)));
            frames(1);
        }
        EXPECT_TRUE(vmtest::findAll<NUIAlert>(hud).empty());
        if (close > 1)
            ASSERT_NO_FATAL_FAILURE(tapNext(hud));
        CCMenuItem* shut = shownItem(open, CC_MENU_HANDLER(CMStore::onButtonCloseView));
        ASSERT_NE(shut, nullptr) << "the store shows no close";
        tap(shut);
        frames(2);
        EXPECT_EQ(storesRead, 1 + close);
        EXPECT_NE(store(hud), nullptr);
        EXPECT_NE(store(hud), open);
        ASSERT_NE(overlay(hud), nullptr);
        EXPECT_EQ(overlay(hud)->getStep(), 3);
    }
    EXPECT_TRUE(isSceneOfKind(director->getRunningScene(), SceneKind::City));
}

}  // namespace
