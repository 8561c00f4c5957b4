// Scenes and layers: colour and gradient vertices, colours read back from the
// frame buffer, input registrations that follow the running scene, and the
// multiplex layer.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCScriptSupport.h"
#include "engine/input/CCKeypadDispatcher.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/input/CCTouchHandler.h"
#include "engine/platform/CCTouch.h"
#include "engine/platform/desktop/CCAccelerometerDispatcher.h"
#include "engine/platform/desktop/CCDesktopWindow.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCLayer.h"
#include "engine/scene/CCScene.h"
#include "support/gl_context.h"
#include "support/scene_fixture.h"

using namespace engine;

namespace {

// Filled by the NamedLayer destructor and emptied in SetUp, so a test can tell which layers were
// really destroyed after their pointers are no longer usable.
std::set<std::string> g_layersDestroyed;

// Answers single-touch begins with its verdict and records what it was sent.
class TouchScriptRecorder : public CCScriptEngineProtocol {
public:
    int getEngineKind() override { return 1; }
    int dispatchLayerTouchEvent(CCLayer*, int event, CCTouch*) override
    {
        events.push_back(event);
        return verdict;
    }
    int dispatchLayerTouchesEvent(CCLayer*, int event, CCSet*) override
    {
        // Touch-set events are stored 10 higher than single touches, so one list keeps both kinds
        // in order: event 1 for a set is recorded as 11.
        events.push_back(10 + event);
        return 0;
    }
    // Zero makes the layer refuse a single touch; the script test sets it to 1 to have the touch
    // claimed.
    int verdict = 0;
    std::vector<int> events;
};

// Reads the draw-call count after the running scene was drawn.
class DrawCallProbe : public CCNode {
public:
    // Leaves out the base visit, so the probe draws nothing and adds nothing to the count it
    // reads. It has to be visited after the scene and before the director resets the counter,
    // which is why it is installed as the notification node.
    void visit() override { seen = ccDrawCallCount; }
    unsigned long seen = 0;
};

class NamedLayer : public CCLayer {
public:
    // Returns an autoreleased layer: the caller owns no reference, and the layer outlives the next
    // pool drain only if a parent or a multiplex layer has taken it.
    static NamedLayer* make(const std::string& name)
    {
        NamedLayer* layer = new NamedLayer(name);
        layer->init();
        layer->autorelease();
        return layer;
    }
    ~NamedLayer() override { g_layersDestroyed.insert(m_name); }
    void onBackKey() override { ++backKeys; }
    void onMenuKey() override { ++menuKeys; }

    std::string m_name;
    int backKeys = 0;
    int menuKeys = 0;

private:
    explicit NamedLayer(const std::string& name) : m_name(name) { }
};

class LayerTest : public vmtest::SceneTest {
protected:
    void SetUp() override
    {
        // The set is global and outlives each fixture, so names left by an earlier test would
        // otherwise appear in this one.
        g_layersDestroyed.clear();
        SceneTest::SetUp();
    }
    // A running scene holding the node.
    CCScene* runScene(CCNode* content)
    {
        CCScene* scene = CCScene::create();
        if (content)
            scene->addChild(content);
        director->runWithScene(scene);
        // The director switches scenes at the start of a frame, not in runWithScene, so one frame
        // is stepped here to have the scene entered before the test goes on.
        frame();
        return scene;
    }
};

// The tolerance of 0.001 is finer than one byte step (1/255 is about 0.004), so a channel that is
// off by a single step still fails.
void expectColor(const ccColor4F& c, float r, float g, float b, float a)
{
    EXPECT_NEAR(c.r, r, 1e-3);
    EXPECT_NEAR(c.g, g, 1e-3);
    EXPECT_NEAR(c.b, b, 1e-3);
    EXPECT_NEAR(c.a, a, 1e-3);
}

}  // namespace

TEST_F(LayerTest, SceneAndLayerTakeTheWindowSizeAndCentreAnchor)
{
    CCScene* scene = CCScene::create();
    CCLayer* layer = CCLayer::create();
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(layer, nullptr);
    for (CCNode* node : {static_cast<CCNode*>(scene), static_cast<CCNode*>(layer)}) {
        EXPECT_TRUE(node->getContentSize().equals(director->getWinSize()));
        EXPECT_TRUE(node->getAnchorPoint().equals(CCPoint(0.5f, 0.5f)));
        EXPECT_TRUE(node->isIgnoreAnchorPointForPosition());
        // Positioned by its origin: the anchor does not shift it.
        node->setPosition(CCPoint(7, 9));
        // If the centre anchor were applied, the box would start half a window to the left of and
        // below (7, 9).
        EXPECT_NEAR(node->boundingBox().origin.x, 7, 1e-4);
        EXPECT_NEAR(node->boundingBox().origin.y, 9, 1e-4);
    }
}

