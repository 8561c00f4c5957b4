#pragma once
// The ground of the panel tests: the layout test's resource folder and log,
// the director's window set to a device and size, layout files written into
// the language's layout folder from the descriptions in layouts/, and taps
// that go through the director's touch dispatcher as the GL view sends them.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/CCSet.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/layout/layout_test.h"
#include "engine/platform/CCTouch.h"
#include "engine/platform/desktop/CCEGLView.h"
#include "engine/scene/CCLayer.h"
#include "engine/scene/CCScene.h"
#include "game/foundation/DatModule.h"
#include "support/back_layer.h"
#include "tools/fixtures/Images.h"

namespace paneltest {

using vmtest::BackLayer;

class PanelTest : public layouttest::LayoutTest {
protected:
    void SetUp() override
    {
        LayoutTest::SetUp();
        if (HasFatalFailure())
            return;
        useWindow(engine::CCDevice::phoneProfile(), 960, 640, 1.0f);
        ASSERT_TRUE(
            fixtures::writePng(dir.file("button.png"), fixtures::Image::solid(120, 60, {200, 50, 50, 255})));
        ASSERT_TRUE(fixtures::writePng(
            dir.file("alert_frame.png"), fixtures::Image::solid(16, 16, {30, 30, 30, 255})));
    }

    void TearDown() override
    {
        for (engine::CCTouch* t : m_touches)
            t->release();
        useWindow(engine::CCDevice::phoneProfile(), 960, 640, 1.0f);
        DatModule::purgeSharedDatModule();
        LayoutTest::TearDown();
    }

    // The device, the window in points and the content scale.
    void useWindow(const engine::CCDeviceProfile& profile, float width, float height, float scale)
    {
        // Back to scale 1 while the old device still allows the change.
        director->enableRetinaDisplay(false);
        engine::CCDevice::setProfile(profile);
        engine::CCEGLView* view = engine::CCEGLView::sharedGLView();
        view->setFrameSize(width, height);
        view->setDesignResolutionSize(width, height, engine::kResolutionShowAll);
        if (scale > 1.0f)
            ASSERT_TRUE(director->enableRetinaDisplay(true));
    }

    static std::string description(const std::string& name)
    {
        std::ifstream in(std::string(VM_SOURCE_DIR) + "/tests/game/ui/layouts/" + name);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_FALSE(text.str().empty()) << name;
        return text.str();
    }

    // The description from layouts/, written as ccb<suffix>/<file>.
    void writePanel(const std::string& file, const std::string& json, const std::string& suffix = "_sc")
    {
        write("ccb" + suffix + "/" + file, json);
    }

    // A running scene: the back layer, then the content.
    void run(engine::CCNode* content)
    {
        engine::CCScene* scene = engine::CCScene::create();
        back = BackLayer::make();
        scene->addChild(back);
        if (content)
            scene->addChild(content);
        director->runWithScene(scene);
        frame();
    }

    // A press and release at a point in GL coordinates.
    void tap(const engine::CCPoint& at)
    {
        engine::CCTouch* t = new engine::CCTouch();
        m_touches.push_back(t);
        t->setTouchInfo(static_cast<int>(m_touches.size()), at.x, director->getWinSize().height - at.y);
        engine::CCSet* set = new engine::CCSet();
        set->addObject(t);
        vmtest::dispatchTouches(director->getTouchDispatcher(), engine::kCCTouchBegan, set);
        vmtest::dispatchTouches(director->getTouchDispatcher(), engine::kCCTouchEnded, set);
        set->release();
    }

    // The middle of a node, in GL coordinates.
    static engine::CCPoint centreOf(engine::CCNode* node)
    {
        const engine::CCSize size = node->getContentSize();
        return node->convertToWorldSpace(engine::CCPoint(size.width * 0.5f, size.height * 0.5f));
    }

    BackLayer* back = nullptr;

private:
    std::vector<engine::CCTouch*> m_touches;
};

}  // namespace paneltest
