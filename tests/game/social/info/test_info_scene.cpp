// The info screen: reached through the scene switcher, its hub pinned to the
// window's edges, its panels' loaders registered on every entry without
// replacing the first ones, and the left screen's pictures dropped once the
// fade into it is over.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/base/CCArray.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/platform/desktop/CCDevice.h"
#include "engine/render/CCTextureCache.h"
#include "engine/scene/CCDirector.h"
#include "engine/transitions/CCTransition.h"
#include "game/flow/GameNavigation.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/social/info/CMInfoMain.h"
#include "game/social/info/InfoLayer.h"
#include "game/social/info/InfoScene.h"
#include "game/ui/links/BattleLink.h"
#include "game/ui/links/CityLink.h"
#include "game/ui/links/EquipmentLink.h"
#include "game/ui/links/FlowLink.h"
#include "game/ui/links/RewardsLink.h"
#include "game/ui/links/SamuraiLink.h"
#include "game/ui/links/ShopLink.h"
#include "game/ui/links/SocialLink.h"
#include "game/ui/links/TrooperLink.h"
#include "game/ui/scenes/TransitionScene.h"
#include "support/info_screen_test.h"
#include "support/stand_in_panels.h"
#include "tools/fixtures/Images.h"

using namespace engine;
using namespace engine::extension;

namespace {

// Enters the info scene directly, behind a fade and through the scene switcher, and checks what
// each way in leaves in the scene, the shared loader library and the texture cache. show() makes a
// scene the running one and hubOf() finds the hub in it. The loader library, the scene factories
// and the links outlive a single scene, so the tests compare loader pointers across entries and
// TearDown() clears the factories and links. Tests that show the screen start the server first and
// run deliverReplies() afterwards, so the screen's requests are answered before the test ends.
constexpr const char* kAchievement[] = {"CMAchievement"};

// Adds to the shared info-screen fixture the cleanup that installGameNavigation() makes necessary,
// along with helpers to enter a scene and to reach its hub.
class InfoSceneTest : public vmtest::InfoScreenTest {
protected:
    // Runs after every test here, including those that never installed the navigation. The links
    // are cleared before the base fixture takes down the rest.
    void TearDown() override
    {
        // A factory left registered would still be found by the next test's createSceneOfKind().
        clearSceneFactories();
        // The links the game's navigation installed are not this process's to keep.
        BattleLinks::install(nullptr);
        CityLinks::install(nullptr);
        EquipmentLinks::install(nullptr);
        FlowLinks::install(nullptr);
        RewardsLinks::install(nullptr);
        SamuraiLinks::install(nullptr);
        ShopLinks::install(nullptr);
        SocialLinks::install(nullptr);
        TrooperLinks::install(nullptr);
        InfoScreenTest::TearDown();
    }