TEST_F(LayerTest, ColourLayerVerticesAndColours)
{
    CCLayerColor* layer = CCLayerColor::create(ccc4(255, 0, 0, 128), 100, 50);
    ASSERT_NE(layer, nullptr);
    // The pointer is kept across the size changes below, so those checks also require the layer to
    // update its vertices in place.
    const ccVertex2F* v = layer->getSquareVertices();
    // Corners run bottom left, bottom right, top left, top right; the colour array uses the same
    // order.
    const float expected[4][2] = {{0, 0}, {100, 0}, {0, 50}, {100, 50}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, expected[i][1]) << i;
        expectColor(layer->getSquareColors()[i], 1, 0, 0, 128 / 255.0f);
    }
    // The source colour is multiplied by alpha when blending, which fits the vertex colours above:
    // red stays at 1 although alpha is only 128/255.
    EXPECT_EQ(layer->getBlendFunc().src, CC_GL_SRC_ALPHA);
    EXPECT_EQ(layer->getBlendFunc().dst, CC_GL_ONE_MINUS_SRC_ALPHA);

    layer->changeWidth(30);
    layer->changeHeight(70);
    EXPECT_FLOAT_EQ(v[3].x, 30);
    EXPECT_FLOAT_EQ(v[3].y, 70);
    EXPECT_FLOAT_EQ(v[1].x, 30);
    EXPECT_FLOAT_EQ(v[2].y, 70);

    layer->setColor(ccc3(0, 51, 255));
    layer->setOpacity(255);
    // Colour bytes are divided by 255, so 51 becomes 0.2. Both setters must already have refreshed
    // the vertex colours, since nothing is drawn in between.
    expectColor(layer->getSquareColors()[2], 0, 0.2f, 1, 1);

    // Through the protocol side the same layer answers.
    CCRGBAProtocol* rgba = layer;
    EXPECT_EQ(rgba->getOpacity(), 255);
    EXPECT_FALSE(rgba->isOpacityModifyRGB());
}

