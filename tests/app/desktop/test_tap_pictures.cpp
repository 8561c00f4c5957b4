// Every road holds each picture it takes after a tap against the picture
// before the tap: the statue arena's item board was pictured as the list
// alone, pixel for pixel the picture before the item's tap, and passed
// because the board existed; the level road's pictures were held by no one.
#include "app/desktop/roadkit/TapPictures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roads/shared/ScreenDriver.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCLayer.h"
#include "engine/scene/CCScene.h"
#include "game/flow/boot/SplashScene.h"
#include "support/scene_fixture.h"

using namespace engine;

namespace {

// A picture of `width` × `height` pixels of one colour.
std::vector<unsigned char> plainPicture(
    int width, int height, unsigned char r, unsigned char g, unsigned char b, unsigned char a = 255)
{
    std::vector<unsigned char> pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), {r, g, b, a});
    return pixels;
}

TEST(TapPictures, ADigestTellsEveryColourAndTheSizeButNotTheAlpha)
{
    const std::vector<unsigned char> grey = plainPicture(4, 3, 90, 90, 90);
    const PictureDigest digest = digestOfPixels(grey.data(), 4, 3);
    EXPECT_EQ(digest.width, 4);
    EXPECT_EQ(digest.height, 3);
    EXPECT_EQ(digestOfPixels(grey.data(), 4, 3), digest);
    // Read a band of rows at a time, the same digest.
    PictureHasher bands(4);
    bands.addRows(grey.data(), 2);
    bands.addRows(grey.data() + 4 * 4 * 2, 1);
    EXPECT_EQ(bands.digest(), digest);

    const struct {
        const char* what;
        int byte;  // the byte changed by one, -1 for none
        int width, height;
        bool same;
    } cases[] = {
        {"one pixel's red", 0, 4, 3, false},
        {"the last pixel's green", 4 * 12 - 3, 4, 3, false},
        {"a middle pixel's blue", 4 * 5 + 2, 4, 3, false},
        {"an alpha left from blending", 4 * 5 + 3, 4, 3, true},
        {"the same bytes as another shape", -1, 3, 4, false},
        {"fewer rows", -1, 4, 2, false},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> other = grey;
        if (c.byte >= 0)
            ++other[static_cast<std::size_t>(c.byte)];
        EXPECT_EQ(digestOfPixels(other.data(), c.width, c.height) == digest, c.same) << c.what;
    }
    EXPECT_TRUE(PictureDigest().empty());
}

TEST(TapPictures, APictureAfterATapThatEqualsThePictureBeforeItIsAFault)
{
    // The ranking rewards before the item's tap, and with the board over them.
    std::vector<unsigned char> list = plainPicture(8, 8, 40, 30, 20);
    std::vector<unsigned char> board = list;
    for (int i = 2 * 8 + 2; i < 2 * 8 + 6; ++i)
        board[static_cast<std::size_t>(i) * 4] = 240;
    const PictureDigest ofList = digestOfPixels(list.data(), 8, 8);
    const PictureDigest ofBoard = digestOfPixels(board.data(), 8, 8);

    TapPictures taps;
    EXPECT_EQ(taps.judge(ofList), "") << "no tap came before the first picture";
    taps.tapped(ofList, "the tap at (480, 320)");
    EXPECT_TRUE(taps.tappedSinceLook());
    EXPECT_EQ(
        taps.judge(ofList), "the picture after the tap equals the one before it (the tap at (480, 320))")
        << "the board's picture showed the list alone";
    EXPECT_FALSE(taps.tappedSinceLook());
    EXPECT_EQ(taps.judge(ofList), "") << "a second picture with no tap between is not held again";

    taps.tapped(ofList, "the tap at (480, 320)");
    EXPECT_EQ(taps.judge(ofBoard), "") << "the board shows";

    // The last tap before the picture counts: a tap on the board that did
    // nothing after one that opened it is found.
    taps.tapped(ofList, "the tap at (300, 200)");
    taps.tapped(ofBoard, "the tap at (480, 320)");
    EXPECT_NE(taps.judge(ofBoard), "");

    // A tap forgotten (its visit over), a picture that could not be read:
    // no fault.
    taps.tapped(ofList, "the tap at (1, 1)");
    taps.forget();
    EXPECT_EQ(taps.judge(ofList), "");
    taps.tapped(PictureDigest(), "the tap at (1, 1)");
    EXPECT_EQ(taps.judge(PictureDigest()), "");
    // Taps left unwatched are counted, each reason said once.
    taps.leftUnwatched("a visit's close");
    taps.leftUnwatched("the tab shown already");
    taps.leftUnwatched("a visit's close");
    EXPECT_EQ(taps.summary("tour: "),
        "tour: pictures after a tap: 4 held against the picture before it; 3 taps left unwatched "
        "(a visit's close; the tab shown already)");
}

