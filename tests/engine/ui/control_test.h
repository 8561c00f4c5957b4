#pragma once
// The ground of the control tests: a running scene at 480 × 320 whose
// touches go through the director's touch dispatcher as the GL view sends
// them, a plain layer underneath that logs the touches nobody claimed, and a
// handler target that logs every event with the state its sender was in.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/base/CCSet.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/platform/CCTouch.h"
#include "engine/platform/desktop/CCEGLView.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCLayer.h"
#include "engine/scene/CCScene.h"
#include "engine/ui/CCControl.h"
#include "support/back_layer.h"
#include "support/scene_fixture.h"

namespace controltest {

// One event heard: the bit, and the sender's state and pressed flag then.
struct Heard {
    unsigned int event;
    int state;
    bool pressed;
    bool operator==(const Heard& other) const
    {
        return event == other.event && state == other.state && pressed == other.pressed;
    }
};

inline std::ostream& operator<<(std::ostream& out, const Heard& heard)
{
    return out << "{event " << heard.event << ", state " << heard.state << ", pressed " << heard.pressed
               << "}";
}

class EventLog : public engine::CCObject {
public:
    static EventLog* make()
    {
        EventLog* log = new EventLog();
        log->autorelease();
        return log;
    }
    void onEvent(engine::CCObject* sender, unsigned int event)
    {
        auto* control = dynamic_cast<engine::extension::CCControl*>(sender);
        heard.push_back({event, control ? control->currentState() : 0, control && control->isPressedState()});
        senders.push_back(sender);
    }
    // A second handler, told apart by adding 1000 to the bit.
    void onOther(engine::CCObject*, unsigned int event) { heard.push_back({1000 + event, 0, false}); }

    std::vector<unsigned int> events() const
    {
        std::vector<unsigned int> out;
        for (const Heard& h : heard)
            out.push_back(h.event);
        return out;
    }
    void clear()
    {
        heard.clear();
        senders.clear();
    }

    std::vector<Heard> heard;
    std::vector<engine::CCObject*> senders;
};

inline engine::extension::ControlHandler onEvent()
{
    return CC_CONTROL_HANDLER(EventLog::onEvent);
}
inline engine::extension::ControlHandler onOther()
{
    return CC_CONTROL_HANDLER(EventLog::onOther);
}

using vmtest::BackLayer;

class ControlTest : public vmtest::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        if (HasFatalFailure())
            return;
        director->getOpenGLView()->setDesignResolutionSize(480, 320, engine::kResolutionShowAll);
        log = EventLog::make();
        log->retain();
    }
    void TearDown() override
    {
        for (auto& entry : touches)
            entry.second->release();
        log->release();
        SceneTest::TearDown();
    }
    // Runs a scene with the back layer under the node.
    void run(engine::CCNode* content)
    {
        engine::CCScene* scene = engine::CCScene::create();
        back = BackLayer::make();
        scene->addChild(back);
        scene->addChild(content);
        director->runWithScene(scene);
        frame();
    }
    // As run, also when a scene runs already: the new one replaces it.
    void show(engine::CCNode* content)
    {
        if (!director->getRunningScene()) {
            run(content);
            return;
        }
        engine::CCScene* scene = engine::CCScene::create();
        back = BackLayer::make();
        scene->addChild(back);
        scene->addChild(content);
        director->replaceScene(scene);
        frame();
    }
    // One touch phase at a GL point, as the view delivers it.
    void touch(int phase, float x, float y, int id = 0)
    {
        engine::CCTouch*& t = touches[id];
        if (!t)
            t = new engine::CCTouch();
        t->setTouchInfo(id, x, director->getWinSize().height - y);
        engine::CCSet* set = new engine::CCSet();
        set->addObject(t);
        vmtest::dispatchTouches(director->getTouchDispatcher(), phase, set);
        set->release();
    }

    EventLog* log = nullptr;
    BackLayer* back = nullptr;
    std::map<int, engine::CCTouch*> touches;
};

}  // namespace controltest