    // The first scene has to go through runWithScene(), as replaceScene() needs a running scene to
    // replace. The frame at the end lets the director carry out the switch.
    void show(CCScene* scene)
    {
        if (director->getRunningScene())
            director->replaceScene(scene);
        else
            director->runWithScene(scene);
        frame();
    }
    // Looks for the hub under the scene's last child, the info layer. The result is null for a
    // null scene, a scene without children and a layer without a hub, so a test that needs to tell
    // these apart must check the child count itself.
    static CCNode* hubOf(CCScene* scene)
    {
        CCNode* layer = scene && scene->getChildrenCount()
            ? dynamic_cast<CCNode*>(scene->getChildren()->lastObject())
            : nullptr;
        return layer ? layer->getChildByTag(InfoLayer::kHubTag) : nullptr;
    }
};

// The groups with tags 0 to 3 belong at the bottom middle, top middle, centre and bottom right
// corner. For 960 x 640 that is (480, 0), (480, 640), (480, 320) and (960, 0).
TEST_F(InfoSceneTest, TheHubsGroupsArePinnedToTheWindowsEdgesWhateverItsSize)
{
    startServer();
    const struct {
        CCDeviceProfile profile;
        float width, height;
    } windows[] = {{CCDevice::phoneProfile(), 960, 640}, {CCDevice::phoneProfile(), 1136, 640},
        {CCDevice::padProfile(), 1024, 768}};
    for (const auto& window : windows) {
        SCOPED_TRACE(std::to_string(window.width) + " x " + std::to_string(window.height));
        // The window is set before the scene is created, so that the hub is laid out for this size
        // and not for the last pass's.
        useWindow(window.profile, window.width, window.height, 1.0f);
        InfoScene* scene = InfoScene::create();
        ASSERT_NE(scene, nullptr);
        show(scene);
        CCNode* hub = hubOf(scene);
        ASSERT_NE(hub, nullptr) << allLines();
        EXPECT_NE(dynamic_cast<CMInfoMain*>(hub), nullptr);
        EXPECT_EQ(hub->getZOrder(), InfoLayer::kHubZOrder);
        const float w = window.width, h = window.height;
        const struct {
            int tag;
            CCPoint at;
        } pins[] = {
            {0, CCPoint(w / 2, 0)}, {1, CCPoint(w / 2, h)}, {2, CCPoint(w / 2, h / 2)}, {3, CCPoint(w, 0)}};
        for (const auto& pin : pins) {
            CCNode* group = hub->getChildByTag(pin.tag);
            ASSERT_NE(group, nullptr) << "tag " << pin.tag;
            EXPECT_FLOAT_EQ(group->getPosition().x, pin.at.x) << "tag " << pin.tag;
            EXPECT_FLOAT_EQ(group->getPosition().y, pin.at.y) << "tag " << pin.tag;
        }
        // This pass's requests are answered before the next window and scene take over.
        deliverReplies();
    }
}

// Loaders are compared by pointer: a second registration that put a new loader under the same name
// would pass a mere null check but fail here.
TEST_F(InfoSceneTest, EnteringAgainRegistersTheSameNamesAndKeepsTheFirstLoaders)
{
    // The achievements panel's loader comes from the city's HUD, before the screen.
    vmtest::provideStandIns<kAchievement>();
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
    // Registered before the first InfoScene exists, so the screen meets a name that is already
    // taken and has to leave it alone.
    registerPanelLoader(library, "CMAchievement");
    CCNodeLoader* achievement = library->findLoader("CMAchievement");
    ASSERT_NE(achievement, nullptr);
    startServer();

    show(InfoScene::create());
    CCNodeLoader* first[5] = {};
    // The count of 5 also sizes first[] and bounds the loop at the end; the three have to change
    // together if kPanelClasses grows.
    for (int i = 0; i < 5; ++i) {
        first[i] = library->findLoader(InfoLayer::kPanelClasses[i]);
        EXPECT_NE(first[i], nullptr) << InfoLayer::kPanelClasses[i];
    }
    EXPECT_EQ(library->findLoader("CMAchievement"), achievement);
    deliverReplies();

    show(InfoScene::create());
    deliverReplies();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(library->findLoader(InfoLayer::kPanelClasses[i]), first[i]) << InfoLayer::kPanelClasses[i];
}

// With its layout file gone the hub cannot load. The scene still holds its one layer, so the null
// from hubOf() means a missing hub and not an empty scene. The scene is never shown, so no server
// is started.
TEST_F(InfoSceneTest, WithoutTheHubTheScreenIsEmptyButStillMade)
{
    std::remove(dir.file("ccb_sc/info_hud.ccbi").c_str());
    InfoScene* scene = InfoScene::create();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->getChildrenCount(), 1u);
    EXPECT_EQ(hubOf(scene), nullptr);
}

// The fade lasts 0.5 seconds. At 0.4 the picture must still be cached, because the screen being
// left is still drawn; after 0.6 and two more frames it must be gone.
TEST_F(InfoSceneTest, TheLeftScreensPicturesGoOnceTheFadeIsOverAndOnlyThen)
{
    startServer();
    // Puts a scene up first, so that the fade has something to leave.
    run(nullptr);
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    const std::string left = dir.file("left.png");
    ASSERT_TRUE(fixtures::writePng(left, fixtures::Image::solid(8, 8, {10, 20, 30, 255})));
    // No sprite uses the picture, so nothing but the cache keeps it and it counts as unused from
    // the start.
    ASSERT_NE(cache->addImage(left.c_str()), nullptr);

    director->replaceScene(CCTransitionFade::create(0.5f, InfoScene::create(), ccc3(0, 0, 0)));
    stepSeconds(0.4);
    EXPECT_NE(cache->textureForKey(left.c_str()), nullptr) << "dropped during the fade";
    stepSeconds(0.2);
    frames(2);
    EXPECT_EQ(cache->textureForKey(left.c_str()), nullptr);

    // Once: a picture left unused later stays.
    ASSERT_NE(cache->addImage(left.c_str()), nullptr);
    // Ten frames would show a cleanup that kept running after its one turn.
    frames(10);
    EXPECT_NE(cache->textureForKey(left.c_str()), nullptr);
    deliverReplies();
}

// Checks the factory first, on a scene that is made but not shown, and then the full way through
// TransitionScene.
TEST_F(InfoSceneTest, TheSceneSwitcherBuildsTheInfoScreenForTypeFive)
{
    // Fills the scene factories and the links that TearDown() clears again.
    installGameNavigation();
    CCScene* made = createSceneOfKind(SceneKind::Info);
    ASSERT_NE(dynamic_cast<InfoScene*>(made), nullptr);
    EXPECT_TRUE(isSceneOfKind(made, SceneKind::Info));
    EXPECT_FALSE(isSceneOfKind(made, SceneKind::City));

    startServer();
    run(nullptr);
    TransitionScene* next = TransitionScene::create();
    next->setNextScene(TransitionScene::kSceneInfo, -1);
    director->replaceScene(CCTransitionFade::create(0.01f, next, ccc3(0, 0, 0)));
    // Waits for the fade and the handover from TransitionScene, for 20 frames at most. If the info
    // scene never arrives the loop still ends, and the check below reports it.
    for (int i = 0; i < 20 && !dynamic_cast<InfoScene*>(director->getRunningScene()); ++i)
        frame();
    EXPECT_NE(dynamic_cast<InfoScene*>(director->getRunningScene()), nullptr);
    deliverReplies();
}

}  // namespace