// A layer whose colour a tap on its item sets, at once or never.
class TapTarget : public CCLayerColor {
public:
    static TapTarget* create()
    {
        auto* layer = new TapTarget();
        layer->initWithColor(ccc4(20, 40, 60, 255));
        layer->autorelease();
        layer->changing = CCMenuItem::create(layer, CC_MENU_HANDLER(TapTarget::onChange));
        layer->changing->setContentSize(CCSize(100, 100));
        layer->changing->setPosition(CCPoint(-200, 0));
        layer->still = CCMenuItem::create(layer, CC_MENU_HANDLER(TapTarget::onNothing));
        layer->still->setContentSize(CCSize(100, 100));
        layer->still->setPosition(CCPoint(200, 0));
        CCMenu* menu = CCMenu::create();
        menu->addChild(layer->changing);
        menu->addChild(layer->still);
        layer->addChild(menu);
        return layer;
    }
    void onChange(CCObject*) { setColor(ccc3(static_cast<GLubyte>(getColor().r + 80), 40, 60)); }
    void onNothing(CCObject*) { }

    CCMenuItem* changing = nullptr;
    CCMenuItem* still = nullptr;
};

class TapPicturesSceneTest : public vmtest::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        if (HasFatalFailure())
            return;
        CCScene* scene = CCScene::create();
        target = TapTarget::create();
        scene->addChild(target);
        CCDirector::sharedDirector()->runWithScene(scene);
        frames(2);
        roadkit::watchTaps(&taps);
    }
    void TearDown() override
    {
        roadkit::unwatchTaps(&taps);
        SceneTest::TearDown();
    }

    TapPictures taps;
    TapTarget* target = nullptr;
};

// The road's taps hand the watch the picture before them, drawn though the
// frames leave their pixels out; the picture after is drawn as the scene
// stands, a change made by a tap of the same frame included.
TEST_F(TapPicturesSceneTest, TheRoadsTapsHandTheWatchThePictureBeforeThem)
{
    roadkit::tap(target->still);
    EXPECT_TRUE(taps.tappedSinceLook());
    frames(2);
    const std::string fault = taps.judge(roadkit::pictureDigest());
    EXPECT_NE(fault.find(TapPictures::kUnchanged), std::string::npos) << fault;
    EXPECT_NE(fault.find("the tap at (680, 320)"), std::string::npos) << fault;

    roadkit::tap(target->changing);
    frames(2);
    EXPECT_EQ(taps.judge(roadkit::pictureDigest()), "");

    // Tapped and pictured in one frame: the change is drawn.
    roadkit::tap(target->changing);
    EXPECT_EQ(taps.judge(roadkit::pictureDigest()), "");

    // A finger put down and lifted (a drag) is a tap too.
    roadkit::drag(CCPoint(680, 320), CCPoint(690, 320));
    EXPECT_TRUE(taps.tappedSinceLook());
    EXPECT_NE(taps.judge(roadkit::pictureDigest()), "");

    // A close after which the visit takes no picture is not watched, and
    // is counted with its reason; one inside another sets the same watch
    // aside and gives it back once the outer one ends.
    {
        roadkit::UnwatchedTaps unwatched("a visit's close");
        roadkit::tap(target->still);
        {
            roadkit::UnwatchedTaps inner("the tab shown already");
            roadkit::tap(target->still);
        }
        roadkit::tap(target->changing);
    }
    EXPECT_FALSE(taps.tappedSinceLook());
    EXPECT_EQ(taps.unwatched(), 3);
    EXPECT_NE(taps.summary().find("(a visit's close; the tab shown already)"), std::string::npos)
        << taps.summary();
    roadkit::tap(target->still);
    EXPECT_TRUE(taps.tappedSinceLook()) << "watched again";
    taps.forget();

    roadkit::unwatchTaps(&taps);
    roadkit::tap(target->changing);
    EXPECT_FALSE(taps.tappedSinceLook()) << "no watch, no picture";
}