TEST_F(LayerTest, GradientVertexColours)
{
    const float r = 1, b = 0;  // red channel of start, of end
    struct Case {
        const char* name;
        CCPoint vector;
        bool compressed;
        // Weight of the start colour at bottom left, bottom right, top left, top right.
        float weights[4];
    } cases[] = {
        {"down", CCPoint(0, -1), true, {0, 0, 1, 1}},
        {"diagonal", CCPoint(1, 1), true, {1, 0.5f, 0.5f, 0}},
        // Uncompressed, an axis vector stops short of the full colours.
        {"down uncompressed", CCPoint(0, -1), false,
            {0.5f - 0.5f / 1.41421356f, 0.5f - 0.5f / 1.41421356f, 0.5f + 0.5f / 1.41421356f,
                0.5f + 0.5f / 1.41421356f}},
        {"no vector", CCPoint(0, 0), true, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCLayerGradient* layer =
            CCLayerGradient::create(ccc4(255, 0, 0, 255), ccc4(0, 0, 255, 255), c.vector);
        ASSERT_NE(layer, nullptr);
        // Changing the flag has to recompute the vertex colours. The uncompressed downward case
        // then expects start weights of about 0.146 at the bottom and 0.854 at the top, instead of
        // 0 and 1.
        layer->setCompressedInterpolation(c.compressed);
        for (int i = 0; i < 4; ++i) {
            const float w = c.weights[i];
            // Start is pure red and end pure blue, so a weight reads directly as the red channel
            // and its complement as blue: 0.5 gives (0.5, 0, 0.5).
            expectColor(layer->getSquareColors()[i], b + (r - b) * w, 0, 1 - w, 1);
        }
    }

    // Opacities: start and end opacity scaled by the layer's.
    CCLayerGradient* fading = CCLayerGradient::create(ccc4(255, 255, 255, 255), ccc4(255, 255, 255, 0));
    fading->setOpacity(102);
    // Index 2 is top left, where the default downward gradient starts: opacity 255 scaled by
    // 102/255 gives 0.4. Index 0 at the bottom has the end opacity of 0, which stays 0 under any
    // scale.
    expectColor(fading->getSquareColors()[2], 1, 1, 1, 0.4f);
    expectColor(fading->getSquareColors()[0], 1, 1, 1, 0);
    EXPECT_EQ(fading->getStartColor().r, 255);
}

TEST_F(LayerTest, ColourLayersReadBackFromTheFrameBuffer)
{
    struct Case {
        ccDirectorProjection projection;
        ccColor4B base;
        uint8_t expected[3];
    } cases[] = {
        {kCCDirectorProjection3D, ccc4(0, 128, 255, 255), {0, 128, 255}},
        {kCCDirectorProjection2D, ccc4(0, 128, 255, 255), {0, 128, 255}},
        // Half opacity over the black clear colour.
        {kCCDirectorProjection2D, ccc4(255, 0, 0, 128), {128, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "projection " << c.projection << " alpha " << int(c.base.a));
        CCScene* scene = CCScene::create();
        scene->addChild(CCLayerColor::create(c.base));
        CCLayerColor* patch = CCLayerColor::create(ccc4(0, 255, 0, 255), 40, 20);
        patch->setPosition(CCPoint(100, 50));
        scene->addChild(patch, 1);
        director->setProjection(c.projection);
        // Works for the first case, when no scene may be running yet, as well as for later ones,
        // which replace the scene of the case before. Either way the switch waits for the frame
        // below.
        if (director->getRunningScene())
            director->replaceScene(scene);
        else
            director->runWithScene(scene);
        frame();

        // Positions are given in the director's points while the frame buffer is read in pixels,
        // so coordinates are scaled by the ratio of the two widths.
        const float scale =
            static_cast<float>(vmtest::readFramebuffer().width) / director->getWinSize().width;
        auto pixel = [&](float x, float y) {
            return vmtest::readPixels(static_cast<int>(x * scale), static_cast<int>(y * scale), 1, 1);
        };
        // The patch covers x 100 to 140 and y 50 to 70, so (120, 60) is its centre. The point
        // (300, 200) lies clear of it, and (1, 1) shows that the base layer reaches the window's
        // corner.
        vmtest::Pixels inside = pixel(120, 60);
        vmtest::Pixels outside = pixel(300, 200);
        vmtest::Pixels corner = pixel(1, 1);
        EXPECT_EQ(inside.at(0, 0)[1], 255);
        EXPECT_EQ(inside.at(0, 0)[0], 0);
        for (int ch = 0; ch < 3; ++ch) {
            // One step of slack allows for rounding in the blend: red at alpha 128 over black is
            // 255 * 128 / 255 = 128.
            EXPECT_NEAR(outside.at(0, 0)[ch], c.expected[ch], 1) << "channel " << ch;
            EXPECT_NEAR(corner.at(0, 0)[ch], c.expected[ch], 1) << "channel " << ch;
        }
        // HasFailure covers the whole test so far, so once one case has failed, the cases after it
        // save their frames too.
        if (HasFailure())
            ADD_FAILURE() << "frame saved at "
                          << vmtest::saveFailureImage(vmtest::readFramebuffer(), "layer_colour");
    }
}

TEST_F(LayerTest, InputRegistrationsExistOnlyWhileRunning)
{
    NamedLayer* layer = NamedLayer::make("input");
    // Before the layer runs, these flags are only remembered; the registrations are made when the
    // scene is entered.
    layer->setTouchEnabled(true);
    layer->setKeypadEnabled(true);
    layer->setAccelerometerEnabled(true);
    CCAccelerometerDispatcher* accelerometer = CCAccelerometerDispatcher::sharedDispatcher();
    CCTouchDispatcher* touch = director->getTouchDispatcher();
    CCKeypadDispatcher* keypad = director->getKeypadDispatcher();
    EXPECT_EQ(touch->handlerForDelegate(layer), nullptr) << "not running: nothing registered";
    EXPECT_FALSE(keypad->dispatchKeypadMSG(kTypeBackClicked));
    EXPECT_EQ(accelerometer->getDelegate(), nullptr);

    CCScene* scene = runScene(layer);
    EXPECT_EQ(accelerometer->getDelegate(), layer);
    CCTouchHandler* handler = touch->handlerForDelegate(layer);
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->getPriority(), 0);
    EXPECT_EQ(touch->getStandardHandlers()->count(), 1u) << "a plain layer takes touch sets";
    EXPECT_TRUE(layer->touchBegan(nullptr, nullptr)) << "and claims every single touch";

    keypad->dispatchKeypadMSG(kTypeBackClicked);
    keypad->dispatchKeypadMSG(kTypeMenuClicked);
    EXPECT_EQ(layer->backKeys, 1);
    EXPECT_EQ(layer->menuKeys, 1);

    // A flag changed while running takes effect at once.
    layer->setTouchEnabled(false);
    EXPECT_EQ(touch->handlerForDelegate(layer), nullptr);
    layer->setTouchEnabled(true);
    EXPECT_NE(touch->handlerForDelegate(layer), nullptr);

    // Passing false skips the cleanup, so the checks below show that leaving the running scene is
    // by itself enough to drop the registrations.
    scene->removeChild(layer, false);
    EXPECT_EQ(touch->handlerForDelegate(layer), nullptr);
    EXPECT_EQ(accelerometer->getDelegate(), nullptr);
    keypad->dispatchKeypadMSG(kTypeBackClicked);
    EXPECT_EQ(layer->backKeys, 1);
}

TEST_F(LayerTest, WindowBackAndMenuKeysReachKeypadLayers)
{
    NamedLayer* layer = NamedLayer::make("keys");
    layer->setKeypadEnabled(true);
    runScene(layer);
    CCDesktopWindow* window = CCDesktopWindow::sharedWindow();
    ASSERT_NE(window, nullptr);

    // The expected counts are running totals over the table, not per row. The two back keys bring
    // backKeys to 2 and the two menu keys bring menuKeys to 2, and the last rows must leave both
    // unchanged.
    struct Case {
        SDL_Keycode key;
        Uint8 repeat;
        int backKeys;
        int menuKeys;
    };
    const Case cases[] = {
        {SDLK_ESCAPE, 0, 1, 0},
        {SDLK_ESCAPE, 1, 1, 0},  // held down: one press
        {SDLK_AC_BACK, 0, 2, 0},
        {SDLK_MENU, 0, 2, 1},
        {SDLK_APPLICATION, 0, 2, 2},
        {SDLK_a, 0, 2, 2},
        {SDLK_BACKSPACE, 0, 2, 2},
    };
    for (const Case& c : cases) {
        SDL_Event event;
        // SDL_Event is a union, so it is zeroed first to keep fields the test does not set from
        // holding leftover bytes.
        std::memset(&event, 0, sizeof(event));
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = c.key;
        event.key.repeat = c.repeat;
        // Hands the event straight to the window rather than through SDL's queue, so the result
        // can be checked as soon as the call returns.
        window->handleEvent(event);
        EXPECT_EQ(layer->backKeys, c.backKeys) << SDL_GetKeyName(c.key);
        EXPECT_EQ(layer->menuKeys, c.menuKeys) << SDL_GetKeyName(c.key);
    }

    // Off the keypad, the keys reach nobody.
    layer->setKeypadEnabled(false);
    SDL_Event escape;
    std::memset(&escape, 0, sizeof(escape));
    escape.type = SDL_KEYDOWN;
    escape.key.keysym.sym = SDLK_ESCAPE;
    window->handleEvent(escape);
    EXPECT_EQ(layer->backKeys, 2);
}

TEST_F(LayerTest, MultiplexShowsOneLayerAtATime)
{
    NamedLayer* a = NamedLayer::make("a");
    NamedLayer* b = NamedLayer::make("b");
    NamedLayer* c = NamedLayer::make("c");
    CCLayerMultiplex* multiplex = CCLayerMultiplex::create(a, b, nullptr);
    ASSERT_NE(multiplex, nullptr);
    // Nothing else owns the multiplex layer, since it is never added to a parent. Without this
    // reference, draining the pool further down would destroy it in the middle of the test.
    multiplex->retain();
    multiplex->addLayer(c);
    // Only the shown layer is a child; the others wait in the multiplex layer's own list, where a,
    // b and c hold positions 0, 1 and 2.
    EXPECT_EQ(multiplex->getChildrenCount(), 1u);
    EXPECT_EQ(a->getParent(), multiplex);
    EXPECT_TRUE(multiplex->getContentSize().equals(CCSize(0, 0)));

    multiplex->switchTo(2);
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(c->getParent(), multiplex);
    EXPECT_EQ(multiplex->getChildrenCount(), 1u);

    multiplex->switchTo(7);  // refused: no such layer
    EXPECT_EQ(multiplex->getEnabledLayer(), 2u);
    EXPECT_EQ(c->getParent(), multiplex);

    // The shown layer leaves the list; the others keep their positions.
    multiplex->switchToAndReleaseMe(1);
    // Draining the pool drops the references that make() left there. Layer c has lost its place in
    // the list, so it is destroyed, while a and b live on through the multiplex layer.
    CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    EXPECT_EQ(g_layersDestroyed, (std::set<std::string> {"c"}));
    EXPECT_EQ(b->getParent(), multiplex);
    // Position 2 was emptied, not closed up, so b is still number 1 and a can still be reached as
    // 0 afterwards.
    multiplex->switchTo(2);  // refused: that position is empty
    EXPECT_EQ(multiplex->getEnabledLayer(), 1u);
    multiplex->switchTo(0);
    EXPECT_EQ(a->getParent(), multiplex);
    multiplex->release();
}

TEST_F(LayerTest, ScriptTouchHandlersDecideRegistrationAndClaims)
{
    CCLayer* plain = CCLayer::create();  // made before any engine
    TouchScriptRecorder* engine = new TouchScriptRecorder();
    CCScriptEngineRegistry::sharedRegistry()->installScriptEngine(engine);
    CCLayer* scripted = CCLayer::create();
    // The arguments are the script handler 9, no multi-touch, priority -3 and swallowing. The
    // checks on the targeted handler below look for the last three.
    scripted->registerScriptTouchHandler(9, false, -3, true);
    scripted->setTouchEnabled(true);
    plain->setTouchEnabled(true);

    CCNode* both = CCNode::create();
    both->addChild(plain);
    both->addChild(scripted);
    runScene(both);

    CCTouchDispatcher* dispatcher = director->getTouchDispatcher();
    CCTargetedTouchHandler* targeted =
        dynamic_cast<CCTargetedTouchHandler*>(dispatcher->handlerForDelegate(scripted));
    ASSERT_NE(targeted, nullptr) << "a single-touch script handler registers as targeted";
    EXPECT_EQ(targeted->getPriority(), -3);
    EXPECT_TRUE(targeted->isSwallowsTouches());

    // The recorder's verdict is still 0 here, so the script refuses the touch; after it is set to
    // 1, the same call claims it.
    EXPECT_FALSE(scripted->touchBegan(nullptr, nullptr));
    engine->verdict = 1;
    EXPECT_TRUE(scripted->touchBegan(nullptr, nullptr));
    scripted->touchEnded(nullptr, nullptr);
    scripted->touchesMoved(nullptr, nullptr);
    // Two begins give 0 and 0, the end gives 2, and the moved set gives 10 + 1 = 11. The refused
    // begin is recorded as well.
    EXPECT_EQ(engine->events, (std::vector<int> {0, 0, 2, 11}));

    // The layer made without an engine never calls it.
    engine->events.clear();
    EXPECT_TRUE(plain->touchBegan(nullptr, nullptr));
    plain->touchesBegan(nullptr, nullptr);
    EXPECT_TRUE(engine->events.empty());

    both->removeFromParentAndCleanup(true);
    // The registry is shared by the whole process, so the engine is taken out again; otherwise
    // layers created by later tests would pick it up.
    CCScriptEngineRegistry::sharedRegistry()->installScriptEngine(nullptr);
}

TEST_F(LayerTest, DrawCallsAreCountedPerFrame)
{
    CCScene* scene = CCScene::create();
    scene->addChild(CCLayerColor::create(ccc4(10, 20, 30, 255)));
    scene->addChild(CCLayerColor::create(ccc4(40, 50, 60, 255), 10, 10));
    CCLayerColor* hidden = CCLayerColor::create(ccc4(1, 2, 3, 255));
    hidden->setVisible(false);
    scene->addChild(hidden);
    DrawCallProbe* probe = new DrawCallProbe();
    director->setNotificationNode(probe);
    // The director keeps its own reference to the notification node, so the one from new can go
    // while the loop still reads the probe.
    probe->release();
    director->runWithScene(scene);
    for (bool stats : {false, true}) {
        director->setDisplayStats(stats);
        frame();
        // Two visible colour layers make one draw call each and the hidden one makes none. With
        // statistics on, their labels must not show up in this figure.
        EXPECT_EQ(probe->seen, 2u) << "stats " << stats;
        // The counter is a global that keeps adding up, so without the reset the second pass would
        // see at least 4 calls instead of 2.
        EXPECT_EQ(ccDrawCallCount, 0u) << "reset after every frame";
    }
}
