// The game's navigation as installed at start: one feature reaches another
// through its link, and screens through their scene factories; without the
// owner's registration the answer is "not available" and the caller goes on.
#include "game/flow/GameNavigation.h"

#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "game/flow/boot/TitleScene.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/ui/links/CityLink.h"
#include "support/panel_kit.h"

#include <string>
#include <vector>

namespace {

class GameNavigationTest : public vmtest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        CityLinks::install(nullptr);
        clearSceneFactories();
    }
    void TearDown() override
    {
        CityLinks::install(nullptr);
        clearSceneFactories();
        PanelTest::TearDown();
    }

    int childrenOfScene()
    {
        return engine::CCDirector::sharedDirector()->getRunningScene()->getChildrenCount();
    }
};

// What another feature's panel does: open a city panel and carry on either way.
bool openCityNoteFromAnotherFeature()
{
    return CityLinks::get().openPanel("city_note.ccbi");
}

TEST_F(GameNavigationTest, AFeatureOpensACityPanelThroughTheLinkAndHearsNotAvailableWithout)
{
    writePanel("city_note.ccbi", description("tests/game/flow/layouts/city_note.json"));
    run(nullptr);
    const int before = childrenOfScene();

    EXPECT_FALSE(CityLinks::isInstalled());
    EXPECT_FALSE(openCityNoteFromAnotherFeature());
    EXPECT_EQ(countLines("city: openPanel is not available"), 1u) << allLines();
    EXPECT_EQ(childrenOfScene(), before);

    installGameNavigation();
    ASSERT_TRUE(CityLinks::isInstalled());
    ASSERT_TRUE(openCityNoteFromAnotherFeature()) << allLines();
    ASSERT_EQ(childrenOfScene(), before + 1);
    frames(2);
    // A panel file that does not exist opens nothing and says so.
    EXPECT_FALSE(CityLinks::get().openPanel("missing.ccbi"));
    EXPECT_EQ(childrenOfScene(), before + 1);
    EXPECT_EQ(countLines("is not available"), 1u) << allLines();
}

TEST_F(GameNavigationTest, ATestInstallsARecordingLink)
{
    struct RecordingCity : CityLink {
        bool openPanel(const std::string& file) override
        {
            opened.push_back(file);
            return true;
        }
        std::vector<std::string> opened;
    } recorder;
    CityLinks::install(&recorder);
    EXPECT_TRUE(openCityNoteFromAnotherFeature());
    EXPECT_EQ(recorder.opened, std::vector<std::string> {"city_note.ccbi"});
    // An operation the recorder does not override keeps the default answer.
    EXPECT_FALSE(CityLinks::get().isCityHud(nullptr));
    EXPECT_EQ(countLines("city: isCityHud is not available"), 1u) << allLines();
}

TEST_F(GameNavigationTest, TheFlowInstallsTheTitleAndTheRestart)
{
    EXPECT_EQ(createSceneOfKind(SceneKind::Title), nullptr);
    EXPECT_EQ(createSceneOfKind(SceneKind::Reload), nullptr);
    EXPECT_EQ(countLines("no title scene is available"), 1u) << allLines();

    installGameNavigation();
    engine::CCScene* title = createSceneOfKind(SceneKind::Title);
    engine::CCScene* reload = createSceneOfKind(SceneKind::Reload);
    EXPECT_NE(dynamic_cast<TitleScene*>(title), nullptr);
    EXPECT_NE(dynamic_cast<ReloadScene*>(reload), nullptr);
    EXPECT_TRUE(isSceneOfKind(title, SceneKind::Title));
    EXPECT_FALSE(isSceneOfKind(title, SceneKind::Reload));
    EXPECT_TRUE(isSceneOfKind(reload, SceneKind::Reload));
    EXPECT_FALSE(isSceneOfKind(nullptr, SceneKind::Title));
    EXPECT_FALSE(isSceneOfKind(engine::CCScene::create(), SceneKind::Title));
}

}  // namespace