// A road of the shared driver that wants a picture when told to.
class PictureRoad : public ScreenDriver {
public:
    void want(const char* name) { wantShot(name); }

private:
    void playCity(CCScene*) override { }
};

// The roads need not ask: the shared driver holds the shots a road wants
// and the run's last picture, and fails the road on an equal one; a road
// that writes no pictures has its taps left alone.
TEST_F(TapPicturesSceneTest, EveryRoadHoldsThePicturesItTakesAfterATap)
{
    roadkit::unwatchTaps(&taps);
    {
        PictureRoad road;
        roadkit::tap(target->changing);
        frames(2);
        road.want("colour");
        EXPECT_EQ(road.takeShot(), "colour");
        EXPECT_FALSE(road.failed()) << road.failure();

        roadkit::tap(target->still);
        frames(2);
        road.want("still");
        EXPECT_EQ(road.takeShot(), "still");
        EXPECT_TRUE(road.failed());
        EXPECT_NE(road.failure().find("the picture of the still: " + std::string(TapPictures::kUnchanged)),
            std::string::npos)
            << road.failure();
        EXPECT_EQ(road.tapPictures().judged(), 2);
    }
    {
        PictureRoad road;
        roadkit::tap(target->still);
        frames(2);
        road.lastPicture();
        EXPECT_NE(road.failure().find("the last picture: "), std::string::npos) << road.failure();
    }
    {
        PictureRoad road;
        road.takeNoPictures();
        roadkit::tap(target->still);
        road.lastPicture();
        EXPECT_FALSE(road.failed()) << road.failure();
        EXPECT_EQ(road.tapPictures().judged(), 0);
    }
}

// A road of the shared driver at the start, on a splash it taps at once;
// whether its looks take pictures is the test's to say.
class StartRoad : public ScreenDriver {
public:
    explicit StartRoad(bool looks) : m_looks(looks) { }
    void play() { playStart(CCDirector::sharedDirector()->getRunningScene()); }
    bool looksAtPanels() const override { return m_looks; }

private:
    double settleSeconds() const override { return 0; }
    void playCity(CCScene*) override { }
    bool m_looks;
};

// A road that takes no picture on the start leaves the start's taps
// unwatched (each would draw and read back the whole screen for nothing),
// counted with their reason; its taps after the start are watched. A road
// that looks at the start's panels has the start's taps watched too.
TEST_F(TapPicturesSceneTest, TheStartsTapsAreWatchedOnlyByARoadThatLooksAtItsPanels)
{
    roadkit::unwatchTaps(&taps);
    SplashScene* splash = SplashScene::create();
    ASSERT_NE(splash, nullptr);
    target->addChild(splash);
    {
        StartRoad road(false);
        road.play();
        EXPECT_FALSE(road.tapPictures().tappedSinceLook());
        EXPECT_EQ(road.tapPictures().unwatched(), 1);
        EXPECT_NE(road.tapPictures().summary().find("(a tap on the start's screens"), std::string::npos)
            << road.tapPictures().summary();

        roadkit::tap(target->still);
        EXPECT_TRUE(road.tapPictures().tappedSinceLook()) << "watched after the start";
        road.lastPicture();
        EXPECT_TRUE(road.failed());
        EXPECT_EQ(road.tapPictures().judged(), 1);
    }
    {
        StartRoad road(true);
        road.play();
        EXPECT_TRUE(road.tapPictures().tappedSinceLook());
        EXPECT_EQ(road.tapPictures().unwatched(), 0);
    }
}

}  // namespace
